// The window's help for daily work: the results panel, settings found in
// the chosen file, the question about missing files, remembered settings,
// shortcuts, tooltips and a map that stays put.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QChart>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGroupBox>
#include <QLabel>
#include <QLegendMarker>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTableView>
#include <QThread>

#include "gui/main_window.h"
#include "gui/pointer_readout.h"
#include "gui/results_panel.h"
#include "gui_test_support.h"
#include "io/results_file.h"
#include "testdata/sample_series.h"

namespace tower {
namespace {

using test::ChosenPaths;
using test::Script;

QString Q(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// Processes events until `done` holds or `ms` have passed.
template <class F>
bool WaitFor(F done, int ms = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return done();
}

ResultsRow Row(double index, std::optional<double> increase) {
    ResultsRow row;
    row.fileNumber = index;
    row.volume = 2e-7;
    row.volumeIncrease = increase;
    row.heightIncrease = 3 * index;
    return row;
}

TEST(ResultsPanel, FollowsTheResultsFileAndExportsItsChart) {
    test::TestApp();
    const auto dir = test::WorkDir("results-panel");
    ChosenPaths dialogs;
    ResultsPanel panel(dialogs);
    panel.resize(500, 600);
    panel.show();
    const auto results = dir / "results.dat";
    WriteResultsHeader(results.string());
    panel.setResultsFile(Q(results));
    EXPECT_EQ(panel.tableView().model()->rowCount(), 0);
    EXPECT_EQ(panel.tableView().model()->columnCount(), 14);

    // Rows appended by someone else appear without being asked for; the
    // empty cell stays empty.
    AppendResultsRow(results.string(), Row(0, 0));
    AppendResultsRow(results.string(), Row(1, std::nullopt));
    ASSERT_TRUE(WaitFor([&] { return panel.tableView().model()->rowCount() == 2; }));
    EXPECT_EQ(panel.tableView().model()->index(1, 0).data().toString(), "1");
    EXPECT_EQ(panel.tableView().model()->index(1, 4).data().toString(), "");
    EXPECT_EQ(panel.tableView().model()->index(1, 7).data().toString(), "3");
    // Two default columns, both in %, on one axis; the first one breaks at its
    // gap. The legend names them with their unit.
    const QString legend = panel.findChild<QLabel*>("ChartLegend")->text();
    EXPECT_TRUE(legend.contains("%_Vol_Increase&nbsp;(%)")) << legend.toStdString();
    EXPECT_TRUE(legend.contains("%_Height_Increase&nbsp;(%)")) << legend.toStdString();
    const QList<QAbstractAxis*> yAxes = panel.chart().axes(Qt::Vertical);
    EXPECT_EQ(std::count_if(yAxes.begin(), yAxes.end(), [](auto* a) { return a->isVisible(); }),
              1);
    // The axis labels read as numbers, none cut down to "...", however low
    // the panel's chart is: the y axis (-0.15 to 3.15) shows its 2.
    const auto labels = [&] {
        QStringList texts;
        for (QGraphicsItem* item : panel.chart().scene()->items())
            if (auto* text = dynamic_cast<QGraphicsTextItem*>(item); text && text->isVisible())
                texts << text->toPlainText();
        return texts;
    };
    EXPECT_TRUE(WaitFor([&] { return labels().contains("2") && !labels().contains("..."); }))
        << labels().join(" | ").toStdString();

    // A row caught half-written is neither shown cut nor called broken.
    {
        std::ofstream out(results, std::ios::binary | std::ios::app);
        out << "2, 2E-07";
    }
    panel.refresh();
    EXPECT_EQ(panel.tableView().model()->rowCount(), 2);
    EXPECT_TRUE(panel.problem().isEmpty()) << panel.problem().toStdString();

    // A new results file in its place (Save As again) starts empty.
    WriteResultsHeader(results.string());
    ASSERT_TRUE(WaitFor([&] { return panel.tableView().model()->rowCount() == 0; }));
    AppendResultsRow(results.string(), Row(5, 1));
    ASSERT_TRUE(WaitFor([&] { return panel.tableView().model()->rowCount() == 1; }));

    // A file that is not a results table is named, not shown half: a row
    // that is not one of ours, and rows without the header (none taken for
    // the column names).
    {
        std::ofstream out(dir / "bad.dat", std::ios::binary);
        out << kResultsHeader << "\r\n1,2,3\r\n";
    }
    panel.setResultsFile(Q(dir / "bad.dat"));
    EXPECT_TRUE(panel.problem().contains("bad.dat line 2")) << panel.problem().toStdString();
    EXPECT_EQ(panel.tableView().model()->rowCount(), 0);
    {
        std::ofstream out(dir / "headless.dat", std::ios::binary);
        out << ResultsRowText(Row(1, 2)) << ResultsRowText(Row(2, 3));
    }
    panel.setResultsFile(Q(dir / "headless.dat"));
    EXPECT_TRUE(panel.problem().contains("headless.dat does not start with the results header"))
        << panel.problem().toStdString();
    EXPECT_EQ(panel.tableView().model()->rowCount(), 0);
    EXPECT_EQ(panel.tableView().model()->columnCount(), 0);
    panel.setResultsFile(Q(results));
    EXPECT_TRUE(panel.problem().isEmpty());

    // Export: by the name's ending; a name without one becomes a PNG.
    panel.setChartColumns({"Volume"});
    dialogs.save = {Q(dir / "chart.svg"), Q(dir / "chart"), std::nullopt};
    panel.exportChart();
    panel.exportChart();
    panel.exportChart();  // cancelled
    EXPECT_TRUE(test::ReadFile(dir / "chart.svg").find("Volume") != std::string::npos);
    EXPECT_EQ(test::ReadFile(dir / "chart.png").substr(1, 3), "PNG");
    QCoreApplication::processEvents();
    test::Screenshot(panel, "results-panel-export");
}

// Load File fills resolution, layout and range from the files; the user can
// still change them.
TEST(DailyWork, LoadFileFillsWhatTheFilesTell) {
    test::TestApp();
    const auto dir = test::WorkDir("load-fills");
    SampleSeriesOptions options;
    options.n = 64;
    options.count = 4;
    options.layout = HeaderLayout::PicoScan50;
    WriteSampleSeries(dir.string(), "img", ".dat", options);
    ImageFlattening window;
    ASSERT_TRUE(window.chooseInputFile(Q(dir / "img002.dat")));
    auto text = [&](const char* name) {
        return window.findChild<QLineEdit*>(QString::fromLatin1(name))->text();
    };
    EXPECT_EQ(text("ImageResolution"), "64");
    EXPECT_EQ(text("IndexStart"), "000");
    EXPECT_EQ(text("IndexEnd"), "003");
    EXPECT_EQ(text("IndexStep"), "1");
    EXPECT_TRUE(window.findChild<QRadioButton*>("Option250")->isChecked());

    // A gap ends the range; a file that tells nothing leaves the boxes.
    std::filesystem::remove(dir / "img001.dat");
    {
        std::ofstream out(dir / "odd005.dat");
        out << "not an export\n";
    }
    window.findChild<QLineEdit*>("ImageResolution")->setText("128");
    ASSERT_TRUE(window.chooseInputFile(Q(dir / "img003.dat")));
    EXPECT_EQ(text("IndexStart"), "002");
    EXPECT_EQ(text("IndexEnd"), "003");
    ASSERT_TRUE(window.chooseInputFile(Q(dir / "odd005.dat")));
    EXPECT_EQ(text("ImageResolution"), "64");
    EXPECT_EQ(text("IndexStart"), "005");
    EXPECT_EQ(text("IndexEnd"), "005");
}

TEST(DailyWork, MissingFilesAreNamedBeforeTheRunAndNoKeepsItFromStarting) {
    test::TestApp();
    const auto dir = test::WorkDir("missing-files");
    SampleSeriesOptions options;
    options.count = 1;
    WriteSampleSeries(dir.string(), "img", ".dat", options);
    ImageFlattening window;
    window.show();
    ASSERT_TRUE(window.chooseInputFile(Q(dir / "img000.dat")));
    ASSERT_TRUE(window.chooseResultsFile(Q(dir / "results.dat")));
    window.findChild<QLineEdit*>("IndexEnd")->setText("007");
    window.findChild<QLineEdit*>("IndexStep")->setText("3");
    Script script(window);
    script.choose("img003.dat and img006.dat are missing.", "Stop");
    window.findChild<QPushButton*>("StartFitting")->click();
    EXPECT_TRUE(script.failures().empty());
    EXPECT_TRUE(script.done());
    EXPECT_FALSE(window.lastOutcome().has_value());
    EXPECT_EQ(test::ReadFile(dir / "results.dat"), std::string(kResultsHeader) + "\r\n");
}

// Everything the window remembers comes back at the next start; the stage
// switches do not, and without settings nothing is remembered.
TEST(DailyWork, SettingsComeBackAfterARestart) {
    test::TestApp();
    const auto dir = test::WorkDir("settings");
    SampleSeriesOptions options;
    options.n = 32;
    options.count = 2;
    WriteSampleSeries(dir.string(), "img", ".dat", options);
    const QString ini = Q(dir / "settings.ini");
    {
        auto dialogs = std::make_unique<ChosenPaths>();
        ImageFlattening window(std::move(dialogs));
        EXPECT_FALSE(window.useSettings(std::make_unique<QSettings>(ini, QSettings::IniFormat)));
        window.resize(1500, 900);
        window.show();
        ASSERT_TRUE(window.chooseInputFile(Q(dir / "img001.dat")));
        ASSERT_TRUE(window.chooseResultsFile(Q(dir / "results.dat")));
        window.findChild<QRadioButton*>("Option250")->setChecked(true);
        window.findChild<QLineEdit*>("IndexStep")->setText("2");
        window.findChild<QCheckBox*>("ShowWeight")->setChecked(true);
        window.findChild<QCheckBox*>("ShowVGTwo")->setChecked(false);
        window.findChild<QCheckBox*>("PreTiltedYesNo")->setChecked(true);
        window.findChild<QCheckBox*>("AlignRows")->setChecked(true);
        window.findChild<QAction*>("ColourRangeDataRange")->trigger();
        window.resultsPanel().setChartColumns({"Volume"});
        window.close();
    }
    auto* dialogs = new ChosenPaths;
    ImageFlattening window{std::unique_ptr<FileDialogs>(dialogs)};
    EXPECT_TRUE(window.useSettings(std::make_unique<QSettings>(ini, QSettings::IniFormat)));
    EXPECT_EQ(window.size(), QSize(1500, 900));
    EXPECT_TRUE(window.findChild<QRadioButton*>("Option250")->isChecked());
    EXPECT_EQ(window.findChild<QLineEdit*>("IndexStep")->text(), "2");
    EXPECT_TRUE(window.findChild<QCheckBox*>("ShowWeight")->isChecked());
    EXPECT_FALSE(window.findChild<QCheckBox*>("ShowVGTwo")->isChecked());
    EXPECT_FALSE(window.findChild<QCheckBox*>("PreTiltedYesNo")->isChecked());
    // A setting of the run starts unticked; how maps are coloured is remembered.
    EXPECT_FALSE(window.findChild<QCheckBox*>("AlignRows")->isChecked());
    EXPECT_TRUE(window.findChild<QAction*>("ColourRangeDataRange")->isChecked());
    EXPECT_FALSE(window.findChild<QAction*>("ColourRangeAuto")->isChecked());
    EXPECT_EQ(window.resultsPanel().chartColumns(), QStringList({"Volume"}));
    // The dialogs open where the last files were chosen.
    window.findChild<QAction*>("LoadFileAction")->trigger();
    window.findChild<QAction*>("SaveAsAction")->trigger();
    EXPECT_EQ(dialogs->folders, QStringList({Q(dir), Q(dir)}));
    // The recent series opens again from the menu.
    const QList<QAction*> recent = window.findChild<QMenu*>("RecentSeries")->actions();
    ASSERT_EQ(recent.size(), 1);
    EXPECT_EQ(recent.front()->text(), Q(dir / "img001.dat"));
    recent.front()->trigger();
    EXPECT_EQ(window.findChild<QLineEdit*>("InputFile")->text(), Q(dir / "img001.dat"));
}

TEST(DailyWork, ShortcutsMenusAndATooltipOnEveryControl) {
    test::TestApp();
    ImageFlattening window;
    auto shortcut = [&](const char* name) {
        return window.findChild<QAction*>(QString::fromLatin1(name))->shortcut();
    };
    EXPECT_EQ(shortcut("LoadFileAction"), QKeySequence(Qt::CTRL | Qt::Key_O));
    EXPECT_EQ(shortcut("SaveAsAction"), QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_EQ(shortcut("QuitAction"), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_EQ(window.findChild<QPushButton*>("StartFitting")->shortcut(), QKeySequence(Qt::Key_F5));
    QStringList file;
    for (QAction* a : window.findChild<QMenu*>("File")->actions())
        if (!a->isSeparator()) file << a->text();
    EXPECT_EQ(file, QStringList({"Load File…", "Save As…", "Continue Results…", "Recent Series",
                                 "Recent Results", "Get AFM Images", "Quit"}));
    EXPECT_NE(window.findChild<QAction*>("AboutAction"), nullptr);

    QStringList bare;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                             dynamic_cast<CanvasWidget*>(w);
        // Qt's own parts (dock and table corner buttons) are not ours to explain.
        const bool ours = !w->objectName().isEmpty() && !w->objectName().startsWith("qt_");
        if (control && ours && w->isVisibleTo(&window) && w->toolTip().isEmpty())
            bare << w->objectName() + " " + w->metaObject()->className();
    }
    EXPECT_TRUE(bare.isEmpty()) << bare.join(", ").toStdString();
}

TEST(DailyWork, LongerScaleValuesDoNotMoveTheMap) {
    test::TestApp();
    ImageFlattening window;
    window.resize(1280, 860);
    window.show();
    auto* max = window.findChild<QLabel*>("InputImageContrastMax");
    max->setText("166");
    QCoreApplication::processEvents();
    const QRect before = window.inputImage().geometry();
    max->setText("512.671875");
    window.findChild<QLabel*>("InputImageContrastMin")->setText("-12.25");
    QCoreApplication::processEvents();
    EXPECT_EQ(window.inputImage().geometry(), before);
}

// The grid point under the pointer: canvas units rounded to grid indices,
// lengths from the scan size, the height only on the grid.
TEST(PointerReadout, NamesThePointUnderThePointer) {
    test::TestApp();
    PointerReadout readout;
    HeightMatrix heights(4);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y) heights(x, y) = 10 * x + y + 0.5;
    readout.setGrid(heights, 2500);
    EXPECT_EQ(readout.textAt({1.4, 2.6}), "x 1 px = 0.25 µm   y 3 px = 0.75 µm   height 13.5 Å");
    EXPECT_EQ(readout.textAt({3.6, 0}), "x 4 px = 1 µm   y 0 px = 0 µm");
    readout.pointAt(QPointF(0, 0));
    EXPECT_EQ(readout.text(), "x 0 px = 0 µm   y 0 px = 0 µm   height 0.5 Å");
    EXPECT_FALSE(readout.isHidden());
    readout.pointAt(std::nullopt);
    EXPECT_EQ(readout.text(), "");
    EXPECT_TRUE(readout.isHidden());  // its room goes back to the prompt
    readout.clearGrid();  // a weight mask on the map, no scan size yet
    EXPECT_EQ(readout.textAt({1, 1}), "x 1 px   y 1 px");
}

}  // namespace
}  // namespace tower
