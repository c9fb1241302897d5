// The General page: the file name that follows the name, the page's own transfers, and the read-only
// page of an Options sheet.
#include "editors/CCommGeneralPage.h"
#include "tests/editors/SheetTestSupport.h"

#include <QCheckBox>
#include <QLineEdit>

namespace {

using Page = etest::OnePage<CCommGeneralPage>;

TEST(GeneralPageTest, FileNameFollowsTheNameUntilEditedByHand)
{
    vtest::GuiApp();
    Page page;
    CDriverParameter driver;
    driver.m_strName = "Scale";
    driver.m_strFileName = "Other.tbb"; // loading is no change of the name
    page->LoadFrom(driver);
    page.Open();
    auto* name = page.Find<QLineEdit>(3043);
    auto* file = page.Find<QLineEdit>(3044);
    EXPECT_EQ(file->text(), QStringLiteral("Other.tbb"));

    QTest::keyClicks(name, " 1"); // the user types at the end of "Scale"
    EXPECT_EQ(file->text(), QStringLiteral("Scale 1.tbb"));
    EXPECT_EQ(name->text(), QStringLiteral("Scale 1"));
    file->setText("hand.tbb");
    page.Find<QCheckBox>(3078)->setChecked(true);
    ASSERT_TRUE(page.Ok());
    page->WriteTo(driver);
    EXPECT_EQ(driver.m_strName, "Scale 1");
    EXPECT_EQ(driver.m_strFileName, "hand.tbb");
    EXPECT_EQ(driver.m_bExcel, TRUE);

    Page again;
    again->LoadFrom(driver);
    again.Open();
    again.Find<QLineEdit>(3043)->clear();
    EXPECT_EQ(again.Find<QLineEdit>(3044)->text(), QStringLiteral(".tbb"));
}

TEST(GeneralPageTest, ReadOnlyPageKeepsNameAndFileButTakesTheExcelFlag)
{
    vtest::GuiApp();
    Page page(TRUE);
    CDriverParameter driver;
    driver.m_strName = "Balance";
    driver.m_strFileName = "Balance.tbb";
    page->LoadFrom(driver);
    page.Open();
    EXPECT_FALSE(page.Find<QLineEdit>(3043)->isEnabled());
    EXPECT_FALSE(page.Find<QLineEdit>(3044)->isEnabled());
    EXPECT_EQ(page.Find<QLineEdit>(3043)->text(), QStringLiteral("Balance"));
    page.Find<QCheckBox>(3078)->setChecked(true);
    ASSERT_TRUE(page.Ok());
    page->WriteTo(driver);
    EXPECT_EQ(driver.m_strFileName, "Balance.tbb");
    EXPECT_EQ(driver.m_bExcel, TRUE);
}

} // namespace
