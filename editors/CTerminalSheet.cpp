// The terminal-driver sheet: its three pages in order, loading, write-back and the modal run.
#include "editors/CTerminalSheet.h"

#include "editors/CCommPage.h"
#include "editors/CFunctionKeysPage.h"
#include "editors/CPropSheet.h"
#include "editors/CTerminalPage.h"
#include "res/Strings.h"
#include "session/Cp1252Text.h"

// Carries a terminal driver's records through a modal sheet of three pages. Load copies the
// records into the pages, the sheet runs, and WriteBack copies the pages into the same records.
// EditTerminalRecords keeps that order and skips the write-back unless the sheet was accepted, so
// a cancelled sheet leaves records and remembered page alone.
CTerminalSheet::CTerminalSheet(QWidget* parent, int firstPage)
    : m_pSheet(
        std::make_unique<CPropSheet>(Cp1252ToQString(LoadString(strid::kSheetCaption)), parent, firstPage))
    , m_pComm(new CCommPage)
    , m_pTerminal(new CTerminalPage)
    , m_pKeys(new CFunctionKeysPage)
{
    m_pSheet->AddPage(m_pComm);
    m_pSheet->AddPage(m_pTerminal);
    m_pSheet->AddPage(m_pKeys);
}

// Defined here because deleting the unique_ptr's CPropSheet needs the full type, which the header
// only declares.
CTerminalSheet::~CTerminalSheet() = default;

void CTerminalSheet::Load(const TerminalRecords& records)
{
    m_pComm->LoadFrom(records.comm);
    m_pTerminal->LoadFrom(records.terminal);
    // Padded in a copy, so the caller's keys stay as they are until WriteBack.
    CFunctionKeysParameter keys = records.keys;
    keys.PadKeys();
    m_pKeys->LoadFrom(keys);
}

void CTerminalSheet::WriteBack(const TerminalRecords& records)
{
    m_pComm->WriteTo(records.comm);
    m_pTerminal->WriteTo(records.terminal);
    records.keys.PadKeys();
    m_pKeys->WriteTo(records.keys);
}

bool EditTerminalRecords(QWidget* parent, const TerminalRecords& records, int& rememberedPage)
{
    CTerminalSheet sheet(parent, rememberedPage);
    sheet.Load(records);
    if (sheet.Sheet().DoModal() != QDialog::Accepted)
        return false;
    rememberedPage = sheet.Sheet().m_nLastActivePage;
    sheet.WriteBack(records);
    return true;
}
