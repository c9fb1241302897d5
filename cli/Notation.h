// Command-line texts in control-code notation (<CR>, <SPC>, <NUL>) to the raw bytes they stand for.
#pragma once

#include <string>

namespace cli {

// Unlike the script's decoding, which ends a text at its first zero byte, <NUL> gives a zero byte here:
// what an operator types on the command line is sent whole.
std::string DecodeNotation(const std::string& notation);

} // namespace cli
