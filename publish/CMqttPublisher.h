// CMqttPublisher: the rows of one window or capture to an MQTT broker (libmosquitto), through an outbox
// on disk. PublishRow adds the row's own part (seq, row, time, text) to the outbox; Flush writes it
// there. The publisher's own thread reads the outbox in order, makes each row's JSON message, keeps up
// to a window of messages with the broker, and trims the outbox as the broker acknowledges them (QoS 1:
// PUBACK, QoS 2: PUBCOMP; QoS 0, which has none, once libmosquitto has taken the message, so one taken
// just before the connection drops may be lost, as QoS 0 allows). While the broker is away (down, restarting,
// the network gone, the login refused) the rows wait in the outbox and the thread tries again, at growing
// intervals up to a few seconds; rows of an earlier run that never got out go first.
//
// Duplicates: the session is persistent (a client id of its own per outbox, clean session off), so the
// broker keeps its side across reconnects and libmosquitto sends what was in flight again with the same
// packet ids: with QoS 2 and a broker that keeps its state nothing arrives twice. Rows in flight when the
// program itself ends (or is killed) are sent again by the next run, whose libmosquitto knows nothing of
// them: a consumer may get such a row twice (with QoS 2 only one the broker had already released), and
// drops the second by its run and seq.
//
// Errors: Start fails with a message when the outbox cannot be opened (in use, not writable). Whatever
// happens later is a notice, once per kind of trouble: the broker away, the login refused, the
// certificate not accepted (naming what is wrong with it), the outbox full or not writable.
//
// Threads: PublishRow, Flush, Drain and Stop on the host's thread; Status from any thread. Notices and
// the state-change callback are called on the publisher's thread (the outbox's notices on the host's),
// and must not block.
#pragma once

#include "publish/BrokerUrl.h"
#include "publish/COutbox.h"
#include "publish/RowMessage.h"
#include "publish/RowPublisher.h"
#include "publish/RowRecord.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct mosquitto;
struct mosquitto_message;

struct MqttSettings {
    BrokerUrl url;
    std::optional<std::string> password; // with url.user only
    std::string passwordOrigin = "no password was given"; // for the message of a refused login
    int qos = 1;
    std::string caFile; // mqtts: the CA to trust; empty: the system's
    std::string outboxDir; // OutboxDirFor(driver file)
    std::uint64_t outboxLimit = 1ull << 30;
    std::string driverName; // Windows-1252, as the driver holds them
    std::string driverFile;
};

// $XDG_STATE_HOME/vantrix/outbox/<driver file name>-<hash of its full path>: one outbox per driver.
std::string OutboxDirFor(const std::string& driverPath);

class CMqttPublisher : public IRowPublisher {
public:
    using Notice = std::function<void(const std::string& sentence)>;

    explicit CMqttPublisher(MqttSettings settings);
    ~CMqttPublisher() override;
    CMqttPublisher(const CMqttPublisher&) = delete;
    CMqttPublisher& operator=(const CMqttPublisher&) = delete;

    // Set before Start.
    void SetNotice(Notice notice) { m_notice = std::move(notice); }
    void SetStatusChanged(std::function<void()> changed) { m_statusChanged = std::move(changed); }

    bool Start(std::string& error);

    void PublishRow(
        std::uint64_t row, std::chrono::system_clock::time_point firstByte, std::string_view text) override;
    void Flush() override;
    PublishStatus Status() const override;

    // Waits until the broker has acknowledged every row, `cancelFd` becomes readable (a second stop
    // signal), or no row was acknowledged for `patience`. True when nothing is left waiting.
    bool Drain(int cancelFd, std::chrono::milliseconds patience);
    // Ends the thread and the connection. Rows not acknowledged stay in the outbox for the next run.
    void Stop();

    const std::string& OutboxDir() const { return m_outbox.Dir(); }
    const std::string& RunId() const { return m_source.run; }
    // Rows of earlier runs that were waiting when this one started.
    std::uint64_t WaitingAtStart() const { return m_nWaitingAtStart; }

private:
    struct InFlight {
        int mid;
        std::uint64_t number;
        bool acked;
    };

    void Run();
    void Connect(bool first);
    void Feed();
    void TrimAcknowledged();
    void OnLoopError(int rc);
    void SetBroker(PublishStatus::Broker broker, const std::string& problem);
    void Tell(const std::string& sentence) const;
    std::string ClientId();
    void Ring() const;
    void Acknowledged();

    static void OnConnect(mosquitto* mosq, void* self, int rc);
    static void OnDisconnect(mosquitto* mosq, void* self, int rc);
    static void OnPublish(mosquitto* mosq, void* self, int mid);
    static void OnLog(mosquitto* mosq, void* self, int level, const char* text);

    MqttSettings m_settings;
    RowSource m_source;
    COutbox m_outbox;
    Notice m_notice;
    std::function<void()> m_statusChanged;
    std::uint64_t m_nWaitingAtStart = 0;

    // Host's thread.
    std::uint64_t m_nSeq = 0;
    std::string m_strRecord;
    bool m_bFull = false;
    bool m_bWriteFailed = false;
    std::atomic<std::uint64_t> m_nNotPublished { 0 };
    std::atomic<std::uint64_t> m_nLostToWrites { 0 };

    // Publisher's thread.
    mosquitto* m_pMosq = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_bStop { false };
    int m_wakeFd = -1;
    bool m_bConnected = false;
    bool m_bSocketOpen = false;
    std::chrono::steady_clock::time_point m_tNextAttempt;
    std::chrono::milliseconds m_backoff { 0 };
    std::deque<InFlight> m_inflight;
    // A message made from an outbox record and not yet taken by libmosquitto.
    struct Message {
        std::uint64_t number;
        std::string topic;
        std::string payload;
    };
    bool Prepare(const COutbox::Record& record, Message& message);
    std::optional<Message> m_held;
    std::uint64_t m_nHeaderSegment = UINT64_MAX;
    RowHeader m_sendHeader; // of the segment being sent
    bool m_bRefusedSaid = false;
    bool m_bTlsSaid = false;
    bool m_bAwaySaid = false;
    std::string m_strLastLog;

    mutable std::mutex m_mutex; // m_status
    PublishStatus m_status;
    std::atomic<std::uint64_t> m_nAcknowledged { 0 };
    std::atomic<std::int64_t> m_nLastAckTicks { 0 }; // steady clock, of the last acknowledgement
};
