// CInstrumentSheet: the sheet of instrument drivers: General, Communication Parameter, Terminal
// Settings (the instrument page), Function Keys and Script Language, under the caption of string 1002.
// Load fills the pages from records, WriteBack copies them back (only after OK); the sheet can be shown
// modally (EditInstrumentRecords) or driven by a test.
#pragma once

#include "editors/DriverRecords.h"

#include <memory>

class CCommGeneralPage;
class CCommPage;
class CFunctionKeysPage;
class CPropSheet;
class CScriptPage;
class CSettingsPage;
class QWidget;

class CInstrumentSheet {
public:
    enum PageIndex { kGeneral, kComm, kTerminal, kFunctionKeys, kScript };

    // `readOnlyGeneral`: name and file name fixed (Options of a window that has the driver open).
    CInstrumentSheet(QWidget* parent, int firstPage, bool readOnlyGeneral = false);
    ~CInstrumentSheet();

    // The function-key lists are padded to eight entries for the page; the records are not changed.
    void Load(const InstrumentRecords& records);
    // Every page into its record; the function-key record is padded to eight entries first.
    void WriteBack(const InstrumentRecords& records);

    CPropSheet& Sheet() const { return *m_pSheet; }
    CCommGeneralPage* General() const { return m_pGeneral; }
    CCommPage* Comm() const { return m_pComm; }
    CSettingsPage* Terminal() const { return m_pTerminal; }
    CFunctionKeysPage* FunctionKeys() const { return m_pKeys; }
    CScriptPage* Script() const { return m_pScript; }

private:
    std::unique_ptr<CPropSheet> m_pSheet;
    CCommGeneralPage* m_pGeneral;
    CCommPage* m_pComm;
    CSettingsPage* m_pTerminal;
    CFunctionKeysPage* m_pKeys;
    CScriptPage* m_pScript;
};

// Runs the instrument sheet modally at `rememberedPage` over the records. On OK every page is written
// back, `rememberedPage` becomes the page that was in front, and true is returned; on Cancel records
// and page stay as they were.
bool EditInstrumentRecords(
    QWidget* parent, const InstrumentRecords& records, int& rememberedPage, bool readOnlyGeneral = false);
