// The window on real AFM images (tests/realdata): wholly negative surfaces are
// drawn over their data range under Auto, with readable scale labels.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <filesystem>
#include <set>

#include "gui/main_window.h"
#include "gui/map_widget.h"
#include "gui/results_panel.h"
#include "gui_test_support.h"
#include "io/results_file.h"
#include "support/temp_folder.h"

namespace tower {
namespace {

using test::Script;

// folder is the subfolder of tests/realdata, resolution the text expected in ImageResolution,
// layoutButton the object name of the radio button expected checked, and screenshot both the
// screenshot name and the work folder name.
struct Case {
    const char* folder;
    const char* resolution;
    const char* layoutButton;
    const char* screenshot;
    bool alignRows;
};

TEST(RealImages, TheWindowDrawsANegativeSurfaceOverItsDataRange) {
    test::TestApp();
    // The two dna cases differ only in alignRows and screenshot name, so each alignment setting
    // gets its own folder and screenshot.
    for (const Case& c : {Case{"hsafm", "200", "Option1419", "real-movie-frame", false},
                          Case{"dna", "512", "Option250", "real-dna", false},
                          Case{"dna", "512", "Option250", "real-dna-aligned", true}}) {
        SCOPED_TRACE(c.folder);
        const auto dir = test::WorkDir(c.screenshot);
        ImageFlattening window;
        // The window is sized before show() so each screenshot and grabbed map has the same
        // geometry.
        window.resize(1280, 860);
        window.show();
        const auto input =
            std::filesystem::path(TOWER_SOURCE_DIR) / "tests/realdata" / c.folder / "img000.dat";
        ASSERT_TRUE(window.chooseInputFile(QString::fromStdString(input.string())));
        ASSERT_TRUE(window.chooseResultsFile(QString::fromStdString((dir / "r.dat").string())));
        // Load File found the side and the header layout.
        EXPECT_EQ(window.findChild<QLineEdit*>("ImageResolution")->text(), c.resolution);
        EXPECT_TRUE(window.findChild<QRadioButton*>(c.layoutButton)->isChecked());
        EXPECT_TRUE(window.findChild<QAction*>("ColourRangeAuto")->isChecked());
        window.findChild<QCheckBox*>("AlignRows")->setChecked(c.alignRows);
        window.findChild<QLineEdit*>("IndexEnd")->setText("000");  // the first image alone

        QString maxLabel, minLabel;
        std::set<QRgb> colours;
        Script script(window);
        // This runs when fitting opens a modal dialog, which is the moment the map and its labels
        // are drawn. It samples every fourth pixel in both directions, so a map of 400 by 400
        // gives about 10,000 samples.
        script.onModal([&](QWidget* modal) {
            test::Screenshot(window, c.screenshot);
            maxLabel = window.findChild<QLabel*>("InputImageContrastMax")->text();
            minLabel = window.findChild<QLabel*>("InputImageContrastMin")->text();
            const QImage map = window.inputImage().grab().toImage();
            for (int y = 0; y < map.height(); y += 4)
                for (int x = 0; x < map.width(); x += 4) colours.insert(map.pixel(x, y));
            qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Yes)->click();  // skip it
        });
        // Clicking starts fitting; the dialog it raises is answered by the script above.
        window.findChild<QPushButton*>("StartFitting")->click();
        // done() confirms the modal callback actually ran, so the checks below read values it
        // filled in.
        EXPECT_TRUE(script.done());
        // Both ends negative and short; the map shows far more than black.
        EXPECT_TRUE(maxLabel.startsWith('-')) << maxLabel.toStdString();
        EXPECT_TRUE(minLabel.startsWith('-')) << minLabel.toStdString();
        // At most seven characters, for example "-12.345".
        EXPECT_LE(maxLabel.size(), 7) << maxLabel.toStdString();
        // More than ten distinct sampled colours means the surface is not drawn as one flat shade.
        EXPECT_GT(colours.size(), 10u);
    }
}

// A warning about a row marks its cell in the results panel, the reason in
// its tooltip; the file keeps its bytes.
TEST(RealImages, AWarnedCellIsMarkedWithItsReason) {
    test::TestApp();
    const auto dir = test::WorkDir("warned-cell");
    ImageFlattening window;
    ResultsPanel& panel = window.resultsPanel();
    const auto results = dir / "results.dat";
    ASSERT_TRUE(window.chooseResultsFile(QString::fromStdString(results.string())));
    // Two rows, with file numbers 0 and 1, become rows 0 and 1 of the panel.
    for (double index : {0.0, 1.0}) {
        ResultsRow row;
        row.fileNumber = index;
        row.volume = 1;
        AppendResultsRow(results.string(), row);
    }
    // The bytes are taken before the warning is marked and compared at the end, so marking changes
    // only the panel and not the file.
    const std::string bytes = test::ReadFile(results);
    panel.markWarning(1, "Average_Width", "empty: no left edge");
    // The warning given for "Average_Width" is expected in column 10 of row 1.
    EXPECT_EQ(panel.warningAt(1, 10), "empty: no left edge");
    // Row 0 was not marked, so its cell has no warning.
    EXPECT_TRUE(panel.warningAt(0, 10).isEmpty());
    EXPECT_TRUE(panel.tableView()
                    .model()
                    ->index(1, 10)
                    .data(Qt::ToolTipRole)
                    .toString()
                    .contains("no left edge"));
    EXPECT_EQ(test::ReadFile(results), bytes);
}

}  // namespace
}  // namespace tower
