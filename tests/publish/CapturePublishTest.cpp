// vantrix-cli capture --publish end to end: a simulated balance on a real pty, a private mosquitto, and
// a consumer: the rows as JSON with the arrival time; a run killed while the broker is away leaves its
// rows in the outbox and the next run sends them first; a password file others can read is refused and
// a private one logs in; TLS with the CA the test made, and a wrong CA named; bad URLs and options are
// usage errors.
#include "tests/publish/MosquittoBroker.h"
#include "tests/support/CliProcess.h"
#include "tests/support/PtyPair.h"
#include "tests/support/SimulatorProcess.h"
#include "tests/support/Slowdown.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <regex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vtest::kSlowdown;
using vtest::MosquittoBroker;
using vtest::MqttSubscriber;

namespace {

const std::vector<std::string> kBalanceRound { "--send", "S<SPC><SPC><SPC>12.5<SPC>g<CR><LF>", "--send",
    "S<SPC><SPC>-3,75<SPC>g<CR><LF>" };

class CapturePublish : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path()
            / ("vantrix-capture-publish-" + std::to_string(::getpid()) + "-"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        // A driver of the test's own: the outbox belongs to the driver's path.
        m_driver = m_dir / "Balance.tbb";
        fs::copy_file(std::string(VANTRIX_DEMO_DRIVERS_DIR) + "/Balance.tbb", m_driver);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::unique_ptr<vtest::CliProcess> Capture(
        std::vector<std::string> args, std::vector<std::string> env = {})
    {
        args.insert(args.begin(), { "capture", m_driver.string() });
        env.push_back("XDG_STATE_HOME=" + (m_dir / "state").string());
        env.push_back("VANTRIX_MQTT_PASSWORD");
        return std::make_unique<vtest::CliProcess>(VANTRIX_CLI_PATH, args, m_dir.string(), env);
    }
    static std::string Url(const MosquittoBroker& broker, const std::string& user = {})
    {
        return "mqtt://" + (user.empty() ? "" : user + "@") + "127.0.0.1:" + std::to_string(broker.Port())
            + "/lab/bench1";
    }
    static bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout * kSlowdown;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }
    static std::vector<nlohmann::json> Messages(const MqttSubscriber& subscriber)
    {
        std::vector<nlohmann::json> messages;
        for (const std::string& payload : subscriber.Payloads())
            messages.push_back(nlohmann::json::parse(payload));
        return messages;
    }

    fs::path m_dir;
    fs::path m_driver;
};

TEST_F(CapturePublish, RowsArriveAsJsonWithTheArrivalTimeOfTheirFirstByte)
{
    MosquittoBroker broker;
    ASSERT_TRUE(broker.Running()) << broker.Log();
    MqttSubscriber subscriber(broker.Port(), "lab/#", "test-capture");
    ASSERT_TRUE(subscriber.WaitSubscribed(10s * kSlowdown));
    vtest::PtyPair pty;
    ASSERT_TRUE(pty.Ok()) << pty.Error();
    const auto before = std::chrono::system_clock::now();
    auto capture = Capture({ "--port", pty.SlavePath(), "--publish", Url(broker), "--qos", "2", "--idle-exit",
        std::to_string(1500 * kSlowdown) });
    const std::string round = "S   12.5 g\r\nS  -3,75 g\r\n";
    ASSERT_TRUE(pty.WriteMaster(round));
    // The second round comes once the capture has shown the first, so its rows arrive later.
    ASSERT_TRUE(WaitFor(
        [&] {
            const std::string out = capture->Out();
            return std::count(out.begin(), out.end(), '\n') >= 2;
        },
        20s))
        << capture->Err();
    std::this_thread::sleep_for(150ms);
    ASSERT_TRUE(pty.WriteMaster(round));
    ASSERT_EQ(capture->Wait(30s * kSlowdown), 0) << capture->Err();
    EXPECT_NE(capture->Err().find("4 rows published to " + Url(broker) + "\n"), std::string::npos)
        << capture->Err();
    // The rows' times are kept without a stamp in the text: it is what a capture without --publish shows.
    EXPECT_EQ(capture->Out(), "12.5\tg\r\n-3,75\tg\r\n12.5\tg\r\n-3,75\tg\r\n");
    ASSERT_TRUE(subscriber.WaitForCount(4, 10s * kSlowdown));
    const std::vector<nlohmann::json> messages = Messages(subscriber);
    const std::regex iso(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d)");
    std::string lastTime;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const nlohmann::json& m = messages[i];
        EXPECT_EQ(m["driver"], "Balance");
        EXPECT_EQ(m["file"], "Balance.tbb");
        EXPECT_EQ(m["row"], i + 1);
        EXPECT_EQ(m["seq"], i + 1);
        EXPECT_EQ(m["run"], messages[0]["run"]);
        EXPECT_EQ(
            m["cells"], i % 2 ? nlohmann::json::array({ -3.75, "g" }) : nlohmann::json::array({ 12.5, "g" }));
        EXPECT_EQ(m["text"], i % 2 ? "-3,75\tg" : "12.5\tg");
        const std::string time = m["time"];
        EXPECT_TRUE(std::regex_match(time, iso)) << time;
        EXPECT_GE(time, lastTime) << "the rows' times go back";
        lastTime = time;
    }
    // Each row has the time its own bytes came: the second round's are later than the first's.
    EXPECT_GT(messages[2]["time"].get<std::string>(), messages[1]["time"].get<std::string>());
    const std::time_t start = std::chrono::system_clock::to_time_t(before);
    char earliest[32];
    std::strftime(earliest, sizeof earliest, "%Y-%m-%dT%H:%M:%S", std::localtime(&start));
    EXPECT_GE(messages[0]["time"].get<std::string>(), earliest);
}

TEST_F(CapturePublish, AKilledRunsRowsWaitInTheOutboxAndTheNextRunSendsThemFirst)
{
    MosquittoBroker broker;
    ASSERT_TRUE(broker.Running()) << broker.Log();
    {
        MqttSubscriber first(broker.Port(), "lab/#", "test-killed");
        ASSERT_TRUE(first.WaitSubscribed(10s * kSlowdown));
    }
    broker.Stop();
    {
        std::vector<std::string> simArgs = kBalanceRound;
        simArgs.insert(simArgs.end(), { "--interval", "20", "--repeat", "3", "--linger", "60000" });
        vtest::SimulatorProcess sim(VANTRIX_CLI_PATH, simArgs);
        ASSERT_TRUE(sim.Ok());
        auto capture = Capture({ "--port", sim.SlavePath(), "--publish", Url(broker) });
        // Six rows shown, and the broker found away: then the capture is killed.
        ASSERT_TRUE(WaitFor(
            [&] {
                const std::string out = capture->Out();
                return std::count(out.begin(), out.end(), '\n') >= 6
                    && capture->Err().find("is away") != std::string::npos;
            },
            20s))
            << capture->Err();
        capture->Signal(SIGKILL);
        EXPECT_EQ(capture->Wait(10s), -1);
    }
    ASSERT_TRUE(broker.Start()) << broker.Log();
    std::vector<std::string> simArgs
        = { "--send", "S<SPC><SPC><SPC>7<SPC>g<CR><LF>", "--repeat", "1", "--linger", "1000" };
    vtest::SimulatorProcess sim(VANTRIX_CLI_PATH, simArgs);
    ASSERT_TRUE(sim.Ok());
    auto capture = Capture({ "--port", sim.SlavePath(), "--publish", Url(broker) });
    ASSERT_EQ(capture->Wait(30s * kSlowdown), 5) << capture->Err();
    EXPECT_NE(capture->Err().find("6 rows of an earlier run wait in the outbox"), std::string::npos)
        << capture->Err();
    MqttSubscriber subscriber(broker.Port(), "lab/#", "test-killed");
    ASSERT_TRUE(subscriber.WaitForCount(7, 10s * kSlowdown));
    const std::vector<nlohmann::json> messages = Messages(subscriber);
    ASSERT_EQ(messages.size(), 7u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(messages[i]["seq"], i + 1);
        EXPECT_EQ(messages[i]["run"], messages[0]["run"]);
    }
    EXPECT_NE(messages[6]["run"], messages[0]["run"]);
    EXPECT_EQ(messages[6]["seq"], 1);
    EXPECT_EQ(messages[6]["cells"], nlohmann::json::array({ 7, "g" }));
}

TEST_F(CapturePublish, APasswordFileOthersCanReadIsRefusedAndAPrivateOneLogsIn)
{
    MosquittoBroker broker({ "bench1", "pw-of-bench1", "", "" });
    ASSERT_TRUE(broker.Running()) << broker.Log();
    MqttSubscriber subscriber(broker.Port(), "lab/#", "test-password", "bench1", "pw-of-bench1");
    ASSERT_TRUE(subscriber.WaitSubscribed(10s * kSlowdown));
    const fs::path file = m_dir / "broker.pw";
    std::ofstream(file) << "pw-of-bench1\n";
    ::chmod(file.c_str(), 0644);
    {
        auto capture = Capture({ "--port", "/dev/null", "--publish", Url(broker, "bench1"),
            "--mqtt-password-file", file.string() });
        EXPECT_EQ(capture->Wait(10s * kSlowdown), 1);
        EXPECT_NE(capture->Err().find("chmod 600 " + file.string()), std::string::npos) << capture->Err();
        EXPECT_EQ(capture->Err().find("pw-of-bench1"), std::string::npos) << capture->Err();
    }
    ::chmod(file.c_str(), 0600);
    std::vector<std::string> simArgs = kBalanceRound;
    simArgs.insert(simArgs.end(), { "--repeat", "1", "--linger", "1000" });
    vtest::SimulatorProcess sim(VANTRIX_CLI_PATH, simArgs);
    ASSERT_TRUE(sim.Ok());
    // The variable of the environment does not win over the file that was named.
    auto capture = Capture({ "--port", sim.SlavePath(), "--publish", Url(broker, "bench1"),
                               "--mqtt-password-file", file.string() },
        { "VANTRIX_MQTT_PASSWORD=wrong" });
    ASSERT_EQ(capture->Wait(30s * kSlowdown), 5) << capture->Err();
    EXPECT_EQ(capture->Err().find("refused"), std::string::npos) << capture->Err();
    ASSERT_TRUE(subscriber.WaitForCount(2, 10s * kSlowdown));
}

TEST_F(CapturePublish, TlsWithTheRightCaPublishesAndAWrongOneIsNamed)
{
    const fs::path certs = m_dir / "certs";
    const fs::path other = m_dir / "other";
    fs::create_directories(certs);
    fs::create_directories(other);
    ASSERT_TRUE(vtest::MakeTestCertificates(certs.string()));
    ASSERT_TRUE(vtest::MakeTestCertificates(other.string()));
    MosquittoBroker broker({ "", "", (certs / "server.crt").string(), (certs / "server.key").string() });
    ASSERT_TRUE(broker.Running()) << broker.Log();
    const std::string url = "mqtts://localhost:" + std::to_string(broker.Port()) + "/lab/bench1";
    std::vector<std::string> simArgs = kBalanceRound;
    simArgs.insert(simArgs.end(), { "--repeat", "1", "--linger", "1000" });
    {
        vtest::SimulatorProcess sim(VANTRIX_CLI_PATH, simArgs);
        ASSERT_TRUE(sim.Ok());
        auto capture = Capture(
            { "--port", sim.SlavePath(), "--publish", url, "--mqtt-ca", (other / "ca.crt").string() });
        ASSERT_EQ(capture->Wait(30s * kSlowdown), 5) << capture->Err();
        const std::string err = capture->Err();
        EXPECT_NE(err.find("subject CN=localhost"), std::string::npos) << err;
        EXPECT_NE(err.find("unable to get local issuer certificate"), std::string::npos) << err;
        EXPECT_EQ(err.find("unable to get local issuer certificate"),
            err.rfind("unable to get local issuer certificate"))
            << "said more than once: " << err;
        EXPECT_NE(err.find("0 rows published to " + url + "; 2 rows wait in the outbox"), std::string::npos)
            << err;
    }
    vtest::SimulatorProcess sim(VANTRIX_CLI_PATH, simArgs);
    ASSERT_TRUE(sim.Ok());
    auto capture
        = Capture({ "--port", sim.SlavePath(), "--publish", url, "--mqtt-ca", (certs / "ca.crt").string() });
    ASSERT_EQ(capture->Wait(30s * kSlowdown), 5) << capture->Err();
    EXPECT_NE(capture->Err().find("4 rows published to " + url + "\n"), std::string::npos) << capture->Err();
}

TEST_F(CapturePublish, BadUrlsAndOptionsAreUsageErrors)
{
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        { { "--publish", "mqtt://broker" }, "topic is missing" },
        { { "--publish", "tcp://broker/t" }, "mqtt:// or mqtts://" },
        { { "--publish", "mqtt://anna:secret@broker/t" }, "does not go into the broker URL" },
        { { "--publish", "mqtt://broker/t", "--mqtt-ca", "/etc/hostname" }, "mqtts://" },
        { { "--publish", "mqtt://broker/t", "--mqtt-password-file", "/etc/hostname" }, "needs a user name" },
        { { "--qos", "2" }, "needs --publish" },
        { { "--publish", "mqtt://broker/t", "--qos", "3" }, "" },
    };
    for (const auto& [args, why] : cases) {
        std::vector<std::string> full = { "--port", "/dev/null" };
        full.insert(full.end(), args.begin(), args.end());
        auto capture = Capture(full);
        EXPECT_EQ(capture->Wait(10s * kSlowdown), 1) << args.front() << " " << args.back();
        EXPECT_NE(capture->Err().find(why), std::string::npos) << capture->Err();
        EXPECT_EQ(capture->Err().find("secret"), std::string::npos) << capture->Err();
    }
}

} // namespace
