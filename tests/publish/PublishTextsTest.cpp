// What the publisher reads and writes as text: the broker URL as a table of good and bad forms, the JSON
// of a row (numbers by the worksheet's rule, texts escaped, Windows-1252 as UTF-8, read back by a JSON
// parser), ISO times, the row's text from its cells, the state texts, and the password file's rules on
// real files.
#include "publish/BrokerPassword.h"
#include "publish/BrokerUrl.h"
#include "publish/CRowText.h"
#include "publish/RowMessage.h"
#include "publish/RowPublisher.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

TEST(BrokerUrl, GoodFormsGiveTheirParts)
{
    struct Case {
        const char* url;
        bool tls;
        const char* user;
        const char* host;
        int port;
        const char* topic;
    };
    const Case cases[] = {
        { "mqtt://broker/lab/bench1", false, "", "broker", 1883, "lab/bench1" },
        { "mqtts://broker.lab:9000/a", true, "", "broker.lab", 9000, "a" },
        { "mqtts://broker/a", true, "", "broker", 8883, "a" },
        { "mqtt://anna@10.0.0.5:1884/lab/ph", false, "anna", "10.0.0.5", 1884, "lab/ph" },
        { "mqtt://[::1]:1885/t", false, "", "::1", 1885, "t" },
        { "mqtt://a%40b@host/lab%2Fx/%C3%A9", false, "a@b", "host", 1883, "lab/x/\xC3\xA9" },
    };
    for (const Case& c : cases) {
        std::string error;
        const auto url = ParseBrokerUrl(c.url, error);
        ASSERT_TRUE(url) << c.url << ": " << error;
        EXPECT_EQ(url->tls, c.tls) << c.url;
        EXPECT_EQ(url->user, c.user) << c.url;
        EXPECT_EQ(url->host, c.host) << c.url;
        EXPECT_EQ(url->port, c.port) << c.url;
        EXPECT_EQ(url->topic, c.topic) << c.url;
    }
    std::string error;
    EXPECT_EQ(ParseBrokerUrl("mqtt://[::1]:1885/t", error)->HostPort(), "[::1]:1885");
}

TEST(BrokerUrl, BadFormsSayWhatIsWrong)
{
    const std::pair<const char*, const char*> cases[] = {
        { "http://broker/t", "mqtt:// or mqtts://" },
        { "mqtt://broker", "topic is missing" },
        { "mqtt://broker/", "topic after the host is missing" },
        { "mqtt:///t", "host name is missing" },
        { "mqtt://broker:0/t", "from 1 to 65535" },
        { "mqtt://broker:70000/t", "from 1 to 65535" },
        { "mqtt://broker:x/t", "not a number" },
        { "mqtt://broker:/t", "port after the : is missing" },
        { "mqtt://broker/lab/#", "wildcard #" },
        { "mqtt://broker/lab/+/x", "wildcard +" },
        { "mqtt://broker/a%2", "two hexadecimal digits" },
        { "mqtt://@broker/t", "user name" },
        { "mqtt://[::1/t", "closing ]" },
        // A password in the URL would sit in the shell's history and the process list.
        { "mqtt://anna:secret@broker/t", "VANTRIX_MQTT_PASSWORD" },
    };
    for (const auto& [url, why] : cases) {
        std::string error;
        EXPECT_FALSE(ParseBrokerUrl(url, error)) << url;
        EXPECT_NE(error.find(why), std::string::npos) << url << ": " << error;
        EXPECT_EQ(error.find("secret"), std::string::npos) << error;
    }
}

TEST(RowMessage, CellsFollowTheWorksheetsNumberRuleAndTheMessageReadsBackAsJson)
{
    const RowSource source { "Balance \xB5", "Balance.tbb", "run-1" };
    const std::string text = "12.5\t12,5\t -3 \t1.5e-3\tg\t007\t1234567890123456\t\ta\"b\\c\x01\t\xE9t\xE9";
    const std::string json = RowMessageJson(source, 7, 42, "2025-01-31T14:03:07.123+01:00", text);
    const nlohmann::json m = nlohmann::json::parse(json);
    EXPECT_EQ(m["driver"], "Balance \xC2\xB5");
    EXPECT_EQ(m["file"], "Balance.tbb");
    EXPECT_EQ(m["run"], "run-1");
    EXPECT_EQ(m["seq"], 7);
    EXPECT_EQ(m["row"], 42);
    EXPECT_EQ(m["time"], "2025-01-31T14:03:07.123+01:00");
    const nlohmann::json expected = nlohmann::json::array(
        { 12.5, 12.5, -3, 0.0015, "g", 7, "1234567890123456", "", "a\"b\\c\x01", "\xC3\xA9t\xC3\xA9" });
    EXPECT_EQ(m["cells"], expected);
    EXPECT_EQ(
        m["text"], "12.5\t12,5\t -3 \t1.5e-3\tg\t007\t1234567890123456\t\ta\"b\\c\x01\t\xC3\xA9t\xC3\xA9");
    // A row without cells is still a message; a TAB at the end is an empty last cell.
    EXPECT_EQ(nlohmann::json::parse(RowMessageJson(source, 1, 1, "t", ""))["cells"], nlohmann::json::array());
    EXPECT_EQ(nlohmann::json::parse(RowMessageJson(source, 1, 1, "t", "5\t"))["cells"],
        nlohmann::json::array({ 5, "" }));
}

TEST(RowMessage, TimesAreLocalIsoWithTheirOffset)
{
    const char* zone = std::getenv("TZ");
    const std::string saved = zone ? zone : "";
    // 2025-01-31 13:03:07.123 UTC, in winter and in summer (summer time) at Berlin, and in India.
    const std::int64_t winter = 1738328587123;
    const std::int64_t summer = winter + 180ll * 86400 * 1000;
    const std::tuple<const char*, std::int64_t, const char*> cases[] = {
        { "UTC0", winter, "2025-01-31T13:03:07.123+00:00" },
        { "CET-1CEST,M3.5.0,M10.5.0/3", winter, "2025-01-31T14:03:07.123+01:00" },
        { "CET-1CEST,M3.5.0,M10.5.0/3", summer, "2025-07-30T15:03:07.123+02:00" },
        { "IST-5:30", winter, "2025-01-31T18:33:07.123+05:30" },
        { "UTC0", -1, "1969-12-31T23:59:59.999+00:00" },
    };
    for (const auto& [tz, ms, expected] : cases) {
        ::setenv("TZ", tz, 1);
        ::tzset();
        EXPECT_EQ(IsoTime(ms), expected) << tz;
    }
    if (zone)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

TEST(RowMessage, RunIdsAreUuidsAndDiffer)
{
    const std::string a = NewRunId();
    const std::string b = NewRunId();
    EXPECT_NE(a, b);
    ASSERT_EQ(a.size(), 36u);
    EXPECT_EQ(a[14], '4');
    EXPECT_EQ(a[8], '-');
}

TEST(RowText, CellsJoinedByTabAsThePipelineWritesThem)
{
    CRowText row;
    row.SetCell(1, 1, "12.5");
    row.SetCell(1, 2, "g");
    EXPECT_EQ(row.Take(1), "12.5\tg");
    // A column left out is an empty cell; a stamp column comes first.
    row.SetCell(2, 1, "14:03:07.123");
    row.SetCell(2, 3, "g");
    EXPECT_EQ(row.Take(2), "14:03:07.123\t\tg");
    // A row that ends without a cell of its own is empty, whatever an earlier row left.
    row.SetCell(3, 1, "left over");
    EXPECT_EQ(row.Take(4), "");
    row.SetCell(5, 1, "a");
    row.SetCell(6, 1, "b");
    EXPECT_EQ(row.Take(6), "b");
}

TEST(BrokerState, TextsOfTheConnectionBar)
{
    PublishStatus status;
    status.broker = PublishStatus::Broker::Connected;
    status.waiting = 5;
    EXPECT_EQ(BrokerStateText(status), "broker: connected");
    status.broker = PublishStatus::Broker::Away;
    status.waiting = 312;
    EXPECT_EQ(BrokerStateText(status), "broker: away, 312 rows waiting");
    status.waiting = 1234567;
    EXPECT_EQ(BrokerStateText(status), "broker: away, 1,234,567 rows waiting");
    status.broker = PublishStatus::Broker::LoginRefused;
    status.waiting = 1;
    EXPECT_EQ(BrokerStateText(status), "broker: login refused, 1 row waiting");
}

class PasswordFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("vantrix-password-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }
    std::string Write(const char* name, const std::string& text, mode_t mode)
    {
        const fs::path path = m_dir / name;
        std::ofstream(path) << text;
        ::chmod(path.c_str(), mode);
        return path.string();
    }
    fs::path m_dir;
};

TEST_F(PasswordFile, OnlyAFileOfTheOwnersOwnIsRead)
{
    std::string password;
    std::string error;
    EXPECT_TRUE(ReadPasswordFile(Write("ok", "s3cret\nsecond line\n", 0600), password, error)) << error;
    EXPECT_EQ(password, "s3cret");
    EXPECT_TRUE(ReadPasswordFile(Write("crlf", "pw\r\n", 0400), password, error)) << error;
    EXPECT_EQ(password, "pw");
    for (const mode_t mode : { 0644, 0640, 0604, 0620, 0602 }) {
        password = "untouched";
        EXPECT_FALSE(ReadPasswordFile(Write("open", "leaked", mode), password, error)) << std::oct << mode;
        EXPECT_NE(error.find("chmod 600"), std::string::npos) << error;
        EXPECT_EQ(error.find("leaked"), std::string::npos) << error;
        EXPECT_EQ(password, "untouched");
    }
    EXPECT_FALSE(ReadPasswordFile((m_dir / "missing").string(), password, error));
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
    EXPECT_FALSE(ReadPasswordFile(m_dir.string(), password, error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
}

} // namespace
