#pragma once

#include <QColor>
#include <QSize>
#include <QString>
#include <QStringList>
#include <string_view>
#include <vector>

#include "io/results_table.h"

class QChart;
class QLineSeries;
class QValueAxis;

namespace tower {

// The columns a new trend chart shows: how the tower grows against image 0.
QStringList DefaultTrendColumns();

// Fills `chart` (emptied first) with one line per column of `table` against
// the image index, with a marker at every value (while a column has no more
// than a few hundred) and a gap where a value is missing; the columns of
// each unit share a y axis titled with it (percentages apart from lengths
// and from volumes). The chart's own legend stays hidden: TrendChart's
// legendHtml gives one that wraps. Names the table lacks are left out. A column of many
// thousands of values is drawn through the extremes of each group of
// consecutive values, as many as the chart can show.
void FillTrendChart(QChart& chart, const ResultsTable& table, const QStringList& columns);

// A trend chart that follows its table as rows are appended: an update reads
// only the rows appended since the last fill or update and adds their points
// to the lines, so a refresh of a long table costs what its new rows cost,
// and the chart holds exactly what FillTrendChart gives for the whole table.
class TrendChart {
public:
    // Takes over the axes `chart` already has.
    explicit TrendChart(QChart& chart);

    // As FillTrendChart; the table is read from its first row.
    void fill(const ResultsTable& table, const QStringList& columns);
    // Shows the rows appended to `table` since the last fill or update. Its
    // columns and earlier rows must be those read before.
    void update(const ResultsTable& table);

    // True when a line is drawn through groups of its points: a band of
    // thousands of segments, which smoothing on screen makes many times
    // slower to draw without making it look different.
    bool dense() const;

    // The first value of the chart's columns it leaves out, in words naming
    // the row, the column and why ("row 5, column Volume: \"1E+31\" is beyond
    // what the chart draws ..."), or empty when every value is drawn.
    const QString& undrawn() const { return undrawn_; }

    // The legend: the columns shown, each with its unit and in its colour,
    // as rich text whose lines break only between entries.
    QString legendHtml() const;

private:
    // One column's line: a series per segment, drawn through groups of
    // `group` consecutive points.
    struct Line {
        QString name;
        std::size_t column = 0;
        QColor colour;
        QString unit;
        std::size_t axis = 0;  // in yAxes_
        GrowingTrend trend;
        std::size_t points = 0;
        std::size_t group = 1;
        std::size_t lastDrawn = 0;         // points of the last segment when drawn
        std::vector<QLineSeries*> series;  // owned by the chart
    };
    // Counts `points` from `from` on into `line` and widens the ranges by them.
    void take(Line& line, const std::vector<TrendPoint>& points, std::size_t from);
    void build();
    void placeAxes();
    // Looks for an undrawn value in the rows not looked at yet.
    void noteUndrawn(const ResultsTable& table);

    // A y axis for the lines of one unit, with the range of their drawable
    // points.
    struct YAxis {
        QString unit;
        QValueAxis* axis = nullptr;  // owned by the chart
        double low = 0, high = 0;
    };

    QChart& chart_;
    QValueAxis* xAxis_ = nullptr;
    std::vector<YAxis> yAxes_;  // the first usedAxes_ shown
    std::size_t usedAxes_ = 0;
    std::vector<Line> lines_;
    double xLow_ = 0, xHigh_ = 0;  // of the drawable points
    QString undrawn_;
    std::size_t rowsChecked_ = 0;
};

// Draws the trend chart of `columns` at `size` into `path`: SVG when the name
// ends in .svg, PNG otherwise. The file is written whole (WriteWholeFile: an
// existing file that is no PNG or SVG is refused, a failed write keeps the old
// picture). Throws Error naming the file when it cannot be written, and
// naming `source`, the row and the column for a value the chart cannot draw
// (not finite, or beyond 1E+30 in magnitude).
void SaveTrendChart(const ResultsTable& table, const QStringList& columns, const QString& path,
                    QSize size = QSize(800, 500), std::string_view source = "the results file");

}  // namespace tower
