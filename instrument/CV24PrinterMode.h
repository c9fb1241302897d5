// CV24PrinterMode: the serial-printer mode of an instrument window ("V24 Printer"). While it is on, a
// second port engine reads the printer port that "v24print.drv" in the driver directory configures; the
// bytes it delivers are collected in m_arrPrinterData (an LF after each CR when the printer driver asks
// for it) and go, as they come, into a raw job on the default printer (CCommPrinter). Switching the mode
// off or closing the window ends the job, so the printout holds exactly what was collected.
//
// Errors: a printer driver that is damaged, a printer port that does not open, a default printer that
// does not qualify or refuses the job, and a print service that cannot be reached are told in status
// pane 0 when the mode is switched on; the bytes are collected all the same. When the mode is switched
// off and the printer did not get every byte, the window offers to save them as a raw file.
//
// Threads: the window's thread. The printer port has a port session of its own (without a panel), made
// anew each time the mode is switched on: its engine's notifications come through its own bridge and are
// acknowledged through that engine's handshake, so neither watch thread ever waits for the other's
// acknowledgement, and a notification of a printer port closed since goes with its session.
#pragma once

#include "comm/CComm.h"
#include "records/CCommParameter.h"
#include "records/CDriverParameter.h"
#include "records/CTerminalParameter.h"
#include "records/Types.h"
#include "script/CScript.h"
#include "session/PortSessionClient.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CCommPrinter;
class CPortSession;
class CSharedAppState;
class IFrameServices;

class CV24PrinterMode : public QObject, private IPortSessionClient {
    Q_OBJECT
public:
    // The file name of the serial-printer driver in the driver directory.
    static constexpr const char* kDriverFileName = "v24print.drv";
    // What one turn of the event loop takes from the printer port; the rest follows in later turns.
    static constexpr std::size_t kTurnBudget = 64 * 1024;

    using FileChooser
        = std::function<QString(const QString& title, const QString& dir, const QString& filter)>;

    CV24PrinterMode(CSharedAppState& app, IFrameServices& frame, QObject* parent = nullptr);
    // Ends the mode without asking anything.
    ~CV24PrinterMode() override;

    // The text a default printer's name must contain (case-sensitive).
    void SetMatch(CString match) { m_strMatch = std::move(match); }
    const CString& Match() const { return m_strMatch; }
    // Asks where to save printer data that did not print (default: a file dialog).
    void SetFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }

    // Whether the default printer qualifies, asked without opening a job.
    void LearnAvailability();

    // The command: switches the mode on or off.
    void OnV24Printer();
    // Ends the mode: takes what the printer port still holds, closes it and ends the job. With
    // askToSave, printer data that did not reach the printer is offered for saving.
    void SwitchOff(bool askToSave);

    // Takes what the printer port holds, at most kTurnBudget bytes, into m_arrPrinterData and the job.
    void OnPrinterReceive();

    bool IsOn() const { return m_bV24Printer != FALSE; }
    bool IsAvailable() const { return m_bPrinterAvailable != FALSE; }
    // The print job of the mode that is on; null while it is off.
    const CCommPrinter* Printer() const { return m_pPrinter.get(); }
    // The printer port's engine while the mode is on.
    CComm* PrinterComm() const;
    // Writes the low byte of every element of data to path; false with a reason.
    static bool SaveRawFile(const QString& path, const std::vector<BYTE>& data, QString& error);

    // The records read from the printer driver; they keep their values when the file is missing.
    CDriverParameter m_printerDriver;
    CCommParameter m_printerCommParameter;
    CTerminalParameter m_printerTerminal;
    CScript m_printerScript;
    BOOL m_bPrinterAvailable = FALSE;
    BOOL m_bV24Printer = FALSE;
    // Every byte received on the printer port, as a signed character widened to 32 bits.
    std::vector<DWORD> m_arrPrinterData;

private:
    // IPortSessionClient: the printer port's bytes into the job; its session takes a flood in slices.
    void OnComMessage(std::uintptr_t wParam, std::intptr_t lParam) override;
    std::size_t WaitingBytes() override;
    void ReceiveWaiting() override { OnPrinterReceive(); }

    void SwitchOn();
    void LoadPrinterDriver(QStringList& problems);
    void OpenPrinterPort(QStringList& problems);
    // Takes at most budget bytes from the printer port.
    void ReadPrinterPort(std::size_t budget);
    void OfferToSave(const std::vector<BYTE>& data, const CString& reason);

    CSharedAppState& m_app;
    IFrameServices& m_frame;
    CString m_strMatch;
    FileChooser m_chooseFile;
    // The printer port's session while the mode is on.
    std::unique_ptr<CPortSession> m_pPrinterSession;
    std::unique_ptr<CCommPrinter> m_pPrinter;
};
