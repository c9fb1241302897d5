// Driver and line texts (Windows-1252 bytes) to and from QString, for the widget boundary only. The five
// bytes the code page leaves unassigned map to the C1 code points of the same value, so every byte
// survives a round trip; a character without a byte becomes '?'.
#pragma once

#include <QString>

#include <string>
#include <string_view>

QString Cp1252ToQString(std::string_view bytes);
std::string QStringToCp1252(const QString& text);
