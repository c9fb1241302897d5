// Which cell texts a saved workbook stores as numbers: decimal numbers in the C locale (12.5, -3,
// 1.5e-3) or with a decimal comma (12,5), with spaces around them allowed. Anything else stays text,
// and so do numbers with more than 15 significant digits (serial numbers, long counters), which a
// spreadsheet could not show back digit for digit.
#pragma once

#include <string_view>

// True when the text is such a number; its value is stored in `value`.
bool ParseCellNumber(std::string_view text, double& value);
