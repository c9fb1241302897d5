// --version and --help of vantrix and vantrix-cli, run as a user runs them: the version comes from the
// one version block, --help needs no display, and every sub-command's help ends with an example.
#include "res/CModuleVersion.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// What is left of one program run. An exit code of -1 means there is none to report: the run did
// not finish in time, did not start or crashed. A comparison with 0 then fails in each of these
// cases.
struct ProgramRun {
    int exitCode = -1;
    QString out;
};

// Runs program with arguments, without a display and without a Qt platform chosen.
ProgramRun RunProgram(const QString& program, const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child inherits everything else from the test's own environment. With these three
    // variables gone, a run on a desktop behaves like one on a machine without a display.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    // waitForFinished also returns false when the program could not be started, so a wrong path
    // and a run of more than 60 seconds both end as exit code -1 with empty output.
    if (!process.waitForFinished(60000))
        return {};
    // exitCode() means something only after a normal exit. Standard error is not captured, so only
    // standard output reaches the comparisons.
    return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
        QString::fromUtf8(process.readAllStandardOutput()) };
}

const QString kApp = QStringLiteral(VANTRIX_APP_PATH);
const QString kCli = QStringLiteral(VANTRIX_CLI_PATH);

TEST(InfoOptions, BothProgramsPrintTheVersionOfTheOneBlock)
{
    CModuleVersion version;
    ASSERT_TRUE(version.GetFileVersionInfo(nullptr));
    const QString copyright = QString::fromStdString(version.GetValue("LegalCopyright"));
    struct Case {
        QString program;
        QStringList arguments;
        QString expected;
    };
    for (const Case& c :
        {
            Case { kApp, { "--version" }, "vantrix 1.0.12.0\n" + copyright + "\n" },
            Case { kApp, { "-platform", "offscreen", "--version" }, "vantrix 1.0.12.0\n" + copyright + "\n" },
            // Before the start options, whose rules stay: nothing connects, nothing starts minimised.
            Case { kApp, { "-DBalance.tbb", "-Sminimize", "--version" },
                "vantrix 1.0.12.0\n" + copyright + "\n" },
            Case {
                kApp, { "/DBalance.tbb", "--version", "--help" }, "vantrix 1.0.12.0\n" + copyright + "\n" },
            Case { kCli, { "--version" }, "vantrix-cli 1.0.12.0\n" + copyright + "\n" },
        }) {
        const ProgramRun run = RunProgram(c.program, c.arguments);
        EXPECT_EQ(run.exitCode, 0) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(run.out, c.expected) << c.arguments.join(' ').toStdString();
    }
}

TEST(InfoOptions, ProgramHelpNeedsNoDisplayAndComesBeforeTheStartOptions)
{
    // -D would connect a driver at start-up; --help answers first and nothing starts.
    const ProgramRun run = RunProgram(kApp, { "-DBalance.tbb", "--help" });
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("Usage: vantrix "))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("-Sminimize")));
    EXPECT_TRUE(run.out.trimmed().endsWith(QStringLiteral("Example:\n  vantrix -DBalance.tbb")))
        << run.out.toStdString();
}

// Without a display the program says so and names the tool that needs none, instead of Qt's abort
// with "Reinstalling the application may fix this problem".
TEST(InfoOptions, WithoutADisplayTheProgramSaysSoAndNamesTheCli)
{
    for (const QString& display : { QString(), QStringLiteral(":97") }) {
        SCOPED_TRACE(display.toStdString());
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        if (!display.isEmpty())
            env.insert(QStringLiteral("DISPLAY"), display); // no X server answers there
        process.setProcessEnvironment(env);
        process.start(kApp, {});
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 1);
        const QString err = QString::fromUtf8(process.readAllStandardError());
        EXPECT_TRUE(err.contains(display.isEmpty() ? QStringLiteral("vantrix: no display found")
                                                   : QStringLiteral("the display \":97\" cannot be reached")))
            << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("vantrix-cli works without one"))) << err.toStdString();
        EXPECT_FALSE(err.contains(QStringLiteral("Reinstalling"))) << err.toStdString();
    }
}

TEST(InfoOptions, EverySubCommandHelpEndsWithOneExample)
{
    const QStringList commands = { "", "driver", "driver dump", "driver write", "script", "script apply",
        "script select", "send", "capture", "ports", "simulate" };
    for (const QString& command : commands) {
        QStringList arguments = command.split(' ', Qt::SkipEmptyParts);
        arguments << QStringLiteral("--help");
        const ProgramRun run = RunProgram(kCli, arguments);
        EXPECT_EQ(run.exitCode, 0) << command.toStdString();
        const QStringList lines = run.out.trimmed().split('\n');
        ASSERT_GE(lines.size(), 2) << command.toStdString();
        EXPECT_EQ(lines[lines.size() - 2], QStringLiteral("Example:")) << command.toStdString();
        const QString example
            = QStringLiteral("  vantrix-cli ") + (command.isEmpty() ? QString() : command + ' ');
        EXPECT_TRUE(lines.last().startsWith(example))
            << command.toStdString() << ": " << lines.last().toStdString();
        EXPECT_EQ(run.out.count(QStringLiteral("Example:")), 1) << command.toStdString();
    }
}

} // namespace
