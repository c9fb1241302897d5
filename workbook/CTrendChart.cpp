// The trend plot's chart: series, limit lines, marked points and axes in Qt Charts.
#include "workbook/CTrendChart.h"

#include <QChart>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLegendMarker>
#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>

#include <cmath>

namespace {

const QColor kLimitColour(0xd0, 0x20, 0x20);

// Sets the range with ticks at round values: 1, 2 or 5 times a power of ten, about five to the range.
// The axis makes an item for every tick at once, so it never meets a new range with the old interval
// (a million ticks when the range grew from a few rows to a million) or the reverse.
void SetRoundRange(QValueAxis* axis, double lo, double hi)
{
    axis->setTickType(QValueAxis::TicksFixed);
    axis->setRange(lo, hi);
    const double raw = (hi - lo) / 5;
    if (!(raw > 0) || !std::isfinite(raw))
        return;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    const double mantissa = raw / power;
    const double step = (mantissa < 1.5 ? 1 : mantissa < 3.5 ? 2 : mantissa < 7.5 ? 5 : 10) * power;
    axis->setTickAnchor(std::floor(lo / step) * step);
    axis->setTickInterval(step);
    axis->setTickType(QValueAxis::TicksDynamic);
}

void HideFromLegend(QChart* chart, QAbstractSeries* series, bool hidden = true)
{
    for (QLegendMarker* marker : chart->legend()->markers(series))
        marker->setVisible(!hidden);
}

} // namespace

CTrendChart::CTrendChart(QObject* parent)
    : QObject(parent)
    , m_pChart(new QChart())
    , m_pValueX(new QValueAxis(this))
    , m_pTimeX(new QDateTimeAxis(this))
    , m_pAxisY(new QValueAxis(this))
    , m_pOutside(new QScatterSeries(this))
    , m_pLowerLine(new QLineSeries(this))
    , m_pUpperLine(new QLineSeries(this))
    // A time of day is drawn on a date without a change of summer time near it.
    , m_dTimeAnchorMs(static_cast<double>(QDateTime(QDate(2001, 1, 15), QTime(0, 0)).toMSecsSinceEpoch()))
{
    m_pChart->setAnimationOptions(QChart::NoAnimation);
    m_pChart->setMargins(QMargins(4, 4, 4, 4));
    m_pChart->legend()->setAlignment(Qt::AlignTop);
    m_pValueX->setLabelFormat(QStringLiteral("%g"));
    m_pTimeX->setTitleText(tr("Arrival time"));
    m_pAxisY->setLabelFormat(QStringLiteral("%g"));
    m_pChart->addAxis(m_pValueX, Qt::AlignBottom);
    m_pChart->addAxis(m_pAxisY, Qt::AlignLeft);

    m_pOutside->setName(tr("Outside the limits"));
    m_pOutside->setMarkerSize(7);
    m_pOutside->setColor(kLimitColour);
    m_pOutside->setBorderColor(kLimitColour);
    QPen limitPen(kLimitColour);
    limitPen.setStyle(Qt::DashLine);
    limitPen.setWidthF(1.5);
    m_pLowerLine->setPen(limitPen);
    m_pUpperLine->setPen(limitPen);
    for (QAbstractSeries* series : { static_cast<QAbstractSeries*>(m_pLowerLine),
             static_cast<QAbstractSeries*>(m_pUpperLine), static_cast<QAbstractSeries*>(m_pOutside) }) {
        m_pChart->addSeries(series);
        series->attachAxis(m_pValueX);
        series->attachAxis(m_pAxisY);
        series->setVisible(false);
    }
    HideFromLegend(m_pChart, m_pLowerLine);
    HideFromLegend(m_pChart, m_pUpperLine);
    HideFromLegend(m_pChart, m_pOutside);
    SetAxis(StampKind::None);
}

int CTrendChart::PlotWidth() const
{
    return std::max(1, static_cast<int>(m_pChart->plotArea().width()));
}

void CTrendChart::SetAxis(StampKind stamps)
{
    m_stamps = stamps;
    const bool clock = stamps == StampKind::TimeOfDay || stamps == StampKind::Iso8601;
    UseXAxis(clock ? static_cast<QAbstractAxis*>(m_pTimeX) : m_pValueX);
    m_pValueX->setTitleText(stamps == StampKind::Elapsed ? tr("Seconds since connecting") : tr("Row"));
}

void CTrendChart::UseXAxis(QAbstractAxis* axis)
{
    const QList<QAbstractAxis*> shown = m_pChart->axes(Qt::Horizontal);
    if (shown.contains(axis))
        return;
    const QList<QAbstractSeries*> all = m_pChart->series();
    for (QAbstractAxis* old : shown) {
        for (QAbstractSeries* series : all)
            series->detachAxis(old);
        // The chart gives the axis back: it stays ours for the next switch.
        m_pChart->removeAxis(old);
        old->setParent(this);
    }
    m_pChart->addAxis(axis, Qt::AlignBottom);
    for (QAbstractSeries* series : all)
        series->attachAxis(axis);
}

void CTrendChart::SetSeries(const QStringList& names)
{
    const auto count = static_cast<std::size_t>(names.size());
    while (m_lines.size() > count) {
        QLineSeries* line = m_lines.back();
        m_lines.pop_back();
        m_pChart->removeSeries(line);
        delete line;
    }
    QAbstractAxis* x = m_pChart->axes(Qt::Horizontal).value(0);
    while (m_lines.size() < count) {
        auto* line = new QLineSeries(this);
        m_pChart->addSeries(line);
        line->attachAxis(x);
        line->attachAxis(m_pAxisY);
        m_lines.push_back(line);
    }
    // Only a name that changed: the legend is laid out anew for each.
    for (std::size_t i = 0; i < count; ++i) {
        if (m_lines[i]->name() != names[static_cast<qsizetype>(i)])
            m_lines[i]->setName(names[static_cast<qsizetype>(i)]);
    }
}

double CTrendChart::ChartX(double x) const
{
    switch (m_stamps) {
    case StampKind::TimeOfDay:
        return m_dTimeAnchorMs + x * 1000;
    case StampKind::Iso8601:
        return x * 1000;
    case StampKind::Elapsed:
    case StampKind::None:
        break;
    }
    return x;
}

void CTrendChart::Show(const std::vector<DecimatedSeries>& drawn, const PlotLimits& limits, double x0,
    double x1, double y0, double y1)
{
    QList<QPointF> outside;
    for (std::size_t i = 0; i < drawn.size() && i < m_lines.size(); ++i) {
        QList<QPointF> points;
        points.reserve(static_cast<qsizetype>(drawn[i].line.size()));
        for (const CPlotPoints::Point& p : drawn[i].line)
            points.append(QPointF(ChartX(p.x), p.y));
        m_lines[i]->replace(points);
        for (const CPlotPoints::Point& p : drawn[i].outside)
            outside.append(QPointF(ChartX(p.x), p.y));
    }
    m_pOutside->replace(outside);
    m_pOutside->setVisible(limits.on);
    HideFromLegend(m_pChart, m_pOutside, !limits.on);
    m_pLowerLine->setVisible(limits.on);
    m_pUpperLine->setVisible(limits.on);
    if (limits.on) {
        m_pLowerLine->replace({ QPointF(ChartX(x0), limits.lower), QPointF(ChartX(x1), limits.lower) });
        m_pUpperLine->replace({ QPointF(ChartX(x0), limits.upper), QPointF(ChartX(x1), limits.upper) });
    }
    if (m_stamps == StampKind::TimeOfDay || m_stamps == StampKind::Iso8601) {
        const double span = x1 - x0;
        // A time of day has no date to show, however many midnights it passed.
        m_pTimeX->setFormat(span < 60            ? QStringLiteral("hh:mm:ss.zzz")
                : span < 2 * 86400               ? QStringLiteral("hh:mm:ss")
                : m_stamps == StampKind::Iso8601 ? QStringLiteral("dd.MM. hh:mm")
                                                 : QStringLiteral("hh:mm"));
        m_pTimeX->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(ChartX(x0)))),
            QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::ceil(ChartX(x1)))));
    } else {
        SetRoundRange(m_pValueX, x0, x1);
    }
    SetRoundRange(m_pAxisY, y0, y1);
}
