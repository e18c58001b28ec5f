// Whole runs through the real window: mouse events on the map, message boxes
// answered as a person would, the corner window, Stop, failures.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <ctime>

#include "app/batch_run.h"
#include "app/map_press.h"
#include "app/replay_host.h"
#include "display/selection.h"
#include "gui/qt_text.h"
#include "gui/corner_window.h"
#include "gui/main_window.h"
#include "gui/results_panel.h"
#include "gui_test_support.h"
#include "io/results_file.h"
#include "io/session_file.h"
#include "testdata/sample_series.h"

namespace tower {
namespace {

using test::Drag;
using test::Script;

QString Q(std::string_view text) {
    return FromView(text);
}

// One image of the sample series (index 0, N = 256) in its own folder, and a
// window with the series and a results file chosen.
struct Bench {
    std::filesystem::path dir;
    std::filesystem::path results;
    std::unique_ptr<ImageFlattening> window;
    std::vector<QString> captions;

    explicit Bench(const std::string& name, int images = 1) {
        test::TestApp();
        dir = test::WorkDir(name);
        SampleSeriesOptions options;
        options.count = images;
        std::filesystem::create_directories(dir / "series");
        WriteSampleSeries((dir / "series").string(), "img", ".dat", options);
        results = dir / "results.dat";
        window = std::make_unique<ImageFlattening>();
        window->resize(1280, 860);
        window->show();
        EXPECT_TRUE(window->chooseInputFile(Q((dir / "series" / "img000.dat").string())));
        EXPECT_TRUE(window->chooseResultsFile(Q(results.string())));
        QObject::connect(window.get(), &QWidget::windowTitleChanged,
                         [this](const QString& title) { captions.push_back(title); });
    }

    template <class W>
    W& child(const char* name) {
        W* widget = window->findChild<W*>(QString::fromLatin1(name));
        if (!widget) throw std::runtime_error(name);
        return *widget;
    }
    MapWidget& map() { return window->inputImage(); }
    bool sawCaption(const char* caption) const {
        return std::find(captions.begin(), captions.end(), QString::fromLatin1(caption)) !=
               captions.end();
    }
    std::vector<std::string> rows() const {
        std::vector<std::string> lines;
        std::istringstream text(test::ReadFile(results));
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        return lines;
    }
};

// Answers a selection prompt, drags, and confirms with Yes.
void BoxStep(Script& script, MapWidget& map, std::string_view prompt, QPointF from, QPointF to) {
    script.answer(Q(prompt), QMessageBox::Ok, Q(kSelectAreaTitle))
        .act([&map, from, to] { Drag(map, from, to); })
        .answer(Q(kConfirmPrompt), QMessageBox::Yes, Q(kConfirmTitle));
}

// The geometry of the sample series: reference lines in the flat bands, low
// areas on the substrate, the tower boxed twice, a roughness area.
// The tower is boxed first over `tower`, then over `again`.
struct TowerBoxes {
    QPointF from{90, 90}, to{166, 166};
    QPointF againFrom{114, 116}, againTo{142, 140};
};

void AnalyseSampleImage(Script& script, Bench& bench, TowerBoxes tower = {}) {
    MapWidget& map = bench.map();
    script.answer(QStringLiteral("Skip image?"), QMessageBox::No,
                  QStringLiteral("Select fourth area"));
    const double lines[4] = {20, 70, 186, 236};
    for (int k = 0; k < 4; ++k) {
        script.answer(Q(kLinePrompts[k]), QMessageBox::Ok, Q(kLineTitles[k]));
        if (k == 0) {
            script.act([&bench] { test::Screenshot(*bench.window, "stage-1-input-map"); });
            // Read at the next step that needs it: the weight map is drawn.
            script.act([&bench] { bench.child<QCheckBox>("ShowWeight").setChecked(true); });
        }
        // Line mode reads the press row, whatever the release does.
        script.act([&map, y = lines[k]] { Drag(map, {100, y}, {140, y + 30}); });
    }
    // A first low area redrawn after No.
    script.answer(Q(kLowAreaPrompt), QMessageBox::Ok)
        .act([&map] {
            Drag(map, {5, 5}, {9, 9});
        })
        .answer(Q(kConfirmPrompt), QMessageBox::No)
        .act([&map] {
            Drag(map, {20, 20}, {80, 70});
        })
        .answer(Q(kConfirmPrompt), QMessageBox::Yes);
    BoxStep(script, map, kLowAreaPrompt, {176, 186}, {236, 236});
    script.onModal([&bench](QWidget* modal) {
        test::Screenshot(*bench.window, "stage-2-flattened-with-profiles");
        auto* box = qobject_cast<QMessageBox*>(modal);
        box->button(QMessageBox::Ok)->click();
    });
    script.act([&map, tower] {
              Drag(map, tower.from, tower.to);
          })
        .answer(Q(kConfirmPrompt), QMessageBox::Yes);
    script.act([&bench] { test::Screenshot(*bench.window, "stage-3-tower-map"); });
    BoxStep(script, map, kTowerPrompt, tower.againFrom, tower.againTo);
    BoxStep(script, map, kRoughnessPrompt, {30, 180}, {60, 200});
    script.onModal([](QWidget* modal) {
        auto* corner = dynamic_cast<RMSCornerReference*>(modal);
        if (!corner) return;  // leaves the script unfinished: the test fails
        EXPECT_EQ(corner->windowTitle(), "RMS Corner Reference");
        corner->findChild<QRadioButton*>("TopLeft")->click();
        corner->findChild<QPushButton*>("Apply")->click();
    });
}

// The same session replayed without a window, as tower-batch does it.
std::vector<std::string> ReplayRows(const std::filesystem::path& sessionPath,
                                    const std::filesystem::path& results) {
    const ReplayResult replay =
        ReplaySession(ReadSession(sessionPath.string()), sessionPath.string(), results.string());
    EXPECT_EQ(replay.outcome.end, RunEnd::Completed) << replay.outcome.message;
    std::vector<std::string> lines;
    std::istringstream text(test::ReadFile(results));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}

TEST(WindowRun, AnalysesAnImageAsTheReplayOfItsSessionDoes) {
    Bench bench("whole-image");
    Script script(*bench.window);
    AnalyseSampleImage(script, bench);
    bench.child<QPushButton>("StartFitting").click();

    EXPECT_TRUE(script.failures().empty()) << script.failures().front().toStdString();
    EXPECT_TRUE(script.done());
    ASSERT_TRUE(bench.window->lastOutcome());
    EXPECT_EQ(bench.window->lastOutcome()->end, RunEnd::Completed)
        << bench.window->lastOutcome()->message;
    EXPECT_EQ(bench.window->windowTitle(), "Done!!!");
    EXPECT_TRUE(bench.child<QPushButton>("StartFitting").isEnabled());
    EXPECT_EQ(bench.child<QLabel>("LoopIndictor").text(), "0");
    EXPECT_EQ(bench.child<QLabel>("LastImageAnalyzed").text(), "0");
    // The check box ticked during the first line's wait took effect.
    EXPECT_TRUE(bench.sawCaption("Plotting Weight Matrix"));
    test::Screenshot(*bench.window, "stage-4-done");

    // The window's mouse units are the canvas units: what the run recorded
    // is what was dragged, and the corner is the one applied.
    const auto sessionPath = SessionFileNameFor(bench.results.string());
    const Session session = ReadSession(sessionPath);
    ASSERT_EQ(session.runs.size(), 1u);
    ASSERT_EQ(session.runs[0].images.size(), 1u);
    const SessionImage& image = session.runs[0].images[0];
    EXPECT_EQ(session.runs[0].canvas, (std::array<double, 2>{257, 257}));
    EXPECT_EQ(image.selections,
              (StoredSelections{{Ask::ReferenceLine, {20, 70, 186, 236}},
                                {Ask::LowArea, {20, 20, 80, 70, 176, 186, 236, 236}},
                                {Ask::TowerBox, {90, 90, 166, 166}},
                                {Ask::TowerBoxAgain, {114, 116, 142, 140}},
                                {Ask::RoughnessArea, {30, 180, 60, 200}}}));
    EXPECT_EQ(image.corner, "Top Left");
    EXPECT_EQ(bench.window->state().selection.CornerChoice, "Top Left");

    const std::vector<std::string> rows = bench.rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows, ReplayRows(sessionPath, bench.dir / "replayed.dat"));
}

// A tower box on bare substrate: the row is written as it stands, and what
// means nothing is marked in the results panel and told in the status bar.
TEST(WindowRun, ValuesThatMeanNothingAreMarkedAndTold) {
    Bench bench("warned-row");
    Script script(*bench.window);
    AnalyseSampleImage(script, bench, {{20, 20}, {80, 70}, {30, 30}, {60, 60}});
    bench.child<QPushButton>("StartFitting").click();
    ASSERT_TRUE(script.done());
    ASSERT_EQ(bench.window->lastOutcome()->end, RunEnd::Completed)
        << bench.window->lastOutcome()->message;
    const QString status = bench.window->statusBar()->currentMessage();
    EXPECT_TRUE(status.startsWith(QStringLiteral("Done. ⚠ "))) << status.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("Image 0: "))) << status.toStdString();
    int marked = 0;
    const ResultsPanel& panel = bench.window->resultsPanel();
    for (int column = 0; column < 14; ++column) marked += !panel.warningAt(0, column).isEmpty();
    EXPECT_GE(marked, 1);
    EXPECT_EQ(bench.rows().size(), 2u);
}

// Two Starts into one results file, as a person works: image 0 with the corner
// applied, then a run that starts after image 0, whose click places the
// roughness area of the first run against that corner. The window's session
// holds both runs and rebuilds the whole file.
TEST(WindowRun, ARunAfterImageZeroTakesTheEarlierCornerAndTheSessionRebuildsBoth) {
    Bench bench("two-runs", 2);
    // Load File found both images; the first run takes image 0 alone.
    bench.child<QLineEdit>("IndexEnd").setText("000");
    Script first(*bench.window);
    AnalyseSampleImage(first, bench);
    bench.child<QPushButton>("StartFitting").click();
    ASSERT_TRUE(first.done());
    ASSERT_EQ(bench.window->lastOutcome()->end, RunEnd::Completed);

    bench.child<QLineEdit>("IndexStart").setText("001");
    bench.child<QLineEdit>("IndexEnd").setText("001");
    MapWidget& map = bench.map();
    Script second(*bench.window);
    second.answer(QStringLiteral("Skip image?"), QMessageBox::No);
    const double lines[4] = {20, 70, 186, 236};
    for (int k = 0; k < 4; ++k) {
        second.answer(Q(kLinePrompts[k]), QMessageBox::Ok).act([&map, y = lines[k]] {
            test::Click(map, {100, y});
        });
    }
    BoxStep(second, map, kLowAreaPrompt, {20, 20}, {80, 70});
    BoxStep(second, map, kLowAreaPrompt, {176, 186}, {236, 236});
    BoxStep(second, map, kTowerPrompt, {90, 90}, {166, 166});
    BoxStep(second, map, kTowerPrompt, {114, 116}, {142, 140});
    second.answer(QStringLiteral("Click the Top Left corner for RMS analysis"), QMessageBox::Ok)
        .act([&map] {
            test::Click(map, {30, 180});
        })
        .answer(Q(kConfirmPrompt), QMessageBox::Yes);
    bench.child<QPushButton>("StartFitting").click();
    EXPECT_TRUE(second.failures().empty()) << second.failures().front().toStdString();
    EXPECT_TRUE(second.done());
    EXPECT_EQ(bench.window->lastOutcome()->end, RunEnd::Completed)
        << bench.window->lastOutcome()->message;

    const auto sessionPath = SessionFileNameFor(bench.results.string());
    const Session session = ReadSession(sessionPath);
    ASSERT_EQ(session.runs.size(), 2u);
    EXPECT_EQ(session.runs[1].inherited, (InheritedState{30, 20, "Top Left", {}}));
    EXPECT_EQ(session.runs[1].images.at(0).selections.at(Ask::RoughnessClick),
              (std::vector<double>{30, 180}));
    const std::vector<std::string> rows = bench.rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows, ReplayRows(sessionPath, bench.dir / "replayed.dat"));
}

// Two runs into one results file with a restart between them: the first
// is stopped on image 1 (Stop closes the window), the second window is
// started on the same results file (as --results does) and analyses image 0
// again. The session beside the file holds both runs, and its replay gives
// the window's file byte for byte.
TEST(WindowRun, ARestartWithTheResultsFileAddsToItsSession) {
    Bench bench("restart", 2);
    bench.child<QLineEdit>("IndexEnd").setText("001");
    {
        Script script(*bench.window);
        AnalyseSampleImage(script, bench);
        script.answer(QStringLiteral("Skip image?"), QMessageBox::No)
            .answer(Q(kLinePrompts[0]), QMessageBox::Ok)
            .act([&bench] { bench.child<QPushButton>("StopFitting").click(); });
        bench.child<QPushButton>("StartFitting").click();
        EXPECT_TRUE(script.done());
        ASSERT_EQ(bench.window->lastOutcome()->end, RunEnd::Stopped);
    }

    // The program started again on the same results file.
    bench.window = std::make_unique<ImageFlattening>();
    ImageFlattening& again = *bench.window;
    again.resize(1280, 860);
    again.show();
    ASSERT_TRUE(again.chooseInputFile(Q((bench.dir / "series" / "img000.dat").string())));
    ASSERT_TRUE(again.continueResultsFile(Q(bench.results.string())));
    // The window goes on after the last image of the record; this run goes back.
    EXPECT_EQ(bench.child<QLineEdit>("IndexStart").text(), "001");
    bench.child<QLineEdit>("IndexStart").setText("000");
    bench.child<QLineEdit>("IndexEnd").setText("000");
    {
        Script script(again);
        AnalyseSampleImage(script, bench);
        bench.child<QPushButton>("StartFitting").click();
        EXPECT_TRUE(script.failures().empty()) << script.failures().front().toStdString();
        EXPECT_TRUE(script.done());
        ASSERT_EQ(again.lastOutcome()->end, RunEnd::Completed) << again.lastOutcome()->message;
    }

    const auto sessionPath = SessionFileNameFor(bench.results.string());
    const Session session = ReadSession(sessionPath);
    ASSERT_EQ(session.runs.size(), 2u);
    EXPECT_EQ(session.runs[0].end, RecordedEnd::Stopped);
    EXPECT_EQ(session.runs[0].images.size(), 1u);
    EXPECT_EQ(session.runs[1].end, RecordedEnd::Completed);
    const std::string written = test::ReadFile(bench.results);
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 3);  // header and two rows
    const auto replayed = bench.dir / "replayed.dat";
    const ReplayResult replay = ReplaySession(session, sessionPath, replayed.string());
    ASSERT_EQ(replay.outcome.end, RunEnd::Completed) << replay.outcome.message;
    EXPECT_EQ(test::ReadFile(replayed), written);
}

TEST(WindowRun, WaitsWithoutBurningCpuAndStopEndsTheRunWithoutARow) {
    Bench bench("stop-while-waiting");
    Script script(*bench.window);
    double cpuSeconds = -1;
    script.answer(QStringLiteral("Skip image?"), QMessageBox::No)
        .answer(Q(kLinePrompts[0]), QMessageBox::Cancel)  // Cancel still waits for the line
        .act([&] {
            // A second of waiting for the mouse.
            const std::clock_t before = std::clock();
            QElapsedTimer wall;
            wall.start();
            QEventLoop pause;
            QTimer::singleShot(1000, &pause, &QEventLoop::quit);
            pause.exec();
            cpuSeconds = double(std::clock() - before) / CLOCKS_PER_SEC * 1000 / wall.elapsed();
            EXPECT_TRUE(bench.window->running());
            EXPECT_FALSE(bench.child<QPushButton>("StartFitting").isEnabled());
            EXPECT_EQ(bench.window->statusBar()->currentMessage(),
                      "Image 0 (1 of 1) — place the four reference lines: reference line 1 of 4");
            bench.child<QPushButton>("StopFitting").click();
        });
    bench.child<QPushButton>("StartFitting").click();

    EXPECT_TRUE(script.failures().empty());
    EXPECT_TRUE(script.done());
    EXPECT_EQ(bench.window->lastOutcome()->end, RunEnd::Stopped);
    EXPECT_FALSE(bench.window->isVisible());
    EXPECT_EQ(bench.rows(), std::vector<std::string>{std::string(kResultsHeader) + "\r"});
    // The wait sleeps: a few percent of one core at most (the script's own
    // polling timer included).
    EXPECT_GE(cpuSeconds, 0);
    EXPECT_LT(cpuSeconds, 0.10);
}

TEST(WindowRun, TheMapHasOneUnitPerGridIndexAtEveryResolution) {
    test::TestApp();
    const auto dir = test::WorkDir("resolution-64");
    std::filesystem::create_directories(dir / "series");
    SampleSeriesOptions options;
    options.n = 64;
    options.count = 1;
    WriteSampleSeries((dir / "series").string(), "img", ".dat", options);
    ImageFlattening window;
    window.show();
    ASSERT_TRUE(window.chooseInputFile(Q((dir / "series" / "img000.dat").string())));
    ASSERT_TRUE(window.chooseResultsFile(Q((dir / "results.dat").string())));
    window.findChild<QLineEdit*>("ImageResolution")->setText("64");
    Script script(window);
    script.answer(QStringLiteral("Skip image?"), QMessageBox::Yes);
    window.findChild<QPushButton*>("StartFitting")->click();
    EXPECT_TRUE(script.done());
    EXPECT_EQ(window.lastOutcome()->end, RunEnd::Completed);
    EXPECT_EQ(window.inputImage().raster().width(), 65);
    EXPECT_EQ(window.inputImage().raster().height(), 65);
}

// Where the window takes a press on the map: over the map shown, even at its
// smallest, where the pixel on the far edge stands for a point past the last
// unit. The check of a session's presses takes every such press. A drag's
// end follows the pointer off the map, wherever the held button takes it.
TEST(WindowRun, PressesLandWhereASessionsCheckTakesThemAndEndsAnywhere) {
    Bench bench("press-reach");
    MapWidget& map = bench.map();
    map.resize(kMapMinimumSide, kMapMinimumSide);
    ASSERT_EQ(map.width(), kMapMinimumSide);
    const std::array<double, 2> canvas{257, 257};
    ASSERT_EQ(map.canvasWidth(), canvas[0]);
    const SelectionState& s = bench.window->state().selection;
    const QRectF shown = map.imageRect();
    const QPointF off(400, 400);
    for (const QPointF at : {shown.topLeft(), shown.bottomRight()}) {
        test::SendMouse(map, QEvent::MouseButtonPress, at, Qt::LeftButton);
        EXPECT_TRUE(PressOnMap(s.StartX, s.StartY, canvas)) << s.StartX << ", " << s.StartY;
        test::SendMouse(map, QEvent::MouseMove, at + off, Qt::LeftButton);
        test::SendMouse(map, QEvent::MouseButtonRelease, at + off, Qt::NoButton);
        EXPECT_FALSE(PressOnMap(s.EndX, s.EndY, canvas)) << s.EndX << ", " << s.EndY;
    }
    EXPECT_GT(s.StartX, canvas[0]);  // the far edge's pixel on a map shown small
    // Just past the map shown, a press is not taken.
    const float last = s.StartX;
    test::SendMouse(map, QEvent::MouseButtonPress, shown.bottomRight() + QPointF(0.01, 0),
                    Qt::LeftButton);
    EXPECT_EQ(s.StartX, last);
}

TEST(WindowRun, AFailureIsShownAndTheWindowStaysUsable) {
    Bench bench("broken-image");
    // Index 001 is an empty file: the run fails on reading it.
    std::ofstream(bench.dir / "series" / "img001.dat").flush();
    bench.child<QLineEdit>("IndexStart").setText("001");
    bench.child<QLineEdit>("IndexEnd").setText("001");
    Script script(*bench.window);
    script.acknowledge(QStringLiteral("img001.dat"));
    bench.child<QPushButton>("StartFitting").click();
    EXPECT_TRUE(script.failures().empty());
    EXPECT_TRUE(script.done());
    EXPECT_EQ(bench.window->lastOutcome()->end, RunEnd::Failed);
    EXPECT_TRUE(bench.window->isVisible());
    EXPECT_TRUE(bench.child<QPushButton>("StartFitting").isEnabled());

    // A new run on an image that exists.
    bench.child<QLineEdit>("IndexStart").setText("000");
    bench.child<QLineEdit>("IndexEnd").setText("000");
    Script again(*bench.window);
    again.answer(QStringLiteral("Skip image?"), QMessageBox::Yes);
    bench.child<QPushButton>("StartFitting").click();
    EXPECT_TRUE(again.done());
    EXPECT_EQ(bench.window->lastOutcome()->end, RunEnd::Completed);
    EXPECT_EQ(bench.window->windowTitle(), "Done!!!");
}

}  // namespace
}  // namespace tower
