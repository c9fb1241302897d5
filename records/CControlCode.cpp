// The control-code name table.
#include "records/CControlCode.h"

namespace {

// Translates control codes to names and back through one table whose index is the character code,
// so the order of the entries is the mapping: 10 gives "LF", and "LF" gives 10.
constexpr const char* kNames[CControlCode::kSize] = { "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL",
    "BS", "HT", "LF", "VT", "FF", "CR", "SO", "SI", "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB",
    "CAN", "EM", "SUB", "ESC", "FS", "GS", "RS", "US", "SPC" };

} // namespace

CString CControlCode::GetCodeName(int code)
{
    if (code < 0 || code >= kSize)
        return {};
    return kNames[code];
}

int CControlCode::FindCode(std::string_view name)
{
    for (int code = 0; code < kSize; ++code) {
        if (name == kNames[code])
            return code;
    }
    return -1;
}
