// Options in an instrument window on a real pseudo-terminal: the port is closed while the sheet is open
// and open afterwards however it ends, a confirmed sheet changes the window (control characters, keys)
// and reaches the driver file at close, a cancelled one changes nothing, and a damaged driver that
// Options repaired keeps its original as NAME.bak.
#include "app/CFunctionKeyBar.h"
#include "editors/CPropertyPage.h"
#include "records/DriverFiles.h"
#include "tests/support/FileText.h"
#include "tests/support/FrameFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>

namespace {

namespace fs = std::filesystem;

class OptionsTest : public vtest::FrameFixture {
protected:
    // Runs Options; `act` drives the sheet, which must find the port closed.
    void Options(const std::function<void(CPropSheet&)>& act)
    {
        CVantrixView* view = ActiveView();
        bool portClosed = false;
        etest::ModalSheet sheet([&](CPropSheet& s) {
            portClosed = !view->m_comm.IsOpen();
            act(s);
        });
        m_frame->OnCommand(cmd::kOptions);
        ASSERT_TRUE(sheet.Ran());
        EXPECT_TRUE(portClosed);
    }
};

using vtest::Slurp;

// Confirmed while connected: the new line settings and Show Control Characters take effect at once (the
// text already shown is converted), the keys follow, the page in front is remembered, and at close the
// driver file differs from what was read in exactly the values entered. Cancelled afterwards: nothing
// changes but the port, which is open again.
TEST_F(OptionsTest, ConfirmedChangesTheWindowAndTheFileCancelledOnlyReopensThePort)
{
    CVantrixView* view = Connect();
    ASSERT_NE(view, nullptr);
    const std::string before = etest::Dump(m_driverPath.toStdString());
    ASSERT_TRUE(m_pty.WriteMaster("S  12.5 g\r\n"));
    ASSERT_TRUE(vtest::WaitUntil([&] { return view->DocumentText() == QStringLiteral("12.5\tg\n"); }))
        << view->DocumentText().toStdString();

    Options([](CPropSheet& sheet) {
        sheet.Tabs()->setCurrentIndex(1);
        sheet.GetPage(1)->findChild<QRadioButton*>("3009")->click(); // 38400 baud
        sheet.Tabs()->setCurrentIndex(3);
        sheet.Tabs()->setCurrentIndex(2);
        sheet.GetPage(2)->findChild<QCheckBox*>("3048")->setChecked(true); // Show Control Characters
        sheet.OkButton()->click();
    });
    EXPECT_TRUE(view->m_comm.IsOpen());
    EXPECT_FALSE(view->IsViewEnabled());
    EXPECT_EQ(ConnectMenuText(), QStringLiteral("&Disconnect Instrument"));
    EXPECT_EQ(view->m_commParameter.m_nBaudRate, 38400);
    EXPECT_EQ(view->DocumentText(), QStringLiteral("12.5<HT>g<CR><LF>"));
    EXPECT_EQ(m_frame->KeyBar()->Button(3048)->text(), QStringLiteral("F1 Print"));
    // The reopened port delivers, and new lines come in the new form.
    ASSERT_TRUE(m_pty.WriteMaster("S  1.0 g\r\n"));
    EXPECT_TRUE(vtest::WaitUntil([&] {
        return view->DocumentText() == QStringLiteral("12.5<HT>g<CR><LF>1.0<HT>g<CR><LF>");
    })) << view->DocumentText().toStdString();

    // The sheet opens at the page in front when it was confirmed; Cancel leaves every record.
    int openedAt = -1;
    Options([&](CPropSheet& sheet) {
        openedAt = sheet.Tabs()->currentIndex();
        sheet.GetPage(2)->findChild<QCheckBox*>("3048")->setChecked(false);
        sheet.Tabs()->setCurrentIndex(1);
        sheet.GetPage(1)->findChild<QRadioButton*>("3005")->click(); // 4800 baud
        sheet.reject();
    });
    EXPECT_EQ(openedAt, 2);
    EXPECT_TRUE(view->m_comm.IsOpen());
    EXPECT_TRUE(view->m_terminal.m_bShowControlChars);
    EXPECT_EQ(view->m_commParameter.m_nBaudRate, 38400);
    EXPECT_EQ(view->DocumentText(), QStringLiteral("12.5<HT>g<CR><LF>1.0<HT>g<CR><LF>"));

    CloseWindow(view);
    EXPECT_EQ(etest::DiffLines(before, etest::Dump(m_driverPath.toStdString())),
        (std::vector<std::string> { "-    \"m_nBaudRate\": 9600,", "+    \"m_nBaudRate\": 38400,",
            "-    \"m_bShowControlChars\": 0,", "+    \"m_bShowControlChars\": 1," }));
}

// A disconnected window: after Options, confirmed or cancelled, the port is open, and the window says so
// in every respect: the bar, the read-only text and the menu that offers to disconnect; the next
// Connect/Disconnect closes the port again. A port that does not open with what Options confirmed leaves
// a connected window disconnected in every respect.
TEST_F(OptionsTest, TheWindowFollowsThePortThatOptionsOpensOrCannotOpen)
{
    for (const bool confirm : { true, false }) {
        SCOPED_TRACE(confirm ? "confirmed" : "cancelled");
        CVantrixView* view = Connect();
        ASSERT_NE(view, nullptr);
        m_frame->OnCommand(cmd::kConnectInstrument);
        ASSERT_FALSE(view->m_comm.IsOpen());
        Options([confirm](CPropSheet& sheet) {
            if (confirm)
                sheet.OkButton()->click();
            else
                sheet.reject();
        });
        EXPECT_TRUE(view->m_comm.IsOpen());
        EXPECT_EQ(view->ConnectionPanel().State(), ConnectionState::Connected);
        EXPECT_FALSE(view->IsViewEnabled());
        EXPECT_FALSE(view->m_terminal.m_bLocalEcho);
        EXPECT_EQ(ConnectMenuText(), QStringLiteral("&Disconnect Instrument"));
        ASSERT_TRUE(m_pty.WriteMaster("S  2.0 g\r\n"));
        EXPECT_TRUE(vtest::WaitUntil([&] {
            return view->DocumentText().endsWith(QStringLiteral("2.0\tg\n"));
        })) << view->DocumentText().toStdString();
        m_frame->OnCommand(cmd::kConnectInstrument);
        EXPECT_FALSE(view->m_comm.IsOpen());
        EXPECT_TRUE(view->IsViewEnabled());
        EXPECT_EQ(ConnectMenuText(), QStringLiteral("&Connect Instrument"));
        CloseWindow(view);
    }

    CVantrixView* view = Connect();
    ASSERT_NE(view, nullptr);
    // The page asks whether a connector that is not there is meant: it is.
    QTimer keep;
    QObject::connect(&keep, &QTimer::timeout, [] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                box->button(QMessageBox::Yes)->click();
    });
    keep.start(20);
    Options([](CPropSheet& sheet) {
        sheet.Tabs()->setCurrentIndex(1);
        auto* connector = sheet.GetPage(1)->findChild<QComboBox*>("3027");
        connector->setEditText(QStringLiteral("/dev/vantrix-test-none"));
        sheet.OkButton()->click();
    });
    EXPECT_FALSE(view->m_comm.IsOpen());
    EXPECT_EQ(view->ConnectionPanel().State(), ConnectionState::Disconnected);
    EXPECT_TRUE(view->IsViewEnabled());
    EXPECT_EQ(ConnectMenuText(), QStringLiteral("&Connect Instrument"));
    CloseWindow(view);
}

// A driver that could not be read to its end is left alone at close, unless Options confirmed its
// records: then the original bytes are kept as NAME.bak and the driver is written whole.
TEST_F(OptionsTest, DamagedDriverRepairedThroughOptionsKeepsItsOriginalAsBak)
{
    ASSERT_TRUE(vtest::WriteBalanceDriver(m_driverPath.toStdString(), m_pty.SlavePath()));
    const fs::path driver = m_driverPath.toStdString();
    const std::string whole = Slurp(driver);
    const std::string damaged = whole.substr(0, whole.size() / 2);
    std::ofstream(driver, std::ios::binary | std::ios::trunc) << damaged;

    CVantrixView* view = ConnectDriver(m_driverPath);
    ASSERT_NE(view, nullptr);
    Options([](CPropSheet& sheet) { sheet.OkButton()->click(); });
    const QString message = view->ConnectionPanel().Messages()->Text();
    EXPECT_TRUE(message.contains(QLatin1String(".bak"))) << message.toStdString();
    EXPECT_EQ(Slurp(driver), damaged);
    CloseWindow(view);

    const fs::path backup = driver.string() + ".bak";
    EXPECT_EQ(Slurp(backup), damaged);
    vtest::InstrumentRecords back;
    const DriverFileResult read = ReadInstrumentDriver(
        driver.string(), back.driver, back.comm, back.terminal, back.keys, back.script);
    EXPECT_EQ(read.status, DriverFileStatus::Ok) << read.message;
    EXPECT_TRUE(m_frame->GetPaneText(0).contains(QString::fromStdString(backup.string())))
        << m_frame->GetPaneText(0).toStdString();
}

} // namespace
