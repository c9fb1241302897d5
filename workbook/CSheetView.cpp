// The grid of a sheet: following the newest row, and Copy.
#include "workbook/CSheetView.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>

#include <algorithm>

namespace {

// Keeps the grid on the newest row and turns a selection into clipboard text. Each Flushed signal
// of the model leads to FollowNewestRow, which scrolls under the m_bScrolling flag so that
// OnScrolled ignores the movement; scrolling from elsewhere reaches OnScrolled, which switches
// following on or off. Copy builds its text from the store in SelectionText, passing each selected
// cell through the quoting here.
QString ClipboardField(const QString& text)
{
    if (!text.contains(QLatin1Char('\t')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('"')))
        return text;
    QString quoted = text;
    // Inner quotes are doubled before the outer pair is added, so a"b becomes "a""b".
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

CSheetView::CSheetView(CSheetModel* model, QWidget* parent)
    : QTableView(parent)
    , m_pModel(model)
{
    setModel(model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Rows have a fixed height, so wrapped lines would be cut off.
    setWordWrap(false);
    // Fixed row heights keep a sheet of a million rows cheap to lay out.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    connect(model, &CSheetModel::Flushed, this, &CSheetView::FollowNewestRow);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &CSheetView::OnScrolled);
}

// The flag is set before the scroll because FollowNewestRow returns at once while it is false.
void CSheetView::SetFollowing(bool follow)
{
    if (follow == m_bFollow)
        return;
    m_bFollow = follow;
    emit FollowingChanged(follow);
    if (follow)
        FollowNewestRow();
}

void CSheetView::FollowNewestRow()
{
    const auto row = static_cast<int>(m_pModel->CurrentRow());
    if (!m_bFollow || row == 0)
        return;
    m_bScrolling = true;
    // The scroll range grows with the rows just inserted only at the view's next layout; without it
    // the scroll would stop at the old end.
    executeDelayedItemsLayout();
    // Aiming at the column at the left edge keeps the grid from jumping back to the first column;
    // columnAt gives -1 when there is none, hence the floor of 0.
    scrollTo(m_pModel->index(row - 1, std::max(0, columnAt(0))), QAbstractItemView::EnsureVisible);
    m_bScrolling = false;
}

void CSheetView::OnScrolled()
{
    if (m_bScrolling)
        return;
    const QScrollBar* bar = verticalScrollBar();
    // The end of the bar alone is not enough: the grid has at least 100 rows, so the newest one
    // may lie well above the end.
    SetFollowing(bar->value() >= bar->maximum() || NewestRowVisible());
}

// The row must be visible in full: at y 385 with height 20 it ends at 405 and fails in a viewport
// of 400. Before the first write this is true, so scrolling does not stop the following.
bool CSheetView::NewestRowVisible() const
{
    const auto row = static_cast<int>(m_pModel->CurrentRow());
    if (row == 0)
        return true;
    const int y = rowViewportPosition(row - 1);
    return y >= 0 && y + rowHeight(row - 1) <= viewport()->height();
}

QString CSheetView::SelectionText() const
{
    const QItemSelection selection = selectionModel()->selection();
    if (selection.isEmpty())
        return {};
    int top = selection.first().top();
    int bottom = selection.first().bottom();
    int left = selection.first().left();
    int right = selection.first().right();
    for (const QItemSelectionRange& range : selection) {
        top = std::min(top, range.top());
        bottom = std::max(bottom, range.bottom());
        left = std::min(left, range.left());
        right = std::max(right, range.right());
    }
    // Nothing lies past the last row and column written; a selected whole column or row stops there.
    bottom = std::min(bottom, std::max(top, static_cast<int>(m_pModel->Cells().RowCount()) - 1));
    // The inner max keeps at least one column, as it keeps one row above, when the selection lies
    // wholly past the data.
    right = std::min(right, std::max(left, static_cast<int>(m_pModel->Cells().ColumnCount()) - 1));
    const bool single = selection.size() == 1;
    const CSheetCells& cells = m_pModel->Cells();
    QString text;
    for (int r = top; r <= bottom; ++r) {
        if (r > top)
            text += QLatin1Char('\n');
        for (int c = left; c <= right; ++c) {
            if (c > left)
                text += QLatin1Char('\t');
            // The tab is already written, so an unselected cell leaves an empty field and the
            // columns stay aligned. A single range fills its rectangle and needs no test.
            if (!single && !selection.contains(m_pModel->index(r, c)))
                continue;
            const std::string_view cell
                = cells.Get(static_cast<CSheetCells::Index>(r + 1), static_cast<CSheetCells::Index>(c + 1));
            text += ClipboardField(QString::fromUtf8(cell.data(), static_cast<qsizetype>(cell.size())));
        }
    }
    return text;
}

void CSheetView::CopySelection()
{
    QApplication::clipboard()->setText(SelectionText());
}

void CSheetView::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    // A lower viewport can push the newest row out of sight, so it is sought again once the base
    // class has the new size.
    FollowNewestRow();
}

void CSheetView::keyPressEvent(QKeyEvent* event)
{
    // Handled before the base class, whose own Copy takes only the current cell.
    if (event->matches(QKeySequence::Copy)) {
        CopySelection();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}
