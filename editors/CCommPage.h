// CCommPage: the "Communication Parameter" page (dialog 201) of every driver sheet: line speed, data
// bits, stop bits, parity, flow control and the connector.
//
// The connector list holds "None", the "QZ" converters by serial number, the serial devices of this
// machine (/dev/serial/by-id links first, then ttyUSB, ttyACM and ttyS with a UART, in natural order)
// and COM1 to COM255. The entry's text is the connector name that is stored. A device path that no
// entry names (an adapter unplugged right now) is added as its own entry, so that confirming the page
// never changes the port behind the user's back.
#pragma once

#include "editors/CPropertyPage.h"
#include "records/CCommParameter.h"

#include <array>

class QComboBox;

class CCommPage : public CPropertyPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 201;
    static constexpr int kFirstBaudId = 3000;
    static constexpr int kFirstDataBitsId = 3012;
    static constexpr int kFirstStopBitsId = 3016;
    static constexpr int kFirstParityId = 3018;
    static constexpr int kFirstFlowId = 3023;
    static constexpr int kConnectorId = 3027;

    static constexpr std::array<std::int32_t, 12> kBaudRates { 110, 300, 600, 1200, 2400, 4800, 9600, 14400,
        19200, 38400, 57600, 115200 };
    static constexpr std::array<char, 5> kParities { 'N', 'O', 'E', 'M', 'S' };

    explicit CCommPage(QWidget* parent = nullptr);

    void LoadFrom(const CCommParameter& comm);
    // Indexes without a button keep the record's value of that group (a rate or parity that the
    // page does not offer, as a foreign file may hold).
    void WriteTo(CCommParameter& comm);

    // The connector list as the page fills it.
    static CStringArray ConnectorEntries();
    // Index of the entry that `connector` selects: the first entry that contains it, a device path
    // only by an entry equal to it; -1 when none does.
    static int FindConnector(const CStringArray& entries, const CString& connector);

    QComboBox* m_cbConnector;
    int m_nBaudIndex = -1;
    int m_nDataBitsIndex = -1;
    int m_nParityIndex = -1;
    int m_nStopBitsIndex = -1;
    int m_nFlowIndex = -1;
    CString m_strConnector;
    BOOL m_bAddNone = TRUE;
    CString m_strNone = "None";
    int m_nConnectorIndex = -1;

protected:
    void DoDataExchange(CDataExchange& dx) override;
    bool OnInitDialog() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnKillFocusConnector();
};
