// The results panel's trend chart under any order of column and row changes:
// it answers at once, never builds more y ticks than its height holds, and its
// y labels tell the ticks apart.

#include <gtest/gtest.h>

#include <QChart>
#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QValueAxis>
#include <fstream>
#include <set>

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

}  // namespace
}  // namespace tower
