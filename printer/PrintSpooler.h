// The seam between the raw printer output and the print system: the user's default printer, and raw
// jobs of one streamed document. The system implementation talks to CUPS; it is the only code that
// includes a CUPS header.
//
// Errors: every call reports failure by its result and describes it in a SpoolProblem: a text for the
// user (with the print system's own words where it gives some), and whether the print system did not
// answer in time, in which case asking it again would keep the caller waiting as long again. Nothing
// throws.
//
// Threads: libcups keeps its client settings (server, user, encryption) per thread, so a spooler and
// its jobs belong to the thread that uses them first. A call waits for an answer at most a few seconds.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

struct SpoolProblem {
    std::string text;
    bool unanswered = false;
};

// One job on one printer, holding one raw document that is written while it is open.
class IRawPrintJob {
public:
    virtual ~IRawPrintJob() = default;

    // The print system's job number.
    virtual int Id() const = 0;
    // Passes bytes on to the document at once. False when the print system no longer takes them (it
    // restarted, dropped a connection that had been idle for too long, or does not answer); the job is
    // then broken and takes nothing more.
    virtual bool Write(const void* pData, std::size_t nCount, SpoolProblem& problem) = 0;
    // Ends the document; true when the print system accepted all of it. A job into which nothing was
    // written is withdrawn, because a print system refuses an empty document.
    virtual bool Finish(SpoolProblem& problem) = 0;
    // Withdraws the job with whatever it got, so that nothing of it is printed. Destroying an open job
    // withdraws it too.
    virtual void Cancel() = 0;
};

class IPrintSpooler {
public:
    virtual ~IPrintSpooler() = default;

    // The user's default printer, chosen as every client of the print system chooses it (for CUPS:
    // LPDEST, then PRINTER, then the user's lpoptions, then the server's default). Empty when there is
    // none or the print system cannot be reached.
    virtual std::string DefaultPrinter(SpoolProblem& problem) = 0;
    // Whether `printer` is stopped (it takes jobs and holds them until it is started again); false when
    // it is not, or when the print system does not say.
    virtual bool PrinterStopped(const std::string& printer) = 0;
    // Opens a job named `title` on `printer` and starts its one raw document; null when the printer or
    // the print system refuses it.
    virtual std::unique_ptr<IRawPrintJob> StartRawJob(
        const std::string& printer, const std::string& title, SpoolProblem& problem)
        = 0;
};

// The print system of this machine (CUPS: CUPS_SERVER, client.conf, or the local scheduler). It has no
// state of its own.
IPrintSpooler& SystemPrintSpooler();
