// Looks inside a saved .xlsx file for the tests: the raw XML of one part, and the cells of a worksheet
// part as the file states them (reference, type attribute and value), read with a plain pattern match
// so that the check does not share the product's reader.
#pragma once

#include <minizip/unzip.h>

#include <map>
#include <ostream>
#include <regex>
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

// The cells of a worksheet part, by reference ("A1").
inline std::map<std::string, XmlCell> SheetCells(const std::string& xml)
{
    std::map<std::string, XmlCell> cells;
    static const std::regex cell(R"re(<c r="([A-Z]+[0-9]+)"([^>]*?)(/>|>([\s\S]*?)</c>))re");
    static const std::regex type(R"re(t="([a-zA-Z]+)")re");
    static const std::regex value(R"re(<v>([\s\S]*?)</v>|<t(?: [^>]*)?>([\s\S]*?)</t>)re");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), cell); it != std::sregex_iterator(); ++it) {
        XmlCell c;
        const std::string attributes = (*it)[2];
        std::smatch m;
        if (std::regex_search(attributes, m, type))
            c.type = m[1];
        const std::string body = (*it)[4];
        if (std::regex_search(body, m, value))
            c.value = m[1].matched ? m[1].str() : m[2].str();
        cells[(*it)[1]] = c;
    }
    return cells;
}

} // namespace vtest
