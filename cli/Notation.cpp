// Control-code notation of command-line texts, <NUL> included.
#include "cli/Notation.h"

#include "script/CParse.h"

#include <string_view>

namespace cli {

// Cuts the text at each <NUL>, decodes the pieces between with CParse::Decode and joins them with
// zero bytes.
std::string DecodeNotation(const std::string& notation)
{
    static const std::string kNul = "<NUL>";
    std::string out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = notation.find(kNul, start);
        // After the last <NUL>, at is npos; substr clamps the oversized length to the rest.
        out += CParse::Decode(std::string_view(notation).substr(start, at - start));
        if (at == std::string::npos)
            return out;
        out.push_back('\0');
        start = at + kNul.size();
    }
}

} // namespace cli
