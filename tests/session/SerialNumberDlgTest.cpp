// The serial number dialog: its texts and the 0 to 9999 check that keeps it open on a bad entry.
#include "session/CSerialNumberDlg.h"
#include "tests/support/GuiTestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(SerialNumberDlgTest, EntriesOutsideTheRangeOrNotNumbersAreRefused)
{
    struct Case {
        const char* text;
        bool ok;
        int number;
    };
    const Case cases[] = {
        { "0", true, 0 },
        { "9999", true, 9999 },
        { " 42 ", true, 42 },
        { "10000", false, 0 },
        { "-1", false, 0 },
        { "12a", false, 0 },
        { "", false, 0 },
    };
    for (const Case& c : cases) {
        // No case expects -7, so an accepted entry that left the number unwritten would fail the
        // comparison. For a refused entry only the message is checked.
        int number = -7;
        QString message;
        EXPECT_EQ(CSerialNumberDlg::ParseEntry(QString::fromLatin1(c.text), number, message), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(number, c.number) << c.text;
        else
            EXPECT_EQ(message, QStringLiteral("Please enter an integer between 0 and 9999.")) << c.text;
    }
}

TEST(SerialNumberDlgTest, OkTakesAValidNumberAndStaysOpenOnABadOne)
{
    // Qt needs its application object before the first widget is constructed, so this call has to
    // stay ahead of the dialog.
    vtest::GuiApp();
    CSerialNumberDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Serial Number"));
    EXPECT_EQ(dialog.Edit()->objectName(), QStringLiteral("3080"));
    EXPECT_NE(dialog.findChild<QLabel*>()->text().indexOf(QStringLiteral("Serial #:")), -1);
    auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("1"));
    auto* cancel = dialog.findChild<QPushButton*>(QStringLiteral("2"));
    ASSERT_TRUE(ok && cancel);
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
    // Starts at 99 so that the 0 below can only have been written by GetSerialNumber.
    std::uint32_t number = 99;
    dialog.GetSerialNumber(number);
    EXPECT_EQ(number, 0u);

    dialog.show();
    // Has to be in place before accept(), which raises the message box whose text is compared
    // below.
    vtest::MessageBoxAnswerer answerer;
    dialog.Edit()->setText(QStringLiteral("12345"));
    dialog.accept();
    EXPECT_EQ(
        answerer.Texts(), QStringList { QStringLiteral("Please enter an integer between 0 and 9999.") });
    EXPECT_TRUE(dialog.isVisible());
    // 0 is also the value of QDialog::Rejected, so only the visibility check above tells a dialog
    // still open from a cancelled one.
    EXPECT_EQ(dialog.result(), 0);

    dialog.Edit()->setText(QStringLiteral("1234"));
    // Goes through the button, so its connection to the dialog is tested as well as the check
    // itself.
    ok->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    dialog.GetSerialNumber(number);
    EXPECT_EQ(number, 1234u);
}

} // namespace
