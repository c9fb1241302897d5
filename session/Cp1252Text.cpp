// Windows-1252 <-> QString through the code-page table of records/.
#include "session/Cp1252Text.h"

#include "records/Cp1252.h"
#include "res/Strings.h"

QString Cp1252ToQString(std::string_view bytes)
{
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (unsigned char byte : bytes) {
        const char32_t cp = Cp1252ToUnicode(byte);
        // Every Windows-1252 character lies in the Basic Multilingual Plane.
        text.append(QChar(static_cast<char16_t>(cp)));
    }
    return text;
}

std::string QStringToCp1252(const QString& text)
{
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (QChar ch : text) {
        const int byte = UnicodeToCp1252(ch.unicode());
        bytes.push_back(byte < 0 ? '?' : static_cast<char>(byte));
    }
    return bytes;
}

QString StringTableText(unsigned id)
{
    return Cp1252ToQString(LoadString(id));
}
