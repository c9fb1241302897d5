// --baud, --framing and --flow onto a communication record.
#include "cli/LineOverrides.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>
#include <utility>

namespace cli {

namespace {

std::optional<std::string> ApplyBaud(const std::string& text, CCommParameter& parameter)
{
    const std::string takes = "--baud takes the line speed in bits per second, such as 9600";
    if (text.empty() || text.size() > 10
        || !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
        return takes + ", not \"" + text + "\"";
    const std::uint64_t baud = std::stoull(text);
    if (baud == 0)
        return takes + ", not 0";
    // The record keeps the speed as a signed 32-bit number.
    if (baud > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        return "--baud " + text + " is more than a driver's settings can hold (at most "
            + std::to_string(std::numeric_limits<std::int32_t>::max()) + ")";
    parameter.m_nBaudRate = static_cast<std::int32_t>(baud);
    return std::nullopt;
}

std::optional<std::string> ApplyFraming(const std::string& text, CCommParameter& parameter)
{
    const std::string takes
        = "--framing takes data bits (5 to 8), parity (N, O, E, M or S) and stop bits (1 or "
          "2), such as 8N1 or 7E2";
    if (text.size() < 3 || text[0] < '5' || text[0] > '8')
        return takes + ", not \"" + text + "\"";
    const char parity = static_cast<char>(std::toupper(static_cast<unsigned char>(text[1])));
    if (std::string("NOEMS").find(parity) == std::string::npos)
        return takes + ", not \"" + text + "\"";
    const std::string stop = text.substr(2);
    if (stop == "1.5")
        return "--framing " + text
            + ": a driver's settings hold 1 or 2 stop bits, not 1.5 (with 5 data bits most UARTs send 1.5 "
              "for 2)";
    if (stop != "1" && stop != "2")
        return takes + ", not \"" + text + "\"";
    parameter.m_nDataBits = text[0] - '0';
    parameter.m_nParity = parity;
    parameter.m_nStopBits = stop[0] - '0';
    return std::nullopt;
}

std::optional<std::string> ApplyFlow(const std::string& text, CCommParameter& parameter)
{
    const std::pair<const char*, int> kinds[] = { { "none", 0 }, { "xon", 1 }, { "rts", 2 } };
    for (const auto& [name, value] : kinds) {
        if (text == name) {
            parameter.m_nFlowControl = value;
            return std::nullopt;
        }
    }
    return "--flow takes none, xon (Xon/Xoff) or rts (RTS/CTS), not \"" + text + "\"";
}

} // namespace

CCommParameter DefaultLineSettings()
{
    CCommParameter parameter;
    parameter.m_nFlowControl = 0;
    return parameter;
}

std::optional<std::string> ApplyLineOverrides(const LineOverrides& overrides, CCommParameter& parameter)
{
    CCommParameter changed = parameter;
    if (!overrides.baud.empty())
        if (auto error = ApplyBaud(overrides.baud, changed))
            return error;
    if (!overrides.framing.empty())
        if (auto error = ApplyFraming(overrides.framing, changed))
            return error;
    if (!overrides.flow.empty())
        if (auto error = ApplyFlow(overrides.flow, changed))
            return error;
    parameter = changed;
    return std::nullopt;
}

} // namespace cli
