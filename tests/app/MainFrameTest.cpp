// The main frame: function-key bar and its services, pane 1 counts, menus and prompts, Connect
// Instrument with and without its dialog, the menus following the active window, and where new windows
// open.
#include "app/CFunctionKeyBar.h"
#include "app/CMainFrame.h"
#include "app/CVantrixApp.h"
#include "app/CWorkbookPlacer.h"
#include "instrument/CVantrixView.h"
#include "session/CommandIds.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/PtyPair.h"
#include "tests/support/TestDriver.h"
#include "workbook/CWorkbookTab.h"
#include "workbook/CWorkbookWindow.h"

#include <QInputDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QStatusTipEvent>
#include <QTimer>
#include <QWhatsThis>

#include <gtest/gtest.h>

#include <tuple>

namespace {

// Runs the whole program in the test process and drives it through its main frame. Commands go in
// through OnCommand, and results are read back from panes, menu actions, MDI sub-windows and the
// driver directory. The fixture builds a fresh profile, driver directory and CVantrixApp for each
// test, and SetUp starts the app before the body runs. Tests that connect from a menu first
// install a file chooser that answers with a path or an empty string, so no dialog waits for a
// user, and their drivers name a pseudo-terminal as the port. Effects that arrive through the
// event loop are awaited with WaitUntil, while the window a connect opens is expected as soon as
// OnCommand returns.
class MainFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vtest::GuiApp();
        // In place before InitInstance, so the app starts with the temporary directory already
        // named. The tests rely on it twice: the Connect dialog is expected to start there, and a
        // bare name such as -DScale.tbb is expected to be found there.
        qputenv("VANTRIX_DRIVER_DIR", m_drivers.path().toLocal8Bit());
        ASSERT_TRUE(m_app.InitInstance({}));
        m_frame = m_app.MainFrame();
    }
    void TearDown() override
    {
        // m_app is still alive here, because the fixture's members are destroyed only after
        // TearDown. Two tests start an app of their own and have closed this frame before, so
        // close() must stand a second call.
        m_frame->close();
        // The environment belongs to the process, not to the test: left set, it would point later
        // tests at a directory that m_drivers deletes when it is destroyed.
        qunsetenv("VANTRIX_DRIVER_DIR");
    }

    // Titles of the menu bar as it stands now, from left to right and with their ampersands, so a
    // comparison checks order and mnemonics as well as words.
    QStringList MenuTitles() const
    {
        QStringList titles;
        for (QAction* action : m_frame->menuBar()->actions())
            titles << action->text();
        return titles;
    }

    // Members are destroyed in reverse order, so m_app is gone before the driver directory and the
    // profile that it worked with. Keep m_app below both.
    vtest::ProfileDir m_profile;
    QTemporaryDir m_drivers;
    CVantrixApp m_app;
    // Borrowed from m_app in SetUp and valid only as long as m_app lives; the fixture does not
    // delete it.
    CMainFrame* m_frame = nullptr;
};

TEST_F(MainFrameTest, KeyBarOf803PixelsGivesHundredPixelButtons)
{
    CFunctionKeyBar* bar = m_frame->KeyBar();
    bar->resize(803, 30);
    // Called by hand because the bar starts hidden, and Qt holds back the resize event of a hidden
    // widget until it is shown.
    bar->LayoutButtons();
    for (unsigned k = 0; k < 8; ++k) {
        // Eight buttons share 803 pixels: 803 / 8 gives 100 with 3 left over. Button 3048 + 3
        // therefore starts at x = 300, and a bar height of 30 leaves 26 between margins of 2
        // pixels.
        const QRect g = bar->Button(3048 + k)->geometry();
        EXPECT_EQ(g, QRect(static_cast<int>(k) * 100, 2, 100, 26)) << k;
    }
    // QRect::right() is x + width - 1, here 700 + 100 - 1 = 799, which leaves pixels 800 to 802
    // unused.
    EXPECT_EQ(bar->Button(3055)->geometry().right(), 799); // the last three pixels stay empty
}

TEST_F(MainFrameTest, FunctionKeyServicesRefuseOtherIds)
{
    // The valid ids run from 3048 to 3055, one for each of F1 to F8; both ends are tried here, and
    // the ids just outside them further down.
    EXPECT_TRUE(m_frame->SetFunctionKeyText(3048, "Print"));
    EXPECT_TRUE(m_frame->SetFunctionKeyText(3055, "\xC4nd")); // Windows-1252 A umlaut
    CString text;
    EXPECT_EQ(m_frame->GetFunctionKeyText(3048, text), 5);
    EXPECT_EQ(text, "Print");
    // The length counts Windows-1252 bytes: the umlaut is one byte, so the text has 3.
    EXPECT_EQ(m_frame->GetFunctionKeyText(3055, text), 3);
    EXPECT_EQ(text, "\xC4nd");
    // The button shows its key name before the text, 3055 - 3048 + 1 = 8 giving F8, and the byte
    // C4 has become the Unicode letter U+00C4.
    EXPECT_EQ(m_frame->KeyBar()->Button(3055)->text(), QStringLiteral("F8 \u00C4nd"));
    EXPECT_FALSE(m_frame->SetFunctionKeyText(3047, "x"));
    EXPECT_FALSE(m_frame->SetFunctionKeyText(3056, "x"));
    text = "kept";
    // A refused id returns -1, which differs from the length 0 of an empty text, and the caller's
    // string must stay as it was.
    EXPECT_EQ(m_frame->GetFunctionKeyText(3056, text), -1);
    EXPECT_EQ(text, "kept");

    EXPECT_FALSE(m_frame->KeyBar()->isVisible());
    m_frame->ShowFunctionKeyBar(TRUE);
    // isVisible() is true only when the parents are shown too, so this also needs the main frame
    // to be on screen after InitInstance.
    EXPECT_TRUE(m_frame->KeyBar()->isVisible());
    m_frame->ShowFunctionKeyBar(FALSE);
    EXPECT_FALSE(m_frame->KeyBar()->isVisible());
}

TEST_F(MainFrameTest, WindowMessageInPaneZeroOutlastsFlyByPrompts)
{
    m_frame->SetPaneText(0, QStringLiteral("/dev/ttyUSB0: device busy"));
    // Qt sends a QStatusTipEvent when the pointer moves over a menu entry, and one with an empty
    // tip when it leaves. sendEvent delivers at once, so the pane can be read without waiting.
    QStatusTipEvent over(QStringLiteral("Send a file"));
    QApplication::sendEvent(m_frame, &over);
    EXPECT_EQ(m_frame->GetPaneText(0), QStringLiteral("Send a file"));
    QStatusTipEvent away { QString() };
    QApplication::sendEvent(m_frame, &away);
    // The empty tip must bring back the window's message instead of blanking the pane, so the
    // frame has to keep that message apart from the prompt that covers it.
    EXPECT_EQ(m_frame->GetPaneText(0), QStringLiteral("/dev/ttyUSB0: device busy"));
}

TEST_F(MainFrameTest, ReceivedCountShowsInPaneOneRightAligned)
{
    // The field is 8 characters wide: 12345 gets three spaces in front, and -42 gets five because
    // the sign takes a place. A number of nine digits is wider than the field and is shown whole,
    // not cut.
    EXPECT_EQ(CMainFrame::FormatCount(12345), QStringLiteral("   12345"));
    EXPECT_EQ(CMainFrame::FormatCount(-42), QStringLiteral("     -42"));
    EXPECT_EQ(CMainFrame::FormatCount(123456789), QStringLiteral("123456789"));
    EXPECT_EQ(m_frame->GetPaneText(1), QString());
    m_frame->PostReceivedCount(12345);
    // The count is posted rather than written directly, so the pane may change only once the event
    // loop has run.
    EXPECT_TRUE(vtest::WaitUntil([&] { return m_frame->GetPaneText(1) == QStringLiteral("   12345"); }));
}

TEST_F(MainFrameTest, FrameMenuHoldsItsCommandsWithPromptsAndTooltips)
{
    EXPECT_EQ(m_frame->CurrentMenuId(), CMainFrame::kMenuFrame);
    EXPECT_EQ(MenuTitles(), (QStringList { "&File", "&View", "&Connect", "&Terminal", "&Help" }));
    // MenuAction needs the menu as well as the command, because one command id can stand in
    // several menus with a different text in each.
    QAction* connect = m_frame->MenuAction(CMainFrame::kMenuFrame, cmd::kConnectInstrument);
    ASSERT_NE(connect, nullptr);
    EXPECT_EQ(connect->text(), QStringLiteral("&Connect Instrument..."));
    EXPECT_EQ(connect->statusTip(), QStringLiteral("Connect / Disconnect Instrument"));
    EXPECT_EQ(connect->toolTip(), QStringLiteral("Connect/Disconnect"));
    QAction* send = m_frame->MenuAction(CMainFrame::kMenuInstrument, cmd::kSendFile);
    ASSERT_NE(send, nullptr);
    EXPECT_EQ(send->statusTip(), QStringLiteral("Send a file"));
    EXPECT_EQ(send->toolTip(), QStringLiteral("Send"));
    // This is the text while no instrument window is open; with a connected one,
    // MenusFollowTheActiveInstrumentWindow expects the same entry without the dots.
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
    // The chooser stands in for the file dialog and receives its title, start directory and
    // filter. The empty string it returns means that the user cancelled.
    m_frame->SetFileChooser([&](const QString&, const QString& dir, const QString& filter) {
        ++asked;
        startDir = dir;
        EXPECT_EQ(filter, QStringLiteral("Instrument Drivers (*.tbb)"));
        return QString();
    });
    m_frame->OnCommand(cmd::kConnectInstrument);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(startDir, m_drivers.path());
    // Cancelling leaves the request flag set; only the window is missing.
    EXPECT_TRUE(m_app.m_bConnectRequested);
    EXPECT_TRUE(m_frame->MdiArea()->subWindowList().isEmpty());
}

TEST_F(MainFrameTest, MenusFollowTheActiveInstrumentWindow)
{
    // The pseudo-terminal gives the driver a port that can be opened without an instrument
    // attached; its slave path is written into the driver file below.
    vtest::PtyPair pty;
    ASSERT_TRUE(pty.Ok()) << pty.Error();
    const QString driver = m_drivers.filePath("Scale.tbb");
    ASSERT_TRUE(vtest::WriteBalanceDriver(driver.toStdString(), pty.SlavePath()));
    m_frame->SetFileChooser([&](const QString&, const QString&, const QString&) { return driver; });
    m_frame->OnCommand(cmd::kConnectInstrument);
    // Asserted without a wait: OnCommand has to ask, load the driver and open the window before it
    // returns.
    ASSERT_EQ(m_frame->MdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(m_frame->CurrentMenuId(), CMainFrame::kMenuInstrument);
    EXPECT_EQ(MenuTitles(),
        (QStringList { "&File", "&Edit", "&View", "&Connect", "&Terminal", "E&xtras", "&Window", "&Help" }));
    EXPECT_EQ(m_frame->MenuAction(CMainFrame::kMenuInstrument, cmd::kConnectInstrument)->text(),
        QStringLiteral("&Disconnect Instrument"));
    // The title takes the driver's name from its record, not from the file: the file is Scale.tbb,
    // but the record says Balance.
    EXPECT_EQ(m_frame->windowTitle(), QStringLiteral("Vantrix - Vantri1 \u2013 Balance"));

    m_frame->MdiArea()->closeAllSubWindows();
    // The menus change back only when the last sub-window has gone, so this wait also covers the
    // closing.
    EXPECT_TRUE(vtest::WaitUntil([&] { return m_frame->CurrentMenuId() == CMainFrame::kMenuFrame; }));
    EXPECT_EQ(MenuTitles(), (QStringList { "&File", "&View", "&Connect", "&Terminal", "&Help" }));
    EXPECT_EQ(m_frame->windowTitle(), QStringLiteral("Vantrix"));
}

// An operator with one instrument connected connects the next one from that window's menus, in the same
// program: the Connect Instrument dialog, a second connected window, and the driver commands and Terminal
// Emulation at hand in the instrument and the terminal window.
TEST_F(MainFrameTest, WindowsOnAPortOfferAnotherInstrumentTerminalAndDriverCommands)
{
    vtest::PtyPair first;
    vtest::PtyPair second;
    ASSERT_TRUE(first.Ok() && second.Ok());
    const QString balance = m_drivers.filePath("Balance.tbb");
    const QString scale = m_drivers.filePath("Scale.tbb");
    ASSERT_TRUE(vtest::WriteBalanceDriver(balance.toStdString(), first.SlavePath()));
    // The callback changes the records before they are written. Without it both drivers would be
    // called Balance, and the titles and Window menu entries below could not tell them apart.
    ASSERT_TRUE(vtest::WriteBalanceDriver(scale.toStdString(), second.SlavePath(),
        [](vtest::InstrumentRecords& r) { r.driver.m_strName = "Scale"; }));
    // Answers are used up in order: Balance for the first connect, Scale for the second. Terminal
    // Emulation then finds the list empty and gets the empty string, which cancels it.
    QStringList answers { balance, scale };
    QStringList asked;
    m_frame->SetFileChooser([&](const QString& title, const QString&, const QString&) {
        asked << title;
        return answers.isEmpty() ? QString() : answers.takeFirst();
    });
    m_frame->OnCommand(cmd::kConnectInstrument);
    ASSERT_EQ(m_frame->CurrentMenuId(), CMainFrame::kMenuInstrument);

    for (unsigned menu : { CMainFrame::kMenuInstrument, CMainFrame::kMenuTerminal }) {
        for (unsigned id : { cmd::kConnectAnother, cmd::kAddInstrument, cmd::kModifyInstrument,
                 cmd::kAddTerminal, cmd::kModifyTerminal }) {
            ASSERT_NE(m_frame->MenuAction(menu, id), nullptr) << menu << " " << id;
            // UpdateCommand takes no menu: the answer depends on the program's present state, here
            // with an instrument window active.
            EXPECT_TRUE(m_frame->UpdateCommand(id).enabled) << id;
        }
    }
    EXPECT_EQ(m_frame->MenuAction(CMainFrame::kMenuInstrument, cmd::kConnectAnother)->text(),
        QStringLiteral("Connect A&nother Instrument..."));
    EXPECT_EQ(m_frame->MenuAction(CMainFrame::kMenuInstrument, cmd::kTerminalEmulation)->text(),
        QStringLiteral("&Terminal Emulation..."));
    // In the terminal menu kTerminalEmulation is already Close Terminal, so opening another
    // terminal there needs an id of its own.
    EXPECT_EQ(m_frame->MenuAction(CMainFrame::kMenuTerminal, cmd::kOpenTerminal)->text(),
        QStringLiteral("&Terminal Emulation..."));

    m_frame->OnCommand(cmd::kConnectAnother);
    ASSERT_EQ(m_frame->MdiArea()->subWindowList().size(), 2);
    EXPECT_EQ(asked, (QStringList { "Connect Instrument", "Connect Instrument" }));
    EXPECT_EQ(m_frame->windowTitle(), QStringLiteral("Vantrix - Vantri2 \u2013 Scale"));
    // Both windows are connected, each on its own line.
    for (QMdiSubWindow* window : m_frame->MdiArea()->subWindowList())
        EXPECT_TRUE(qobject_cast<CVantrixView*>(window->widget())->m_comm.IsOpen());
    EXPECT_EQ(m_frame->MenuAction(CMainFrame::kMenuInstrument, cmd::kConnectInstrument)->text(),
        QStringLiteral("&Disconnect Instrument"));

    // The Window menu names each window with its driver.
    QMenu* window = nullptr;
    for (QMenu* menu : m_frame->Menus(CMainFrame::kMenuInstrument))
        if (menu->title() == QLatin1String("&Window"))
            window = menu;
    ASSERT_NE(window, nullptr);
    // Emitted by hand because the menu is not opened here; the frame brings the window entries up
    // to date on this signal.
    emit window->aboutToShow();
    QStringList entries;
    for (QAction* action : window->actions())
        if (action->property("windowEntry").toBool() && !action->isSeparator())
            entries << action->text() + (action->isChecked() ? QStringLiteral(" *") : QString());
    EXPECT_EQ(entries, (QStringList { "&1 Vantri1 \u2013 Balance", "&2 Vantri2 \u2013 Scale *" }));

    // Terminal Emulation from the instrument window's menu asks for a terminal driver.
    m_frame->OnCommand(cmd::kTerminalEmulation);
    EXPECT_EQ(asked.last(), QStringLiteral("Terminal Emulation"));
    // The cancelled question must not open a third window.
    EXPECT_EQ(m_frame->MdiArea()->subWindowList().size(), 2);
    m_frame->MdiArea()->closeAllSubWindows();
}

// Option D connects its driver at start-up without a dialog; afterwards Connect Instrument asks again, so
// that a second instrument is not the first one once more.
TEST_F(MainFrameTest, ConnectInstrumentAsksAgainAfterTheStartUpDriver)
{
    vtest::PtyPair pty;
    ASSERT_TRUE(pty.Ok()) << pty.Error();
    ASSERT_TRUE(vtest::WriteBalanceDriver(m_drivers.filePath("Scale.tbb").toStdString(), pty.SlavePath()));
    // The fixture's app was started without options, so its frame is closed and a second app takes
    // the option at its own start.
    m_frame->close();
    CVantrixApp app;
    ASSERT_TRUE(app.InitInstance({ QStringLiteral("-DScale.tbb") }));
    CMainFrame* frame = app.MainFrame();
    EXPECT_EQ(frame->MdiArea()->subWindowList().size(), 1);
    int asked = 0;
    // The frame exists only after InitInstance, so the start-up driver has been opened by now
    // without this chooser. The counter sees only what Connect Instrument asks later.
    frame->SetFileChooser([&](const QString&, const QString&, const QString&) {
        ++asked;
        return QString();
    });
    frame->MdiArea()->closeAllSubWindows();
    ASSERT_TRUE(vtest::WaitUntil([&] { return frame->MdiArea()->subWindowList().isEmpty(); }));
    frame->OnCommand(cmd::kConnectInstrument);
    // Had the command taken the start-up driver again, the chooser would not have been called and
    // the count would still be 0.
    EXPECT_EQ(asked, 1);
    frame->close();
}

// Before, a driver that is not there opened on default settings without a word.
TEST_F(MainFrameTest, StartUpDriverThatIsNotThereIsSaidInTheMessageBar)
{
    m_frame->close();
    const struct {
        const char* argument;
        const char* message;
    } cases[] = {
        { "-DTypo.tbb",
            "Typo.tbb does not exist: this window uses default settings and saves them as Typo.tbb when it "
            "closes." },
        { "/D",
            "-D names no driver file: this window uses default settings and writes no driver when it "
            "closes." },
    };
    for (const auto& c : cases) {
        // Each case has its own app, which is destroyed at the end of its turn, so the messages of
        // one case cannot show up in the next. The second case also covers the slash form of the
        // option, for which the message still says -D.
        CVantrixApp app;
        ASSERT_TRUE(app.InitInstance({ QLatin1String(c.argument) }));
        ASSERT_EQ(app.MainFrame()->MdiArea()->subWindowList().size(), 1) << c.argument;
        auto* view = qobject_cast<CVantrixView*>(app.MainFrame()->MdiArea()->subWindowList()[0]->widget());
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(view->ConnectionPanel().Messages()->Text().contains(QLatin1String(c.message)))
            << view->ConnectionPanel().Messages()->Text().toStdString();
        app.MainFrame()->MdiArea()->closeAllSubWindows();
        // The driver is written as the window closes, so the closing must be finished before the
        // app goes and before the file is looked for.
        ASSERT_TRUE(vtest::WaitUntil([&] { return app.MainFrame()->MdiArea()->subWindowList().isEmpty(); }));
        app.MainFrame()->close();
    }
    // The missing driver is made at the close, as the message said.
    EXPECT_TRUE(QFileInfo::exists(m_drivers.filePath("Typo.tbb")));
}

// Before, the workbook window opened over the main window and took the focus from the instrument window.
TEST_F(MainFrameTest, WorkbookWindowOpensBesideWithoutTakingTheFocus)
{
    const QRect screen(0, 0, 1920, 1080);
    // The workbook goes to the right when it fits: 1000 + 820 = 1820 is within 1920, so x is 1000.
    // It keeps the main window's top edge.
    EXPECT_EQ(
        CWorkbookPlacer::Beside(QRect(0, 0, 1000, 800), QSize(820, 520), screen), QRect(1000, 0, 820, 520));
    // On the right 1900 + 820 is too wide, but the left has room: 1200 - 820 = 380.
    EXPECT_EQ(CWorkbookPlacer::Beside(QRect(1200, 100, 700, 800), QSize(820, 520), screen),
        QRect(380, 100, 820, 520));
    // Neither side has room, so the workbook is pushed against the right edge of the screen, 1920
    // - 820 = 1100, and overlaps the main window.
    EXPECT_EQ(
        CWorkbookPlacer::Beside(QRect(0, 0, 1600, 800), QSize(820, 520), screen), QRect(1100, 0, 820, 520));
    // Again neither side has room, and the bottom is short as well: 900 + 520 = 1420 passes 1080,
    // so y moves up to 1080 - 520 = 560.
    EXPECT_EQ(CWorkbookPlacer::Beside(QRect(100, 900, 1720, 100), QSize(820, 520), screen),
        QRect(1100, 560, 820, 520));

    vtest::PtyPair pty;
    ASSERT_TRUE(pty.Ok()) << pty.Error();
    const QString driver = m_drivers.filePath("Scale.tbb");
    // With m_bExcel set, connecting must also bring up the workbook window that the rest of the
    // test looks at.
    ASSERT_TRUE(vtest::WriteBalanceDriver(driver.toStdString(), pty.SlavePath(),
        [](vtest::InstrumentRecords& r) { r.driver.m_bExcel = TRUE; }));
    // A narrow main window leaves room for the workbook beside it, so the two frames can be
    // required not to touch.
    m_frame->setGeometry(0, 0, 380, 500);
    m_frame->activateWindow();
    // The main window must be active first; otherwise the focus check at the end would say nothing
    // about the workbook having left the focus alone.
    ASSERT_TRUE(vtest::WaitUntil([&] { return m_frame->isActiveWindow(); }));
    m_frame->SetFileChooser([&](const QString&, const QString&, const QString&) { return driver; });
    m_frame->OnCommand(cmd::kConnectInstrument);
    CWorkbookWindow* workbook = CWorkbookWindow::Running();
    ASSERT_NE(workbook, nullptr);
    ASSERT_TRUE(vtest::WaitUntil([&] { return workbook->isVisible(); }));
    // Gives late moves and focus changes time to happen, so that the checks see the settled state
    // and not the first moment after the show.
    vtest::Spin(std::chrono::milliseconds(50));
    EXPECT_FALSE(workbook->frameGeometry().intersects(m_frame->frameGeometry()))
        << workbook->frameGeometry().x() << " " << m_frame->frameGeometry().right();
    EXPECT_TRUE(vtest::WaitUntil([&] { return QApplication::activeWindow() == m_frame; }));
    m_frame->MdiArea()->closeAllSubWindows();
    ASSERT_TRUE(vtest::WaitUntil([&] { return m_frame->MdiArea()->subWindowList().isEmpty(); }));
    // The workbook window outlives the instrument window and is closed separately. Clearing the
    // modified marks first keeps its close from stopping at a save question.
    for (int i = 0; i < workbook->WorkbookCount(); ++i)
        workbook->Workbook(i)->SetModified(false);
    workbook->close();
}

// Shift+F1 enters What's This mode, and the main controls have a text to show in it.
TEST_F(MainFrameTest, ContextHelpShowsWhatTheMainControlsAreFor)
{
    m_frame->OnCommand(cmd::kContextHelp);
    EXPECT_TRUE(QWhatsThis::inWhatsThisMode());
    // What's This mode holds for the whole application, so it is left again before anything else
    // runs.
    QWhatsThis::leaveWhatsThisMode();
    // The casts give the list one element type, which a range-for over a braced list needs. The
    // panes have no accessor used here and are found by object name.
    for (QWidget* control : { static_cast<QWidget*>(m_frame->MdiArea()),
             static_cast<QWidget*>(m_frame->KeyBar()), m_frame->findChild<QWidget*>(QStringLiteral("pane0")),
             m_frame->findChild<QWidget*>(QStringLiteral("pane1")) })
        EXPECT_FALSE(control->whatsThis().isEmpty()) << control->objectName().toStdString();
    EXPECT_EQ(m_frame->MenuAction(CMainFrame::kMenuFrame, cmd::kConnectInstrument)->whatsThis(),
        QStringLiteral("Connect / Disconnect Instrument"));
}

// Alt+letter opens one menu of the menu bar and one item of a menu: no two share a letter.
TEST_F(MainFrameTest, MnemonicsAreUniqueInEveryMenuBarAndMenu)
{
    // Returns the letter after the first single ampersand, in lower case because Alt+letter
    // ignores case. A double ampersand stands for a literal one and is skipped as a pair, so "A &&
    // &B" gives b. A text without a mnemonic, or with only a trailing ampersand, gives a null
    // QChar.
    const auto mnemonic = [](const QString& text) -> QChar {
        for (int i = 0; i + 1 < text.size(); ++i) {
            if (text[i] == QLatin1Char('&')) {
                if (text[i + 1] != QLatin1Char('&'))
                    return text[i + 1].toLower();
                ++i;
            }
        }
        return {};
    };
    for (unsigned id : { CMainFrame::kMenuFrame, CMainFrame::kMenuInstrument, CMainFrame::kMenuTerminal,
             CMainFrame::kMenuText }) {
        const QList<QMenu*>& menus = m_frame->Menus(id);
        ASSERT_FALSE(menus.isEmpty()) << id;
        QStringList barLetters;
        for (QMenu* menu : menus) {
            const QChar letter = mnemonic(menu->title());
            EXPECT_FALSE(letter.isNull()) << id << " " << menu->title().toStdString();
            EXPECT_FALSE(barLetters.contains(letter)) << id << " " << menu->title().toStdString();
            barLetters << letter;
            QStringList letters;
            // Both texts of Connect/Disconnect count.
            QStringList texts;
            // The recent files are numbered instead.
            for (QAction* action : menu->actions()) {
                // The action's data holds its command id; the four ids from kFileMruFirst on are
                // the recent files left out below.
                const unsigned item = action->data().toUInt();
                if (!action->isSeparator() && (item < cmd::kFileMruFirst || item >= cmd::kFileMruFirst + 4))
                    texts << action->text();
            }
            // The entry changes its text with the connection, so both D and C must be free in a
            // menu that holds it.
            if (texts.contains(QStringLiteral("&Disconnect Instrument...")))
                texts << QStringLiteral("&Connect Instrument...");
            for (const QString& text : texts) {
                const QChar itemLetter = mnemonic(text);
                EXPECT_FALSE(itemLetter.isNull()) << id << " " << text.toStdString();
                // The letters are collected afresh for each menu, since an item's letter counts
                // only while its own menu is open; barLetters runs on across the whole bar.
                EXPECT_FALSE(letters.contains(itemLetter))
                    << id << " " << menu->title().toStdString() << ": " << text.toStdString();
                letters << itemLetter;
            }
        }
    }
}

TEST_F(MainFrameTest, NewWindowsCascadeInsideTheWorkspace)
{
    vtest::PtyPair pty;
    ASSERT_TRUE(pty.Ok()) << pty.Error();
    const QString driver = m_drivers.filePath("Scale.tbb");
    ASSERT_TRUE(vtest::WriteBalanceDriver(driver.toStdString(), pty.SlavePath()));
    m_frame->SetFileChooser([&](const QString&, const QString&, const QString&) { return driver; });
    m_frame->resize(900, 700);
    // Lets the new frame size reach the MDI area before its viewport is measured.
    vtest::Spin(std::chrono::milliseconds(20));
    // Starts at (0, 0) because sub-window positions are counted from the viewport's corner, not
    // from the screen.
    const QRect area(QPoint(0, 0), m_frame->MdiArea()->viewport()->size());
    // Enough windows that the cascade reaches the workspace's edge and starts again.
    QList<QPoint> places;
    // The first as Connect Instrument opens it, the others as File New (Ctrl+N) does; File New asks
    // for the kind of window, and its first choice is the instrument window.
    QTimer answer;
    // File New blocks inside OnCommand until its dialog is answered. The timer still fires in the
    // dialog's own event loop and accepts it; repeating every 10 ms, it serves each of the 15 File
    // New calls and does nothing while no input dialog is open.
    QObject::connect(&answer, &QTimer::timeout, [] {
        if (auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget()))
            dialog->accept();
    });
    answer.start(10);
    for (int i = 0; i < 16; ++i) {
        m_frame->OnCommand(i == 0 ? cmd::kConnectInstrument : cmd::kFileNew);
        QMdiSubWindow* child = m_frame->MdiArea()->currentSubWindow();
        ASSERT_NE(child, nullptr);
        // Checked for each window, so the one that would pass the edge must already have been
        // placed back inside.
        EXPECT_TRUE(area.contains(child->geometry())) << i;
        places << child->pos();
    }
    ASSERT_EQ(places.front(), QPoint(0, 0));
    // The step is read from the second window instead of being fixed here. With a step of 30, for
    // example, the second window must stand at (30, 30).
    const int step = places[1].x();
    EXPECT_GT(step, 0);
    EXPECT_EQ(places[1], QPoint(step, step));
    // The first two places are left out, since the first is the origin itself: a later window has
    // to return to (0, 0), which shows that the cascade started again.
    EXPECT_TRUE(places.mid(2).contains(QPoint(0, 0)));
    m_frame->MdiArea()->closeAllSubWindows();
}

} // namespace
