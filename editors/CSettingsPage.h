// CSettingsPage: the "Terminal Settings" page (dialog 202) of instrument drivers: the CR -> CR/LF
// choices and Show Control Characters. The line-wrap and local-echo boxes and the Columns group are
// hidden, but they still carry the record's values through the page: 80 columns stay 80, any other
// width is written back as 132.
#pragma once

#include "editors/CPropertyPage.h"
#include "records/CTerminalParameter.h"

class CSettingsPage : public CPropertyPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 202;
    static constexpr int kLineWrapId = 3028;
    static constexpr int kLocalEchoId = 3029;
    static constexpr int kReceiveCrLfId = 3030;
    static constexpr int kTransmitCrLfId = 3031;
    static constexpr int kColumns80Id = 3032;
    static constexpr int kColumns132Id = 3033;
    static constexpr int kShowControlCharsId = 3048;

    explicit CSettingsPage(QWidget* parent = nullptr);

    void LoadFrom(const CTerminalParameter& terminal);
    // Columns and the five flags; rows, emulation, block cursor and scroll bar stay.
    void WriteTo(CTerminalParameter& terminal) const;

    int m_nColumnsChoice = -1;
    BOOL m_bReceiveCrLf = FALSE;
    BOOL m_bTransmitCrLf = FALSE;
    BOOL m_bLocalEcho = FALSE;
    BOOL m_bLineWrap = FALSE;
    BOOL m_bShowControlChars = FALSE;

protected:
    void DoDataExchange(CDataExchange& dx) override;
};
