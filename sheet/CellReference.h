// Column letters (A, B, ..., Z, AA, ..., XFD) and cell references such as "B12", as worksheets name
// their cells.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The letters of a column counted from 1; empty for 0.
std::string ColumnName(std::uint32_t column);

// Reads a reference such as "B12" (letters, then digits; "$" marks allowed). Either part may be left
// out: "B" gives row 0, "12" column 0. False for anything else and for a part beyond 32 bits.
bool ParseCellReference(std::string_view text, std::uint32_t& row, std::uint32_t& column);
