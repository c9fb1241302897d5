// The grid as a screen reader walks it, through Qt's own accessibility interfaces: every cell read by
// row and column, and what the walk leaves behind. A walk keeps an interface, with a persistent index,
// for every cell it visited until the grid goes; the indexes must hash apart for that teardown to stay
// linear (it took minutes after a walk of 400 rows when they hashed to one dense run).
#include "instrument/CExcel.h"
#include "tests/support/GuiTestSupport.h"
#include "workbook/CSheetView.h"
#include "workbook/CWorkbookTab.h"
#include "workbook/CWorkbookWindow.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QPersistentModelIndex>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

class SheetAccessibility : public ::testing::Test {
protected:
    void SetUp() override
    {
        vtest::GuiApp();
        m_excel = std::make_unique<CExcel>();
        ASSERT_TRUE(m_excel->Open(nullptr));
        m_excel->SetVisible(true);
        m_excel->OpenWorkbook();
    }
    void TearDown() override
    {
        while (CWorkbookWindow* window = CWorkbookWindow::Running())
            delete window;
    }
    CSheetView* FillRows(std::uint32_t rows)
    {
        for (std::uint32_t row = 1; row <= rows; ++row) {
            m_excel->SetCell(row, 1, std::to_string(row) + ".5");
            m_excel->SetCell(row, 2, "g");
        }
        QCoreApplication::processEvents();
        return m_excel->Workbook()->View(0);
    }
    std::unique_ptr<CExcel> m_excel;
};

} // namespace

TEST_F(SheetAccessibility, AWalkedGridReadsEveryCellAndKeepsNothingOnceItIsGone)
{
    // As with a client on the bus: the grid's interfaces hear of every change of the model.
    QAccessible::setActive(true);
    CSheetView* view = FillRows(400);
    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(view);
    ASSERT_NE(grid, nullptr);
    QAccessibleTableInterface* table = grid->tableInterface();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), 400);
    ASSERT_EQ(table->columnCount(), CSheetModel::kMinColumns);
    std::vector<QAccessible::Id> ids;
    for (int r = 0; r < table->rowCount(); ++r) {
        for (int c = 0; c < table->columnCount(); ++c) {
            QAccessibleInterface* cell = table->cellAt(r, c);
            ASSERT_NE(cell, nullptr) << r << "," << c;
            const QString expected = c == 0 ? QString::number(r + 1) + QStringLiteral(".5")
                : c == 1                    ? QStringLiteral("g")
                                            : QString();
            ASSERT_EQ(cell->text(QAccessible::Name), expected) << r << "," << c;
            ids.push_back(QAccessible::uniqueId(cell));
        }
    }
    // The headers as well, as a screen reader announces them.
    for (int i = 0; i < grid->childCount(); ++i)
        ASSERT_NE(grid->child(i), nullptr);
    // Rows that arrive after the walk move no cell a reader already knows.
    const QAccessible::Id first = ids.front();
    m_excel->SetCell(401, 1, "401.5");
    QCoreApplication::processEvents();
    EXPECT_EQ(QAccessible::uniqueId(table->cellAt(0, 0)), first);
    EXPECT_EQ(table->cellAt(400, 0)->text(QAccessible::Name), "401.5");

    m_excel->Workbook()->SetModified(false);
    delete m_excel->Window();
    std::size_t kept = 0;
    for (const QAccessible::Id id : ids)
        kept += QAccessible::accessibleInterface(id) != nullptr;
    EXPECT_EQ(kept, 0u);
    QAccessible::setActive(false);
}

TEST_F(SheetAccessibility, CellIndexesHashApartAndStayEqualAsRowsArrive)
{
    CSheetView* view = FillRows(400);
    CSheetModel* model = view->SheetModel();
    std::set<size_t> hashes;
    for (int r = 0; r < 400; ++r)
        for (int c = 0; c < CSheetModel::kMinColumns; ++c)
            hashes.insert(qHash(model->index(r, c)));
    EXPECT_EQ(hashes.size(), std::size_t(400) * CSheetModel::kMinColumns);

    // A persistent index (a reader's cell, the grid's current cell) still names the same cell after
    // rows and columns were appended.
    const QPersistentModelIndex kept(model->index(399, 0));
    m_excel->SetCell(500, 30, "far");
    QCoreApplication::processEvents();
    ASSERT_EQ(model->rowCount(), 500);
    EXPECT_EQ(kept, model->index(399, 0));
    EXPECT_EQ(kept.data().toString(), "400.5");
    EXPECT_NE(model->index(399, 0), model->index(399, 1));
}
