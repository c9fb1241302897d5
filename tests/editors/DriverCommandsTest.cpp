// The four driver commands: where drivers are written, what the written file holds (vantrix-cli
// driver dump before and after), padding, damaged originals and a write that fails.
#include "editors/DriverCommands.h"
#include "records/DriverDirectory.h"
#include "records/DriverFiles.h"
#include "tests/editors/SheetTestSupport.h"
#include "tests/support/FileText.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>

namespace {

namespace fs = std::filesystem;

using vtest::Slurp;

// Builds a driver that differs from an empty one on several pages, so a value lost on the way
// through a command shows. The file name is recorded inside the driver and need not match the path
// the test writes it to; ModifyInstrument picks its target from this recorded name.
InstrumentDriver SampleInstrument(const std::string& fileName)
{
    InstrumentDriver d;
    d.driver.m_strName = "Scale";
    d.driver.m_strFileName = fileName;
    d.comm.m_nPort = -1;
    d.comm.m_strConnector = "COM3";
    // Padding comes before the assignments below, which need an element 0 in both key arrays.
    d.keys.PadKeys();
    d.keys.m_arrNames[0] = "Print";
    d.keys.m_arrCommands[0] = "P\r";
    d.script.m_bRegisteredInputStrings = TRUE;
    d.script.m_arrInputStrings = { "S<CR>" };
    // One sequence stands beside the one input string above; the two lists are filled in step.
    d.script.m_arrSequences = { std::make_shared<CStringArray>(CStringArray { "SkipCharacters(1)" }) };
    return d;
}

// Being a void function lets it use ASSERT_TRUE, but a failure there returns from this helper
// only: the test is marked failed and its next lines still run.
void Write(const fs::path& path, InstrumentDriver& d)
{
    ASSERT_TRUE(WriteInstrumentDriver(path.string(), d.driver, d.comm, d.terminal, d.keys, d.script));
}

// Stands for a save dialog that is cancelled. Where a test expects no dialog, it also acts as a
// check: a command that asked after all would get no path, and the test's check of written would
// fail.
SavePathChooser NoChoice()
{
    return [](QWidget*, const std::string&) { return std::optional<std::string>(); };
}

// Modify Instrument on a driver read elsewhere: the result goes to the driver directory under the
// recorded file name, the file that was read stays, and the dump differs in the one value changed.
TEST(DriverCommandsTest, ModifyInstrumentWritesTheChangeToTheDriverDirectory)
{
    vtest::GuiApp();
    etest::FakeMachine machine;
    fs::create_directories(machine.Root() / "other");
    const fs::path read = machine.Root() / "other" / "X.tbb";
    InstrumentDriver d = SampleInstrument("X.tbb");
    Write(read, d);
    // The bytes are kept from before the command, so the comparison after it can show that the
    // source file was only read.
    const std::string before = Slurp(read);
    int page = 0;
    // The act has to be in place before ModifyInstrument is called, because the sheet is operated
    // while that call is still running; the result exists only once OK has closed the sheet.
    etest::ModalSheet act([](CPropSheet& sheet) {
        // Every page is shown once, so every page's exchange runs.
        for (int i = 4; i >= 1; --i)
            sheet.Tabs()->setCurrentIndex(i);
        sheet.findChild<QRadioButton*>("3009")->click(); // 38400 baud
        sheet.OkButton()->click();
    });
    const DriverCommandResult result = ModifyInstrument(nullptr, read.string(), page, NoChoice());
    ASSERT_TRUE(act.Ran());
    ASSERT_TRUE(result.written) << result.status.toStdString();
    const fs::path written = machine.Drivers() / "X.tbb";
    // The source lies in "other", but the target is the driver directory joined with the recorded
    // name X.tbb.
    EXPECT_EQ(fs::path(result.path), written);
    EXPECT_TRUE(result.status.contains(QString::fromStdString(written.string())));
    EXPECT_TRUE(result.status.contains(QString::fromStdString(read.string())));
    // The page went in as 0 and comes back as the tab last shown: the loop above counts 4, 3, 2, 1
    // and stops at 1.
    EXPECT_EQ(page, 1);
    EXPECT_EQ(Slurp(read), before);
    // A changed value gives one removed and one added line. Since all those pages were shown, a
    // page that altered a field of its own accord would add further lines here.
    EXPECT_EQ(etest::DiffLines(etest::Dump(read), etest::Dump(written)),
        (std::vector<std::string> { "-    \"m_nBaudRate\": 9600,", "+    \"m_nBaudRate\": 38400," }));
}

// The one name typed, "Balance 1", has to serve twice: as the name recorded in the driver and,
// with .tbb added and the space kept, as the file name.
TEST(DriverCommandsTest, AddInstrumentSavesUnderTheNameEnteredAndPadsTheKeys)
{
    vtest::GuiApp();
    etest::FakeMachine machine;
    etest::ModalSheet act([](CPropSheet& sheet) {
        EXPECT_EQ(sheet.GetActiveIndex(), 0);
        QTest::keyClicks(sheet.findChild<QLineEdit*>("3043"), "Balance 1");
        sheet.OkButton()->click();
    });
    const DriverCommandResult result = AddInstrument(nullptr, NoChoice());
    ASSERT_TRUE(result.written) << result.status.toStdString();
    EXPECT_EQ(fs::path(result.path), machine.Drivers() / "Balance 1.tbb");
    // The checks use a driver read back from disk, so they cover what was written and not just
    // what the sheet held.
    InstrumentDriver back;
    ASSERT_TRUE(
        ReadInstrumentDriver(result.path, back.driver, back.comm, back.terminal, back.keys, back.script));
    EXPECT_EQ(back.driver.m_strName, "Balance 1");
    EXPECT_EQ(back.comm.m_nPort, -1);
    EXPECT_EQ(back.comm.m_strConnector, ""); // the list never had the focus
    EXPECT_EQ(back.keys.m_arrNames.size(), 8u);
    EXPECT_EQ(back.keys.m_arrCommands.size(), 8u);
}

// Add Instrument and Add Terminal replace a driver of the same name only when the user agrees, and keep
// its bytes as NAME.bak then; No asks for another name. Before, the driver was overwritten unasked.
TEST(DriverCommandsTest, AddAsksBeforeReplacingADriverAndKeepsItAsBackup)
{
    vtest::GuiApp();
    etest::FakeMachine machine;
    const fs::path existing = machine.Drivers() / "Scale.tbb";
    // Recorded and stored as Scale.tbb, the file that the name "Scale" typed below leads to.
    InstrumentDriver old = SampleInstrument("Scale.tbb");
    Write(existing, old);
    const std::string oldBytes = Slurp(existing);
    const fs::path elsewhere = machine.Root() / "Scale 2.tbb";
    std::vector<std::string> offered;
    // Notes each path the command suggests and always answers with a place outside the driver
    // directory, so the old driver can stay untouched.
    const SavePathChooser choose = [&](QWidget*, const std::string& suggestion) {
        offered.push_back(suggestion);
        return std::optional<std::string>(elsewhere.string());
    };
    const auto enterScale = [](CPropSheet& sheet) {
        QTest::keyClicks(sheet.findChild<QLineEdit*>("3043"), "Scale");
        sheet.OkButton()->click();
    };
    {
        // The answerer and the sheet's act live only in this block, so this No is gone before the
        // next block has to answer Yes to the same question.
        vtest::QuestionAnswerer no(QMessageBox::No);
        etest::ModalSheet act(enterScale);
        const DriverCommandResult kept = AddInstrument(nullptr, choose);
        ASSERT_EQ(no.Texts().size(), 1);
        EXPECT_TRUE(no.Texts()[0].startsWith(QStringLiteral("Scale.tbb already exists")))
            << no.Texts()[0].toStdString();
        EXPECT_EQ(offered, (std::vector<std::string> { existing.string() }));
        ASSERT_TRUE(kept.written);
        EXPECT_EQ(fs::path(kept.path), elsewhere);
        EXPECT_EQ(Slurp(existing), oldBytes);
        EXPECT_FALSE(fs::exists(existing.string() + ".bak"));
    }
    {
        vtest::QuestionAnswerer yes(QMessageBox::Yes);
        etest::ModalSheet act(enterScale);
        // Yes must lead straight to the write. If the command asked for a path as well, NoChoice
        // would leave the driver unwritten.
        const DriverCommandResult replaced = AddInstrument(nullptr, NoChoice());
        EXPECT_EQ(yes.Texts().size(), 1);
        ASSERT_TRUE(replaced.written);
        EXPECT_EQ(fs::path(replaced.path), existing);
        // The new driver has only its name entered, without the sample's connector, key and
        // script, so its bytes must differ.
        EXPECT_NE(Slurp(existing), oldBytes);
        EXPECT_EQ(Slurp(existing.string() + ".bak"), oldBytes);
        EXPECT_TRUE(replaced.status.endsWith(QStringLiteral("The driver it replaced is kept as %1.bak.")
                                                 .arg(QString::fromStdString(existing.string()))))
            << replaced.status.toStdString();
    }

    // Add Terminal: the save dialog's choice of a driver that is there, declined, opens the dialog again.
    const fs::path terminal = machine.Root() / "Vt.drv";
    // Any content will do, since the question depends on the file being there. The temporary
    // stream closes at the end of the statement, so the text is on disk before the command runs.
    std::ofstream(terminal, std::ios::binary) << "a terminal driver";
    const fs::path fresh = machine.Root() / "Vt2.drv";
    // One answer for each expected call: Vt.drv is taken, so it raises the question and is
    // declined; Vt2.drv is free and ends the loop without a second question.
    std::vector<std::string> answers { terminal.string(), fresh.string() };
    int asked = 0;
    const SavePathChooser chooseTerminal = [&](QWidget*, const std::string&) {
        return std::optional<std::string>(answers[static_cast<std::size_t>(asked++)]);
    };
    vtest::QuestionAnswerer no(QMessageBox::No);
    etest::ModalSheet act([](CPropSheet& sheet) { sheet.OkButton()->click(); });
    const DriverCommandResult result = AddTerminal(nullptr, chooseTerminal);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(no.Texts().size(), 1);
    EXPECT_EQ(fs::path(result.path), fresh);
    EXPECT_EQ(Slurp(terminal), "a terminal driver");
}

// OK alone, with nothing edited, must fill the keys up to eight and never shorten them: 3 gives 8,
// 8 stays 8 and 10 stays 10.
TEST(DriverCommandsTest, ThreeKeysBecomeEightAndEightStayEight)
{
    vtest::GuiApp();
    etest::FakeMachine machine;
    for (std::size_t keys : { 3u, 8u, 10u }) {
        const fs::path path = machine.Drivers() / "K.tbb";
        InstrumentDriver d = SampleInstrument("K.tbb");
        // The sample already holds padded keys; assign replaces the whole list, so the file really
        // starts with the number of keys under test.
        d.keys.m_arrNames.assign(keys, "n");
        d.keys.m_arrCommands.assign(keys, "c");
        Write(path, d);
        int page = 0;
        etest::ModalSheet act([](CPropSheet& sheet) { sheet.OkButton()->click(); });
        ASSERT_TRUE(ModifyInstrument(nullptr, path.string(), page, NoChoice()).written);
        InstrumentDriver back;
        ReadInstrumentDriver(path.string(), back.driver, back.comm, back.terminal, back.keys, back.script);
        EXPECT_EQ(back.keys.m_arrNames.size(), std::max<std::size_t>(keys, 8)) << keys;
        EXPECT_EQ(back.keys.m_arrCommands.size(), std::max<std::size_t>(keys, 8)) << keys;
        // Index 2 is the last of the three original keys in the shortest case, so this shows that
        // padding is added behind them.
        EXPECT_EQ(back.keys.m_arrNames[2], "n");
    }
}

// An empty file name makes the target the driver directory itself: the failure is shown with the path
// and its reason, and the entered driver goes to the file name chosen then.
TEST(DriverCommandsTest, WriteFailureIsReportedAndAnotherNameSavesTheDriver)
{
    vtest::GuiApp();
    etest::FakeMachine machine;
    const fs::path elsewhere = machine.Root() / "elsewhere.tbb";
    std::string suggested;
    const SavePathChooser choose = [&](QWidget*, const std::string& suggestion) {
        suggested = suggestion;
        return std::optional<std::string>(elsewhere.string());
    };
    vtest::MessageBoxAnswerer answerer;
    etest::ModalSheet act([](CPropSheet& sheet) {
        sheet.Tabs()->setCurrentIndex(0);
        // Marks this driver. Finding the flag in the file saved elsewhere proves that the entries
        // survived the failed first write.
        sheet.findChild<QCheckBox*>("3078")->setChecked(true);
        sheet.OkButton()->click();
    });
    const DriverCommandResult result = AddInstrument(nullptr, choose);
    ASSERT_EQ(answerer.Texts().size(), 1);
    EXPECT_TRUE(answerer.Texts()[0].contains(QString::fromStdString(machine.Drivers().string())));
    EXPECT_TRUE(answerer.Texts()[0].contains(QStringLiteral("Choose another file name?")));
    EXPECT_EQ(suggested, DriverPath(""));
    ASSERT_TRUE(result.written);
    EXPECT_EQ(result.path, elsewhere.string());
    InstrumentDriver back;
    ReadInstrumentDriver(result.path, back.driver, back.comm, back.terminal, back.keys, back.script);
    EXPECT_EQ(back.driver.m_bExcel, TRUE);

    // Giving up writes nothing and says so.
    vtest::MessageBoxAnswerer again;
    etest::ModalSheet act2([](CPropSheet& sheet) { sheet.OkButton()->click(); });
    const DriverCommandResult given = AddInstrument(nullptr, NoChoice());
    // The two flags are separate: confirmed says the sheet was closed with OK, written says a file
    // came of it.
    EXPECT_TRUE(given.confirmed);
    EXPECT_FALSE(given.written);
    EXPECT_EQ(given.status, QStringLiteral("Driver not written."));
}

TEST(DriverCommandsTest, DamagedDriverIsKeptAsBackupBeforeItIsReplaced)
{
    vtest::GuiApp();
    etest::FakeMachine machine;
    const fs::path path = machine.Drivers() / "D.tbb";
    InstrumentDriver d = SampleInstrument("D.tbb");
    Write(path, d);
    std::string damaged = Slurp(path);
    // Cutting the last five bytes leaves a file that ends too early, though the command can still
    // open a sheet for it.
    damaged.resize(damaged.size() - 5);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << damaged;
    // Takes the usual backup name, so the command has to move on to D.tbb.1.bak and leave the
    // earlier backup alone.
    std::ofstream(machine.Drivers() / "D.tbb.bak") << "an earlier backup";
    int page = 0;
    etest::ModalSheet act([](CPropSheet& sheet) { sheet.OkButton()->click(); });
    const DriverCommandResult result = ModifyInstrument(nullptr, path.string(), page, NoChoice());
    ASSERT_TRUE(result.written);
    EXPECT_EQ(fs::path(result.backupPath), machine.Drivers() / "D.tbb.1.bak");
    // The backup must hold the damaged bytes exactly as they were, not a driver written anew from
    // what could be read.
    EXPECT_EQ(Slurp(result.backupPath), damaged);
    EXPECT_EQ(Slurp(machine.Drivers() / "D.tbb.bak"), "an earlier backup");
    EXPECT_TRUE(result.status.contains(QString::fromStdString(result.backupPath)));
    InstrumentDriver back;
    EXPECT_TRUE(
        ReadInstrumentDriver(path.string(), back.driver, back.comm, back.terminal, back.keys, back.script));
}

// Modify Terminal rewrites the chosen file in place with exactly the change; Add Terminal writes
// nothing when the save dialog is cancelled.
TEST(DriverCommandsTest, TerminalDriversEndToEnd)
{
    vtest::GuiApp();
    etest::FakeMachine machine;
    const fs::path path = machine.Root() / "Vt.drv";
    TerminalDriver d;
    d.comm.m_nPort = -1;
    d.comm.m_strConnector = "COM2";
    d.keys.PadKeys();
    ASSERT_TRUE(WriteTerminalDriver(path.string(), d.comm, d.terminal, d.keys));
    // The dump is taken now because the command writes over this same file; afterwards there is no
    // original left to compare with.
    const std::string before = etest::Dump(path);
    int page = 0;
    etest::ModalSheet act([](CPropSheet& sheet) {
        // Going to tab 2 and back to 1 runs through both pages and leaves 1 as the last one shown,
        // which is the page number expected below.
        sheet.Tabs()->setCurrentIndex(2);
        sheet.Tabs()->setCurrentIndex(1);
        sheet.findChild<QLineEdit*>("3057")->setText("30");
        sheet.OkButton()->click();
    });
    const DriverCommandResult result = ModifyTerminal(nullptr, path.string(), page, NoChoice());
    ASSERT_TRUE(result.written);
    EXPECT_EQ(page, 1);
    EXPECT_EQ(etest::DiffLines(before, etest::Dump(path)),
        (std::vector<std::string> { "-    \"m_nRows\": 24,", "+    \"m_nRows\": 30," }));

    etest::ModalSheet act2([](CPropSheet& sheet) { sheet.OkButton()->click(); });
    const DriverCommandResult cancelled = AddTerminal(nullptr, NoChoice());
    EXPECT_TRUE(cancelled.confirmed);
    EXPECT_FALSE(cancelled.written);
    // Covers both commands: the modified terminal driver stayed at its own path outside this
    // directory, and the cancelled one left no file behind.
    EXPECT_TRUE(fs::is_empty(machine.Drivers()));
}

} // namespace
