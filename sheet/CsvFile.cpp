// CSV writing and reading.
#include "sheet/CsvFile.h"

#include "records/Cp1252.h"
#include "sheet/FileReplace.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace {

// Turns a workbook into CSV bytes and back. SaveCsv builds each row with CsvField and writes it to
// the temporary file that ReplaceFile names. LoadCsv reads the whole file and passes it to
// ParseCsv, which uses ValidUtf8 to choose the encoding and stores fields through SetCell.
// ValidUtf8 refuses truncated and overlong sequences, surrogates and values above 0x10FFFF.
bool ValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        char32_t min = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            min = 0x10000;
        } else {
            return false;
        }
        if (i + extra >= text.size())
            return false;
        // The shifted mask keeps the lead byte's payload: 5 bits for one extra byte, 4 for two, 3
        // for three. C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
        char32_t cp = c & (0x3F >> extra);
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

} // namespace

std::string CsvField(std::string_view text)
{
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string quoted = "\"";
    // Inner quotes are doubled, so 5" pipe becomes "5"" pipe".
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

bool SaveCsv(const CWorkbookData& data, const std::string& path, std::string& error)
{
    return ReplaceFile(
        path,
        [&](const std::string& temporary) {
            std::unique_ptr<std::FILE, FileCloser> file(std::fopen(temporary.c_str(), "wb"));
            if (!file) {
                error = "Cannot write " + path + ": " + std::strerror(errno);
                return false;
            }
            std::string line;
            bool ok = true;
            for (std::size_t s = 0; s < data.SheetCount() && ok; ++s) {
                const CSheetCells& cells = data.Sheet(s);
                // The last row written from this sheet; it restarts for each sheet. Going from row
                // 1 to row 4 puts two empty lines in between.
                CSheetCells::Index written = 0;
                for (std::size_t r = 0; r < cells.StoredRowCount() && ok; ++r) {
                    const CSheetCells::RowView row = cells.StoredRow(r);
                    // Rows without cells keep their place as empty lines.
                    line.assign(std::size_t(row.Row() - written - 1) * 2, '\0');
                    for (std::size_t i = 0; i < line.size(); i += 2) {
                        line[i] = '\r';
                        line[i + 1] = '\n';
                    }
                    // Tracks the column the line has reached. Cells in columns 1 and 4 give a,,,b
                    // and nothing pads the line after its last cell.
                    CSheetCells::Index column = 1;
                    for (std::size_t i = 0; i < row.Size(); ++i) {
                        for (; column < row.Column(i); ++column)
                            line += ',';
                        line += CsvField(row.Text(i));
                    }
                    line += "\r\n";
                    written = row.Row();
                    ok = std::fwrite(line.data(), 1, line.size(), file.get()) == line.size();
                }
            }
            // Buffered data may fail to reach the disk only at the flush or the close, so both are
            // tested before the file can replace the target. release() hands the file over so that
            // the deleter does not close it a second time.
            if (!ok || std::fflush(file.get()) != 0 || std::fclose(file.release()) != 0) {
                error = "Cannot write " + path + ": " + std::strerror(errno);
                return false;
            }
            return true;
        },
        error);
}

void ParseCsv(std::string_view text, CWorkbookData& data)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    // Declared outside the branch because text becomes a view of it and is read until the end of
    // the function.
    std::string converted;
    if (!ValidUtf8(text)) {
        converted = Cp1252ToUtf8(text);
        text = converted;
    }
    CSheetCells::Index row = 1;
    CSheetCells::Index column = 1;
    std::string field;
    std::size_t i = 0;
    auto endField = [&] {
        // An empty field stores no cell but still advances the column, so a,,b fills columns 1 and
        // 3. Sheet 0 is the target for every row, and SetCell moves on to continuations.
        if (!field.empty())
            data.SetCell(0, row, column, field);
        field.clear();
        ++column;
    };
    while (i < text.size()) {
        const char c = text[i];
        // A quote opens a quoted field only while the field is empty; in 5" it is an ordinary
        // character.
        if (c == '"' && field.empty()) {
            // A quoted field: up to the quote that is not doubled; what follows it up to the next
            // comma or line end is kept as it stands.
            ++i;
            // Commas and line ends are plain text in here. Without a closing quote, the field runs
            // to the end of the input.
            while (i < text.size()) {
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i++];
            }
            continue;
        }
        if (c == ',') {
            endField();
            ++i;
        } else if (c == '\r' || c == '\n') {
            endField();
            ++row;
            column = 1;
            // CR LF counts as one line end, and a lone CR or LF also ends the line. An empty line
            // advances the row without storing a cell.
            i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
        } else {
            field += c;
            ++i;
        }
    }
    // Stores the last field of a text that does not finish with a line end.
    if (!field.empty())
        endField();
}

bool LoadCsv(const std::string& path, CWorkbookData& data, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "Cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "Cannot read " + path;
        return false;
    }
    if (data.SheetCount() == 0)
        data.AddSheet();
    try {
        ParseCsv(text, data);
    } catch (const std::out_of_range&) {
        // Only a filled field can get here, since empty ones never reach SetCell. Fields stored
        // before the failure remain in data.
        error = path + " has more columns than a worksheet holds (16,384).";
        return false;
    }
    return true;
}
