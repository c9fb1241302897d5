// CCommPage: the "Communication Parameter" page (dialog 201) of every driver sheet: line speed, data
// bits, stop bits, parity, flow control and the connector.
//
// The baud rates run from 110 to 921600; a rate above 65535 is kept whole in the driver file after its
// last record (CCommParameter::RateTrailer). The connector is an editable box: any name or path can be
// typed (a udev alias, a by-id link that is not plugged in, a simulator's link). Its list holds "None",
// the "QZ" converters by serial number, the serial devices of this machine (/dev/serial/by-id links
// first, then ttyUSB, ttyACM and ttyS with a UART, in natural order), each shown with what identifies it
// (ConnectorInfo.h), and COM1 to COM255. The entry's text is the connector name that is stored.
//
// Errors: a typed connector that does not look like a serial port (a path that does not exist or is no
// tty, a name the port layer cannot open) is said in a warning when the page is left or confirmed; the
// user keeps it (an adapter unplugged now) or goes back to the box.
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
    // Buttons 3000 to 3011 hold 110 to 115200; the rates above have these ids.
    static constexpr std::array<int, 3> kFastBaudIds { 3086, 3087, 3088 };

    static constexpr std::array<std::int32_t, 15> kBaudRates { 110, 300, 600, 1200, 2400, 4800, 9600, 14400,
        19200, 38400, 57600, 115200, 230400, 460800, 921600 };
    static constexpr std::array<char, 5> kParities { 'N', 'O', 'E', 'M', 'S' };

    explicit CCommPage(QWidget* parent = nullptr);

    void LoadFrom(const CCommParameter& comm);
    // Indexes without a button keep the record's value of that group (a rate or parity that the
    // page does not offer, as a foreign file may hold).
    void WriteTo(CCommParameter& comm);

    // The connector list as the page fills it.
    static CStringArray ConnectorEntries();
    // Index of the entry that `connector` selects: the entry equal to it, the first entry ("None") for an
    // empty connector; -1 when none is, and the box then shows the connector as typed text.
    static int FindConnector(const CStringArray& entries, const CString& connector);

    // Takes what the box shows, then asks about a connector that may not be a serial port (see above);
    // false keeps the page in front with the box focused.
    bool OnKillActive() override;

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
    bool ConfirmConnector();

    CString m_strShownConnector; // what OnInitDialog put into the box
    CString m_strConfirmedConnector; // a connector already loaded, or confirmed despite its warning
};
