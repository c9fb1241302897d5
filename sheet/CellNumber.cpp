// Recognising numeric cell texts.
#include "sheet/CellNumber.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

// Decides whether a cell text is a plain decimal number and converts it. ParseCellNumber trims
// spaces, copies the accepted characters into a normalised string and lets std::from_chars convert
// that. The caller's value changes only on success.
constexpr int kMaxSignificantDigits = 15;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

bool ParseCellNumber(std::string_view text, double& value)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    std::string number;
    number.reserve(text.size());
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        // std::from_chars does not accept a leading plus, so only a minus is copied.
        if (text[i] == '-')
            number += '-';
        ++i;
    }
    // The mantissa: digits with at most one decimal point or comma.
    int digits = 0;
    int significant = 0;
    int pendingZeros = 0; // zeros after the last non-zero digit, significant only if one follows
    bool separator = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (IsDigit(c)) {
            ++digits;
            if (c == '0') {
                if (significant > 0)
                    ++pendingZeros;
            } else {
                // Leading and trailing zeros do not count: "0.00120" has 2 significant digits and
                // "1200" also 2, while "1002" has 4 because the final 2 makes the pending zeros
                // count.
                significant += pendingZeros + 1;
                pendingZeros = 0;
            }
            number += c;
        } else if ((c == '.' || c == ',') && !separator) {
            separator = true;
            number += '.';
        } else {
            // A second separator ends the mantissa, so "1,234.5" fails at the test for leftover
            // characters below.
            break;
        }
    }
    if (digits == 0 || significant > kMaxSignificantDigits)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        number += 'e';
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            number += text[i++];
        const std::size_t start = i;
        while (i < text.size() && IsDigit(text[i]))
            number += text[i++];
        // An exponent needs at least one digit: "5e" and "5e+" stay text.
        if (i == start)
            return false;
    }
    if (i != text.size())
        return false;
    double result = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), result);
    // A magnitude that a double cannot hold, such as 1e999, is refused here.
    if (ec != std::errc() || end != number.data() + number.size() || !std::isfinite(result))
        return false;
    value = result;
    return true;
}
