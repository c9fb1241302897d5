// What the trend plot offers of a sheet's columns: each column that holds cells, named by the text of
// its first row, the columns that hold numbers first; and whether the first column holds the arrival
// stamps that a window writes there when it stamps lines (its stamp column).
//
// A sheet of a million rows is judged by a sample: its first and its last rows.
//
// Errors: none.
//
// Threads: one thread at a time (the workbook window's).
#pragma once

#include "sheet/CSheetCells.h"
#include "workbook/PlotStamp.h"

#include <string>
#include <vector>

struct PlotColumn {
    CSheetCells::Index column = 0;
    std::string name; // the text of row 1 (UTF-8), empty when it has none
    bool numeric = false; // numbers in the sample, and not the stamp column
    bool operator==(const PlotColumn&) const = default;
};

struct PlotColumns {
    std::vector<PlotColumn> columns; // those with numbers first, each group by column
    StampKind stamps = StampKind::None; // what column 1 holds, when it is a stamp column
    bool operator==(const PlotColumns&) const = default;
};

PlotColumns DescribeColumns(const CSheetCells& cells);
