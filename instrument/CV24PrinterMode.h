// CV24PrinterMode: the serial-printer mode of an instrument window ("V24 Printer"). While it is on, a
// second port engine reads the printer port that "v24print.drv" in the driver directory configures; the
// bytes it delivers are collected in m_arrPrinterData (an LF after each CR when the printer driver asks
// for it) and go, as they come, into the printout in progress (CCommPrinter). A form feed ends a
// printout, and so does a pause of the printer port (the profile's [Settings] V24PrinterPauseMs, in
// milliseconds, 2000 unless set; 0 leaves it to form feeds and switching off) or switching the mode off;
// each printout goes to the default printer at once as a job of its own, and status pane 0 says
// "sent to the printer" only once the print service has accepted it.
//
// Printouts that did not reach a printer stay on disk in the spool folder (CPrintoutSpool): when the
// mode is switched off, the window offers to print them again, save them to a file, keep them for later
// or discard them; when it is switched on, it offers the same for the printouts an earlier run left
// there (it crashed, was killed, or they were refused and kept).
//
// Errors: a printer driver that is damaged, a printer port that does not open, a default printer that
// does not qualify and a print service that cannot be reached are told in status pane 0 when the mode is
// switched on; the bytes are collected and kept all the same. What became of each printout is told in
// pane 0 when it ends.
//
// Threads: the window's thread. The printer port has a port session of its own (without a panel), made
// anew each time the mode is switched on: its engine's notifications come through its own bridge and are
// acknowledged through that engine's handshake, so neither watch thread ever waits for the other's
// acknowledgement, and a notification of a printer port closed since goes with its session.
#pragma once

#include "comm/CComm.h"
#include "printer/CCommPrinter.h"
#include "records/CCommParameter.h"
#include "records/CDriverParameter.h"
#include "records/CTerminalParameter.h"
#include "records/Types.h"
#include "script/CScript.h"
#include "session/PortSessionClient.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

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
    // The profile key ([Settings]) of the pause that ends a printout, in milliseconds, and its default.
    static constexpr const char* kPauseKey = "V24PrinterPauseMs";
    static constexpr int kDefaultPauseMs = 2000;

    using FileChooser
        = std::function<QString(const QString& title, const QString& dir, const QString& filter)>;

    CV24PrinterMode(CSharedAppState& app, IFrameServices& frame, QObject* parent = nullptr);
    // Ends the mode without asking anything.
    ~CV24PrinterMode() override;

    // The text a default printer's name must contain (case-sensitive).
    void SetMatch(CString match) { m_strMatch = std::move(match); }
    const CString& Match() const { return m_strMatch; }
    // Asks where to save printouts that did not print (default: a file dialog).
    void SetFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }

    // Whether the default printer qualifies, asked without opening a job.
    void LearnAvailability();

    // The command: switches the mode on or off.
    void OnV24Printer();
    // Ends the mode: takes what the printer port still holds, closes it and ends the printout in
    // progress. With askToSave, printouts that did not reach the printer are offered for printing again
    // or saving; without, they stay in the spool folder for the next switch-on.
    void SwitchOff(bool askToSave);

    // Takes what the printer port holds, at most kTurnBudget bytes, into m_arrPrinterData and the
    // printout in progress.
    void OnPrinterReceive();

    bool IsOn() const { return m_bV24Printer != FALSE; }
    bool IsAvailable() const { return m_bPrinterAvailable != FALSE; }
    // The printer output of the mode that is on; null while it is off.
    const CCommPrinter* Printer() const { return m_pPrinter.get(); }
    // The pause that ends a printout, in milliseconds (0: none), as read when the mode was switched on.
    int PauseMs() const { return m_nPauseMs; }
    // The printer port's engine while the mode is on.
    CComm* PrinterComm() const;
    // Writes the printouts one after the other to path; false with a reason.
    static bool SaveRawFile(
        const QString& path, const std::vector<std::unique_ptr<CSpooledPrintout>>& printouts, QString& error);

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
    // The printer port paused: the printout ends, unless bytes came meanwhile.
    void OnPause();
    // Pane 0 says what became of a printout.
    void Report(const PrintoutResult& result, const CCommPrinter& printer);
    // Asks what to do with printouts that did not print (those of an earlier run when `earlier`) and
    // does it; the printouts left go back into the spool folder.
    void OfferKept(
        CCommPrinter& printer, std::vector<std::unique_ptr<CSpooledPrintout>> printouts, bool earlier);
    void PrintKept(CCommPrinter& printer, std::vector<std::unique_ptr<CSpooledPrintout>>& printouts);
    void SaveKept(std::vector<std::unique_ptr<CSpooledPrintout>>& printouts);
    // Printouts kept for later must be on disk: those only in memory are written once more, and offered
    // for saving when that fails.
    void KeepForLater(std::vector<std::unique_ptr<CSpooledPrintout>>& printouts);

    CSharedAppState& m_app;
    IFrameServices& m_frame;
    CString m_strMatch;
    FileChooser m_chooseFile;
    // The printer port's session while the mode is on.
    std::unique_ptr<CPortSession> m_pPrinterSession;
    std::unique_ptr<CCommPrinter> m_pPrinter;
    QTimer m_pauseTimer;
    int m_nPauseMs = kDefaultPauseMs;
};
