// Reading a sheet's rows into the plot's series, incrementally.
#include "workbook/CTrendData.h"

#include "sheet/CellNumber.h"

#include <algorithm>
#include <limits>

namespace {

constexpr double kDay = 86400;

// The cell of `column` in the row, or an empty view when there is none (`found` says which).
std::string_view CellOf(const CSheetCells::RowView& row, CSheetCells::Index column, bool& found)
{
    // Halves the range down to the first cell whose column is not below the one asked for, so the
    // row's cells must stand in ascending column order. An empty row leaves lo at 0 and found
    // false.
    std::size_t lo = 0;
    std::size_t hi = row.Size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (row.Column(mid) < column)
            lo = mid + 1;
        else
            hi = mid;
    }
    found = lo < row.Size() && row.Column(lo) == column;
    return found ? row.Text(lo) : std::string_view();
}

} // namespace

void CTrendData::SetSheet(const CSheetCells* cells)
{
    m_pCells = cells;
    // Runs even when the pointer is the same as before: CTrendPlot::Read passes the same cells
    // again to have them read from the start.
    Invalidate();
}

void CTrendData::SetColumns(const std::vector<Index>& columns)
{
    std::vector<Series> series;
    for (const Index column : columns)
        series.push_back(Series { column, {}, 0 });
    m_series = std::move(series);
    Invalidate();
}

void CTrendData::SetTimeAxis(StampKind stamps)
{
    // CTrendPlot sets the axis at every read; without this return each of them would throw away
    // all the points.
    if (stamps == m_stamps)
        return;
    m_stamps = stamps;
    Invalidate();
}

void CTrendData::Invalidate()
{
    for (Series& s : m_series) {
        s.points.Clear();
        s.provisional = 0;
    }
    m_nNextStored = 0;
    m_nTailRow = 1;
    m_clock = Clock();
}

bool CTrendData::RowTime(const CSheetCells::RowView& row, Clock& clock, double& x) const
{
    if (m_stamps == StampKind::None) {
        x = row.Row();
        return true;
    }
    bool found = false;
    const std::string_view text = CellOf(row, 1, found);
    double seconds = 0;
    if (!found || ParseStamp(text, seconds) != m_stamps)
        return false;
    if (m_stamps == StampKind::TimeOfDay) {
        seconds += clock.dayOffset;
        // clock.last already carries the offset. After 23:59:50 (86390) a stamp of 5 s lies below
        // 86390 - 43200, so it becomes 86405 and the rows after it get the day too; a step back
        // from 100 to 90 stays as it is.
        if (clock.any && seconds < clock.last - kDay / 2) {
            clock.dayOffset += kDay;
            seconds += kDay;
        }
    }
    clock.last = seconds;
    clock.any = true;
    x = seconds;
    return true;
}

bool CTrendData::Update(std::size_t maxRows)
{
    // Takes back the points of the last row from the call before, since the loop below reads that
    // row again and would double them.
    for (Series& s : m_series) {
        s.points.Truncate(s.points.Size() - s.provisional);
        s.provisional = 0;
    }
    if (!m_pCells || m_series.empty())
        return true;
    const std::size_t stored = m_pCells->StoredRowCount();
    // Compares what is left instead of adding first: m_nNextStored plus the default maxRows could
    // overflow.
    const std::size_t end = stored - m_nNextStored > maxRows ? m_nNextStored + maxRows : stored;
    Clock clock = m_clock;
    for (std::size_t i = m_nNextStored; i < end; ++i) {
        const CSheetCells::RowView row = m_pCells->StoredRow(i);
        const bool final = i + 1 < stored;
        double x = 0;
        if (RowTime(row, clock, x)) {
            for (Series& s : m_series) {
                bool found = false;
                const std::string_view text = CellOf(row, s.column, found);
                double y = 0;
                if (!found || !ParseCellNumber(text, y))
                    continue;
                s.points.Append(x, y);
                if (!final)
                    ++s.provisional;
            }
        }
        // Position and clock move on for finished rows only. The last row works on a copy of the
        // clock, so a half-written stamp cannot shift the day for the rows after it.
        if (final) {
            m_nNextStored = i + 1;
            m_clock = clock;
        }
    }
    m_nTailRow = m_nNextStored < stored ? m_pCells->StoredRow(m_nNextStored).Row()
                                        : (stored > 0 ? m_pCells->RowCount() + 1 : 1);
    return end == stored;
}

bool CTrendData::XExtent(double& lo, double& hi) const
{
    // With no point at all lo stays above hi, which is what the return value tests.
    lo = std::numeric_limits<double>::infinity();
    hi = -lo;
    for (const Series& s : m_series) {
        if (s.points.Empty())
            continue;
        if (s.points.Ascending()) {
            lo = std::min(lo, s.points[0].x);
            hi = std::max(hi, s.points.Back().x);
            continue;
        }
        for (std::size_t i = 0; i < s.points.Size(); ++i) {
            lo = std::min(lo, s.points[i].x);
            hi = std::max(hi, s.points[i].x);
        }
    }
    return lo <= hi;
}

std::size_t CTrendData::PointCount() const
{
    std::size_t n = 0;
    for (const Series& s : m_series)
        n += s.points.Size();
    return n;
}

std::size_t CTrendData::MemoryBytes() const
{
    std::size_t bytes = sizeof(*this) + m_series.capacity() * sizeof(Series);
    // The capacity above already counts each CPlotPoints object, so its own size is taken off
    // again.
    for (const Series& s : m_series)
        bytes += s.points.MemoryBytes() - sizeof(CPlotPoints);
    return bytes;
}
