// Typed characters and command strings with their special commands, on a real pty.
#include "comm/CCommandFile.h"
#include "records/CTerminalParameter.h"
#include "records/DriverDirectory.h"
#include "tests/comm/MasterReader.h"
#include "tests/comm/TransmitFixture.h"

#include <cstdlib>

namespace {

using namespace vtest;

class CommandTest : public TransmitFixture {
protected:
    void SetUp() override
    {
        TransmitFixture::SetUp();
        if (std::getenv("VANTRIX_DRIVER_DIR"))
            GTEST_SKIP() << "VANTRIX_DRIVER_DIR overrides the driver directory of the test";
        SetDriverDirectoryOverride(m_dir.Path());
        m_comm.SetCommandFile(&m_commandFile);
    }
    void TearDown() override { SetDriverDirectoryOverride(""); }

    CCommandFile m_commandFile;
};

TEST_F(CommandTest, FileBetweenMarksFollowsTheTextBefore)
{
    std::string content = Pattern(5000);
    std::string path = m_dir.Write("test.txt", content);
    EXPECT_EQ(m_comm.SendCommand("AB^$F" + path + "^$F"), TRUE);
    EXPECT_TRUE(m_comm.IsSendingFile());
    MasterReader reader(m_pty.Master());
    ASSERT_TRUE(PumpUntilEnd());
    ASSERT_TRUE(reader.WaitFor(2 + content.size()));
    reader.WaitQuiet();
    EXPECT_EQ(reader.Data(), "AB" + content);
    EXPECT_FALSE(m_comm.IsSendingFile());
}

TEST_F(CommandTest, SerialNumberGoesOutAsS3Record)
{
    m_serial.m_answer = 1234;
    EXPECT_EQ(m_comm.SendCommand("X^$S0x1F00^$S"), TRUE);
    EXPECT_EQ(m_serial.m_nAsked, 1);
    EXPECT_EQ(m_pty.ReadMaster(23), "XS30900001F00000004D201");
    EXPECT_EQ(m_pty.ReadMasterAvailable(100ms), "");
}

TEST_F(CommandTest, CommandFileWinsAndDiscardsTheTextBeforeIt)
{
    m_dir.Write("cmd.txt", "first line\r\n");
    std::string never = m_dir.Write("a.txt", "never sent");
    EXPECT_EQ(m_comm.SendCommand("A^$Fa.txt^$FB^$Ecmd.txt^$EC"), TRUE);
    EXPECT_FALSE(m_comm.IsSendingFile());
    EXPECT_TRUE(m_commandFile.IsOpen());
    EXPECT_EQ(m_commandFile.Path(), m_dir.Path() + "/cmd.txt");
    EXPECT_EQ(m_commandFile.ReadLine(), "first line");
    EXPECT_EQ(m_pty.ReadMasterAvailable(1s, 150ms), "C");
}

TEST_F(CommandTest, MissingCommandFileStaysClosed)
{
    EXPECT_EQ(m_comm.SendCommand("^$Enone.txt^$Eok"), TRUE);
    EXPECT_FALSE(m_commandFile.IsOpen());
    EXPECT_EQ(m_pty.ReadMasterAvailable(1s, 150ms), "ok");
}

TEST_F(CommandTest, CancelledSerialNumberAbandonsTheRest)
{
    std::string path = m_dir.Write("f", "file");
    EXPECT_EQ(m_comm.SendCommand("1^$S5^$S2^$F" + path + "^$F"), TRUE);
    EXPECT_EQ(m_serial.m_nAsked, 1);
    EXPECT_FALSE(m_comm.IsSendingFile());
    EXPECT_EQ(m_pty.ReadMasterAvailable(1s, 150ms), "1");
}

TEST_F(CommandTest, SegmentsRunInOrderOfTheirPlace)
{
    m_serial.m_answer = 7;
    // "^$S" first, then the empty "^$F" starts nothing and the rest goes on.
    EXPECT_EQ(m_comm.SendCommand("a^$S16^$Sb^$F^$Fc\r"), TRUE);
    EXPECT_FALSE(m_comm.IsSendingFile());
    EXPECT_EQ(m_pty.ReadMasterAvailable(1s, 150ms),
        "aS3090000001000000007DF"
        "bc\r");
}

// A special command without its second mark is no special command: the string goes out once, as it
// stands, and no file, dialog or command file is started.
TEST_F(CommandTest, MarkWithoutPartnerIsPlainText)
{
    std::string path = m_dir.Write("x.txt", "file content");
    m_dir.Write("cmd.txt", "line");
    m_serial.m_answer = 1;
    const std::string cases[] = {
        "AB^$F" + path, "X^$S12\r", "Q^$Ecmd.txt", "^$E",
        "A^$S1^$F" + path + "^$F", // "^$S" stands first and has no partner
        "A^$F" + path + "^$FB^$Ecmd.txt", // "^$E" wins, and has no partner
    };
    for (const std::string& command : cases) {
        SCOPED_TRACE(command);
        EXPECT_EQ(m_comm.SendCommand(command), TRUE);
        EXPECT_FALSE(m_comm.IsSendingFile());
        EXPECT_EQ(m_pty.ReadMasterAvailable(1s, 150ms), command);
    }
    EXPECT_EQ(m_serial.m_nAsked, 0);
    EXPECT_FALSE(m_commandFile.IsOpen());
    EXPECT_EQ(m_target.Pending(), 0u);
}

TEST_F(CommandTest, TypedCharactersExpandAndEcho)
{
    CTerminalParameter terminal;
    terminal.m_bTransmitCrLf = TRUE;
    terminal.m_bLocalEcho = TRUE;
    m_comm.SetTerminal(&terminal);
    for (char c : std::string("ok\r"))
        EXPECT_EQ(m_comm.OnChar(static_cast<unsigned char>(c)), TRUE);
    EXPECT_EQ(m_pty.ReadMasterAvailable(1s, 150ms), "ok\r\n");
    EXPECT_EQ(m_echo.m_text, "ok\r\n");

    terminal.m_bTransmitCrLf = FALSE;
    terminal.m_bLocalEcho = FALSE;
    m_comm.OnChar('\r');
    m_comm.OnChar(0xE9); // any byte value
    EXPECT_EQ(m_pty.ReadMasterAvailable(1s, 150ms), "\r\xE9");
    EXPECT_EQ(m_echo.m_text, "ok\r\n");

    m_comm.SetPortOpen(FALSE);
    EXPECT_EQ(m_comm.OnChar('z'), TRUE); // a closed port takes nothing and loses nothing of the window's
    EXPECT_EQ(m_echo.m_text, "ok\r\n");
}

// While a file goes out, typed characters and command strings wait and follow it in order, unexpanded,
// without echo and without their special commands.
TEST_F(CommandTest, OutputDuringAFileFollowsIt)
{
    CTerminalParameter terminal;
    terminal.m_bTransmitCrLf = TRUE;
    terminal.m_bLocalEcho = TRUE;
    m_comm.SetTerminal(&terminal);
    m_serial.m_answer = 5;
    std::string content = Pattern(300000); // more than the pty holds: the file is still going out
    std::string path = m_dir.Write("big.bin", content);
    m_dir.Write("cmd.txt", "line");

    EXPECT_EQ(m_comm.SendCommand("<^$F" + path + "^$F>^$S1^$S"), TRUE);
    ASSERT_TRUE(m_comm.IsSendingFile());
    for (char c : std::string("hi\r"))
        m_comm.OnChar(static_cast<unsigned char>(c));
    m_comm.SendCommand("^$Ecmd.txt^$E^$F" + path + "^$F");
    EXPECT_EQ(m_comm.StartFileSend(path), FALSE); // one transmission at a time

    MasterReader reader(m_pty.Master());
    ASSERT_TRUE(PumpUntilEnd());
    std::string tail = ">^$S1^$Shi\r^$Ecmd.txt^$E^$F" + path + "^$F";
    ASSERT_TRUE(reader.WaitFor(1 + content.size() + tail.size()));
    reader.WaitQuiet();
    EXPECT_TRUE(reader.Data() == "<" + content + tail) << "received " << reader.Size() << " bytes";
    EXPECT_EQ(m_echo.m_text, "");
    EXPECT_EQ(m_serial.m_nAsked, 0);
    EXPECT_FALSE(m_commandFile.IsOpen());
    EXPECT_EQ(m_nEnds, 1);
}

} // namespace
