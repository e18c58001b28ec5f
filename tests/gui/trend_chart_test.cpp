// The trend chart under any order of column and row changes: it answers at
// once, never builds more y ticks than its height holds, and its y labels
// tell the ticks apart.

#include "gui/trend_chart.h"

#include <gtest/gtest.h>

#include <QChart>
#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QLineSeries>
#include <QValueAxis>
#include <fstream>
#include <set>
#include <sstream>

#include "gui/results_panel.h"
#include "gui_test_support.h"
#include "io/results_file.h"

namespace tower {
namespace {

// Far above the few milliseconds a fill takes; a chart that builds a tick
// per double in its range takes minutes.
constexpr qint64 kBoundMs = 5000;

// Three rows as the classic sample series gives them: ThetaX barely moves,
// the percentages grow from 0.
ResultsRow ClassicRow(int image) {
    ResultsRow row;
    row.fileNumber = image;
    row.thetaX = 90.58305 + 0.00003 * image;
    row.thetaY = -0.0251 - 0.00002 * image;
    row.volume = 2.1e-7 * (1 + 0.1 * image);
    row.volumeIncrease = 10.0 * image;
    row.averageHeight = 0.0125 + 0.001 * image;
    row.heightIncrease = 8.0 * image;
    row.heightWidthRatio = 0.0311 + 0.0002 * image;
    return row;
}

// The y axis labels on screen, top to bottom.
QStringList YLabels(QChart& chart) {
    const QRectF plot = chart.plotArea();
    std::vector<std::pair<double, QString>> found;
    for (QGraphicsItem* item : chart.scene()->items()) {
        auto* text = dynamic_cast<QGraphicsTextItem*>(item);
        if (!text || !text->isVisible() || text->toPlainText().isEmpty()) continue;
        const QRectF box = text->sceneBoundingRect();
        if (box.right() <= plot.left() + 1 && box.center().y() >= plot.top() - box.height() &&
            box.center().y() <= plot.bottom() + box.height()) {
            found.emplace_back(box.center().y(), text->toPlainText());
        }
    }
    std::sort(found.begin(), found.end());
    QStringList labels;
    for (const auto& f : found) labels << f.second;
    return labels;
}

struct FreezeCase {
    const char* name;
    std::vector<QStringList> columnSteps;  // chosen one after the other, as menu clicks do
    bool descending;                       // images 2, 1, 0 instead of 0, 1, 2
    bool rowsArriveLast;                   // the columns first, then the rows one refresh at a time
};

class TrendChartFreeze : public ::testing::TestWithParam<FreezeCase> {};

TEST_P(TrendChartFreeze, EveryStepAnswersAtOnceWithLabelsThatDiffer) {
    test::TestApp();
    const FreezeCase& c = GetParam();
    const auto dir = test::WorkDir(std::string("chart-") + c.name);
    const auto results = dir / "results.dat";
    WriteResultsHeader(results.string());
    auto appendRows = [&](ResultsPanel* panel) {
        for (int i = 0; i < 3; ++i) {
            std::ofstream(results, std::ios::binary | std::ios::app)
                << ResultsRowText(ClassicRow(c.descending ? 2 - i : i));
            if (panel) panel->refresh();
        }
    };
    if (!c.rowsArriveLast) appendRows(nullptr);

    test::NoDialogs dialogs;
    ResultsPanel panel(dialogs);
    panel.resize(500, 600);
    panel.show();
    QElapsedTimer clock;
    auto settle = [&](const char* what) {
        // The y ticks follow the plot's height on the next turn of the loop.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        EXPECT_LT(clock.elapsed(), kBoundMs) << what;
    };
    clock.start();
    panel.setResultsFile(QString::fromStdString(results.string()));
    settle("first fill");
    for (const QStringList& columns : c.columnSteps) {
        clock.restart();
        panel.setChartColumns(columns);
        settle(columns.join(",").toStdString().c_str());
    }
    if (c.rowsArriveLast) {
        clock.restart();
        appendRows(&panel);
        settle("rows arriving");
    }
    ASSERT_EQ(panel.table().rows.size(), 3u);

    const auto* axis = static_cast<QValueAxis*>(panel.chart().axes(Qt::Vertical).front());
    const double ticks = (axis->max() - axis->min()) / axis->tickInterval();
    EXPECT_LE(ticks, 10) << axis->min() << " " << axis->max() << " " << axis->tickInterval();
    const QStringList labels = YLabels(panel.chart());
    EXPECT_GE(labels.size(), 2) << labels.join(" | ").toStdString();
    EXPECT_EQ(std::set<QString>(labels.begin(), labels.end()).size(),
              static_cast<std::size_t>(labels.size()))
        << labels.join(" | ").toStdString();
}

const QStringList kDefault = {"%_Vol_Increase", "%_Height_Increase"};
const QStringList kTheta = {"ThetaX"};
const QStringList kThetaThenVol = {"ThetaX", "%_Vol_Increase"};

INSTANTIATE_TEST_SUITE_P(
    ColumnsAndDirections, TrendChartFreeze,
    ::testing::Values(
        FreezeCase{"untick-both-then-theta-then-vol",
                   {{"%_Height_Increase"}, {}, kTheta, kThetaThenVol},
                   false,
                   false},
        FreezeCase{
            "same-going-down", {{"%_Height_Increase"}, {}, kTheta, kThetaThenVol}, true, false},
        FreezeCase{"wide-then-narrow",
                   {kDefault, {"Volume"}, kTheta, {"HeightWidthRatio"}, kDefault},
                   false,
                   false},
        FreezeCase{
            "narrow-then-wide-going-down", {kTheta, {"ThetaY"}, {"Volume"}, kDefault}, true, false},
        FreezeCase{
            "remembered-columns-rows-going-down", {{"Volume", "HeightWidthRatio"}}, true, true},
        FreezeCase{"theta-alone-rows-going-up", {kTheta}, false, true}),
    [](const ::testing::TestParamInfo<FreezeCase>& param) {
        std::string name = param.param.name;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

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
    test::TestApp();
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
