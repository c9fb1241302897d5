// The Function Keys page: the insertion target of the Control Codes list and the conversion of
// commands between the record's raw bytes and control-code notation.
#include "editors/CFunctionKeysPage.h"
#include "tests/editors/SheetTestSupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>

namespace {

using Page = etest::OnePage<CFunctionKeysPage>;

CFunctionKeysParameter EightKeys()
{
    CFunctionKeysParameter keys;
    keys.PadKeys();
    return keys;
}

TEST(FunctionKeysPageTest, ControlCodesGoToTheCommandEditThatHadTheFocus)
{
    vtest::GuiApp();
    Page page;
    CFunctionKeysParameter keys = EightKeys();
    keys.m_arrCommands[2] = "P";
    page->LoadFrom(keys);
    page.Open();
    auto* codes = page.Find<QListWidget>(3042);
    ASSERT_EQ(codes->count(), 32);
    EXPECT_EQ(codes->item(0)->text(), QStringLiteral("<NUL>"));
    EXPECT_EQ(codes->item(31)->text(), QStringLiteral("<US>"));

    // Before any command edit had the focus nothing happens.
    etest::DoubleClickItem(codes, 13);
    for (int id = 3069; id <= 3076; ++id)
        EXPECT_EQ(page.Find<QLineEdit>(id)->text(), id == 3071 ? QStringLiteral("P") : QString());

    auto* f3 = page.Find<QLineEdit>(3071);
    QTest::mouseClick(f3, Qt::LeftButton, {}, QPoint(2, f3->height() / 2)); // caret at the start
    etest::DoubleClickItem(codes, 13);
    EXPECT_EQ(f3->text(), QStringLiteral("P<CR>"));
    EXPECT_TRUE(f3->hasFocus());
    EXPECT_EQ(f3->cursorPosition(), 5);
    etest::DoubleClickItem(codes, 10);
    EXPECT_EQ(f3->text(), QStringLiteral("P<CR><LF>"));

    // A key-name edit is no target: Add goes to the command edit that had the focus before it.
    auto* f2 = page.Find<QLineEdit>(3070);
    f2->setFocus();
    page.Find<QLineEdit>(3062)->setFocus();
    codes->setCurrentRow(27);
    page.Find<QWidget>(3039)->setFocus();
    QTest::mouseClick(page.Find<QWidget>(3039), Qt::LeftButton);
    EXPECT_EQ(f2->text(), QStringLiteral("<ESC>"));
    EXPECT_TRUE(page.Find<QLineEdit>(3062)->text().isEmpty());
}

TEST(FunctionKeysPageTest, CommandsConvertAndNamesDoNot)
{
    vtest::GuiApp();
    CFunctionKeysParameter keys = EightKeys();
    keys.m_bShowKeys = TRUE;
    keys.m_arrNames[0] = "<CR>";
    keys.m_arrCommands[0] = "\x02"
                            "12\x03";
    keys.m_arrCommands[1] = "^$Ffile.txt^$F";
    keys.m_arrCommands[2] = "\xb0"
                            "C";
    Page page;
    page->LoadFrom(keys);
    page.Open();
    EXPECT_EQ(page.Find<QLineEdit>(3069)->text(), QStringLiteral("<STX>12<ETX>"));
    EXPECT_EQ(page.Find<QLineEdit>(3071)->text(), QStringLiteral("\u00b0C"));
    EXPECT_EQ(page.Find<QLineEdit>(3061)->text(), QStringLiteral("<CR>"));
    EXPECT_TRUE(page.Find<QCheckBox>(3077)->isChecked());
    page.Find<QLineEdit>(3072)->setText("AB<NUL>CD"); // a <NUL> ends the command
    page.Find<QLineEdit>(3068)->setText("Reset");
    ASSERT_TRUE(page.Ok());
    CFunctionKeysParameter written = keys;
    page->WriteTo(written);
    EXPECT_EQ(written.m_arrNames[0], "<CR>");
    EXPECT_EQ(written.m_arrCommands[0], keys.m_arrCommands[0]);
    EXPECT_EQ(written.m_arrCommands[1], keys.m_arrCommands[1]);
    EXPECT_EQ(written.m_arrCommands[2], keys.m_arrCommands[2]);
    EXPECT_EQ(written.m_arrCommands[3], "AB");
    EXPECT_EQ(written.m_arrNames[7], "Reset");
    EXPECT_EQ(written.m_bShowKeys, TRUE);
}

} // namespace
