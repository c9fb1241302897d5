// Timestamps and the raw log of an instrument window: the driver's section of the profile, stamped
// lines, the raw log byte for byte, a raw log that cannot be written, and the Extras dialog.
#include "instrument/CReceiveLogDlg.h"
#include "session/CConnectionPanel.h"
#include "tests/support/FrameFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

namespace {

class ReceiveLogTest : public vtest::FrameFixture {
protected:
    static QString Message(CVantrixView* view) { return view->ConnectionPanel().Messages()->Text(); }
};

TEST_F(ReceiveLogTest, StampedLinesAndARawLogOfEveryByteAreKeptPerDriver)
{
    CVantrixView* view = Connect();
    ASSERT_NE(view, nullptr);
    ReceiveLogSettings settings;
    settings.timestamps = true;
    settings.format = StampFormat::Iso8601;
    settings.rawLog = true;
    settings.rawLogFile = QString::fromStdString((Root() / "logs" / "raw-YYYYMMDD.log").string());
    view->ApplyReceiveLogSettings(settings);

    // A registered line, a line no input string takes, and a zero byte: all of it in the raw log.
    const std::string sent("S  12.5 g\r\nX 1\r\n\0D  3.0\r\n", 26);
    ASSERT_TRUE(m_pty.WriteMaster(sent));
    ASSERT_TRUE(vtest::WaitUntil([&] { return view->DocumentText().count(QLatin1Char('\n')) == 2; }))
        << view->DocumentText().toStdString();
    const QString stamp
        = QStringLiteral("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d ");
    EXPECT_TRUE(QRegularExpression(
        QStringLiteral("^") + stamp + QStringLiteral("12\\.5\\tg\\n") + stamp + QStringLiteral("~3\\.0\\n$"))
                    .match(view->DocumentText())
                    .hasMatch())
        << view->DocumentText().toStdString();
    const QString logPath = QString::fromStdString(
        CRawLog::PathForDay(settings.rawLogFile.toStdString(), CRawLog::WallClock::now()));
    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << logPath.toStdString();
    EXPECT_EQ(log.readAll().toStdString(), sent);

    // Kept in the profile's section of the driver: the next window of the driver starts with them.
    EXPECT_EQ(m_app.Profile().value("Balance.tbb/TimestampFormat").toString(), QStringLiteral("iso"));
    EXPECT_EQ(m_app.Profile().value("Balance.tbb/RawLog").toString(), QStringLiteral("1"));
    CloseWindow(view);
    view = ConnectDriver(m_driverPath);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->ReceiveLog().Settings(), settings);
    CloseWindow(view);
}

TEST_F(ReceiveLogTest, ARawLogThatCannotBeWrittenStopsWithAMessageAndTheWindowGoesOn)
{
    CVantrixView* view = Connect();
    ASSERT_NE(view, nullptr);
    ReceiveLogSettings settings;
    settings.rawLog = true;
    settings.rawLogFile = QStringLiteral("/dev/full");
    view->ApplyReceiveLogSettings(settings);
    ASSERT_TRUE(m_pty.WriteMaster("S  1.0 g\r\n"));
    ASSERT_TRUE(vtest::WaitUntil([&] { return view->DocumentText() == QStringLiteral("1.0\tg\n"); }));
    EXPECT_EQ(view->ConnectionPanel().Messages()->MessageKind(), CMessageBar::Kind::Error);
    EXPECT_TRUE(Message(view).startsWith(QStringLiteral("The raw log stopped: writing /dev/full failed")))
        << Message(view).toStdString();
    EXPECT_TRUE(view->m_comm.IsOpen());
    EXPECT_FALSE(view->ReceiveLog().RawLogRunning());
    ASSERT_TRUE(m_pty.WriteMaster("S  2.0 g\r\n"));
    EXPECT_TRUE(vtest::WaitUntil([&] { return view->DocumentText() == QStringLiteral("1.0\tg\n2.0\tg\n"); }));
    // Said once, not once a line.
    EXPECT_EQ(Message(view).count(QStringLiteral("raw log stopped")), 1);
    CloseWindow(view);
}

TEST(ReceiveLogDlg, ControlsSwitchTogetherAndGiveBackTheSettings)
{
    vtest::GuiApp();
    ReceiveLogSettings settings;
    settings.format = StampFormat::SinceConnect;
    settings.rawLogFile = QStringLiteral("/tmp/x-YYYYMMDD.log");
    for (bool worksheet : { false, true }) {
        CReceiveLogDlg dialog(settings, worksheet, QStringLiteral("/state/Balance-YYYYMMDD.log"));
        auto* stamps = dialog.findChild<QCheckBox*>(QString::number(CReceiveLogDlg::kTimestampsId));
        auto* format = dialog.findChild<QComboBox*>(QString::number(CReceiveLogDlg::kFormatId));
        auto* column = dialog.findChild<QCheckBox*>(QString::number(CReceiveLogDlg::kColumnId));
        auto* raw = dialog.findChild<QCheckBox*>(QString::number(CReceiveLogDlg::kRawLogId));
        auto* file = dialog.findChild<QLineEdit*>(QString::number(CReceiveLogDlg::kFileId));
        ASSERT_TRUE(stamps && format && column && raw && file);
        // The combo box and the edit are named by their labels.
        for (QWidget* field : { static_cast<QWidget*>(format), static_cast<QWidget*>(file) }) {
            bool labelled = false;
            for (QLabel* label : dialog.findChildren<QLabel*>())
                labelled = labelled || label->buddy() == field;
            EXPECT_TRUE(labelled) << field->objectName().toStdString();
        }
        EXPECT_EQ(format->currentIndex(), 2);
        EXPECT_FALSE(format->isEnabled());
        EXPECT_FALSE(file->isEnabled());
        stamps->setChecked(true);
        raw->setChecked(true);
        EXPECT_TRUE(format->isEnabled());
        EXPECT_TRUE(file->isEnabled());
        // The extra column is offered only with the worksheet, and says that the cells move.
        EXPECT_EQ(column->isEnabled(), worksheet);
        column->setChecked(true);
        format->setCurrentIndex(1);
        ReceiveLogSettings back = dialog.Settings();
        EXPECT_TRUE(back.timestamps && back.rawLog && back.stampColumn);
        EXPECT_EQ(back.format, StampFormat::Iso8601);
        EXPECT_EQ(back.rawLogFile, settings.rawLogFile);
    }
}

} // namespace
