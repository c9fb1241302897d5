// The close that lets the output go first: the drain's bound, settle and cut-short as a table of
// counts and times; the engine on a real pty with a seam that reports a queue that empties over time
// or never; and on a pty as it is, the bytes written kept through the close.
#include "comm/CCloseDrain.h"
#include "tests/comm/TransmitFixture.h"
#include "tests/support/QueueControl.h"
#include "tests/support/Slowdown.h"

#include <future>
#include <sys/eventfd.h>
#include <thread>

namespace {

using namespace vtest;
using Outcome = CCloseDrain::Outcome;
using Clock = CCloseDrain::Clock;

TEST(CloseDrain, BoundSettleAndCutShort)
{
    // 9600 baud 8N1: 960 bytes take one second, a FIFO of 256 bytes 266.7 ms.
    struct Step {
        int atMs;
        std::size_t queued;
        Outcome expected;
    };
    struct Row {
        const char* name;
        std::size_t queuedAtStart;
        bool wroteLately;
        std::vector<Step> steps;
        bool cutShortFirst = false;
    };
    const Row rows[] = {
        { "nothing queued, nothing written lately", 0, false, { { 0, 0, Outcome::Drained } } },
        { "nothing queued after a recent write: the FIFO's time", 0, true,
            { { 0, 0, Outcome::Running }, { 266, 0, Outcome::Running }, { 267, 0, Outcome::Drained } } },
        { "a queue that empties, then the FIFO's time", 960, false,
            { { 0, 960, Outcome::Running }, { 500, 480, Outcome::Running }, { 1000, 0, Outcome::Running },
                { 1266, 0, Outcome::Running }, { 1267, 0, Outcome::Drained } } },
        { "a queue that fills again starts the settle again", 960, false,
            { { 1000, 0, Outcome::Running }, { 1100, 10, Outcome::Running }, { 1200, 0, Outcome::Running },
                { 1466, 0, Outcome::Running }, { 1467, 0, Outcome::Drained } } },
        { "a queue that never empties: its time plus a second", 960, false,
            { { 1999, 960, Outcome::Running }, { 2000, 960, Outcome::TimedOut } } },
        { "a writer still under way when the close began widens the bound", 960, false,
            { { 100, 1920, Outcome::Running }, { 2999, 1920, Outcome::Running },
                { 3000, 1920, Outcome::TimedOut } } },
        { "cut short", 960, false, { { 0, 960, Outcome::CutShort } }, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CCloseDrain drain;
        const Clock::time_point start {};
        drain.Begin(row.queuedAtStart, row.wroteLately, 9600, 10, start);
        if (row.cutShortFirst)
            drain.CutShort();
        for (const Step& step : row.steps) {
            SCOPED_TRACE(step.atMs);
            EXPECT_EQ(drain.Poll(step.queued, start + std::chrono::milliseconds(step.atMs)), step.expected);
        }
    }
    EXPECT_EQ(CCloseDrain::LineTime(960, 9600, 11), std::chrono::milliseconds(1100)); // 8E1
}

class CloseDrainEngineTest : public TransmitFixture {
protected:
    // The engine on the pty again, with the queue coming from the seam, at 9600 8N1.
    void UseQueueControl()
    {
        m_comm.SetPortOpen(FALSE);
        m_comm.SetTermiosControl(&m_queue);
        CCommParameter p = Parameter(0);
        p.m_nBaudRate = 9600;
        ASSERT_TRUE(m_comm.Configure(p)) << m_comm.LastErrorText();
    }
    void TearDown() override
    {
        m_comm.SetPortOpen(FALSE);
        m_comm.SetTermiosControl(nullptr);
    }

    QueueControl m_queue;
};

// The non-blocking form: the port stays open while the queue drains, and closes once it is empty.
TEST_F(CloseDrainEngineTest, WaitsForAQueueThatEmpties)
{
    UseQueueControl();
    m_queue.SetQueue(960, 9600); // gone in 100 ms
    const auto start = Clock::now();
    ASSERT_EQ(m_comm.BeginClose(), TRUE);
    EXPECT_TRUE(m_comm.IsOpen());
    EXPECT_TRUE(m_comm.IsClosing());
    EXPECT_EQ(m_comm.CloseDeadline() - start > std::chrono::milliseconds(1900), true);
    while (!m_comm.PollClose())
        std::this_thread::sleep_for(5ms);
    EXPECT_FALSE(m_comm.IsOpen());
    EXPECT_FALSE(m_comm.IsClosing());
    EXPECT_EQ(m_comm.LastCloseOutcome(), Outcome::Drained);
    // The queue's 100 ms and the FIFO's 267 ms at the least.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(366));
}

// A queue that never empties ends at its bound: the queued bytes' time plus a second.
TEST_F(CloseDrainEngineTest, EndsAtTheBound)
{
    UseQueueControl();
    m_queue.SetQueue(480, 0); // half a second of bytes, held
    const auto start = Clock::now();
    EXPECT_EQ(m_comm.CloseDrained(), Outcome::TimedOut);
    const auto took = Clock::now() - start;
    EXPECT_FALSE(m_comm.IsOpen());
    EXPECT_GE(took, std::chrono::milliseconds(1500));
    EXPECT_LT(took, std::chrono::milliseconds(1500) + kSlowdown * 2s);
}

// A second close request, Stop Transmission, or the blocking form's descriptor cut the wait short.
TEST_F(CloseDrainEngineTest, CutShort)
{
    UseQueueControl();
    m_queue.SetQueue(9600, 0); // ten seconds of bytes, held
    ASSERT_EQ(m_comm.BeginClose(), TRUE);
    EXPECT_EQ(m_comm.PollClose(), FALSE);
    EXPECT_EQ(m_comm.BeginClose(), TRUE); // the second request
    EXPECT_EQ(m_comm.PollClose(), TRUE);
    EXPECT_EQ(m_comm.LastCloseOutcome(), Outcome::CutShort);

    UseQueueControl();
    m_queue.SetQueue(9600, 0);
    ASSERT_EQ(m_comm.BeginClose(), TRUE);
    m_comm.StopTransmission();
    EXPECT_EQ(m_comm.PollClose(), TRUE);
    EXPECT_EQ(m_comm.LastCloseOutcome(), Outcome::CutShort);

    UseQueueControl();
    m_queue.SetQueue(9600, 0);
    const int cancel = ::eventfd(0, EFD_CLOEXEC);
    ASSERT_GE(cancel, 0);
    auto ring = std::async(std::launch::async, [cancel] {
        std::this_thread::sleep_for(100ms);
        const std::uint64_t one = 1;
        return ::write(cancel, &one, sizeof one);
    });
    const auto start = Clock::now();
    EXPECT_EQ(m_comm.CloseDrained(cancel), Outcome::CutShort);
    EXPECT_LT(Clock::now() - start, 5s); // far from the bound of eleven seconds
    EXPECT_EQ(ring.get(), 8);
    ::close(cancel);
    EXPECT_FALSE(m_comm.IsOpen());
}

// A close during a file stops the file at once; what the line took drains before the purge.
TEST_F(CloseDrainEngineTest, CloseDuringAFileStopsItFirst)
{
    UseQueueControl();
    ASSERT_EQ(m_comm.StartFileSend(m_dir.Write("f", Pattern(1 << 20))), TRUE);
    ASSERT_FALSE(m_pty.ReadMaster(1024, 5s).empty()); // the file is going out; the master reads no more
    m_queue.SetQueue(9600, 0);
    ASSERT_EQ(m_comm.BeginClose(), TRUE);
    ASSERT_TRUE(PumpUntilEnd(5s)); // the file ended while the port is still open
    EXPECT_TRUE(m_comm.IsOpen());
    EXPECT_EQ(m_comm.LastFileResult()->end, FileSendResult::End::Stopped);
    m_comm.CutCloseShort();
    EXPECT_EQ(m_comm.PollClose(), TRUE);
}

// On a pty the driver cannot tell what is queued: the close does not wait, and what was written stays
// for the master to read, however late.
TEST_F(CloseDrainEngineTest, PtyKeepsWhatWasWritten)
{
    std::size_t queued = 0;
    EXPECT_TRUE(IsPtySlave(m_pty.Slave()));
    EXPECT_EQ(SystemTermiosControl().GetOutputQueue(m_pty.Slave(), queued), ENOTSUP);
    const std::string text = Pattern(8192);
    m_comm.Send(text);
    EXPECT_EQ(m_comm.BeginClose(), FALSE); // closed at once
    EXPECT_FALSE(m_comm.IsOpen());
    EXPECT_TRUE(m_pty.ReadMaster(text.size(), 5s) == text);

    // And the same through the plain close.
    ASSERT_TRUE(m_comm.Configure(Parameter(0)));
    m_comm.Send(text);
    m_comm.SetPortOpen(FALSE);
    EXPECT_TRUE(m_pty.ReadMaster(text.size(), 5s) == text);
}

} // namespace
