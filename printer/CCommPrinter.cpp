// The raw printer output: the qualifying test, printouts cut at form feeds and pauses, each sent as one
// job from its file in the spool folder and kept there when it was not.
#include "printer/CCommPrinter.h"

#include <algorithm>
#include <cstring>

namespace {

// What one Write hands the print service at a time.
constexpr std::size_t kWriteBlock = 64 * 1024;

bool Qualifies(IPrintSpooler& spooler, const CString& strMatch, CString& strName, SpoolProblem& problem)
{
    strName = spooler.DefaultPrinter(problem);
    if (strName.empty())
        return false;
    if (strName.find(strMatch) == CString::npos) {
        problem.text
            = "The default printer \"" + strName + "\" does not have \"" + strMatch + "\" in its name.";
        return false;
    }
    return true;
}

} // namespace

CCommPrinter::CCommPrinter(const CString& strMatch, const std::string& spoolFolder, IPrintSpooler& spooler)
    : m_spooler(spooler)
    , m_spool(spoolFolder)
{
    m_bAvailable = Qualifies(m_spooler, strMatch, m_strPrinterName, m_problem);
}

CCommPrinter::~CCommPrinter()
{
    End();
}

bool CCommPrinter::DefaultPrinterQualifies(const CString& strMatch, CString* pReason, IPrintSpooler& spooler)
{
    CString strName;
    SpoolProblem problem;
    bool qualifies = Qualifies(spooler, strMatch, strName, problem);
    if (pReason)
        *pReason = problem.text;
    return qualifies;
}

std::vector<PrintoutResult> CCommPrinter::Append(const void* pData, std::size_t nCount)
{
    std::vector<PrintoutResult> results;
    const char* p = static_cast<const char*>(pData);
    while (nCount > 0) {
        std::string error; // a file that fails is told when the printout ends, by Finish
        if (!m_pPrintout)
            m_pPrintout = m_spool.Create(error);
        const void* formFeed = std::memchr(p, kFormFeed, nCount);
        const std::size_t take = formFeed ? static_cast<const char*>(formFeed) - p + 1 : nCount;
        m_pPrintout->Append(p, take, error);
        p += take;
        nCount -= take;
        if (formFeed)
            results.push_back(Close());
    }
    return results;
}

std::optional<PrintoutResult> CCommPrinter::EndPrintout()
{
    if (!m_pPrintout)
        return std::nullopt;
    return Close();
}

PrintoutResult CCommPrinter::Close()
{
    std::unique_ptr<CSpooledPrintout> printout = std::move(m_pPrintout);
    std::string diskError;
    // On disk before it is sent: a crash while the job goes out leaves it there.
    const bool kept = printout->Finish(diskError);
    PrintoutResult result = Send(*printout);
    if (!result.bSent) {
        if (!kept)
            result.strReason += (result.strReason.empty() ? "" : " ") + std::string("It is not on disk: ")
                + diskError + ".";
        m_bAllSent = false;
        m_unsent.push_back(std::move(printout));
    }
    return result;
}

PrintoutResult CCommPrinter::Send(CSpooledPrintout& printout)
{
    PrintoutResult result;
    result.nBytes = printout.Size();
    const auto kept = [&](const std::string& why) {
        result.strReason = why;
        result.strKeptIn = printout.OnDisk() ? printout.Path() : CString();
        return result;
    };
    // A print service that did not answer is not asked again: the window would only wait again.
    if (!m_bAvailable || m_problem.unanswered)
        return kept(m_problem.text.empty() ? "No printer qualifies." : m_problem.text);
    std::string bytes;
    std::string error;
    if (!printout.Read(bytes, error))
        return kept(error);
    SpoolProblem problem;
    std::unique_ptr<IRawPrintJob> job = m_spooler.StartRawJob(m_strPrinterName, kDocumentName, problem);
    bool written = job != nullptr;
    for (std::size_t at = 0; written && at < bytes.size(); at += kWriteBlock)
        written = job->Write(bytes.data() + at, std::min(kWriteBlock, bytes.size() - at), problem);
    if (!written || !job->Finish(problem)) {
        m_problem = problem;
        return kept(problem.text);
    }
    m_problem = {};
    m_nJobId = job->Id();
    result.bSent = true;
    result.nJobId = m_nJobId;
    result.bHeld = m_spooler.PrinterStopped(m_strPrinterName);
    printout.Remove();
    return result;
}

std::vector<std::unique_ptr<CSpooledPrintout>> CCommPrinter::TakeUnsent()
{
    std::vector<std::unique_ptr<CSpooledPrintout>> taken = std::move(m_unsent);
    m_unsent.clear();
    return taken;
}

std::uint64_t CCommPrinter::UnsentBytes() const
{
    std::uint64_t bytes = 0;
    for (const auto& printout : m_unsent)
        bytes += printout->Size();
    return bytes;
}

bool CCommPrinter::End()
{
    if (m_pPrintout)
        Close();
    return m_bAllSent;
}
