// File sending on a real pty: progress counts and percentages, a missing file, Stop Transmission.
#include "tests/comm/MasterReader.h"
#include "tests/comm/TransmitFixture.h"

#include <cstring>
#include <fcntl.h>
#include <regex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace vtest;

class FileSendTest : public TransmitFixture { };

struct ProgressCase {
    std::size_t size;
    std::vector<std::uintptr_t> counts;
    std::vector<int> percents;
};

TEST_F(FileSendTest, ProgressCountsWholeChunks)
{
    const ProgressCase cases[] = {
        // After a whole last chunk a read of 0 bytes sends nothing and still posts its count.
        { 4096, { 2048, 4096, 6144 }, { 50, 100, 100 } }, { 3000, { 2048, 4096 }, { 68, 100 } },
        { 2048, { 2048, 4096 }, { 100, 100 } }, { 1, { 2048 }, { 100 } },
        { 0, { 2048 }, { 100 } }, // an empty file counts as all sent
    };
    MasterReader reader(m_pty.Master());
    std::size_t expected = 0;
    std::string all;
    for (const ProgressCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes");
        m_progress.clear();
        m_totals.clear();
        m_status.m_percents.clear();
        std::string content = Pattern(c.size);
        std::string path = m_dir.Write(std::to_string(c.size) + ".bin", content);
        ASSERT_EQ(m_comm.StartFileSend(path), TRUE);
        ASSERT_TRUE(PumpUntilEnd());
        EXPECT_EQ(m_progress, c.counts);
        EXPECT_EQ(m_totals, std::vector<std::intptr_t>(c.counts.size(), static_cast<std::intptr_t>(c.size)));
        EXPECT_EQ(m_status.m_percents, c.percents);
        expected += c.size;
        all += content;
        ASSERT_TRUE(reader.WaitFor(expected));
    }
    reader.WaitQuiet();
    EXPECT_TRUE(reader.Data() == all);
}

TEST_F(FileSendTest, StatusBarFollowsTheTransmission)
{
    std::string path = m_dir.Write("f", Pattern(3000));
    MasterReader reader(m_pty.Master());
    ASSERT_EQ(m_comm.StartFileSend(path), TRUE);
    ASSERT_TRUE(PumpUntilEnd());
    const std::vector<std::string> calls = { "show", "message Sending file " + path, "progress 68",
        "message Sending file " + path, "progress 100", "message For Help, press F1", "hide" };
    EXPECT_EQ(m_status.m_calls, calls);
    ASSERT_EQ(m_status.m_elapsed.size(), 2u);
    for (const std::string& e : m_status.m_elapsed)
        EXPECT_TRUE(std::regex_match(e, std::regex("[0-2][0-9]:[0-5][0-9]:[0-5][0-9]"))) << e;
    EXPECT_TRUE(m_status.m_reports.empty());
}

TEST_F(FileSendTest, MissingFileEndsAtOnce)
{
    ASSERT_EQ(m_comm.StartFileSend(m_dir.Path() + "/no-such-file"), TRUE);
    m_comm.OnChar('x');
    m_comm.SendCommand("y");
    ASSERT_TRUE(PumpUntilEnd());
    EXPECT_TRUE(m_progress.empty());
    EXPECT_EQ(m_pty.ReadMasterAvailable(1s, 150ms), "xy");
    ASSERT_EQ(m_status.m_calls.size(), 3u);
    EXPECT_EQ(m_status.m_calls[0], "show");
    EXPECT_EQ(
        m_status.m_calls[1].rfind("message Cannot send file " + m_dir.Path() + "/no-such-file: ", 0), 0u)
        << m_status.m_calls[1];
    EXPECT_EQ(m_status.m_calls[2], "hide");
    EXPECT_FALSE(m_comm.IsSendingFile());
}

// A folder is no file to send: it does not pass for sent, nothing is counted as progress, and the end
// says what it is (it used to be read as a file that fails, "4096 of 4096 bytes were not sent").
TEST_F(FileSendTest, AFolderIsRefusedSayingWhatItIs)
{
    ASSERT_EQ(m_comm.StartFileSend(m_dir.Path()), TRUE);
    ASSERT_TRUE(PumpUntilEnd());
    EXPECT_TRUE(m_progress.empty());
    EXPECT_TRUE(m_status.m_reports.empty());
    ASSERT_EQ(m_status.m_calls.size(), 3u);
    EXPECT_EQ(m_status.m_calls[1],
        "message Cannot send file " + m_dir.Path() + ": it is a folder, not a file to send");
    ASSERT_NE(m_comm.LastFileResult(), nullptr);
    EXPECT_EQ(m_comm.LastFileResult()->end, FileSendResult::End::NotOpened);
    EXPECT_FALSE(m_comm.IsSendingFile());
}

// A FIFO that nobody writes would hold a blocking open() for ever; the engine waits for its bytes in a
// way that Stop Transmission and a close end, as they end a held line.
TEST_F(FileSendTest, AFifoNobodyWritesWaitsUntilStopOrClose)
{
    const std::string fifo = m_dir.Path() + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(m_comm.StartFileSend(fifo), TRUE);
    EXPECT_FALSE(m_target.Next(300ms)) << "a FIFO without a writer has nothing to send yet";
    m_comm.StopTransmission();
    ASSERT_TRUE(PumpUntilEnd(10s));
    ASSERT_NE(m_comm.LastFileResult(), nullptr);
    EXPECT_EQ(m_comm.LastFileResult()->end, FileSendResult::End::Stopped);
    EXPECT_TRUE(m_comm.LastFileResult()->stream);
    EXPECT_EQ(m_comm.LastFileResult()->written, 0u);
    EXPECT_FALSE(m_comm.IsSendingFile());

    // Closing the port (File > Close, Disconnect) ends the wait as well.
    ASSERT_EQ(m_comm.StartFileSend(fifo), TRUE);
    std::this_thread::sleep_for(100ms);
    m_comm.SetPortOpen(FALSE);
    ASSERT_TRUE(PumpUntilEnd(10s));
    EXPECT_EQ(m_comm.LastFileResult()->end, FileSendResult::End::Stopped);
    EXPECT_FALSE(m_comm.IsSendingFile());
    ::unlink(fifo.c_str());
}

// A stream goes out as it comes, to its end: its progress counts bytes without a length (-1) and shows
// no share of one; an endless one (/dev/zero) goes until Stop Transmission.
TEST_F(FileSendTest, AStreamGoesOutUntilItsEndWithoutALength)
{
    const std::string fifo = m_dir.Path() + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    MasterReader reader(m_pty.Master());
    ASSERT_EQ(m_comm.StartFileSend(fifo), TRUE);
    std::thread writer([&] {
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        for (const char* piece : { "abc", "defgh" }) {
            std::this_thread::sleep_for(50ms);
            (void)!::write(fd, piece, std::strlen(piece));
        }
        ::close(fd);
    });
    const bool ended = PumpUntilEnd(10s);
    writer.join();
    ASSERT_TRUE(ended);
    ASSERT_TRUE(reader.WaitFor(8));
    EXPECT_EQ(reader.Data(), "abcdefgh");
    ASSERT_FALSE(m_progress.empty());
    EXPECT_EQ(m_progress.back(), 8u);
    EXPECT_EQ(m_totals, std::vector<std::intptr_t>(m_totals.size(), -1));
    EXPECT_EQ(m_status.m_percents, std::vector<int>(m_status.m_percents.size(), 0));
    EXPECT_EQ(m_comm.LastFileResult()->end, FileSendResult::End::Completed);
    EXPECT_EQ(m_comm.LastFileResult()->length, 8u);
    ::unlink(fifo.c_str());

    m_progress.clear();
    m_status.m_calls.clear();
    ASSERT_EQ(m_comm.StartFileSend("/dev/zero"), TRUE);
    const auto first = m_target.Next(10s);
    ASSERT_TRUE(first && first->message == kSendProgress);
    EXPECT_EQ(first->lParam, -1);
    m_comm.OnSendProgress(first->wParam, first->lParam);
    EXPECT_EQ(m_status.m_calls.back(), "progress 0");
    EXPECT_EQ(m_status.m_calls[m_status.m_calls.size() - 2],
        "message Sending file /dev/zero: " + std::to_string(first->wParam) + " bytes");
    m_comm.StopTransmission();
    ASSERT_TRUE(PumpUntilEnd());
    EXPECT_EQ(m_comm.LastFileResult()->end, FileSendResult::End::Stopped);
}

TEST_F(FileSendTest, EmptyPathChangesNothing)
{
    EXPECT_EQ(m_comm.StartFileSend(""), FALSE);
    EXPECT_FALSE(m_comm.IsSendingFile());
    EXPECT_TRUE(m_status.m_calls.empty());
    m_comm.OnChar('z');
    EXPECT_EQ(m_pty.ReadMasterAvailable(1s, 150ms), "z");
}

TEST_F(FileSendTest, StopEndsAfterTheChunkUnderWay)
{
    std::string content = Pattern(4 << 20);
    std::string path = m_dir.Write("big", content);
    // About 2 MB/s: the file would take seconds, so the stop comes early.
    MasterReader reader(m_pty.Master(), 2048, std::chrono::microseconds(1000));
    ASSERT_EQ(m_comm.StartFileSend(path), TRUE);
    auto first = m_target.Next(10s);
    ASSERT_TRUE(first && first->message == kSendProgress);
    m_progress.push_back(first->wParam);
    m_comm.StopTransmission();
    ASSERT_TRUE(PumpUntilEnd());
    EXPECT_EQ(m_nEnds, 1);
    reader.WaitQuiet();
    std::string got = reader.Data();
    // Nothing after the stop's chunk: what arrived is the file's beginning, up to the last counted chunk.
    EXPECT_LT(got.size(), content.size());
    EXPECT_LE(got.size(), m_progress.size() * 2048);
    EXPECT_GE(got.size(), (m_progress.size() - 1) * 2048);
    EXPECT_TRUE(got == content.substr(0, got.size()));
    EXPECT_FALSE(m_comm.IsSendingFile());
}

// Stop Transmission belongs to one engine: a second window's file goes on.
TEST_F(FileSendTest, StopOfOneEngineLeavesTheOther)
{
    PtyPair otherPty;
    ASSERT_TRUE(otherPty.Ok());
    RecordingTarget otherTarget;
    CComm other;
    ASSERT_TRUE(other.Create(&otherTarget));
    CCommParameter p = Parameter(0);
    p.m_strConnector = otherPty.SlavePath();
    ASSERT_TRUE(other.Configure(p));

    std::string content = Pattern(400000);
    std::string path = m_dir.Write("f", content);
    ASSERT_EQ(other.StartFileSend(path), TRUE);
    ASSERT_EQ(m_comm.StartFileSend(path), TRUE);
    m_comm.StopTransmission();
    MasterReader reader(otherPty.Master());
    MasterReader mine(m_pty.Master());
    ASSERT_TRUE(PumpUntilEnd());
    for (;;) {
        auto post = otherTarget.Next(30s);
        ASSERT_TRUE(post);
        if (post->message == kEndOfTransmission)
            break;
    }
    other.OnEndOfTransmission();
    ASSERT_TRUE(reader.WaitFor(content.size()));
    EXPECT_TRUE(reader.Data() == content);
}

} // namespace
