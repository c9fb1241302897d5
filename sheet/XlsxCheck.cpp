// Reading a written .xlsx back: parts, checksums, and the rows and cells of each worksheet.
#include "sheet/XlsxCheck.h"

#include <minizip/unzip.h>

#include <cstring>
#include <memory>
#include <set>

namespace {

// Reads a written workbook back part by part and compares it with what the writer counted.
// CheckXlsx decompresses the entries of the zip in turn; the bytes of a worksheet also stream
// through a fresh ElementCounter, so no sheet is held in memory whole. A required part is struck
// off a list once it has passed, and what remains on the list at the end is missing. The first
// failure ends the check with its reason in `problem`, and the unique_ptr closes the zip on the
// way out.
struct ZipCloser {
    void operator()(void* zip) const { unzClose(zip); }
};

// Counts the <row and <c elements of a worksheet's XML as it streams past, across buffer boundaries.
// Inside texts a "<" is always written as &lt;, so every "<row " and "<c " is an element.
class ElementCounter {
public:
    // The state survives between calls, so an element cut by a buffer's end still counts: "<ro" in
    // one call and "w r=" in the next make one row.
    void Feed(const char* data, std::size_t size)
    {
        for (std::size_t i = 0; i < size; ++i) {
            const char c = data[i];
            if (m_nState == 0) {
                // Most bytes are between elements: skip to the next "<".
                const void* next = std::memchr(data + i, '<', size - i);
                if (!next)
                    return;
                i = static_cast<std::size_t>(static_cast<const char*>(next) - data);
                m_nState = 1;
                continue;
            }
            m_nState = Next(c);
        }
    }
    std::uint64_t Rows() const { return m_nRows; }
    std::uint64_t Cells() const { return m_nCells; }

private:
    // States: 0 outside, 1 after "<", 2 after "<c", 3 "<r", 4 "<ro", 5 "<row".
    int Next(char c)
    {
        switch (m_nState) {
        case 1:
            return c == 'c' ? 2 : c == 'r' ? 3 : c == '<' ? 1 : 0;
        // The character after the name decides: "<c " counts as a cell, while "<col " and "<cols>"
        // fall back to state 0 at their "o".
        case 2:
            m_nCells += c == ' ' || c == '>';
            break;
        case 3:
            return c == 'o' ? 4 : c == '<' ? 1 : 0;
        case 4:
            return c == 'w' ? 5 : c == '<' ? 1 : 0;
        // "<rowBreaks" gets this far too, but its "B" is neither a space nor ">".
        case 5:
            m_nRows += c == ' ' || c == '>';
            break;
        }
        return c == '<' ? 1 : 0;
    }

    int m_nState = 0;
    std::uint64_t m_nRows = 0;
    std::uint64_t m_nCells = 0;
};

} // namespace

bool CheckXlsx(const std::string& path, const std::vector<XlsxSheetCount>& sheets, std::string& problem)
{
    std::unique_ptr<void, ZipCloser> zip(unzOpen64(path.c_str()));
    if (!zip) {
        problem = "it is not a readable zip file";
        return false;
    }
    std::set<std::string> required { "[Content_Types].xml", "_rels/.rels", "xl/workbook.xml",
        "xl/_rels/workbook.xml.rels", "xl/styles.xml" };
    for (std::size_t s = 0; s < sheets.size(); ++s)
        required.insert("xl/worksheets/sheet" + std::to_string(s + 1) + ".xml");
    std::vector<char> buffer(1 << 16);
    for (int at = unzGoToFirstFile(zip.get()); at == UNZ_OK; at = unzGoToNextFile(zip.get())) {
        unz_file_info64 info {};
        char name[256] = {};
        if (unzGetCurrentFileInfo64(zip.get(), &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK
            || unzOpenCurrentFile(zip.get()) != UNZ_OK) {
            problem = "a part of it cannot be read";
            return false;
        }
        const std::string part = name;
        // An index past the end means "not a counted worksheet"; such a part is only read for
        // damage and emptiness.
        std::size_t sheet = sheets.size();
        // The number in the name counts from 1: "sheet12.xml" gives index 11. Without a number
        // strtoul returns 0, and 0 - 1 wraps to a huge value that matches no sheet.
        if (part.starts_with("xl/worksheets/sheet") && part.ends_with(".xml"))
            sheet = std::strtoul(part.c_str() + std::strlen("xl/worksheets/sheet"), nullptr, 10) - 1;
        ElementCounter counter;
        std::uint64_t size = 0;
        int n = 0;
        while ((n = unzReadCurrentFile(zip.get(), buffer.data(), static_cast<unsigned>(buffer.size()))) > 0) {
            size += static_cast<std::uint64_t>(n);
            if (sheet < sheets.size())
                counter.Feed(buffer.data(), static_cast<std::size_t>(n));
        }
        // Closing checks the part's CRC once it was read to its end.
        if (unzCloseCurrentFile(zip.get()) != UNZ_OK || n < 0) {
            problem = part + " is damaged";
            return false;
        }
        // An empty part has a valid checksum of its own, so the CRC alone would let it pass.
        if (size == 0) {
            problem = part + " is empty";
            return false;
        }
        if (sheet < sheets.size()) {
            const XlsxSheetCount& expected = sheets[sheet];
            if (counter.Rows() != expected.rows || counter.Cells() != expected.cells) {
                problem = expected.name + " holds " + std::to_string(counter.Rows()) + " of "
                    + std::to_string(expected.rows) + " rows and " + std::to_string(counter.Cells()) + " of "
                    + std::to_string(expected.cells) + " cells";
                return false;
            }
        }
        // Done last, so only a part that passed is struck off; for a part that is not on the list
        // it does nothing.
        required.erase(part);
    }
    if (!required.empty()) {
        problem = *required.begin() + " is missing";
        return false;
    }
    return true;
}
