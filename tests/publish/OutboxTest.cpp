// The outbox on disk: records read back in order across segments and runs, trimming by whole segments,
// a tail torn at every byte of the last record (with the tail file from before that write, from after
// it, and none), a damaged record in the first and in the last segment, an earlier segment that ends
// early, the size limit and the folder's lock.
#include "publish/COutbox.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kLimit = 1u << 20;

class Outbox : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path()
            / ("vantrix-outbox-" + std::to_string(::getpid()) + "-"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    void Open(COutbox& box, std::uint64_t segmentBytes = 0, std::uint64_t limit = kLimit)
    {
        std::string error;
        ASSERT_TRUE(box.Open(m_dir.string(), limit, error, segmentBytes)) << error;
        box.SetHeader("header " + std::to_string(++m_nRuns));
    }
    static void AddAll(COutbox& box, int from, int to)
    {
        for (int i = from; i <= to; ++i)
            ASSERT_EQ(box.Add("row " + std::to_string(i)), COutbox::AddResult::Ok);
        std::string error;
        ASSERT_TRUE(box.Flush(error)) << error;
    }
    // The payloads that can be read now.
    static std::vector<std::string> ReadAll(COutbox& box)
    {
        std::vector<std::string> payloads;
        COutbox::Record record;
        while (box.Next(record)) {
            EXPECT_EQ(box.SegmentHeader().rfind("header ", 0), 0u);
            payloads.push_back(record.body);
        }
        return payloads;
    }
    static std::vector<std::string> Rows(int from, int to)
    {
        std::vector<std::string> rows;
        for (int i = from; i <= to; ++i)
            rows.push_back("row " + std::to_string(i));
        return rows;
    }
    static std::string FileBytes(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void WriteFile(const fs::path& path, std::string_view bytes)
    {
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<fs::path> Segments() const
    {
        std::vector<fs::path> segments;
        for (const auto& entry : fs::directory_iterator(m_dir))
            if (entry.path().extension() == ".seg")
                segments.push_back(entry.path());
        std::sort(segments.begin(), segments.end());
        return segments;
    }

    fs::path m_dir;
    int m_nRuns = 0;
};

TEST_F(Outbox, RecordsComeBackInOrderAcrossSegmentsAndRunsAndAcknowledgedSegmentsGo)
{
    {
        COutbox box;
        Open(box, 100); // a few records per segment
        ASSERT_FALSE(box.Next(*std::make_unique<COutbox::Record>()));
        // Nothing is read before it is written.
        ASSERT_EQ(box.Add("unflushed"), COutbox::AddResult::Ok);
        COutbox::Record record;
        EXPECT_FALSE(box.Next(record));
        std::string error;
        ASSERT_TRUE(box.Flush(error));
        ASSERT_TRUE(box.Next(record));
        EXPECT_EQ(record.body, "unflushed");
        EXPECT_EQ(box.SegmentHeader(), "header 1");
        box.Acknowledge(record.number + 1);
        for (int batch = 0; batch < 10; ++batch)
            AddAll(box, batch * 3 + 1, batch * 3 + 3);
        EXPECT_EQ(ReadAll(box), Rows(1, 30));
        EXPECT_EQ(box.Waiting(), 30u);
        EXPECT_GT(Segments().size(), 3u);
        // Rows 1 to 20 acknowledged: the segments that held only those are deleted.
        box.Acknowledge(record.number + 21);
        EXPECT_EQ(box.Waiting(), 10u);
        EXPECT_LE(Segments().size(), 5u);
    }
    COutbox again;
    Open(again, 100);
    EXPECT_EQ(again.Waiting(), 10u);
    AddAll(again, 31, 32);
    // Each run's rows keep the header of the run that wrote them.
    COutbox::Record record;
    std::vector<std::string> read;
    while (again.Next(record))
        read.push_back(again.SegmentHeader() + ": " + record.body);
    EXPECT_EQ(read.front(), "header 1: row 21");
    EXPECT_EQ(read.back(), "header 2: row 32");
    EXPECT_EQ(read.size(), 12u);
    // Read again from the first one not acknowledged, as after a lost connection.
    again.Rewind();
    EXPECT_EQ(ReadAll(again), Rows(21, 32));
}

// A kill, or a power loss, at any byte of the last write. The tail file (where the last segment's records
// end) is as it was before that write (the kill came between the records and the tail), as it was after
// it (the tail reached the disk and the records did not), or missing (an outbox of an older version).
TEST_F(Outbox, ATailTornAtAnyByteLosesOnlyTheTornRecord)
{
    std::uintmax_t whole = 0;
    std::uintmax_t twoRecords = 0;
    std::string tailBefore;
    std::string tailAfter;
    {
        COutbox box;
        Open(box);
        AddAll(box, 1, 2);
        twoRecords = fs::file_size(Segments().at(0));
        tailBefore = FileBytes(m_dir / "tail");
        AddAll(box, 3, 3);
        whole = fs::file_size(Segments().at(0));
        tailAfter = FileBytes(m_dir / "tail");
    }
    ASSERT_NE(tailBefore, tailAfter);
    const fs::path segment = Segments().at(0);
    const std::string bytes = FileBytes(segment);
    const struct {
        const char* name;
        const std::string* tail;
    } kTails[] = { { "no tail file", nullptr }, { "the tail from before the write", &tailBefore },
        { "the tail from after it", &tailAfter } };
    // The folder as a crash at this byte leaves it; cut == whole: the write was whole.
    const auto crashedAt = [&](const std::string* tail, std::string_view segmentBytes) {
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        WriteFile(segment, segmentBytes);
        if (tail)
            WriteFile(m_dir / "tail", *tail);
    };
    for (const auto& t : kTails) {
        for (std::uintmax_t cut = twoRecords; cut <= whole; ++cut) {
            crashedAt(t.tail, std::string_view(bytes).substr(0, cut));
            COutbox box;
            Open(box);
            const bool torn = cut < whole;
            EXPECT_EQ(box.Waiting(), torn ? 2u : 3u) << t.name << ", cut at " << cut;
            // A record written after the torn one follows the whole ones directly.
            AddAll(box, 4, 4);
            std::vector<std::string> expected { "row 1", "row 2", "row 3", "row 4" };
            if (torn)
                expected.erase(expected.begin() + 2);
            EXPECT_EQ(ReadAll(box), expected) << t.name << ", cut at " << cut;
        }
    }
    // The segment as long as the tail says, but the last record's bytes not the ones written.
    std::string garbled = bytes;
    garbled[whole - 1] ^= 0x40;
    crashedAt(&tailAfter, garbled);
    COutbox box;
    Open(box);
    EXPECT_EQ(box.Waiting(), 2u);
    EXPECT_EQ(ReadAll(box), Rows(1, 2));
}

// Damage in the last segment is found by the reader too (Open reads only its tail) and counted, not cut
// off unseen.
TEST_F(Outbox, ADamagedRecordCostsTheRestOfItsSegmentOnly)
{
    const struct {
        const char* name;
        bool last; // the first segment otherwise
        std::streamoff at; // 12: in its header; 26: in its first record; -13: its last record (13 bytes) gone
        const char* lastRead;
    } kCases[] = { { "the first segment's header", false, 12, "row 10" },
        { "the last segment's first record", true, 26, "row 8" },
        { "the first segment without its last record", false, -13, "row 10" } };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_dir);
        {
            COutbox box;
            Open(box, 60); // four records a segment
            for (int i = 1; i <= 10; ++i)
                AddAll(box, i, i);
        }
        const std::vector<fs::path> segments = Segments();
        ASSERT_EQ(segments.size(), 3u);
        // A byte changes (its frame's CRC no longer matches), or the file ends early.
        const fs::path damaged = c.last ? segments.back() : segments.front();
        if (c.at < 0) {
            fs::resize_file(damaged, fs::file_size(damaged) - static_cast<std::uintmax_t>(-c.at));
        } else {
            std::fstream file(damaged, std::ios::binary | std::ios::in | std::ios::out);
            file.seekp(c.at);
            file.put('X');
        }
        COutbox box;
        Open(box, 60);
        EXPECT_EQ(box.Waiting(), 10u);
        const std::vector<std::string> read = ReadAll(box);
        ASSERT_FALSE(read.empty());
        EXPECT_EQ(read.back(), c.lastRead);
        EXPECT_EQ(read.size() + box.Damaged(), 10u);
        EXPECT_GT(box.Damaged(), 0u);
        EXPECT_EQ(std::count(read.begin(), read.end(), std::string()), 0) << "a record made of nothing";
    }
}

TEST_F(Outbox, TheLimitRefusesRecordsUntilAcknowledgedOnesMakeRoom)
{
    COutbox box;
    Open(box, 256, 1024);
    int added = 0;
    while (box.Add(std::string(40, 'x')) == COutbox::AddResult::Ok) {
        std::string error;
        ASSERT_TRUE(box.Flush(error));
        ++added;
    }
    EXPECT_GT(added, 10);
    EXPECT_LE(box.SizeBytes(), 1024u);
    COutbox::Record record;
    std::uint64_t last = 0;
    while (box.Next(record))
        last = record.number;
    box.Acknowledge(last + 1);
    EXPECT_EQ(box.Add(std::string(40, 'x')), COutbox::AddResult::Ok);
}

TEST_F(Outbox, ASecondOpenOfTheSameFolderIsRefusedWhileTheFirstHoldsIt)
{
    COutbox first;
    Open(first);
    COutbox second;
    std::string error;
    EXPECT_FALSE(second.Open(m_dir.string(), kLimit, error));
    EXPECT_NE(error.find("in use"), std::string::npos) << error;
}

TEST_F(Outbox, ADamagedAcknowledgementSendsEverythingAgainRatherThanLosingIt)
{
    {
        COutbox box;
        Open(box);
        AddAll(box, 1, 5);
        COutbox::Record record;
        while (box.Next(record))
            box.Acknowledge(record.number + 1 - 2); // all but the last two
    }
    {
        std::fstream file(m_dir / "acked", std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(3);
        file.put('\x7f');
    }
    COutbox box;
    Open(box);
    EXPECT_EQ(ReadAll(box), Rows(1, 5));
}

} // namespace
