// File > Save of the workbook window when the disk is really full where the temporary files go (a
// tmpfs in a user namespace, TMPDIR pointed at it): the status bar says why it was not saved, the
// workbook keeps its mark, and the good file on disk stays as it was; with room again the save goes
// through.
#include "tests/support/FileText.h"
#include "tests/support/FullFileSystem.h"
#include "tests/support/GuiTestSupport.h"
#include "workbook/CWorkbookTab.h"
#include "workbook/CWorkbookWindow.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>

#include <filesystem>

namespace {

TEST(WorkbookSave, AFailedSaveSaysSoAndKeepsTheMarkAndTheOldFile)
{
    vtest::GuiApp();
    vtest::FullFileSystem full;
    if (!full.Ok())
        GTEST_SKIP() << full.Why();
    ASSERT_TRUE(full.Fill());
    QTemporaryDir dir;
    const QString path = dir.filePath("book.xlsx");
    auto* window = new CWorkbookWindow;
    CWorkbookTab* workbook = window->NewWorkbook();
    for (CWorkbookTab::Index row = 1; row <= 5000; ++row)
        workbook->SetCell(0, row, 1, std::to_string(row) + ".5");
    window->SetSaveFileChooser([&](const QString&, const QString&, const QString&) { return path; });
    ASSERT_TRUE(window->OnSaveAs());
    EXPECT_EQ(window->statusBar()->currentMessage(), "Saved " + QDir::toNativeSeparators(path) + ".");
    const std::string good = vtest::Slurp(path.toStdString());

    workbook->SetCell(0, 5001, 1, "more");
    auto* tabs = window->findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->tabText(0), "book.xlsx*");
    {
        vtest::TmpDirSetting tmpdir(full.Path());
        vtest::MessageBoxAnswerer answer;
        EXPECT_FALSE(window->OnSave());
        ASSERT_EQ(answer.Texts().size(), 1);
        EXPECT_TRUE(answer.Texts()[0].contains("No space left on device")) << answer.Texts()[0].toStdString();
    }
    const QString status = window->statusBar()->currentMessage();
    EXPECT_TRUE(status.startsWith("Not saved: Cannot write " + path + ": No space left on device"))
        << status.toStdString();
    EXPECT_TRUE(workbook->IsModified());
    EXPECT_EQ(tabs->tabText(0), "book.xlsx*");
    EXPECT_EQ(vtest::Slurp(path.toStdString()), good);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList { "book.xlsx" });

    EXPECT_TRUE(window->OnSave());
    EXPECT_FALSE(workbook->IsModified());
    EXPECT_NE(vtest::Slurp(path.toStdString()), good);
    workbook->SetModified(false);
    delete window;
}

} // namespace
