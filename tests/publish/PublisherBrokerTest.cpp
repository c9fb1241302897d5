// The publisher against a real mosquitto that each test starts: rows arrive as JSON with their fields;
// a broker down at the start, and one restarted in the middle of a flood, get every row in order (with
// QoS 2 none twice); rows of earlier runs waiting at the start (an outbox of the older version, a large
// backlog) go first, in order, with new rows behind them; a refused login is said once and keeps the
// rows; TLS with the CA the test made, and a wrong CA named as the certificate problem.
#include "publish/CMqttPublisher.h"
#include "publish/RowRecord.h"
#include "tests/publish/MosquittoBroker.h"
#include "tests/support/Slowdown.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vtest::kSlowdown;
using vtest::MosquittoBroker;
using vtest::MqttSubscriber;

namespace {

const std::chrono::system_clock::time_point kTime { std::chrono::milliseconds(1738328587123) };

class Publisher : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path()
            / ("vantrix-publisher-" + std::to_string(::getpid()) + "-"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    MqttSettings Settings(const MosquittoBroker& broker, int qos = 1, const std::string& scheme = "mqtt",
        const std::string& host = "127.0.0.1") const
    {
        MqttSettings settings;
        std::string error;
        settings.url = *ParseBrokerUrl(
            scheme + "://" + host + ":" + std::to_string(broker.Port()) + "/lab/bench1/balance", error);
        settings.qos = qos;
        settings.outboxDir = (m_dir / "outbox").string();
        settings.driverName = "Balance";
        settings.driverFile = "Balance.tbb";
        return settings;
    }
    // A publisher whose notices the test keeps.
    std::unique_ptr<CMqttPublisher> Start(MqttSettings settings)
    {
        auto publisher = std::make_unique<CMqttPublisher>(std::move(settings));
        publisher->SetNotice([this](const std::string& sentence) {
            std::lock_guard lock(m_mutex);
            m_notices.push_back(sentence);
        });
        std::string error;
        EXPECT_TRUE(publisher->Start(error)) << error;
        return publisher;
    }
    static void Rows(IRowPublisher& publisher, int from, int to)
    {
        for (int row = from; row <= to; ++row)
            publisher.PublishRow(static_cast<std::uint64_t>(row), kTime, std::to_string(row) + ".5\tg");
        publisher.Flush();
    }
    static bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout * kSlowdown;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }
    std::vector<std::string> Notices() const
    {
        std::lock_guard lock(m_mutex);
        return m_notices;
    }
    std::size_t NoticesWith(const std::string& part) const
    {
        std::size_t n = 0;
        for (const std::string& notice : Notices())
            n += notice.find(part) != std::string::npos;
        return n;
    }
    // The rows' seq numbers in the order they arrived.
    static std::vector<std::uint64_t> Seqs(const MqttSubscriber& subscriber)
    {
        std::vector<std::uint64_t> seqs;
        for (const std::string& payload : subscriber.Payloads())
            seqs.push_back(nlohmann::json::parse(payload)["seq"].get<std::uint64_t>());
        return seqs;
    }
    // Every seq from 1 to n, the first arrival of each in order.
    static void ExpectAllInOrder(const std::vector<std::uint64_t>& seqs, std::uint64_t n)
    {
        std::set<std::uint64_t> seen;
        std::uint64_t expected = 1;
        for (const std::uint64_t seq : seqs) {
            if (!seen.insert(seq).second)
                continue;
            ASSERT_EQ(seq, expected) << "a row arrived out of order";
            ++expected;
        }
        EXPECT_EQ(expected, n + 1) << "rows missing";
    }

    fs::path m_dir;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_notices;
};

TEST_F(Publisher, RowsArriveAsJsonWithTheirFields)
{
    MosquittoBroker broker;
    ASSERT_TRUE(broker.Running()) << broker.Log();
    MqttSubscriber subscriber(broker.Port(), "lab/#", "test-fields");
    ASSERT_TRUE(subscriber.WaitSubscribed(10s * kSlowdown));
    auto publisher = Start(Settings(broker));
    Rows(*publisher, 1, 3);
    ASSERT_TRUE(subscriber.WaitForCount(3, 10s * kSlowdown));
    const auto m = nlohmann::json::parse(subscriber.Payloads().at(2));
    EXPECT_EQ(m["driver"], "Balance");
    EXPECT_EQ(m["file"], "Balance.tbb");
    EXPECT_EQ(m["run"], publisher->RunId());
    EXPECT_EQ(m["seq"], 3);
    EXPECT_EQ(m["row"], 3);
    EXPECT_EQ(m["time"], IsoTime(1738328587123));
    EXPECT_EQ(m["cells"], nlohmann::json::array({ 3.5, "g" }));
    EXPECT_EQ(m["text"], "3.5\tg");
    EXPECT_TRUE(publisher->Drain(-1, 5s * kSlowdown));
    EXPECT_EQ(BrokerStateText(publisher->Status()), "broker: connected");
    EXPECT_EQ(publisher->Status().acknowledged, 3u);
    EXPECT_TRUE(Notices().empty()) << Notices().front();
}

TEST_F(Publisher, ABrokerDownAtTheStartGetsEveryRowInOrderWhenItComesUp)
{
    MosquittoBroker broker;
    ASSERT_TRUE(broker.Running()) << broker.Log();
    {
        // The consumer's session is made first, so the broker keeps its messages while it is away.
        MqttSubscriber first(broker.Port(), "lab/#", "test-late");
        ASSERT_TRUE(first.WaitSubscribed(10s * kSlowdown));
    }
    broker.Stop();
    // A window shows the state from this callback (on the publisher's thread) and Status().
    auto publisher = std::make_unique<CMqttPublisher>(Settings(broker));
    std::mutex statesMutex;
    std::vector<PublishStatus::Broker> states; // each change of the state, not of its wording
    publisher->SetStatusChanged([&] {
        const PublishStatus::Broker state = publisher->Status().broker;
        std::lock_guard lock(statesMutex);
        if (states.empty() || states.back() != state)
            states.push_back(state);
    });
    publisher->SetNotice([this](const std::string& sentence) {
        std::lock_guard lock(m_mutex);
        m_notices.push_back(sentence);
    });
    std::string error;
    ASSERT_TRUE(publisher->Start(error)) << error;
    Rows(*publisher, 1, 200);
    ASSERT_TRUE(WaitFor([&] { return publisher->Status().broker == PublishStatus::Broker::Away; }, 10s));
    EXPECT_EQ(BrokerStateText(publisher->Status()), "broker: away, 200 rows waiting");
    EXPECT_EQ(NoticesWith("is away"), 1u);
    ASSERT_TRUE(broker.Start()) << broker.Log();
    EXPECT_TRUE(publisher->Drain(-1, 10s * kSlowdown));
    MqttSubscriber subscriber(broker.Port(), "lab/#", "test-late");
    ASSERT_TRUE(subscriber.WaitForCount(200, 10s * kSlowdown));
    ExpectAllInOrder(Seqs(subscriber), 200);
    EXPECT_EQ(NoticesWith("connected to the broker"), 1u);
    std::lock_guard lock(statesMutex);
    EXPECT_EQ(states,
        (std::vector<PublishStatus::Broker> {
            PublishStatus::Broker::Away, PublishStatus::Broker::Connected }));
}

// The broker stopped (saving its state, as a service restart does) and started again while rows flood
// in: every row arrives, in order; with QoS 2, none of them twice. The consumer is away meanwhile and
// gets the rows the broker kept for it afterwards: libmosquitto as a consumer keeps a second copy of a
// QoS 2 message the broker sends again after its own restart, and hands it out when the packet id comes
// round again, which would count against the publisher here.
TEST_F(Publisher, ABrokerRestartedInTheMiddleOfAFloodLosesNoRow)
{
    for (const int qos : { 1, 2 }) {
        SCOPED_TRACE("QoS " + std::to_string(qos));
        fs::remove_all(m_dir / "outbox");
        MosquittoBroker broker;
        ASSERT_TRUE(broker.Running()) << broker.Log();
        const std::string consumer = "test-flood-" + std::to_string(qos);
        {
            MqttSubscriber first(broker.Port(), "lab/#", consumer);
            ASSERT_TRUE(first.WaitSubscribed(10s * kSlowdown));
        }
        auto publisher = Start(Settings(broker, qos));
        constexpr int kRows = 6000;
        int row = 0;
        while (row < kRows / 3) {
            Rows(*publisher, row + 1, row + 50);
            row += 50;
        }
        // Some of these are in flight when the broker goes.
        WaitFor([&] { return publisher->Status().acknowledged > 100; }, 10s);
        broker.Stop();
        while (row < 2 * kRows / 3) {
            Rows(*publisher, row + 1, row + 50);
            row += 50;
        }
        ASSERT_TRUE(broker.Start()) << broker.Log();
        while (row < kRows) {
            Rows(*publisher, row + 1, row + 50);
            row += 50;
        }
        ASSERT_TRUE(publisher->Drain(-1, 20s * kSlowdown)) << BrokerStateText(publisher->Status());
        MqttSubscriber subscriber(broker.Port(), "lab/#", consumer);
        ASSERT_TRUE(WaitFor(
            [&] {
                const auto seqs = Seqs(subscriber);
                return std::set<std::uint64_t>(seqs.begin(), seqs.end()).size() >= kRows;
            },
            20s));
        // Any duplicate would have come by now.
        std::this_thread::sleep_for(300ms);
        const std::vector<std::uint64_t> seqs = Seqs(subscriber);
        ExpectAllInOrder(seqs, kRows);
        if (qos == 2) {
            EXPECT_EQ(seqs.size(), static_cast<std::size_t>(kRows)) << "a row arrived twice";
        }
    }
}

// What a publisher finds waiting when it starts: the outbox of the older version in data/older-outbox
// (written before the outbox kept its tail file: run 1's rows 1 to 13 acknowledged, 14 to 40 waiting,
// then run 2's 1 to 25, the last one torn by a kill), and 30,000 rows of one run over several segments.
// Start counts them, rows given at once go in behind them, and every row goes out in order.
TEST_F(Publisher, RowsWaitingFromEarlierRunsGoOutFirstInOrderAndNewRowsFollow)
{
    using Arrival = std::pair<std::string, std::uint64_t>; // run, seq
    const std::string outbox = (m_dir / "outbox").string();
    constexpr std::uint64_t kOutboxLimit = 4u << 20; // segments of 256 KiB
    const struct {
        const char* name;
        std::function<void()> make;
        std::vector<Arrival> waiting;
    } kCases[] = {
        { "the older version's outbox",
            [&] { fs::copy(fs::path(VANTRIX_PUBLISH_DATA_DIR) / "older-outbox", outbox); },
            [] {
                std::vector<Arrival> rows;
                for (std::uint64_t seq = 14; seq <= 40; ++seq)
                    rows.emplace_back("11111111-1111-4111-8111-111111111111", seq);
                for (std::uint64_t seq = 1; seq <= 24; ++seq)
                    rows.emplace_back("22222222-2222-4222-8222-222222222222", seq);
                return rows;
            }() },
        { "30,000 rows",
            [&] {
                COutbox box;
                std::string error;
                ASSERT_TRUE(box.Open(outbox, kOutboxLimit, error)) << error;
                box.SetHeader(EncodeRowHeader({ "33333333-3333-4333-8333-333333333333", "Balance",
                    "Balance.tbb", "lab/bench1/balance" }));
                std::string record;
                for (std::uint64_t seq = 1; seq <= 30000; ++seq) {
                    record.clear();
                    AppendRowRecord(record, seq, seq, 1738328587123, std::to_string(seq) + ".5\tg");
                    ASSERT_EQ(box.Add(record), COutbox::AddResult::Ok);
                    if (seq % 500 == 0) {
                        ASSERT_TRUE(box.Flush(error)) << error;
                    }
                }
            },
            [] {
                std::vector<Arrival> rows;
                for (std::uint64_t seq = 1; seq <= 30000; ++seq)
                    rows.emplace_back("33333333-3333-4333-8333-333333333333", seq);
                return rows;
            }() },
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(outbox);
        c.make();
        MosquittoBroker broker;
        ASSERT_TRUE(broker.Running()) << broker.Log();
        MqttSubscriber subscriber(broker.Port(), "lab/#", "test-earlier");
        ASSERT_TRUE(subscriber.WaitSubscribed(10s * kSlowdown));
        MqttSettings settings = Settings(broker);
        settings.outboxLimit = kOutboxLimit;
        auto publisher = Start(settings);
        EXPECT_EQ(publisher->WaitingAtStart(), c.waiting.size());
        Rows(*publisher, 1, 10);
        EXPECT_EQ(publisher->Status().notPublished + publisher->Status().lostToWrites, 0u);
        std::vector<Arrival> expected = c.waiting;
        for (std::uint64_t seq = 1; seq <= 10; ++seq)
            expected.emplace_back(publisher->RunId(), seq);
        ASSERT_TRUE(publisher->Drain(-1, 20s * kSlowdown)) << BrokerStateText(publisher->Status());
        ASSERT_TRUE(subscriber.WaitForCount(expected.size(), 10s * kSlowdown));
        std::vector<Arrival> arrived;
        for (const std::string& payload : subscriber.Payloads()) {
            const auto m = nlohmann::json::parse(payload);
            arrived.emplace_back(m["run"].get<std::string>(), m["seq"].get<std::uint64_t>());
        }
        EXPECT_TRUE(arrived == expected) << arrived.size() << " arrived, " << expected.size() << " expected";
        publisher->Stop();
    }
}

TEST_F(Publisher, AFullOutboxIsSaidOnceAndRowsArePublishedAgainWhenTheBrokerMadeRoom)
{
    MosquittoBroker broker;
    ASSERT_TRUE(broker.Running()) << broker.Log();
    broker.Stop();
    MqttSettings settings = Settings(broker);
    settings.outboxLimit = 4096;
    auto publisher = Start(settings);
    Rows(*publisher, 1, 500);
    const PublishStatus full = publisher->Status();
    EXPECT_GT(full.notPublished, 0u);
    EXPECT_EQ(full.waiting + full.notPublished, 500u);
    ASSERT_EQ(NoticesWith("is full (4 KiB"), 1u);
    EXPECT_NE(NoticesWith("rows from row " + std::to_string(full.waiting + 1) + " on are not published"), 0u);
    ASSERT_TRUE(broker.Start()) << broker.Log();
    ASSERT_TRUE(publisher->Drain(-1, 10s * kSlowdown));
    Rows(*publisher, 501, 510);
    EXPECT_EQ(NoticesWith("has room again: rows are published again from row 501 on"), 1u);
    EXPECT_TRUE(publisher->Drain(-1, 10s * kSlowdown));
    EXPECT_EQ(publisher->Status().acknowledged, full.waiting + 10);
}

TEST_F(Publisher, ARefusedLoginIsSaidOnceAndTheRowsWaitForTheRightOne)
{
    MosquittoBroker broker({ "anna", "right", "", "" });
    ASSERT_TRUE(broker.Running()) << broker.Log();
    MqttSettings settings = Settings(broker);
    settings.url.user = "anna";
    settings.password = "wrong";
    settings.passwordOrigin = "taken from VANTRIX_MQTT_PASSWORD";
    {
        auto publisher = Start(settings);
        Rows(*publisher, 1, 5);
        ASSERT_TRUE(
            WaitFor([&] { return publisher->Status().broker == PublishStatus::Broker::LoginRefused; }, 10s));
        // It tries again meanwhile, without saying so again.
        std::this_thread::sleep_for(1500ms);
        Rows(*publisher, 6, 7);
        EXPECT_FALSE(publisher->Drain(-1, 300ms));
        EXPECT_EQ(BrokerStateText(publisher->Status()), "broker: login refused, 7 rows waiting");
        ASSERT_EQ(NoticesWith("refused the login of the user anna: "), 1u) << Notices().size();
        EXPECT_NE(NoticesWith("taken from VANTRIX_MQTT_PASSWORD"), 0u);
        EXPECT_EQ(NoticesWith("wrong"), 0u) << "the password must not be shown";
    }
    MqttSubscriber subscriber(broker.Port(), "lab/#", "test-login", "anna", "right");
    ASSERT_TRUE(subscriber.WaitSubscribed(10s * kSlowdown));
    settings.password = "right";
    auto publisher = Start(settings);
    EXPECT_EQ(publisher->WaitingAtStart(), 7u);
    ASSERT_TRUE(subscriber.WaitForCount(7, 10s * kSlowdown));
    ExpectAllInOrder(Seqs(subscriber), 7);
}

TEST_F(Publisher, TlsWithTheTestsCaAndAWrongCaNamedAsTheCertificateProblem)
{
    const std::string certs = (m_dir / "certs").string();
    const std::string other = (m_dir / "other").string();
    fs::create_directories(certs);
    fs::create_directories(other);
    ASSERT_TRUE(vtest::MakeTestCertificates(certs));
    ASSERT_TRUE(vtest::MakeTestCertificates(other));
    MosquittoBroker broker({ "", "", certs + "/server.crt", certs + "/server.key" });
    ASSERT_TRUE(broker.Running()) << broker.Log();
    {
        MqttSettings settings = Settings(broker, 1, "mqtts", "localhost");
        settings.caFile = other + "/ca.crt";
        auto publisher = Start(settings);
        Rows(*publisher, 1, 2);
        ASSERT_TRUE(
            WaitFor([&] { return publisher->Status().broker == PublishStatus::Broker::TlsFailed; }, 10s))
            << BrokerStateText(publisher->Status());
        const std::string problem = publisher->Status().problem;
        EXPECT_NE(problem.find("subject CN=localhost"), std::string::npos) << problem;
        EXPECT_NE(problem.find("unable to get local issuer certificate"), std::string::npos) << problem;
        EXPECT_NE(problem.find(other + "/ca.crt is not the CA that signed it"), std::string::npos) << problem;
        EXPECT_EQ(NoticesWith("unable to get local issuer certificate"), 1u);
    }
    MqttSubscriber subscriber(broker.Port(), "lab/#", "test-tls");
    (void)subscriber; // plain MQTT on a TLS port: it never subscribes, and the rows' arrival is the ack
    MqttSettings settings = Settings(broker, 1, "mqtts", "localhost");
    settings.caFile = certs + "/ca.crt";
    auto publisher = Start(settings);
    EXPECT_EQ(publisher->WaitingAtStart(), 2u);
    EXPECT_TRUE(publisher->Drain(-1, 10s * kSlowdown)) << BrokerStateText(publisher->Status());
    EXPECT_EQ(publisher->Status().acknowledged, 2u);
}

} // namespace
