// vantrix-cli simulate end to end, with the engine on the other side of its pty.
#include "cli/Simulator.h"
#include "cli/Notation.h"
#include "comm/CComm.h"
#include "tests/support/PortParameter.h"
#include "tests/support/RecordingTarget.h"
#include "tests/support/SimulatorProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

// The window's side: acknowledge every notification and collect what came in.
std::string ReceiveUntil(
    CComm& comm, vtest::RecordingTarget& target, std::size_t count, std::chrono::milliseconds timeout = 20s)
{
    // Returns whatever arrived by the deadline: fewer than count bytes on a timeout, or more when
    // the last read brings extra. Callers therefore compare the result themselves.
    std::string got;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
        // Waiting in slices of 500 ms lets the loop look at the deadline again while the line is
        // silent.
        auto note = target.Next(500ms);
        if (!note)
            continue;
        if ((note->lParam & kComRxChar) && comm.GetLastEvent() == kEventRxChar && comm.GetInputCount() >= 1)
            got += comm.ReadAvailable();
        // Set follows the read, and also follows notifications that brought no data.
        comm.m_hHandshake.Set();
    }
    return got;
}

std::string TempPath(const char* name)
{
    // The process id keeps test programs that run at the same time from sharing a file.
    return "/tmp/vantrix-" + std::to_string(::getpid()) + "-" + name;
}

TEST(SimulatorHelpers, NotationAnswersAndFlood)
{
    EXPECT_EQ(cli::DecodeNotation("S<SPC>1<HT>g<CR><LF>"), "S 1\tg\r\n");
    // The length 4 is needed: without it the string would end at the first NUL, after "a".
    EXPECT_EQ(cli::DecodeNotation("a<NUL>b<NUL>"), std::string("a\0b\0", 4));
    std::string request;
    std::string reply;
    // The split is at the first "=" that has at least one character before it, so later ones
    // belong to the reply. "==x" gives "=" and "x", while "=x" has no request and is refused. The
    // notation is still undecoded here.
    ASSERT_TRUE(cli::SplitAnswer("P<CR>=W=1", request, reply));
    EXPECT_EQ(request, "P<CR>");
    EXPECT_EQ(reply, "W=1");
    EXPECT_TRUE(cli::SplitAnswer("==x", request, reply)); // a request may be "="
    EXPECT_EQ(request, "=");
    EXPECT_FALSE(cli::SplitAnswer("P<CR>", request, reply));
    EXPECT_FALSE(cli::SplitAnswer("=x", request, reply));

    // 1000 is no multiple of the 17-byte line: 58 lines make 986 bytes, and the last line is cut
    // after 14.
    std::string flood = cli::FloodText(1000);
    EXPECT_EQ(flood.size(), 1000u);
    EXPECT_EQ(flood.substr(0, 17), cli::FloodLine(0));
    EXPECT_EQ(cli::FloodLine(3).size(), 17u);
    EXPECT_EQ(cli::FloodLine(3).substr(13), " g\r\n");
}

TEST(Simulator, RoundsBeforeTheOpenAnswersAndRecord)
{
    std::string record = TempPath("record");
    std::string link = TempPath("link");
    vtest::SimulatorProcess sim(VANTRIX_CLI_PATH,
        { "--send", "S  12.5<HT>g<CR>", "--send", "<NUL>", "--repeat", "3", "--interval", "20", "--answer",
            "P<CR>=W 1.0 g<CR><LF>", "--record", record, "--link", link, "--linger", "1500" });
    ASSERT_TRUE(sim.Ok());
    EXPECT_EQ(fs::read_symlink(link), sim.SlavePath());
    // Three rounds 20 ms apart need far less than 300 ms.
    std::this_thread::sleep_for(300ms); // all three rounds go out before anyone opens the slave

    vtest::RecordingTarget target;
    CComm comm;
    comm.Create(&target);
    ASSERT_TRUE(comm.Configure(vtest::PortParameter(link))) << comm.LastErrorText();
    // One round is both --send texts in turn, 10 bytes and a NUL, so 33 bytes are expected. The
    // NUL is added as a char because a literal would end there.
    const std::string round = std::string("S  12.5\tg\r") + '\0';
    EXPECT_EQ(ReceiveUntil(comm, target, 3 * round.size()), round + round + round);

    // The stray "x" must not hide the request behind it, and the record must keep it.
    comm.Send("xP\r");
    EXPECT_EQ(ReceiveUntil(comm, target, 9), "W 1.0 g\r\n");
    comm.SetPortOpen(FALSE);

    // The record is read only after the simulator has exited, when nothing more can be written to
    // it.
    EXPECT_EQ(sim.Wait(20s), 0);
    std::ifstream in(record, std::ios::binary);
    std::stringstream recorded;
    recorded << in.rdbuf();
    EXPECT_EQ(recorded.str(), "xP\r");
    EXPECT_FALSE(fs::is_symlink(link)) << "the link goes with the simulator";
    fs::remove(record);
}

TEST(Simulator, FloodArrivesWholeThroughTheEngine)
{
    // 17647 whole lines make 299999 bytes, so the flood ends one byte into the next line.
    constexpr std::size_t kBytes = 300000;
    vtest::SimulatorProcess sim(VANTRIX_CLI_PATH, { "--flood", std::to_string(kBytes), "--linger", "300" });
    ASSERT_TRUE(sim.Ok());
    vtest::RecordingTarget target;
    CComm comm;
    comm.Create(&target);
    ASSERT_TRUE(comm.Configure(vtest::PortParameter(sim.SlavePath()))) << comm.LastErrorText();
    std::string got = ReceiveUntil(comm, target, kBytes, 60s);
    EXPECT_EQ(got.size(), kBytes);
    // Comparing inside EXPECT_TRUE keeps a failure from printing both 300000-byte strings.
    EXPECT_TRUE(got == cli::FloodText(kBytes));
    EXPECT_EQ(sim.Wait(20s), 0);
}

TEST(Simulator, RepeatZeroSendsUntilStopped)
{
    vtest::SimulatorProcess sim(
        VANTRIX_CLI_PATH, { "--send", "ping<CR>", "--repeat", "0", "--interval", "1" });
    ASSERT_TRUE(sim.Ok());
    vtest::RecordingTarget target;
    CComm comm;
    comm.Create(&target);
    ASSERT_TRUE(comm.Configure(vtest::PortParameter(sim.SlavePath()))) << comm.LastErrorText();
    // Far more rounds than any count would give by default.
    std::string expected;
    for (int i = 0; i < 200; ++i)
        expected += "ping\r";
    const std::string got = ReceiveUntil(comm, target, expected.size());
    // The simulator keeps sending, so more than the expected 1000 bytes may arrive and only the
    // beginning is compared.
    ASSERT_GE(got.size(), expected.size());
    EXPECT_EQ(got.substr(0, expected.size()), expected);
    sim.Signal(SIGTERM);
    EXPECT_EQ(sim.Wait(10s), 0);
}

TEST(Simulator, StopsCleanlyOnSignals)
{
    for (int sig : { SIGTERM, SIGINT }) {
        std::string link = TempPath("stop-link");
        vtest::SimulatorProcess sim(
            VANTRIX_CLI_PATH, { "--send", "ping<CR>", "--repeat", "0", "--interval", "10", "--link", link });
        ASSERT_TRUE(sim.Ok());
        // At 10 ms between rounds, the signal comes while the simulator is busy sending.
        std::this_thread::sleep_for(100ms);
        sim.Signal(sig);
        EXPECT_EQ(sim.Wait(10s), 0);
        EXPECT_FALSE(fs::is_symlink(link));
    }
    // Whoever reads the path may stop the simulator at once: the handlers are in place by then.
    for (int i = 0; i < 20; ++i) {
        // There is no pause between Ok and the signal. A process without its handler yet would be
        // killed by SIGTERM and leave the link behind; twenty rounds give such a race more chances
        // to show.
        std::string link = TempPath("early-stop-link");
        vtest::SimulatorProcess sim(VANTRIX_CLI_PATH, { "--link", link });
        ASSERT_TRUE(sim.Ok());
        sim.Signal(SIGTERM);
        ASSERT_EQ(sim.Wait(10s), 0) << "round " << i;
        EXPECT_FALSE(fs::is_symlink(link));
    }
}

TEST(Simulator, ARecordThatCannotBeWrittenEndsWithAnError)
{
    // Linux lets /dev/full be opened but fails writes to it with "no space left", so the simulator
    // starts normally and fails only once data arrives. Its exit status is then 3, unlike the 1
    // for a malformed argument.
    vtest::SimulatorProcess sim(VANTRIX_CLI_PATH, { "--record", "/dev/full" });
    ASSERT_TRUE(sim.Ok());
    vtest::RecordingTarget target;
    CComm comm;
    comm.Create(&target);
    ASSERT_TRUE(comm.Configure(vtest::PortParameter(sim.SlavePath()))) << comm.LastErrorText();
    comm.Send("lost");
    EXPECT_EQ(sim.Wait(20s), 3);
}

TEST(Simulator, RefusesAMalformedAnswer)
{
    // The text has no "=", so there is no request to split off. The simulator ends with status 1
    // and never becomes ready.
    vtest::SimulatorProcess sim(VANTRIX_CLI_PATH, { "--answer", "no-equals-sign" });
    EXPECT_FALSE(sim.Ok());
    EXPECT_EQ(sim.Wait(10s), 1);
}

} // namespace
