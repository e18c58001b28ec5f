// Keys that do what they say while a series is marked: Enter at the skip
// question, Backspace wherever the focus is, the menus by keyboard, recent
// series from any folder, and missing files skipped on request.

#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTest>

#include "app/replay_host.h"
#include "display/selection.h"
#include "gui/main_window.h"
#include "gui/qt_text.h"
#include "gui_test_support.h"
#include "io/results_file.h"
#include "io/session_file.h"
#include "testdata/sample_series.h"

namespace tower {
namespace {

using test::Script;

QString Q(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// A sample series of `images` images (N = 256) and a window on it.
struct Desk {
    std::filesystem::path dir, results;
    std::unique_ptr<ImageFlattening> window;

    Desk(const std::string& name, int images) {
        test::TestApp();
        dir = test::WorkDir(name);
        SampleSeriesOptions options;
        options.count = images;
        WriteSampleSeries(dir.string(), "img", ".dat", options);
        results = dir / "results.dat";
        window = std::make_unique<ImageFlattening>();
        window->resize(1280, 860);
        window->show();
        QApplication::setActiveWindow(window.get());
        EXPECT_TRUE(window->chooseInputFile(Q(dir / "img000.dat")));
        EXPECT_TRUE(window->chooseResultsFile(Q(results)));
    }
    template <class W>
    W& child(const char* name) {
        W* widget = window->findChild<W*>(QString::fromLatin1(name));
        if (!widget) throw std::runtime_error(name);
        return *widget;
    }
    void start() { child<QPushButton>("StartFitting").click(); }
};

// Enter at "Skip image?" analyses the image while offers are on (it is the
// key that takes them) and skips it with offers off.
TEST(SeriesKeys, EnterAtTheSkipQuestionAnalysesWhileOffersAreOn) {
    for (const bool offers : {true, false}) {
        Desk desk(offers ? "skip-default-offers" : "skip-default-plain", 1);
        desk.child<QAction>("OfferPreviousSelections").setChecked(offers);
        Script script(*desk.window);
        script.onModal([](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_TRUE(box && box->text() == "Skip image?");
            QTest::keyClick(box, Qt::Key_Return);
        });
        if (offers) {
            script.answer(FromView(kLinePrompts[0]), QMessageBox::Ok).act([&desk] {
                desk.window->close();
            });
        }
        desk.start();
        ASSERT_TRUE(script.failures().empty()) << script.failures().front().toStdString();
        EXPECT_TRUE(script.done());
        EXPECT_EQ(desk.window->lastOutcome()->end, offers ? RunEnd::Stopped : RunEnd::Completed);
    }
}

// During a run the map holds the focus; Backspace in a text box the user
// clicked into takes back the line before and leaves the text alone.
TEST(SeriesKeys, BackspaceInATextBoxTakesBackInsteadOfEditing) {
    Desk desk("backspace-text-box", 1);
    MapWidget& map = desk.window->inputImage();
    auto& indexEnd = desk.child<QLineEdit>("IndexEnd");
    Script script(*desk.window);
    script.answer("Skip image?", QMessageBox::No)
        .answer(FromView(kLinePrompts[0]), QMessageBox::Ok)
        .act([&] {
            EXPECT_EQ(desk.window->focusWidget(), &map);
            test::Click(map, {100, 20});
        })
        .answer(FromView(kLinePrompts[1]), QMessageBox::Ok)
        .act([&] {
            test::Click(map, {100, 70});
        })
        .answer(FromView(kLinePrompts[2]), QMessageBox::Ok)
        .act([&] {
            QApplication::setActiveWindow(desk.window.get());
            indexEnd.setFocus();
            indexEnd.end(false);
            QTest::keyClick(&indexEnd, Qt::Key_Backspace);
            EXPECT_EQ(indexEnd.text(), "000");
        })
        .answer(FromView(kLinePrompts[1]), QMessageBox::Ok)  // asked again
        .act([&] { desk.window->close(); });
    desk.start();
    ASSERT_TRUE(script.failures().empty()) << script.failures().front().toStdString();
    EXPECT_TRUE(script.done());
    EXPECT_EQ(desk.window->lastOutcome()->end, RunEnd::Stopped);
    // Outside a run the box edits as usual.
    indexEnd.setFocus();
    indexEnd.end(false);
    QTest::keyClick(&indexEnd, Qt::Key_Backspace);
    EXPECT_EQ(indexEnd.text(), "00");
}

// Alt+F, Alt+V and Alt+H open their menus, also from a text box (which
// types nothing), and F10 opens the menu bar.
TEST(SeriesKeys, MenusOpenFromTheKeyboard) {
    Desk desk("mnemonics", 1);
    auto& step = desk.child<QLineEdit>("IndexStep");
    step.setFocus();
    const struct {
        QKeyCombination keys;
        const char* menu;
    } cases[] = {{Qt::ALT | Qt::Key_F, "File"},
                 {Qt::ALT | Qt::Key_V, "ViewMenu"},
                 {Qt::ALT | Qt::Key_H, "Help"},
                 {QKeyCombination(Qt::Key_F10), "File"}};
    for (const auto& c : cases) {
        QApplication::setActiveWindow(desk.window.get());
        QTest::keyClick(&step, c.keys.key(), c.keys.keyboardModifiers());
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr) << c.menu;
        EXPECT_EQ(popup->objectName(), c.menu);
        popup->close();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(step.text(), "1");
}

// A series chosen by a relative name is remembered by its absolute one, so
// the recent entry opens the same file from another folder.
TEST(SeriesKeys, RecentSeriesAreRememberedAbsolute) {
    Desk desk("recent-absolute", 1);
    desk.window->useSettings(
        std::make_unique<QSettings>(Q(desk.dir / "settings.ini"), QSettings::IniFormat));
    const QString before = QDir::currentPath();
    QDir::setCurrent(Q(desk.dir));
    EXPECT_TRUE(desk.window->chooseInputFile("img000.dat"));
    QDir::setCurrent(before);
    const QList<QAction*> recent = desk.child<QMenu>("RecentSeries").actions();
    ASSERT_FALSE(recent.isEmpty());
    EXPECT_EQ(recent.first()->text(), Q(desk.dir / "img000.dat"));
}

// "Skip missing" runs past the gaps: each missing image is skipped without a
// question and recorded as a skip, and the record replays without the files.
TEST(SeriesKeys, SkipMissingGoesOnPastTheGapsAndRecordsEachSkip) {
    Desk desk("skip-missing", 4);
    std::filesystem::remove(desk.dir / "img001.dat");
    std::filesystem::remove(desk.dir / "img002.dat");
    desk.child<QLineEdit>("IndexEnd").setText("003");
    Script script(*desk.window);
    script.choose("img001.dat and img002.dat are missing.", "Skip missing")
        .answer("Skip image?", QMessageBox::Yes)
        .answer("Skip image?", QMessageBox::Yes);
    desk.start();
    ASSERT_TRUE(script.failures().empty()) << script.failures().front().toStdString();
    EXPECT_TRUE(script.done());
    ASSERT_EQ(desk.window->lastOutcome()->end, RunEnd::Completed)
        << desk.window->lastOutcome()->message;

    const std::string sessionPath = SessionFileNameFor(desk.results.string());
    const Session session = ReadSession(sessionPath);
    ASSERT_EQ(session.runs.at(0).images.size(), 4u);
    for (const SessionImage& image : session.runs[0].images) EXPECT_TRUE(image.skip);
    const ReplayResult replay =
        ReplaySession(session, sessionPath, (desk.dir / "replayed.dat").string());
    EXPECT_EQ(replay.outcome.end, RunEnd::Completed) << replay.outcome.message;
}

// The first view says what to do next, and the Quick Guide shows what each
// selection is for, one picture each.
TEST(SeriesKeys, TheFirstViewSaysWhatToDoNext) {
    test::TestApp();
    ImageFlattening fresh;
    EXPECT_EQ(fresh.statusBar()->currentMessage(),
              "Choose the input series with Load File (Ctrl+O).");
    Desk desk("first-view", 3);
    EXPECT_EQ(desk.window->statusBar()->currentMessage(),
              "Press Start Fitting (F5) to analyse img000…img002.");

    desk.child<QAction>("QuickGuideAction").trigger();
    auto* guide = desk.window->findChild<QDialog*>("QuickGuide");
    ASSERT_NE(guide, nullptr);
    EXPECT_TRUE(guide->isVisible());
    int pictures = 0;
    for (QLabel* label : guide->findChildren<QLabel*>()) pictures += !label->pixmap().isNull();
    EXPECT_EQ(pictures, 4);
    test::Screenshot(*guide, "quick-guide");
    guide->close();
}

}  // namespace
}  // namespace tower
