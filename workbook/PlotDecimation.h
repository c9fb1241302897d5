// What the trend plot draws of a series in a range of x: at most two points for each pixel column (the
// lowest and the highest of the points that fall in it, in the order they came), so that a million
// points draw as fast as a few thousand and no spike is lost; the points outside the limit lines; and
// the statistics of the points in the range, all in one pass over them.
//
// Errors: none; an empty range or a series without points there gives nothing to draw and n = 0.
//
// Threads: any; no shared state.
#pragma once

#include "workbook/CPlotPoints.h"

#include <cstddef>
#include <vector>

struct PlotLimits {
    bool on = false;
    double lower = 0;
    double upper = 0;
};

struct SeriesStats {
    std::size_t n = 0;
    double mean = 0;
    double sd = 0; // the sample standard deviation; 0 below two points
    double min = 0;
    double max = 0;
    double slope = 0; // of the least-squares line, in y per unit of x; 0 below two distinct x
    std::size_t outside = 0; // points outside the limits, when they are on
};

struct DecimatedSeries {
    std::vector<CPlotPoints::Point> line;
    std::vector<CPlotPoints::Point> outside;
    SeriesStats stats;
};

// The series between x0 and x1 over `columns` pixel columns. The line reaches one point beyond each
// end of the range, where there is one, so that it runs to the plot's edges.
void DecimateSeries(const CPlotPoints& points, double x0, double x1, int columns, const PlotLimits& limits,
    DecimatedSeries& out);
