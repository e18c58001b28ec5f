/*
 * Tests for the main analysis window: its named controls with their captions and first states,
 * Load File and Save As driven through an injected ChosenPaths whose queued paths answer the file
 * dialogs, the non-modal conversion window, continuing a results file, and the window's width.
 * Each test calls TestApp first, before any widget is built. Message boxes are answered through
 * test::Script, whose done() and failures() show whether the expected box came and whether any
 * other box came. Where no path is queued, a dialog acts as cancelled, as the second Load File and
 * Save As clicks show.
 */
#include "gui/main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <fstream>
#include <sstream>

#include "gui/conversion_window.h"
#include "gui/results_panel.h"
#include "gui_test_support.h"
#include "io/results_file.h"

namespace tower {
namespace {

using test::ChosenPaths;
using test::TestApp;
using test::ReadFile;

// Looks a widget up by object name anywhere below the window and records a non-fatal failure
// naming it when absent; it still returns null, so callers guard with an if and the other checks
// still run.
template <class W>
W* Child(QWidget& window, const char* name) {
    W* child = window.findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

TEST(MainWindow, HasEveryControlWithItsCaptionAndInitialState) {
    // Called at the start of every test, before any widget of that test exists.
    TestApp();
    ImageFlattening window;
    EXPECT_EQ(window.objectName(), "ImageFlattening");
    EXPECT_EQ(window.windowTitle(), "Tower Analysis");

    struct Text {
        const char* name;
        const char* text;
    };
    // Texts are compared exactly, so the runs of spaces inside Label5 and the empty texts of the
    // two contrast labels are part of what is checked.
    for (const Text& t : {Text{"Label1", "Load Ascii PicoScan file"},
                          {"Label5", "Load Images from           to             steps of    "},
                          {"Label6", "Save output information to file"},
                          {"dfads", "ImageResolution"},
                          {"Label11", "Vertical Line"},
                          {"Label12", "Vertical Line"},
                          {"Label13", "Horizontal Line"},
                          {"Label14", "Horizontal Line"},
                          {"Label7", "Loop indicator:"},
                          {"Label8", "Last image analyzed"},
                          {"LoopIndictor", "000"},
                          {"LastImageAnalyzed", "000"},
                          {"InputImageContrastMax", ""},
                          {"InputImageContrastMin", ""}}) {
        if (auto* label = Child<QLabel>(window, t.name)) {
            EXPECT_EQ(label->text(), t.text) << t.name;
        }
    }
    // Only the loop indicator and the last-image label are checked for the 12-point bold font.
    for (const char* bold : {"LoopIndictor", "LastImageAnalyzed"}) {
        if (auto* label = Child<QLabel>(window, bold)) {
            EXPECT_EQ(label->font().pointSize(), 12);
            EXPECT_TRUE(label->font().bold());
        }
    }
    // The index boxes start as zero-padded three-digit text ("000"), while the step starts as "1"
    // and the resolution as "256".
    for (const Text& t : {Text{"InputFile", ""},
                          {"IndexStart", "000"},
                          {"IndexEnd", "000"},
                          {"IndexStep", "1"},
                          {"OutPutFile", ""},
                          {"ImageResolution", "256"}}) {
        if (auto* box = Child<QLineEdit>(window, t.name)) {
            EXPECT_EQ(box->text(), t.text) << t.name;
        }
    }
    // Every button, Stop Fitting included, is enabled before any run starts.
    for (const Text& t : {Text{"LoadData", "Load File"},
                          {"SaveAs", "Save As"},
                          {"StartFitting", "Start Fitting"},
                          {"StopFitting", "Stop Fitting"}}) {
        if (auto* button = Child<QPushButton>(window, t.name)) {
            EXPECT_EQ(button->text(), t.text) << t.name;
            EXPECT_TRUE(button->isEnabled()) << t.name;
        }
    }

    // ticked is the expected first check state, and inView is whether the box sits inside the
    // "View" group. The four pre-tilted, pre-flattened and save options lie outside it.
    struct Tick {
        const char* name;
        const char* caption;
        bool ticked;
        bool inView;
    };
    // A fatal assertion here, because the loop below dereferences view for every check box.
    auto* view = Child<QGroupBox>(window, "View");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->title(), "View");
    for (const Tick& t : {Tick{"PreTiltedYesNo", "AFM images are pre-tilted", false, false},
                          {"PreFlattenYesNo", "AFM Images are pre-flattened", false, false},
                          {"SaveTiltedData", "Save tilted data", false, false},
                          {"SaveFlattenData", "Save flatten data", false, false},
                          {"ShowInputGraph", "Input graph", true, true},
                          {"ShowWeight", "Weight Matrix", false, true},
                          {"ShowWeight2", "Weight2 Matrix", false, true},
                          {"ShowTiltedGraph", "Tilted graph", false, true},
                          {"ShowFlattenedGraph", "Flattened graph", true, true},
                          {"ShowVGOne", "Vertical graph 1", true, true},
                          {"ShowVGTwo", "Vertical graph 2", true, true},
                          {"ShowHGOne", "Horizontal graph 1", true, true},
                          {"ShowHGTwo", "Horizontal graph 2", true, true}}) {
        auto* box = Child<QCheckBox>(window, t.name);
        if (!box) continue;
        EXPECT_EQ(box->text(), t.caption) << t.name;
        EXPECT_EQ(box->isChecked(), t.ticked) << t.name;
        EXPECT_EQ(view->isAncestorOf(box), t.inView) << t.name;
    }

    auto* option1419 = Child<QRadioButton>(window, "Option1419");
    auto* option250 = Child<QRadioButton>(window, "Option250");
    ASSERT_TRUE(option1419 && option250);
    EXPECT_EQ(option1419->text(), "PicoScan 4.19");
    EXPECT_EQ(option250->text(), "PicoScan 5.0 (beta)");
    EXPECT_TRUE(option1419->isChecked());
    // Clicking the 5.0 button unticks 4.19, which shows the two radio buttons share one exclusive
    // group.
    option250->click();  // one group: the other goes off
    EXPECT_FALSE(option1419->isChecked());

    // The canvases at their nominal sizes; the overlays hidden and yellow.
    EXPECT_EQ(window.inputImage().raster().width(), 257);
    EXPECT_EQ(window.inputImage().raster().height(), 257);
    // Each of the four line overlays starts hidden and yellow (255, 255, 0).
    for (int i = 0; i < 4; ++i) {
        const LineOverlay& line = window.inputImage().overlays().overlay(i);
        EXPECT_FALSE(line.visible);
        EXPECT_EQ(line.colour, (Rgb{255, 255, 0}));
    }
    struct Size {
        const char* name;
        int w, h;
    };
    // The contrast strip is 33 by 257 and each of the four profile graphs is 321 by 113.
    for (const Size& s : {Size{"InputImageContrast", 33, 257},
                          {"VerticalGraph1", 321, 113},
                          {"VerticalGraph2", 321, 113},
                          {"HorizontalGraph1", 321, 113},
                          {"HorizontalGraph2", 321, 113}}) {
        if (auto* canvas = Child<CanvasWidget>(window, s.name)) {
            EXPECT_EQ(canvas->raster().width(), s.w) << s.name;
            EXPECT_EQ(canvas->raster().height(), s.h) << s.name;
        }
    }

    // The menu "File" (Alt+F) with "Get AFM Images".
    const auto menus = window.menuBar()->actions();
    // Asserted before first() is called, since first() on an empty list is not allowed.
    ASSERT_FALSE(menus.isEmpty());
    EXPECT_EQ(menus.first()->text(), "&File");
    auto* get = window.findChild<QAction*>("GetAFMImages");
    ASSERT_NE(get, nullptr);
    EXPECT_EQ(get->text(), "Get AFM Images");

    // The screenshot is taken after maximising, so it shows the window at full size.
    window.showMaximized();
    EXPECT_TRUE(window.isMaximized());
    test::Screenshot(window, "window-at-start");
}

TEST(MainWindow, LoadFileTakesSeriesNamesAndRefusesOthers) {
    TestApp();
    // The window takes ownership of the dialogs. The reference kept to them stays valid while the
    // window lives and lets the test queue paths and read the recorded filters.
    auto dialogs = std::make_unique<ChosenPaths>();
    ChosenPaths& chosen = *dialogs;
    ImageFlattening window(std::move(dialogs));
    window.show();
    auto* load = Child<QPushButton>(window, "LoadData");
    auto* input = Child<QLineEdit>(window, "InputFile");

    // Worked example: "/data/run1042.dat" splits into the base "/data/run1" and the extension
    // ".dat". The last three digits before the extension are the image index.
    chosen.open.push_back(QStringLiteral("/data/run1042.dat"));
    load->click();
    // filters records the filter string passed to each dialog, so back() is the one from this
    // click.
    EXPECT_EQ(chosen.filters.back(), "Data File (*.dat);;All files (*)");
    EXPECT_EQ(input->text(), "/data/run1042.dat");
    EXPECT_EQ(window.state().input.InputBaseName, "/data/run1");
    EXPECT_EQ(window.state().input.InputExtension, ".dat");

    // Cancelled: nothing changes.
    load->click();
    // The click before this one found no queued path, so the box and the series keep their earlier
    // values.
    EXPECT_EQ(input->text(), "/data/run1042.dat");

    // Refused with a message that says what a series name looks like.
    for (const char* bad : {"a.dat", "/data/img0a0.dat", "/data/img000dat", "/data/img000.d/t"}) {
        // Each name fails the series form in its own way: too short for an index, a letter in the
        // index, no dot before the extension, and a slash after the dot. Each is expected to bring
        // one message mentioning the three-digit index and to leave both the box and the stored
        // base name unchanged.
        chosen.open.push_back(QString::fromLatin1(bad));
        // A fresh Script for each iteration, so done() proves that this name's message appeared
        // and was acknowledged.
        test::Script script(window);
        script.acknowledge(QStringLiteral("three-digit image index"));
        load->click();
        EXPECT_TRUE(script.done()) << bad;
        EXPECT_TRUE(script.failures().empty()) << bad;
        EXPECT_EQ(input->text(), "/data/run1042.dat") << bad;
        EXPECT_EQ(window.state().input.InputBaseName, "/data/run1") << bad;
    }
}

TEST(MainWindow, SaveAsWritesTheHeaderAndACancelKeepsTheFirstFile) {
    TestApp();
    const auto dir = test::WorkDir("save-as");
    auto dialogs = std::make_unique<ChosenPaths>();
    ChosenPaths& chosen = *dialogs;
    ImageFlattening window(std::move(dialogs));
    window.show();
    auto* saveAs = Child<QPushButton>(window, "SaveAs");
    auto* output = Child<QLineEdit>(window, "OutPutFile");

    const auto results = dir / "results.dat";
    // The file starts with the header and an old row. After Save As only the header and CRLF
    // remain, so choosing a file empties it and writes the header again.
    std::ofstream(results) << std::string(kResultsHeader) << "\r\n 0 ,old row\r\n";
    chosen.save.push_back(QString::fromStdString(results.string()));
    saveAs->click();
    EXPECT_EQ(chosen.filters.back(), "Data File (*.dat);;All files (*)");
    EXPECT_EQ(ReadFile(results), std::string(kResultsHeader) + "\r\n");
    EXPECT_EQ(output->text().toStdString(), results.string());
    EXPECT_EQ(window.state().ResultsFileName, results.string());

    // The appended row survives the cancelled Save As, which shows that a cancel rewrites nothing.
    std::ofstream(results, std::ios::app) << "row\r\n";
    saveAs->click();  // cancelled
    EXPECT_EQ(ReadFile(results), std::string(kResultsHeader) + "\r\nrow\r\n");
    EXPECT_EQ(window.state().ResultsFileName, results.string());

    // A file that cannot be created: a message naming it, nothing changes.
    const std::string bad = (dir / "no-such-folder" / "r.dat").string();
    // The folder does not exist, so the file cannot be created. The expected message must contain
    // the path, chooseResultsFile must return false, and the earlier results file must stay
    // chosen.
    test::Script script(window);
    script.acknowledge(QString::fromStdString(bad));
    EXPECT_FALSE(window.chooseResultsFile(QString::fromStdString(bad)));
    EXPECT_TRUE(script.failures().empty());
    EXPECT_EQ(window.state().ResultsFileName, results.string());
}

TEST(MainWindow, GetAfmImagesOpensTheConversionWindowBesideIt) {
    TestApp();
    ImageFlattening window;
    window.show();
    window.findChild<QAction*>("GetAFMImages")->trigger();
    GetFiles* conversion = window.conversionWindow();
    ASSERT_NE(conversion, nullptr);
    EXPECT_TRUE(conversion->isVisible());
    EXPECT_FALSE(conversion->isModal());
    EXPECT_EQ(conversion->windowTitle(), "Get PicoScan XYZ files");
    // No modal widget is active while the conversion window is open, so the main window stays
    // usable.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // A second click brings the same window forward.
    window.findChild<QAction*>("GetAFMImages")->trigger();
    // Triggering the action again reuses the existing window instead of building a second one.
    EXPECT_EQ(window.conversionWindow(), conversion);
    conversion->close();
}

// The conversion window is a window of its own: closing the main window, by
// its frame or by Stop Fitting, leaves it open (the program ends with the
// last window).
TEST(MainWindow, ConversionWindowOutlivesTheClosedMainWindow) {
    TestApp();
    // The same checks run once for closing the window by its frame and once for Stop Fitting.
    for (const bool stopFitting : {false, true}) {
        SCOPED_TRACE(stopFitting ? "Stop Fitting" : "close");
        ImageFlattening window;
        window.show();
        window.findChild<QAction*>("GetAFMImages")->trigger();
        // QPointer turns null when the GetFiles object is deleted, which lets the test see whether
        // closing destroyed it.
        QPointer<GetFiles> conversion = window.conversionWindow();
        ASSERT_FALSE(conversion.isNull());
        EXPECT_TRUE(conversion->isWindow());
        // Having no parent widget, it is not among the children destroyed with the main window.
        EXPECT_EQ(conversion->parentWidget(), nullptr);
        if (stopFitting) {
            Child<QPushButton>(window, "StopFitting")->click();
        } else {
            window.close();
        }
        // Delivers pending deferred deletions, so anything deleteLater scheduled during the close
        // is gone before the checks.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(window.isVisible());
        ASSERT_FALSE(conversion.isNull());
        EXPECT_TRUE(conversion->isVisible());
        conversion->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // After its own close and the deletion flush the pointer is null, so the conversion window
        // is deleted once it closes.
        EXPECT_TRUE(conversion.isNull());
    }
}

// --results on an existing results file keeps its rows; only Save As empties.
TEST(MainWindow, ContinuingAResultsFileKeepsItsRows) {
    TestApp();
    const auto dir = test::WorkDir("continue");
    const auto results = dir / "results.dat";
    const std::string rows = std::string(kResultsHeader) + "\r\n 0 ,row\r\n";
    // Written in binary so the CRLF bytes land exactly as given, keeping the byte comparison below
    // exact on every platform.
    std::ofstream(results, std::ios::binary) << rows;
    ImageFlattening window;
    // Unlike Save As, continuing returns true and leaves the file's bytes, old row included,
    // untouched.
    EXPECT_TRUE(window.continueResultsFile(QString::fromStdString(results.string())));
    EXPECT_EQ(ReadFile(results), rows);
    EXPECT_EQ(window.state().ResultsFileName, results.string());
    EXPECT_EQ(Child<QLineEdit>(window, "OutPutFile")->text().toStdString(), results.string());
    // The results panel follows the file it continues.
    EXPECT_EQ(window.resultsPanel().resultsFile().toStdString(), results.string());
}

// Half of a 1920-pixel screen holds the window at the default font, with the
// results panel docked beside the map.
TEST(MainWindow, FitsInHalfOfAWideScreen) {
    TestApp();
    ImageFlattening window;
    window.show();
    // Processing events lets pending layout work finish before the size hints are read.
    QCoreApplication::processEvents();
    EXPECT_LE(window.minimumSizeHint().width(), 960);
    EXPECT_LE(window.minimumWidth(), 960);
    // After resizing to 960 pixels wide, the width must not exceed 960. A larger minimum would
    // force the window wider.
    window.resize(960, 700);
    QCoreApplication::processEvents();
    EXPECT_LE(window.width(), 960);
    test::Screenshot(window, "window-960");
}

}  // namespace
}  // namespace tower
