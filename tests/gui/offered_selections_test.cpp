// Marking a series with fewer gestures: the previous image's selections
// offered in place and taken with Enter, the count in the status bar, and
// Backspace taking back a reference line.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QThread>

#include "app/batch_run.h"
#include "app/replay_host.h"
#include "display/selection.h"
#include "gui/corner_window.h"
#include "gui/main_window.h"
#include "gui/offering_prompter.h"
#include "gui/qt_text.h"
#include "gui/results_panel.h"
#include "gui_test_support.h"
#include "io/session_file.h"
#include "testdata/sample_series.h"

namespace tower {
namespace {

using test::Drag;
using test::Script;

QString Q(std::string_view text) {
    return FromView(text);
}

// The showcase sample series of `images` images with the window on it.
struct Marking {
    std::filesystem::path dir, results;
    test::ChosenPaths* dialogs = new test::ChosenPaths;  // owned by the window
    std::unique_ptr<ImageFlattening> window;
    std::vector<QString> statuses;  // status-bar messages while the run waits

    Marking(const std::string& name, int images) {
        test::TestApp();
        dir = test::WorkDir(name);
        SampleSeriesOptions options;
        options.profile = SampleProfile::Showcase;
        options.count = images;
        WriteSampleSeries(dir.string(), "img", ".dat", options);
        results = dir / "results.dat";
        window = std::make_unique<ImageFlattening>(std::unique_ptr<FileDialogs>(dialogs));
        window->resize(1600, 900);
        window->show();
        QApplication::setActiveWindow(window.get());
        EXPECT_TRUE(window->chooseInputFile(QString::fromStdString((dir / "img000.dat").string())));
        EXPECT_TRUE(window->chooseResultsFile(QString::fromStdString(results.string())));
    }
    MapWidget& map() { return window->inputImage(); }
    QString status() const { return window->statusBar()->currentMessage(); }
    // A picture for docs/ with the file boxes showing names, not this
    // machine's folders (the boxes are only read by Load File and Save As).
    void picture(const std::string& name) {
        auto* input = window->findChild<QLineEdit*>("InputFile");
        auto* output = window->findChild<QLineEdit*>("OutPutFile");
        const QString in = input->text(), out = output->text();
        input->setText("…/img000.dat");
        output->setText("…/results.dat");
        test::Screenshot(*window, name);
        input->setText(in);
        output->setText(out);
    }
    // Enter and Backspace pressed while the run waits for the mouse, as the
    // keyboard delivers them to the window. A window manager gives the
    // activation back to the window when a message box closes; the offscreen
    // platform leaves that to the test.
    void press(Qt::Key key) { press(QKeyCombination(key)); }
    void press(QKeyCombination keys) {
        QApplication::setActiveWindow(window.get());
        QTest::keyClick(window.get(), keys.key(), keys.keyboardModifiers());
    }
    void enter() { press(Qt::Key_Return); }
    void backspace() { press(Qt::Key_Backspace); }
    std::vector<std::string> rows() const {
        std::vector<std::string> lines;
        std::istringstream text(test::ReadFile(results));
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        return lines;
    }
};

void Box(Script& script, MapWidget& map, std::string_view prompt, QPointF from, QPointF to) {
    script.answer(Q(prompt), QMessageBox::Ok)
        .act([&map, from, to] { Drag(map, from, to); })
        .answer(Q(kConfirmPrompt), QMessageBox::Yes);
}

// Image 0 of the showcase by hand after its four lines (in the bare bands
// above and below the tower): low areas, the wide tower boxed with some
// substrate and then on its top, the roughness area and its corner.
void Roughness(Script& script, MapWidget& map) {
    Box(script, map, kRoughnessPrompt, {30, 180}, {60, 200});
    script.onModal([](QWidget* modal) {
        auto* corner = dynamic_cast<RMSCornerReference*>(modal);
        if (!corner) return;  // leaves the script unfinished: the test fails
        corner->findChild<QRadioButton*>("TopLeft")->click();
        corner->findChild<QPushButton*>("Apply")->click();
    });
}

void AfterTheLines(Script& script, MapWidget& map) {
    Box(script, map, kLowAreaPrompt, {20, 20}, {80, 70});
    Box(script, map, kLowAreaPrompt, {176, 186}, {236, 236});
    Box(script, map, kTowerPrompt, {30, 80}, {226, 176});
    Box(script, map, kTowerPrompt, {80, 116}, {176, 140});
    Roughness(script, map);
}

void FirstImage(Script& script, MapWidget& map) {
    script.answer("Skip image?", QMessageBox::No);
    const double lines[4] = {20, 70, 186, 236};
    for (int k = 0; k < 4; ++k) {
        script.answer(Q(kLinePrompts[k]), QMessageBox::Ok).act([&map, y = lines[k]] {
            test::Click(map, {100, y});
        });
    }
    AfterTheLines(script, map);
}

// Every selection of a later image taken with Enter. Image 1 makes the
// picture of an offered low area; image 2 the picture of the window in the
// README: the flattened map with its profile marks, the four graphs, the
// tower box offered and the panel holding the rows of images 0 and 1.
void OfferedImage(Script& script, Marking& m, int image) {
    const bool screenshot = image == 1;
    script.answer("Skip image?", QMessageBox::No);
    for (int k = 0; k < 4; ++k) {
        script.answer(Q(kLinePrompts[k]), QMessageBox::Ok);
        if (k == 1) {
            script.act([&m] { m.statuses.push_back(m.status()); });
        }
        script.act([&m] { m.enter(); });
    }
    auto offered = [&](const QString& prompt, bool record) {
        script.answer(prompt, QMessageBox::Ok);
        if (record) {
            script.act([&m, screenshot] {
                m.statuses.push_back(m.status());
                EXPECT_TRUE(m.window->offering().offerShown());
                if (screenshot) m.picture("offered-selection");
            });
        }
        script.act([&m] { m.enter(); }).answer(Q(kConfirmPrompt), QMessageBox::Yes);
    };
    offered(Q(kLowAreaPrompt), true);
    offered(Q(kLowAreaPrompt), false);
    if (image == 2) {
        // Taken while the prompt is up, before the offer covers the marks.
        script
            .onModal([&m](QWidget* modal) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                if (!box || box->text() != Q(kTowerPrompt)) return;  // the test fails
                EXPECT_EQ(m.window->resultsPanel().tableView().model()->rowCount(), 2);
                m.picture("window");
                box->button(QMessageBox::Ok)->click();
            })
            .act([&m] { m.enter(); })
            .answer(Q(kConfirmPrompt), QMessageBox::Yes);
    } else {
        offered(Q(kTowerPrompt), false);
    }
    offered(Q(kTowerPrompt), false);
    // Image 0 dragged its roughness area; a click of the same kind is first
    // made on image 1.
    if (screenshot) {
        script.answer("Click the Top Left corner for RMS analysis", QMessageBox::Ok)
            .act([&m] {
                test::Click(m.map(), {30, 180});
            })
            .answer(Q(kConfirmPrompt), QMessageBox::Yes);
    } else {
        offered("Click the Top Left corner for RMS analysis", false);
    }
}

std::vector<std::string> Replayed(const std::string& sessionPath,
                                  const std::filesystem::path& results) {
    const ReplayResult replay =
        ReplaySession(ReadSession(sessionPath), sessionPath, results.string());
    EXPECT_EQ(replay.outcome.end, RunEnd::Completed) << replay.outcome.message;
    std::vector<std::string> lines;
    std::istringstream text(test::ReadFile(results));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}

// Starts the run `script` marks, checks that it ran to its end and that its
// session replays to the window's rows, and returns image 0's recorded entry.
SessionImage RunAndReplay(Marking& m, const Script& script) {
    m.window->findChild<QPushButton*>("StartFitting")->click();
    EXPECT_TRUE(script.failures().empty())
        << (script.failures().empty() ? std::string() : script.failures().front().toStdString());
    EXPECT_TRUE(script.done());
    EXPECT_EQ(m.window->lastOutcome()->end, RunEnd::Completed) << m.window->lastOutcome()->message;
    const std::string sessionPath = SessionFileNameFor(m.results.string());
    EXPECT_EQ(m.rows(), Replayed(sessionPath, m.dir / "replayed.dat"));
    return ReadSession(sessionPath).runs.at(0).images.at(0);
}

TEST(OfferedSelections, EnterTakesThePreviousImagesSelectionsAndTheReplayAgrees) {
    Marking m("offered-three", 3);
    ASSERT_EQ(m.window->findChild<QLineEdit*>("IndexEnd")->text(), "002");
    Script script(*m.window);
    FirstImage(script, m.map());
    OfferedImage(script, m, 1);
    OfferedImage(script, m, 2);
    m.window->findChild<QPushButton*>("StartFitting")->click();
    ASSERT_TRUE(script.failures().empty()) << script.failures().front().toStdString();
    EXPECT_TRUE(script.done());
    ASSERT_EQ(m.window->lastOutcome()->end, RunEnd::Completed) << m.window->lastOutcome()->message;

    ASSERT_EQ(m.statuses.size(), 4u);
    EXPECT_TRUE(m.statuses[0].contains("reference line 2 of 4")) << m.statuses[0].toStdString();
    EXPECT_TRUE(m.statuses[1].contains("low area 1 of 2")) << m.statuses[1].toStdString();
    EXPECT_TRUE(m.statuses[1].contains("Enter"));

    // Taken selections are recorded as the gestures they repeat.
    const std::string sessionPath = SessionFileNameFor(m.results.string());
    const Session session = ReadSession(sessionPath);
    ASSERT_EQ(session.runs.size(), 1u);
    const auto& images = session.runs[0].images;
    ASSERT_EQ(images.size(), 3u);
    for (std::size_t i = 1; i < 3; ++i) {
        for (Ask kind : {Ask::ReferenceLine, Ask::LowArea, Ask::TowerBox, Ask::TowerBoxAgain})
            EXPECT_EQ(images[i].selections.at(kind), images[0].selections.at(kind));
    }
    EXPECT_EQ(images[2].selections.at(Ask::RoughnessClick),
              images[1].selections.at(Ask::RoughnessClick));

    const std::vector<std::string> rows = m.rows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows, Replayed(sessionPath, m.dir / "replayed.dat"));
    QCoreApplication::processEvents();
    EXPECT_EQ(m.window->resultsPanel().tableView().model()->rowCount(), 3);
    m.picture("offered-run-done");
    // The README picture of the panel, its dock widened as a user would.
    auto* dock = qobject_cast<QDockWidget*>(m.window->resultsPanel().parentWidget());
    ASSERT_NE(dock, nullptr);
    m.window->resizeDocks({dock}, {520}, Qt::Horizontal);
    QCoreApplication::processEvents();
    test::Screenshot(m.window->resultsPanel(), "results-panel");
}

// Backspace while the third line is awaited wipes the second and asks for it
// again, while the second low area is awaited the first, while the tower box
// is awaited again the tower box (its picture of the tower and its scale go
// with it); the kept selections are the ones drawn last and the session
// replays to the same row. Without the switch nothing is offered, and the first of a stage
// has nothing to take back.
TEST(OfferedSelections, BackspaceTakesBackTheSelectionBefore) {
    Marking m("take-back", 1);
    m.window->findChild<QAction*>("OfferPreviousSelections")->setChecked(false);
    MapWidget& map = m.map();
    Script script(*m.window);
    script.answer("Skip image?", QMessageBox::No)
        .answer(Q(kLinePrompts[0]), QMessageBox::Ok)
        .act([&m] {
            EXPECT_FALSE(m.window->offering().takeBack());
            EXPECT_FALSE(m.window->offering().offerShown());
        })
        .act([&map] {
            test::Click(map, {100, 20});
        })
        .answer(Q(kLinePrompts[1]), QMessageBox::Ok)
        .act([&map] {
            test::Click(map, {100, 70});
        })
        .answer(Q(kLinePrompts[2]), QMessageBox::Ok)
        .act([&m] {
            EXPECT_EQ(m.map().raster().pixel(128, 70), kRed);
            m.backspace();
        })
        .answer(Q(kLinePrompts[1]), QMessageBox::Ok)
        .act([&m, &map] {
            EXPECT_NE(m.map().raster().pixel(128, 70), kRed);  // wiped
            EXPECT_EQ(m.map().raster().pixel(128, 20), kRed);  // kept
            test::Click(map, {100, 75});
        })
        .answer(Q(kLinePrompts[2]), QMessageBox::Ok)
        .act([&map] {
            test::Click(map, {100, 186});
        })
        .answer(Q(kLinePrompts[3]), QMessageBox::Ok)
        .act([&map] {
            test::Click(map, {100, 236});
        });
    std::vector<uint32_t> beforeTower;
    QString scaleBeforeTower;
    auto scale = [&m] {
        return m.window->findChild<QLabel*>("InputImageContrastMax")->text() + " / " +
               m.window->findChild<QLabel*>("InputImageContrastMin")->text();
    };
    Box(script, map, kLowAreaPrompt, {20, 20}, {80, 70});
    script.answer(Q(kLowAreaPrompt), QMessageBox::Ok).act([&m] {
        EXPECT_TRUE(m.status().contains("Backspace takes back the first low area"));
        m.backspace();
    });
    Box(script, map, kLowAreaPrompt, {24, 22}, {84, 72});
    Box(script, map, kLowAreaPrompt, {176, 186}, {236, 236});
    script.answer(Q(kTowerPrompt), QMessageBox::Ok).act([&] {
        EXPECT_FALSE(m.window->offering().takeBack());
        beforeTower = m.map().raster().savePixels();
        scaleBeforeTower = scale();
    });
    script.act([&map] {
              Drag(map, {34, 84}, {222, 172});
          })
        .answer(Q(kConfirmPrompt), QMessageBox::Yes)
        .answer(Q(kTowerPrompt), QMessageBox::Ok)
        .act([&] {
            EXPECT_NE(m.map().raster().savePixels(), beforeTower);  // the tower drawn
            EXPECT_NE(scale(), scaleBeforeTower);                   // on its own scale
            m.backspace();
            EXPECT_EQ(m.map().raster().savePixels(), beforeTower);
            EXPECT_EQ(scale(), scaleBeforeTower);  // the map's scale goes back with it
        });
    Box(script, map, kTowerPrompt, {30, 80}, {226, 176});
    Box(script, map, kTowerPrompt, {80, 116}, {176, 140});
    Roughness(script, map);
    const SessionImage image = RunAndReplay(m, script);
    using Values = std::vector<double>;
    EXPECT_EQ(image.selections.at(Ask::ReferenceLine), (Values{20, 75, 186, 236}));
    EXPECT_EQ(image.selections.at(Ask::LowArea), (Values{24, 22, 84, 72, 176, 186, 236, 236}));
    EXPECT_EQ(image.selections.at(Ask::TowerBox), (Values{30, 80, 226, 176}));
}

// Backspace crosses stages: at the first low area it takes back the fourth
// line (the red line wiped, the third kept), at the roughness area the tower
// box for the heights (the tower map as it was before it). The record holds
// the lines and boxes drawn last and replays to the same row.
TEST(OfferedSelections, BackspaceTakesBackAcrossStages) {
    Marking m("take-back-stages", 1);
    m.window->findChild<QAction*>("OfferPreviousSelections")->setChecked(false);
    MapWidget& map = m.map();
    Script script(*m.window);
    script.answer("Skip image?", QMessageBox::No);
    const double lines[4] = {20, 70, 186, 240};
    for (int k = 0; k < 4; ++k) {
        script.answer(Q(kLinePrompts[k]), QMessageBox::Ok).act([&map, y = lines[k]] {
            test::Click(map, {100, y});
        });
    }
    script.answer(Q(kLowAreaPrompt), QMessageBox::Ok)
        .act([&m] {
            EXPECT_TRUE(m.status().contains("Backspace takes back reference line 4 of 4"))
                << m.status().toStdString();
            EXPECT_EQ(m.map().raster().pixel(128, 240), kRed);
            m.backspace();
        })
        .answer(Q(kLinePrompts[3]), QMessageBox::Ok)
        .act([&m, &map] {
            EXPECT_NE(m.map().raster().pixel(128, 240), kRed);  // wiped
            EXPECT_EQ(m.map().raster().pixel(128, 186), kRed);  // kept
            test::Click(map, {100, 236});
        });
    Box(script, map, kLowAreaPrompt, {20, 20}, {80, 70});
    Box(script, map, kLowAreaPrompt, {176, 186}, {236, 236});
    Box(script, map, kTowerPrompt, {30, 80}, {226, 176});
    std::vector<uint32_t> towerMap;
    script.answer(Q(kTowerPrompt), QMessageBox::Ok)
        .act([&] { towerMap = m.map().raster().savePixels(); })
        .act([&map] {
            Drag(map, {70, 110}, {186, 146});
        })
        .answer(Q(kConfirmPrompt), QMessageBox::Yes)
        .answer(Q(kRoughnessPrompt), QMessageBox::Ok)
        .act([&] {
            EXPECT_TRUE(m.status().contains("Backspace takes back the tower box for the heights"))
                << m.status().toStdString();
            m.backspace();
            EXPECT_EQ(m.map().raster().savePixels(), towerMap);
        });
    Box(script, map, kTowerPrompt, {80, 116}, {176, 140});
    Roughness(script, map);
    const SessionImage image = RunAndReplay(m, script);
    using Values = std::vector<double>;
    EXPECT_EQ(image.selections.at(Ask::ReferenceLine), (Values{20, 70, 186, 236}));
    EXPECT_EQ(image.selections.at(Ask::TowerBoxAgain), (Values{80, 116, 176, 140}));
}

// Rewrites image `index` of the series in `dir` with its content moved by
// (dx, dy) pixels, the edge rows and columns repeated: the sample drifted.
void Drift(const std::filesystem::path& dir, int index, int dx, int dy) {
    SampleSeriesOptions options;
    options.profile = SampleProfile::Showcase;
    options.count = 6;
    const std::string text = SampleImageText(options, index);
    const std::vector<uint16_t> raw = SampleRawValues(options, index);
    const int n = options.n;
    // The header is everything before the N x N value lines.
    std::size_t end = text.size();
    for (int lines = 0; lines <= n * n; --end)
        if (text[end - 1] == '\n') ++lines;
    std::string out = text.substr(0, end + 1);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const int sx = std::clamp(x - dx, 0, n - 1), sy = std::clamp(y - dy, 0, n - 1);
            out += std::to_string(raw[static_cast<std::size_t>(sy) * n + sx]) + "\r\n";
        }
    }
    test::WriteFile(dir / (std::string("img00") + std::to_string(index) + ".dat"), out);
}

// A 6-image series whose tower grows and whose sample drifts by (+3, -2)
// after image 3: image 0 by hand, images 1 to 5 with "Accept the image"
// (Ctrl+Enter at the skip question). Accept stops where the user must look:
// the tower box that had to grow on one image, the tower box moved with the
// sample on image 4. The
// gestures are counted, and the rows equal the replay of the record.
TEST(OfferedSelections, AcceptTheImageFollowsADriftingGrowingSeries) {
    Marking m("accept-image", 6);
    for (int i = 4; i < 6; ++i) Drift(m.dir, i, 3, -2);
    MapWidget& map = m.map();
    Script script(*m.window);
    // Image 0 by hand; the tower box leaves 10 pixels above and below the
    // tower's half-height edge.
    script.answer("Skip image?", QMessageBox::No);
    const double lines[4] = {20, 70, 186, 236};
    for (int k = 0; k < 4; ++k) {
        script.answer(Q(kLinePrompts[k]), QMessageBox::Ok).act([&map, y = lines[k]] {
            test::Click(map, {100, y});
        });
    }
    Box(script, map, kLowAreaPrompt, {20, 20}, {80, 70});
    Box(script, map, kLowAreaPrompt, {176, 186}, {236, 236});
    Box(script, map, kTowerPrompt, {30, 92}, {226, 164});
    Box(script, map, kTowerPrompt, {80, 116}, {176, 140});
    Roughness(script, map);

    int gestures = 0;
    std::vector<int> perImage;
    std::vector<std::pair<int, QString>> stops;  // image, the prompt Accept stopped at
    auto ctrlEnter = [&gestures](QWidget* modal) {
        ++gestures;
        QTest::keyClick(modal, Qt::Key_Return, Qt::ControlModifier);
    };
    for (int image = 1; image < 6; ++image) {
        script.onModal([&](QWidget* modal) {
            perImage.push_back(gestures);
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box || box->text() != "Skip image?") return;  // the test fails
            ctrlEnter(modal);
        });
        if (image == 3 || image == 4) {
            // Stopped at the tower box: OK, look at the offer, take it with
            // Enter, Yes, and accept the rest at the next prompt.
            script.onModal([&, image](QWidget* modal) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                stops.emplace_back(image, box ? box->text() : QString());
                ++gestures;
                if (box && box->button(QMessageBox::Ok)) box->button(QMessageBox::Ok)->click();
            });
            script.act([&, image] {
                m.statuses.push_back(m.status());
                EXPECT_TRUE(m.window->offering().offerShown()) << image;
                if (image == 4) m.picture("accepted-image");
                ++gestures;
                m.enter();
            });
            script.onModal([&](QWidget* modal) {
                ++gestures;
                auto* box = qobject_cast<QMessageBox*>(modal);
                if (box && box->button(QMessageBox::Yes)) box->button(QMessageBox::Yes)->click();
            });
            script.onModal(ctrlEnter);
        }
    }
    m.window->findChild<QPushButton*>("StartFitting")->click();
    perImage.push_back(gestures);
    ASSERT_TRUE(script.failures().empty()) << script.failures().front().toStdString();
    EXPECT_TRUE(script.done());
    ASSERT_EQ(m.window->lastOutcome()->end, RunEnd::Completed) << m.window->lastOutcome()->message;

    // Where Accept stopped, and the gestures each later image cost.
    ASSERT_EQ(stops.size(), 2u);
    EXPECT_EQ(stops[0], std::make_pair(3, Q(kTowerPrompt)));
    EXPECT_EQ(stops[1], std::make_pair(4, Q(kTowerPrompt)));
    ASSERT_EQ(m.statuses.size(), 2u);
    EXPECT_TRUE(m.statuses[0].contains("the tower box grew")) << m.statuses[0].toStdString();
    EXPECT_TRUE(m.statuses[1].contains("offers moved by (+3, \u22122) px"))
        << m.statuses[1].toStdString();
    ASSERT_EQ(perImage.size(), 6u);
    const std::vector<int> cost = {perImage[1] - perImage[0], perImage[2] - perImage[1],
                                   perImage[3] - perImage[2], perImage[4] - perImage[3],
                                   perImage[5] - perImage[4]};
    // An aligned image is one keystroke; the roughness area dragged on image 0
    // is offered on image 1 as the click that places it again.
    EXPECT_EQ(cost, (std::vector<int>{1, 1, 5, 5, 1}));

    // The grown and the moved boxes are what the record holds, and the replay
    // of the record gives the same rows.
    const std::string sessionPath = SessionFileNameFor(m.results.string());
    const Session session = ReadSession(sessionPath);
    const auto& images = session.runs.at(0).images;
    ASSERT_EQ(images.size(), 6u);
    auto linesOf = [&](int i) { return images[i].selections.at(Ask::ReferenceLine); };
    auto tower = [&](int i) { return images[i].selections.at(Ask::TowerBox); };
    EXPECT_EQ(linesOf(3), linesOf(0));  // no drift yet
    EXPECT_EQ(tower(4)[0], tower(3)[0] + 3);
    EXPECT_EQ(tower(4)[1], tower(3)[1] - 2);
    EXPECT_EQ(linesOf(4)[0], linesOf(0)[0] - 2);
    EXPECT_EQ(linesOf(5), linesOf(4));
    const std::vector<std::string> rows = m.rows();
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows, Replayed(sessionPath, m.dir / "replayed.dat"));
}

// During a run the files and the settings it read at its start cannot be
// changed: Load File, Save As and Recent Series are disabled in the menu, on
// the buttons and by their shortcuts, the range and resolution boxes are
// read only, "Align scan lines" is disabled, and the status bar says why;
// all come back when it ends.
// Switching offers off takes a shown offer off the map at once, and Enter no
// longer takes it. The record still rebuilds the file.
TEST(OfferedSelections, ARunLocksItsFilesAndSwitchingOffersOffWithdrawsTheOffer) {
    Marking m("run-locks", 2);
    ASSERT_TRUE(m.window->chooseInputFile(QString::fromStdString((m.dir / "img001.dat").string())));
    ASSERT_TRUE(m.window->chooseInputFile(QString::fromStdString((m.dir / "img000.dat").string())));
    auto* offers = m.window->findChild<QAction*>("OfferPreviousSelections");
    auto* recent = m.window->findChild<QMenu*>("RecentSeries");
    const QStringList fileChoices = {"LoadFileAction", "SaveAsAction", "ContinueResultsAction"};
    const QStringList buttons = {"LoadData", "SaveAs"};
    const QStringList boxes = {"ImageResolution", "IndexStart", "IndexEnd", "IndexStep"};
    auto locked = [&](bool expected) {
        for (const QString& name : fileChoices)
            EXPECT_EQ(m.window->findChild<QAction*>(name)->isEnabled(), !expected)
                << name.toStdString();
        for (const QString& name : buttons)
            EXPECT_EQ(m.window->findChild<QPushButton*>(name)->isEnabled(), !expected)
                << name.toStdString();
        for (const QString& name : boxes)
            EXPECT_EQ(m.window->findChild<QLineEdit*>(name)->isReadOnly(), expected)
                << name.toStdString();
        EXPECT_EQ(recent->isEnabled(), !expected);
        // Read once at the start, unlike the stage switches read per image.
        EXPECT_EQ(m.window->findChild<QCheckBox*>("AlignRows")->isEnabled(), !expected);
        EXPECT_TRUE(m.window->findChild<QCheckBox*>("PreTiltedYesNo")->isEnabled());
        EXPECT_EQ(m.window->findChild<QLabel*>("RunLockNote")->isVisible(), expected);
    };
    locked(false);

    MapWidget& map = m.map();
    Script script(*m.window);
    FirstImage(script, map);
    script.answer("Skip image?", QMessageBox::No)
        .answer(Q(kLinePrompts[0]), QMessageBox::Ok)
        .act([&] {
            locked(true);
            m.press(Qt::CTRL | Qt::Key_O);
            m.press(Qt::CTRL | Qt::Key_S);
            EXPECT_TRUE(m.dialogs->filters.empty());  // no file dialog was opened
            EXPECT_FALSE(
                m.window->chooseInputFile(QString::fromStdString((m.dir / "img001.dat").string())));
            EXPECT_FALSE(m.window->chooseResultsFile(
                QString::fromStdString((m.dir / "other.dat").string())));
            EXPECT_TRUE(m.status().contains("waits until the run ends"))
                << m.status().toStdString();
            EXPECT_FALSE(std::filesystem::exists(m.dir / "other.dat"));

            EXPECT_TRUE(m.window->offering().offerShown());
            EXPECT_EQ(m.map().overlays().overlay(0).colour, (Rgb{0, 190, 255}));
            offers->setChecked(false);
            EXPECT_FALSE(m.window->offering().offerShown());
            const LineOverlay left = m.map().overlays().overlay(0);
            EXPECT_FALSE(left.visible && left.colour == (Rgb{0, 190, 255}));
            m.enter();  // takes nothing: the line is still awaited
        })
        .act([&map] {
            test::Click(map, {100, 20});
        });
    const double lines[3] = {70, 186, 236};
    for (int k = 1; k < 4; ++k) {
        script.answer(Q(kLinePrompts[k]), QMessageBox::Ok).act([&map, y = lines[k - 1]] {
            test::Click(map, {100, y});
        });
    }
    Box(script, map, kLowAreaPrompt, {20, 20}, {80, 70});
    Box(script, map, kLowAreaPrompt, {176, 186}, {236, 236});
    Box(script, map, kTowerPrompt, {30, 80}, {226, 176});
    Box(script, map, kTowerPrompt, {80, 116}, {176, 140});
    script.answer("Click the Top Left corner for RMS analysis", QMessageBox::Ok)
        .act([&map] {
            test::Click(map, {30, 180});
        })
        .answer(Q(kConfirmPrompt), QMessageBox::Yes);
    m.window->findChild<QPushButton*>("StartFitting")->click();
    ASSERT_TRUE(script.failures().empty()) << script.failures().front().toStdString();
    EXPECT_TRUE(script.done());
    ASSERT_EQ(m.window->lastOutcome()->end, RunEnd::Completed) << m.window->lastOutcome()->message;
    locked(false);
    EXPECT_EQ(m.window->state().InputFile, (m.dir / "img000.dat").string());
    EXPECT_EQ(m.window->state().ResultsFileName, m.results.string());
    const std::vector<std::string> rows = m.rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows, Replayed(SessionFileNameFor(m.results.string()), m.dir / "replayed.dat"));
}

// Every image from `from` to `to` accepted whole with Ctrl+Enter at its skip
// question.
void AcceptedImages(Script& script, int from, int to) {
    for (int image = from; image <= to; ++image) {
        script.onModal([](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box || box->text() != "Skip image?") return;  // the test fails
            QTest::keyClick(modal, Qt::Key_Return, Qt::ControlModifier);
        });
    }
}

// One series marked in one run, and again in two runs with the program
// started anew between them (File › Continue Results): the continued window
// takes the series, the range after the last row, the roughness area, its
// corner, image 0's values for the percentage columns and the last image's
// offers from the record, so the same gestures give the same file byte for
// byte, and the record of both runs replays to it.
TEST(OfferedSelections, ContinueResultsAfterARestartGivesTheRowsOfOneRun) {
    Marking whole("continue-whole", 4);
    {
        Script script(*whole.window);
        FirstImage(script, whole.map());
        AcceptedImages(script, 1, 3);
        whole.window->findChild<QPushButton*>("StartFitting")->click();
        ASSERT_TRUE(script.failures().empty()) << script.failures().front().toStdString();
        ASSERT_TRUE(script.done());
    }

    Marking parts("continue-parts", 4);
    parts.window->findChild<QLineEdit*>("IndexEnd")->setText("001");
    {
        Script script(*parts.window);
        FirstImage(script, parts.map());
        AcceptedImages(script, 1, 1);
        parts.window->findChild<QPushButton*>("StartFitting")->click();
        ASSERT_TRUE(script.failures().empty()) << script.failures().front().toStdString();
        ASSERT_TRUE(script.done());
    }
    // The program started again, with nothing of the first window kept.
    parts.dialogs = new test::ChosenPaths;
    parts.window = std::make_unique<ImageFlattening>(std::unique_ptr<FileDialogs>(parts.dialogs));
    parts.window->resize(1600, 900);
    parts.window->show();
    QApplication::setActiveWindow(parts.window.get());
    parts.dialogs->open.push_back(QString::fromStdString(parts.results.string()));
    parts.window->findChild<QAction*>("ContinueResultsAction")->trigger();
    auto text = [&](const char* box) { return parts.window->findChild<QLineEdit*>(box)->text(); };
    EXPECT_EQ(text("InputFile").toStdString(), (parts.dir / "img000.dat").string());
    EXPECT_EQ(text("IndexStart"), "002");
    EXPECT_EQ(text("IndexEnd"), "003");
    EXPECT_EQ(parts.window->state().ResultsFileName, parts.results.string());
    const QList<QAction*> recent = parts.window->findChild<QMenu*>("RecentResults")->actions();
    ASSERT_EQ(recent.size(), 1);
    EXPECT_EQ(recent[0]->text().toStdString(), parts.results.string());
    {
        Script script(*parts.window);
        AcceptedImages(script, 2, 3);
        parts.window->findChild<QPushButton*>("StartFitting")->click();
        ASSERT_TRUE(script.failures().empty()) << script.failures().front().toStdString();
        ASSERT_TRUE(script.done());
        ASSERT_EQ(parts.window->lastOutcome()->end, RunEnd::Completed)
            << parts.window->lastOutcome()->message;
    }

    const std::vector<std::string> rows = parts.rows();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(test::ReadFile(parts.results), test::ReadFile(whole.results));
    // Image 3 is compared with image 0 although its run did not see it.
    EXPECT_EQ(rows[4].find(",,"), std::string::npos) << rows[4];
    const std::string sessionPath = SessionFileNameFor(parts.results.string());
    EXPECT_EQ(ReadSession(sessionPath).runs.size(), 2u);
    EXPECT_EQ(rows, Replayed(sessionPath, parts.dir / "replayed.dat"));
}

// A record whose last line lies below this map (kept on a larger one): the
// continued run offers the selections a press on this map can make, and not
// that line, which the record of the run could not hold.
TEST(OfferedSelections, AContinuedRunOffersNothingOffItsMap) {
    Marking m("offers-off-map", 2);
    m.window->findChild<QLineEdit*>("IndexEnd")->setText("000");
    {
        Script script(*m.window);
        FirstImage(script, m.map());
        m.window->findChild<QPushButton*>("StartFitting")->click();
        ASSERT_TRUE(script.done());
    }
    const std::string sessionPath = SessionFileNameFor(m.results.string());
    std::string record = test::ReadFile(sessionPath);
    const std::string lines = "\"lines\": [20, 70, 186, 236]";
    ASSERT_NE(record.find(lines), std::string::npos);
    record.replace(record.find(lines), lines.size(), "\"lines\": [20, 70, 186, 400]");
    test::WriteFile(sessionPath, record);
    ASSERT_TRUE(m.window->continueResultsFile(QString::fromStdString(m.results.string())));

    Script script(*m.window);
    script.answer("Skip image?", QMessageBox::No);
    for (int k = 0; k < 4; ++k) {
        script.answer(Q(kLinePrompts[k]), QMessageBox::Ok).act([&m, k] {
            EXPECT_EQ(m.window->offering().offerShown(), k < 3) << "line " << k + 1;
            if (k < 3) {
                m.enter();
            } else {
                test::Click(m.map(), {100, 236});
            }
        });
    }
    script.answer(Q(kLowAreaPrompt), QMessageBox::Ok).act([&m] {
        m.window->findChild<QPushButton*>("StopFitting")->click();
    });
    m.window->findChild<QPushButton*>("StartFitting")->click();
    EXPECT_TRUE(script.failures().empty()) << script.failures().front().toStdString();
    EXPECT_TRUE(script.done());
    EXPECT_EQ(m.window->lastOutcome()->end, RunEnd::Stopped);
}

// Continue Results takes only a results file with its record beside it;
// what it refuses is named and leaves the window and the file as they were.
TEST(OfferedSelections, ContinueResultsRefusesAFileItCannotGoOnWith) {
    Marking m("continue-refused", 1);
    const std::string header = std::string(kResultsHeader) + "\r\n";
    struct Case {
        const char* file;
        std::string content;
        const char* reason;
    };
    const Case cases[] = {
        {"notes.dat", "my notes\r\n", "is not a results file"},
        {"bare.dat", header, "has no session beside it"},
        {"empty.dat", "", "holds no results header"},
    };
    for (const Case& c : cases) {
        const auto path = m.dir / c.file;
        test::WriteFile(path, c.content);
        m.dialogs->open.push_back(QString::fromStdString(path.string()));
        Script script(*m.window);
        script.onModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            EXPECT_TRUE(box->text().contains(QString::fromStdString(path.string())))
                << box->text().toStdString();
            EXPECT_TRUE(box->text().contains(c.reason)) << box->text().toStdString();
            box->buttons().first()->click();
        });
        m.window->findChild<QAction*>("ContinueResultsAction")->trigger();
        EXPECT_TRUE(script.done()) << c.file;
        EXPECT_EQ(m.window->state().ResultsFileName, m.results.string()) << c.file;
        EXPECT_EQ(test::ReadFile(path), c.content) << c.file;
    }
}

// Loading another series while the results file holds rows of the first asks
// first: Cancel keeps everything, "New Results File…" takes a new file for
// it, Append keeps the file.
TEST(OfferedSelections, LoadingAnotherSeriesAsksWhereItsRowsGo) {
    Marking m("other-series", 1);
    Script script(*m.window);
    FirstImage(script, m.map());
    m.window->findChild<QPushButton*>("StartFitting")->click();
    ASSERT_TRUE(script.done());
    const auto other = m.dir / "other";
    std::filesystem::create_directories(other);
    SampleSeriesOptions options;
    options.count = 1;
    WriteSampleSeries(other.string(), "scan", ".dat", options);
    const QString otherSeries = QString::fromStdString((other / "scan000.dat").string());
    const QString question =
        QStringLiteral(
            "The results file %1 holds rows of the series %2###.dat.\n\nAppend the "
            "rows of %3###.dat to it, choose a new results file for %3###.dat, or "
            "cancel loading?")
            .arg(QString::fromStdString(m.results.string()),
                 QString::fromStdString((m.dir / "img").string()),
                 QString::fromStdString((other / "scan").string()));
    struct Case {
        const char* button;
        bool loaded;
        std::string results;
    };
    const std::string fresh = (m.dir / "fresh.dat").string();
    const Case cases[] = {
        {"Cancel", false, m.results.string()},
        {"New Results File…", true, fresh},
        {"Append", true, m.results.string()},
    };
    for (const Case& c : cases) {
        // Each case starts from the first series with rows in its results file.
        if (m.window->state().ResultsFileName != m.results.string()) {
            ASSERT_TRUE(m.window->continueResultsFile(QString::fromStdString(m.results.string())));
        }
        if (m.window->state().InputFile != (m.dir / "img000.dat").string()) {
            ASSERT_TRUE(
                m.window->chooseInputFile(QString::fromStdString((m.dir / "img000.dat").string())));
        }
        m.dialogs->save.push_back(QString::fromStdString(fresh));
        Script asked(*m.window);
        asked.choose(question, QString::fromUtf8(c.button));
        EXPECT_EQ(m.window->chooseInputFile(otherSeries), c.loaded) << c.button;
        EXPECT_TRUE(asked.failures().empty()) << asked.failures().front().toStdString();
        EXPECT_TRUE(asked.done()) << c.button;
        EXPECT_EQ(m.window->state().InputFile,
                  c.loaded ? otherSeries.toStdString() : (m.dir / "img000.dat").string())
            << c.button;
        EXPECT_EQ(m.window->state().ResultsFileName, c.results) << c.button;
        m.dialogs->save.clear();
    }
    EXPECT_EQ(m.rows().size(), 2u);  // the rows stayed
}

}  // namespace
}  // namespace tower
