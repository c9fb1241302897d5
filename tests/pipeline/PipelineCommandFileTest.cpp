// Command-file answers: one line per received line end, delay lines waited out without blocking the
// window (through its timer) or by blocking it (without one), the line order kept either way.
#include "tests/pipeline/PipelineHarness.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using ptest::Window;

namespace {

class CommandFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_path = ::testing::TempDir() + "commands-" + std::to_string(::getpid()) + ".txt";
    }
    void TearDown() override { std::filesystem::remove(m_path); }

    void Open(Window& w, const char* lines)
    {
        std::ofstream(m_path, std::ios::binary) << lines;
        ASSERT_TRUE(w.m_commandFile.Open(m_path));
        w.m_terminal.m_bReceiveCrLf = TRUE;
    }

    std::string m_path;
};

TEST_F(CommandFile, DelayLineWaitsOnTheWindowsTimerAndKeepsTheOrder)
{
    Window w;
    Open(w, "D500\nMEAS?\nSTATUS?\n");

    w.Notify({ "1\r" });
    ASSERT_EQ(w.m_rec.m_timers.size(), 1u);
    EXPECT_EQ(w.m_rec.m_timers[0].first, 500u);
    EXPECT_TRUE(w.m_rec.m_sent.empty());
    EXPECT_EQ(w.m_port.m_nHandshakes, 1); // the window goes on while the delay runs

    // A line end during the delay waits for its line, which comes after the delayed one.
    w.Notify({ "2\r" });
    EXPECT_EQ(w.m_rec.Joined(), "1\r\n2\r\n");
    EXPECT_TRUE(w.m_rec.m_sent.empty());

    ASSERT_TRUE(w.m_rec.FireTimer());
    EXPECT_EQ(w.m_rec.m_sent, (std::vector<CString> { "MEAS?\r", "STATUS?\r" }));

    // At the end of the file every line end sends the line end alone.
    w.Notify({ "3\r4\r" });
    EXPECT_EQ(w.m_rec.m_sent, (std::vector<CString> { "MEAS?\r", "STATUS?\r", "\r", "\r" }));
}

TEST_F(CommandFile, WithoutATimerTheDelayBlocks)
{
    Window w;
    w.m_rec.m_bTimer = false;
    Open(w, "D 300\nMEAS?\nSTATUS?\n");
    const auto start = std::chrono::steady_clock::now();
    w.Notify({ "1\r" });
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
    w.Notify({ "2\r3\r" });
    EXPECT_EQ(w.m_rec.m_sent, (std::vector<CString> { "MEAS?\r", "STATUS?\r", "\r" }));
}

TEST_F(CommandFile, LinesAreSentAsReadWithTheTransmitLineEnd)
{
    Window w;
    Open(w, "DX\nD100\n<STX>R\r\n\nlast");
    w.m_terminal.m_bTransmitCrLf = TRUE;
    // "DX" is a delay line without a number (0 ms); the line after a delay line is sent even when
    // it starts with D. Names of control codes stay as they are; CR LF and LF both end a line.
    w.Notify({ "a\r" });
    ASSERT_TRUE(w.m_rec.FireTimer());
    EXPECT_EQ(w.m_rec.m_timers.size(), 0u);
    EXPECT_EQ(w.m_rec.m_sent, (std::vector<CString> { "D100\r\n" }));
    w.Notify({ "b\rc\rd\re\r" });
    EXPECT_EQ(
        w.m_rec.m_sent, (std::vector<CString> { "D100\r\n", "<STX>R\r\n", "\r\n", "last\r\n", "\r\n" }));
}

TEST_F(CommandFile, RegisteredLineEndsAnswerOnlyWhenTheOutputEndsALine)
{
    Window w;
    Open(w, "A\nB\nC\n");
    w.Register("", { { "S<CR>", { "SkipCharacters(1)" } }, { "T<CR>", { "RemoveCharacters(1, 9)" } } });
    // T's sequence removes the end character: its string gives no line end and no answer; an
    // unselected string still ends with its CR and answers.
    w.Notify({ "S1\rT2\rX3\r" });
    EXPECT_EQ(w.m_rec.m_sent, (std::vector<CString> { "A\r", "B\r" }));
}

TEST_F(CommandFile, ALineWhoseSendingRunsTheEventLoopKeepsTheReceivedOrder)
{
    // Sending a line may run the window's event loop (the serial number dialog of "^$S"), which
    // delivers the next notification while the pass that sent the line still holds bytes.
    Window w;
    Open(w, "N^$S1^$S\nX\nY\n");
    w.m_rec.m_onSend = [&w] {
        if (w.m_rec.m_sent.size() == 1) {
            w.m_port.m_blocks.push_back("C\r");
            w.m_pipeline.OnComMessage(0, kComRxChar);
        }
    };
    w.Notify({ "A\rB\r" });
    EXPECT_EQ(w.m_rec.Joined(), "A\r\nB\r\nC\r\n");
    EXPECT_EQ(w.m_rec.m_sent, (std::vector<CString> { "N^$S1^$S\r", "X\r", "Y\r" }));
    EXPECT_EQ(w.m_port.m_nHandshakes, 2);
}

TEST_F(CommandFile, ADelayThatOutlivesItsFileOrItsPipelineSendsNothing)
{
    Window w;
    Open(w, "D10\nMEAS?\n");
    w.Notify({ "1\r2\r" });
    w.m_commandFile.Close();
    ASSERT_TRUE(w.m_rec.FireTimer());
    EXPECT_TRUE(w.m_rec.m_sent.empty());

    std::function<void()> late;
    {
        Window gone;
        Open(gone, "D10\nMEAS?\n");
        gone.Notify({ "1\r" });
        ASSERT_EQ(gone.m_rec.m_timers.size(), 1u);
        late = std::move(gone.m_rec.m_timers[0].second);
    }
    late(); // the window is gone: nothing happens
}

} // namespace
