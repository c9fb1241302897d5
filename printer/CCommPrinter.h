// CCommPrinter: a raw print job on the default printer for the serial-printer mode. Creating the
// object decides whether the default printer qualifies (its name contains the match text, "Epson"
// unless the caller names another, case-sensitive) and, when it does, opens a raw job "My Document";
// the bytes handed to Append go into that job as they come, and End (or destroying the object) ends
// the document, so the printout holds exactly what was appended.
//
// Errors: nothing throws. No default printer, a print service that cannot be reached or a default
// printer that does not match leave IsAvailable() false; a printer that refuses the job leaves it true
// without an open job. Reason() then says why, in words the window can show. Every appended byte is
// kept in Collected() whatever happens to the job: when the print service drops the document (it
// restarted, or closed a connection that had been idle too long), the collected bytes go again into a
// new job, and the old one is withdrawn, so the printer never gets a part twice.
//
// Threads: every call belongs to the thread that created the object (the window's). A call waits for
// the print service at most a few seconds; once it did not answer in time, the object asks it nothing
// more and only keeps the bytes.
#pragma once

#include "printer/PrintSpooler.h"
#include "records/Types.h"

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

class CCommPrinter {
public:
    static constexpr const char* kDefaultMatch = "Epson";
    static constexpr const char* kDocumentName = "My Document";

    explicit CCommPrinter(
        const CString& strMatch = kDefaultMatch, IPrintSpooler& spooler = SystemPrintSpooler());
    // Ends the document, as End does.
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
    // Whether a job is open and takes the appended bytes.
    bool IsJobOpen() const { return m_pJob != nullptr; }
    // The print service's number of the current (or, after End, the last) job; 0 when there was none.
    int JobId() const { return m_nJobId; }
    // Why the mode cannot print, or why the last delivery failed; empty while all is well.
    const CString& Reason() const { return m_problem.text; }

    // Keeps the bytes and passes them on to the job; false when they did not reach an open job (they
    // stay in Collected()).
    bool Append(const void* pData, std::size_t nCount);
    bool Append(std::string_view data) { return Append(data.data(), data.size()); }
    // Every byte appended so far, in order.
    const std::vector<BYTE>& Collected() const { return m_arrCollected; }

    // Ends the document; true when every collected byte went to the printer (trivially when there were
    // none). Later calls return the same result; bytes appended after it are only kept.
    bool End();

private:
    // Starts the job on the default printer.
    bool Open();
    // Withdraws the current job and puts everything collected into a new one.
    bool Resubmit();

    IPrintSpooler& m_spooler;
    std::unique_ptr<IRawPrintJob> m_pJob;
    CString m_strPrinterName;
    SpoolProblem m_problem;
    std::vector<BYTE> m_arrCollected;
    int m_nJobId = 0;
    bool m_bAvailable = false;
    bool m_bEnded = false;
    bool m_bPrinted = false;
};
