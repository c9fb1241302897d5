// CTrendData: the points that the trend plot draws, read from one sheet's cells: for each chosen
// column, a point for every row whose cell in that column is a number, at the row's number or at its
// arrival time (the stamp in column 1) on the x axis. Cells that are not numbers (units, a "~12.47 g"
// reading still settling, empty cells) and rows without a stamp give no point.
//
// Update reads only what was written since the last call (a sheet read anew in pieces of maxRows): every row
// before the last is read for good, and the last row again each time, since an instrument may still be
// writing it. A write to a row before TailRow() (a file loaded, a row rewritten) needs Invalidate, which
// reads the sheet again. Times of day that fall by more than twelve hours from one row to the next passed
// midnight.
//
// Errors: none.
//
// Threads: one thread at a time (the workbook window's).
#pragma once

#include "sheet/CSheetCells.h"
#include "workbook/CPlotPoints.h"
#include "workbook/PlotStamp.h"

#include <cstddef>
#include <vector>

class CTrendData {
public:
    using Index = CSheetCells::Index;

    // The sheet to read, or none; nothing is read until Update.
    void SetSheet(const CSheetCells* cells);
    const CSheetCells* Sheet() const { return m_pCells; }
    void SetColumns(const std::vector<Index>& columns);
    // x is the row number (StampKind::None) or the time read from column 1 as this kind of stamp.
    void SetTimeAxis(StampKind stamps);
    StampKind TimeAxis() const { return m_stamps; }

    // Reads at most maxRows rows; true once everything written has been read.
    bool Update(std::size_t maxRows = static_cast<std::size_t>(-1));
    void Invalidate();
    // Rows before this one have been read for good.
    Index TailRow() const { return m_nTailRow; }

    std::size_t SeriesCount() const { return m_series.size(); }
    Index Column(std::size_t series) const { return m_series[series].column; }
    const CPlotPoints& Points(std::size_t series) const { return m_series[series].points; }
    // The lowest and highest x of all series; false when there is no point.
    bool XExtent(double& lo, double& hi) const;
    std::size_t PointCount() const;
    std::size_t MemoryBytes() const;

private:
    struct Series {
        Index column;
        CPlotPoints points;
        std::size_t provisional = 0; // points of the row that may still be written
    };
    struct Clock {
        double dayOffset = 0; // seconds added for the midnights passed
        double last = 0;
        bool any = false;
    };
    bool RowTime(const CSheetCells::RowView& row, Clock& clock, double& x) const;

    const CSheetCells* m_pCells = nullptr;
    std::vector<Series> m_series;
    StampKind m_stamps = StampKind::None;
    std::size_t m_nNextStored = 0; // the first stored row not read for good
    Index m_nTailRow = 1;
    Clock m_clock; // as of the rows read for good
};
