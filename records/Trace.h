// Developer trace: VANTRIX_DEBUG=comm,script (or "all") prints lines of those areas on standard error.
// Failures that the windows keep quiet about still show here.
#pragma once

#include <string>
#include <string_view>

bool TraceEnabled(std::string_view area);
void TraceLine(std::string_view area, const std::string& text);
