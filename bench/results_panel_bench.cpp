// The results panel on long files: the trend chart of 100,000 rows filled
// and drawn (target under 1 s), the first look at a 400,000-row file (under
// 2 s) and a refresh of it after one more row (under 100 ms), each until
// the panel is drawn again.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QElapsedTimer>
#include <QTableView>
#include <filesystem>
#include <fstream>

#include "chart/trend_chart.h"
#include "gui/file_dialogs.h"
#include "gui/results_panel.h"
#include "io/results_table.h"
#include "support/long_results.h"
#include "support/temp_folder.h"

namespace {

class NoDialogs final : public tower::FileDialogs {
public:
    std::optional<QString> openFile(QWidget*, const QString&, const QString&) override {
        return std::nullopt;
    }
    std::optional<QString> saveFile(QWidget*, const QString&, const QString&) override {
        return std::nullopt;
    }
};

// Paints the widget now, as the screen would.
void Paint(QWidget& widget) {
    QCoreApplication::processEvents();
    widget.repaint();
}

void TrendChart100k(benchmark::State& state) {
    tower::test::TempFolder dir;
    const std::string path = dir.file("results.dat");
    tower::test::WriteLongResultsFile(path, 100'000);
    const tower::ResultsTable table = tower::ReadResultsTable(path);
    auto* chart = new QChart;
    QChartView view(chart);
    view.resize(500, 400);
    view.show();
    tower::FillTrendChart(*chart, table, tower::DefaultTrendColumns());
    Paint(view);
    for (auto _ : state) {
        tower::FillTrendChart(*chart, table, tower::DefaultTrendColumns());
        Paint(view);
    }
}
BENCHMARK(TrendChart100k)->Unit(benchmark::kMillisecond);

void Wait(tower::ResultsPanel& panel) {
    while (panel.reading()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    Paint(panel);
}

// A panel on screen beside a results file of 400,000 rows.
struct LongFilePanel {
    tower::test::TempFolder dir;
    std::string path = dir.file("results.dat");
    NoDialogs dialogs;
    tower::ResultsPanel panel{dialogs};
    LongFilePanel() {
        tower::test::WriteLongResultsFile(path, 400'000);
        panel.resize(500, 700);
        panel.show();
    }
};

void PanelFirstLoad400k(benchmark::State& state) {
    LongFilePanel p;
    for (auto _ : state) {
        p.panel.setResultsFile(QString::fromStdString(p.path));
        Wait(p.panel);
        state.PauseTiming();
        p.panel.setResultsFile({});
        state.ResumeTiming();
    }
}
BENCHMARK(PanelFirstLoad400k)->Unit(benchmark::kMillisecond)->Iterations(3);

void PanelRefresh400k(benchmark::State& state) {
    LongFilePanel p;
    p.panel.setResultsFile(QString::fromStdString(p.path));
    Wait(p.panel);
    long row = 400'000;
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream(p.path, std::ios::binary | std::ios::app)
            << tower::ResultsRowText(tower::test::LongResultsRow(row++));
        state.ResumeTiming();
        p.panel.refresh();
        Wait(p.panel);
    }
}
BENCHMARK(PanelRefresh400k)->Unit(benchmark::kMillisecond);

}  // namespace
