// Judging a sheet's columns for the plot from a sample of its rows.
#include "workbook/PlotColumns.h"

#include "sheet/CellNumber.h"

#include <algorithm>
#include <map>

namespace {

// Rows read from each end of the sheet.
constexpr std::size_t kSampleRows = 32;
// A column beyond this is not offered: no instrument writes that wide, and a list of 16,384 is no help.
constexpr CSheetCells::Index kMaxOffered = 256;

struct Tally {
    bool numbers = false;
};

} // namespace

PlotColumns DescribeColumns(const CSheetCells& cells)
{
    PlotColumns result;
    const std::size_t stored = cells.StoredRowCount();
    std::vector<std::size_t> sample;
    for (std::size_t i = 0; i < std::min(stored, kSampleRows); ++i)
        sample.push_back(i);
    for (std::size_t i
         = std::max(std::min(stored, kSampleRows), stored > kSampleRows ? stored - kSampleRows : 0);
         i < stored; ++i)
        sample.push_back(i);

    std::map<CSheetCells::Index, Tally> tallies;
    StampKind stamps = StampKind::None;
    bool stampColumn = true;
    double lastStamp = 0;
    bool anyStamp = false;
    for (const std::size_t i : sample) {
        const CSheetCells::RowView row = cells.StoredRow(i);
        for (std::size_t c = 0; c < row.Size(); ++c) {
            const CSheetCells::Index column = row.Column(c);
            if (column > kMaxOffered)
                break;
            const std::string_view text = row.Text(c);
            Tally& tally = tallies[column];
            double value = 0;
            if (!tally.numbers && ParseCellNumber(text, value))
                tally.numbers = true;
            if (column != 1 || !stampColumn || text.empty())
                continue;
            double seconds = 0;
            const StampKind kind = ParseStamp(text, seconds);
            // A first row that is no stamp may be a heading.
            if (kind == StampKind::None && row.Row() == 1 && i == 0)
                continue;
            // The seconds since connecting look like readings: only a column of them that never falls
            // is taken for stamps (the sample's rows are in sheet order).
            if (kind == StampKind::None || (anyStamp && kind != stamps)
                || (kind == StampKind::Elapsed && anyStamp && seconds < lastStamp)) {
                stampColumn = false;
                continue;
            }
            stamps = kind;
            anyStamp = true;
            lastStamp = seconds;
        }
    }
    result.stamps = stampColumn && anyStamp ? stamps : StampKind::None;

    for (const auto& [column, tally] : tallies) {
        PlotColumn entry;
        entry.column = column;
        entry.name = std::string(cells.Get(1, column));
        entry.numeric = tally.numbers && !(column == 1 && result.stamps != StampKind::None);
        result.columns.push_back(std::move(entry));
    }
    std::stable_partition(
        result.columns.begin(), result.columns.end(), [](const PlotColumn& c) { return c.numeric; });
    return result;
}
