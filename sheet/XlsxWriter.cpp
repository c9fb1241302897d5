// Saving a whole workbook through the row stream.
#include "sheet/XlsxWriter.h"

#include "sheet/XlsxStream.h"

// Feeds the stored cells to a CXlsxStream sheet by sheet and row by row, relying on the stored
// rows and columns to ascend because SetCell refuses others; on an early return the stream's
// destructor removes the temporary file.
bool SaveXlsx(const CWorkbookData& data, const std::string& path, std::string& error, std::string* notice)
{
    CXlsxStream stream;
    if (!stream.Open(path, error))
        return false;
    for (std::size_t s = 0; s < data.SheetCount(); ++s) {
        const std::size_t sheet = stream.AddSheet(data.SheetName(s), error);
        if (sheet == CXlsxStream::kNoSheet)
            return false;
        const CSheetCells& cells = data.Sheet(s);
        for (std::size_t r = 0; r < cells.StoredRowCount(); ++r) {
            const CSheetCells::RowView row = cells.StoredRow(r);
            for (std::size_t i = 0; i < row.Size(); ++i)
                if (!stream.SetCell(sheet, row.Row(), row.Column(i), row.Text(i), error))
                    return false;
        }
    }
    if (!stream.Finish(error))
        return false;
    // Appended, so text the caller already holds there stays.
    if (notice)
        *notice += stream.Notice();
    return true;
}
