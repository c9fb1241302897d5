// The workbook window offscreen, driven through CExcel as an instrument window drives it: the running
// window gets a new tab and the old one is untouched, the user's tab does not redirect the data,
// destroying the CExcel leaves window and data, rows beyond 16 bits and beyond a full sheet, the
// coalesced updates and the grid that follows the newest row, Copy, the modified mark and the question
// at close, and files opened into tabs.
#include "instrument/CExcel.h"
#include "tests/support/GuiTestSupport.h"
#include "workbook/CSheetView.h"
#include "workbook/CWorkbookTab.h"
#include "workbook/CWorkbookWindow.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <tuple>
#include <vector>

namespace {

class WorkbookWindow : public ::testing::Test {
protected:
    void SetUp() override { vtest::GuiApp(); }
    void TearDown() override
    {
        while (CWorkbookWindow* window = CWorkbookWindow::Running())
            delete window;
    }
    static void Turn() { QCoreApplication::processEvents(); }
    QTemporaryDir m_dir;
};

QString CellText(CWorkbookTab* workbook, int sheet, CSheetCells::Index row, CSheetCells::Index column)
{
    const std::string_view text = workbook->Data().Sheet(static_cast<std::size_t>(sheet)).Get(row, column);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Clicks `button` in the next message box that opens, and keeps its text.
class AnswerBox {
public:
    explicit AnswerBox(QMessageBox::StandardButton button)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this, button] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (box && box->isVisible()) {
                    m_texts << box->text();
                    box->button(button)->click();
                }
            }
        });
        m_timer.start();
    }
    const QStringList& Texts() const { return m_texts; }

private:
    QTimer m_timer;
    QStringList m_texts;
};

std::unique_ptr<CExcel> OpenExcel(QWidget* parent = nullptr)
{
    auto excel = std::make_unique<CExcel>();
    EXPECT_TRUE(excel->Open(parent));
    excel->SetVisible(true);
    excel->OpenWorkbook();
    return excel;
}

} // namespace

TEST_F(WorkbookWindow, RunningWindowGetsANewTabAndUserActivationDoesNotRedirect)
{
    QWidget instrument;
    auto first = std::make_unique<CExcel>();
    ASSERT_TRUE(first->Open(&instrument));
    EXPECT_TRUE(instrument.isVisible()); // Open shows the window that opened it
    CWorkbookWindow* window = first->Window();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->isVisible()); // until SetVisible
    first->SetVisible(true);
    EXPECT_TRUE(window->isVisible());
    first->OpenWorkbook();
    CWorkbookTab* book1 = first->Workbook();
    EXPECT_EQ(book1->Title(), "Book1");
    first->SetCell(1, 1, "12.5");
    first->SetCell(1, 2, "\xB5g"); // Windows-1252 as received

    auto second = OpenExcel();
    EXPECT_EQ(second->Window(), window);
    ASSERT_EQ(window->WorkbookCount(), 2);
    CWorkbookTab* book2 = second->Workbook();
    EXPECT_EQ(book2->Title(), "Book2");
    EXPECT_EQ(window->CurrentWorkbook(), book2);

    // The user goes back to Book1 and to a sheet of Book2 that is not the one being filled.
    window->SetCurrentWorkbook(book1);
    for (CSheetCells::Index row = 1; row <= 3; ++row)
        second->SetCell(row, 1, "row " + std::to_string(row));
    EXPECT_EQ(CellText(book2, 0, 3, 1), "row 3");
    EXPECT_EQ(book1->Data().CellCount(), 2u);
    EXPECT_EQ(CellText(book1, 0, 1, 2), QString::fromUtf8("\xC2\xB5g"));

    // Destroying the writers leaves the window with both workbooks and their data.
    first.reset();
    second.reset();
    Turn();
    ASSERT_EQ(CWorkbookWindow::Running(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->WorkbookCount(), 2);
    EXPECT_EQ(CellText(book2, 0, 2, 1), "row 2");
    EXPECT_EQ(book2->Model(0)->data(book2->Model(0)->index(1, 0)).toString(), "row 2");
}

TEST_F(WorkbookWindow, ClosedWorkbookOrWindowFailsTheWritesNotTheProgram)
{
    auto excel = OpenExcel();
    excel->SetCell(1, 1, "x");
    EXPECT_THROW(excel->SetCell(0, 1, "x"), std::out_of_range);
    EXPECT_THROW(excel->SetCell(1, 16385, "x"), std::out_of_range);
    {
        AnswerBox discard(QMessageBox::Discard);
        ASSERT_TRUE(excel->Window()->CloseWorkbook(excel->Workbook()));
        EXPECT_EQ(discard.Texts(), QStringList { "Save the changes to Book1?" });
    }
    EXPECT_THROW(excel->SetCell(2, 1, "y"), std::runtime_error);

    auto other = OpenExcel();
    other->SetCell(1, 1, "z");
    {
        AnswerBox discard(QMessageBox::Discard);
        other->Window()->close();
    }
    EXPECT_THROW(other->SetCell(2, 1, "y"), std::runtime_error);
    EXPECT_EQ(CWorkbookWindow::Running(), nullptr);
    vtest::Spin(std::chrono::milliseconds(20)); // the closed window is deleted
    EXPECT_THROW(other->SetVisible(true), std::runtime_error);
    // The next Open makes a new window.
    auto again = OpenExcel();
    EXPECT_EQ(again->Workbook()->Title(), "Book1");
}

TEST_F(WorkbookWindow, RowsBeyond16BitsAndBeyondAFullSheet)
{
    auto excel = OpenExcel();
    for (const std::uint32_t row : { 32767u, 32768u, 65536u, 70000u })
        excel->SetCell(row, 2, std::to_string(row));
    Turn();
    CSheetModel* model = excel->Workbook()->Model(0);
    EXPECT_EQ(model->rowCount(), 70000);
    EXPECT_EQ(model->data(model->index(32767, 1)).toString(), "32768");
    EXPECT_EQ(model->data(model->index(69999, 1)).toString(), "70000");

    // A window whose sheets hold 5 rows: row 6 starts Sheet2 and the grid follows it there.
    CWorkbookWindow* window = excel->Window();
    window->SetRowsPerSheet(5);
    excel->OpenWorkbook();
    CWorkbookTab* workbook = excel->Workbook();
    for (std::uint32_t row = 1; row <= 12; ++row)
        excel->SetCell(row, 1, std::to_string(row));
    ASSERT_EQ(workbook->SheetCount(), 3);
    EXPECT_EQ(CellText(workbook, 1, 5, 1), "10");
    EXPECT_EQ(CellText(workbook, 2, 2, 1), "12");
    EXPECT_EQ(workbook->CurrentSheet(), 2);
    EXPECT_EQ(window->statusBar()->currentMessage(), "Sheet2 is full at 5 rows: the rows go on in Sheet3.");
    EXPECT_EQ(excel->Sheet(), 0u); // still the sheet that was active at OpenWorkbook
}

TEST_F(WorkbookWindow, ViewsHearOncePerTurnAndTheCurrentRowIsMarked)
{
    auto excel = OpenExcel();
    CSheetModel* model = excel->Workbook()->Model(0);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    for (std::uint32_t row = 1; row <= 1000; ++row)
        for (std::uint32_t column = 1; column <= 3; ++column)
            excel->SetCell(row, column, "c");
    EXPECT_EQ(model->rowCount(), CSheetModel::kMinRows); // nothing announced before the turn ends
    Turn();
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(model->rowCount(), 1000);
    EXPECT_EQ(model->columnCount(), CSheetModel::kMinColumns);

    changed.clear();
    excel->SetCell(1000, 40, "far");
    excel->SetCell(3, 2, "again");
    Turn();
    EXPECT_EQ(model->columnCount(), 40);
    EXPECT_EQ(model->headerData(39, Qt::Horizontal).toString(), "AN");
    EXPECT_EQ(model->headerData(2, Qt::Vertical).toInt(), 3);
    // The current row moved from 1000 to 3: the cells, and the mark of both rows.
    EXPECT_GE(changed.count(), 1);
    EXPECT_FALSE(model->data(model->index(999, 0), Qt::BackgroundRole).isValid());
    EXPECT_TRUE(model->data(model->index(2, 0), Qt::BackgroundRole).isValid());
    EXPECT_TRUE(model->headerData(2, Qt::Vertical, Qt::FontRole).value<QFont>().bold());
}

TEST_F(WorkbookWindow, SameGridWhateverTheTurnsTheWritesCameIn)
{
    // Rows out of order, a late wide column and rewrites: the grid must show the last text of every cell
    // and the full extent, however the writes were split between turns of the event loop.
    std::vector<std::tuple<std::uint32_t, std::uint32_t, std::string>> writes;
    for (std::uint32_t row = 1; row <= 150; ++row)
        writes.emplace_back(row % 2 ? row : 152 - row, row % 3 + 1, "r" + std::to_string(row));
    writes.emplace_back(120, 30, "wide");
    writes.emplace_back(5, 2, "rewritten");
    std::map<std::pair<int, int>, QString> expected;
    for (const auto& [row, column, text] : writes)
        expected[{ static_cast<int>(row) - 1, static_cast<int>(column) - 1 }] = QString::fromStdString(text);
    for (const std::size_t batch : { std::size_t(1), std::size_t(7), writes.size() }) {
        SCOPED_TRACE(batch);
        auto excel = OpenExcel();
        CSheetModel* model = excel->Workbook()->Model(0);
        for (std::size_t i = 0; i < writes.size(); ++i) {
            excel->SetCell(std::get<0>(writes[i]), std::get<1>(writes[i]), std::get<2>(writes[i]));
            if ((i + 1) % batch == 0)
                Turn();
        }
        Turn();
        ASSERT_EQ(model->rowCount(), 150);
        ASSERT_EQ(model->columnCount(), 30);
        for (int r = 0; r < model->rowCount(); ++r) {
            for (int c = 0; c < model->columnCount(); ++c) {
                auto it = expected.find({ r, c });
                EXPECT_EQ(
                    model->data(model->index(r, c)).toString(), it == expected.end() ? QString() : it->second)
                    << r << "," << c;
            }
        }
        EXPECT_EQ(model->CurrentRow(), 5u);
    }
}

TEST_F(WorkbookWindow, GridFollowsTheNewestRowUntilTheUserScrollsUp)
{
    auto excel = OpenExcel();
    CWorkbookWindow* window = excel->Window();
    window->resize(600, 400);
    CSheetView* view = excel->Workbook()->View(0);
    auto newestVisible = [&] {
        const int row = static_cast<int>(view->SheetModel()->CurrentRow()) - 1;
        const int y = view->rowViewportPosition(row);
        return y >= 0 && y < view->viewport()->height();
    };
    std::uint32_t row = 0;
    auto write = [&](int rows) {
        for (int i = 0; i < rows; ++i) {
            ++row;
            excel->SetCell(row, 1, std::to_string(row));
        }
        Turn();
    };
    write(500);
    EXPECT_TRUE(newestVisible());
    EXPECT_TRUE(view->Following());

    view->verticalScrollBar()->setValue(0); // the user scrolls up
    EXPECT_FALSE(view->Following());
    EXPECT_FALSE(window->findChild<QLabel*>("workbookFollowing")->text().isEmpty());
    write(100);
    EXPECT_EQ(view->verticalScrollBar()->value(), 0);
    EXPECT_FALSE(newestVisible());

    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum()); // and back down
    EXPECT_TRUE(view->Following());
    write(100);
    EXPECT_TRUE(newestVisible());
}

TEST_F(WorkbookWindow, CopyGivesTabSeparatedText)
{
    auto excel = OpenExcel();
    excel->SetCell(1, 1, "12.5");
    excel->SetCell(1, 2, "g");
    excel->SetCell(2, 1, "a\tb");
    excel->SetCell(2, 3, "say \"hi\"");
    Turn();
    CSheetView* view = excel->Workbook()->View(0);
    CSheetModel* model = view->SheetModel();
    view->selectionModel()->select(
        QItemSelection(model->index(0, 0), model->index(1, 2)), QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(view->SelectionText(), "12.5\tg\t\n\"a\tb\"\t\t\"say \"\"hi\"\"\"");
    // A selection of two cells apart gives the rectangle around them, the rest empty.
    view->selectionModel()->select(
        QItemSelection(model->index(0, 1), model->index(0, 1)), QItemSelectionModel::ClearAndSelect);
    view->selectionModel()->select(
        QItemSelection(model->index(1, 0), model->index(1, 0)), QItemSelectionModel::Select);
    EXPECT_EQ(view->SelectionText(), "\tg\n\"a\tb\"\t");
    // Whole columns stop at the last row written.
    view->selectColumn(1);
    excel->Window()->OnCopy();
    EXPECT_EQ(QApplication::clipboard()->text(), "g\n");
}

TEST_F(WorkbookWindow, ModifiedMarkAndTheQuestionAtClose)
{
    auto excel = OpenExcel();
    CWorkbookWindow* window = excel->Window();
    QTabWidget* tabs = window->findChild<QTabWidget*>();
    EXPECT_EQ(tabs->tabText(0), "Book1");
    excel->SetCell(1, 1, "12.5");
    EXPECT_EQ(tabs->tabText(0), "Book1*");
    EXPECT_TRUE(window->isWindowModified());
    {
        AnswerBox cancel(QMessageBox::Cancel);
        EXPECT_FALSE(window->close());
        EXPECT_EQ(cancel.Texts(), QStringList { "Save the changes to Book1?" });
    }
    EXPECT_EQ(CWorkbookWindow::Running(), window);

    const QString path = m_dir.filePath("kept.csv");
    window->SetSaveFileChooser([&](const QString&, const QString&, const QString&) { return path; });
    {
        AnswerBox save(QMessageBox::Save);
        EXPECT_TRUE(window->close());
    }
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), "12.5\r\n");
    EXPECT_EQ(CWorkbookWindow::Running(), nullptr);
}

TEST_F(WorkbookWindow, SavedAndForeignFilesOpenIntoTabs)
{
    auto excel = OpenExcel();
    CWorkbookWindow* window = excel->Window();
    excel->SetCell(1, 1, "12,5");
    excel->SetCell(1, 2, "g");
    excel->SetCell(70000, 3, "_x0041_ & <end>");
    const QString saved = m_dir.filePath("book.xlsx");
    window->SetSaveFileChooser([&](const QString&, const QString&, const QString&) { return saved; });
    ASSERT_TRUE(window->OnSaveAs());
    EXPECT_EQ(excel->Workbook()->Title(), "book.xlsx");
    EXPECT_FALSE(excel->Workbook()->IsModified());

    // Written with shared strings, a second sheet active, a boolean and a formula.
    const QString foreign = m_dir.filePath("foreign.xlsx");
    {
        lxw_workbook* workbook = workbook_new(foreign.toUtf8().constData());
        worksheet_write_string(workbook_add_worksheet(workbook, "First"), 0, 0, "one", nullptr);
        lxw_worksheet* data = workbook_add_worksheet(workbook, "Data");
        worksheet_write_string(data, 1, 1, "shared \xC2\xB5g", nullptr);
        worksheet_write_boolean(data, 2, 0, 1, nullptr);
        worksheet_write_formula_num(data, 3, 0, "=1+1", nullptr, 2);
        worksheet_activate(data);
        ASSERT_EQ(workbook_close(workbook), LXW_NO_ERROR);
    }

    auto reader = std::make_unique<CExcel>();
    ASSERT_TRUE(reader->Open(nullptr));
    reader->OpenWorkbook(saved);
    CWorkbookTab* back = reader->Workbook();
    EXPECT_EQ(window->WorkbookCount(), 2);
    EXPECT_EQ(CellText(back, 0, 1, 1), "12.5"); // a number as stored
    EXPECT_EQ(CellText(back, 0, 1, 2), "g");
    EXPECT_EQ(CellText(back, 0, 70000, 3), "_x0041_ & <end>");
    EXPECT_FALSE(back->IsModified());

    reader->OpenWorkbook(foreign);
    CWorkbookTab* other = reader->Workbook();
    ASSERT_EQ(other->SheetCount(), 2);
    EXPECT_EQ(other->CurrentSheet(), 1);
    EXPECT_EQ(reader->Sheet(), 1u); // the sheet that was active in the file receives the cells
    EXPECT_EQ(CellText(other, 0, 1, 1), "one");
    EXPECT_EQ(CellText(other, 1, 2, 2), QString::fromUtf8("shared \xC2\xB5g"));
    EXPECT_EQ(CellText(other, 1, 3, 1), "TRUE");
    EXPECT_EQ(CellText(other, 1, 4, 1), "2");
    reader->SetCell(5, 1, "new");
    EXPECT_EQ(CellText(other, 1, 5, 1), "new");

    QFile junk(m_dir.filePath("junk.xlsx"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a zip");
    junk.close();
    EXPECT_THROW(reader->OpenWorkbook(junk.fileName()), std::runtime_error);
    EXPECT_EQ(window->WorkbookCount(), 3);
    EXPECT_EQ(reader->Workbook(), other);
}
