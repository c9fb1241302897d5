// The Communication page: record -> page -> record for the line settings, and the connector list on
// fake /sys and /dev trees.
#include "editors/CCommPage.h"
#include "tests/editors/SheetTestSupport.h"

#include <QButtonGroup>
#include <QComboBox>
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

TEST(CommPageTest, LineSettingsRoundTrip)
{
    vtest::GuiApp();
    etest::FakeMachine machine;
    struct Case {
        const char* name;
        std::int32_t baud, parity, dataBits, stopBits, flow;
        int baudButton, parityButton; // -1: none checked
    };
    // 49664 is what the low 16 bits of 115200 leave: 115200 - 65536. It has no button, and neither
    // has parity 'X', so the page opens with nothing checked there and still has to hand the
    // loaded value back.
    const Case cases[] = {
        { "new record", 9600, 'N', 8, 1, 2, 6, 0 },
        { "57600 is shown disabled and kept", 57600, 'E', 7, 2, 1, 10, 2 },
        { "a stored 115200 reads back as 49664", 49664, 'S', 5, 1, 0, -1, 4 },
        { "unknown parity", 300, 'X', 6, 1, 3, 1, -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCommParameter comm;
        // Set to something other than -1 so that the check after WriteTo shows the page itself
        // sets the port to -1.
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
        // The first data-bits button stands for 5 bits, so 8 bits is id 3. Stop bits start at 1 in
        // the same way.
        EXPECT_EQ(Checked(page, 3012), c.dataBits - 5);
        EXPECT_EQ(Checked(page, 3016), c.stopBits - 1);
        EXPECT_EQ(Checked(page, 3023), c.flow);
        // Disabled does not mean unchecked: in the 57600 case id 10, button 3010, is checked and
        // disabled at once.
        EXPECT_FALSE(page.Find<QRadioButton>(3010)->isEnabled());
        EXPECT_FALSE(page.Find<QRadioButton>(3011)->isEnabled());
        // Flow control 3 in the last case selects this button by its offset from 3023, although it
        // is not visible.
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

TEST(CommPageTest, ConnectorListHoldsConvertersDevicesAndComPorts)
{
    vtest::GuiApp();
    etest::FakeMachine machine;
    // This adapter is expected only by its device path, while the serial number of the second one
    // is an entry of its own.
    machine.AddUsbTty("ttyUSB0", "0403", "FT123456");
    machine.AddUsbTty("ttyUSB1", "0403", "QZ000017");
    machine.AddDevNode("ttyUSB10");
    machine.AddDevNode("ttyACM0");
    fs::create_directories(machine.Dev() / "serial" / "by-id");
    // The relative target is resolved from the link's own directory, so ../../ttyUSB1 leads back
    // to ttyUSB1 directly under the fake /dev.
    fs::create_symlink("../../ttyUSB1", machine.Dev() / "serial/by-id/usb-FTDI_QZ000017-if00-port0");
    const std::string dev = machine.Dev().string();
    // The comparison covers the order too: None, serial numbers, by-id links, ttyUSB nodes, ttyACM
    // nodes, then COM1 to COM255. ttyUSB1 appears three times, once under each kind of name.
    CStringArray expected { "None", "QZ000017", dev + "/serial/by-id/usb-FTDI_QZ000017-if00-port0",
        dev + "/ttyUSB0", dev + "/ttyUSB1", dev + "/ttyUSB10", dev + "/ttyACM0" };
    for (int n = 1; n <= 255; ++n)
        expected.push_back("COM" + std::to_string(n));
    EXPECT_EQ(CCommPage::ConnectorEntries(), expected);

    struct Case {
        std::string connector;
        std::string selected;
    };
    const Case cases[] = {
        { "", "None" }, { "COM2", "COM2" }, // not COM20
        { "COM1:", "None" }, // old drivers' name with a colon
        { "QZ000017", "QZ000017" }, { dev + "/ttyUSB1", dev + "/ttyUSB1" }, // not ttyUSB10
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.connector);
        CCommParameter comm;
        comm.m_strConnector = c.connector;
        Page page;
        page->LoadFrom(comm);
        page.Open();
        EXPECT_EQ(page.Find<QComboBox>(3027)->currentText().toStdString(), c.selected);
        // An unchanged count shows that no entry was added for the stored name, not even for
        // "COM1:", which matches nothing.
        EXPECT_EQ(page.Find<QComboBox>(3027)->count(), static_cast<int>(expected.size()));
        // The list never had the focus: the record keeps its name.
        ASSERT_TRUE(page.Ok());
        page->WriteTo(comm);
        EXPECT_EQ(comm.m_strConnector, c.connector);
    }
}

// An adapter that is unplugged right now keeps its own entry, selected, through focus and OK.
TEST(CommPageTest, AbsentDevicePathIsKept)
{
    vtest::GuiApp();
    etest::FakeMachine machine;
    // The present node's name begins with the absent one's, so a match by prefix would wrongly
    // select it.
    machine.AddDevNode("ttyUSB10");
    const std::string absent = machine.Dev().string() + "/ttyUSB1";
    CCommParameter comm;
    comm.m_strConnector = absent;
    Page page;
    page->LoadFrom(comm);
    page.Open();
    auto* connector = page.Find<QComboBox>(3027);
    EXPECT_EQ(connector->currentText().toStdString(), absent);
    // The extra entry stands directly before the COM ports.
    EXPECT_EQ(connector->itemText(connector->currentIndex() + 1), QStringLiteral("COM1"));
    connector->setFocus();
    ASSERT_TRUE(page.Ok());
    page->WriteTo(comm);
    EXPECT_EQ(comm.m_strConnector, absent);

    // "COM1:" selects None, and once the list had the focus the entry's text replaces the name.
    comm.m_strConnector = "COM1:";
    Page old;
    old->LoadFrom(comm);
    old.Open();
    // Focus alone is enough to have the name replaced; the selection is not touched.
    old.Find<QComboBox>(3027)->setFocus();
    ASSERT_TRUE(old.Ok());
    old->WriteTo(comm);
    EXPECT_EQ(comm.m_strConnector, "None");
}

} // namespace
