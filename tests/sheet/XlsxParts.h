// Looks inside a saved .xlsx file for the tests: the raw XML of one part, and the cells of a worksheet
// part as the file states them (reference, type attribute and value), read with a plain scan so that
// the check does not share the product's reader.
#pragma once

#include <minizip/unzip.h>

#include <map>
#include <ostream>
#include <string>

namespace vtest {

// The content of a part of the zip file; empty when it is not there.
inline std::string ReadZipPart(const std::string& path, const std::string& part)
{
    std::string content;
    unzFile zip = unzOpen64(path.c_str());
    if (!zip)
        return content;
    if (unzLocateFile(zip, part.c_str(), 1) == UNZ_OK && unzOpenCurrentFile(zip) == UNZ_OK) {
        char buffer[65536];
        int n = 0;
        while ((n = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0)
            content.append(buffer, static_cast<std::size_t>(n));
        unzCloseCurrentFile(zip);
    }
    unzClose(zip);
    return content;
}

struct XmlCell {
    std::string type; // the t attribute: "" for a number, "inlineStr", "s", ...
    std::string value; // the <v> or the inline <t> text, XML entities as in the file
    bool operator==(const XmlCell&) const = default;
};

inline void PrintTo(const XmlCell& cell, std::ostream* out)
{
    *out << cell.type << ":" << cell.value;
}

// The cells of a worksheet part, by reference ("A1"). A plain scan rather than std::regex, whose
// recursion overflows the stack on a long cell.
inline std::map<std::string, XmlCell> SheetCells(const std::string& xml)
{
    std::map<std::string, XmlCell> cells;
    auto between = [&](std::size_t from, std::size_t to, const std::string& open, const std::string& close,
                       std::string& out) {
        const std::size_t a = xml.find(open, from);
        if (a == std::string::npos || a >= to)
            return false;
        const std::size_t b = xml.find(close, a + open.size());
        if (b == std::string::npos || b > to)
            return false;
        out = xml.substr(a + open.size(), b - a - open.size());
        return true;
    };
    for (std::size_t pos = xml.find("<c r=\""); pos != std::string::npos;
         pos = xml.find("<c r=\"", pos + 1)) {
        const std::size_t tagEnd = xml.find('>', pos);
        if (tagEnd == std::string::npos)
            break;
        const bool empty = xml[tagEnd - 1] == '/';
        const std::size_t cellEnd = empty ? tagEnd : xml.find("</c>", tagEnd);
        std::string reference;
        between(pos, tagEnd, "r=\"", "\"", reference);
        XmlCell cell;
        between(pos, tagEnd, " t=\"", "\"", cell.type);
        if (!empty && !between(tagEnd, cellEnd, "<v>", "</v>", cell.value)) {
            // An inline string: <is><t>...</t></is>, the <t> maybe with attributes.
            const std::size_t t = xml.find("<t", tagEnd);
            const std::size_t textStart = t == std::string::npos ? t : xml.find('>', t);
            const std::size_t textEnd = xml.find("</t>", tagEnd);
            if (t < cellEnd && textStart < textEnd && textEnd < cellEnd)
                cell.value = xml.substr(textStart + 1, textEnd - textStart - 1);
        }
        cells[reference] = cell;
    }
    return cells;
}

} // namespace vtest
