// The application object: start options, the window rectangle of the profile, start-up and exit writes.
#include "app/CMainFrame.h"
#include "app/CVantrixApp.h"
#include "records/DriverDirectory.h"
#include "tests/support/GuiTestSupport.h"

#include <QFile>
#include <QMdiArea>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each test gets its own fixture object, and with it its own m_profile. Two kinds of test share
// it: some call the parse and format functions directly, the others take a CVantrixApp through
// InitInstance, closing the main frame and mostly ExitInstance, then check what that left on disk.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vtest::GuiApp();
        // The directory need not exist for the parsing tests: they compare only the joined text,
        // such as /opt/lab plus /MyInstr.tbb.
        qputenv("VANTRIX_DRIVER_DIR", "/opt/lab");
    }
    void TearDown() override { qunsetenv("VANTRIX_DRIVER_DIR"); }

    vtest::ProfileDir m_profile;
};

struct OptionCase {
    QStringList arguments;
    std::string driver; // expected m_strLastUsedDriver
    BOOL autoConnect;
    CVantrixApp::ShowState show;
};

TEST_F(AppTest, StartOptionsTakeDriverAndMinimizeWithOrWithoutPrefix)
{
    using S = CVantrixApp::ShowState;
    // The prefix is optional, so DMyInstr.tbb is read as letter D and value MyInstr.tbb. A bare /D
    // still asks for a connection and yields the directory with an empty name, "/opt/lab/". The
    // word after S must match exactly: both "Minimize" and "minimized" leave the window Normal.
    const OptionCase cases[] = {
        { { "-DMyInstr.tbb" }, "/opt/lab/MyInstr.tbb", TRUE, S::Normal },
        { { "/DMyInstr.tbb" }, "/opt/lab/MyInstr.tbb", TRUE, S::Normal },
        { { "DMyInstr.tbb" }, "/opt/lab/MyInstr.tbb", TRUE, S::Normal },
        { { "/D" }, "/opt/lab/", TRUE, S::Normal },
        { { "/Dsub/Scale.tbb" }, "/opt/lab/sub/Scale.tbb", TRUE, S::Normal },
        { { "/Sminimize" }, "", FALSE, S::Minimized },
        { { "/SMinimize" }, "", FALSE, S::Normal },
        { { "-Sminimized" }, "", FALSE, S::Normal },
        // The letters are upper case only; other arguments are left alone.
        { { "/dMyInstr.tbb", "-x", "/" }, "", FALSE, S::Normal },
        { { "/Sminimize", "/DA.tbb" }, "/opt/lab/A.tbb", TRUE, S::Minimized },
    };
    for (const OptionCase& c : cases) {
        CVantrixApp app;
        // Starting from TRUE makes the FALSE rows prove a reset by ParseStartOptions; the initial
        // value alone could not satisfy them.
        app.m_bAutoConnect = TRUE; // cleared first thing
        app.ParseStartOptions(c.arguments);
        EXPECT_EQ(app.m_strLastUsedDriver, c.driver) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(app.m_bAutoConnect, c.autoConnect) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(app.m_nCmdShow, c.show) << c.arguments.join(' ').toStdString();
    }
}

TEST_F(AppTest, DriverFileByItsPathIsConnectedOrOpenedInATerminalWindow)
{
    // What a file manager passes after a double-click: the path of an existing file.
    QTemporaryDir dir;
    // The upper-case suffix checks that file types are matched without regard to case, unlike the
    // option letters.
    const QString instrument = dir.filePath(QStringLiteral("Scale.TBB"));
    const QString terminal = dir.filePath(QStringLiteral("Line.drv"));
    for (const QString& path : { instrument, terminal }) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    CVantrixApp app;
    // Both paths begin with a slash, just as options do, so the test for an existing file has to
    // win over the option reading. Instrument and terminal fill separate members, so neither
    // displaces the other, and the option after them still counts.
    app.ParseStartOptions({ terminal, instrument, QStringLiteral("/Sminimize") });
    EXPECT_EQ(app.m_strLastUsedDriver, instrument.toStdString());
    EXPECT_TRUE(app.m_bAutoConnect);
    EXPECT_EQ(app.m_strLastTerminalDriver, terminal.toStdString());
    EXPECT_TRUE(app.m_bOpenTerminal);
    EXPECT_EQ(app.m_nCmdShow, CVantrixApp::ShowState::Minimized);

    // A path that names no file is read as an option, as before.
    CVantrixApp other;
    other.ParseStartOptions({ dir.filePath(QStringLiteral("Missing.tbb")) });
    EXPECT_FALSE(other.m_bAutoConnect);
}

TEST_F(AppTest, WindowValueReadsUpToTheFirstBadNumber)
{
    struct Case {
        const char* text;
        CRect rect;
    };
    // Numbers fill left, top, right, bottom in that order, and the rest stay 0. In "-5 7 x 9"
    // reading stops at x, so the 9 is never taken.
    const Case cases[] = {
        { "10 20 300 400", { 10, 20, 300, 400 } },
        { "10 20 300", { 10, 20, 300, 0 } },
        { "-5 7 x 9", { -5, 7, 0, 0 } },
        { "abc", { 0, 0, 0, 0 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CVantrixApp::ParseWindowRect(QString::fromLatin1(c.text)), c.rect) << c.text;
    EXPECT_TRUE(CVantrixApp::ParseWindowRect(QString()).IsDefault());
    EXPECT_EQ(CVantrixApp::FormatWindowRect({ 10, 20, 300, 0 }), QStringLiteral("10 20 300 0"));
}

TEST_F(AppTest, FirstRunWithEmptyProfileConnectsNothingAndExitWritesAllThreeKeys)
{
    {
        CVantrixApp app;
        ASSERT_TRUE(app.InitInstance({}));
        EXPECT_TRUE(app.m_rectWindow.IsDefault());
        EXPECT_TRUE(app.m_strLastUsedDriver.empty());
        EXPECT_TRUE(app.m_strLastTerminalDriver.empty());
        EXPECT_FALSE(app.m_bConnectRequested);
        EXPECT_TRUE(app.MainFrame()->MdiArea()->subWindowList().isEmpty());
        app.MainFrame()->close();
        // Closing the frame is what stores the rectangle in the application, so it has to come
        // before ExitInstance, which writes the profile.
        EXPECT_FALSE(app.m_rectWindow.IsDefault());
        app.ExitInstance();
    }
    QSettings ini(m_profile.Ini(), QSettings::IniFormat);
    EXPECT_TRUE(ini.contains("Settings/Window"));
    // The presence check matters because value() returns an empty string for a missing key too, so
    // the comparison below could not tell the two apart.
    EXPECT_TRUE(ini.contains("Settings/LastUsedDriver"));
    EXPECT_TRUE(ini.contains("Settings/LastTerminalDriver"));
    EXPECT_EQ(ini.value("Settings/LastUsedDriver").toString(), QString());
}

TEST_F(AppTest, ProfileValuesSurviveARun)
{
    {
        // The inner scope ends this QSettings object, whose destructor flushes the values to the
        // file before the application reads it.
        QSettings ini(m_profile.Ini(), QSettings::IniFormat);
        ini.setValue("Settings/Window", "10 20 300 400");
        ini.setValue("Settings/LastUsedDriver", "/data/Scale.tbb");
        ini.setValue("Settings/LastTerminalDriver", "/data/Vt100.drv");
        ini.setValue("Settings/Progress", "1");
        ini.setValue("Recent File List/File1", "/data/run1.txt");
    }
    {
        CVantrixApp app;
        ASSERT_TRUE(app.InitInstance({}));
        EXPECT_EQ(app.m_rectWindow, (CRect { 10, 20, 300, 400 }));
        EXPECT_EQ(app.m_strLastUsedDriver, "/data/Scale.tbb");
        EXPECT_EQ(app.m_strLastTerminalDriver, "/data/Vt100.drv");
        EXPECT_EQ(app.GetProfileInt("Settings", "Progress", 0), 1);
        // TotalBytesDlg was not put in the profile, so the fallback 7 must come back.
        EXPECT_EQ(app.GetProfileInt("Settings", "TotalBytesDlg", 7), 7);
        EXPECT_EQ(app.RecentFiles().Entries(), QStringList { "/data/run1.txt" });
        // The rectangle holds edges, not sizes: 300 - 10 = 290 wide and 400 - 20 = 380 high.
        EXPECT_EQ(app.MainFrame()->size(), QSize(290, 380));
        // A value different from the one loaded shows that exit writes the current member, not the
        // text read at the start.
        app.m_strLastUsedDriver = "/data/Other.tbb";
        app.MainFrame()->close();
        app.ExitInstance();
    }
    // The recent-file section, read in Qt's encoded form, is written as it reads.
    QFile file(m_profile.Ini());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("[Recent File List]\nFile1=/data/run1.txt\n")) << text.toStdString();
    // QSettings itself would write the spaces of the section name as %20.
    EXPECT_FALSE(text.contains("%20"));
    QSettings ini(m_profile.Ini(), QSettings::IniFormat);
    EXPECT_EQ(ini.value("Recent File List/File1").toString(), QStringLiteral("/data/run1.txt"));
    EXPECT_EQ(ini.value("Settings/LastUsedDriver").toString(), QStringLiteral("/data/Other.tbb"));
    EXPECT_EQ(ini.value("Settings/LastTerminalDriver").toString(), QStringLiteral("/data/Vt100.drv"));
    EXPECT_EQ(CVantrixApp::ParseWindowRect(ini.value("Settings/Window").toString()).right
            - CVantrixApp::ParseWindowRect(ini.value("Settings/Window").toString()).left,
        290);
}

TEST_F(AppTest, OptionDConnectsAMissingDriverWhichTheWindowCreatesAtClose)
{
    // Without the variable, the directory has to come from Settings/DriverDirectory in the
    // profile.
    qunsetenv("VANTRIX_DRIVER_DIR");
    QTemporaryDir drivers;
    {
        QSettings ini(m_profile.Ini(), QSettings::IniFormat);
        ini.setValue("Settings/DriverDirectory", drivers.path());
        // The default connector COM1 must not reach a real serial port of the test machine.
        ini.setValue("Ports/COM1", "/dev/vantrix-test-no-such-port");
    }
    CVantrixApp app;
    ASSERT_TRUE(app.InitInstance({ "/DScale.tbb" }));
    EXPECT_EQ(DriverDirectory(), drivers.path().toStdString());
    // InitInstance must therefore take the directory from the profile before it resolves the name
    // given with /D.
    EXPECT_EQ(app.m_strLastUsedDriver, drivers.path().toStdString() + "/Scale.tbb");
    EXPECT_EQ(app.MainFrame()->MdiArea()->subWindowList().size(), 1);
    EXPECT_FALSE(app.MainFrame()->GetPaneText(0).isEmpty());
    app.MainFrame()->close();
    // The directory is process-wide state, so it is reset here to keep the temporary path out of
    // later tests.
    SetDriverDirectoryOverride({});
    EXPECT_TRUE(QFile::exists(drivers.filePath("Scale.tbb")));
    EXPECT_FALSE(app.m_bConnectRequested);
}

} // namespace
