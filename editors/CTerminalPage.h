// CTerminalPage: the "Terminal Settings" page (dialog 206) of terminal drivers: emulation (a list of the
// five, nothing can be typed), screen size (rows 10 to 60, columns 40 to 132, refused otherwise) and the
// display options of the terminal.
#pragma once

#include "editors/CPropertyPage.h"
#include "records/CTerminalParameter.h"

class QComboBox;

class CTerminalPage : public CPropertyPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 206;
    static constexpr int kEmulationId = 3056;
    static constexpr int kRowsId = 3057;
    static constexpr int kColumnsId = 3058;
    static constexpr int kBlockCursorId = 3059;
    static constexpr int kLocalEchoId = 3029;
    static constexpr int kScrollBarId = 3060;
    static constexpr int kReceiveCrLfId = 3030;
    static constexpr int kMinColumns = 40;
    static constexpr int kMaxColumns = 132;
    static constexpr int kMinRows = 10;
    static constexpr int kMaxRows = 60;

    explicit CTerminalPage(QWidget* parent = nullptr);

    void LoadFrom(const CTerminalParameter& terminal);
    // The seven fields of this page; the transmit, line-wrap and control-character flags stay.
    void WriteTo(CTerminalParameter& terminal) const;

    QComboBox* m_cbEmulation;
    std::int32_t m_nColumns = 0;
    std::int32_t m_nRows = 0;
    BOOL m_bBlockCursor = FALSE;
    BOOL m_bLocalEcho = FALSE;
    BOOL m_bScrollBar = FALSE;
    BOOL m_bReceiveCrLf = FALSE;
    int m_nEmulation = 0;

protected:
    void DoDataExchange(CDataExchange& dx) override;
    bool OnInitDialog() override;
};
