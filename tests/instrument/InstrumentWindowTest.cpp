// An instrument window on a real pseudo-terminal: received lines shown (rewritten in registered mode),
// function keys, Connect/Disconnect with the debug record, Send File and Stop, the driver written back,
// and the failures the operator must see.
#include "app/CChildFrame.h"
#include "app/CFunctionKeyBar.h"
#include "app/CMainFrame.h"
#include "app/CTextView.h"
#include "app/CVantrixApp.h"
#include "instrument/CVantrixView.h"
#include "records/DriverFiles.h"
#include "session/CommandIds.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/PtyPair.h"
#include "tests/support/QueueControl.h"
#include "tests/support/Slowdown.h"
#include "tests/support/TestDriver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;

namespace {

std::string ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

class InstrumentWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vtest::GuiApp();
        ASSERT_TRUE(m_pty.Ok()) << m_pty.Error();
        qputenv("VANTRIX_DRIVER_DIR", m_drivers.path().toLocal8Bit());
        {
            QSettings ini(m_profile.Ini(), QSettings::IniFormat);
            ini.setValue("Ports/COM1", "/dev/vantrix-test-no-such-port");
        }
        ASSERT_TRUE(m_app.InitInstance({}));
        m_frame = m_app.MainFrame();
        m_driverPath = m_drivers.filePath("Balance.tbb");
    }
    void TearDown() override
    {
        m_frame->close();
        qunsetenv("VANTRIX_DRIVER_DIR");
    }

    void SetProfile(const char* key, const QVariant& value) { m_app.Profile().setValue(key, value); }

    // Writes the driver for the pty and connects it through Connect Instrument.
    CVantrixView* Connect(const std::function<void(vtest::InstrumentRecords&)>& change = {})
    {
        EXPECT_TRUE(vtest::WriteBalanceDriver(m_driverPath.toStdString(), m_pty.SlavePath(), change));
        m_frame->SetFileChooser(
            [this](const QString&, const QString&, const QString&) { return m_driverPath; });
        m_frame->OnCommand(cmd::kConnectInstrument);
        return ActiveView();
    }

    CVantrixView* ActiveView() const
    {
        QMdiSubWindow* child = m_frame->MdiArea()->currentSubWindow();
        return child ? qobject_cast<CVantrixView*>(child->widget()) : nullptr;
    }

    static QString Message(CVantrixView* view) { return view->ConnectionPanel().Messages()->Text(); }

    QString ConnectMenuText() const
    {
        return m_frame->MenuAction(CMainFrame::kMenuInstrument, cmd::kConnectInstrument)->text();
    }

    // Closes the window without the save question.
    void CloseWindow(CVantrixView* view)
    {
        view->GetDocument().SetModifiedFlag(FALSE);
        view->FlushDisplay();
        m_frame->MdiArea()->currentSubWindow()->close();
        vtest::WaitUntil([&] { return m_frame->MdiArea()->subWindowList().isEmpty(); });
    }

    vtest::ProfileDir m_profile;
    QTemporaryDir m_drivers;
    vtest::PtyPair m_pty;
    CVantrixApp m_app;
    CMainFrame* m_frame = nullptr;
    QString m_driverPath;
};

TEST_F(InstrumentWindowTest, RegisteredLinesAreShownRewrittenAndFunctionKeysSendTheirCommands)
{
    CVantrixView* view = Connect();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->m_comm.IsOpen());
    EXPECT_FALSE(view->IsViewEnabled());
    EXPECT_EQ(ConnectMenuText(), QStringLiteral("&Disconnect Instrument"));
    EXPECT_TRUE(m_frame->KeyBar()->isVisible());
    EXPECT_EQ(m_frame->KeyBar()->Button(3048)->text(), QStringLiteral("F1 Print"));
    EXPECT_EQ(m_frame->KeyBar()->Button(3050)->text(), QStringLiteral("F3 Zero"));

    // S and D lines of the balance: SkipCharacters(1), TrimLeft(), then the spaces to a TAB or "~" in
    // front; the line between them starts with no registered character and is dropped.
    ASSERT_TRUE(m_pty.WriteMaster("S  12.5 g\r\nX 1\r\nD  3.0\r\n"));
    EXPECT_TRUE(vtest::WaitUntil([&] { return view->DocumentText() == QStringLiteral("12.5\tg\n~3.0\n"); }))
        << view->DocumentText().toStdString();

    m_frame->OnCommand(cmd::kFunctionKeyFirst); // F1 Print
    EXPECT_EQ(m_pty.ReadMaster(2), "P\r");
    m_frame->OnCommand(cmd::kFunctionKeyFirst + 3); // F4 has no caption: a beep and nothing sent
    m_frame->OnCommand(cmd::kFunctionKeyFirst + 2); // F3 Zero
    EXPECT_EQ(m_pty.ReadMaster(2), "Z\r");
    CloseWindow(view);
}

TEST_F(InstrumentWindowTest, ScriptErrorIsShownWhileTheLineGoesOn)
{
    CVantrixView* view = Connect([](vtest::InstrumentRecords& r) {
        // The S input string's sequence changes a character far beyond the end of every line.
        r.script.m_arrSequences[0]
            = std::make_shared<CStringArray>(CStringArray { "ChangeCharacter(99, a, b)" });
    });
    ASSERT_NE(view, nullptr);
    vtest::MessageBoxAnswerer answerer;
    ASSERT_TRUE(m_pty.WriteMaster("S  1.0 g\r\nD  2.0\r\n"));
    EXPECT_TRUE(vtest::WaitUntil([&] { return view->DocumentText() == QStringLiteral("~2.0\n"); }))
        << view->DocumentText().toStdString();
    EXPECT_TRUE(vtest::WaitUntil([&] { return !answerer.Texts().isEmpty(); }));
    CloseWindow(view);
}

TEST_F(InstrumentWindowTest, PlainLinesAndTheDebugRecordOnEveryDisconnect)
{
    SetProfile("Settings/DebugConnection", 1);
    CVantrixView* view = Connect([](vtest::InstrumentRecords& r) {
        r.script.m_bRegisteredInputStrings = FALSE;
        r.terminal.m_bReceiveCrLf = FALSE;
    });
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(m_pty.WriteMaster(std::string("AB\r\0C", 5)));
    EXPECT_TRUE(vtest::WaitUntil([&] { return view->DocumentText() == QStringLiteral("AB\nC"); }))
        << view->DocumentText().toStdString();

    m_frame->OnCommand(cmd::kConnectInstrument);
    EXPECT_FALSE(view->m_comm.IsOpen());
    EXPECT_TRUE(view->IsViewEnabled());
    EXPECT_TRUE(view->m_terminal.m_bLocalEcho);
    EXPECT_EQ(ConnectMenuText(), QStringLiteral("&Connect Instrument"));
    EXPECT_EQ(view->DocumentText(), QStringLiteral("AB\nC\n\nDebug Output\nAB\nC"));

    m_frame->OnCommand(cmd::kConnectInstrument);
    EXPECT_TRUE(view->m_comm.IsOpen());
    EXPECT_FALSE(view->IsViewEnabled());
    EXPECT_FALSE(view->m_terminal.m_bLocalEcho);
    EXPECT_EQ(ConnectMenuText(), QStringLiteral("&Disconnect Instrument"));
    ASSERT_TRUE(m_pty.WriteMaster("D"));
    EXPECT_TRUE(vtest::WaitUntil([&] { return view->DocumentText().endsWith(QStringLiteral("CD")); }));
    m_frame->OnCommand(cmd::kConnectInstrument);
    // The record is never emptied: the second disconnect shows every byte from the first on.
    EXPECT_TRUE(view->DocumentText().endsWith(QStringLiteral("Debug Output\nAB\nCD")))
        << view->DocumentText().toStdString();
    CloseWindow(view);
}

TEST_F(InstrumentWindowTest, SerialNumberKeySendsTheRecordOrNothingWhenCancelled)
{
    CVantrixView* view = Connect([](vtest::InstrumentRecords& r) {
        r.keys.PadKeys();
        r.keys.m_arrNames[1] = "Serial";
        r.keys.m_arrCommands[1] = "N^$S0x1F00^$S\r";
    });
    ASSERT_NE(view, nullptr);
    std::optional<std::uint32_t> answer = 1234;
    view->SetSerialNumberPrompt([&] { return answer; });
    m_frame->OnCommand(cmd::kFunctionKeyFirst + 1);
    EXPECT_EQ(m_pty.ReadMasterUntil("\r"), "NS30900001F00000004D201\r");
    answer.reset();
    m_frame->OnCommand(cmd::kFunctionKeyFirst + 1);
    EXPECT_EQ(m_pty.ReadMasterAvailable(500ms), "N");
    CloseWindow(view);
}

TEST_F(InstrumentWindowTest, TypingEditsOnlyADisconnectedWindow)
{
    CVantrixView* view
        = Connect([](vtest::InstrumentRecords& r) { r.script.m_bRegisteredInputStrings = FALSE; });
    ASSERT_NE(view, nullptr);
    QTest::keyClicks(view, QStringLiteral("ab"));
    EXPECT_EQ(view->DocumentText(), QString());
    EXPECT_EQ(m_pty.ReadMasterAvailable(200ms), ""); // a connected window takes no typing at all

    m_frame->OnCommand(cmd::kConnectInstrument); // disconnect: local echo on, the window is editable
    QTest::keyClicks(view, QStringLiteral("ab"));
    EXPECT_EQ(view->DocumentText(), QStringLiteral("ab"));
    CloseWindow(view);
}

TEST_F(InstrumentWindowTest, DriverIsWrittenBackUnchangedOrWithEightKeys)
{
    CVantrixView* view = Connect([](vtest::InstrumentRecords& r) {
        r.keys.PadKeys();
        r.terminal.m_bLocalEcho = FALSE;
    });
    ASSERT_NE(view, nullptr);
    const std::string before = ReadAll(m_driverPath);
    ASSERT_FALSE(before.empty());
    CloseWindow(view);
    EXPECT_EQ(ReadAll(m_driverPath), before);
    EXPECT_FALSE(m_app.m_bConnectRequested);
    EXPECT_FALSE(m_frame->KeyBar()->isVisible());

    view = Connect([](vtest::InstrumentRecords& r) {
        r.keys.m_arrNames.resize(3);
        r.keys.m_arrCommands.resize(3);
    });
    ASSERT_NE(view, nullptr);
    CloseWindow(view);
    vtest::InstrumentRecords back;
    ASSERT_TRUE(ReadInstrumentDriver(
        m_driverPath.toStdString(), back.driver, back.comm, back.terminal, back.keys, back.script));
    ASSERT_EQ(back.keys.m_arrNames.size(), 8u);
    EXPECT_EQ(back.keys.m_arrCommands.size(), 8u);
    EXPECT_EQ(back.keys.m_arrNames[0], "Print");
}

TEST_F(InstrumentWindowTest, DamagedDriverIsLeftAsItWasAndEachWindowKeepsItsOwnPath)
{
    CVantrixView* view = Connect();
    ASSERT_NE(view, nullptr);
    CloseWindow(view);
    // Cut the driver inside its function-key record: reading stops there and the rest keeps defaults.
    const std::string whole = ReadAll(m_driverPath);
    const std::string damaged = whole.substr(0, whole.size() / 2);
    {
        QFile file(m_driverPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(damaged.data(), static_cast<qint64>(damaged.size()));
    }
    m_frame->OnCommand(cmd::kConnectInstrument);
    view = ActiveView();
    ASSERT_NE(view, nullptr);
    // The application's path moves on; the window still belongs to the driver it was made from.
    m_app.m_strLastUsedDriver = m_drivers.filePath("Other.tbb").toStdString();
    CloseWindow(view);
    EXPECT_EQ(ReadAll(m_driverPath), damaged);
    EXPECT_FALSE(QFileInfo::exists(m_drivers.filePath("Other.tbb")));
}

TEST_F(InstrumentWindowTest, SendFileShowsProgressAndStopEndsIt)
{
    CVantrixView* view = Connect();
    ASSERT_NE(view, nullptr);
    QTemporaryDir files;
    const QString small = files.filePath("small.txt");
    const std::string content(3000, 'x');
    {
        QFile f(small);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content.data(), static_cast<qint64>(content.size()));
    }
    QString chosen = small;
    QString filter;
    view->SetFileChooser([&](const QString&, const QString&, const QString& f) {
        filter = f;
        return chosen;
    });
    EXPECT_FALSE(m_frame->UpdateCommand(cmd::kStopTransmission).enabled);
    m_frame->OnCommand(cmd::kSendFile);
    EXPECT_EQ(filter, QStringLiteral("All files (*)"));
    EXPECT_TRUE(view->Session().IsTransmitting());
    EXPECT_TRUE(m_frame->UpdateCommand(cmd::kStopTransmission).enabled);
    EXPECT_EQ(m_pty.ReadMaster(content.size()), content);
    EXPECT_TRUE(vtest::WaitUntil([&] { return !view->Session().IsTransmitting(); }));
    EXPECT_FALSE(m_frame->UpdateCommand(cmd::kStopTransmission).enabled);
    EXPECT_FALSE(m_frame->GetPaneText(4).isEmpty()); // the elapsed time

    // A file far larger than the line takes while nobody reads it: Stop ends the transmission.
    const QString large = files.filePath("large.bin");
    {
        QFile f(large);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4 << 20, 'y'));
    }
    chosen = large;
    m_frame->OnCommand(cmd::kSendFile);
    EXPECT_TRUE(view->Session().IsTransmitting());
    // A second file while the first one goes out is not sent, and says so.
    chosen = small;
    m_frame->OnCommand(cmd::kSendFile);
    EXPECT_TRUE(Message(view).contains(QStringLiteral("small.txt was not sent: another file is being sent.")))
        << Message(view).toStdString();
    EXPECT_TRUE(view->Session().IsTransmitting());
    m_frame->OnCommand(cmd::kStopTransmission);
    EXPECT_TRUE(vtest::WaitUntil([&] { return !view->Session().IsTransmitting(); }, 20s));

    // Cancelled in its dialog: nothing starts.
    chosen.clear();
    m_frame->OnCommand(cmd::kSendFile);
    EXPECT_FALSE(view->Session().IsTransmitting());
    CloseWindow(view);
}

// A file far larger than the line takes while nobody reads at the other end: the status bar goes on
// counting the time and says that the line has taken nothing, with the bytes that did go; after Stop,
// or when the device goes away under it, the message bar says how much of the file went out, and the
// bytes the other end can read are exactly those.
TEST_F(InstrumentWindowTest, SendFileSaysWhatWentOutWhileTheLineIsStalledAndAtItsEnd)
{
    QTemporaryDir files;
    const QString large = files.filePath("large.bin");
    {
        QFile f(large);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4 << 20, 'y'));
    }
    for (const bool stop : { true, false }) {
        SCOPED_TRACE(stop ? "stopped" : "the device went away");
        vtest::PtyPair pty;
        ASSERT_TRUE(pty.Ok()) << pty.Error();
        // At 115200 baud a chunk takes a fifth of a second: three seconds without one is a stall.
        ASSERT_TRUE(vtest::WriteBalanceDriver(m_driverPath.toStdString(), pty.SlavePath(),
            [](vtest::InstrumentRecords& r) { r.comm.m_nBaudRate = 115200; }));
        m_frame->SetFileChooser([&](const QString&, const QString&, const QString&) { return m_driverPath; });
        m_frame->OnCommand(cmd::kConnectInstrument);
        CVantrixView* view = ActiveView();
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(view->m_comm.IsOpen());
        view->SetFileChooser([&](const QString&, const QString&, const QString&) { return large; });
        m_frame->OnCommand(cmd::kSendFile);

        const QRegularExpression stalled(QStringLiteral("^Sending file large\\.bin: (\\d+) of 4194304 bytes, "
                                                        "the line has taken nothing for 00:00:0\\d$"));
        QRegularExpressionMatch match;
        ASSERT_TRUE(
            vtest::WaitUntil([&] { return (match = stalled.match(m_frame->GetPaneText(0))).hasMatch(); },
                vtest::kSlowdown * 15s))
            << m_frame->GetPaneText(0).toStdString();
        EXPECT_GT(match.captured(1).toLongLong(), 0);
        EXPECT_NE(m_frame->GetPaneText(4), QStringLiteral("00:00:00"));
        EXPECT_TRUE(m_frame->GetPaneText(4).startsWith(QStringLiteral("00:00:0")))
            << m_frame->GetPaneText(4).toStdString();

        const QRegularExpression sent(
            QStringLiteral("(\\d+) of 4194304 bytes sent \\(%1\\)").arg(QRegularExpression::escape(large)));
        if (stop) {
            m_frame->OnCommand(cmd::kStopTransmission);
            ASSERT_TRUE(vtest::WaitUntil([&] { return !view->Session().IsTransmitting(); }, 20s));
            match = sent.match(Message(view));
            ASSERT_TRUE(match.hasMatch()) << Message(view).toStdString();
            EXPECT_TRUE(Message(view).startsWith(QStringLiteral("Send File stopped: ")))
                << Message(view).toStdString();
            // What the other end can read is what the message says went out.
            std::size_t read = 0;
            for (std::string got; !(got = pty.ReadMasterAvailable(1s, 300ms)).empty();)
                read += got.size();
            EXPECT_EQ(read, match.captured(1).toULongLong());
            EXPECT_EQ(m_frame->GetPaneText(0), QStringLiteral("For Help, press F1"));
        } else {
            pty.CloseSlave();
            pty.CloseMaster();
            ASSERT_TRUE(vtest::WaitUntil(
                [&] { return !view->Session().IsTransmitting() && sent.match(Message(view)).hasMatch(); },
                20s))
                << Message(view).toStdString();
            EXPECT_TRUE(Message(view).contains(QStringLiteral("Connection lost")))
                << Message(view).toStdString();
            EXPECT_TRUE(Message(view).contains(QStringLiteral("Send File failed: ")))
                << Message(view).toStdString();
        }
        CloseWindow(view);
    }
}

// A window closed while its file goes out takes what it said in the status bar with it.
TEST_F(InstrumentWindowTest, AWindowClosedDuringSendFileLeavesNothingInTheStatusBar)
{
    CVantrixView* view = Connect();
    ASSERT_NE(view, nullptr);
    QTemporaryDir files;
    const QString large = files.filePath("large.bin");
    {
        QFile f(large);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4 << 20, 'y'));
    }
    view->SetFileChooser([&](const QString&, const QString&, const QString&) { return large; });
    m_frame->OnCommand(cmd::kSendFile);
    ASSERT_TRUE(
        vtest::WaitUntil([&] { return m_frame->GetPaneText(0).startsWith(QLatin1String("Sending file")); }));
    ASSERT_TRUE(vtest::WaitUntil([&] { return !m_frame->GetPaneText(4).isEmpty(); }));
    view->GetDocument().SetModifiedFlag(FALSE);
    QMdiSubWindow* child = m_frame->MdiArea()->currentSubWindow();
    child->close();
    // The output still waits in the line: a second close does not wait for it.
    child->close();
    ASSERT_TRUE(vtest::WaitUntil([&] { return m_frame->MdiArea()->subWindowList().isEmpty(); }, 10s));
    EXPECT_EQ(m_frame->GetPaneText(0), QStringLiteral("For Help, press F1"));
    EXPECT_EQ(m_frame->GetPaneText(4), QString());
}

TEST_F(InstrumentWindowTest, PortThatDoesNotOpenSaysWhyAndCanBeTriedAgain)
{
    CVantrixView* view
        = Connect([](vtest::InstrumentRecords& r) { r.comm.m_strConnector = "/dev/vantrix-test-none"; });
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->m_comm.IsOpen());
    EXPECT_TRUE(Message(view).contains(QStringLiteral("/dev/vantrix-test-none")))
        << Message(view).toStdString();
    EXPECT_EQ(view->ConnectionPanel().State(), ConnectionState::Disconnected);
    EXPECT_EQ(ConnectMenuText(), QStringLiteral("&Connect Instrument"));
    EXPECT_TRUE(m_frame->UpdateCommand(cmd::kConnectInstrument).enabled);
    CloseWindow(view);
}

TEST_F(InstrumentWindowTest, LostConnectionIsShownAndLeavesTheWindowDisconnected)
{
    CVantrixView* view = Connect();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->m_comm.IsOpen());
    m_pty.CloseSlave();
    m_pty.CloseMaster();
    EXPECT_TRUE(vtest::WaitUntil([&] { return Message(view).contains(QStringLiteral("Connection lost")); }))
        << Message(view).toStdString();
    // A pty's name goes to the next pty opened: the window does not wait for it.
    EXPECT_TRUE(Message(view).contains(QStringLiteral("pseudo-terminal"))) << Message(view).toStdString();
    EXPECT_EQ(view->ConnectionPanel().State(), ConnectionState::ConnectionLost);
    EXPECT_FALSE(view->m_comm.IsOpen());
    EXPECT_TRUE(view->IsViewEnabled());
    EXPECT_EQ(ConnectMenuText(), QStringLiteral("&Connect Instrument"));
    CloseWindow(view);
}

TEST_F(InstrumentWindowTest, WhatTheDeviceSentBeforeItWentIsShownInFull)
{
    CVantrixView* view = Connect([](vtest::InstrumentRecords& r) {
        r.script.m_bRegisteredInputStrings = FALSE;
        r.terminal.m_bReceiveCrLf = FALSE;
    });
    ASSERT_NE(view, nullptr);
    // Far more than the window takes in one turn, and the line goes away right after it.
    std::string burst;
    QString expected;
    for (int i = 0; burst.size() < 200000; ++i) {
        const std::string line = "L" + std::to_string(100000 + i);
        burst += line + "\r";
        expected += QString::fromStdString(line) + QLatin1Char('\n');
    }
    ASSERT_TRUE(m_pty.WriteMaster(burst, 30s));
    // The engine holds the whole burst (the window has not had a turn yet) before the line goes.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (view->m_comm.GetInputCountFull() < burst.size() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    m_pty.CloseSlave();
    m_pty.CloseMaster();
    EXPECT_TRUE(
        vtest::WaitUntil([&] { return Message(view).contains(QStringLiteral("Connection lost")); }, 30s));
    EXPECT_FALSE(view->m_comm.IsOpen());
    EXPECT_EQ(view->DocumentText().size(), expected.size());
    EXPECT_TRUE(view->DocumentText() == expected);
    CloseWindow(view);
}

TEST_F(InstrumentWindowTest, AFloodIsSavedWithEveryByteInOrderAndItsSpoolGoesWithTheWindow)
{
    CVantrixView* view = Connect([](vtest::InstrumentRecords& r) {
        r.script.m_bRegisteredInputStrings = FALSE;
        r.terminal.m_bReceiveCrLf = FALSE;
    });
    ASSERT_NE(view, nullptr);
    // Numbered lines with every byte a text can hold (no-break space and the unassigned five included;
    // not NUL, '<' and the line ends, which the display reads): several times what the widget keeps.
    std::string bytes;
    for (int b = 1; b < 256; ++b)
        if (b != '\r' && b != '\n' && b != '<')
            bytes.push_back(static_cast<char>(b));
    std::string flood;
    for (int i = 0; flood.size() < 3 * CWindowText::kMaxVisibleChars; ++i)
        flood += std::to_string(i) + ' ' + bytes + "\r\n";
    std::thread writer([&] { EXPECT_TRUE(m_pty.WriteMaster(flood, 120s)); });
    const bool arrived = vtest::WaitUntil(
        [&] { return view->Pipeline().m_nTotalBytes >= flood.size(); }, 120s * vtest::kSlowdown);
    writer.join();
    ASSERT_TRUE(arrived) << view->Pipeline().m_nTotalBytes << " of " << flood.size();
    const QString spool = view->Text().Spool().FilePath();
    ASSERT_GT(view->Text().Spool().Size(), 0);
    EXPECT_EQ(QFileInfo(spool).absolutePath(), CTextSpool::Folder());

    QTemporaryDir files;
    const QString saved = files.filePath("flood.txt");
    view->SetFileChooser([&](const QString&, const QString&, const QString&) { return saved; });
    m_frame->OnCommand(cmd::kFileSaveAs);
    const std::string text = ReadAll(saved);
    EXPECT_EQ(text.size(), flood.size());
    EXPECT_TRUE(text == flood);
    CloseWindow(view);
    EXPECT_TRUE(QDir(CTextSpool::Folder()).isEmpty());
}

TEST_F(InstrumentWindowTest, TextOpenedFromAFileTouchesNoPortAndSavesPlainText)
{
    QTemporaryDir files;
    const QString text = files.filePath("run.txt");
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("12,5 g\r\n\xB5m\r\n");
    }
    m_frame->SetFileChooser([&](const QString&, const QString&, const QString&) { return text; });
    m_frame->OnCommand(cmd::kFileOpen);
    auto* view = qobject_cast<CTextView*>(m_frame->MdiArea()->currentSubWindow()->widget());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->DocumentText(), QStringLiteral("12,5 g\n\u00B5m\n"));
    EXPECT_FALSE(view->m_comm.IsOpen());
    EXPECT_TRUE(view->IsViewEnabled());
    // A text's window has no port: Connect Instrument is the frame's, Send File has nowhere to go.
    EXPECT_TRUE(m_frame->UpdateCommand(cmd::kConnectInstrument).enabled);
    EXPECT_FALSE(m_frame->UpdateCommand(cmd::kSendFile).enabled);
    EXPECT_EQ(view->DocumentTitle(), QStringLiteral("run.txt"));

    // Save As: the text as it was read, the new name in both titles and first among the recent files.
    const QString copy = files.filePath("copy.txt");
    view->Session().SetFileChooser([&](const QString&, const QString&, const QString&) { return copy; });
    m_frame->OnCommand(cmd::kFileSaveAs);
    EXPECT_EQ(ReadAll(copy), "12,5 g\r\n\xB5m\r\n");
    EXPECT_EQ(m_frame->windowTitle(), QStringLiteral("Vantrix - copy.txt"));
    EXPECT_EQ(m_app.RecentFiles().Entries().value(0), QFileInfo(copy).absoluteFilePath());
    EXPECT_EQ(m_app.RecentFiles().Entries().value(1), QFileInfo(text).absoluteFilePath());
    view->GetDocument().SetModifiedFlag(FALSE);
    m_frame->MdiArea()->closeAllSubWindows();
    EXPECT_TRUE(vtest::WaitUntil([&] { return m_frame->MdiArea()->subWindowList().isEmpty(); }));
}

TEST_F(InstrumentWindowTest, ClosingOneConnectedWindowLeavesTheOthersCommandsEnabled)
{
    vtest::PtyPair second;
    ASSERT_TRUE(second.Ok()) << second.Error();
    CVantrixView* first = Connect();
    ASSERT_NE(first, nullptr);
    const QString otherDriver = m_drivers.filePath("Second.tbb");
    ASSERT_TRUE(vtest::WriteBalanceDriver(otherDriver.toStdString(), second.SlavePath()));
    m_frame->SetFileChooser([&](const QString&, const QString&, const QString&) { return otherDriver; });
    m_frame->OnConnectInstrument(); // the frame's own command: the active window would disconnect
    CVantrixView* other = ActiveView();
    ASSERT_NE(other, nullptr);
    ASSERT_NE(other, first);
    ASSERT_TRUE(first->m_comm.IsOpen());
    ASSERT_TRUE(other->m_comm.IsOpen());

    other->GetDocument().SetModifiedFlag(FALSE);
    other->FlushDisplay();
    m_frame->MdiArea()->currentSubWindow()->close();
    ASSERT_TRUE(vtest::WaitUntil([&] { return m_frame->MdiArea()->subWindowList().size() == 1; }));

    // The window that stays keeps the request it was made with; only the next File New or File Open
    // window goes without one.
    EXPECT_EQ(ActiveView(), first);
    EXPECT_TRUE(m_frame->UpdateCommand(cmd::kConnectInstrument).enabled);
    EXPECT_TRUE(m_frame->UpdateCommand(cmd::kSendFile).enabled);
    EXPECT_EQ(ConnectMenuText(), QStringLiteral("&Disconnect Instrument"));
    EXPECT_FALSE(m_app.m_bConnectRequested);
    m_frame->OnCommand(cmd::kConnectInstrument);
    EXPECT_FALSE(first->m_comm.IsOpen());
    EXPECT_EQ(ConnectMenuText(), QStringLiteral("&Connect Instrument"));
    CloseWindow(first);
}

// The instrument windows share one Connect item: a window in the background whose device goes away
// leaves what the active window's item says alone.
TEST_F(InstrumentWindowTest, ABackgroundWindowLeavesTheActiveWindowsConnectItemAlone)
{
    CVantrixView* background = Connect();
    ASSERT_NE(background, nullptr);
    vtest::PtyPair second;
    ASSERT_TRUE(second.Ok()) << second.Error();
    const QString otherDriver = m_drivers.filePath("Second.tbb");
    ASSERT_TRUE(vtest::WriteBalanceDriver(otherDriver.toStdString(), second.SlavePath()));
    m_frame->SetFileChooser([&](const QString&, const QString&, const QString&) { return otherDriver; });
    m_frame->OnConnectInstrument();
    CVantrixView* active = ActiveView();
    ASSERT_NE(active, background);
    ASSERT_TRUE(active->m_comm.IsOpen());
    EXPECT_EQ(ConnectMenuText(), QStringLiteral("&Disconnect Instrument"));

    m_pty.CloseSlave();
    m_pty.CloseMaster();
    ASSERT_TRUE(vtest::WaitUntil([&] { return !background->m_comm.IsOpen(); }));
    EXPECT_EQ(ActiveView(), active);
    EXPECT_EQ(ConnectMenuText(), QStringLiteral("&Disconnect Instrument"));
    for (CVantrixView* view : { background, active })
        view->GetDocument().SetModifiedFlag(FALSE);
    m_frame->MdiArea()->closeAllSubWindows();
    vtest::WaitUntil([&] { return m_frame->MdiArea()->subWindowList().isEmpty(); });
}

TEST_F(InstrumentWindowTest, ClosingShowsTotalBytesAndADriverThatCannotBeSaved)
{
    SetProfile("Settings/TotalBytesDlg", 1);
    CVantrixView* view
        = Connect([](vtest::InstrumentRecords& r) { r.script.m_bRegisteredInputStrings = FALSE; });
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(m_pty.WriteMaster("0123456789"));
    EXPECT_TRUE(vtest::WaitUntil([&] { return view->Pipeline().m_nTotalBytes == 10; }));
    // The driver's folder goes away, so the driver cannot be written back; another name is offered,
    // and the operator gives up.
    const QString lost = m_driverPath;
    ASSERT_TRUE(QDir(m_drivers.path()).removeRecursively());
    int offered = 0;
    view->SetFileChooser([&](const QString&, const QString&, const QString&) {
        ++offered;
        return QString();
    });
    vtest::MessageBoxAnswerer answerer;
    CloseWindow(view);
    ASSERT_EQ(answerer.Texts().size(), 2) << answerer.Texts().join('|').toStdString();
    EXPECT_EQ(answerer.Texts()[0], QStringLiteral("Total Bytes: 10\nTotal Bytes in Array: 0"));
    EXPECT_TRUE(answerer.Texts()[1].startsWith(QStringLiteral("The driver %1 could not be saved.").arg(lost)))
        << answerer.Texts()[1].toStdString();
    EXPECT_EQ(offered, 1);
    EXPECT_EQ(m_frame->GetPaneText(0), QStringLiteral("Driver not written."));
}

// Paths are system texts (UTF-8 here), not Windows-1252 like the driver's: a folder "Mesures-été" shows
// as it is in the progress of Send File and in the message of a driver that cannot be written back.
TEST_F(InstrumentWindowTest, AUtf8PathShowsAsItIsInTheWindowsMessages)
{
    const QString folder = m_drivers.filePath(QStringLiteral("Mesures-\u00e9t\u00e9"));
    ASSERT_TRUE(QDir().mkpath(folder));
    m_driverPath = folder + QStringLiteral("/Balance.tbb");
    CVantrixView* view = Connect();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->m_comm.IsOpen());

    // Far more than the line takes while nobody reads it: the progress stays in pane 0.
    const QString file = folder + QStringLiteral("/donn\u00e9es.bin");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4 << 20, 'y'));
    }
    view->SetFileChooser([&](const QString&, const QString&, const QString&) { return file; });
    m_frame->OnCommand(cmd::kSendFile);
    EXPECT_TRUE(
        vtest::WaitUntil([&] { return m_frame->GetPaneText(0).startsWith(QLatin1String("Sending")); }));
    EXPECT_EQ(m_frame->GetPaneText(0), QStringLiteral("Sending file ") + file);
    m_frame->OnCommand(cmd::kStopTransmission);
    ASSERT_TRUE(vtest::WaitUntil([&] { return !view->Session().IsTransmitting(); }, 20s));

    ASSERT_TRUE(QDir(folder).removeRecursively());
    view->SetFileChooser([](const QString&, const QString&, const QString&) { return QString(); });
    vtest::MessageBoxAnswerer answerer;
    CloseWindow(view);
    ASSERT_EQ(answerer.Texts().size(), 1) << answerer.Texts().join('|').toStdString();
    const QString message = answerer.Texts()[0];
    EXPECT_TRUE(
        message.startsWith(QStringLiteral("The driver %1 could not be saved.\n\"%1\": ").arg(m_driverPath)))
        << message.toStdString();
}

// A device that still has bytes to send (the seam's output queue, as a UART reports it): Disconnect,
// closing the window and the program's exit wait for it with "Finishing transmission…" while the window
// goes on working; a second request or Stop Transmission cuts the wait short.
TEST_F(InstrumentWindowTest, ClosingThePortFinishesTheTransmissionFirst)
{
    // Static: the engine asks it up to the last close, whatever the test's fate.
    static vtest::QueueControl queue;
    const QString finishing = QStringLiteral("Finishing transmission\u2026");
    CVantrixView* view = Connect();
    ASSERT_NE(view, nullptr);
    view->OnConnectDisconnect(); // closed at once: a pty keeps what was written
    ASSERT_FALSE(view->m_comm.IsOpen());
    view->m_comm.SetTermiosControl(&queue);
    const auto connect = [&] {
        view->OnConnectDisconnect();
        ASSERT_TRUE(view->m_comm.IsOpen()) << view->m_comm.LastErrorText();
    };
    const auto closed = [&] { return !view->m_comm.IsOpen(); };

    // Disconnect: 288 bytes at 9600 baud take 300 ms; meanwhile the event loop runs.
    connect();
    queue.SetQueue(288, 960);
    m_frame->OnCommand(cmd::kConnectInstrument);
    EXPECT_TRUE(view->m_comm.IsOpen());
    EXPECT_EQ(Message(view), finishing);
    EXPECT_TRUE(m_frame->UpdateCommand(cmd::kStopTransmission).enabled);
    bool tickedWhileOpen = false;
    QTimer::singleShot(50, view, [&] { tickedWhileOpen = view->m_comm.IsOpen(); });
    ASSERT_TRUE(vtest::WaitUntil(closed, vtest::kSlowdown * 5s));
    EXPECT_TRUE(tickedWhileOpen);
    EXPECT_EQ(view->m_comm.LastCloseOutcome(), CComm::CloseOutcome::Drained);
    EXPECT_NE(Message(view), finishing);
    EXPECT_EQ(ConnectMenuText(), QStringLiteral("&Connect Instrument"));

    // A queue that would hold for eleven seconds: Stop Transmission, or Disconnect again, ends the wait.
    for (const unsigned second : { cmd::kStopTransmission, cmd::kConnectInstrument }) {
        SCOPED_TRACE(second);
        connect();
        queue.SetQueue(9600, 0);
        m_frame->OnCommand(cmd::kConnectInstrument);
        EXPECT_EQ(Message(view), finishing);
        m_frame->OnCommand(second);
        ASSERT_TRUE(vtest::WaitUntil(closed, 5s));
        EXPECT_EQ(view->m_comm.LastCloseOutcome(), CComm::CloseOutcome::CutShort);
        EXPECT_EQ(ConnectMenuText(), QStringLiteral("&Connect Instrument"));
    }

    // Closing the window: it stays until the output went; the second close cuts the wait short.
    connect();
    queue.SetQueue(9600, 0);
    view->GetDocument().SetModifiedFlag(FALSE);
    QMdiSubWindow* child = m_frame->MdiArea()->currentSubWindow();
    child->close();
    EXPECT_EQ(m_frame->MdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(Message(view), finishing);
    child->close();
    ASSERT_TRUE(vtest::WaitUntil([&] { return m_frame->MdiArea()->subWindowList().isEmpty(); }, 5s));

    // The exit goes on once a window's output went.
    view = Connect();
    ASSERT_NE(view, nullptr);
    view->OnConnectDisconnect();
    view->m_comm.SetTermiosControl(&queue);
    connect();
    queue.SetQueue(288, 960);
    view->GetDocument().SetModifiedFlag(FALSE);
    ASSERT_TRUE(m_frame->isVisible());
    EXPECT_FALSE(m_frame->close());
    EXPECT_EQ(Message(view), finishing);
    EXPECT_TRUE(vtest::WaitUntil([&] { return !m_frame->isVisible(); }, vtest::kSlowdown * 5s));
    EXPECT_TRUE(m_frame->MdiArea()->subWindowList().isEmpty());
}

} // namespace
