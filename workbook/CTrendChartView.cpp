// The trend plot's chart view: pointer and keys turned into zoom, pan, reset and follow requests.
#include "workbook/CTrendChartView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cmath>

namespace {

// One notch of the wheel shows 80 % of the range.
constexpr double kNotchZoom = 0.8;

} // namespace

CTrendChartView::CTrendChartView(QChart* chart, QWidget* parent)
    : QChartView(chart, parent)
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // Qt's own rubber band and drag modes stay off because a left drag pans here.
    setRubberBand(QChartView::NoRubberBand);
    setDragMode(QGraphicsView::NoDrag);
}

// The pointer handlers convert pixels with these ranges, so they have to match what the axes show.
void CTrendChartView::SetRanges(double x0, double x1, double y0, double y1)
{
    m_dX0 = x0;
    m_dX1 = x1;
    m_dY0 = y0;
    m_dY1 = y1;
}

// Linear across the plot area: with 400 pixels starting at 50 and a range of 0 to 100, pixel 150
// gives 25. An area without width gives the left end instead of dividing by zero.
double CTrendChartView::XAt(double px) const
{
    const QRectF area = chart()->plotArea();
    if (area.width() <= 0)
        return m_dX0;
    return m_dX0 + (px - area.left()) / area.width() * (m_dX1 - m_dX0);
}

double CTrendChartView::YAt(double py) const
{
    const QRectF area = chart()->plotArea();
    if (area.height() <= 0)
        return m_dY0;
    // Pixels count downwards and values upwards, so the top edge is m_dY1.
    return m_dY1 - (py - area.top()) / area.height() * (m_dY1 - m_dY0);
}

void CTrendChartView::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    if (delta == 0) {
        event->ignore();
        return;
    }
    // A notch is 120 units: +120 gives 0.8, -120 gives 1.25, and the smaller steps of a fine wheel
    // give a matching fraction of a notch.
    const double factor = std::pow(kNotchZoom, delta / 120.0);
    const QPointF at = event->position();
    if (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))
        emit ZoomRequested(Qt::Vertical, factor, YAt(at.y()));
    else
        emit ZoomRequested(Qt::Horizontal, factor, XAt(at.x()));
    event->accept();
}

void CTrendChartView::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton) {
        QChartView::mousePressEvent(event);
        return;
    }
    m_bDragging = true;
    m_dragFrom = event->position().toPoint();
    setCursor(Qt::ClosedHandCursor);
    event->accept();
}

void CTrendChartView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_bDragging) {
        QChartView::mouseMoveEvent(event);
        return;
    }
    const QPoint to = event->position().toPoint();
    if (to == m_dragFrom)
        return;
    // The data under the pointer stays under it.
    const double dx = XAt(m_dragFrom.x()) - XAt(to.x());
    // Old position minus new: dragging right by a tenth of the width asks for a shift of minus a
    // tenth of the x range, dragging down for a positive one in y.
    const double dy = YAt(m_dragFrom.y()) - YAt(to.y());
    // Each request carries only the step since the last one, so the receiver can add them up.
    m_dragFrom = to;
    emit PanRequested(dx, dy);
    event->accept();
}

void CTrendChartView::mouseReleaseEvent(QMouseEvent* event)
{
    // Another button released during a drag goes to the base class and the drag goes on.
    if (event->button() == Qt::LeftButton && m_bDragging) {
        m_bDragging = false;
        unsetCursor();
        event->accept();
        return;
    }
    QChartView::mouseReleaseEvent(event);
}

void CTrendChartView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends this in place of the second press, so no drag starts and the release that follows
    // goes to the base class.
    if (event->button() == Qt::LeftButton) {
        emit ResetRequested();
        event->accept();
        return;
    }
    QChartView::mouseDoubleClickEvent(event);
}

void CTrendChartView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_End) {
        emit ResumeRequested();
        event->accept();
        return;
    }
    QChartView::keyPressEvent(event);
}
