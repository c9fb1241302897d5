// A line that flow control holds: the file waits and loses nothing, Stop and a close still end it, and a
// send from the window's thread is bounded and reports what it could not write.
#include "tests/comm/MasterReader.h"
#include "tests/comm/TransmitFixture.h"

#include <memory>
#include <poll.h>
#include <thread>

namespace {

using namespace vtest;

constexpr char kXoff = 0x13;
constexpr char kXon = 0x11;

class HeldLineTest : public TransmitFixture {
protected:
    // The device holds the line with XOFF, as an instrument does when its buffer is full.
    void HoldWithXoff(CComm* comm = nullptr)
    {
        if (!comm)
            comm = &m_comm;
        ASSERT_TRUE(comm->Configure(Parameter(1))) << comm->LastErrorText();
        ASSERT_TRUE(m_pty.WriteMaster(std::string(1, kXoff)));
        // The tty takes the stop character on its input side; wait until a write finds the line stopped.
        for (int i = 0; i < 500; ++i) {
            pollfd p { m_pty.Slave(), POLLOUT, 0 };
            if (::poll(&p, 1, 0) == 0)
                return;
            std::this_thread::sleep_for(2ms);
        }
        FAIL() << "the line did not stop on XOFF";
    }
};

TEST_F(HeldLineTest, FileWaitsForXonAndLosesNothing)
{
    HoldWithXoff();
    std::string content = Pattern(200000);
    std::string path = m_dir.Write("f", content);
    ASSERT_EQ(m_comm.StartFileSend(path), TRUE);
    // Longer than any give-up time of a single write: the old engine dropped bytes after a second.
    std::this_thread::sleep_for(1500ms);
    EXPECT_TRUE(m_comm.IsSendingFile());
    EXPECT_EQ(m_pty.ReadMasterAvailable(0ms), "");
    MasterReader reader(m_pty.Master());
    ASSERT_TRUE(m_pty.WriteMaster(std::string(1, kXon)));
    ASSERT_TRUE(PumpUntilEnd());
    ASSERT_TRUE(reader.WaitFor(content.size()));
    reader.WaitQuiet();
    EXPECT_TRUE(reader.Data() == content) << "received " << reader.Size() << " of " << content.size();
    EXPECT_EQ(m_comm.GetDroppedWriteCount(), 0u);
    EXPECT_TRUE(m_status.m_reports.empty());
}

// A device that stops reading: the pty fills up and the file waits until it reads again.
TEST_F(HeldLineTest, FileWaitsForAFullLineAndLosesNothing)
{
    std::string content = Pattern(1 << 20);
    ASSERT_EQ(m_comm.StartFileSend(m_dir.Write("f", content)), TRUE);
    std::this_thread::sleep_for(1500ms);
    EXPECT_TRUE(m_comm.IsSendingFile());
    // Read slowly at first, then at full speed.
    std::string got = m_pty.ReadMaster(4096);
    std::this_thread::sleep_for(200ms);
    MasterReader reader(m_pty.Master());
    ASSERT_TRUE(PumpUntilEnd());
    ASSERT_TRUE(reader.WaitFor(content.size() - got.size()));
    reader.WaitQuiet();
    got += reader.Data();
    EXPECT_TRUE(got == content) << "received " << got.size() << " of " << content.size();
    EXPECT_EQ(m_comm.GetDroppedWriteCount(), 0u);
    EXPECT_TRUE(m_status.m_reports.empty());
}

TEST_F(HeldLineTest, StopEndsAHeldFile)
{
    HoldWithXoff();
    std::string content = Pattern(200000);
    ASSERT_EQ(m_comm.StartFileSend(m_dir.Write("f", content)), TRUE);
    std::this_thread::sleep_for(200ms);
    m_comm.StopTransmission();
    ASSERT_TRUE(PumpUntilEnd(10s));
    EXPECT_FALSE(m_comm.IsSendingFile());
    // What the line took before it was held is the file's beginning; a stop is no loss of the line's.
    MasterReader reader(m_pty.Master());
    ASSERT_TRUE(m_pty.WriteMaster(std::string(1, kXon)));
    reader.WaitQuiet();
    EXPECT_TRUE(reader.Data() == content.substr(0, reader.Size()));
    EXPECT_EQ(m_comm.GetDroppedWriteCount(), 0u);
    EXPECT_TRUE(m_status.m_reports.empty())
        << "the operator's stop is reported as bytes that could not go out";
}

TEST_F(HeldLineTest, CloseEndsAHeldFile)
{
    HoldWithXoff();
    ASSERT_EQ(m_comm.StartFileSend(m_dir.Write("f", Pattern(200000))), TRUE);
    std::this_thread::sleep_for(200ms);
    m_comm.SetPortOpen(FALSE); // returns: the waiting writer let go of the line
    EXPECT_FALSE(m_comm.IsOpen());
    ASSERT_TRUE(PumpUntilEnd(10s));
    EXPECT_EQ(m_nEnds, 1);
    // The port opens again at once: nothing holds the old descriptor.
    EXPECT_TRUE(m_comm.Configure(Parameter(0))) << m_comm.LastErrorText();
}

// An engine destroyed during a file posts nothing more: no end of transmission reaches a window that
// would call back into the engine that is gone.
TEST_F(HeldLineTest, DestroyedEngineEndsItsFileWithoutPosting)
{
    m_comm.SetPortOpen(FALSE); // the line is the new engine's alone
    RecordingTarget target;
    auto engine = std::make_unique<CComm>();
    ASSERT_TRUE(engine->Create(&target));
    HoldWithXoff(engine.get());
    ASSERT_EQ(engine->StartFileSend(m_dir.Write("f", Pattern(200000))), TRUE);
    std::this_thread::sleep_for(200ms); // the file thread waits for the line
    engine.reset();
    for (const Posted& p : target.All())
        EXPECT_NE(p.message, kEndOfTransmission);
}

// A send from the window's thread into a line that takes nothing more returns within its bound; what did
// not go out is counted and reported, and what did is exactly the text's beginning.
TEST_F(HeldLineTest, WindowSendIsBoundedAndReportsTheRest)
{
    std::string text = Pattern(1 << 20); // far more than the pty holds while nobody reads
    m_serial.m_answer = 1;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(m_comm.SendCommand(text + "^$S1^$S"), TRUE);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, 10s); // generous: the bound is a fraction of a second
    // The record after the text finds the line still held and is reported on its own.
    ASSERT_EQ(m_status.m_reports.size(), 2u);
    EXPECT_EQ(m_status.m_reports.back().unwritten, 22u);
    EXPECT_EQ(m_status.m_reports.back().total, 22u);
    const auto& report = m_status.m_reports.front();
    EXPECT_EQ(report.total, text.size());
    EXPECT_GT(report.unwritten, 0u);
    EXPECT_EQ(report.dropped, report.unwritten);
    EXPECT_EQ(m_comm.GetDroppedWriteCount(), report.unwritten + 22);

    MasterReader reader(m_pty.Master());
    std::size_t written = text.size() - report.unwritten;
    ASSERT_TRUE(reader.WaitFor(written));
    reader.WaitQuiet();
    EXPECT_TRUE(reader.Data() == text.substr(0, written))
        << "received " << reader.Size() << " of " << written;
}

} // namespace
