// Column letters and cell references.
#include "sheet/CellReference.h"

#include <algorithm>
#include <limits>

// Converts between column numbers and letters and splits references into row and column. Letters
// form a base-26 number without a zero digit, so ColumnName subtracts 1 before each division: 28
// gives "B", then "A", reversed to "AB".
std::string ColumnName(std::uint32_t column)
{
    std::string name;
    std::uint64_t n = column;
    while (n > 0) {
        --n;
        name += static_cast<char>('A' + n % 26);
        n /= 26;
    }
    std::reverse(name.begin(), name.end());
    return name;
}

bool ParseCellReference(std::string_view text, std::uint32_t& row, std::uint32_t& column)
{
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
    std::size_t i = 0;
    if (i < text.size() && text[i] == '$')
        ++i;
    std::uint64_t col = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c < 'A' || c > 'Z')
            break;
        // A counts as 1, so "BC" gives 2 * 26 + 3 = 55. Testing the limit after each letter keeps
        // the 64-bit sum from overflowing.
        col = col * 26 + static_cast<std::uint64_t>(c - 'A' + 1);
        if (col > kMax)
            return false;
    }
    if (i < text.size() && text[i] == '$')
        ++i;
    std::uint64_t r = 0;
    const std::size_t digitsStart = i;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        r = r * 10 + static_cast<std::uint64_t>(c - '0');
        if (r > kMax)
            return false;
    }
    // Rejects "" and "$"; row and column are written only once the whole text has passed.
    if (col == 0 && i == digitsStart)
        return false;
    row = static_cast<std::uint32_t>(r);
    column = static_cast<std::uint32_t>(col);
    return true;
}
