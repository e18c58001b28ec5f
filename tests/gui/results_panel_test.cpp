// A long results file in the panel: read in the background the first time,
// then only its new rows, with the window answering throughout.

#include "gui/results_panel.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QChart>
#include <QElapsedTimer>
#include <QTableView>
#include <QThread>

#include "gui_test_support.h"
#include "support/long_results.h"

namespace tower {
namespace {

// Far above what each step takes (milliseconds; under 2 s for the first
// read of the whole file): the window that read such a file on its own
// thread stood still for 15 s, and 6 s on every refresh. Sanitized code runs
// a few times slower; the bound then still catches such a stall.
#ifdef TOWER_SANITIZED
constexpr qint64 kSlowdown = 3;
#else
constexpr qint64 kSlowdown = 1;
#endif
constexpr qint64 kAnswerMs = 1500 * kSlowdown;
constexpr long kRows = 400'000;

TEST(ResultsPanel, ALongFileIsReadInTheBackgroundAndThenOnlyItsNewRows) {
    test::TestApp();
    const auto dir = test::WorkDir("long-results");
    const auto results = dir / "results.dat";
    test::WriteLongResultsFile(results.string(), kRows);

    test::NoDialogs dialogs;
    ResultsPanel panel(dialogs);
    panel.resize(500, 700);
    panel.show();
    QCoreApplication::processEvents();
    QElapsedTimer clock, step;
    clock.start();
    panel.setResultsFile(QString::fromStdString(results.string()));
    EXPECT_LT(clock.elapsed(), kAnswerMs);
    EXPECT_TRUE(panel.reading());
    // The window answers while the file is read.
    qint64 longest = 0;
    while (panel.tableView().model()->rowCount() < kRows && clock.elapsed() < 60'000) {
        step.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        longest = std::max(longest, step.elapsed());
        QThread::msleep(2);
    }
    ASSERT_EQ(panel.tableView().model()->rowCount(), kRows);
    EXPECT_LT(longest, kAnswerMs);
    EXPECT_TRUE(panel.problem().isEmpty()) << panel.problem().toStdString();

    // One more row: only it is read, and shown at once.
    std::ofstream(results, std::ios::binary | std::ios::app)
        << ResultsRowText(test::LongResultsRow(kRows));
    clock.restart();
    panel.refresh();
    QCoreApplication::processEvents();
    EXPECT_FALSE(panel.reading());
    EXPECT_EQ(panel.tableView().model()->rowCount(), kRows + 1);
    EXPECT_LT(clock.elapsed(), kAnswerMs);
    EXPECT_EQ(panel.tableView().model()->index(kRows, 0).data().toString(), "0");

    // Another file chosen while a long read runs: the read's rows are not
    // shown for it.
    const auto small = dir / "small.dat";
    test::WriteLongResultsFile(small.string(), 3);
    panel.setResultsFile(QString::fromStdString(results.string()));
    EXPECT_TRUE(panel.reading());
    panel.setResultsFile(QString::fromStdString(small.string()));
    ASSERT_TRUE([&] {
        clock.restart();
        while ((panel.reading() || panel.tableView().model()->rowCount() != 3) &&
               clock.elapsed() < 60'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return !panel.reading();
    }());
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.tableView().model()->rowCount(), 3);
    EXPECT_EQ(panel.table().rows.size(), 3u);
}

}  // namespace
}  // namespace tower
