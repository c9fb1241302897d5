// Reading .xlsx files into a workbook: the zip container through minizip, the workbook, its
// relationships, the shared strings and each worksheet through Qt's XML stream reader. Every cell comes
// in as the text it shows without formatting: texts as they are, numbers as stored (12.5), booleans as
// TRUE / FALSE, formulas as their last computed value.
//
// Errors: false with a message for the user in `error` for a file that is not an .xlsx workbook or is
// damaged; `data` is then partly filled and should be dropped.
//
// Threads: the caller's; no shared state.
#pragma once

#include "sheet/CWorkbookData.h"

#include <cstddef>
#include <string>

// Appends the file's worksheets to `data`; `activeSheet` gets the index of the sheet that was active.
bool LoadXlsx(
    const std::string& path, CWorkbookData& data, std::string& error, std::size_t* activeSheet = nullptr);
