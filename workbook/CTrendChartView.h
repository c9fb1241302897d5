// CTrendChartView: the drawing of the trend plot (a Qt Charts view) and what the mouse and the keys do
// there: the wheel zooms x about the pointer (with Ctrl or Shift, y), a drag with the left button moves
// the range, a double-click resets it, End follows the newest point again. The view only asks; the
// trend plot changes its range and draws again.
//
// Errors: none.
//
// Threads: the GUI thread only.
#pragma once

#include <QChartView>
#include <QPoint>

class CTrendChartView : public QChartView {
    Q_OBJECT
public:
    explicit CTrendChartView(QChart* chart, QWidget* parent = nullptr);

    // The range drawn now, in the data's units, for turning pointer moves into data.
    void SetRanges(double x0, double x1, double y0, double y1);
    // The data at a point of the view.
    double XAt(double px) const;
    double YAt(double py) const;

signals:
    void ZoomRequested(Qt::Orientation orientation, double factor, double anchor);
    void PanRequested(double dx, double dy);
    void ResetRequested();
    void ResumeRequested();

protected:
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    double m_dX0 = 0;
    double m_dX1 = 1;
    double m_dY0 = 0;
    double m_dY1 = 1;
    bool m_bDragging = false;
    QPoint m_dragFrom;
};
