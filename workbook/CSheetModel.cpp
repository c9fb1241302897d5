// The table model of one sheet and its coalesced updates.
#include "workbook/CSheetModel.h"

#include "sheet/CellNumber.h"
#include "sheet/CellReference.h"

#include <QApplication>
#include <QBrush>
#include <QFont>
#include <QPalette>

#include <algorithm>
#include <cstdint>

// Shows a CSheetCells to Qt views and tells them late, and in one go, about writes made directly
// to the store. The writer stores the cell first and then calls NoteWrite, which widens a dirty
// rectangle and queues one Flush; Flush announces new columns and rows, redraws the old cells that
// changed and moves the mark to the current row. Values are read live from the store, while the
// counts stay as last announced. The store counts from 1 and Qt from 0, so positions shift by one
// at this border. The store is held by reference and must outlive the model.
CSheetModel::CSheetModel(CSheetCells& cells, QObject* parent)
    : QAbstractTableModel(parent)
    , m_cells(cells)
{
    m_nRows = TargetRows();
    m_nColumns = TargetColumns();
}

QModelIndex CSheetModel::index(int row, int column, const QModelIndex& parent) const
{
    if (!hasIndex(row, column, parent))
        return {};
    // Qt hashes an index as (row << 4) + column + internal id: without an id of its own, the indexes of
    // a grid hash to one dense run of values, and every persistent index (an accessibility client keeps
    // one for each cell it has visited) then costs a long probe when it is removed: closing a grid of 400
    // rows that a screen reader had walked spun for seconds to minutes. The id mixes row and column into
    // all its bits.
    // Rows and columns are only ever appended, so no persistent index moves and the id of a cell never
    // changes.
    std::uint64_t id = (static_cast<std::uint64_t>(row) << 32) | static_cast<std::uint32_t>(column);
    id ^= id >> 33;
    id *= 0xff51afd7ed558ccdULL;
    id ^= id >> 33;
    id *= 0xc4ceb9fe1a85ec53ULL;
    id ^= id >> 33;
    return createIndex(row, column, static_cast<quintptr>(id));
}

int CSheetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_nRows;
}

int CSheetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_nColumns;
}

QVariant CSheetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const auto row = static_cast<Index>(index.row() + 1);
    const auto column = static_cast<Index>(index.column() + 1);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        const std::string_view text = m_cells.Get(row, column);
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
    case Qt::TextAlignmentRole: {
        // Numbers stand right, as a spreadsheet shows them and as they will be saved.
        double value = 0;
        if (ParseCellNumber(m_cells.Get(row, column), value))
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    }
    case Qt::BackgroundRole:
        if (row == m_nMarkedRow) {
            // The highlight colour at alpha 48 of 255 is a faint tint that leaves the text
            // readable.
            QColor mark = QApplication::palette().color(QPalette::Highlight);
            mark.setAlpha(48);
            return QBrush(mark);
        }
        return {};
    default:
        return {};
    }
}

QVariant CSheetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section < 0)
        return {};
    if (role == Qt::DisplayRole) {
        if (orientation == Qt::Horizontal)
            return QString::fromStdString(ColumnName(static_cast<Index>(section + 1)));
        return section + 1;
    }
    if (role == Qt::FontRole && orientation == Qt::Vertical
        && static_cast<Index>(section + 1) == m_nMarkedRow) {
        QFont font;
        font.setBold(true);
        return font;
    }
    return {};
}

// The area is one bounding rectangle: writes to (5, 2) and (3, 4) give rows 3 to 5 and columns 2
// to 4, including cells that were not written.
void CSheetModel::NoteWrite(Index row, Index column)
{
    if (!m_bDirty) {
        m_bDirty = true;
        m_nDirtyTop = m_nDirtyBottom = row;
        m_nDirtyLeft = m_nDirtyRight = column;
    } else {
        m_nDirtyTop = std::min(m_nDirtyTop, row);
        m_nDirtyBottom = std::max(m_nDirtyBottom, row);
        m_nDirtyLeft = std::min(m_nDirtyLeft, column);
        m_nDirtyRight = std::max(m_nDirtyRight, column);
    }
    m_nCurrentRow = row;
    m_nCurrentColumn = column;
    if (!m_bQueued) {
        m_bQueued = true;
        // The queued call runs from the event loop even on the same thread; a direct one would
        // update the views for every cell.
        QMetaObject::invokeMethod(this, &CSheetModel::Flush, Qt::QueuedConnection);
    }
}

// m_bQueued is left alone: a Flush already queued still arrives, finds nothing dirty and only
// emits Flushed.
void CSheetModel::Reload()
{
    beginResetModel();
    m_nRows = TargetRows();
    m_nColumns = TargetColumns();
    m_bDirty = false;
    m_nCurrentRow = m_nCurrentColumn = m_nMarkedRow = 0;
    endResetModel();
}

void CSheetModel::Flush()
{
    m_bQueued = false;
    // Taken before the rows grow, to tell rows already on show from those inserted below.
    const int oldRows = m_nRows;
    const int columns = TargetColumns();
    if (columns > m_nColumns) {
        // Qt wants the first and last new index, and the count changed between begin and end:
        // growing from 26 to 30 columns announces 26 to 29.
        beginInsertColumns(QModelIndex(), m_nColumns, columns - 1);
        m_nColumns = columns;
        endInsertColumns();
    }
    const int rows = TargetRows();
    if (rows > m_nRows) {
        beginInsertRows(QModelIndex(), m_nRows, rows - 1);
        m_nRows = rows;
        endInsertRows();
    }
    // Rows that were just inserted are drawn fresh; only cells the views already showed are redrawn.
    if (m_bDirty && static_cast<int>(m_nDirtyTop) <= oldRows) {
        // With 100 rows shown and rows 98 to 105 written, only 98 to 100 are redrawn.
        const int bottom = std::min(static_cast<int>(m_nDirtyBottom), oldRows);
        emit dataChanged(index(static_cast<int>(m_nDirtyTop) - 1, static_cast<int>(m_nDirtyLeft) - 1),
            index(bottom - 1, static_cast<int>(m_nDirtyRight) - 1),
            { Qt::DisplayRole, Qt::TextAlignmentRole });
    }
    m_bDirty = false;
    if (m_nCurrentRow != m_nMarkedRow) {
        const Index old = m_nMarkedRow;
        m_nMarkedRow = m_nCurrentRow;
        // Both rows need a repaint, one to lose the mark and one to gain it. Row 0 stands for no
        // mark, as before the first write.
        for (const Index row : { old, m_nMarkedRow }) {
            if (row == 0 || static_cast<int>(row) > m_nRows)
                continue;
            const int r = static_cast<int>(row) - 1;
            emit dataChanged(index(r, 0), index(r, m_nColumns - 1), { Qt::BackgroundRole });
            emit headerDataChanged(Qt::Vertical, r, r);
        }
    }
    emit Flushed();
}

// The count is capped to fit Qt's int and never falls below the empty grid: 12 stored rows give
// 100, 250 give 250.
int CSheetModel::TargetRows() const
{
    return std::max(kMinRows, static_cast<int>(std::min<Index>(m_cells.RowCount(), INT32_MAX)));
}

int CSheetModel::TargetColumns() const
{
    return std::max(kMinColumns, static_cast<int>(std::min<Index>(m_cells.ColumnCount(), INT32_MAX)));
}
