#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <string_view>

#include "io/results_table.h"

class QChart;

namespace tower {

// The columns a new trend chart shows: how the tower grows against image 0.
QStringList DefaultTrendColumns();

// Fills `chart` (emptied first) with one line per column of `table` against
// the image index, with a marker at every value (while a column has no more
// than a few hundred), a gap where a value is missing, and a legend of the
// column names. Names the table lacks are left out. A column of many
// thousands of values is drawn through the extremes of each group of
// consecutive values, as many as the chart can show.
void FillTrendChart(QChart& chart, const ResultsTable& table, const QStringList& columns);

// Draws the trend chart of `columns` at `size` into `path`: SVG when the name
// ends in .svg, PNG otherwise. The file is written whole (WriteWholeFile: an
// existing file that is no PNG or SVG is refused, a failed write keeps the old
// picture). Throws Error naming the file when it cannot be written, and
// naming `source`, the row and the column for a value the chart cannot draw
// (not finite, or beyond 1E+30 in magnitude).
void SaveTrendChart(const ResultsTable& table, const QStringList& columns, const QString& path,
                    QSize size = QSize(800, 500), std::string_view source = "the results file");

}  // namespace tower
