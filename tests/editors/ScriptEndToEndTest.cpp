// The Script page end to end: an operator builds a driver in the sheet alone (an input string with
// three commands), tries a received line, saves; vantrix-cli script select and capture (against the
// simulator) then rewrite the line exactly as the page's preview showed.
#include "editors/CScriptPage.h"
#include "editors/CScriptTryGroup.h"
#include "editors/DriverCommands.h"
#include "script/CParse.h"
#include "tests/editors/SheetTestSupport.h"
#include "tests/support/SimulatorProcess.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>

namespace {

namespace fs = std::filesystem;

TEST(ScriptEndToEndTest, SavedDriverRewritesLinesAsThePreviewShowed)
{
    vtest::GuiApp();
    etest::FakeMachine machine;
    ScriptTrial preview;
    etest::ModalSheet act([&preview](CPropSheet& sheet) {
        QTest::keyClicks(sheet.findChild<QLineEdit*>("3043"), "Weigh");
        sheet.findChild<QCheckBox*>("3078")->setChecked(true);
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
                QTest::keyClicks(edit, arguments); // over the selected example arguments
            sheet.ApplyButton()->click();
        }
        auto* tryGroup = page->findChild<CScriptTryGroup*>();
        tryGroup->LineEdit()->setText("S<SPC><SPC>12.5<HT>g<CR>");
        preview = tryGroup->Result();
        sheet.OkButton()->click();
    });
    const DriverCommandResult result = AddInstrument(nullptr, {});
    ASSERT_TRUE(act.Ran());
    ASSERT_TRUE(result.written) << result.status.toStdString();
    EXPECT_EQ(fs::path(result.path), machine.Drivers() / "Weigh.tbb");

    // What the operator saw before confirming.
    ASSERT_EQ(preview.steps.size(), 3u);
    EXPECT_EQ(preview.steps[0].command, "SkipCharacters(1)");
    EXPECT_EQ(preview.steps[1].command, "TrimLeft()");
    EXPECT_EQ(preview.steps[2].command, "ChangeCharacters(., ,)");
    EXPECT_EQ(CParse::Encode(preview.output), "12,5<HT>g<CR>");
    EXPECT_EQ(preview.cells, (CStringArray { "12,5", "g" }));

    const etest::ShellResult select = etest::Shell(etest::Cli() + " script select '" + result.path + "' S");
    EXPECT_EQ(select.status, 0);
    EXPECT_EQ(select.out, "index: 0\ninput string: S<CR>\nend: <CR>\n");

    vtest::SimulatorProcess sim(etest::Cli(),
        { "--send", "S<SPC><SPC>12.5<HT>g<CR>", "--interval", "50", "--repeat", "2", "--linger", "300" });
    ASSERT_TRUE(sim.Ok());
    const fs::path csv = machine.Root() / "cells.csv";
    // The capture ends when the simulator's line goes away; the idle limit only bounds a failure.
    const etest::ShellResult capture = etest::Shell(etest::Cli() + " capture '" + result.path + "' --port '"
        + sim.SlavePath() + "' --cells '" + csv.string() + "' --idle-exit 20000 2>/dev/null");
    EXPECT_EQ(capture.status, 5); // the line went away: the connection was lost
    // The window shows the output string with CR -> CR/LF.
    const std::string line = preview.output + "\n";
    EXPECT_EQ(capture.out, line + line);
    std::ifstream in(csv, std::ios::binary);
    const std::string rows { std::istreambuf_iterator<char>(in), {} };
    EXPECT_EQ(rows, "\"12,5\",g\r\n\"12,5\",g\r\n");
}

} // namespace
