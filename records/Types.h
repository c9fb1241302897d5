// Basic types of driver records: 8-bit texts exactly as on file and on the line, and 32-bit flags.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using CString = std::string;
using CStringArray = std::vector<CString>;

// BOOL keeps whatever 32-bit value a file held, so a foreign file round-trips byte for byte.
using BOOL = std::int32_t;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
