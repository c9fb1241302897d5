// The query over a version block.
#include "res/VersionBlock.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Folds only A to Z, so the result does not depend on the locale. The size test comes first
// because std::equal takes its length from `a` and would otherwise read past a shorter `b`.
bool SameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        const auto lower
            = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// "\A\B\C" into A, B, C; empty parts (a doubled or trailing backslash) are skipped.
std::vector<std::string_view> SplitPath(std::string_view path)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        // With no further backslash, find gives npos, which min turns into the path's size; start
        // then becomes size + 1 and ends the loop. The parts are views into `path`, whose buffer
        // must outlive them.
        const std::size_t end = std::min(path.find('\\', start), path.size());
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

template <typename Map> auto FindName(const Map& map, std::string_view name)
{
    return std::find_if(
        map.begin(), map.end(), [name](const auto& entry) { return SameName(entry.first, name); });
}

} // namespace

// Each word goes low byte first, whatever the host's byte order: 0x0409 and 0x04B0 give the bytes
// 09 04 B0 04.
std::string TranslationBytes(WORD languageId, WORD codePage)
{
    const char bytes[4] = { static_cast<char>(languageId & 0xFF), static_cast<char>(languageId >> 8),
        static_cast<char>(codePage & 0xFF), static_cast<char>(codePage >> 8) };
    return std::string(bytes, 4);
}

std::optional<std::string> VerQueryValue(const CVersionBlock& block, std::string_view subBlock)
{
    const std::vector<std::string_view> parts = SplitPath(subBlock);
    // A path without parts, "\" or an empty one, asks for the fixed info as raw structure bytes.
    if (parts.empty()) {
        if (!block.fixed)
            return std::nullopt;
        std::string bytes(sizeof(VS_FIXEDFILEINFO), '\0');
        std::memcpy(bytes.data(), &*block.fixed, sizeof(VS_FIXEDFILEINFO));
        return bytes;
    }
    if (parts.size() == 2 && SameName(parts[0], "VarFileInfo") && SameName(parts[1], "Translation"))
        return block.translation;
    // In "\StringFileInfo\040904B0\ProductName" the second part selects the table and the third
    // the value in it, both without regard to case.
    if (parts.size() == 3 && SameName(parts[0], "StringFileInfo")) {
        const auto table = FindName(block.stringTables, parts[1]);
        if (table == block.stringTables.end())
            return std::nullopt;
        const auto value = FindName(table->second, parts[2]);
        if (value == table->second.end())
            return std::nullopt;
        return value->second;
    }
    return std::nullopt;
}
