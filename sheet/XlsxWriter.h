// Whole workbooks as .xlsx files: one worksheet per sheet with its name, texts that read as numbers
// (CellNumber.h) as numeric cells, everything else as text cells, written through CXlsxStream (rows
// streamed to temporary files, the result read back and synced before it replaces the old file).
//
// Errors: false with a message for the user in `error` (a full disk says "No space left on device");
// the file that was there before stays untouched unless the save succeeds. A cell longer than the
// 32,767 characters a worksheet cell holds is saved cut to that length and named in `notice` (a .csv
// keeps it whole).
//
// Threads: the caller's; no shared state.
#pragma once

#include "sheet/CWorkbookData.h"

#include <string>

bool SaveXlsx(
    const CWorkbookData& data, const std::string& path, std::string& error, std::string* notice = nullptr);
