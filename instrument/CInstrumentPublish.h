// CInstrumentPublish: an instrument window's rows to the lab network's MQTT broker. It owns the window's
// publisher (CMqttPublisher, with the driver's outbox on disk), collects each row's cells as the
// pipeline writes them, stamps the row with the arrival of its first byte (the pipeline keeps arrival
// times only with a stamper: the window's own when it shows timestamps, else a silent one of this
// class), writes the rows to the outbox after every notification, and tells the window what to show:
// the broker's state for the connection bar ("broker: connected", "broker: away, 312 rows waiting") and
// the notices that need the user (a refused login, a certificate not accepted, the outbox full).
//
// Errors: Start fails with a sentence when the outbox cannot be opened (another window or capture of the
// driver holds it, or it is not writable). Later trouble is a notice; the window goes on either way, and
// its worksheet gets every row whatever the broker does.
//
// Threads: everything on the window's thread. The publisher calls back on its own thread: its state
// changes and notices are posted to this object (queued to the window's thread) and the calls dropped if
// it is gone; Stop joins the publisher's thread before anything here is destroyed.
#pragma once

#include "instrument/PublishSettings.h"
#include "pipeline/CLineStamper.h"
#include "publish/CMqttPublisher.h"
#include "publish/CRowText.h"
#include "records/Types.h"
#include "session/CMessageBar.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>

class CComm;
class CReceivePipeline;

class CInstrumentPublish : public QObject {
    Q_OBJECT
public:
    // What the publisher is started with besides the settings.
    struct Source {
        std::string driverPath; // the driver file: its outbox is OutboxDirFor(driverPath)
        std::string driverName; // Windows-1252
        std::string driverFile; // Windows-1252
    };

    CInstrumentPublish(CComm& comm, CReceivePipeline& pipeline, QObject* parent = nullptr);
    ~CInstrumentPublish() override;

    // Starts publishing to `broker` (made by settings.Broker) with the password (for its user) or none;
    // `passwordOrigin` says where the password came from, for the message of a refused login. False with
    // the reason in `error` when the publisher cannot start.
    bool Start(const PublishSettings& settings, const BrokerUrl& broker, const Source& source,
        std::optional<std::string> password, const std::string& passwordOrigin, QString& error);
    // Ends publishing: the rows given so far go to the outbox, the connection closes. Returns the rows
    // that still wait in the outbox (they go out with the driver's next window or capture).
    std::uint64_t Stop();
    bool Active() const { return m_pPublisher != nullptr; }
    // The settings of the running publisher.
    const PublishSettings& Settings() const { return m_settings; }
    std::string OutboxDir() const;

    // The pipeline keeps the arrival of each line (call again after the window's timestamps changed: they
    // set the pipeline's stamper).
    void Attach();

    void SetCell(DWORD row, DWORD column, const CString& text);
    // The row's first byte arrived at `lineStart` (the pipeline's LineStart()).
    void EndRow(DWORD row, CLineStamper::Clock::time_point lineStart);
    // After every notification: the rows go to the outbox on disk, and the bar follows a while later.
    void Flush();

    PublishStatus Status() const;
    // "broker: away, 3 rows waiting"; empty while not publishing.
    QString StateText() const;
    // Why the broker is away, for the bar's tool tip; empty when connected.
    QString Problem() const;

    // The password given for the login of `user` at `hostPort` that the running publisher was started
    // with, unless the broker refused it: a new start with the same login takes it again.
    std::optional<std::string> HeldPassword(const std::string& user, const std::string& hostPort) const;

signals:
    // The broker's state or the rows waiting changed: StateText() has the new words.
    void stateChanged();
    // A notice the user should read: the outbox full or unwritable, the login refused, the certificate
    // not accepted. As a sentence.
    void notice(CMessageBar::Kind kind, const QString& text);

private:
    void OnNotice(const CMqttPublisher& publisher, const std::string& sentence);
    void PostStateChange();

    CComm& m_comm;
    CReceivePipeline& m_pipeline;
    PublishSettings m_settings;
    std::unique_ptr<CMqttPublisher> m_pPublisher;
    CLineStamper m_silentStamper { StampFormat::None };
    CRowText m_row;
    // The window's thread: notices from it (outbox full, write failed) are told apart from the
    // publisher's.
    std::thread::id m_hostThread;
    std::optional<std::string> m_password;
    std::string m_strLogin; // user@host:port the password is for
    std::atomic<bool> m_bStatePosted { false };
    QTimer m_barTimer;
};
