// Line settings that Configure gives a pty: what the engine hands to the kernel and what the tty keeps.
#include "comm/CComm.h"
#include "comm/LineReadBack.h"
#include "comm/LineSettingsText.h"
#include "comm/TermiosSpeed.h"
#include "records/CCommParameter.h"
#include "tests/comm/RecordingControl.h"
#include "tests/support/PortParameter.h"
#include "tests/support/PtyPair.h"
#include "tests/support/RecordingTarget.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <ostream>
#include <string>

namespace {

struct SettingsCase {
    int baud;
    int dataBits;
    int parity;
    int stopBits;
    int flow;
    tcflag_t size;
    tcflag_t parityBits; // of PARENB | PARODD | CMSPAR
    bool cstopb;
    bool crtscts;
    bool xonXoff;
};

// "9600 8N1 flow 0": the record of the row, for ctest's listing and failure messages.
void PrintTo(const SettingsCase& c, std::ostream* os)
{
    *os << c.baud << ' ' << c.dataBits << static_cast<char>(c.parity) << c.stopBits << " flow " << c.flow;
}

class CommSettings : public ::testing::TestWithParam<SettingsCase> { };

CCommParameter Parameter(const std::string& port, const SettingsCase& c)
{
    CCommParameter p;
    p.m_strConnector = port;
    p.m_nPort = -1;
    p.m_nBaudRate = c.baud;
    p.m_nDataBits = c.dataBits;
    p.m_nParity = c.parity;
    p.m_nStopBits = c.stopBits;
    p.m_nFlowControl = c.flow;
    return p;
}

TEST_P(CommSettings, KernelGetsTheRecordAndTheTtyKeepsIt)
{
    const SettingsCase& c = GetParam();
    vtest::PtyPair pty;
    ASSERT_TRUE(pty.Ok()) << pty.Error();
    vtest::RecordingControl control;
    CComm comm;
    comm.SetTermiosControl(&control);
    ASSERT_TRUE(comm.Create(nullptr));
    ASSERT_TRUE(comm.Configure(Parameter(pty.SlavePath(), c))) << comm.LastErrorText();

    // Data bits and parity at the seam: a pty forces CS8 and clears PARENB in what it keeps.
    auto set = control.LastSet();
    ASSERT_TRUE(set);
    EXPECT_EQ(set->c_cflag & CSIZE, c.size);
    EXPECT_EQ(set->c_cflag & (PARENB | PARODD | CMSPAR), c.parityBits);
    EXPECT_EQ(control.LastBaud(), static_cast<unsigned>(c.baud));

    termios kept {};
    ASSERT_EQ(tcgetattr(pty.Slave(), &kept), 0);
    EXPECT_EQ((kept.c_cflag & CSTOPB) != 0, c.cstopb);
    EXPECT_EQ((kept.c_cflag & CRTSCTS) != 0, c.crtscts);
    EXPECT_EQ((kept.c_iflag & IXON) != 0, c.xonXoff);
    EXPECT_EQ((kept.c_iflag & IXOFF) != 0, c.xonXoff);
    EXPECT_EQ(kept.c_cc[VSTART], 0x11);
    EXPECT_EQ(kept.c_cc[VSTOP], 0x13);
    // Raw both ways, reads that return at once.
    EXPECT_EQ(kept.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(kept.c_oflag & OPOST, 0u);
    EXPECT_EQ(kept.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | INPCK), 0u);
    EXPECT_EQ(kept.c_cc[VMIN], 0);
    EXPECT_EQ(kept.c_cc[VTIME], 0);
    unsigned speed = 0;
    ASSERT_EQ(TermiosGetSpeed(pty.Slave(), speed), 0);
    EXPECT_EQ(speed, static_cast<unsigned>(c.baud));

    // DTR goes up once the line is set (and read back) and down at close.
    comm.SetPortOpen(FALSE);
    EXPECT_EQ(control.Calls(), (std::vector<std::string> { "get", "set", "get", "dtr+", "dtr-" }));
}

constexpr tcflag_t kNone = 0;
INSTANTIATE_TEST_SUITE_P(Rows, CommSettings,
    ::testing::Values(SettingsCase { 9600, 8, 'N', 1, 0, CS8, kNone, false, false, false },
        SettingsCase { 9600, 7, 'O', 1, 1, CS7, PARENB | PARODD, false, false, true },
        SettingsCase { 19200, 7, 'E', 2, 2, CS7, PARENB, true, true, false },
        SettingsCase { 4800, 6, 'M', 1, 3, CS6, PARENB | PARODD | CMSPAR, false, true, true },
        SettingsCase { 2400, 5, 'S', 2, 0, CS5, PARENB | CMSPAR, true, false, false },
        SettingsCase { 14400, 8, 'N', 1, 2, CS8, kNone, false, true, false },
        SettingsCase { 110, 8, 'E', 2, 7, CS8, PARENB, true, false, false },
        SettingsCase { 38400, 8, 'N', 1, 1, CS8, kNone, false, false, true }),
    // Each row named by its record, "9600baud_8N1_flow0", so a failing row says which one it is.
    [](const ::testing::TestParamInfo<SettingsCase>& row) {
        const SettingsCase& c = row.param;
        return std::to_string(c.baud) + "baud_" + std::to_string(c.dataBits) + static_cast<char>(c.parity)
            + std::to_string(c.stopBits) + "_flow" + std::to_string(c.flow);
    });

TEST(CommSettingsLeftAsRead, UnknownParityLetterAndStopBitsKeepThePortsValues)
{
    vtest::PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    termios before {};
    ASSERT_EQ(tcgetattr(pty.Slave(), &before), 0);
    before.c_cflag |= CSTOPB;
    ASSERT_EQ(tcsetattr(pty.Slave(), TCSANOW, &before), 0);

    vtest::RecordingControl control;
    control.extraCflag = PARENB | PARODD; // what a real UART would have read back
    CComm comm;
    comm.SetTermiosControl(&control);
    CCommParameter p;
    p.m_strConnector = pty.SlavePath();
    p.m_nParity = 'n';
    p.m_nStopBits = 3;
    ASSERT_TRUE(comm.Configure(p)) << comm.LastErrorText();
    EXPECT_EQ(control.LastSet()->c_cflag & (PARENB | PARODD | CMSPAR), tcflag_t(PARENB | PARODD));
    termios kept {};
    ASSERT_EQ(tcgetattr(pty.Slave(), &kept), 0);
    EXPECT_NE(kept.c_cflag & CSTOPB, 0u);
}

// A refused Configure closes the port: an open-looking engine without a watch thread would take the
// window's commands and receive nothing.
TEST(CommSettingsRefused, RecordTheLineCannotCarryLeavesThePortClosed)
{
    struct Bad {
        int baud;
        int dataBits;
    };
    for (Bad bad : { Bad { 9600, 9 }, Bad { 0, 8 }, Bad { -300, 8 }, Bad { 9600, 4 } }) {
        vtest::PtyPair pty;
        ASSERT_TRUE(pty.Ok());
        vtest::RecordingControl control;
        CComm comm;
        comm.SetTermiosControl(&control);
        CCommParameter p;
        p.m_strConnector = pty.SlavePath();
        p.m_nBaudRate = bad.baud;
        p.m_nDataBits = bad.dataBits;
        EXPECT_FALSE(comm.Configure(p)) << bad.baud << " " << bad.dataBits;
        EXPECT_EQ(comm.LastError(), CommError::Settings);
        EXPECT_FALSE(comm.LastErrorText().empty());
        EXPECT_FALSE(comm.IsOpen());
        EXPECT_EQ(control.Calls(), (std::vector<std::string> { "get", "dtr-" }));
    }
}

// A line whose settings call fails, or that reads back another speed, refuses; the port closes.
TEST(CommSettingsRefused, ErrorOrSpeedThatDidNotTakeClosesThePort)
{
    struct Refusing : vtest::RecordingControl {
        int setError = 0;
        unsigned speedKept = 0;
        int SetAttributes(int fd, const termios& tio, unsigned baudRate) override
        {
            int rc = RecordingControl::SetAttributes(fd, tio, baudRate);
            return setError ? setError : rc;
        }
        int GetSpeed(int fd, unsigned& rate) override
        {
            int rc = RecordingControl::GetSpeed(fd, rate);
            if (speedKept)
                rate = speedKept;
            return rc;
        }
    };
    struct Case {
        int setError;
        unsigned speedKept;
        const char* text;
    };
    for (Case c : { Case { EINVAL, 0, "(14400 baud: Invalid argument)" },
             Case { 0, 9600, "(14400 baud; it runs at 9600 baud)" } }) {
        vtest::PtyPair pty;
        ASSERT_TRUE(pty.Ok());
        Refusing control;
        control.setError = c.setError;
        control.speedKept = c.speedKept;
        CComm comm;
        comm.SetTermiosControl(&control);
        CCommParameter p;
        p.m_strConnector = pty.SlavePath();
        p.m_nBaudRate = 14400;
        EXPECT_FALSE(comm.Configure(p));
        EXPECT_EQ(comm.LastError(), CommError::Settings);
        EXPECT_NE(comm.LastErrorText().find(c.text), std::string::npos) << comm.LastErrorText();
        EXPECT_FALSE(comm.IsOpen());
    }
}

// A pty keeps 8 data bits without parity whatever it is given. That connects, every time, with a
// warning that names the fields; before, the second connect on the same line was refused (the C
// library's tcsetattr reported EINVAL when the speed stayed the same) and left a port without a
// watch thread.
TEST(CommSettingsReadBack, FieldsThePtyCannotHoldConnectWithAWarning)
{
    vtest::PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    vtest::RecordingTarget target;
    CComm comm;
    ASSERT_TRUE(comm.Create(&target));
    CCommParameter p = vtest::PortParameter(pty.SlavePath());
    p.m_nBaudRate = 1200;
    p.m_nDataBits = 7;
    p.m_nParity = 'E';
    for (int connect = 0; connect < 3; ++connect) {
        SCOPED_TRACE(connect);
        if (connect == 1)
            comm.SetPortOpen(FALSE); // then Configure on a closed line, then on an open one
        ASSERT_TRUE(comm.Configure(p)) << comm.LastErrorText();
        EXPECT_EQ(comm.ConnectWarnings(),
            (std::vector<std::string> { "Connected, but " + pty.SlavePath()
                + " does not hold every setting: 8 data bits instead of 7 data bits, no parity instead of "
                  "even "
                  "parity." }));
        // The watch thread runs.
        ASSERT_TRUE(pty.WriteMaster("x"));
        auto note = target.Next();
        ASSERT_TRUE(note);
        EXPECT_EQ(comm.ReadAvailable(), "x");
        comm.m_hHandshake.Set();
    }
    // What the line holds gives no warning.
    p.m_nDataBits = 8;
    p.m_nParity = 'N';
    ASSERT_TRUE(comm.Configure(p)) << comm.LastErrorText();
    EXPECT_TRUE(comm.ConnectWarnings().empty());
}

TEST(CommSettingsReadBack, FieldByField)
{
    termios wanted {};
    wanted.c_cflag = CS7 | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;
    wanted.c_iflag = IXON | IXOFF;
    struct Case {
        tcflag_t keptCflag;
        tcflag_t keptIflag;
        unsigned keptBaud;
        bool refused;
        std::string text;
    };
    for (const Case& c : {
             Case { wanted.c_cflag, wanted.c_iflag, 14400, false, "" },
             // Drivers round a custom rate to their divisor; 0 means the speed could not be read.
             Case { wanted.c_cflag, wanted.c_iflag, 14390, false, "" },
             Case { wanted.c_cflag, wanted.c_iflag, 0, false, "" },
             Case { wanted.c_cflag, wanted.c_iflag, 9600, true,
                 "/dev/x: the line refused the settings (14400 baud; it runs at 9600 baud)." },
             // A converter without mark or space parity, then one that keeps nothing of it.
             Case { CS7 | PARENB | PARODD | CSTOPB | CRTSCTS, wanted.c_iflag, 14400, false,
                 "Connected, but /dev/x does not hold every setting: odd parity instead of mark parity." },
             Case { CS8, IXON, 14400, false,
                 "Connected, but /dev/x does not hold every setting: 8 data bits instead of 7 data bits, no "
                 "parity instead of mark parity, 1 stop bit instead of 2 stop bits, no RTS/CTS flow control "
                 "instead of RTS/CTS flow control, XON/XOFF on output only instead of XON/XOFF both ways." },
         }) {
        termios kept {};
        kept.c_cflag = c.keptCflag;
        kept.c_iflag = c.keptIflag;
        LineReadBack result = CompareLineSettings("/dev/x", wanted, 14400, kept, c.keptBaud);
        EXPECT_EQ(result.refused, c.refused) << c.text;
        EXPECT_EQ(result.text, c.text);
    }
}

// On a real UART or converter every flag is kept, so the device itself is read back.
TEST(CommHardware, SettingsOnARealPort)
{
    const char* port = std::getenv("VANTRIX_TEST_PORT");
    if (!port || !*port)
        GTEST_SKIP() << "set VANTRIX_TEST_PORT to a serial device to run this";
    vtest::RecordingControl control;
    CComm comm;
    comm.SetTermiosControl(&control);
    CCommParameter p;
    p.m_strConnector = port;
    p.m_nBaudRate = 14400;
    p.m_nDataBits = 7;
    p.m_nParity = 'E';
    p.m_nStopBits = 2;
    p.m_nFlowControl = 1;
    ASSERT_TRUE(comm.Configure(p)) << comm.LastErrorText();
    int fd = control.lastFd;
    termios kept {};
    ASSERT_EQ(tcgetattr(fd, &kept), 0);
    EXPECT_EQ(kept.c_cflag & CSIZE, tcflag_t(CS7));
    EXPECT_EQ(kept.c_cflag & (PARENB | PARODD | CMSPAR), tcflag_t(PARENB));
    EXPECT_NE(kept.c_cflag & CSTOPB, 0u);
    EXPECT_NE(kept.c_iflag & IXON, 0u);
    unsigned speed = 0;
    ASSERT_EQ(TermiosGetSpeed(fd, speed), 0);
    EXPECT_NEAR(static_cast<double>(speed), 14400.0, 14400.0 * 0.03); // drivers round to their divisor
    int bits = 0;
    if (SystemTermiosControl().GetModemBits(fd, bits) == 0) {
        EXPECT_NE(bits & TIOCM_DTR, 0);
    }
    comm.SetPortOpen(FALSE);
}

TEST(LineSettingsText, TheShortFormOfTheRecord)
{
    struct Row {
        int baud, dataBits, parity, stopBits, flow;
        const char* text;
    } rows[] = {
        { 9600, 8, 'N', 1, 2, "9600 8N1 RTS/CTS" },
        { 1200, 7, 'E', 1, 1, "1200 7E1 Xon/Xoff" },
        { 19200, 8, 'N', 2, 0, "19200 8N2" },
        { 115200, 8, 'M', 1, 3, "115200 8M1 DTR/DSR" },
        { 4800, 8, 'X', 1, 0, "4800 8?1" },
    };
    for (const Row& row : rows) {
        CCommParameter p;
        p.m_nBaudRate = row.baud;
        p.m_nDataBits = row.dataBits;
        p.m_nParity = row.parity;
        p.m_nStopBits = row.stopBits;
        p.m_nFlowControl = row.flow;
        EXPECT_EQ(LineSettingsText(p), row.text);
    }
}

} // namespace
