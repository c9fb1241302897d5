// CTerminalSheet: the sheet of terminal drivers: Communication Parameter, Terminal Settings (the
// terminal page) and Function Keys, under the caption of string 1002.
#pragma once

#include "editors/DriverRecords.h"

#include <memory>

class CCommPage;
class CFunctionKeysPage;
class CPropSheet;
class CTerminalPage;
class QWidget;

class CTerminalSheet {
public:
    enum PageIndex { kComm, kTerminal, kFunctionKeys };

    CTerminalSheet(QWidget* parent, int firstPage);
    ~CTerminalSheet();

    void Load(const TerminalRecords& records);
    void WriteBack(const TerminalRecords& records);

    CPropSheet& Sheet() const { return *m_pSheet; }
    CCommPage* Comm() const { return m_pComm; }
    CTerminalPage* Terminal() const { return m_pTerminal; }
    CFunctionKeysPage* FunctionKeys() const { return m_pKeys; }

private:
    std::unique_ptr<CPropSheet> m_pSheet;
    CCommPage* m_pComm;
    CTerminalPage* m_pTerminal;
    CFunctionKeysPage* m_pKeys;
};

// As EditInstrumentRecords, for terminal drivers.
bool EditTerminalRecords(QWidget* parent, const TerminalRecords& records, int& rememberedPage);
