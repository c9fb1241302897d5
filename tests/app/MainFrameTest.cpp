// The main frame: function-key bar and its services, pane 1 counts, menus and prompts, Connect
// Instrument with and without its dialog, the menus following the active window, and where new windows
// open.
#include "app/CFunctionKeyBar.h"
#include "app/CMainFrame.h"
#include "app/CVantrixApp.h"
#include "session/CommandIds.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/PtyPair.h"
#include "tests/support/TestDriver.h"

#include <QInputDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QStatusTipEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <tuple>

namespace {

class MainFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vtest::GuiApp();
        qputenv("VANTRIX_DRIVER_DIR", m_drivers.path().toLocal8Bit());
        ASSERT_TRUE(m_app.InitInstance({}));
        m_frame = m_app.MainFrame();
    }
    void TearDown() override
    {
        m_frame->close();
        qunsetenv("VANTRIX_DRIVER_DIR");
    }

    QStringList MenuTitles() const
    {
        QStringList titles;
        for (QAction* action : m_frame->menuBar()->actions())
            titles << action->text();
        return titles;
    }

    vtest::ProfileDir m_profile;
    QTemporaryDir m_drivers;
    CVantrixApp m_app;
    CMainFrame* m_frame = nullptr;
};

TEST_F(MainFrameTest, KeyBarOf803PixelsGivesHundredPixelButtons)
{
    CFunctionKeyBar* bar = m_frame->KeyBar();
    bar->resize(803, 30);
    bar->LayoutButtons();
    for (unsigned k = 0; k < 8; ++k) {
        const QRect g = bar->Button(3048 + k)->geometry();
        EXPECT_EQ(g, QRect(static_cast<int>(k) * 100, 2, 100, 26)) << k;
    }
    EXPECT_EQ(bar->Button(3055)->geometry().right(), 799); // the last three pixels stay empty
}

TEST_F(MainFrameTest, FunctionKeyServicesRefuseOtherIds)
{
    EXPECT_TRUE(m_frame->SetFunctionKeyText(3048, "Print"));
    EXPECT_TRUE(m_frame->SetFunctionKeyText(3055, "\xC4nd")); // Windows-1252 A umlaut
    CString text;
    EXPECT_EQ(m_frame->GetFunctionKeyText(3048, text), 5);
    EXPECT_EQ(text, "Print");
    EXPECT_EQ(m_frame->GetFunctionKeyText(3055, text), 3);
    EXPECT_EQ(text, "\xC4nd");
    EXPECT_EQ(m_frame->KeyBar()->Button(3055)->text(), QStringLiteral("F8 \u00C4nd"));
    EXPECT_FALSE(m_frame->SetFunctionKeyText(3047, "x"));
    EXPECT_FALSE(m_frame->SetFunctionKeyText(3056, "x"));
    text = "kept";
    EXPECT_EQ(m_frame->GetFunctionKeyText(3056, text), -1);
    EXPECT_EQ(text, "kept");

    EXPECT_FALSE(m_frame->KeyBar()->isVisible());
    m_frame->ShowFunctionKeyBar(TRUE);
    EXPECT_TRUE(m_frame->KeyBar()->isVisible());
    m_frame->ShowFunctionKeyBar(FALSE);
    EXPECT_FALSE(m_frame->KeyBar()->isVisible());
}

TEST_F(MainFrameTest, WindowMessageInPaneZeroOutlastsFlyByPrompts)
{
    m_frame->SetPaneText(0, QStringLiteral("/dev/ttyUSB0: device busy"));
    QStatusTipEvent over(QStringLiteral("Send a file"));
    QApplication::sendEvent(m_frame, &over);
    EXPECT_EQ(m_frame->GetPaneText(0), QStringLiteral("Send a file"));
    QStatusTipEvent away { QString() };
    QApplication::sendEvent(m_frame, &away);
    EXPECT_EQ(m_frame->GetPaneText(0), QStringLiteral("/dev/ttyUSB0: device busy"));
}

TEST_F(MainFrameTest, ReceivedCountShowsInPaneOneRightAligned)
{
    EXPECT_EQ(CMainFrame::FormatCount(12345), QStringLiteral("   12345"));
    EXPECT_EQ(CMainFrame::FormatCount(-42), QStringLiteral("     -42"));
    EXPECT_EQ(CMainFrame::FormatCount(123456789), QStringLiteral("123456789"));
    EXPECT_EQ(m_frame->GetPaneText(1), QString());
    m_frame->PostReceivedCount(12345);
    EXPECT_TRUE(vtest::WaitUntil([&] { return m_frame->GetPaneText(1) == QStringLiteral("   12345"); }));
}

TEST_F(MainFrameTest, FrameMenuHoldsItsCommandsWithPromptsAndTooltips)
{
    EXPECT_EQ(m_frame->CurrentMenuId(), CMainFrame::kMenuFrame);
    EXPECT_EQ(MenuTitles(), (QStringList { "&File", "&View", "&Connect", "&Terminal", "&Help" }));
    QAction* connect = m_frame->MenuAction(CMainFrame::kMenuFrame, cmd::kConnectInstrument);
    ASSERT_NE(connect, nullptr);
    EXPECT_EQ(connect->text(), QStringLiteral("&Connect Instrument..."));
    EXPECT_EQ(connect->statusTip(), QStringLiteral("Connect / Disconnect Instrument"));
    EXPECT_EQ(connect->toolTip(), QStringLiteral("Connect/Disconnect"));
    QAction* send = m_frame->MenuAction(CMainFrame::kMenuInstrument, cmd::kSendFile);
    ASSERT_NE(send, nullptr);
    EXPECT_EQ(send->statusTip(), QStringLiteral("Send a file"));
    EXPECT_EQ(send->toolTip(), QStringLiteral("Send"));
    EXPECT_EQ(m_frame->MenuAction(CMainFrame::kMenuInstrument, cmd::kConnectInstrument)->text(),
        QStringLiteral("&Disconnect Instrument..."));
    // One id, two entries: Terminal Emulation without a terminal window, Close Terminal with one.
    EXPECT_EQ(m_frame->MenuAction(CMainFrame::kMenuFrame, cmd::kTerminalEmulation)->text(),
        QStringLiteral("&Terminal Emulation..."));
    EXPECT_EQ(m_frame->MenuAction(CMainFrame::kMenuTerminal, cmd::kTerminalEmulation)->text(),
        QStringLiteral("&Close Terminal"));
    EXPECT_TRUE(m_frame->UpdateCommand(cmd::kTerminalEmulation).enabled);
    // The driver commands, with the texts and prompts of the string table.
    const std::tuple<unsigned, const char*, const char*, const char*> drivers[] = {
        { cmd::kAddInstrument, "&Add Instrument...", "Adds new Instruments", "New Instruments" },
        { cmd::kModifyInstrument, "&Modify Instrument", "Modifies Instrument Parameters", "Modify" },
        { cmd::kAddTerminal, "&Add Terminal...", "Adds new Terminal", "New Terminal" },
        { cmd::kModifyTerminal, "&Modify Terminal...", "Modifies Terminal Parameters", "Modify" },
    };
    for (const auto& [id, text, prompt, tip] : drivers) {
        QAction* action = m_frame->MenuAction(CMainFrame::kMenuFrame, id);
        ASSERT_NE(action, nullptr) << id;
        EXPECT_EQ(action->text(), QLatin1String(text));
        EXPECT_EQ(action->statusTip(), QLatin1String(prompt));
        EXPECT_EQ(action->toolTip(), QLatin1String(tip));
        EXPECT_TRUE(m_frame->UpdateCommand(id).enabled);
    }
    EXPECT_EQ(m_frame->MenuAction(CMainFrame::kMenuInstrument, cmd::kOptions)->text(),
        QStringLiteral("&Options..."));
    // Without an instrument window the window's own commands are disabled.
    EXPECT_TRUE(m_frame->UpdateCommand(cmd::kConnectInstrument).enabled);
    EXPECT_FALSE(m_frame->UpdateCommand(cmd::kFileSave).enabled);
    EXPECT_FALSE(m_frame->UpdateCommand(cmd::kStopTransmission).enabled);
}

TEST_F(MainFrameTest, ConnectInstrumentCancelledOpensNothingAndKeepsTheRequest)
{
    int asked = 0;
    QString startDir;
    m_frame->SetFileChooser([&](const QString&, const QString& dir, const QString& filter) {
        ++asked;
        startDir = dir;
        EXPECT_EQ(filter, QStringLiteral("Instrument Drivers (*.tbb)"));
        return QString();
    });
    m_frame->OnCommand(cmd::kConnectInstrument);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(startDir, m_drivers.path());
    EXPECT_TRUE(m_app.m_bConnectRequested);
    EXPECT_TRUE(m_frame->MdiArea()->subWindowList().isEmpty());
}

TEST_F(MainFrameTest, MenusFollowTheActiveInstrumentWindow)
{
    vtest::PtyPair pty;
    ASSERT_TRUE(pty.Ok()) << pty.Error();
    const QString driver = m_drivers.filePath("Scale.tbb");
    ASSERT_TRUE(vtest::WriteBalanceDriver(driver.toStdString(), pty.SlavePath()));
    int asked = 0;
    m_frame->SetFileChooser([&](const QString&, const QString&, const QString&) {
        ++asked;
        return driver;
    });
    m_frame->OnCommand(cmd::kConnectInstrument);
    ASSERT_EQ(m_frame->MdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(m_frame->CurrentMenuId(), CMainFrame::kMenuInstrument);
    EXPECT_EQ(
        MenuTitles(), (QStringList { "&File", "&Edit", "&View", "&Connect", "&Extras", "&Window", "&Help" }));
    EXPECT_EQ(m_frame->MenuAction(CMainFrame::kMenuInstrument, cmd::kConnectInstrument)->text(),
        QStringLiteral("&Disconnect Instrument"));
    EXPECT_EQ(m_frame->windowTitle(), QStringLiteral("Vantrix - Vantri1"));

    // With option D, Connect Instrument asks nothing and opens the same driver again.
    m_app.m_bAutoConnect = TRUE;
    m_frame->OnConnectInstrument();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(m_frame->MdiArea()->subWindowList().size(), 2);

    m_frame->MdiArea()->closeAllSubWindows();
    EXPECT_TRUE(vtest::WaitUntil([&] { return m_frame->CurrentMenuId() == CMainFrame::kMenuFrame; }));
    EXPECT_EQ(MenuTitles(), (QStringList { "&File", "&View", "&Connect", "&Terminal", "&Help" }));
    EXPECT_EQ(m_frame->windowTitle(), QStringLiteral("Vantrix"));
}

TEST_F(MainFrameTest, NewWindowsCascadeInsideTheWorkspace)
{
    vtest::PtyPair pty;
    ASSERT_TRUE(pty.Ok()) << pty.Error();
    const QString driver = m_drivers.filePath("Scale.tbb");
    ASSERT_TRUE(vtest::WriteBalanceDriver(driver.toStdString(), pty.SlavePath()));
    m_frame->SetFileChooser([&](const QString&, const QString&, const QString&) { return driver; });
    m_frame->resize(900, 700);
    vtest::Spin(std::chrono::milliseconds(20));
    const QRect area(QPoint(0, 0), m_frame->MdiArea()->viewport()->size());
    // Enough windows that the cascade reaches the workspace's edge and starts again.
    QList<QPoint> places;
    // The first as Connect Instrument opens it, the others as File New (Ctrl+N) does; File New asks
    // for the kind of window, and its first choice is the instrument window.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [] {
        if (auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget()))
            dialog->accept();
    });
    answer.start(10);
    for (int i = 0; i < 16; ++i) {
        m_frame->OnCommand(i == 0 ? cmd::kConnectInstrument : cmd::kFileNew);
        QMdiSubWindow* child = m_frame->MdiArea()->currentSubWindow();
        ASSERT_NE(child, nullptr);
        EXPECT_TRUE(area.contains(child->geometry())) << i;
        places << child->pos();
    }
    ASSERT_EQ(places.front(), QPoint(0, 0));
    const int step = places[1].x();
    EXPECT_GT(step, 0);
    EXPECT_EQ(places[1], QPoint(step, step));
    EXPECT_TRUE(places.mid(2).contains(QPoint(0, 0)));
    m_frame->MdiArea()->closeAllSubWindows();
}

} // namespace
