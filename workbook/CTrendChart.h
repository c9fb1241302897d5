// CTrendChart: what the trend plot's chart shows, in Qt Charts: a line per series, the points outside
// the limit lines, the dashed limit lines themselves, and the axes: x as row numbers or seconds, or as
// clock times for stamps of the time of day or ISO 8601; y with ticks at round values.
//
// It draws what it is given (DecimatedSeries, already cut to a few points a pixel column); it reads no
// data of its own.
//
// Errors: none.
//
// Threads: the GUI thread only.
#pragma once

#include "workbook/PlotDecimation.h"
#include "workbook/PlotStamp.h"

#include <QObject>
#include <QStringList>

#include <vector>

class QAbstractAxis;
class QChart;
class QDateTimeAxis;
class QLineSeries;
class QScatterSeries;
class QValueAxis;

class CTrendChart : public QObject {
    Q_OBJECT
public:
    // The chart belongs to whoever shows it (a QChartView takes it over).
    explicit CTrendChart(QObject* parent = nullptr);

    QChart* Chart() const { return m_pChart; }
    // The width of the plot area in pixels: the pixel columns that decimation fills.
    int PlotWidth() const;

    // x of the given kind of stamp, or row numbers (StampKind::None).
    void SetAxis(StampKind stamps);
    // A line for each name, in this order.
    void SetSeries(const QStringList& names);
    void Show(const std::vector<DecimatedSeries>& drawn, const PlotLimits& limits, double x0, double x1,
        double y0, double y1);

private:
    void UseXAxis(QAbstractAxis* axis);
    double ChartX(double x) const;

    QChart* m_pChart;
    QValueAxis* m_pValueX;
    QDateTimeAxis* m_pTimeX;
    QValueAxis* m_pAxisY;
    std::vector<QLineSeries*> m_lines;
    QScatterSeries* m_pOutside;
    QLineSeries* m_pLowerLine;
    QLineSeries* m_pUpperLine;
    StampKind m_stamps = StampKind::None;
    double m_dTimeAnchorMs;
};
