// CReceiveLog: the timestamps and the raw log of one instrument window: the driver's settings, the line
// stamper it hands to the receive pipeline (and the arrival times it asks the engine to note for it),
// and the raw log that every byte read from the port goes to.
//
// Errors: a raw log that cannot be written stops; Write says so once and the window goes on without
// it.
//
// Threads: the user-interface thread.
#pragma once

#include "instrument/ReceiveLogSettings.h"
#include "pipeline/CLineStamper.h"
#include "pipeline/CRawLog.h"
#include "records/Types.h"

#include <QString>

#include <memory>
#include <string>

class CComm;
class CReceivePipeline;

class CReceiveLog {
public:
    CReceiveLog(CComm& comm, CReceivePipeline& pipeline);
    ~CReceiveLog();

    // Switches timestamps and the raw log as `settings` say; driverName (UTF-8) names the default file.
    // A raw log that keeps its file goes on in it.
    void Apply(const ReceiveLogSettings& settings, const std::string& driverName);
    const ReceiveLogSettings& Settings() const { return m_settings; }

    // A connect by the user: the stamps' wall clock and their seconds start here.
    void OnConnected() { m_stamper.Anchor(); }
    // A reconnect: the wall clock is read again, the seconds go on.
    void OnReconnected() { m_stamper.Reanchor(); }

    // Appends what the port read to the raw log. False once, when the log has just stopped.
    bool Write(const CString& bytes);
    // A note of the window's own among the received bytes (a reconnect that nothing confirms): a line of
    // its own in the raw log, and with timestamps on, the stamped line for the window's text in
    // `stamped` (left empty when they are off). False once, when the raw log has just stopped.
    bool Note(const CString& text, CString& stamped);
    bool RawLogRunning() const { return m_pRawLog && !m_pRawLog->Stopped(); }
    // Why the raw log stopped.
    QString Error() const;
    // The pattern the raw log writes to (with YYYYMMDD), empty when it is off.
    QString RawLogPattern() const;

private:
    CComm& m_comm;
    CReceivePipeline& m_pipeline;
    ReceiveLogSettings m_settings;
    CLineStamper m_stamper;
    std::unique_ptr<CRawLog> m_pRawLog;
};
