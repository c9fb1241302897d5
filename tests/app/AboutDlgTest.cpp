// The About box: texts from the program's version block, the ampersand of the copyright, the blocks
// that lack a translation or are missing, the paths below the texts, and the two ways to open it.
#include "app/CAboutDlg.h"
#include "app/CMainFrame.h"
#include "app/CVantrixApp.h"
#include "records/DriverDirectory.h"
#include "session/CommandIds.h"
#include "tests/res/VersionBlocks.h"
#include "tests/support/GuiTestSupport.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

// Finds a control by its numeric id, which is its object name. A missing one yields a text naming
// the id, so the comparison fails readably instead of dereferencing null.
QString Shown(const CAboutDlg& dlg, int id)
{
    auto* label = dlg.findChild<QLabel*>(QString::number(id));
    return label ? label->text() : QStringLiteral("<no control %1>").arg(id);
}

class AboutDlgTest : public ::testing::Test {
protected:
    // Qt needs its application object before the first widget, so every test obtains it here.
    void SetUp() override { vtest::GuiApp(); }
    vtest::ProfileDir m_profile;
};

TEST_F(AboutDlgTest, ShowsDescriptionVersionAndCopyrightOfTheProgram)
{
    // Built without a block argument, the dialog reads the program's own version block; an
    // explicit null pointer means no block, as the placeholder test shows.
    CAboutDlg dlg;
    EXPECT_EQ(dlg.objectName(), QStringLiteral("200"));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("About Vantrix"));
    EXPECT_EQ(Shown(dlg, 3083), QStringLiteral("Vantrix serial instrument program"));
    EXPECT_EQ(Shown(dlg, 3084), QStringLiteral("Version: 1, 0, 12, 0"));
    EXPECT_EQ(Shown(dlg, 3085), QStringLiteral("Copyright (C) Vantrix developers & contributors"));
    // The dialog item keeps the doubled ampersand that a label needs to display a single one;
    // Shown returns the displayed form.
    EXPECT_EQ(dlg.GetDlgItemText(3085), QStringLiteral("Copyright (C) Vantrix developers && contributors"));
    auto* ok = dlg.findChild<QPushButton*>(QStringLiteral("1"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    EXPECT_TRUE(ok->isDefault());

    // What a user asked "which version, and where are the files" reads off.
    const QString details = dlg.findChild<QLabel*>(QStringLiteral("details"))->text();
    // Compared with the Qt library loaded at run time, not the version compiled against.
    EXPECT_TRUE(details.contains(QLatin1String(qVersion()))) << details.toStdString();
    EXPECT_TRUE(details.contains(QStringLiteral("libvterm "))) << details.toStdString();
    EXPECT_TRUE(details.contains(CVantrixApp::ProfilePath())) << details.toStdString();
    EXPECT_TRUE(details.contains(QString::fromStdString(DriverDirectory()))) << details.toStdString();
}

TEST_F(AboutDlgTest, OnlyTheFirstAmpersandOfTheCopyrightIsDoubled)
{
    struct Case {
        const char* copyright;
        const char* control; // the control's text after initialisation
        const char* shown; // what a static control displays of it
    };
    // In "&Lab" the doubling turns what would be a mnemonic marker into a visible ampersand. The
    // empty text and the one without an ampersand must come through unchanged.
    const Case cases[] = {
        { "X & Y", "X && Y", "X & Y" },
        // The second ampersand still marks the next character (a space) as the mnemonic and is not shown.
        { "A & B & C", "A && B & C", "A & B  C" },
        { "&Lab", "&&Lab", "&Lab" },
        { "no ampersand", "no ampersand", "no ampersand" },
        { "", "", "" },
    };
    for (const Case& c : cases) {
        // Declared before the dialog, so the block outlives the dialog that gets its address.
        const CVersionBlock block = vtest::ProgramBlockWith("LegalCopyright", c.copyright);
        CAboutDlg dlg(nullptr, &block);
        EXPECT_EQ(dlg.GetDlgItemText(3085), QString::fromUtf8(c.control)) << c.copyright;
        EXPECT_EQ(Shown(dlg, 3085), QString::fromUtf8(c.shown)) << c.copyright;
    }
}

TEST_F(AboutDlgTest, BlockWithoutTranslationReadsTable000004e4)
{
    // With no translation entry to name a table, the dialog falls back to 000004e4, which this
    // block has, so the texts are found.
    const CVersionBlock western = vtest::BlockWithoutTranslation("000004e4");
    CAboutDlg found(nullptr, &western);
    EXPECT_EQ(Shown(found, 3083), QStringLiteral("Vantrix serial instrument program"));
    EXPECT_EQ(Shown(found, 3084), QStringLiteral("Version: 1, 0, 12, 0"));

    // Its only table is 040904b0, which the default translation does not reach: the texts are empty.
    const CVersionBlock english = vtest::BlockWithoutTranslation("040904b0");
    CAboutDlg empty(nullptr, &english);
    EXPECT_EQ(Shown(empty, 3083), QString());
    // The block itself is readable, so the placeholder is replaced: the prefix stands with nothing
    // after it.
    EXPECT_EQ(Shown(empty, 3084), QStringLiteral("Version: "));
    EXPECT_EQ(Shown(empty, 3085), QString());
}

TEST_F(AboutDlgTest, WithoutAReadableBlockThePlaceholdersStay)
{
    // Everything but the signature is taken from the program's block, so the signature alone must
    // make the dialog reject it.
    CVersionBlock badSignature = ProgramVersionBlock();
    badSignature.fixed->dwSignature = 0;
    // No block and a rejected block must look alike: all three controls keep their initial texts,
    // and the version line has no "Version: " prefix.
    const CVersionBlock* blocks[] = { nullptr, &badSignature };
    for (const CVersionBlock* block : blocks) {
        CAboutDlg dlg(nullptr, block);
        EXPECT_EQ(Shown(dlg, 3083), QStringLiteral("Title from version info"));
        EXPECT_EQ(Shown(dlg, 3084), QStringLiteral("Version number from version info"));
        EXPECT_EQ(Shown(dlg, 3085), QStringLiteral("Copyright from version info"));
    }
}

TEST_F(AboutDlgTest, HelpMenuAndToolbarButtonOpenIt)
{
    // Set before InitInstance, so start-up already sees the test's own directory as the driver
    // directory.
    qputenv("VANTRIX_DRIVER_DIR", m_profile.Path().toLocal8Bit());
    CVantrixApp app;
    ASSERT_TRUE(app.InitInstance({}));
    CMainFrame* frame = app.MainFrame();
    QAction* menuItem = frame->MenuAction(CMainFrame::kMenuFrame, cmd::kAppAbout);
    ASSERT_NE(menuItem, nullptr);
    EXPECT_EQ(menuItem->text(), QStringLiteral("&About Vantrix..."));
    EXPECT_EQ(frame->Menus(CMainFrame::kMenuFrame).last()->title(), QStringLiteral("&Help"));
    // Toolbar buttons are told apart by the command id in their action's data, since the menu item
    // and the button are separate lookups.
    QAction* button = nullptr;
    for (QAction* action : frame->findChild<QToolBar*>(QStringLiteral("128"))->actions())
        if (action->data().toUInt() == cmd::kAppAbout)
            button = action;
    ASSERT_NE(button, nullptr);

    // Both ways must open the same dialog, so each is triggered in turn and checked by the version
    // line it shows.
    for (QAction* action : { menuItem, button }) {
        QString opened;
        // Queued before the trigger because the modal dialog holds up trigger() until it is
        // closed; the timer fires inside the dialog's own event loop.
        QTimer::singleShot(0, frame, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* dlg = qobject_cast<CAboutDlg*>(modal)) {
                // Read before the click on OK, which ends the dialog.
                opened = Shown(*dlg, 3084);
                dlg->findChild<QPushButton*>(QStringLiteral("1"))->click();
            } else if (modal) {
                // Another modal window is closed too, so that trigger() returns; the text then
                // stays empty and the expectation reports it.
                modal->close();
            }
        });
        action->trigger();
        EXPECT_EQ(opened, QStringLiteral("Version: 1, 0, 12, 0")) << action->text().toStdString();
    }
    frame->close();
    // The environment belongs to the whole process, so later tests would otherwise inherit this
    // test's directory.
    qunsetenv("VANTRIX_DRIVER_DIR");
}

} // namespace
