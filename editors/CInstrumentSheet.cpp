// The instrument-driver sheet: its five pages in order, loading, write-back and the modal run.
#include "editors/CInstrumentSheet.h"

#include "editors/CCommGeneralPage.h"
#include "editors/CCommPage.h"
#include "editors/CFunctionKeysPage.h"
#include "editors/CPropSheet.h"
#include "editors/CScriptPage.h"
#include "editors/CSettingsPage.h"
#include "res/Strings.h"
#include "session/Cp1252Text.h"

// Edits the records of an instrument driver on five pages: Load copies the records into the pages'
// fields, the sheet runs, and WriteBack copies the fields out again. EditInstrumentRecords keeps
// that order and reaches WriteBack only after the dialog was accepted. The page pointers are for
// access only, as the sheet owns the pages.
CInstrumentSheet::CInstrumentSheet(QWidget* parent, int firstPage, bool readOnlyGeneral)
    : m_pSheet(
        std::make_unique<CPropSheet>(Cp1252ToQString(LoadString(strid::kSheetCaption)), parent, firstPage))
    , m_pGeneral(new CCommGeneralPage(readOnlyGeneral ? TRUE : FALSE))
    , m_pComm(new CCommPage)
    , m_pTerminal(new CSettingsPage)
    , m_pKeys(new CFunctionKeysPage)
    , m_pScript(new CScriptPage)
{
    // The order of these calls gives the tab indexes and must match PageIndex.
    m_pSheet->AddPage(m_pGeneral);
    m_pSheet->AddPage(m_pComm);
    m_pSheet->AddPage(m_pTerminal);
    m_pSheet->AddPage(m_pKeys);
    m_pSheet->AddPage(m_pScript);
}

// Defined here because the header only declares CPropSheet, and unique_ptr needs the complete type
// to delete it.
CInstrumentSheet::~CInstrumentSheet() = default;

void CInstrumentSheet::Load(const InstrumentRecords& records)
{
    m_pGeneral->LoadFrom(records.driver);
    m_pComm->LoadFrom(records.comm);
    m_pTerminal->LoadFrom(records.terminal);
    CFunctionKeysParameter keys = records.keys;
    keys.PadKeys();
    m_pKeys->LoadFrom(keys);
    m_pScript->LoadFrom(records.script);
}

void CInstrumentSheet::WriteBack(const InstrumentRecords& records)
{
    m_pGeneral->WriteTo(records.driver);
    m_pComm->WriteTo(records.comm);
    m_pTerminal->WriteTo(records.terminal);
    records.keys.PadKeys();
    m_pKeys->WriteTo(records.keys);
    m_pScript->WriteTo(records.script);
}

bool EditInstrumentRecords(
    QWidget* parent, const InstrumentRecords& records, int& rememberedPage, bool readOnlyGeneral)
{
    CInstrumentSheet sheet(parent, rememberedPage, readOnlyGeneral);
    sheet.Load(records);
    if (sheet.Sheet().DoModal() != QDialog::Accepted)
        return false;
    // CPropSheet::done has stored this index by the time DoModal returns.
    rememberedPage = sheet.Sheet().m_nLastActivePage;
    sheet.WriteBack(records);
    return true;
}
