// CSheetModel: one sheet's cells as a Qt table model for the workbook window's grid. Headers show the
// column letters and the row numbers; the current row (the one written last) is marked.
//
// Writes go straight into the CSheetCells; the model only notes where they went and tells the views
// once per turn of the event loop, however many cells were written in that turn, so a flood of rows
// costs one view update per turn instead of one per cell. Until that update the model keeps showing
// the rows and columns it announced last.
//
// Errors: none; a cell that is not there shows as empty.
//
// Threads: the GUI thread only.
#pragma once

#include "sheet/CSheetCells.h"

#include <QAbstractTableModel>

class CSheetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using Index = CSheetCells::Index;
    // An empty sheet still shows a grid of this size.
    static constexpr int kMinRows = 100;
    static constexpr int kMinColumns = 26;

    explicit CSheetModel(CSheetCells& cells, QObject* parent = nullptr);

    // Each cell's index carries a mix of its row and column as internal id (see index()).
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    const CSheetCells& Cells() const { return m_cells; }
    // The cell (row, column), counted from 1, was written; the views hear of it in the next turn.
    void NoteWrite(Index row, Index column);
    // The cells changed wholesale (a file was loaded): the views start over.
    void Reload();
    // Brings the views up to date now instead of in the next turn.
    void Flush();
    // The row written last, counted from 1 (0 before the first write).
    Index CurrentRow() const { return m_nCurrentRow; }
    Index CurrentColumn() const { return m_nCurrentColumn; }

signals:
    // After every update of the views: the grid follows the newest row from here.
    void Flushed();

private:
    int TargetRows() const;
    int TargetColumns() const;

    CSheetCells& m_cells;
    int m_nRows = 0; // as announced to the views
    int m_nColumns = 0;
    bool m_bQueued = false;
    bool m_bDirty = false;
    Index m_nDirtyTop = 0;
    Index m_nDirtyBottom = 0;
    Index m_nDirtyLeft = 0;
    Index m_nDirtyRight = 0;
    Index m_nCurrentRow = 0;
    Index m_nCurrentColumn = 0;
    Index m_nMarkedRow = 0; // the current row as the views last saw it
};
