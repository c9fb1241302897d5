// Workbooks as .xlsx files through libxlsxwriter: one worksheet per sheet with its name, texts that read
// as numbers (CellNumber.h) as numeric cells, everything else as text cells.
//
// Rows are streamed out in order (libxlsxwriter's constant-memory mode), so saving a full sheet costs
// little memory beyond the workbook itself; texts are written inline in their cells.
//
// Errors: false with a message for the user in `error`; the file that was there before stays untouched
// unless the save succeeds. A cell longer than the 32,767 characters a worksheet cell holds is saved
// cut to that length and named in `notice` (a .csv keeps it whole).
//
// Threads: the caller's; no shared state.
#pragma once

#include "sheet/CWorkbookData.h"

#include <string>

bool SaveXlsx(
    const CWorkbookData& data, const std::string& path, std::string& error, std::string* notice = nullptr);
