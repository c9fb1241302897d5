// Windows-1252, the code page of driver texts, to and from Unicode. The five bytes that the code page
// leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 code points of the same value, so
// every byte survives a round trip.
#pragma once

#include <string>
#include <string_view>

// The Unicode code point of one byte.
char32_t Cp1252ToUnicode(unsigned char byte);
// The byte of a code point, or -1 when Windows-1252 has no such character.
int UnicodeToCp1252(char32_t codePoint);

std::string Cp1252ToUtf8(std::string_view bytes);
// Characters without a Windows-1252 byte, and malformed UTF-8, become '?'.
std::string Utf8ToCp1252(std::string_view utf8);
