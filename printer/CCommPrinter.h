// CCommPrinter: the raw printer output of the serial-printer mode. Creating the object decides whether
// the default printer qualifies (its name contains the match text, "Epson" unless the caller names
// another, case-sensitive). The bytes handed to Append are printouts: a printout begins with the first
// byte after the last one ended and ends with a form feed (which it includes), or when the caller ends
// it (the printer port paused, the mode was switched off). Each printout is written to a file of the
// spool folder as its bytes come (CPrintoutSpool) and, when it ends, sent whole as one raw job
// "My Document" to that printer; its file is removed only once the print service has accepted the job,
// so a printout that a crash interrupts or that the print service refuses is still on disk.
//
// Errors: nothing throws. No default printer, a print service that cannot be reached or a default
// printer that does not match leave IsAvailable() false and Reason() saying why; printouts are then
// kept, not sent. Every printout that ends says what became of it (PrintoutResult); those not sent stay
// with the object, on disk, until the caller takes them (TakeUnsent) or the object goes, which leaves
// their files for the next run to find.
//
// Threads: every call belongs to the thread that created the object (the window's). A call waits for
// the print service at most a few seconds; once it did not answer in time, the object asks it nothing
// more and only keeps the printouts.
#pragma once

#include "printer/CPrintoutSpool.h"
#include "printer/PrintSpooler.h"
#include "records/Types.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

// What became of one printout.
struct PrintoutResult {
    std::uint64_t nBytes = 0;
    // The print service accepted the job: the printout is the print service's now.
    bool bSent = false;
    // The print service's number of that job; 0 when there was none.
    int nJobId = 0;
    // The printer is stopped: the job waits in its queue until the printer is started again.
    bool bHeld = false;
    // Why it was not sent.
    CString strReason;
    // The file that keeps a printout not sent; empty when it was sent, or when it is kept in memory only
    // (its file could not be written).
    CString strKeptIn;
};

class CCommPrinter {
public:
    static constexpr const char* kDefaultMatch = "Epson";
    static constexpr const char* kDocumentName = "My Document";
    static constexpr char kFormFeed = '\x0c';

    explicit CCommPrinter(const CString& strMatch = kDefaultMatch,
        const std::string& spoolFolder = CPrintoutSpool::DefaultFolder(),
        IPrintSpooler& spooler = SystemPrintSpooler());
    // Ends the printout in progress, as End does.
    ~CCommPrinter();
    CCommPrinter(const CCommPrinter&) = delete;
    CCommPrinter& operator=(const CCommPrinter&) = delete;

    // Whether the default printer qualifies, without opening a job: for a window that only wants to
    // know whether the mode can be offered.
    static bool DefaultPrinterQualifies(const CString& strMatch = kDefaultMatch, CString* pReason = nullptr,
        IPrintSpooler& spooler = SystemPrintSpooler());

    bool IsAvailable() const { return m_bAvailable; }
    // The default printer's name; empty when there is none.
    const CString& PrinterName() const { return m_strPrinterName; }
    // Why printouts cannot be sent, or why the last one was not; empty while all is well.
    const CString& Reason() const { return m_problem.text; }
    const std::string& SpoolFolder() const { return m_spool.Folder(); }

    // Adds bytes of the printer port to the printout in progress (beginning one when none is); each
    // form feed ends its printout, which is then sent. The results of the printouts that ended.
    std::vector<PrintoutResult> Append(const void* pData, std::size_t nCount);
    std::vector<PrintoutResult> Append(std::string_view data) { return Append(data.data(), data.size()); }
    // Ends the printout in progress and sends it; nothing when none is in progress.
    std::optional<PrintoutResult> EndPrintout();
    bool InPrintout() const { return m_pPrintout != nullptr; }
    // Bytes of the printout in progress.
    std::uint64_t PrintoutBytes() const { return m_pPrintout ? m_pPrintout->Size() : 0; }
    // The print service's number of the last job sent; 0 when there was none.
    int JobId() const { return m_nJobId; }

    // Sends a kept printout (one of TakeUnsent, or a leftover of an earlier run) as one job; its file is
    // removed when the print service accepted it.
    PrintoutResult Send(CSpooledPrintout& printout);
    // The printouts that ended without being sent, oldest first; the caller holds them from now on.
    std::vector<std::unique_ptr<CSpooledPrintout>> TakeUnsent();
    // Printouts kept so far, and their bytes.
    std::size_t UnsentCount() const { return m_unsent.size(); }
    std::uint64_t UnsentBytes() const;

    // Ends the printout in progress; true when every printout that ended here was sent (trivially when
    // there were none).
    bool End();

private:
    // Ends the printout in progress, sends it, and keeps it when it was not sent.
    PrintoutResult Close();

    IPrintSpooler& m_spooler;
    CPrintoutSpool m_spool;
    std::unique_ptr<CSpooledPrintout> m_pPrintout;
    std::vector<std::unique_ptr<CSpooledPrintout>> m_unsent;
    CString m_strPrinterName;
    SpoolProblem m_problem;
    int m_nJobId = 0;
    bool m_bAvailable = false;
    bool m_bAllSent = true;
};
