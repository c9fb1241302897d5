// The Script page: registering input strings, building sequences with Add and Apply, the preview,
// control codes into the right box, Remove, Cancel, and the "Try a received line" group.
#include "editors/CInstrumentSheet.h"
#include "editors/CScriptPage.h"
#include "editors/CScriptTryGroup.h"
#include "script/CParse.h"
#include "script/CScript.h"
#include "tests/editors/SheetTestSupport.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>

namespace {

using Page = etest::OnePage<CScriptPage>;

struct ScriptPageFixture : ::testing::Test {
    void Open(const CScriptRecord& script = {})
    {
        vtest::GuiApp();
        page->LoadFrom(script);
        page.Open();
        input = page.Find<QComboBox>(3033);
        output = page.Find<QLineEdit>(3034);
        commands = page.Find<QListWidget>(3035);
        sequence = page.Find<QListWidget>(3036);
        command = page.Find<QLineEdit>(3041);
        codes = page.Find<QListWidget>(3042);
        endOfString = page.Find<QLineEdit>(3046);
    }
    // Types into the Input String box and leaves it for the Sequence list.
    void TypeInputString(const QString& text)
    {
        input->setFocus();
        input->clearEditText();
        QTest::keyClicks(input, text);
        QTest::mouseClick(
            sequence->viewport(), Qt::LeftButton, {}, QPoint(5, sequence->viewport()->height() - 5));
    }
    // Picks an input string from the open list with the mouse, as a user does.
    void Choose(int index)
    {
        input->setFocus();
        input->showPopup();
        QAbstractItemView* list = input->view();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(list->window()));
        const QModelIndex item = list->model()->index(index, 0);
        list->scrollTo(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
        QCoreApplication::processEvents(); // the window system's next turn
    }
    // Add on a command of the Commands list: its example goes into the command edit.
    void AddCommand(int row)
    {
        etest::ClickItem(commands, row);
        QTest::mouseClick(page.Find<QWidget>(3039), Qt::LeftButton);
    }
    void Apply() { page.Sheet().ApplyButton()->click(); }
    QStringList SequenceItems() const
    {
        QStringList items;
        for (int i = 0; i < sequence->count(); ++i)
            items << sequence->item(i)->text();
        return items;
    }

    // Members are initialised in the order they are declared, so this has to stay above page: Qt
    // aborts when a widget is created without a QApplication.
    QApplication& app = vtest::GuiApp(); // before the page's widgets
    Page page;
    QComboBox* input = nullptr;
    QLineEdit* output = nullptr;
    QListWidget* commands = nullptr;
    QListWidget* sequence = nullptr;
    QLineEdit* command = nullptr;
    QListWidget* codes = nullptr;
    QLineEdit* endOfString = nullptr;
};

// Builds a script with one input string. The sequence at an index belongs to the input string at
// the same index, so tests that add a second string push to both arrays.
CScriptRecord OneInput(const CString& input, CStringArray sequence)
{
    CScriptRecord script;
    script.m_bRegisteredInputStrings = TRUE;
    script.m_arrInputStrings = { input };
    script.m_arrSequences = { std::make_shared<CStringArray>(std::move(sequence)) };
    return script;
}

TEST_F(ScriptPageFixture, StartsWithTheListsFilledAndNothingChosen)
{
    Open(OneInput("S<CR>", { "TrimAll()" }));
    // Other tests pick commands by row, for example 4 for RemoveCharacters and 7 for TrimLeft, so
    // a change in this order breaks them too.
    ASSERT_EQ(commands->count(), 8);
    EXPECT_EQ(commands->item(0)->text(), QStringLiteral("ChangeCharacter"));
    EXPECT_EQ(commands->item(7)->text(), QStringLiteral("TrimLeft"));
    // The row equals the character code: 9 is <HT>, 13 is <CR>, and 32 adds the space.
    ASSERT_EQ(codes->count(), 33);
    EXPECT_EQ(codes->item(32)->text(), QStringLiteral("<SPC>"));
    EXPECT_EQ(input->currentText(), QStringLiteral("S<CR>"));
    EXPECT_EQ(SequenceItems(), QStringList { "TrimAll()" });
    EXPECT_TRUE(commands->selectedItems().isEmpty());
    EXPECT_TRUE(sequence->selectedItems().isEmpty());
    // The first string and its sequence are shown at once, but the preview stays empty until the
    // user chooses a string or applies a command.
    EXPECT_TRUE(output->text().isEmpty());
    EXPECT_FALSE(output->isEnabled());
    EXPECT_TRUE(page.Find<QLabel>(3037)->text().isEmpty());
    EXPECT_FALSE(page.Find<QWidget>(3039)->isEnabled());
    EXPECT_FALSE(page.Find<QWidget>(3040)->isEnabled());
    EXPECT_TRUE(page.Find<QCheckBox>(3045)->isChecked());
}

TEST_F(ScriptPageFixture, TypedInputStringIsRegisteredUnlessAnItemBeginsWithIt)
{
    Open();
    TypeInputString("A<CR>");
    EXPECT_EQ(page->m_arrInputStrings, (CStringArray { "A<CR>" }));
    // Registering a string adds an empty sequence with it, which keeps the two arrays the same
    // length.
    ASSERT_EQ(page->m_arrSequences.size(), 1u);
    EXPECT_TRUE(page->m_arrSequences[0]->empty());
    // The lower-case a counts as the beginning of A<CR>, so case is ignored and nothing is added.
    TypeInputString("a");
    EXPECT_EQ(page->m_arrInputStrings, (CStringArray { "A<CR>" }));
    // Only 99 characters are taken.
    TypeInputString(QString(120, QLatin1Char('z')));
    EXPECT_EQ(page->m_arrInputStrings.back(), CString(99, 'z'));
}

TEST_F(ScriptPageFixture, AddPutsTheExampleWithItsArgumentsSelected)
{
    Open();
    etest::ClickItem(commands, 4);
    EXPECT_EQ(page.Find<QLabel>(3037)->text(), QStringLiteral("RemoveCharacters(Position, Count)"));
    EXPECT_EQ(page.Find<QLabel>(3038)->text(),
        QStringLiteral("Removes Count characters from the specified position in the output string."));
    // Clicking a command only shows its syntax and description. The change becomes pending with
    // Add.
    EXPECT_FALSE(page.Sheet().ApplyButton()->isEnabled());
    QTest::mouseClick(page.Find<QWidget>(3039), Qt::LeftButton);
    EXPECT_EQ(command->text(), QStringLiteral("RemoveCharacters(0, 1)"));
    // Only the arguments are selected, so typing replaces 0, 1 and keeps the name and the
    // parentheses.
    EXPECT_EQ(command->selectedText(), QStringLiteral("0, 1"));
    EXPECT_TRUE(command->hasFocus());
    EXPECT_TRUE(page->IsPending());
    EXPECT_TRUE(page.Sheet().ApplyButton()->isEnabled());
}

// The preview: Apply decodes the output string, runs the new command and encodes the result.
TEST_F(ScriptPageFixture, ApplyPreviewsTheSequenceSoFar)
{
    // A second string follows, so that the tested one has index 1 and a sequence stored under the
    // wrong index would be noticed.
    CScriptRecord script = OneInput("Z<CR>", {});
    script.m_arrInputStrings.push_back("A12<CR>");
    script.m_arrSequences.push_back(std::make_shared<CStringArray>());
    Open(script);
    Choose(1);
    EXPECT_EQ(output->text(), QStringLiteral("A12<CR>"));
    AddCommand(1); // ChangeCharacters(a, b)
    command->setText("ChangeCharacters(1, x)");
    Apply();
    // The 1 of A12 becomes x, and <CR> is decoded for the run and encoded again for display.
    EXPECT_EQ(output->text(), QStringLiteral("Ax2<CR>"));
    EXPECT_EQ(SequenceItems(), QStringList { "ChangeCharacters(1, x)" });
    EXPECT_FALSE(page->IsPending());
    EXPECT_FALSE(page.Sheet().ApplyButton()->isEnabled());
    AddCommand(5);
    command->setText("SkipCharacters(1)");
    Apply();
    // The new command runs on the previous preview: skipping one character of Ax2<CR> gives
    // x2<CR>. Run on the input string it would give 12<CR>.
    EXPECT_EQ(output->text(), QStringLiteral("x2<CR>"));
    EXPECT_EQ(*page->m_arrSequences[1], (CStringArray { "ChangeCharacters(1, x)", "SkipCharacters(1)" }));
}

// Picking from the list shows the string picked: its sequence and its preview, which runs on the
// input string decoded, as the instrument sends it (<SPC> is a space, <CR> one character).
TEST_F(ScriptPageFixture, PickingAnInputStringShowsThatOne)
{
    CScriptRecord script = OneInput("X  1", { "TrimAll()" });
    script.m_arrInputStrings.push_back("Y<SPC><SPC>1<CR>");
    script.m_arrSequences.push_back(
        std::make_shared<CStringArray>(CStringArray { "TrimAll()", "ChangeCharacter(2, <COMMA>, x)" }));
    Open(script);
    Choose(1);
    EXPECT_EQ(input->currentText(), QStringLiteral("Y<SPC><SPC>1<CR>"));
    EXPECT_EQ(SequenceItems(), (QStringList { "TrimAll()", "ChangeCharacter(2, <COMMA>, x)" }));
    EXPECT_EQ(output->text(), QStringLiteral("Y1,"));
    Choose(0);
    EXPECT_EQ(SequenceItems(), QStringList { "TrimAll()" });
    EXPECT_EQ(output->text(), QStringLiteral("X1"));
}

// The Output String and Apply work on the received text of the trial line, as the trial does: a
// position beyond the input string "S<LF>" is no error when the line is long enough.
TEST_F(ScriptPageFixture, PreviewAndApplyUseTheTrialLine)
{
    Open(OneInput("S<LF>", { "TrimLeft()" }));
    auto* tryLine = page.Sheet().findChild<QLineEdit*>("tryLine");
    QTest::keyClicks(tryLine, "S<SPC><SPC>12.5<HT>g<LF>");
    Choose(0);
    EXPECT_EQ(output->text(), QStringLiteral("S  12.5<HT>g<LF>"));
    AddCommand(0); // ChangeCharacter(0, a, b)
    QTest::keyClicks(command, "7, ;");
    vtest::MessageBoxAnswerer answerer;
    Apply();
    EXPECT_TRUE(answerer.Texts().isEmpty()) << answerer.Texts().join(' ').toStdString();
    EXPECT_EQ(output->text(), QStringLiteral("S  12.5;g<LF>"));
    const ScriptTrial& trial = page->TryGroup()->Result();
    ASSERT_EQ(trial.steps.size(), 2u);
    EXPECT_EQ(output->text().toStdString(), CParse::Encode(trial.steps.back().output));
    // Another line: the preview follows it, quietly while it is typed.
    tryLine->clear();
    QTest::keyClicks(tryLine, "S<SPC>1.5<HT>kg<HT>x<LF>");
    EXPECT_TRUE(answerer.Texts().isEmpty());
    EXPECT_EQ(output->text(), QStringLiteral("S 1.5<HT>k;<HT>x<LF>"));
}

TEST_F(ScriptPageFixture, ControlCodeGoesToTheBoxThatHadTheFocus)
{
    Open(OneInput("S<CR>", {}));
    endOfString->setFocus();
    // Row 13 is <CR>. The caret must end up behind the four inserted characters, so that a second
    // code would follow the first.
    etest::DoubleClickItem(codes, 13);
    EXPECT_EQ(endOfString->text(), QStringLiteral("<CR>"));
    EXPECT_TRUE(endOfString->hasFocus());
    EXPECT_EQ(endOfString->cursorPosition(), 4);

    command->setText("ChangeSpaces()");
    command->setFocus();
    // Position 13 is just behind the opening parenthesis. It is set after setText, which moves the
    // caret to the end.
    command->setCursorPosition(13);
    etest::DoubleClickItem(codes, 9);
    EXPECT_EQ(command->text(), QStringLiteral("ChangeSpaces(<HT>)"));
    EXPECT_TRUE(page->IsPending());
    // The focus has moved on to the command edit, so the earlier target must stay as it was.
    EXPECT_EQ(endOfString->text(), QStringLiteral("<CR>"));
}

TEST_F(ScriptPageFixture, EditedSequenceEntryIsReplacedByApply)
{
    Open(OneInput("S<CR>", { "TrimLeft()", "RemoveCharacters(3, 2)" }));
    etest::ClickItem(sequence, 1);
    EXPECT_EQ(command->text(), QStringLiteral("RemoveCharacters(3, 2)"));
    EXPECT_EQ(command->selectedText(), QStringLiteral("3, 2"));
    EXPECT_EQ(page.Find<QLabel>(3037)->text(), QStringLiteral("RemoveCharacters(Position, Count)"));
    // The click left 3, 2 selected, so typing gives RemoveCharacters(0, 1). Applied to S<CR>, it
    // takes the S away.
    QTest::keyClicks(command, "0, 1");
    Apply();
    EXPECT_EQ(SequenceItems(), (QStringList { "TrimLeft()", "RemoveCharacters(0, 1)" }));
    EXPECT_EQ(output->text(), QStringLiteral("<CR>")); // the edited command on the input string
}

TEST_F(ScriptPageFixture, FailingCommandShowsItsErrorAndKeepsThePreview)
{
    Open(OneInput("Sab<CR>", {}));
    Choose(0);
    AddCommand(0);
    // Position 20 lies far outside the decoded string, which has four characters: S, a, b and the
    // CR.
    command->setText("ChangeCharacter(20, a, b)");
    vtest::MessageBoxAnswerer answerer;
    Apply();
    EXPECT_EQ(answerer.Texts().size(), 1);
    EXPECT_EQ(output->text(), QStringLiteral("Sab<CR>"));
    // The failing command is still added to the sequence; only the preview stays at its last good
    // value.
    EXPECT_EQ(SequenceItems(), QStringList { "ChangeCharacter(20, a, b)" });
}

TEST_F(ScriptPageFixture, RemoveTakesTheInputStringOrTheCommand)
{
    CScriptRecord script = OneInput("A<CR>", { "TrimAll()", "TrimLeft()" });
    script.m_arrInputStrings.push_back("B<CR>");
    script.m_arrSequences.push_back(std::make_shared<CStringArray>(CStringArray { "SkipCharacters(1)" }));
    Open(script);
    etest::ClickItem(sequence, 0);
    QTest::mouseClick(page.Find<QWidget>(3040), Qt::LeftButton);
    EXPECT_EQ(SequenceItems(), QStringList { "TrimLeft()" });
    EXPECT_TRUE(sequence->selectedItems().isEmpty());

    // The input string and its sequence; the next one is chosen, and no command of it is removed.
    input->setFocus();
    input->setCurrentIndex(0);
    QTest::mouseClick(page.Find<QWidget>(3040), Qt::LeftButton);
    EXPECT_EQ(page->m_arrInputStrings, CStringArray { "B<CR>" });
    ASSERT_EQ(page->m_arrSequences.size(), 1u);
    EXPECT_EQ(*page->m_arrSequences[0], CStringArray { "SkipCharacters(1)" });
    EXPECT_EQ(SequenceItems(), QStringList { "SkipCharacters(1)" });
    EXPECT_EQ(output->text(), QStringLiteral("<CR>"));
}

// Remove takes the entry chosen, and a second Remove nothing until another entry is chosen.
TEST_F(ScriptPageFixture, SecondRemoveTakesNothingUnchosen)
{
    Open(OneInput("S<CR>", { "TrimLeft()", "TrimAll()", "SkipCharacters(1)" }));
    etest::ClickItem(sequence, 1);
    QTest::mouseClick(page.Find<QWidget>(3040), Qt::LeftButton);
    EXPECT_EQ(SequenceItems(), (QStringList { "TrimLeft()", "SkipCharacters(1)" }));
    QTest::mouseClick(page.Find<QWidget>(3040), Qt::LeftButton);
    EXPECT_EQ(SequenceItems(), (QStringList { "TrimLeft()", "SkipCharacters(1)" }));
    EXPECT_EQ(*page->m_arrSequences[0], (CStringArray { "TrimLeft()", "SkipCharacters(1)" }));
    etest::ClickItem(sequence, 1);
    QTest::mouseClick(page.Find<QWidget>(3040), Qt::LeftButton);
    EXPECT_EQ(SequenceItems(), QStringList { "TrimLeft()" });
}

// The page works on copies: Cancel leaves the script as it was, OK hands the page's lists over.
TEST(ScriptPageSheetTest, CancelLeavesTheScriptAndOkWritesIt)
{
    vtest::GuiApp();
    etest::FakeMachine machine;
    InstrumentDriver driver;
    driver.script = OneInput("S<CR>", { "TrimAll()" });
    // Holds the shared pointer itself, so the test can tell the same sequence object from an equal
    // copy and can still read it after the script has let go of it.
    const auto original = driver.script.m_arrSequences[0];
    // Cancel comes first because it must leave the driver unchanged, so the OK round starts from
    // the same script.
    for (bool ok : { false, true }) {
        CInstrumentSheet sheet(nullptr, CInstrumentSheet::kScript);
        sheet.Load(driver.Records());
        etest::ShowActive(sheet.Sheet());
        // Ids are unique within a page; the Function Keys page has an Add button 3039 too.
        CScriptPage* page = sheet.Script();
        auto* input = page->findChild<QComboBox*>("3033");
        input->setFocus();
        input->clearEditText();
        QTest::keyClicks(input, "D<CR>");
        auto* commands = page->findChild<QListWidget*>("3035");
        // The click also takes the focus out of the input box, which registers D<CR>. Add and
        // Apply then work on the new string's sequence.
        etest::ClickItem(commands, 7);
        QTest::mouseClick(page->findChild<QWidget*>("3039"), Qt::LeftButton);
        sheet.Sheet().ApplyButton()->click();
        if (!ok) {
            sheet.Sheet().CancelButton()->click();
            EXPECT_EQ(driver.script.m_arrInputStrings, CStringArray { "S<CR>" });
            EXPECT_EQ(driver.script.m_arrSequences.size(), 1u);
            // Compares the pointers, not the contents; the next line checks the contents.
            EXPECT_EQ(driver.script.m_arrSequences[0], original);
            EXPECT_EQ(*original, CStringArray { "TrimAll()" });
            continue;
        }
        sheet.Sheet().OkButton()->click();
        // The driver changes only here, after OK; the Cancel round never gets this far.
        sheet.WriteBack(driver.Records());
        EXPECT_EQ(driver.script.m_arrInputStrings, (CStringArray { "S<CR>", "D<CR>" }));
        ASSERT_EQ(driver.script.m_arrSequences.size(), 2u);
        EXPECT_EQ(*driver.script.m_arrSequences[1], CStringArray { "TrimLeft()" });
        EXPECT_NE(driver.script.m_arrSequences[0], original); // the page's own copy passed over
        EXPECT_EQ(*original, CStringArray { "TrimAll()" });
    }
}

// The Try group follows the typed line and every Apply: outputs per step and the cells.
TEST_F(ScriptPageFixture, TryGroupFollowsTheLineAndTheSequence)
{
    Open();
    page.Find<QCheckBox>(3045)->setChecked(true);
    TypeInputString("S<CR>");
    auto* tryLine = page.Sheet().findChild<QLineEdit*>("tryLine");
    auto* steps = page.Sheet().findChild<QTableWidget*>("trySteps");
    auto* cells = page.Sheet().findChild<QTableWidget*>("tryCells");
    tryLine->setText("S<SPC><SPC>12.5<HT>g<CR>");
    ASSERT_EQ(steps->rowCount(), 1);
    EXPECT_EQ(steps->item(0, 1)->text(), QStringLiteral("S<SPC><SPC>12.5<HT>g<CR>").replace("<SPC>", " "));
    for (const char* text : { "SkipCharacters(1)", "TrimLeft()", "ChangeCharacters(., ,)" }) {
        AddCommand(0);
        command->setText(text);
        Apply();
    }
    ASSERT_EQ(steps->rowCount(), 4);
    EXPECT_EQ(steps->item(3, 0)->text(), QStringLiteral("ChangeCharacters(., ,)"));
    EXPECT_EQ(steps->item(3, 1)->text(), QStringLiteral("12,5<HT>g<CR>"));
    ASSERT_EQ(cells->columnCount(), 2);
    EXPECT_EQ(cells->item(0, 0)->text(), QStringLiteral("12,5"));
    EXPECT_EQ(cells->item(0, 1)->text(), QStringLiteral("g"));

    // A failing command shows its error in its row instead of a message box.
    AddCommand(0);
    command->setText("ChangeCharacter(40, a, b)");
    {
        vtest::MessageBoxAnswerer answerer;
        Apply(); // the preview of Apply itself still reports it
    }
    ASSERT_EQ(steps->rowCount(), 5);
    EXPECT_TRUE(steps->item(4, 1)->text().contains(QStringLiteral("40")));
    EXPECT_EQ(cells->columnCount(), 0);
    tryLine->clear();
    QTest::keyClicks(tryLine, "X1<CR>");
    EXPECT_EQ(steps->rowCount(), 0);
    EXPECT_EQ(page->TryGroup()->Result().inputIndex, -1);
    auto* status = page.Sheet().findChild<QLabel*>("tryStatus");
    EXPECT_EQ(status->text(),
        QStringLiteral("No input string matches: none begins with X, the line's first character, so the "
                       "window shows nothing of this line."));
    EXPECT_TRUE(status->isVisible());
    EXPECT_GT(status->height(), 0);
}

// The sheet at the size it opens with (as Modify Instrument shows it): every command can be clicked and
// the row of cells is in view.
TEST(ScriptPageSheetTest, EverythingIsInViewAtTheOpeningSize)
{
    vtest::GuiApp();
    InstrumentDriver driver;
    driver.script = OneInput("S<CR>", { "ChangeCharacters(<COMMA>, <HT>)" });
    CInstrumentSheet sheet(nullptr, CInstrumentSheet::kScript);
    sheet.Load(driver.Records());
    sheet.Sheet().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet.Sheet()));
    CScriptPage* page = sheet.Script();
    auto* commands = page->findChild<QListWidget*>("3035");
    for (int row = 0; row < commands->count(); ++row) {
        SCOPED_TRACE(row);
        const QRect item = commands->visualItemRect(commands->item(row));
        EXPECT_TRUE(commands->viewport()->rect().contains(item));
        // Nothing else of the page lies over it, and a click there picks it.
        const QPoint at = commands->viewport()->mapTo(page, item.center());
        EXPECT_EQ(page->childAt(at), commands->viewport());
        QTest::mouseClick(commands->viewport(), Qt::LeftButton, {}, item.center());
        EXPECT_EQ(commands->currentRow(), row);
    }
    auto* tryLine = sheet.Sheet().findChild<QLineEdit*>("tryLine");
    QTest::keyClicks(tryLine, "S,12.5,g<CR>");
    auto* cells = sheet.Sheet().findChild<QTableWidget*>("tryCells");
    ASSERT_EQ(cells->columnCount(), 3);
    const QRect cell = cells->visualItemRect(cells->item(0, 2));
    EXPECT_GT(cell.height(), 0);
    EXPECT_TRUE(cells->viewport()->rect().contains(cell)) << cell.y() << " " << cells->viewport()->height();
    EXPECT_EQ(cells->item(0, 2)->text(), QStringLiteral("g"));
}

} // namespace
