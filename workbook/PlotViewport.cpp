// The trend plot's shown range and how zooming, panning and following change it.
#include "workbook/PlotViewport.h"

#include <algorithm>
#include <cmath>

namespace {

// A range of no width is shown as one unit about its value (or a part of it for large values).
void Widen(double& a, double& b)
{
    // An infinite or NaN end cannot be repaired, so the range falls back to 0 to 1.
    if (!std::isfinite(a) || !std::isfinite(b)) {
        a = 0;
        b = 1;
        return;
    }
    if (b < a)
        std::swap(a, b);
    // The threshold is relative, and strict so that 0 to 0 is widened as well. 5 to 5 becomes 4.5
    // to 5.5.
    if (b - a > std::max(std::abs(a), std::abs(b)) * 1e-12)
        return;
    const double half = std::max(0.5, std::abs(a) * 1e-6);
    a -= half;
    b += half;
}

} // namespace

void CPlotViewport::Resume(double lo, double hi)
{
    // While following, m_dX0 and m_dX1 may be stale, so no span may be taken from them.
    if (m_bFollow)
        return;
    m_bFollow = true;
    const double span = m_dX1 - m_dX0;
    // With data from 0 to 100, a view of 20 to 50 gives a span of 30 and then shows 70 to 100; a
    // view of 0 to 120 gives 0, all the data.
    m_dSpan = span >= hi - lo ? 0 : span;
}

void CPlotViewport::Reset()
{
    m_bFollow = true;
    m_dSpan = 0;
    m_bAutoY = true;
}

void CPlotViewport::XRange(double lo, double hi, double& x0, double& x1) const
{
    if (!m_bFollow) {
        x0 = m_dX0;
        x1 = m_dX1;
    } else if (m_dSpan > 0) {
        x0 = hi - m_dSpan;
        x1 = hi;
    } else {
        x0 = lo;
        x1 = hi;
    }
    Widen(x0, x1);
}

void CPlotViewport::ZoomX(double factor, double anchor, double lo, double hi)
{
    double x0 = 0;
    double x1 = 0;
    XRange(lo, hi, x0, x1);
    if (!(factor > 0) || !std::isfinite(anchor))
        return;
    // The anchor keeps its place on screen: 0 to 100 about 25 with factor 0.5 becomes 12.5 to
    // 62.5.
    m_dX0 = anchor + (x0 - anchor) * factor;
    m_dX1 = anchor + (x1 - anchor) * factor;
    Widen(m_dX0, m_dX1);
    m_bFollow = false;
}

void CPlotViewport::PanX(double dx, double lo, double hi)
{
    double x0 = 0;
    double x1 = 0;
    XRange(lo, hi, x0, x1);
    if (!std::isfinite(dx))
        return;
    // Starts from the range XRange worked out, which is not stored while following.
    m_dX0 = x0 + dx;
    m_dX1 = x1 + dx;
    m_bFollow = false;
}

void CPlotViewport::SetYRange(double y0, double y1)
{
    Widen(y0, y1);
    m_dY0 = y0;
    m_dY1 = y1;
}

void CPlotViewport::YRange(double lo, double hi, double& y0, double& y1) const
{
    if (!m_bAutoY) {
        y0 = m_dY0;
        y1 = m_dY1;
        return;
    }
    y0 = lo;
    y1 = hi;
    Widen(y0, y1);
    // Taken after widening, so flat data gets a margin too: 0 to 10 is shown as -0.5 to 10.5.
    const double margin = (y1 - y0) * 0.05;
    y0 -= margin;
    y1 += margin;
}

void CPlotViewport::ZoomY(double factor, double anchor, double y0, double y1)
{
    if (!(factor > 0) || !std::isfinite(anchor))
        return;
    // The caller passes the shown range because an autoscaled one is not kept in m_dY0 and m_dY1.
    SetYRange(anchor + (y0 - anchor) * factor, anchor + (y1 - anchor) * factor);
    m_bAutoY = false;
}

void CPlotViewport::PanY(double dy, double y0, double y1)
{
    if (!std::isfinite(dy))
        return;
    SetYRange(y0 + dy, y1 + dy);
    m_bAutoY = false;
}
