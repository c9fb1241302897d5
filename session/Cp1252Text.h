// Driver and line texts (Windows-1252 bytes: records, received lines, the string table) to and from
// QString, for the widget boundary only. The five bytes the code page leaves unassigned map to the C1
// code points of the same value, so every byte survives a round trip; a character without a byte
// becomes '?'. Paths and the system's messages are not Windows-1252: SystemText.h.
#pragma once

#include <QString>

#include <string>
#include <string_view>

QString Cp1252ToQString(std::string_view bytes);
std::string QStringToCp1252(const QString& text);
// A text of the string table ("Vantrix", "For Help, press F1").
QString StringTableText(unsigned id);
