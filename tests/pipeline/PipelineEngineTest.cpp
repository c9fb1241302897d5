// The pipeline on the real engine and a real pty: every byte of a flood larger than one slice arrives,
// through notifications and the pipeline's own turns, with the handshake given for every notification.
#include "comm/CComm.h"
#include "pipeline/CCommPipelinePort.h"
#include "records/CCommParameter.h"
#include "tests/pipeline/PipelineHarness.h"
#include "tests/support/PtyPair.h"
#include "tests/support/RecordingTarget.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace std::chrono_literals;

struct EngineWindow {
    vtest::PtyPair pty;
    vtest::RecordingTarget target;
    CComm comm;
    CCommPipelinePort port { comm };
    CScript script;
    CTerminalParameter terminal;
    CDriverParameter driver;
    ptest::BlockPort unused;
    ptest::Recorder rec { unused };
    CReceivePipeline pipeline { script, terminal, driver, port, rec };

    EngineWindow()
    {
        terminal.m_bReceiveCrLf = FALSE;
        comm.Create(&target);
    }
    bool Connect()
    {
        CCommParameter p;
        p.m_strConnector = pty.SlavePath();
        p.m_nPort = -1;
        p.m_nFlowControl = 0;
        return pty.Ok() && comm.Configure(p);
    }
    // The window's event loop: notifications first, then the pipeline's own turns, until `count`
    // bytes were counted or nothing more happens for a while.
    void RunUntil(std::size_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (pipeline.m_nTotalBytes < count && std::chrono::steady_clock::now() < deadline) {
            if (auto note = target.Next(20ms)) {
                pipeline.OnComMessage(note->wParam, note->lParam);
                ++notifications;
            }
            while (rec.FireTimer()) { }
        }
    }
    int notifications = 0;
};

TEST(PipelineEngine, AFloodLargerThanASliceArrivesWhole)
{
    EngineWindow w;
    ASSERT_TRUE(w.Connect()) << w.comm.LastErrorText();
    std::string flood;
    for (int i = 0; flood.size() < 3 * CReceivePipeline::kBytesPerTurn; ++i)
        flood += "S " + std::to_string(i) + "\r\n";
    ASSERT_TRUE(w.pty.WriteMaster(flood, 30s));
    // Everything waits in the engine before the first notification is handled: one notification
    // stands for all of it, and the pipeline takes the rest up in its own turns.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (w.comm.GetInputCountFull() < flood.size() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(2ms);
    w.RunUntil(flood.size());
    EXPECT_EQ(w.pipeline.m_nTotalBytes, flood.size());
    EXPECT_EQ(w.rec.Joined(), flood);
    EXPECT_GE(w.notifications, 1);
    // Notifications still on their way find nothing more and are acknowledged all the same.
    while (auto note = w.target.Next(200ms))
        w.pipeline.OnComMessage(note->wParam, note->lParam);
    EXPECT_TRUE(w.comm.m_hHandshake.IsSet());
    EXPECT_EQ(w.pipeline.m_nTotalBytes, flood.size());
    w.comm.SetPortOpen(FALSE);
}

TEST(PipelineEngine, BytesThatArriveWhileALineIsHandledAreNotifiedAgain)
{
    EngineWindow w;
    ASSERT_TRUE(w.Connect()) << w.comm.LastErrorText();
    std::string sent;
    for (int i = 0; i < 50; ++i) {
        const std::string line = "S " + std::to_string(i) + "\r\n";
        ASSERT_TRUE(w.pty.WriteMaster(line));
        sent += line;
        // Half the lines go out while a notification may be waiting for its handshake.
        if (i % 2 == 0)
            w.RunUntil(sent.size());
    }
    w.RunUntil(sent.size());
    EXPECT_EQ(w.rec.Joined(), sent);
    w.comm.SetPortOpen(FALSE);
}

} // namespace
