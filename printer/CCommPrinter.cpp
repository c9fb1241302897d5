// The raw printer output: the qualifying test, the job's life and the redelivery of a dropped document.
#include "printer/CCommPrinter.h"

namespace {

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

CCommPrinter::CCommPrinter(const CString& strMatch, IPrintSpooler& spooler)
    : m_spooler(spooler)
{
    m_bAvailable = Qualifies(m_spooler, strMatch, m_strPrinterName, m_problem);
    if (m_bAvailable)
        Open();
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

bool CCommPrinter::Open()
{
    m_pJob = m_spooler.StartRawJob(m_strPrinterName, kDocumentName, m_problem);
    if (m_pJob)
        m_nJobId = m_pJob->Id();
    return m_pJob != nullptr;
}

bool CCommPrinter::Append(const void* pData, std::size_t nCount)
{
    const BYTE* p = static_cast<const BYTE*>(pData);
    m_arrCollected.insert(m_arrCollected.end(), p, p + nCount);
    if (m_bEnded || !m_pJob)
        return false;
    if (m_pJob->Write(pData, nCount, m_problem))
        return true;
    m_pJob.reset();
    return Resubmit();
}

bool CCommPrinter::Resubmit()
{
    // A print service that did not answer is not asked again: the window would only wait again.
    if (m_problem.unanswered || !m_bAvailable)
        return false;
    if (m_pJob)
        m_pJob->Cancel();
    if (!Open())
        return false;
    if (!m_pJob->Write(m_arrCollected.data(), m_arrCollected.size(), m_problem)) {
        m_pJob.reset();
        return false;
    }
    m_problem = {};
    return true;
}

bool CCommPrinter::End()
{
    if (m_bEnded)
        return m_bPrinted;
    m_bEnded = true;
    if (m_pJob && m_pJob->Finish(m_problem)) {
        m_bPrinted = true;
    } else if (m_arrCollected.empty()) {
        m_bPrinted = true; // nothing to print; a reason why the mode could not print stays
    } else if (Resubmit()) {
        // One more try with everything in a fresh job, for a document that was dropped on the way.
        m_bPrinted = m_pJob->Finish(m_problem);
    }
    if (m_pJob && m_bPrinted)
        m_problem = {};
    m_pJob.reset();
    return m_bPrinted;
}
