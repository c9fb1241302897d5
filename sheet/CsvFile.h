// Workbooks as CSV files (RFC 4180, UTF-8): fields quoted when they hold a comma, a quote, CR or LF,
// quotes doubled, lines ended by CR LF, one line per row. A CSV file has no sheets: saving writes the
// sheets one after the other (a sheet and its continuations give back the one long table), and loading
// fills the first sheet, going on in continuation sheets beyond the row limit.
//
// Errors: both return false with a message for the user in `error`; a failed save leaves the file
// that was there before untouched (the new one is written beside it and renamed into place). A file
// that is not valid UTF-8 is read as Windows-1252, so every byte still arrives as some character.
//
// Threads: the caller's; no shared state.
#pragma once

#include "sheet/CWorkbookData.h"

#include <string>
#include <string_view>

// One field as RFC 4180 writes it.
std::string CsvField(std::string_view text);

bool SaveCsv(const CWorkbookData& data, const std::string& path, std::string& error);
// Fills `data`, which must hold at least one sheet, from the file.
bool LoadCsv(const std::string& path, CWorkbookData& data, std::string& error);
// The same from the text of a file.
void ParseCsv(std::string_view text, CWorkbookData& data);
