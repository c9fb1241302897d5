// The connection panel of an instrument window: the bar with connector, device, line settings and
// state; the message bar that keeps an open failure, the warnings of a connect and a driver that could
// not be read until the state changes or the user dismisses it, without leaving anything in pane 0.
#include "session/CConnectionPanel.h"
#include "tests/support/FrameFixture.h"

#include <QToolButton>

namespace {

class ConnectionPanelTest : public vtest::FrameFixture {
protected:
    static QString Message(CVantrixView* view) { return view->ConnectionPanel().Messages()->Text(); }
    static CMessageBar::Kind Kind(CVantrixView* view)
    {
        return view->ConnectionPanel().Messages()->MessageKind();
    }
    static QString Bar(CVantrixView* view) { return view->ConnectionPanel().Bar()->Text(); }
};

TEST_F(ConnectionPanelTest, ConnectedThroughAComPortShowsBothNamesTheSettingsAndWhatTheLineDoesNotHold)
{
    m_app.Profile().setValue("Ports/COM1", QString::fromStdString(m_pty.SlavePath()));
    ASSERT_TRUE(
        vtest::WriteBalanceDriver(m_driverPath.toStdString(), "COM1", [](vtest::InstrumentRecords& r) {
            r.comm.m_nBaudRate = 1200;
            r.comm.m_nDataBits = 7;
            r.comm.m_nParity = 'E';
            r.comm.m_nFlowControl = 2;
        }));
    CVantrixView* view = ConnectDriver(m_driverPath);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->m_comm.IsOpen()) << Message(view).toStdString();
    EXPECT_EQ(view->ConnectionPanel().State(), ConnectionState::Connected);
    EXPECT_EQ(Bar(view),
        QStringLiteral("connected \u00b7 COM1 \u2192 %1 \u00b7 1200 7E1 RTS/CTS")
            .arg(QString::fromStdString(m_pty.SlavePath())));
    // A pty keeps neither 7 data bits nor parity: connected, with the engine's warning in the window.
    const std::vector<std::string> warnings = view->m_comm.ConnectWarnings();
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(Kind(view), CMessageBar::Kind::Warning);
    EXPECT_EQ(Message(view), QString::fromStdString(warnings.front()));
    EXPECT_FALSE(m_frame->GetPaneText(0).contains(QString::fromStdString(warnings.front())));

    // The panel lies above the text, which begins below it.
    const QRect panel = view->ConnectionPanel().geometry();
    EXPECT_GT(panel.height(), 0);
    EXPECT_GE(view->viewport()->geometry().top(), panel.bottom());

    // Disconnect is a new state: the warning of the connect goes with it.
    m_frame->OnCommand(cmd::kConnectInstrument);
    EXPECT_EQ(view->ConnectionPanel().State(), ConnectionState::Disconnected);
    EXPECT_FALSE(view->ConnectionPanel().Messages()->HasMessage());
    CloseWindow(view);
}

TEST_F(ConnectionPanelTest, AnOpenFailureStaysUntilDismissedAndLeavesNothingInPaneZero)
{
    CVantrixView* view
        = Connect([](vtest::InstrumentRecords& r) { r.comm.m_strConnector = "/dev/vantrix-test-none"; });
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->m_comm.IsOpen());
    EXPECT_EQ(view->ConnectionPanel().State(), ConnectionState::Disconnected);
    EXPECT_EQ(Kind(view), CMessageBar::Kind::Error);
    EXPECT_EQ(Message(view), QString::fromStdString(view->m_comm.LastErrorText()));
    EXPECT_TRUE(Message(view).contains(QStringLiteral("/dev/vantrix-test-none")));
    // The toolbar's hover text takes pane 0, not the window's message.
    m_frame->SetPaneText(0, QStringLiteral("Insert Clipboard contents"));
    EXPECT_TRUE(view->ConnectionPanel().Messages()->isVisible());

    view->ConnectionPanel().Messages()->DismissButton()->click();
    EXPECT_FALSE(view->ConnectionPanel().Messages()->isVisible());
    EXPECT_EQ(view->ConnectionPanel().State(), ConnectionState::Disconnected);
    // Tried again, it says so again.
    m_frame->OnCommand(cmd::kConnectInstrument);
    EXPECT_TRUE(Message(view).contains(QStringLiteral("/dev/vantrix-test-none")));
    CloseWindow(view);
    EXPECT_FALSE(m_frame->GetPaneText(0).contains(QStringLiteral("vantrix-test-none")));
}

TEST_F(ConnectionPanelTest, ADriverThatIsNotADriverSaysWhereReadingStopped)
{
    {
        QFile text(m_driverPath);
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("These are notes about the balance, not a driver.\n");
    }
    CVantrixView* view = ConnectDriver(m_driverPath);
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->m_comm.IsOpen());
    EXPECT_EQ(Kind(view), CMessageBar::Kind::Error);
    EXPECT_TRUE(
        Message(view).startsWith(QStringLiteral("Balance.tbb could not be read: archive error at byte ")))
        << Message(view).toStdString();
    EXPECT_FALSE(Message(view).contains(QStringLiteral("No serial port is selected")));
    CloseWindow(view);
    // Not written back over.
    QFile text(m_driverPath);
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    EXPECT_EQ(text.readAll(), QByteArray("These are notes about the balance, not a driver.\n"));
}

} // namespace
