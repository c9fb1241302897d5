// The terminal set-up of an engine with a control: the fourteen settings in their order and with their
// values, whether or not the port opened, and the local echo shown on the control.
#include "comm/CComm.h"
#include "comm/TerminalControl.h"
#include "records/CCommParameter.h"
#include "records/CTerminalParameter.h"
#include "tests/support/PtyPair.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records every setting as "id:value" (texts in quotes) and the echoed texts.
struct RecordingTerminal : ITerminalControl {
    BOOL SetProperty(DISPID id, const CPropertyValue& value) override
    {
        settings.push_back(std::to_string(id) + ":"
            + (value.vt == VarType::Bstr ? "\"" + value.bstrVal + "\"" : std::to_string(value.lVal)));
        types.push_back(value.vt);
        return TRUE;
    }
    void Echo(const CString& text) override { echoed += text; }
    std::vector<std::string> settings;
    std::vector<VarType> types;
    std::string echoed;
};

TEST(CommSetupTerminal, DefaultRecordGivesTheFourteenSettingsInOrderEvenWhenThePortStaysClosed)
{
    RecordingTerminal control;
    CComm comm;
    ASSERT_TRUE(comm.Create(nullptr, &control));
    EXPECT_EQ(comm.GetControl(), &control);
    // The default communication record names no connector: the port stays closed.
    EXPECT_FALSE(comm.SetupTerminal(CCommParameter {}, CTerminalParameter {}));
    const std::vector<std::string> expected { "37:0", "39:3", "36:2", "63:2", "27:24", "26:80", "38:1",
        "43:20", "69:0", "62:0", "28:\"Fixedsys\"", "33:0", "32:7", "34:\"\x1b[2J\"" };
    EXPECT_EQ(control.settings, expected);
    using VT = VarType;
    const std::vector<VarType> types { VT::I4, VT::I4, VT::I4, VT::I4, VT::I2, VT::I2, VT::Bool, VT::I2,
        VT::Bool, VT::I4, VT::Bstr, VT::I4, VT::I4, VT::Bstr };
    EXPECT_EQ(control.types, types);
}

TEST(CommSetupTerminal, RecordValuesReachTheControlAndTheEchoIsShownOnIt)
{
    vtest::PtyPair pty;
    ASSERT_TRUE(pty.Ok()) << pty.Error();
    RecordingTerminal control;
    CComm comm;
    ASSERT_TRUE(comm.Create(nullptr, &control));
    CCommParameter line;
    line.m_strConnector = pty.SlavePath();
    line.m_nFlowControl = 0;
    CTerminalParameter terminal;
    terminal.m_nEmulation = 3;
    terminal.m_nRows = 30;
    terminal.m_nColumns = 132;
    terminal.m_bScrollBar = FALSE;
    terminal.m_bLocalEcho = TRUE;
    terminal.m_bBlockCursor = TRUE;
    terminal.m_bTransmitCrLf = TRUE;
    ASSERT_TRUE(comm.SetupTerminal(line, terminal)) << comm.LastErrorText();
    EXPECT_EQ(control.settings[2], "36:3");
    EXPECT_EQ(control.settings[3], "63:3");
    EXPECT_EQ(control.settings[4], "27:30");
    EXPECT_EQ(control.settings[5], "26:132");
    EXPECT_EQ(control.settings[7], "43:0"); // no scroll bar: no scroll-back
    EXPECT_EQ(control.settings[8], "69:1");
    EXPECT_EQ(control.settings[9], "62:1");

    comm.SetTerminal(&terminal);
    comm.OnChar('\r');
    EXPECT_EQ(pty.ReadMaster(2), "\r\n");
    EXPECT_EQ(control.echoed, "\r\n");
}

} // namespace
