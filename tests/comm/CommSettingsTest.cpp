// Line settings that Configure gives a pty: what the engine hands to the kernel and what the tty keeps.
#include "comm/CComm.h"
#include "comm/TermiosSpeed.h"
#include "records/CCommParameter.h"
#include "tests/comm/RecordingControl.h"
#include "tests/support/PtyPair.h"

#include <gtest/gtest.h>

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

    // DTR goes up once the line is set and down at close.
    comm.SetPortOpen(FALSE);
    EXPECT_EQ(control.Calls(), (std::vector<std::string> { "get", "set", "dtr+", "dtr-" }));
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

TEST(CommSettingsRefused, PortStaysOpenWithoutWatchThreadOrDtr)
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
        EXPECT_TRUE(comm.IsOpen());
        EXPECT_EQ(control.Calls(), (std::vector<std::string> { "get" }));
        comm.SetPortOpen(FALSE);
        EXPECT_FALSE(comm.IsOpen());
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

} // namespace
