// Timestamps and the raw log: the stamp formats, stamps at the arrival of each line's first byte
// (plain and registered mode, line ends split between reads), the stamp column of the worksheet, every
// byte handed on raw, and the raw log's daily files and its stop on a failing write.
#include "pipeline/CLineStamper.h"
#include "pipeline/CRawLog.h"
#include "tests/pipeline/PipelineHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace std::chrono_literals;
using Clock = CLineStamper::Clock;
namespace fs = std::filesystem;

// Local time is UTC in this file, so the expected texts do not depend on the machine's zone.
class UtcZone : public ::testing::Environment {
public:
    void SetUp() override
    {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
};
const auto* const g_utc = ::testing::AddGlobalTestEnvironment(new UtcZone);

// 2025-01-31 14:03:07 UTC.
const CLineStamper::WallClock::time_point kWall = CLineStamper::WallClock::from_time_t(1738332187);
const Clock::time_point kT0 = Clock::time_point(100s);

TEST(LineStamper, FormatsAnchoredToTheWallClockAtConnect)
{
    struct Row {
        StampFormat format;
        Clock::duration after;
        const char* stamp;
    } rows[] = {
        { StampFormat::TimeOfDay, 123ms, "14:03:07.123" },
        { StampFormat::TimeOfDay, 61005ms, "14:04:08.005" },
        { StampFormat::Iso8601, 123ms, "2025-01-31T14:03:07.123+00:00" },
        { StampFormat::Iso8601, 10h, "2025-02-01T00:03:07.000+00:00" },
        { StampFormat::SinceConnect, 123ms, "0.123" }, { StampFormat::SinceConnect, 3723456ms, "3723.456" },
        { StampFormat::SinceConnect, -5s, "0.000" }, // a byte before the connect counts from the connect
    };
    for (const Row& row : rows) {
        CLineStamper stamper(row.format);
        stamper.Anchor(kT0, kWall);
        EXPECT_EQ(stamper.Stamp(kT0 + row.after), row.stamp) << StampFormatName(row.format);
        CString prefix = "x";
        stamper.AppendPrefix(prefix, kT0 + row.after);
        EXPECT_EQ(prefix, "x" + std::string(row.stamp) + " ");
    }
    for (StampFormat format : { StampFormat::TimeOfDay, StampFormat::Iso8601, StampFormat::SinceConnect })
        EXPECT_EQ(ParseStampFormat(StampFormatName(format)), format);
    EXPECT_FALSE(ParseStampFormat("hh:mm").has_value());
}

TEST(LineStamper, AReconnectReadsTheWallClockAgainAndTheSecondsGoOn)
{
    CLineStamper stamper(StampFormat::SinceConnect);
    stamper.Anchor(kT0, kWall);
    // The device was away for ten minutes; meanwhile the system's clock was set back an hour.
    stamper.Reanchor(kT0 + 600s, kWall - 3000s);
    EXPECT_EQ(stamper.Stamp(kT0 + 601s), "601.000");
    stamper.SetFormat(StampFormat::TimeOfDay);
    EXPECT_EQ(stamper.Stamp(kT0 + 601s), "13:13:08.000");
}

struct StampedWindow : ptest::Window {
    StampedWindow()
    {
        m_stamper.Anchor(kT0, kWall);
        m_pipeline.SetLineStamper(&m_stamper);
    }
    // One read of `bytes` whose marks say which offsets arrived how many milliseconds after connecting.
    void Read(CString bytes, std::vector<std::pair<std::size_t, int>> marks)
    {
        ByteArrivals arrivals;
        for (auto [offset, ms] : marks)
            arrivals.push_back({ offset, kT0 + std::chrono::milliseconds(ms) });
        m_port.m_arrivals.push_back(std::move(arrivals));
        Notify({ std::move(bytes) });
    }
    CLineStamper m_stamper { StampFormat::SinceConnect };
};

TEST(PipelineTimestamps, EachLineIsStampedWithTheArrivalOfItsFirstByte)
{
    StampedWindow w;
    // The CR LF is split between two reads; the line after it begins in a byte with a later mark.
    w.Read("ab\r", { { 0, 1000 } });
    w.Read("\ncd\r\nef", { { 0, 2000 }, { 5, 3000 } });
    // A lone LF and an empty line are lines too; "gh" came in two reads, stamped by its first.
    w.Read("\n\rg", { { 0, 4000 } });
    w.Read("h\r", { { 0, 9000 } });
    EXPECT_EQ(w.m_rec.Joined(), "1.000 ab\r\n2.000 cd\r\n3.000 ef\n4.000 \r4.000 gh\r");
}

// The search for line ends in an output string takes eight bytes at a time: an LF inside such a word,
// well before the string's last bytes, ends its line as one among the last bytes does.
TEST(PipelineTimestamps, AnLfInsideALongOutputStartsTheNextStamp)
{
    struct Row {
        CString received;
        CString shown;
    } rows[] = {
        { "S123456789\n123456789\r", "1.000 123456789\n1.000 123456789\r" },
        { "S0123456789abcd\nefghijklmnopq\r", "1.000 0123456789abcd\n1.000 efghijklmnopq\r" },
    };
    for (const Row& row : rows) {
        StampedWindow w;
        w.Register("", { { "S<CR>", { "SkipCharacters(1)" } } });
        w.Read(row.received, { { 0, 1000 } });
        EXPECT_EQ(w.m_rec.Joined(), row.shown) << row.received;
    }
}

TEST(PipelineTimestamps, TheTextDoesNotDependOnWhereTheReadsEnd)
{
    const CString capture = "S  1.0 g\r\n\n\rx\r\r\nlast";
    StampedWindow whole;
    whole.Read(capture, { { 0, 7 } });
    for (std::size_t cut = 1; cut < capture.size(); ++cut) {
        StampedWindow split;
        split.Read(capture.substr(0, cut), { { 0, 7 } });
        split.Read(capture.substr(cut), { { 0, 7 } });
        EXPECT_EQ(split.m_rec.Joined(), whole.m_rec.Joined()) << "cut at " << cut;
    }
}

TEST(PipelineTimestamps, RegisteredStringsAreStampedAtTheirFirstByteAndTheStampColumnShiftsTheCells)
{
    for (bool column : { false, true }) {
        StampedWindow w;
        w.Register("", { { "S<CR>", { "SkipCharacters(1)" } } });
        w.m_driver.m_bExcel = TRUE;
        w.m_pipeline.m_bStampColumn = column ? TRUE : FALSE;
        // The string begins in one read and ends in the next; its stamp is that of its "S".
        w.Read("S12\t", { { 0, 5000 } });
        w.Read("3\rS4\r", { { 0, 8000 }, { 2, 9000 } });
        EXPECT_EQ(w.m_rec.Joined(), "5.000 12\t3\r9.000 4\r");
        const std::vector<ptest::Cell> shifted { { 1, 1, "5.000" }, { 1, 2, "12" }, { 1, 3, "3" },
            { 2, 1, "9.000" }, { 2, 2, "4" } };
        const std::vector<ptest::Cell> plain { { 1, 1, "12" }, { 1, 2, "3" }, { 2, 1, "4" } };
        EXPECT_EQ(w.m_rec.m_cells, column ? shifted : plain);
    }
}

TEST(PipelineTimestamps, WithoutMarksALineIsStampedWhenItIsRead)
{
    StampedWindow w;
    w.m_stamper.Anchor(Clock::now(), CLineStamper::WallClock::now());
    w.Notify({ "x\r" });
    const CString text = w.m_rec.Joined();
    // A fraction of a second since the anchor, whatever the machine's speed.
    ASSERT_GT(text.size(), 7u);
    EXPECT_EQ(text.substr(0, 2), "0.") << text;
    EXPECT_EQ(text.substr(text.size() - 3), " x\r") << text;
}

TEST(PipelineRaw, EveryByteReadIsHandedOnAsItWasRead)
{
    ptest::Window w;
    const CString first("S\0 1.0<CR>\r\n", 12);
    w.Notify({ first, "\xFF\x01" });
    // The bytes of a break are thrown away by the pipeline, but they were received.
    w.m_port.m_nEvent = 7;
    w.Notify({ "lost" });
    EXPECT_EQ(w.m_rec.m_raw, first + "\xFF\x01" + "lost");
}

class RawLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/vantrix-rawlog-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
    }
    void TearDown() override { fs::remove_all(m_dir); }

    static std::string Read(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    }

    fs::path m_dir;
};

TEST_F(RawLogTest, BytesGoToTheFileOfTheirDayExactlyAsReceived)
{
    // The folders below are made on the way.
    CRawLog log((m_dir / "logs" / "Balance-YYYYMMDD.log").string());
    const std::string day1("S\0\r\n\xFF", 5);
    ASSERT_TRUE(log.Write(day1.data(), day1.size(), kWall));
    ASSERT_TRUE(log.Write("ab", 2, kWall + 9h));
    // Past midnight: a new file; the one before keeps what it had.
    ASSERT_TRUE(log.Write("cd", 2, kWall + 10h));
    EXPECT_EQ(Read(m_dir / "logs" / "Balance-20250131.log"), day1 + "ab");
    EXPECT_EQ(Read(m_dir / "logs" / "Balance-20250201.log"), "cd");
    EXPECT_EQ(log.CurrentPath(), (m_dir / "logs" / "Balance-20250201.log").string());

    // Appended to, not replaced, by the next log on the same day.
    CRawLog again((m_dir / "logs" / "Balance-YYYYMMDD.log").string());
    ASSERT_TRUE(again.Write("ef", 2, kWall + 10h));
    EXPECT_EQ(Read(m_dir / "logs" / "Balance-20250201.log"), "cdef");
}

TEST_F(RawLogTest, AFailingWriteStopsTheLogAndSaysWhy)
{
    CRawLog full("/dev/full");
    EXPECT_FALSE(full.Write("x", 1, kWall));
    EXPECT_TRUE(full.Stopped());
    EXPECT_NE(full.Error().find("/dev/full"), std::string::npos) << full.Error();
    EXPECT_NE(full.Error().find("No space left"), std::string::npos) << full.Error();
    EXPECT_FALSE(full.Write("y", 1, kWall));

    fs::create_directory(m_dir / "taken");
    CRawLog folder((m_dir / "taken").string());
    EXPECT_FALSE(folder.Write("x", 1, kWall));
    EXPECT_NE(folder.Error().find("cannot open"), std::string::npos) << folder.Error();
}

TEST_F(RawLogTest, TheDefaultFileLiesInTheStateFolderUnderTheDriversName)
{
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    const char* old = std::getenv("XDG_STATE_HOME");
    const std::string saved = old ? old : "";
    ::setenv("XDG_STATE_HOME", m_dir.c_str(), 1);
    EXPECT_EQ(CRawLog::DefaultPattern("Balance"), (m_dir / "vantrix" / "Balance-YYYYMMDD.log").string());
    EXPECT_EQ(CRawLog::DefaultPattern("pH/mV"), (m_dir / "vantrix" / "pH_mV-YYYYMMDD.log").string());
    EXPECT_EQ(CRawLog::DefaultPattern(""), (m_dir / "vantrix" / "vantrix-YYYYMMDD.log").string());
    // A relative folder is not a state folder.
    ::setenv("XDG_STATE_HOME", "relative", 1);
    ::setenv("HOME", m_dir.c_str(), 1);
    EXPECT_EQ(CRawLog::DefaultPattern("Balance"),
        (m_dir / ".local" / "state" / "vantrix" / "Balance-YYYYMMDD.log").string());
    ::setenv("HOME", home.c_str(), 1);
    if (old)
        ::setenv("XDG_STATE_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_STATE_HOME");
}

} // namespace
