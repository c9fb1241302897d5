// The watch thread on real ptys: one notification at a time, the handshake, closing at any moment,
// the device going away, and two engines side by side.
#include "comm/CComm.h"
#include "records/CCommParameter.h"
#include "tests/comm/RecordingControl.h"
#include "tests/support/PortParameter.h"
#include "tests/support/PtyPair.h"
#include "tests/support/RecordingTarget.h"

#include <gtest/gtest.h>

#include <future>
#include <sys/resource.h>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Waits until the engine's queue holds count bytes (the watch thread drains the line also while a
// notification is outstanding).
bool WaitForQueued(CComm& comm, std::size_t count, std::chrono::milliseconds timeout = 10s)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    // The unclamped count matters here: GetInputCount stops at 0xFFFF, so a wait for the 1 << 20
    // bytes of ABusyWindowLosesNothing would never be met by it.
    while (comm.GetInputCountFull() < count) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// Members are destroyed in reverse order, so comm goes first, while the target it posts to and the
// pty it has open still exist. Keep comm last.
struct Engine {
    vtest::PtyPair pty;
    vtest::RecordingTarget target;
    CComm comm;

    // The control is only borrowed. A test that passes one declares it before the Engine, so that
    // it outlives comm.
    explicit Engine(ITermiosControl* control = nullptr)
    {
        comm.SetTermiosControl(control);
        comm.Create(&target);
    }
    bool Connect() { return pty.Ok() && comm.Configure(vtest::PortParameter(pty.SlavePath())); }
};

TEST(CommNotify, OneNotificationPerBatchAndEveryByteRead)
{
    Engine e;
    ASSERT_TRUE(e.Connect()) << e.comm.LastErrorText();
    // The length is given because the text holds zero bytes; built from the pointer alone, the
    // string would end after the tenth byte, the \r.
    const std::string data("S  12.5\tg\r\0\0X\0", 14);
    ASSERT_TRUE(e.pty.WriteMaster(data));

    auto first = e.target.Next();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->message, kComMessage);
    EXPECT_EQ(first->lParam, kComRxChar);
    EXPECT_EQ(e.comm.GetLastEvent(), kEventRxChar);
    EXPECT_FALSE(e.comm.m_hHandshake.IsSet());
    // A notification may come while part of the batch is still on its way, so the test waits for
    // all 14 bytes before it counts and reads them.
    ASSERT_TRUE(WaitForQueued(e.comm, data.size()));
    EXPECT_EQ(e.comm.GetInputCount(), data.size());
    EXPECT_EQ(e.comm.ReadAvailable(), data); // zero bytes included
    // Acknowledging comes after the read: the queue is empty and nothing new has arrived, so the
    // watch thread has nothing to tell.
    e.comm.m_hHandshake.Set();
    EXPECT_FALSE(e.target.Next(200ms)) << "no bytes came in after the read";

    // The next bytes are notified normally.
    ASSERT_TRUE(e.pty.WriteMaster("next"));
    auto second = e.target.Next();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->lParam, kComRxChar);
    ASSERT_TRUE(WaitForQueued(e.comm, 4));
    char buf[2];
    // A read shorter than the queue takes from the front and leaves the rest in order: "ne" now,
    // "xt" for the next read.
    EXPECT_EQ(e.comm.ReadBytes(buf, 2), 2);
    EXPECT_EQ(std::string(buf, 2), "ne");
    EXPECT_EQ(e.comm.ReadAvailable(), "xt");
}

TEST(CommNotify, HandshakeHoldsBackTheNextNotification)
{
    Engine e;
    ASSERT_TRUE(e.Connect());
    ASSERT_TRUE(e.pty.WriteMaster("a"));
    ASSERT_TRUE(e.target.Next());
    // While the window has not acknowledged, more bytes only fill the queue.
    ASSERT_TRUE(e.pty.WriteMaster("bcd"));
    // The count is 4 because the unread "a" is still queued in front of "bcd".
    ASSERT_TRUE(WaitForQueued(e.comm, 4));
    EXPECT_FALSE(e.target.Next(200ms));
    // A window that acknowledges without reading is told again about what came in meanwhile.
    e.comm.m_hHandshake.Set();
    auto again = e.target.Next();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->lParam, kComRxChar);
    EXPECT_EQ(e.comm.ReadAvailable(), "abcd");
    e.comm.m_hHandshake.Set();
    e.comm.m_hHandshake.Set(); // setting twice is harmless
    EXPECT_FALSE(e.target.Next(200ms));
}

TEST(CommNotify, ABusyWindowLosesNothing)
{
    Engine e;
    ASSERT_TRUE(e.Connect());
    std::string data(1 << 20, '\0');
    // i * 7 repeats its low byte every 256 positions, and i / 251 shifts the pattern by one every
    // 251. Byte 0 is 0 but byte 256 is (1792 + 1) & 0xFF = 1, so a lost or swapped block shows up
    // in the comparison.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    // A megabyte is more than a pty buffers, so this write can finish only if the watch thread
    // keeps draining the line, although nobody has acknowledged a notification.
    ASSERT_TRUE(e.pty.WriteMaster(data, 30s));
    ASSERT_TRUE(e.target.Next());
    ASSERT_TRUE(WaitForQueued(e.comm, data.size(), 30s));
    // 1 << 20 cut to 16 bits would be 0, which a window would take for an empty queue.
    EXPECT_EQ(e.comm.GetInputCount(), 0xFFFF); // clamped, never a wrapped small count
    EXPECT_EQ(e.comm.GetInputCountFull(), data.size());
    EXPECT_EQ(e.comm.ReadAvailable(), data);
    // The handshake is never set in this test, so the whole megabyte yields a single notification.
    EXPECT_EQ(e.target.All().size(), 1u);
}

TEST(CommNotify, ReceivedCharactersComeBeforeModemAndLineEvents)
{
    vtest::RecordingControl control;
    control.simulateModem = true;
    Engine e(&control);
    ASSERT_TRUE(e.Connect());
    ASSERT_TRUE(e.pty.WriteMaster("1"));
    ASSERT_TRUE(e.target.Next());
    // While that notification is outstanding, bytes arrive and CTS, DSR and the error count change.
    ASSERT_TRUE(e.pty.WriteMaster("2"));
    ASSERT_TRUE(WaitForQueued(e.comm, 2));
    control.modemBits = 0;
    control.frameErrors = 1;
    std::this_thread::sleep_for(300ms); // several modem polls
    EXPECT_EQ(e.target.Pending(), 0u);

    struct Expected {
        std::intptr_t lParam;
        int event;
    };
    // Each Set releases exactly one of the waiting events, in this order. Nothing is read inside
    // the loop, yet kComRxChar comes only once: it is the arrival of "2" that causes it, not the
    // bytes still unread.
    for (Expected want : { Expected { kComRxChar, kEventRxChar }, Expected { kComCts, kEventCts },
             Expected { kComDsr, kEventDsr }, Expected { kComLineError, kEventLineError } }) {
        e.comm.m_hHandshake.Set();
        auto got = e.target.Next();
        ASSERT_TRUE(got);
        EXPECT_EQ(got->lParam, want.lParam);
        EXPECT_EQ(e.comm.GetLastEvent(), want.event);
        EXPECT_EQ(e.target.Pending(), 0u);
    }
    EXPECT_EQ(e.comm.ReadAvailable(), "12");
    e.comm.m_hHandshake.Set();
    EXPECT_FALSE(e.target.Next(200ms));
}

TEST(CommNotify, CloseReleasesAThreadWaitingForItsHandshake)
{
    Engine e;
    ASSERT_TRUE(e.Connect());
    ASSERT_TRUE(e.pty.WriteMaster("x"));
    ASSERT_TRUE(e.target.Next());
    // The close runs on its own thread so that the wait for it can have a limit. The test never
    // sets the handshake, so the close itself has to release the watch thread. The future is
    // declared after e because its destructor waits for the lambda, which uses e.
    auto closing = std::async(std::launch::async, [&] { e.comm.SetPortOpen(FALSE); });
    ASSERT_EQ(closing.wait_for(10s), std::future_status::ready);
    EXPECT_FALSE(e.comm.IsOpen());
    EXPECT_TRUE(e.comm.m_hHandshake.IsSet());
    // Closing discards what was received but not read, here the "x".
    EXPECT_EQ(e.comm.ReadAvailable(), "");
}

TEST(CommNotify, CloseWhileWaitingForAnEventPostsNothing)
{
    Engine e;
    ASSERT_TRUE(e.Connect());
    auto closing = std::async(std::launch::async, [&] { e.comm.SetPortOpen(FALSE); });
    ASSERT_EQ(closing.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(e.target.All().size(), 0u);
    // A closed engine configures again.
    EXPECT_TRUE(e.comm.Configure(vtest::PortParameter(e.pty.SlavePath())));
}

TEST(CommNotify, WithoutTargetNothingIsPostedAndNothingWaits)
{
    vtest::PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    // Create is not called, so the engine has no target.
    CComm comm;
    ASSERT_TRUE(comm.Configure(vtest::PortParameter(pty.SlavePath())));
    ASSERT_TRUE(pty.WriteMaster("ab"));
    ASSERT_TRUE(WaitForQueued(comm, 2));
    // A second write shows that the watch thread did not stop after the first batch to wait for a
    // handshake nobody would set.
    ASSERT_TRUE(pty.WriteMaster("cd"));
    ASSERT_TRUE(WaitForQueued(comm, 4));
    EXPECT_EQ(comm.ReadAvailable(), "abcd");
}

// User plus system time of all threads in the process, so the watch thread's share is included; 1
// s and 250000 µs give 1.25.
double ProcessCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

TEST(CommNotify, DeviceGoneIsToldOnceWithoutSpinning)
{
    Engine e;
    ASSERT_TRUE(e.Connect());
    ASSERT_TRUE(e.pty.WriteMaster("last words"));
    // All ten bytes must be in the engine's queue before the master closes, so the result does not
    // depend on what the kernel does with unread bytes at a hang-up.
    ASSERT_TRUE(WaitForQueued(e.comm, 10));
    e.pty.CloseMaster();

    auto first = e.target.Next();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->lParam, kComRxChar);
    EXPECT_EQ(e.comm.ReadAvailable(), "last words");
    e.comm.m_hHandshake.Set();
    auto lost = e.target.Next();
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->lParam, kComConnectionLost);
    // The loss must not share the kComRxChar bit, or code that tests for that bit would take it
    // for received data.
    EXPECT_EQ(lost->lParam & kComRxChar, 0);
    EXPECT_EQ(e.comm.GetLastEvent(), kEventConnectionLost);
    EXPECT_TRUE(e.comm.IsConnectionLost());
    // Losing the device does not close the port; that, and clearing the lost state, is left to
    // SetPortOpen(FALSE) below.
    EXPECT_TRUE(e.comm.IsOpen());
    e.comm.m_hHandshake.Set();

    double before = ProcessCpuSeconds();
    std::this_thread::sleep_for(1s);
    double used = ProcessCpuSeconds() - before;
    RecordProperty("cpu_seconds_after_loss", std::to_string(used));
    // A hung-up descriptor polls as ready at once, so a loop that kept polling it would use close
    // to the full second of CPU time, well above this limit.
    EXPECT_LT(used, 0.25) << "the watch thread spins after the device went away";
    EXPECT_EQ(e.target.Pending(), 0u);
    e.comm.Send("into the void"); // returns, nothing crashes
    EXPECT_TRUE(e.comm.WriteByte('x'));

    e.comm.SetPortOpen(FALSE);
    EXPECT_FALSE(e.comm.IsConnectionLost());
    // The device is back (a new pty stands for it): the same engine connects again.
    vtest::PtyPair back;
    ASSERT_TRUE(back.Ok());
    ASSERT_TRUE(e.comm.Configure(vtest::PortParameter(back.SlavePath()))) << e.comm.LastErrorText();
    ASSERT_TRUE(back.WriteMaster("hello"));
    auto again = e.target.Next();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->lParam, kComRxChar);
    ASSERT_TRUE(WaitForQueued(e.comm, 5));
    EXPECT_EQ(e.comm.ReadAvailable(), "hello");
}

TEST(CommNotify, TwoEnginesKeepToThemselves)
{
    Engine a;
    Engine b;
    ASSERT_TRUE(a.Connect());
    ASSERT_TRUE(b.Connect());
    ASSERT_TRUE(a.pty.WriteMaster("to a"));
    ASSERT_TRUE(b.pty.WriteMaster("to b"));
    auto fromA = a.target.Next();
    auto fromB = b.target.Next();
    ASSERT_TRUE(fromA && fromB);
    // wParam tells the receiver which engine a notification comes from.
    EXPECT_NE(fromA->wParam, fromB->wParam);
    ASSERT_TRUE(WaitForQueued(a.comm, 4));
    ASSERT_TRUE(WaitForQueued(b.comm, 4));
    EXPECT_EQ(a.comm.ReadAvailable(), "to a");
    EXPECT_EQ(b.comm.ReadAvailable(), "to b");
    a.comm.m_hHandshake.Set();
    b.comm.m_hHandshake.Set();

    // One closes; the other keeps receiving and is told as before.
    a.comm.SetPortOpen(FALSE);
    ASSERT_TRUE(b.pty.WriteMaster("still here"));
    auto more = b.target.Next();
    ASSERT_TRUE(more);
    EXPECT_EQ(more->lParam, kComRxChar);
    ASSERT_TRUE(WaitForQueued(b.comm, 10));
    EXPECT_EQ(b.comm.ReadAvailable(), "still here");
    // All() counts from the start, so the one entry is "to a": neither the close nor the other
    // engine's traffic added to it.
    EXPECT_EQ(a.target.All().size(), 1u);
}

} // namespace
