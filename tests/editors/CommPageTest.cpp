// The Communication page: record -> page -> record for the line settings, every baud rate clicked and
// carried through the driver file onto a real pty, the connector list on fake /sys and /dev trees, and
// connectors typed into the box with the warning that can be confirmed.
#include "comm/CComm.h"
#include "comm/TermiosSpeed.h"
#include "editors/CCommPage.h"
#include "records/DriverFiles.h"
#include "tests/editors/SheetTestSupport.h"
#include "tests/support/PtyPair.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

namespace {

namespace fs = std::filesystem;
using Page = etest::OnePage<CCommPage>;

// Gives the button id inside the group that starts at firstId, counted from 0, or -1 when no
// button is checked. Button 3017 in the group of 3016 is therefore 1.
int Checked(Page& page, int firstId)
{
    return page->RadioGroup(firstId)->checkedId();
}

// Answers every message box that opens while it exists with `answer`, and keeps the texts.
class BoxAnswers {
public:
    explicit BoxAnswers(QMessageBox::StandardButton answer)
        : m_answer(answer)
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (box && box->isVisible() && box->button(m_answer)) {
                    m_texts << box->text();
                    box->button(m_answer)->click();
                }
            }
        });
        m_timer.start();
    }
    const QStringList& Texts() const { return m_texts; }

private:
    QMessageBox::StandardButton m_answer;
    QTimer m_timer;
    QStringList m_texts;
};

// Clicks a radio button on its circle, as a user does (the button may be wider than its text).
void ClickRadio(QRadioButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
}

// Types `text` over what the connector box holds, as a user does.
void TypeConnector(Page& page, const QString& text)
{
    auto* connector = page.Find<QComboBox>(3027);
    ASSERT_TRUE(connector->isEditable());
    connector->setFocus();
    connector->lineEdit()->selectAll();
    QTest::keyClicks(connector, text);
}

TEST(CommPageTest, LineSettingsRoundTrip)
{
    vtest::GuiApp();
    etest::FakeMachine machine;
    struct Case {
        const char* name;
        std::int32_t baud, parity, dataBits, stopBits, flow;
        int baudButton, parityButton; // -1: none checked
    };
    const Case cases[] = {
        { "new record", 9600, 'N', 8, 1, 2, 6, 0 },
        { "57600", 57600, 'E', 7, 2, 1, 10, 2 },
        { "921600", 921600, 'O', 8, 1, 2, 14, 1 },
        { "a 115200 stored in 16 bits alone reads back as 49664", 49664, 'S', 5, 1, 0, -1, 4 },
        { "unknown parity", 300, 'X', 6, 1, 3, 1, -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCommParameter comm;
        comm.m_nPort = 3;
        comm.m_nBaudRate = c.baud;
        comm.m_nParity = c.parity;
        comm.m_nDataBits = c.dataBits;
        comm.m_nStopBits = c.stopBits;
        comm.m_nFlowControl = c.flow;
        Page page;
        page->LoadFrom(comm);
        page.Open();
        EXPECT_EQ(Checked(page, 3000), c.baudButton);
        EXPECT_EQ(Checked(page, 3018), c.parityButton);
        EXPECT_EQ(Checked(page, 3012), c.dataBits - 5);
        EXPECT_EQ(Checked(page, 3016), c.stopBits - 1);
        EXPECT_EQ(Checked(page, 3023), c.flow);
        EXPECT_FALSE(page.Find<QRadioButton>(3026)->isVisible());
        EXPECT_EQ(page.Find<QComboBox>(3027)->currentText(), QStringLiteral("None"));
        ASSERT_TRUE(page.Ok());
        page->WriteTo(comm);
        EXPECT_EQ(comm.m_nPort, -1);
        EXPECT_EQ(comm.m_nBaudRate, c.baud);
        EXPECT_EQ(comm.m_nParity, c.parity);
        EXPECT_EQ(comm.m_nDataBits, c.dataBits);
        EXPECT_EQ(comm.m_nStopBits, c.stopBits);
        EXPECT_EQ(comm.m_nFlowControl, c.flow);
    }
}

TEST(CommPageTest, ChoicesAreWrittenBack)
{
    vtest::GuiApp();
    etest::FakeMachine machine;
    CCommParameter comm;
    Page page;
    page->LoadFrom(comm);
    page.Open();
    page.Find<QRadioButton>(3008)->click(); // 19200
    page.Find<QRadioButton>(3020)->click(); // Even
    page.Find<QRadioButton>(3014)->click(); // 7 bits
    page.Find<QRadioButton>(3017)->click(); // 2 stop bits
    page.Find<QRadioButton>(3024)->click(); // Xon/Xoff
    auto* connector = page.Find<QComboBox>(3027);
    // Needed before the choice: a list that never had the focus leaves the record's connector name
    // alone.
    connector->setFocus();
    // findText compares whole strings by default, so COM20 is not found here.
    connector->setCurrentIndex(connector->findText("COM2"));
    ASSERT_TRUE(page.Ok());
    page->WriteTo(comm);
    EXPECT_EQ(comm.m_strConnector, "COM2");
    EXPECT_EQ(comm.m_nBaudRate, 19200);
    EXPECT_EQ(comm.m_nParity, 'E');
    EXPECT_EQ(comm.m_nDataBits, 7);
    EXPECT_EQ(comm.m_nStopBits, 2);
    EXPECT_EQ(comm.m_nFlowControl, 1);
}

// Each rate button, clicked with the mouse, is the rate the record gets.
TEST(CommPageTest, EveryRateCanBeClicked)
{
    vtest::GuiApp();
    etest::FakeMachine machine;
    const std::pair<int, std::int32_t> buttons[] = { { 3000, 110 }, { 3006, 9600 }, { 3007, 14400 },
        { 3010, 57600 }, { 3011, 115200 }, { 3086, 230400 }, { 3087, 460800 }, { 3088, 921600 } };
    for (const auto& [id, rate] : buttons) {
        SCOPED_TRACE(rate);
        CCommParameter comm;
        Page page;
        page->LoadFrom(comm);
        page.Open();
        auto* button = page.Find<QRadioButton>(id);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QString::number(rate));
        EXPECT_TRUE(button->isVisible());
        ClickRadio(button);
        ASSERT_TRUE(page.Ok());
        page->WriteTo(comm);
        EXPECT_EQ(comm.m_nBaudRate, rate);
    }
}

// 921600 chosen on the page: the driver file keeps it for older readers as its low 16 bits, Vantrix
// reads it back whole, and the engine opens the line at it.
TEST(CommPageTest, ChosenRateReachesTheLine)
{
    vtest::GuiApp();
    etest::FakeMachine machine;
    vtest::PtyPair pty;
    ASSERT_TRUE(pty.Ok()) << pty.Error();
    CCommParameter comm;
    CTerminalParameter terminal;
    CFunctionKeysParameter keys;
    Page page;
    page->LoadFrom(comm);
    page.Open();
    auto* fastest = page.Find<QRadioButton>(3088);
    ASSERT_NE(fastest, nullptr);
    ClickRadio(fastest);
    TypeConnector(page, QString::fromStdString(pty.SlavePath()));
    ASSERT_TRUE(page.Ok());
    page->WriteTo(comm);
    const std::string path = (machine.Drivers() / "Fast.drv").string();
    ASSERT_TRUE(WriteTerminalDriver(path, comm, terminal, keys));

    CCommParameter read;
    ASSERT_TRUE(ReadTerminalDriver(path, read, terminal, keys));
    EXPECT_EQ(read.m_nBaudRate, 921600);
    EXPECT_EQ(read.m_strConnector, pty.SlavePath());
    CComm engine;
    ASSERT_TRUE(engine.Create(nullptr));
    ASSERT_TRUE(engine.Configure(read)) << engine.LastErrorText();
    unsigned speed = 0;
    ASSERT_EQ(TermiosGetSpeed(pty.Slave(), speed), 0);
    EXPECT_EQ(speed, 921600u);
    engine.SetPortOpen(FALSE);
}

TEST(CommPageTest, ConnectorListHoldsConvertersDevicesAndComPorts)
{
    vtest::GuiApp();
    etest::FakeMachine machine;
    machine.AddUsbTty("ttyUSB0", "0403", "FT123456");
    machine.AddUsbTty("ttyUSB1", "0403", "QZ000017");
    machine.AddDevNode("ttyUSB10");
    machine.AddDevNode("ttyACM0");
    fs::create_directories(machine.Dev() / "serial" / "by-id");
    fs::create_symlink("../../ttyUSB1", machine.Dev() / "serial/by-id/usb-FTDI_QZ000017-if00-port0");
    const std::string dev = machine.Dev().string();
    const std::string byId = dev + "/serial/by-id/usb-FTDI_QZ000017-if00-port0";
    CStringArray expected { "None", "QZ000017", byId, dev + "/ttyUSB0", dev + "/ttyUSB1", dev + "/ttyUSB10",
        dev + "/ttyACM0" };
    for (int n = 1; n <= 255; ++n)
        expected.push_back("COM" + std::to_string(n));
    EXPECT_EQ(CCommPage::ConnectorEntries(), expected);

    struct Case {
        std::string connector;
        std::string shown;
        int index; // -1: shown as typed text, no entry
        std::string written; // the page is confirmed without touching the box
    };
    const Case cases[] = {
        { "", "None", 0, "" }, { "COM2", "COM2", 8, "COM2" }, // not COM20
        { "COM1:", "COM1", 7, "COM1" }, // older drivers' name with a colon: the same port
        { "QZ000017", "QZ000017", 1, "QZ000017" },
        { dev + "/ttyUSB1", dev + "/ttyUSB1", 4, dev + "/ttyUSB1" }, // not ttyUSB10
        { "QZ0000", "QZ0000", -1, "QZ0000" }, // only contained in an entry: shown as it is
        { dev + "/absent", dev + "/absent", -1, dev + "/absent" }, // unplugged now: kept, no question
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.connector);
        CCommParameter comm;
        comm.m_strConnector = c.connector;
        Page page;
        page->LoadFrom(comm);
        page.Open();
        auto* connector = page.Find<QComboBox>(3027);
        EXPECT_TRUE(connector->isEditable());
        EXPECT_EQ(connector->currentText().toStdString(), c.shown);
        EXPECT_EQ(connector->currentIndex(), c.index);
        EXPECT_EQ(connector->count(), static_cast<int>(expected.size()));
        BoxAnswers answers(QMessageBox::No);
        ASSERT_TRUE(page.Ok());
        EXPECT_TRUE(answers.Texts().isEmpty());
        page->WriteTo(comm);
        EXPECT_EQ(comm.m_strConnector, c.written);
    }

    // Detected devices say what identifies them; the box takes the name alone.
    Page page;
    page->LoadFrom(CCommParameter());
    page.Open();
    auto* connector = page.Find<QComboBox>(3027);
    EXPECT_EQ(connector->itemData(2, Qt::ToolTipRole).toString(),
        QStringLiteral("ttyUSB1, vendor 0403, serial QZ000017"));
    EXPECT_EQ(connector->itemData(4, Qt::ToolTipRole).toString(),
        QStringLiteral("usb-FTDI_QZ000017-if00-port0, vendor 0403, serial QZ000017"));
    EXPECT_FALSE(connector->itemData(7, Qt::ToolTipRole).isValid()); // COM1
    connector->setFocus();
    connector->showPopup();
    QAbstractItemView* list = connector->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    const QModelIndex item = list->model()->index(2, 0);
    list->scrollTo(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
    EXPECT_EQ(connector->currentText().toStdString(), byId);
    BoxAnswers answers(QMessageBox::Yes); // the fake tree's device is a plain file, no tty
    ASSERT_TRUE(page.Ok());
    EXPECT_EQ(answers.Texts().size(), 1);
    CCommParameter comm;
    page->WriteTo(comm);
    EXPECT_EQ(comm.m_strConnector, byId);
}

// Typed connectors: what does not look like a serial port is asked about; No goes back to the box,
// Yes keeps it.
TEST(CommPageTest, TypedConnectorIsCheckedAtOk)
{
    vtest::GuiApp();
    etest::FakeMachine machine;
    vtest::PtyPair pty;
    ASSERT_TRUE(pty.Ok()) << pty.Error();
    const std::string missing = (machine.Root() / "balance").string();
    struct Case {
        std::string typed;
        const char* warning; // empty: none
    };
    const Case cases[] = {
        { pty.SlavePath(), "" },
        { "COM7", "" },
        { "FT5XK2QA", "" }, // a converter's serial number
        { missing, "does not exist now" },
        { "/dev/null", "is not a serial port (a tty)" },
        { "ttyUSB0", "names no serial port: type a device path such as /dev/ttyUSB0" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        for (auto answer : { QMessageBox::No, QMessageBox::Yes }) {
            if (!*c.warning && answer == QMessageBox::No)
                continue;
            CCommParameter comm;
            comm.m_strConnector = "COM3";
            Page page;
            page->LoadFrom(comm);
            page.Open();
            TypeConnector(page, QString::fromStdString("  " + c.typed));
            BoxAnswers answers(answer);
            // Enter confirms the sheet without taking the focus from the box.
            QTest::keyClick(page.Find<QComboBox>(3027), Qt::Key_Return);
            if (!*c.warning) {
                EXPECT_TRUE(answers.Texts().isEmpty());
            } else {
                ASSERT_EQ(answers.Texts().size(), 1);
                EXPECT_TRUE(answers.Texts()[0].contains(QString::fromLatin1(c.warning)))
                    << answers.Texts()[0].toStdString();
            }
            if (answer == QMessageBox::No) {
                EXPECT_TRUE(page.Sheet().isVisible());
                ASSERT_TRUE(QTest::qWaitForWindowActive(&page.Sheet()));
                EXPECT_TRUE(page.Find<QComboBox>(3027)->hasFocus());
                continue;
            }
            EXPECT_FALSE(page.Sheet().isVisible());
            EXPECT_EQ(page.Sheet().result(), QDialog::Accepted);
            page->WriteTo(comm);
            EXPECT_EQ(comm.m_strConnector, c.typed);
        }
    }
}

} // namespace
