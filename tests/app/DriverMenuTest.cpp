// The driver commands of menu 128 end to end: menu -> sheet -> file, checked with vantrix-cli driver
// dump; a driver made in the sheet alone then connected, changed through Options while connected and
// closed; Modify Instrument padding and writing to the driver directory; a write that fails.
#include "editors/CPropertyPage.h"
#include "editors/CScriptTryGroup.h"
#include "editors/DriverRecords.h"
#include "instrument/CExcel.h"
#include "records/DriverFiles.h"
#include "tests/support/FileText.h"
#include "tests/support/FrameFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>

namespace {

namespace fs = std::filesystem;

using vtest::Slurp;

class DriverMenuTest : public vtest::FrameFixture {
protected:
    // Carries out menu command `id` with `act` driving its sheet.
    void Run(unsigned id, const std::function<void(CPropSheet&)>& act)
    {
        etest::ModalSheet sheet(act);
        m_frame->OnCommand(id);
        ASSERT_TRUE(sheet.Ran());
    }
    // The file dialogs of the frame: `open` for the open dialog, `save` for the save dialogs.
    void ChooseFiles(const QString& open, const QString& save = {})
    {
        m_frame->SetFileChooser([open, save](const QString& title, const QString&, const QString&) {
            return title == QLatin1String("Save Driver As") ? save : open;
        });
    }
    static QString Path(const fs::path& path) { return QString::fromStdString(path.string()); }
};

// Add Instrument: the driver goes to the driver directory under the name's file name, and holds what
// fresh records hold except what was entered.
TEST_F(DriverMenuTest, AddInstrumentWritesWhatWasEntered)
{
    InstrumentDriver fresh;
    fresh.keys.PadKeys();
    const fs::path reference = Root() / "fresh.tbb";
    ASSERT_TRUE(WriteInstrumentDriver(
        reference.string(), fresh.driver, fresh.comm, fresh.terminal, fresh.keys, fresh.script));

    Run(cmd::kAddInstrument, [](CPropSheet& sheet) {
        QTest::keyClicks(sheet.GetPage(0)->findChild<QLineEdit*>("3043"), "Scale");
        sheet.Tabs()->setCurrentIndex(1);
        sheet.GetPage(1)->findChild<QRadioButton*>("3009")->click(); // 38400 baud
        sheet.OkButton()->click();
    });
    const fs::path written = Drivers() / "Scale.tbb";
    EXPECT_EQ(m_frame->GetPaneText(0), QStringLiteral("Driver written to %1.").arg(Path(written)));
    EXPECT_EQ(etest::DiffLines(etest::Dump(reference), etest::Dump(written)),
        (std::vector<std::string> { "-    \"m_strName\": \"\",", "+    \"m_strName\": \"Scale\",",
            "-    \"m_strFileName\": \"\",", "+    \"m_strFileName\": \"Scale.tbb\",",
            // The page stores the connector by name only.
            "-    \"m_nPort\": 1,", "+    \"m_nPort\": -1,", "-    \"m_nBaudRate\": 9600,",
            "+    \"m_nBaudRate\": 38400," }));
}

// What an operator does: a driver made in the sheet alone (connector, worksheet, an input string with
// three commands), connected from the menu, where it rewrites a line as the sheet's trial showed and
// fills two cells; changed through Options while connected; closed. The file then differs from the one
// the sheet wrote in the value changed and nothing else.
TEST_F(DriverMenuTest, DriverMadeInTheSheetBehavesInAConnectedWindowAsItsTrialShowed)
{
    const QString device = Path(Device());
    Run(cmd::kAddInstrument, [device](CPropSheet& sheet) {
        QTest::keyClicks(sheet.GetPage(0)->findChild<QLineEdit*>("3043"), "Weigh");
        sheet.GetPage(0)->findChild<QCheckBox*>("3078")->setChecked(true); // the worksheet
        sheet.Tabs()->setCurrentIndex(1);
        auto* connector = sheet.GetPage(1)->findChild<QComboBox*>("3027");
        const int entry = connector->findText(device);
        ASSERT_GE(entry, 0);
        connector->setCurrentIndex(entry);
        emit connector->activated(entry);
        sheet.Tabs()->setCurrentIndex(4);
        QWidget* page = sheet.GetPage(4);
        page->findChild<QCheckBox*>("3045")->setChecked(true);
        auto* input = page->findChild<QComboBox*>("3033");
        input->setFocus();
        QTest::keyClicks(input, "S<CR>");
        auto* commands = page->findChild<QListWidget*>("3035");
        auto* edit = page->findChild<QLineEdit*>("3041");
        const std::pair<int, const char*> steps[] = { { 5, "1" }, { 7, nullptr }, { 1, "., ," } };
        for (const auto& [row, arguments] : steps) {
            etest::ClickItem(commands, row);
            QTest::mouseClick(page->findChild<QWidget*>("3039"), Qt::LeftButton);
            if (arguments)
                QTest::keyClicks(edit, arguments);
            sheet.ApplyButton()->click();
        }
        auto* trial = page->findChild<CScriptTryGroup*>();
        trial->LineEdit()->setText("S<SPC><SPC>12.5<HT>g<CR>");
        EXPECT_EQ(trial->Result().cells, (CStringArray { "12,5", "g" }));
        sheet.OkButton()->click();
    });
    const fs::path driver = Drivers() / "Weigh.tbb";
    const std::string made = etest::Dump(driver);
    ASSERT_FALSE(made.empty());

    CVantrixView* view = ConnectDriver(Path(driver));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->m_comm.IsOpen()) << m_frame->GetPaneText(0).toStdString();
    ASSERT_NE(view->Excel(), nullptr);
    ASSERT_TRUE(m_pty.WriteMaster("S  12.5\tg\r"));
    EXPECT_TRUE(vtest::WaitUntil([&] { return view->DocumentText() == QStringLiteral("12,5\tg\n"); }))
        << view->DocumentText().toStdString();
    CWorkbookTab* workbook = view->Excel()->Workbook();
    EXPECT_EQ(Cell(workbook, 1, 1), QStringLiteral("12,5"));
    EXPECT_EQ(Cell(workbook, 1, 2), QStringLiteral("g"));

    etest::ModalSheet options([](CPropSheet& sheet) {
        sheet.Tabs()->setCurrentIndex(1);
        sheet.GetPage(1)->findChild<QRadioButton*>("3005")->click(); // 4800 baud
        sheet.OkButton()->click();
    });
    m_frame->OnCommand(cmd::kOptions);
    ASSERT_TRUE(options.Ran());
    ASSERT_TRUE(m_pty.WriteMaster("S  0.5\tg\r"));
    EXPECT_TRUE(vtest::WaitUntil([&] { return Cell(workbook, 2, 1) == QStringLiteral("0,5"); }));
    CloseWindow(view);
    EXPECT_EQ(etest::DiffLines(made, etest::Dump(driver)),
        (std::vector<std::string> { "-    \"m_nBaudRate\": 9600,", "+    \"m_nBaudRate\": 4800," }));
}

// Modify Instrument on a driver kept elsewhere with three keys: the result, padded to eight keys, goes to
// the driver directory and pane 0 says where; the file read stays. The next sheet opens at the page in
// front when this one was confirmed; cancelling it writes nothing.
TEST_F(DriverMenuTest, ModifyInstrumentPadsTheKeysAndWritesToTheDriverDirectory)
{
    fs::create_directories(Root() / "other");
    const fs::path elsewhere = Root() / "other" / "Balance.tbb";
    ASSERT_TRUE(vtest::WriteBalanceDriver(elsewhere.string(), "COM2", [](vtest::InstrumentRecords& r) {
        r.keys.m_arrNames.resize(3);
        r.keys.m_arrCommands.resize(3);
    }));
    const std::string original = Slurp(elsewhere);
    ChooseFiles(Path(elsewhere));
    Run(cmd::kModifyInstrument, [](CPropSheet& sheet) {
        sheet.Tabs()->setCurrentIndex(3);
        sheet.OkButton()->click();
    });
    const fs::path written = Drivers() / "Balance.tbb";
    EXPECT_EQ(Slurp(elsewhere), original);
    vtest::InstrumentRecords back;
    ASSERT_TRUE(ReadInstrumentDriver(
        written.string(), back.driver, back.comm, back.terminal, back.keys, back.script));
    EXPECT_EQ(back.keys.m_arrNames, (CStringArray { "Print", "Tare", "Zero", "", "", "", "", "" }));
    EXPECT_EQ(back.keys.m_arrCommands, (CStringArray { "P\r", "T\r", "Z\r", "", "", "", "", "" }));
    EXPECT_TRUE(m_frame->GetPaneText(0).contains(Path(written)));
    EXPECT_TRUE(m_frame->GetPaneText(0).contains(Path(elsewhere)));

    std::filesystem::remove(written);
    int openedAt = -1;
    Run(cmd::kModifyInstrument, [&](CPropSheet& sheet) {
        openedAt = sheet.Tabs()->currentIndex();
        sheet.reject();
    });
    EXPECT_EQ(openedAt, 3);
    EXPECT_FALSE(fs::exists(written));
}

// A driver that cannot be written (an empty file name makes the target the driver directory itself) is
// reported with its path and reason; the records are kept and go to the other name chosen.
TEST_F(DriverMenuTest, WriteFailureIsReportedAndAnotherNameCanBeChosen)
{
    const fs::path other = Drivers() / "Other.tbb";
    ChooseFiles({}, Path(other));
    vtest::MessageBoxAnswerer answerer; // Yes: choose another file name
    Run(cmd::kAddInstrument, [](CPropSheet& sheet) {
        auto* name = sheet.GetPage(0)->findChild<QLineEdit*>("3043");
        QTest::keyClicks(name, "Scale");
        sheet.GetPage(0)->findChild<QLineEdit*>("3044")->clear();
        sheet.OkButton()->click();
    });
    ASSERT_EQ(answerer.Texts().size(), 1);
    EXPECT_TRUE(answerer.Texts()[0].contains(Path(Drivers()))) << answerer.Texts()[0].toStdString();
    EXPECT_TRUE(answerer.Texts()[0].contains(QLatin1String("Choose another file name?")));
    vtest::InstrumentRecords back;
    ASSERT_TRUE(
        ReadInstrumentDriver(other.string(), back.driver, back.comm, back.terminal, back.keys, back.script));
    EXPECT_EQ(back.driver.m_strName, "Scale");
    EXPECT_EQ(m_frame->GetPaneText(0), QStringLiteral("Driver written to %1.").arg(Path(other)));
}

// Add Terminal saves where the save dialog says; Modify Terminal confirmed unchanged rewrites the file
// in place with the same bytes; a cancelled save dialog writes nothing.
TEST_F(DriverMenuTest, TerminalDriversAreSavedWhereChosen)
{
    const fs::path terminal = Root() / "Screen.drv";
    ChooseFiles(Path(terminal), Path(terminal));
    Run(cmd::kAddTerminal, [](CPropSheet& sheet) {
        sheet.GetPage(0)->findChild<QRadioButton*>("3009")->click(); // 38400 baud
        sheet.OkButton()->click();
    });
    EXPECT_EQ(m_frame->GetPaneText(0), QStringLiteral("Driver written to %1.").arg(Path(terminal)));
    const std::string added = Slurp(terminal);
    EXPECT_NE(etest::Dump(terminal, "drv").find("\"m_nBaudRate\": 38400,"), std::string::npos);

    Run(cmd::kModifyTerminal, [](CPropSheet& sheet) { sheet.OkButton()->click(); });
    EXPECT_EQ(Slurp(terminal), added);

    ChooseFiles({}, {});
    fs::remove(terminal);
    Run(cmd::kAddTerminal, [](CPropSheet& sheet) { sheet.OkButton()->click(); });
    EXPECT_FALSE(fs::exists(terminal));
    EXPECT_EQ(m_frame->GetPaneText(0), QStringLiteral("Driver not written."));
}

} // namespace
