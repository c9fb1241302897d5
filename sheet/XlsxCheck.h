// Reading a freshly written .xlsx file back before it replaces anything: the zip container opens, every
// part is there, not empty and matches its checksum, and each worksheet holds as many rows and cells
// as were written into it. libxlsxwriter writes its parts through temporary files whose writes it does
// not check, so a full disk there gives a well-formed zip of empty or cut parts; this is what finds it.
//
// Errors: false with what was wrong in `problem` ("Sheet1 holds 53 of 300,000 rows").
//
// Threads: the caller's; no shared state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct XlsxSheetCount {
    std::string name;
    std::uint64_t rows = 0; // rows with at least one cell
    std::uint64_t cells = 0;
};

// `sheets` in the order of the workbook (xl/worksheets/sheet1.xml, sheet2.xml, ...).
bool CheckXlsx(const std::string& path, const std::vector<XlsxSheetCount>& sheets, std::string& problem);
