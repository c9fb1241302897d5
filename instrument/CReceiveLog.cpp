// A window's stamper and raw log, switched by its driver's settings.
#include "instrument/CReceiveLog.h"

#include "comm/CComm.h"
#include "pipeline/CReceivePipeline.h"
#include "session/SystemText.h"

// Keeps one line stamper and at most one raw log in step with a driver's settings. Apply lends the
// stamper to the pipeline or withdraws it, and makes, keeps or drops the log. Write and Note then
// work on what Apply left; until it has run there is no log, and Write does nothing.
CReceiveLog::CReceiveLog(CComm& comm, CReceivePipeline& pipeline)
    : m_comm(comm)
    , m_pipeline(pipeline)
{
}

CReceiveLog::~CReceiveLog()
{
    // The pipeline holds a plain pointer to m_stamper, which ends with this object, so the
    // pipeline must still exist here.
    m_pipeline.SetLineStamper(nullptr);
}

void CReceiveLog::Apply(const ReceiveLogSettings& settings, const std::string& driverName)
{
    m_settings = settings;
    m_stamper.SetFormat(settings.format);
    m_pipeline.SetLineStamper(settings.timestamps ? &m_stamper : nullptr);
    m_pipeline.m_bStampColumn = settings.timestamps && settings.stampColumn ? TRUE : FALSE;
    m_comm.KeepArrivalTimes(settings.timestamps);
    if (!settings.rawLog) {
        m_pRawLog.reset();
        return;
    }
    const std::string pattern = settings.rawLogFile.isEmpty() ? CRawLog::DefaultPattern(driverName)
                                                              : QStringToSystem(settings.rawLogFile);
    // The same file goes on; a log that stopped starts again when the user switches it on anew.
    if (!m_pRawLog || m_pRawLog->Pattern() != pattern || m_pRawLog->Stopped())
        m_pRawLog = std::make_unique<CRawLog>(pattern);
}

bool CReceiveLog::Write(const CString& bytes)
{
    // No log and a log already stopped both count as success, so a stop is reported just once.
    if (!m_pRawLog || m_pRawLog->Stopped())
        return true;
    return m_pRawLog->Write(bytes.data(), bytes.size());
}

bool CReceiveLog::Note(const CString& text, CString& stamped)
{
    stamped.clear();
    if (m_settings.timestamps) {
        m_stamper.AppendPrefix(stamped, CLineStamper::Clock::now());
        stamped += text;
        stamped += '\r';
    }
    // The leading line break sets the note apart even when the bytes before it ended in the middle
    // of a line.
    return Write("\r\n" + text + "\r\n");
}

QString CReceiveLog::Error() const
{
    return m_pRawLog ? SystemToQString(m_pRawLog->Error()) : QString();
}

QString CReceiveLog::RawLogPattern() const
{
    return m_pRawLog ? SystemToQString(m_pRawLog->Pattern()) : QString();
}
