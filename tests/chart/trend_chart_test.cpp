// The trend chart kept up to date row by row: after every update it shows
// what a fill of the whole table shows, and names the value it cannot draw.

#include "chart/trend_chart.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QChart>
#include <QLineSeries>
#include <QValueAxis>
#include <cmath>
#include <sstream>

#include "io/results_table.h"

namespace tower {
namespace {

// A chart needs the application object; nothing is shown.
void ChartApp() {
    static int argc = 1;
    static char name[] = "tests_chart";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    (void)app;
}

// What a chart shows, as text to compare: every series with its points, pen,
// markers and the sides of its axes, and the axes.
std::string Shown(QChart& chart) {
    std::ostringstream out;
    out.precision(17);
    for (QAbstractSeries* abstract : chart.series()) {
        auto* series = static_cast<QLineSeries*>(abstract);
        out << series->name().toStdString() << " " << series->pen().color().name().toStdString()
            << " marked " << series->pointsVisible() << " on";
        for (QAbstractAxis* axis : series->attachedAxes()) out << " " << axis->alignment();
        out << ":";
        for (const QPointF& p : series->points()) out << " " << p.x() << "," << p.y();
        out << "\n";
    }
    for (QAbstractAxis* abstract : chart.axes()) {
        auto* axis = static_cast<QValueAxis*>(abstract);
        out << "axis " << axis->isVisible() << " " << axis->min() << " " << axis->max() << " "
            << axis->tickInterval() << " " << axis->tickAnchor() << " " << axis->tickType() << " "
            << axis->labelFormat().toStdString() << "\n";
    }
    return out.str();
}

// Rows appended a few or many at a time, through a gap arriving last (a new
// segment next time), a row without an index, a value beyond what the chart
// draws, ranges widening in both directions, the markers going off past a
// few hundred points and the groups of a long line growing: after every
// update the chart is the one a fill of the whole table gives.
TEST(TrendChart, AnUpdatedChartIsTheFilledOne) {
    ChartApp();
    const ResultsTable all = [] {
        ResultsTable table{{"FileNumber", "Rising", "Gappy", "Empty"}, {}};
        for (int i = 0; i < 3200; ++i) {
            auto number = [](double v) {
                std::ostringstream text;
                text.precision(17);
                text << v;
                return text.str();
            };
            const bool gap = i == 2 || i == 6 || i == 520 || (i > 1000 && i % 450 == 0);
            table.rows.push_back({i == 4 ? "" : number(i),
                                  i == 9 ? "1E+31" : number(i * 0.5 - (i == 3 ? 40 : 0)),
                                  gap ? "" : number(std::sin(i * 0.1) * (10 + i)), ""});
        }
        return table;
    }();
    const QStringList columns = {"Gappy", "Rising", "Empty", "Missing"};

    QChart updated;
    TrendChart trend(updated);
    ResultsTable growing{all.columns, {}};
    trend.fill(growing, columns);
    for (const std::size_t size : {1,   2,   3,   4,    5,    6,    7,    10,   11,   300,
                                   490, 520, 521, 1000, 1100, 1350, 1351, 2000, 2100, 3200}) {
        growing.rows.assign(all.rows.begin(), all.rows.begin() + static_cast<long>(size));
        trend.update(growing);
        QChart filled;
        FillTrendChart(filled, growing, columns);
        ASSERT_EQ(Shown(updated), Shown(filled)) << size << " rows";
        // The value left out is named from the update that brought it on.
        EXPECT_EQ(trend.undrawn().isEmpty(), size < 10) << size << " rows";
    }
    EXPECT_TRUE(trend.dense());
    const std::string named =
        "row 10, column Rising: \"1E+31\" is beyond what the chart draws "
        "(at most 1E+30 in magnitude)";
    EXPECT_EQ(trend.undrawn().toStdString(), named);
    QChart again;
    TrendChart filledAgain(again);
    filledAgain.fill(all, columns);
    EXPECT_EQ(filledAgain.undrawn().toStdString(), named);
    filledAgain.fill(all, {"Gappy"});
    EXPECT_TRUE(filledAgain.undrawn().isEmpty());
}

}  // namespace
}  // namespace tower
