// Saving through libxlsxwriter.
#include "sheet/XlsxWriter.h"

#include "sheet/CellNumber.h"
#include "sheet/CellReference.h"
#include "sheet/FileReplace.h"

#include <xlsxwriter.h>

namespace {

// The characters a worksheet cell holds.
constexpr std::size_t kMaxCellCharacters = 32767;
// Beyond about this many bytes of sheet XML the zip container needs its 64-bit extension.
constexpr double kZip64Bytes = 3.5e9;

bool IsHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// libxlsxwriter writes control characters as _xHHHH_, the format's escape, but leaves text that
// already looks like such an escape alone, so a reader would turn a literal "_x0041_" into "A"; and it
// takes C strings, which end at a NUL. Both are escaped here: "_" as _x005F_ before such a sequence,
// NUL as _x0000_.
void EscapeForXlsx(std::string& text)
{
    if (text.find('\0') == std::string::npos && text.find("_x") == std::string::npos)
        return;
    std::string escaped;
    escaped.reserve(text.size() + 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\0') {
            escaped += "_x0000_";
        } else if (text[i] == '_' && i + 6 < text.size() && text[i + 1] == 'x' && IsHex(text[i + 2])
            && IsHex(text[i + 3]) && IsHex(text[i + 4]) && IsHex(text[i + 5]) && text[i + 6] == '_') {
            escaped += "_x005F_";
        } else {
            escaped += text[i];
        }
    }
    text = std::move(escaped);
}

// The first kMaxCellCharacters characters of a UTF-8 text.
std::string CutToCellLength(const std::string& text)
{
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && characters++ == kMaxCellCharacters)
            return text.substr(0, i);
    }
    return text;
}

bool WriteSheet(lxw_worksheet* sheet, const CSheetCells& cells, const std::string& sheetName,
    std::string& error, std::string* notice)
{
    std::string text;
    for (std::size_t r = 0; r < cells.StoredRowCount(); ++r) {
        const CSheetCells::RowView row = cells.StoredRow(r);
        const lxw_row_t rowIndex = row.Row() - 1;
        for (std::size_t i = 0; i < row.Size(); ++i) {
            const auto columnIndex = static_cast<lxw_col_t>(row.Column(i) - 1);
            const std::string_view cell = row.Text(i);
            double value = 0;
            lxw_error result = LXW_NO_ERROR;
            if (cell.empty())
                continue;
            if (ParseCellNumber(cell, value)) {
                result = worksheet_write_number(sheet, rowIndex, columnIndex, value, nullptr);
            } else {
                text.assign(cell);
                EscapeForXlsx(text);
                result = worksheet_write_string(sheet, rowIndex, columnIndex, text.c_str(), nullptr);
                if (result == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED) {
                    text = CutToCellLength(text);
                    result = worksheet_write_string(sheet, rowIndex, columnIndex, text.c_str(), nullptr);
                    if (notice && result == LXW_NO_ERROR) {
                        *notice += (notice->empty() ? "" : "\n") + sheetName + "!" + ColumnName(row.Column(i))
                            + std::to_string(row.Row())
                            + " holds more than 32,767 characters and was saved cut to that length.";
                    }
                }
            }
            if (result != LXW_NO_ERROR) {
                error = "Cannot save " + sheetName + "!" + ColumnName(row.Column(i))
                    + std::to_string(row.Row()) + ": " + lxw_strerror(result);
                return false;
            }
        }
    }
    return true;
}

} // namespace

bool SaveXlsx(const CWorkbookData& data, const std::string& path, std::string& error, std::string* notice)
{
    double estimate = 0;
    for (std::size_t s = 0; s < data.SheetCount(); ++s)
        estimate += static_cast<double>(data.Sheet(s).MemoryBytes()) * 3;
    return ReplaceFile(
        path,
        [&](const std::string& temporary) {
            lxw_workbook_options options {};
            options.constant_memory = LXW_TRUE;
            options.tmpdir = nullptr;
            options.use_zip64 = estimate > kZip64Bytes ? LXW_TRUE : LXW_FALSE;
            lxw_workbook* workbook = workbook_new_opt(temporary.c_str(), &options);
            if (!workbook) {
                error = "Cannot write " + path;
                return false;
            }
            bool ok = true;
            for (std::size_t s = 0; s < data.SheetCount() && ok; ++s) {
                lxw_worksheet* sheet = workbook_add_worksheet(workbook, data.SheetName(s).c_str());
                if (!sheet) // a name the format does not allow: the sheet gets the next default one
                    sheet = workbook_add_worksheet(workbook, nullptr);
                if (!sheet)
                    error = "Cannot add the sheet " + data.SheetName(s) + " to " + path;
                ok = sheet && WriteSheet(sheet, data.Sheet(s), data.SheetName(s), error, notice);
            }
            const lxw_error closed = workbook_close(workbook);
            if (ok && closed != LXW_NO_ERROR) {
                error = "Cannot write " + path + ": " + lxw_strerror(closed);
                ok = false;
            }
            return ok;
        },
        error);
}
