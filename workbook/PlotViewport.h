// CPlotViewport: which part of the data the trend plot shows. While it follows, x runs up to the newest
// point: over all the data, or over the span the user last zoomed to. Zooming or panning stops the
// following at the range shown; Resume follows again with that span, Reset with all the data. y is
// scaled to the points shown (with a margin), or is a range of the user's.
//
// Ranges are in the data's own units (rows or seconds). Every range handed out has some width, however
// narrow the data.
//
// Errors: none; ranges without width or out of order are widened or ignored.
//
// Threads: one thread at a time (the workbook window's).
#pragma once

class CPlotViewport {
public:
    bool Following() const { return m_bFollow; }
    // Follows again, with the span shown now (all the data when that span holds it all).
    void Resume(double lo, double hi);
    // Follows all the data, y scaled to it.
    void Reset();

    // The x range to show for data from lo to hi.
    void XRange(double lo, double hi, double& x0, double& x1) const;
    // Zooms x by `factor` (below 1 magnifies) about `anchor`; stops following.
    void ZoomX(double factor, double anchor, double lo, double hi);
    // Moves the x range by dx; stops following.
    void PanX(double dx, double lo, double hi);

    bool AutoY() const { return m_bAutoY; }
    void SetAutoY(bool autoY) { m_bAutoY = autoY; }
    void SetYRange(double y0, double y1);
    double Y0() const { return m_dY0; }
    double Y1() const { return m_dY1; }
    // The y range to show for points from lo to hi (with autoscale), or the user's range.
    void YRange(double lo, double hi, double& y0, double& y1) const;
    // Zooms or moves y from the range shown now; both switch autoscale off.
    void ZoomY(double factor, double anchor, double y0, double y1);
    void PanY(double dy, double y0, double y1);

private:
    bool m_bFollow = true;
    double m_dSpan = 0; // followed span; 0 for all the data
    double m_dX0 = 0; // the range while not following
    double m_dX1 = 1;
    bool m_bAutoY = true;
    double m_dY0 = 0;
    double m_dY1 = 1;
};
