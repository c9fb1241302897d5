// Min/max decimation per pixel column, with the statistics gathered on the way.
#include "workbook/PlotDecimation.h"

#include <algorithm>
#include <cmath>

namespace {

using Point = CPlotPoints::Point;

// Running moments (Welford's method, with the co-moment of x and y for the slope), stable for a
// million points far from zero such as epoch seconds.
class Moments {
public:
    void Add(double x, double y)
    {
        // The count goes up first, because the divisions below use the number of points including
        // this one.
        ++m_n;
        const double n = static_cast<double>(m_n);
        const double dx = x - m_mx;
        m_mx += dx / n;
        const double dy = y - m_my;
        m_my += dy / n;
        // Each product pairs a deviation from the old mean (dx, dy) with one from the new mean, so
        // the means must be updated before these lines. For y of 1 then 3, dy is 2, the mean
        // becomes 2 and m_syy grows by 2 * 1 = 2, so Fill gives sd = sqrt(2 / 1).
        m_sxx += dx * (x - m_mx);
        m_syy += dy * (y - m_my);
        m_sxy += dx * (y - m_my);
        // The first point seeds both extremes; otherwise the initial 0 would remain the minimum of
        // an all-positive series.
        if (m_n == 1) {
            m_min = m_max = y;
        } else {
            m_min = std::min(m_min, y);
            m_max = std::max(m_max, y);
        }
    }
    void Fill(SeriesStats& stats) const
    {
        stats.n = m_n;
        stats.mean = m_my;
        stats.min = m_min;
        stats.max = m_max;
        stats.sd = m_n > 1 ? std::sqrt(m_syy / static_cast<double>(m_n - 1)) : 0;
        // m_sxx is 0 when all x are equal, and the test keeps that from being a division by zero.
        stats.slope = m_n > 1 && m_sxx > 0 ? m_sxy / m_sxx : 0;
    }

private:
    std::size_t m_n = 0;
    double m_mx = 0;
    double m_my = 0;
    double m_sxx = 0;
    double m_syy = 0;
    double m_sxy = 0;
    double m_min = 0;
    double m_max = 0;
};

// The extremes of one pixel column; low and high mean something only once count is above 0.
struct Column {
    std::size_t count = 0;
    Point low {};
    Point high {};
    std::size_t lowAt = 0; // which came first
    std::size_t highAt = 0;
};

bool Outside(const PlotLimits& limits, double y)
{
    return limits.on && (y < limits.lower || y > limits.upper);
}

} // namespace

void DecimateSeries(const CPlotPoints& points, double x0, double x1, int columns, const PlotLimits& limits,
    DecimatedSeries& out)
{
    out.line.clear();
    out.outside.clear();
    out.stats = SeriesStats();
    // Written as a negation so that a NaN bound is refused too; x1 equal to x0 goes on.
    if (points.Empty() || !(x1 >= x0) || columns < 1)
        return;
    // An ascending series is cut to the range by bisection, with one point beyond each end; any other is
    // walked whole.
    const bool ascending = points.Ascending();
    std::size_t begin = 0;
    std::size_t end = points.Size();
    if (ascending) {
        begin = points.LowerBound(x0);
        end = points.UpperBound(x1);
    }
    Moments moments;
    // Counts every point beyond the limits, whereas out.outside may hold only the extremes of each
    // column.
    std::size_t outside = 0;
    const std::size_t inRange = ascending ? end - begin : points.Size();
    const double scale = x1 > x0 ? columns / (x1 - x0) : 0;

    // The neighbours beyond the range go into the line but not into the moments.
    if (ascending && begin > 0)
        out.line.push_back(points[begin - 1]);
    // Binning yields up to two points per column, so 1600 points on 800 columns would gain nothing
    // from it.
    if (ascending && inRange <= std::size_t(columns) * 2) {
        // Few enough to draw every one.
        for (std::size_t i = begin; i < end; ++i) {
            const Point p = points[i];
            moments.Add(p.x, p.y);
            out.line.push_back(p);
            if (Outside(limits, p.y)) {
                out.outside.push_back(p);
                ++outside;
            }
        }
    } else {
        std::vector<Column> bins(static_cast<std::size_t>(columns));
        for (std::size_t i = begin; i < end; ++i) {
            const Point p = points[i];
            if (!ascending && (p.x < x0 || p.x > x1))
                continue;
            moments.Add(p.x, p.y);
            if (Outside(limits, p.y))
                ++outside;
            // For 0 to 10 on 5 columns the scale is 0.5: x = 3.9 gives 1.95, column 1. x = 10
            // gives 5, one past the last, and is pulled back to column 4. With a scale of 0
            // everything lands in column 0.
            const auto b
                = std::min<std::size_t>(static_cast<std::size_t>((p.x - x0) * scale), bins.size() - 1);
            Column& bin = bins[b];
            // The strict comparisons below keep the earliest of equal extremes.
            if (bin.count++ == 0) {
                bin.low = bin.high = p;
                bin.lowAt = bin.highAt = i;
            } else if (p.y < bin.low.y) {
                bin.low = p;
                bin.lowAt = i;
            } else if (p.y > bin.high.y) {
                bin.high = p;
                bin.highAt = i;
            }
        }
        for (const Column& bin : bins) {
            if (bin.count == 0)
                continue;
            // x decides before the index, since in an unsorted series a later point can lie
            // further left.
            const bool lowFirst
                = bin.low.x < bin.high.x || (bin.low.x == bin.high.x && bin.lowAt <= bin.highAt);
            const Point& a = lowFirst ? bin.low : bin.high;
            const Point& b = lowFirst ? bin.high : bin.low;
            out.line.push_back(a);
            if (bin.count > 1 && (b.x != a.x || b.y != a.y))
                out.line.push_back(b);
            // The extremes of a column stand for the points outside the limits in it.
            if (Outside(limits, bin.low.y))
                out.outside.push_back(bin.low);
            // A lone point is both extremes and would be listed twice without the count test.
            if (bin.count > 1 && Outside(limits, bin.high.y))
                out.outside.push_back(bin.high);
        }
    }
    if (ascending && end < points.Size())
        out.line.push_back(points[end]);
    moments.Fill(out.stats);
    out.stats.outside = outside;
}
