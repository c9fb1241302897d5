// The two Terminal Settings pages: record -> page -> record, the range checks of the terminal page
// and the hidden controls of the instrument page.
#include "editors/CSettingsPage.h"
#include "editors/CTerminalPage.h"
#include "tests/editors/SheetTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

namespace {

// Puts one page at a time into a sheet of its own and follows a record through it: LoadFrom fills
// the page, Open shows it, controls found by their numeric id are read or changed, OK validates,
// and WriteTo copies the result back for comparison. Every case builds a new page and a new
// record, so no value or closed sheet carries over to the next.
TEST(TerminalPageTest, DefaultRecordShowsAnsi24By80)
{
    vtest::GuiApp();
    etest::OnePage<CTerminalPage> page;
    CTerminalParameter terminal;
    page->LoadFrom(terminal);
    page.Open();
    auto* emulation = page.Find<QComboBox>(3056);
    // Stops the test if the count is wrong, because item 4 is read next.
    ASSERT_EQ(emulation->count(), 5);
    EXPECT_EQ(emulation->itemText(4), QStringLiteral("VT100"));
    EXPECT_EQ(emulation->currentText(), QStringLiteral("ANSI"));
    EXPECT_EQ(page.Find<QLineEdit>(3057)->text(), QStringLiteral("24"));
    EXPECT_EQ(page.Find<QLineEdit>(3058)->text(), QStringLiteral("80"));
    EXPECT_TRUE(page.Find<QCheckBox>(3060)->isChecked());
    EXPECT_TRUE(page.Find<QCheckBox>(3030)->isChecked());
    // The ampersand marks the keyboard mnemonic and is part of the text that text() returns.
    EXPECT_EQ(page.Find<QCheckBox>(3030)->text(), QStringLiteral("&Receiving CR to CR/LF"));
    EXPECT_FALSE(page.Find<QCheckBox>(3029)->isChecked());
    EXPECT_FALSE(page.Find<QCheckBox>(3059)->isChecked());
}

TEST(TerminalPageTest, RowsAndColumnsOutsideTheirRangeAreRefused)
{
    vtest::GuiApp();
    struct Case {
        int id;
        const char* text;
        const char* refusal; // empty: accepted
    };
    // Each limit is tried on both sides: 9 and 10, 60 and 61 for the rows, 39 and 40, 132 and 133
    // for the columns. "80x" must not pass as 80, and an empty edit is refused like a number out
    // of range.
    const Case cases[] = {
        { 3057, "9", "Please enter an integer between 10 and 60." },
        { 3057, "10", "" },
        { 3057, "60", "" },
        { 3057, "61", "Please enter an integer between 10 and 60." },
        { 3058, "39", "Please enter an integer between 40 and 132." },
        { 3058, "40", "" },
        { 3058, "132", "" },
        { 3058, "133", "Please enter an integer between 40 and 132." },
        { 3058, "80x", "Please enter an integer between 40 and 132." },
        { 3058, "", "Please enter an integer between 40 and 132." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.text);
        etest::OnePage<CTerminalPage> page;
        CTerminalParameter terminal;
        page->LoadFrom(terminal);
        page.Open();
        page.Find<QLineEdit>(c.id)->setText(c.text);
        // Must be alive before OK is clicked, because a refusal opens a message box that would
        // otherwise block the test.
        vtest::MessageBoxAnswerer answerer;
        const bool ok = page.Ok();
        // Tests the first character: an empty string starts with its terminator, which is zero and
        // so means accepted.
        if (*c.refusal) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(answerer.Texts(), QStringList { c.refusal });
            // Focus can only be checked once the sheet is active again after the message box.
            ASSERT_TRUE(QTest::qWaitForWindowActive(&page.Sheet()));
            EXPECT_TRUE(page.Find<QLineEdit>(c.id)->hasFocus());
        } else {
            EXPECT_TRUE(ok);
            EXPECT_TRUE(answerer.Texts().isEmpty());
            page->WriteTo(terminal);
            // The id picks the record field, so "10" in edit 3057 must arrive as 10 in m_nRows.
            // The accepted texts are plain digits, which atoi converts exactly.
            EXPECT_EQ(c.id == 3057 ? terminal.m_nRows : terminal.m_nColumns, std::atoi(c.text));
        }
    }
}

TEST(TerminalPageTest, WritesItsSevenFieldsOnly)
{
    vtest::GuiApp();
    etest::OnePage<CTerminalPage> page;
    CTerminalParameter terminal;
    terminal.m_nEmulation = 7; // no such emulation: nothing selected
    // Neither TRUE nor FALSE, so the check at the end also catches a page that turns the value
    // into 0 or 1 instead of leaving it alone.
    terminal.m_bTransmitCrLf = 5;
    terminal.m_bLineWrap = TRUE;
    terminal.m_bShowControlChars = TRUE;
    page->LoadFrom(terminal);
    page.Open();
    auto* emulation = page.Find<QComboBox>(3056);
    EXPECT_EQ(emulation->currentIndex(), -1);
    emulation->setCurrentIndex(4);
    // Each value from here on differs from what a default record shows (24 by 80, boxes 3060 and
    // 3030 on, 3059 and 3029 off), so a control that is not written back cannot pass by luck.
    page.Find<QLineEdit>(3057)->setText("40");
    page.Find<QLineEdit>(3058)->setText("132");
    page.Find<QCheckBox>(3059)->setChecked(true);
    page.Find<QCheckBox>(3029)->setChecked(true);
    page.Find<QCheckBox>(3060)->setChecked(false);
    page.Find<QCheckBox>(3030)->setChecked(false);
    ASSERT_TRUE(page.Ok());
    page->WriteTo(terminal);
    EXPECT_EQ(terminal.m_nEmulation, 4);
    EXPECT_EQ(terminal.m_nRows, 40);
    EXPECT_EQ(terminal.m_nColumns, 132);
    EXPECT_EQ(terminal.m_bBlockCursor, TRUE);
    EXPECT_EQ(terminal.m_bLocalEcho, TRUE);
    EXPECT_EQ(terminal.m_bScrollBar, FALSE);
    EXPECT_EQ(terminal.m_bReceiveCrLf, FALSE);
    // This and the next two fields are not among the seven the page writes and must come back
    // exactly as they were set.
    EXPECT_EQ(terminal.m_bTransmitCrLf, 5);
    EXPECT_EQ(terminal.m_bLineWrap, TRUE);
    EXPECT_EQ(terminal.m_bShowControlChars, TRUE);
}

// The emulation box offers the five emulations and nothing else: typing picks one of them, and a
// record's unknown emulation stays until one is chosen.
TEST(TerminalPageTest, OnlyTheFiveEmulationsCanBeChosen)
{
    vtest::GuiApp();
    struct Case {
        int loaded;
        const char* typed; // nullptr: the box is not touched
        int written;
    };
    // A typed letter moves to the next matching entry after the current one and wraps at the end.
    // From 2, "T" goes round to 1; from 0, "V" stops at 3 before it reaches VT100 at 4. The last
    // case types nothing and expects the unknown 7 to survive.
    for (const Case& c : { Case { 2, "T", 1 }, Case { 0, "V", 3 }, Case { 7, nullptr, 7 } }) {
        SCOPED_TRACE(c.typed ? c.typed : "untouched");
        etest::OnePage<CTerminalPage> page;
        CTerminalParameter terminal;
        terminal.m_nEmulation = c.loaded;
        page->LoadFrom(terminal);
        page.Open();
        auto* emulation = page.Find<QComboBox>(3056);
        EXPECT_FALSE(emulation->isEditable());
        if (c.typed) {
            // Gives the box the keyboard focus before the key is sent, as it would have for a
            // user.
            emulation->setFocus();
            QTest::keyClicks(emulation, c.typed);
        }
        ASSERT_TRUE(page.Ok());
        page->WriteTo(terminal);
        // For the untouched case the box has no selection, so this also shows that an index of -1
        // is not written over the record's 7.
        EXPECT_EQ(terminal.m_nEmulation, c.written);
    }
}

// The instrument page: 80 stays 80, any other width becomes 132; the hidden boxes carry their values.
TEST(SettingsPageTest, HiddenControlsCarryTheRecordThrough)
{
    vtest::GuiApp();
    struct Case {
        int columns;
        BOOL echo;
        BOOL wrap;
        int written;
    };
    // The widths cover both choices and one between them: 80 stays, 100 becomes 132, 132 stays.
    // The last case uses 3 and 7 as BOOL values to see whether they survive unchanged.
    for (const Case& c :
        { Case { 80, TRUE, FALSE, 80 }, Case { 100, FALSE, TRUE, 132 }, Case { 132, 3, 7, 132 } }) {
        SCOPED_TRACE(c.columns);
        etest::OnePage<CSettingsPage> page;
        CTerminalParameter terminal;
        terminal.m_nColumns = c.columns;
        // Set to values other than the defaults of 24 rows and ANSI, so that the last two checks
        // notice a page that resets them.
        terminal.m_nRows = 33;
        terminal.m_nEmulation = 4;
        terminal.m_bLocalEcho = c.echo;
        terminal.m_bLineWrap = c.wrap;
        page->LoadFrom(terminal);
        page.Open();
        // Meaningful only after Open, since isVisible() is false for every control of a window
        // that is not shown. The positive check on 3030 below proves that the page itself is on
        // screen.
        EXPECT_FALSE(page.Find<QCheckBox>(3028)->isVisible());
        EXPECT_FALSE(page.Find<QCheckBox>(3029)->isVisible());
        EXPECT_FALSE(page.Find<QRadioButton>(3032)->isVisible());
        EXPECT_TRUE(page.Find<QCheckBox>(3030)->isVisible());
        // Any width other than 80 selects this button, which is why 100 is written back as 132.
        EXPECT_EQ(page.Find<QRadioButton>(3033)->isChecked(), c.columns != 80);
        page.Find<QCheckBox>(3031)->setChecked(true);
        page.Find<QCheckBox>(3048)->setChecked(true);
        ASSERT_TRUE(page.Ok());
        page->WriteTo(terminal);
        EXPECT_EQ(terminal.m_nColumns, c.written);
        // Compared with the exact number loaded, not just as on or off: 3 must return as 3 and the
        // wrap value 7 as 7, although a check box by itself only tells checked from unchecked.
        EXPECT_EQ(terminal.m_bLocalEcho, c.echo);
        EXPECT_EQ(terminal.m_bLineWrap, c.wrap);
        EXPECT_EQ(terminal.m_bTransmitCrLf, TRUE);
        EXPECT_EQ(terminal.m_bShowControlChars, TRUE);
        EXPECT_EQ(terminal.m_nRows, 33);
        EXPECT_EQ(terminal.m_nEmulation, 4);
    }
}

} // namespace
