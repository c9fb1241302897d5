// The publisher's thread: the outbox read in order, libmosquitto driven by poll(), reconnects.
#include "publish/CMqttPublisher.h"

#include "publish/TlsProbe.h"
#include "records/Trace.h"

#include <mosquitto.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <poll.h>
#include <pwd.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Messages given to libmosquitto and not yet acknowledged; more wait in the outbox, not in memory.
constexpr std::size_t kWindow = 1000;
// Of the up to kWindow messages handed over, libmosquitto has at most this many under way with the
// broker at once; it queues the rest itself.
constexpr int kInflightAtBroker = 100;
constexpr int kKeepAliveSeconds = 30;
// Bounds of the wait between attempts, which OnLoopError doubles each time.
constexpr std::chrono::milliseconds kFirstRetry { 250 };
constexpr std::chrono::milliseconds kLongestRetry { 5000 };
// The outbox is written once this many rows wait, even within one notification.
constexpr std::uint64_t kFlushAtRecords = 4096;

std::once_flag g_libraryInit;

// Steady-clock milliseconds as a plain integer, so that a time fits in the atomic m_nLastAckTicks
// and can be compared across threads.
std::int64_t Ticks(Clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

// Makes a file name usable as part of a folder name: "my driver.txt" becomes "my_driver.txt".
// Different names can come out the same; the hash that OutboxDirFor appends keeps their folders
// apart.
std::string Sanitized(const std::string& name)
{
    std::string out;
    for (const char c : name)
        out += (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_') ? c : '_';
    return out.empty() ? std::string("driver") : out;
}

// 64-bit FNV-1a: xor with the byte first, then multiply. The result is part of the outbox folder's
// name, so any change here makes the next run look in another folder and leave waiting rows
// behind.
std::uint64_t Fnv1a(const std::string& text)
{
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ull;
    }
    return h;
}

// Whole GiB are shown as such; other sizes from 1 MiB up are rounded to MiB, and smaller ones are
// cut to KiB. So 1 GiB gives "1 GiB", while one and a half gives "1536 MiB".
std::string SizeText(std::uint64_t bytes)
{
    char text[32];
    if (bytes >= (1ull << 30) && bytes % (1ull << 30) == 0)
        std::snprintf(text, sizeof text, "%llu GiB", static_cast<unsigned long long>(bytes >> 30));
    else if (bytes >= (1ull << 20))
        std::snprintf(text, sizeof text, "%.0f MiB", static_cast<double>(bytes) / (1 << 20));
    else
        std::snprintf(text, sizeof text, "%llu KiB", static_cast<unsigned long long>(bytes >> 10));
    return text;
}

} // namespace

std::string OutboxDirFor(const std::string& driverPath)
{
    std::error_code ec;
    // Resolving links and relative parts gives one driver file the same key, and so the same
    // outbox, whichever way its path was typed. If that fails, the path is hashed as given.
    const std::filesystem::path full = std::filesystem::weakly_canonical(driverPath, ec);
    const std::string key = ec ? driverPath : full.string();
    std::string base;
    // A relative XDG_STATE_HOME is ignored, as it would make the outbox depend on the current
    // directory.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/')
        base = state;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.local/state";
    else if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir)
        base = std::string(user->pw_dir) + "/.local/state";
    char hash[20];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Fnv1a(key)));
    return base + "/vantrix/outbox/" + Sanitized(std::filesystem::path(key).filename().string()) + "-" + hash;
}

CMqttPublisher::CMqttPublisher(MqttSettings settings)
    : m_settings(std::move(settings))
{
    m_source.driver = m_settings.driverName;
    m_source.file = m_settings.driverFile;
    // A new id for each publisher. m_nSeq starts again with it, so only run and seq together
    // identify a row.
    m_source.run = NewRunId();
}

CMqttPublisher::~CMqttPublisher()
{
    Stop();
}

void CMqttPublisher::Tell(const std::string& sentence) const
{
    TraceLine("publish", sentence);
    if (m_notice)
        m_notice(sentence);
}

// Wakes the publisher's thread out of poll(). An eventfd adds up what is written to it, so several
// rings before the thread reads cost one wake-up, and a ring that comes before poll() makes that
// poll() return at once.
void CMqttPublisher::Ring() const
{
    if (m_wakeFd >= 0) {
        const std::uint64_t one = 1;
        (void)!::write(m_wakeFd, &one, sizeof one);
    }
}

std::string CMqttPublisher::ClientId()
{
    // Kept in the outbox: the broker's session, and with it QoS 2's memory of what arrived, belongs to
    // the outbox whose rows it carries.
    const std::string path = m_outbox.Dir() + "/client-id";
    if (FILE* file = std::fopen(path.c_str(), "r")) {
        char line[64] = {};
        const bool read = std::fgets(line, sizeof line, file) != nullptr;
        std::fclose(file);
        std::string id = read ? line : "";
        while (!id.empty() && (id.back() == '\n' || id.back() == '\r'))
            id.pop_back();
        // An empty or cut-off file does not count as an id; a new one is then made and written
        // over it.
        if (id.size() >= 8)
            return id;
    }
    // At most 20 characters, within the 23 that MQTT 3.1.1 obliges a broker to accept.
    const std::string id = "vantrix-" + NewRunId().substr(0, 8) + NewRunId().substr(9, 4);
    const std::string line = id + "\n";
    if (const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600); fd >= 0) {
        (void)!::write(fd, line.data(), line.size());
        ::close(fd);
    }
    return id;
}

// Sets everything up in the order the thread needs it and starts the thread last. When it fails
// halfway, what was already made stays in the members, and Stop, which the destructor calls too,
// releases it.
bool CMqttPublisher::Start(std::string& error)
{
    if (!m_outbox.Open(m_settings.outboxDir, m_settings.outboxLimit, error))
        return false;
    m_nWaitingAtStart = m_outbox.Waiting();
    // The header goes to the front of each segment this run writes. It carries run, driver and
    // topic, so a later run can still send these rows under their own origin.
    m_outbox.SetHeader(EncodeRowHeader(
        { m_source.run, m_settings.driverName, m_settings.driverFile, m_settings.url.topic }));
    // The library's initialisation is for the whole process, while there may be several publishers
    // in it.
    std::call_once(g_libraryInit, [] { mosquitto_lib_init(); });
    const std::string id = ClientId();
    // The false turns clean session off, so the broker keeps the session under this client id
    // across reconnects.
    m_pMosq = mosquitto_new(id.c_str(), false, this);
    if (!m_pMosq) {
        error = std::string("cannot set up the MQTT client: ") + std::strerror(errno);
        return false;
    }
    // The numeric refusal codes that OnConnect tests are those of 3.1.1.
    mosquitto_int_option(m_pMosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_max_inflight_messages_set(m_pMosq, kInflightAtBroker);
    // The backlog of an outbox goes out as fast as the broker takes it.
    mosquitto_int_option(m_pMosq, MOSQ_OPT_TCP_NODELAY, 1);
    if (!m_settings.url.user.empty())
        mosquitto_username_pw_set(m_pMosq, m_settings.url.user.c_str(),
            m_settings.password ? m_settings.password->c_str() : nullptr);
    if (m_settings.url.tls) {
        int rc = MOSQ_ERR_SUCCESS;
        if (m_settings.caFile.empty()) {
            mosquitto_int_option(m_pMosq, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
            rc = mosquitto_tls_set(m_pMosq, nullptr, "/etc/ssl/certs", nullptr, nullptr, nullptr);
        } else {
            rc = mosquitto_tls_set(m_pMosq, m_settings.caFile.c_str(), nullptr, nullptr, nullptr, nullptr);
        }
        if (rc != MOSQ_ERR_SUCCESS) {
            error = "cannot use the CA file "
                + (m_settings.caFile.empty() ? "/etc/ssl/certs" : m_settings.caFile) + ": "
                + mosquitto_strerror(rc);
            return false;
        }
    }
    mosquitto_connect_callback_set(m_pMosq, &CMqttPublisher::OnConnect);
    mosquitto_disconnect_callback_set(m_pMosq, &CMqttPublisher::OnDisconnect);
    mosquitto_publish_callback_set(m_pMosq, &CMqttPublisher::OnPublish);
    mosquitto_log_callback_set(m_pMosq, &CMqttPublisher::OnLog);
    // Non-blocking, because Run reads it on every pass, also when poll() returned for the socket
    // or a timeout and nobody rang.
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeFd < 0) {
        error = std::string("cannot make the publisher's wake-up descriptor: ") + std::strerror(errno);
        return false;
    }
    {
        std::lock_guard lock(m_mutex);
        m_status.waiting = m_nWaitingAtStart;
    }
    m_nLastAckTicks = Ticks(Clock::now());
    // From here on the mosquitto handle belongs to the new thread until Stop has joined it.
    m_thread = std::thread([this] { Run(); });
    return true;
}

// Gives the row its seq and adds it to the outbox's pending rows in memory; it reaches the disk,
// and the publisher's thread, only with a Flush. Before Start and after Stop it does nothing.
void CMqttPublisher::PublishRow(
    std::uint64_t row, std::chrono::system_clock::time_point firstByte, std::string_view text)
{
    if (!m_pMosq)
        return;
    m_strRecord.clear();
    AppendRowRecord(m_strRecord, m_nSeq + 1, row,
        std::chrono::duration_cast<std::chrono::milliseconds>(firstByte.time_since_epoch()).count(), text);
    if (m_outbox.Add(m_strRecord) == COutbox::AddResult::Full) {
        // A refused row uses up no seq: if row 7 got seq 7 and row 8 finds the outbox full, row 9
        // gets seq 8 once there is room. m_bFull limits the notice to one for each full spell.
        ++m_nNotPublished;
        if (!m_bFull)
            Tell("the outbox " + m_outbox.Dir() + " is full (" + SizeText(m_outbox.LimitBytes()) + ", "
                + RowsText(m_outbox.Waiting()) + " waiting for the broker): rows from row "
                + std::to_string(row)
                + " on are not published until the broker takes the waiting ones; the worksheet still gets "
                  "them");
        m_bFull = true;
        return;
    }
    ++m_nSeq;
    if (m_bFull)
        Tell("the outbox has room again: rows are published again from row " + std::to_string(row) + " on");
    m_bFull = false;
    if (m_outbox.PendingRecords() >= kFlushAtRecords)
        Flush();
}

void CMqttPublisher::Flush()
{
    if (!m_pMosq || !m_outbox.HasPending())
        return;
    std::string error;
    // Taken before the write, because the outbox forgets its pending rows whether the write
    // succeeds or fails.
    const std::uint64_t rows = m_outbox.PendingRecords();
    if (!m_outbox.Flush(error)) {
        // The rows of the failed write are lost to the broker only; the worksheet has them.
        m_nLostToWrites += rows;
        if (!m_bWriteFailed)
            Tell(error
                + "; rows that cannot be written there are not published (the worksheet still gets them)");
        m_bWriteFailed = true;
    } else {
        m_bWriteFailed = false;
    }
    Ring();
}

// The lock covers the broker state and its problem text; the counters are atomics, copied in here
// so that the publishing threads need not take the lock for each row.
PublishStatus CMqttPublisher::Status() const
{
    std::lock_guard lock(m_mutex);
    PublishStatus status = m_status;
    status.waiting = m_outbox.Waiting();
    status.acknowledged = m_nAcknowledged.load();
    status.notPublished = m_nNotPublished.load();
    status.lostToWrites = m_nLostToWrites.load();
    return status;
}

void CMqttPublisher::SetBroker(PublishStatus::Broker broker, const std::string& problem)
{
    bool changed = false;
    {
        std::lock_guard lock(m_mutex);
        changed = m_status.broker != broker || m_status.problem != problem;
        m_status.broker = broker;
        m_status.problem = problem;
    }
    // Called after the lock is released, so the callback may itself call Status, which takes the
    // same mutex. An unchanged state calls nobody, which keeps repeated failed attempts quiet.
    if (changed && m_statusChanged)
        m_statusChanged();
}

bool CMqttPublisher::Drain(int cancelFd, std::chrono::milliseconds patience)
{
    Flush();
    const std::int64_t start = Ticks(Clock::now());
    while (m_pMosq && m_outbox.Waiting() > 0) {
        // Patience runs from the later of the two times. With a patience of 5 s and a last
        // acknowledgement 20 s before the call, Drain still waits its full 5 s, and each new
        // acknowledgement starts the count again.
        const std::int64_t last = std::max(start, m_nLastAckTicks.load());
        if (Ticks(Clock::now()) - last > patience.count())
            break;
        pollfd p { cancelFd, POLLIN, 0 };
        // The poll is both the 50 ms pause between looks at the outbox and the watch for a cancel;
        // without a descriptor the sleep below takes its place.
        if (cancelFd >= 0 && ::poll(&p, 1, 50) > 0)
            break;
        if (cancelFd < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return m_outbox.Waiting() == 0;
}

// Pending rows are written first, so the next run finds them. The flag is set before the ring, or
// the woken thread could miss it and sleep on for up to a second. The handle is destroyed only
// after the join, since the thread uses it without a lock. A second call finds nothing left to do.
void CMqttPublisher::Stop()
{
    if (m_thread.joinable()) {
        Flush();
        m_bStop = true;
        Ring();
        m_thread.join();
    }
    if (m_pMosq) {
        mosquitto_destroy(m_pMosq);
        m_pMosq = nullptr;
    }
    if (m_wakeFd >= 0) {
        ::close(m_wakeFd);
        m_wakeFd = -1;
    }
}

// Only begins the connection: m_bSocketOpen means there is a socket to poll, and m_bConnected
// follows when the broker accepts in OnConnect. A reconnect reuses the host, port and keep-alive
// libmosquitto kept from the first call. A failure here takes the same path as a connection lost
// later.
void CMqttPublisher::Connect(bool first)
{
    const BrokerUrl& url = m_settings.url;
    const int rc = first ? mosquitto_connect_async(m_pMosq, url.host.c_str(), url.port, kKeepAliveSeconds)
                         : mosquitto_reconnect_async(m_pMosq);
    if (rc == MOSQ_ERR_SUCCESS) {
        m_bSocketOpen = true;
        return;
    }
    OnLoopError(rc);
}

void CMqttPublisher::OnLoopError(int rc)
{
    // Saved first, before the calls below can overwrite it.
    const int err = errno;
    m_bConnected = false;
    m_bSocketOpen = false;
    // Starting from 0, the waits are 250, 500, 1000, 2000, 4000 and then 5000 ms. OnConnect sets
    // it back to 0 when the broker accepts.
    m_backoff = std::clamp(m_backoff * 2, kFirstRetry, kLongestRetry);
    m_tNextAttempt = Clock::now() + m_backoff;
    const std::string where = "the broker " + m_settings.url.HostPort();
    PublishStatus::Broker current;
    {
        std::lock_guard lock(m_mutex);
        current = m_status.broker;
    }
    // OnConnect has set this state before the broker's closing of the connection arrives here as
    // an error. Going on would replace the refused login with a mere "away".
    if (current == PublishStatus::Broker::LoginRefused)
        return; // said when the broker refused; it is tried again quietly
    if (rc == MOSQ_ERR_TLS) {
        // The certificate is looked into once per spell of trouble, not at each attempt; OnConnect
        // clears the flag. When that finds nothing to name, the last error or warning libmosquitto
        // logged is given instead.
        if (!m_bTlsSaid) {
            std::string problem
                = TlsCertificateProblem(m_settings.url.host, m_settings.url.port, m_settings.caFile);
            if (problem.empty())
                problem
                    = "the TLS connection failed" + (m_strLastLog.empty() ? "" : " (" + m_strLastLog + ")");
            SetBroker(PublishStatus::Broker::TlsFailed, problem);
            Tell("cannot publish to " + where + ": " + problem + "; the rows wait in the outbox "
                + m_outbox.Dir());
            m_bTlsSaid = true;
        }
        return;
    }
    // MOSQ_ERR_ERRNO only points to errno. The text is then fitted into the middle of a sentence:
    // "Connection refused." becomes "connection refused".
    std::string reason = rc == MOSQ_ERR_ERRNO ? std::strerror(err) : mosquitto_strerror(rc);
    if (!reason.empty() && reason.back() == '.')
        reason.pop_back();
    if (!reason.empty())
        reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
    SetBroker(PublishStatus::Broker::Away, where + " is away (" + reason + ")");
    if (!m_bAwaySaid)
        Tell(where + " is away (" + reason + "); the rows wait in the outbox " + m_outbox.Dir()
            + " and go out when it is back");
    m_bAwaySaid = true;
}

// Makes the message from the header of the record's segment, not from this run's settings, so rows
// left by an earlier run keep their own run, file and topic. The header is decoded once per
// segment, right after the outbox has read from it. If it cannot be decoded the topic stays empty,
// and every record of that segment is turned down.
bool CMqttPublisher::Prepare(const COutbox::Record& record, Message& message)
{
    if (record.segment != m_nHeaderSegment) {
        m_nHeaderSegment = record.segment;
        if (!DecodeRowHeader(m_outbox.SegmentHeader(), m_sendHeader))
            m_sendHeader = {};
    }
    RowRecord row;
    if (m_sendHeader.topic.empty() || !DecodeRowRecord(record.body, row))
        return false;
    message.number = record.number;
    message.topic = m_sendHeader.topic;
    message.payload = RowMessageJson({ m_sendHeader.driver, m_sendHeader.file, m_sendHeader.run }, row.seq,
        row.row, IsoTime(row.unixMs), row.text);
    return true;
}

void CMqttPublisher::TrimAcknowledged()
{
    // The acknowledged front of the window leaves the outbox.
    std::uint64_t through = 0;
    // Only an unbroken run at the front may go, as the outbox keeps a single number. With 10 and
    // 12 acknowledged but not 11, the outbox is told 11, the first one still open; once 11 arrives
    // it is told 13. Record numbers start at 1, so 0 can mean that nothing was trimmed.
    while (!m_inflight.empty() && m_inflight.front().acked) {
        through = m_inflight.front().number + 1;
        m_inflight.pop_front();
    }
    if (through > 0)
        m_outbox.Acknowledge(through);
}

// Moves records from the outbox to libmosquitto until the window is full, the outbox has no more,
// the connection goes or a message is refused.
void CMqttPublisher::Feed()
{
    while (m_bConnected) {
        if (m_inflight.size() >= kWindow) {
            // With QoS 0 the entries are done as soon as they are added, so trimming here lets a
            // long backlog go on without returning to Run.
            TrimAcknowledged();
            if (m_inflight.size() >= kWindow)
                return;
        }
        if (!m_held) {
            COutbox::Record record;
            if (!m_outbox.Next(record))
                return;
            Message message;
            if (!Prepare(record, message)) {
                // Not a row this program wrote: passed over, so it does not hold up the rest.
                TraceLine("publish", "an outbox record that is not a row was passed over");
                // Entered as already acknowledged, because a number missing from the window would
                // never be trimmed by itself. The mid of -1 matches no real message.
                m_inflight.push_back({ -1, record.number, true });
                continue;
            }
            // The outbox's reader has moved past this record. If libmosquitto refuses the message,
            // it stays held and is offered again on the next call, so no row is skipped and the
            // order is kept.
            m_held = std::move(message);
        }
        int mid = 0;
        const int rc = mosquitto_publish(m_pMosq, &mid, m_held->topic.c_str(),
            static_cast<int>(m_held->payload.size()), m_held->payload.data(), m_settings.qos, false);
        if (rc != MOSQ_ERR_SUCCESS) {
            TraceLine("publish", std::string("publish refused: ") + mosquitto_strerror(rc));
            return;
        }
        // QoS 0 has no acknowledgement: a message is done once libmosquitto has taken it.
        const bool done = m_settings.qos == 0;
        // Added after the call but still before its acknowledgement can be seen: that is handled
        // in mosquitto_loop, on this same thread.
        m_inflight.push_back({ mid, m_held->number, done });
        if (done)
            Acknowledged();
        m_held.reset();
    }
}

// Each pass reconnects if it is time, feeds, waits, lets libmosquitto work and trims. Feeding
// comes before the wait so that output it leaves queued is seen by mosquitto_want_write. The
// libmosquitto callbacks run inside these calls on this thread, so the window and the flags need
// no lock.
void CMqttPublisher::Run()
{
    Connect(true);
    while (!m_bStop.load()) {
        if (!m_bSocketOpen && Clock::now() >= m_tNextAttempt)
            Connect(false);
        Feed();
        pollfd fds[2] = { { m_wakeFd, POLLIN, 0 }, { -1, POLLIN, 0 } };
        // Even an idle connection is looked at once a second, so that mosquitto_loop can send its
        // keep-alive pings in time.
        int timeout = 1000;
        if (m_bSocketOpen) {
            fds[1].fd = mosquitto_socket(m_pMosq);
            if (mosquitto_want_write(m_pMosq))
                fds[1].events |= POLLOUT;
            // The connection's own steps (TCP, TLS, CONNACK) are looked at often until it stands.
            if (!m_bConnected)
                timeout = 50;
        } else {
            const auto wait
                = std::chrono::duration_cast<std::chrono::milliseconds>(m_tNextAttempt - Clock::now());
            // An attempt already due gives 0 rather than a negative number, which poll() would
            // take as waiting without end. A wait of 250 ms is kept as it is; one of 5000 ms is
            // slept in steps of at most 1000.
            timeout = static_cast<int>(std::clamp<long long>(wait.count(), 0, 1000));
        }
        ::poll(fds, 2, timeout);
        // Reading sets the eventfd back to zero; left unread, it would make every later poll()
        // return at once.
        std::uint64_t drained = 0;
        (void)!::read(m_wakeFd, &drained, sizeof drained);
        if (m_bSocketOpen) {
            // A timeout of 0, since the waiting was done in poll() above, which also listens for
            // Ring.
            const int rc = mosquitto_loop(m_pMosq, 0, 1);
            if (rc != MOSQ_ERR_SUCCESS)
                OnLoopError(rc);
        }
        TrimAcknowledged();
    }
    // Messages still in flight are not waited for here; that is Drain's part. They stay in the
    // outbox.
    if (m_bConnected) {
        mosquitto_disconnect(m_pMosq);
        // The DISCONNECT goes out before the socket closes.
        for (int i = 0; i < 10 && mosquitto_want_write(m_pMosq); ++i)
            mosquitto_loop(m_pMosq, 10, 1);
    }
}

void CMqttPublisher::OnConnect(mosquitto*, void* self, int rc)
{
    auto* p = static_cast<CMqttPublisher*>(self);
    const std::string where = "the broker " + p->m_settings.url.HostPort();
    if (rc == 0) {
        p->m_bConnected = true;
        p->m_backoff = std::chrono::milliseconds(0);
        // A notice only if trouble was reported before, so a first connection that simply works
        // says nothing.
        if (p->m_bAwaySaid || p->m_bRefusedSaid || p->m_bTlsSaid) {
            const std::uint64_t waiting = p->m_outbox.Waiting();
            p->Tell(
                "connected to " + where + (waiting ? "; " + RowsText(waiting) + " waiting go out now" : ""));
        }
        p->m_bAwaySaid = p->m_bRefusedSaid = p->m_bTlsSaid = false;
        p->SetBroker(PublishStatus::Broker::Connected, "");
        return;
    }
    // 4: bad user name or password, 5: not authorised (MQTT 3.1.1).
    if (rc == 4 || rc == 5) {
        const std::string user = p->m_settings.url.user;
        std::string problem = where + " refused the login"
            + (user.empty() ? std::string(" without a user name") : " of the user " + user) + ": "
            + (rc == 4 ? "bad user name or password" : "not authorised");
        p->SetBroker(PublishStatus::Broker::LoginRefused, problem);
        if (!p->m_bRefusedSaid)
            p->Tell(problem + "; the rows wait in the outbox " + p->m_outbox.Dir()
                + ". Check the user name and the password (" + p->m_settings.passwordOrigin + ")");
        p->m_bRefusedSaid = true;
        // OnLoopError doubles this when the closed connection reaches it, so a refused login is
        // tried again at the longest interval, 5000 ms.
        p->m_backoff = kLongestRetry / 2;
        return;
    }
    p->SetBroker(
        PublishStatus::Broker::Away, where + " refused the connection: " + mosquitto_connack_string(rc));
}

// Stops Feed only. The socket flag and the next attempt are left to OnLoopError, and m_inflight is
// kept, because libmosquitto sends those messages again under the same ids after a reconnect.
void CMqttPublisher::OnDisconnect(mosquitto*, void* self, int)
{
    auto* p = static_cast<CMqttPublisher*>(self);
    p->m_bConnected = false;
}

void CMqttPublisher::OnPublish(mosquitto*, void* self, int mid)
{
    auto* p = static_cast<CMqttPublisher*>(self);
    // Feed has already counted the message when it handed it over.
    if (p->m_settings.qos == 0)
        return;
    // Acknowledgements may come out of order, so the entry is looked up by its id and only marked;
    // TrimAcknowledged removes it later. An entry already marked, waiting behind an open one, is
    // not counted twice.
    for (InFlight& entry : p->m_inflight)
        if (entry.mid == mid && !entry.acked) {
            entry.acked = true;
            p->Acknowledged();
            return;
        }
}

// Counts one message as done and restarts the patience that Drain measures on the host's thread.
void CMqttPublisher::Acknowledged()
{
    ++m_nAcknowledged;
    m_nLastAckTicks = Ticks(Clock::now());
}

void CMqttPublisher::OnLog(mosquitto*, void* self, int level, const char* text)
{
    auto* p = static_cast<CMqttPublisher*>(self);
    // The level is a bit mask. The last such text is kept for OnLoopError, whose TLS error code
    // alone says little.
    if (level & (MOSQ_LOG_ERR | MOSQ_LOG_WARNING)) {
        p->m_strLastLog = text;
        TraceLine("publish", text);
    }
}
