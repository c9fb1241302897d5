// Where the receive pipeline writes worksheet cells: the SetCell of the Excel object, plus a hint when
// a row is finished.
//
// Errors: SetCell may throw a std::exception when the cell cannot be written; the pipeline reports it
// (after a TAB) or drops it (at the end of a row).
//
// Threads: called on the window's thread only.
#pragma once

#include "records/Types.h"

class IPipelineCellSink {
public:
    virtual ~IPipelineCellSink() = default;

    // Writes text into the cell (row, column); both count from 1.
    virtual void SetCell(WORD row, WORD column, const CString& text) = 0;
    // Row `row` got its last cell (a CR ended it); later cells go to the following rows. A sink that
    // writes rows out as a whole (the capture's CSV file) writes it now.
    virtual void EndRow(WORD row) { (void)row; }
};
