// The print seam on CUPS: the default destination, and raw jobs streamed through Create-Job and one
// Send-Document whose data goes out as it is written.
#include "printer/PrintSpooler.h"

#include <cups/cups.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Longest wait for the scheduler on one write or answer; a hung scheduler must not hang the window.
constexpr double kTimeoutSeconds = 5.0;
constexpr int kConnectTimeoutMs = 5000;

int GiveUp(http_t*, void*)
{
    return 0;
}

std::string LastError()
{
    return cupsLastErrorString() ? cupsLastErrorString() : "unknown error";
}

std::string Server()
{
    return cupsServer() ? cupsServer() : "localhost";
}

bool TimedOut(int err)
{
    return err == ETIMEDOUT || err == EAGAIN || err == EWOULDBLOCK;
}

// Describes a failed request or write: the connection's own error when it has one (a timeout means the
// scheduler did not answer), otherwise the scheduler's answer.
void SetProblem(http_t* http, const std::string& what, SpoolProblem& problem)
{
    int err = httpError(http);
    problem.unanswered = TimedOut(err);
    if (problem.unanswered)
        problem.text = "The print service at " + Server() + " did not answer in time.";
    else
        problem.text = what + ": " + (err != 0 ? std::string(std::strerror(err)) : LastError());
}

// A connection of its own for every request or job, so that a scheduler restart never leaves a stale
// shared one behind.
http_t* Connect(SpoolProblem& problem)
{
    http_t* http = httpConnect2(
        Server().c_str(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kConnectTimeoutMs, nullptr);
    if (!http) {
        problem.unanswered = TimedOut(errno);
        problem.text = "The print service at " + Server() + " cannot be reached: " + LastError();
        return nullptr;
    }
    httpSetTimeout(http, kTimeoutSeconds, GiveUp, nullptr);
    return http;
}

std::string Resource(const std::string& printer)
{
    return "/printers/" + printer;
}

// Withdraws a job, on a connection of its own.
void CancelJob(const std::string& printer, int id)
{
    SpoolProblem ignored;
    if (http_t* http = Connect(ignored)) {
        cupsCancelJob2(http, printer.c_str(), id, 0);
        httpClose(http);
    }
}

// Create-Job, asked directly: cupsCreateJob first looks the destination up again with waits of its own
// that ignore the connection's timeout.
int CreateJob(http_t* http, const std::string& printer, const std::string& title)
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof(uri), "ipp", nullptr, "localhost", ippPort(),
        "/printers/%s", printer.c_str());
    ipp_t* request = ippNewRequest(IPP_OP_CREATE_JOB);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title.c_str());
    ipp_t* response = cupsDoRequest(http, request, Resource(printer).c_str());
    ipp_attribute_t* id = response ? ippFindAttribute(response, "job-id", IPP_TAG_INTEGER) : nullptr;
    int result = id && cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE ? ippGetInteger(id, 0) : 0;
    ippDelete(response);
    return result;
}

class CupsRawJob : public IRawPrintJob {
public:
    CupsRawJob(http_t* http, std::string printer, int id)
        : m_http(http)
        , m_printer(std::move(printer))
        , m_id(id)
    {
    }
    ~CupsRawJob() override { Cancel(); }

    int Id() const override { return m_id; }

    bool Write(const void* pData, std::size_t nCount, SpoolProblem& problem) override
    {
        if (!m_http) {
            problem.text = "The document of job " + std::to_string(m_id) + " is no longer open.";
            return false;
        }
        if (nCount == 0)
            return true;
        // Flushing at once gets the bytes into the scheduler's spool file and shows a dropped connection
        // on this write rather than at the end of the document.
        if (cupsWriteRequestData(m_http, static_cast<const char*>(pData), nCount) != HTTP_STATUS_CONTINUE
            || httpFlushWrite(m_http) < 0) {
            SetProblem(
                m_http, "The print service stopped taking the data of job " + std::to_string(m_id), problem);
            Abandon(problem);
            return false;
        }
        m_written = true;
        return true;
    }

    bool Finish(SpoolProblem& problem) override
    {
        if (!m_http) {
            problem.text = "The document of job " + std::to_string(m_id) + " is no longer open.";
            return false;
        }
        if (!m_written) {
            Cancel();
            return true;
        }
        ipp_status_t status = cupsFinishDocument(m_http, m_printer.c_str());
        // cupsFinishDocument can report success from an earlier answer when the connection died under
        // it, so the connection's own error counts as well.
        if (httpError(m_http) != 0 || status > IPP_STATUS_OK_EVENTS_COMPLETE) {
            SetProblem(m_http, "The print service did not accept job " + std::to_string(m_id), problem);
            Abandon(problem);
            return false;
        }
        httpClose(m_http);
        m_http = nullptr;
        return true;
    }

    void Cancel() override
    {
        if (!m_http)
            return;
        // The stream's connection is in the middle of a request, so the cancel goes on one of its own.
        httpClose(m_http);
        m_http = nullptr;
        CancelJob(m_printer, m_id);
    }

private:
    // Gives the job up after a failure: withdrawn, unless the scheduler does not answer, when asking it
    // would only wait again (it drops the unfinished document by itself once the connection is gone).
    void Abandon(const SpoolProblem& problem)
    {
        if (!problem.unanswered) {
            Cancel();
            return;
        }
        httpClose(m_http);
        m_http = nullptr;
    }

    http_t* m_http;
    std::string m_printer;
    int m_id;
    bool m_written = false;
};

class CupsSpooler : public IPrintSpooler {
public:
    std::string DefaultPrinter(SpoolProblem& problem) override
    {
        http_t* http = Connect(problem);
        if (!http)
            return {};
        cups_dest_t* dest = cupsGetNamedDest(http, nullptr, nullptr);
        std::string name;
        if (dest) {
            name = dest->name;
            cupsFreeDests(1, dest);
        } else if (httpError(http) == 0 && cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) {
            problem.text = "No default printer is set up.";
        } else {
            SetProblem(http, "The print service at " + Server() + " gave no default printer", problem);
        }
        httpClose(http);
        return name;
    }

    bool PrinterStopped(const std::string& printer) override
    {
        SpoolProblem ignored;
        http_t* http = Connect(ignored);
        if (!http)
            return false;
        cups_dest_t* dest = cupsGetNamedDest(http, printer.c_str(), nullptr);
        const char* state = dest ? cupsGetOption("printer-state", dest->num_options, dest->options) : nullptr;
        const bool stopped = state && std::atoi(state) == IPP_PSTATE_STOPPED;
        cupsFreeDests(dest ? 1 : 0, dest);
        httpClose(http);
        return stopped;
    }

    std::unique_ptr<IRawPrintJob> StartRawJob(
        const std::string& printer, const std::string& title, SpoolProblem& problem) override
    {
        http_t* http = Connect(problem);
        if (!http)
            return nullptr;
        int id = CreateJob(http, printer, title);
        if (id <= 0) {
            SetProblem(http, "The printer \"" + printer + "\" refused the job", problem);
            httpClose(http);
            return nullptr;
        }
        if (cupsStartDocument(http, printer.c_str(), id, title.c_str(), CUPS_FORMAT_RAW, 1)
            != HTTP_STATUS_CONTINUE) {
            SetProblem(http,
                "The printer \"" + printer + "\" refused the document of job " + std::to_string(id), problem);
            httpClose(http);
            if (!problem.unanswered)
                CancelJob(printer, id);
            return nullptr;
        }
        return std::make_unique<CupsRawJob>(http, printer, id);
    }
};

} // namespace

IPrintSpooler& SystemPrintSpooler()
{
    static CupsSpooler spooler;
    return spooler;
}
