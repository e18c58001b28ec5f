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

#include "gui/file_dialogs.h"
#include "gui/results_panel.h"
#include "gui/trend_chart.h"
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

void PanelFirstLoad400k(benchmark::State& state) {
    tower::test::TempFolder dir;
    const std::string path = dir.file("results.dat");
    tower::test::WriteLongResultsFile(path, 400'000);
    NoDialogs dialogs;
    tower::ResultsPanel panel(dialogs);
    panel.resize(500, 700);
    panel.show();
    for (auto _ : state) {
        panel.setResultsFile(QString::fromStdString(path));
        Wait(panel);
        state.PauseTiming();
        panel.setResultsFile({});
        state.ResumeTiming();
    }
}
BENCHMARK(PanelFirstLoad400k)->Unit(benchmark::kMillisecond)->Iterations(3);

void PanelRefresh400k(benchmark::State& state) {
    tower::test::TempFolder dir;
    const std::string path = dir.file("results.dat");
    tower::test::WriteLongResultsFile(path, 400'000);
    NoDialogs dialogs;
    tower::ResultsPanel panel(dialogs);
    panel.resize(500, 700);
    panel.show();
    panel.setResultsFile(QString::fromStdString(path));
    Wait(panel);
    long row = 400'000;
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream(path, std::ios::binary | std::ios::app)
            << tower::ResultsRowText(tower::test::LongResultsRow(row++));
        state.ResumeTiming();
        panel.refresh();
        Wait(panel);
    }
}
BENCHMARK(PanelRefresh400k)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
