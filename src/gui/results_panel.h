#pragma once

#include <QFileSystemWatcher>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "app/run_observer.h"
#include "gui/results_table_model.h"
#include "io/results_follower.h"
#include "io/results_table.h"

class QChart;
class QChartView;
class QLabel;
class QMenu;
class QTableView;
class QToolButton;

namespace tower {

class FileDialogs;
class TrendChart;

// The results file in sight: its rows as a table, read back from the file so
// that it shows what is on disk (empty columns included) and growing as rows
// are appended, and a trend chart of chosen columns against the image index
// that can be saved as PNG or SVG. A file whose first line is not the
// results header is not shown. Only the bytes appended since the last read
// are read; a large read (a first look at a long file, or many rows
// appended at once) runs off the interface thread, so the window answers
// meanwhile.
class ResultsPanel final : public QWidget, public RunObserver {
public:
    // A row appended by a run of the window: read once the burst of change
    // notices settles, as for a change from elsewhere.
    void rowWritten(double) override { settle_.start(); }

    explicit ResultsPanel(FileDialogs& dialogs, QWidget* parent = nullptr);
    ~ResultsPanel() override;

    // Shows `path` and follows it from now on; an empty path shows nothing.
    void setResultsFile(const QString& path);
    const QString& resultsFile() const { return path_; }
    // Reads what is new in the file now (the panel also does so by itself
    // shortly after the file changes). A small read is done before this
    // returns; a large one in the background, shown when it ends.
    void refresh();
    // True while a read runs in the background.
    bool reading() const { return worker_.joinable(); }

    // The columns the chart shows (by header name).
    const QStringList& chartColumns() const { return chartColumns_; }
    void setChartColumns(const QStringList& columns);
    // Called when the user picks other columns.
    void onChartColumnsChanged(std::function<void(const QStringList&)> callback) {
        columnsChanged_ = std::move(callback);
    }

    // Marks the cell of `column` in the last row of image `index` as a value
    // that means nothing, with `reason` as its tooltip. The row has just been
    // appended: the file is read again first. Marks go with the rows they
    // belong to and end when the file is shown anew from its start.
    void markWarning(double index, const QString& column, const QString& reason);
    // The reason a cell was marked with, or empty.
    QString warningAt(int row, int column) const;

    // Asks for a file name, proposing proposedExport(), and saves the chart
    // there.
    void exportChart();
    // Beside the results file and named after it: "results-chart.png" for
    // "results.dat"; empty without a results file.
    QString proposedExport() const;

    const ResultsTable& table() const { return table_; }
    QTableView& tableView() const { return *tableView_; }
    QChart& chart() const { return *chart_; }
    // The reason the file could not be shown, or empty.
    QString problem() const;

private:
    // A read's result, for the follower it came from.
    struct Read {
        std::shared_ptr<ResultsFollower> from;
        std::optional<ResultsUpdate> update;
        QString problem;
    };
    static Read ReadNew(const std::shared_ptr<ResultsFollower>& follower);
    void take(Read read);
    void showTitle();
    void rebuildColumnMenu();
    void redrawChart();
    // Names the first value the chart leaves out, over the chart and in its tooltip.
    void showUndrawn();
    // Widens the columns to the widest text of the rows from `first` to
    // before `end`.
    void widenColumnsFor(int first, int end);
    // Widens the columns for the rows in sight that were not measured yet:
    // for the last rows while the table is hidden, as it shows them once
    // it appears.
    void widenColumnsInSight();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void follow();

    FileDialogs& dialogs_;
    QString path_;
    ResultsTable table_;
    CellMarks marks_;
    ResultsTableModel* model_ = nullptr;
    std::unique_ptr<TrendChart> trend_;          // on chart_
    std::shared_ptr<ResultsFollower> follower_;  // none without a file
    std::thread worker_;                         // the background read, if any
    bool readAgain_ = false;                     // the file changed during it
    int measuredFrom_ = 0;  // the columns are as wide as the rows from here on need
    QStringList chartColumns_;
    std::function<void(const QStringList&)> columnsChanged_;

    QLabel* title_ = nullptr;
    QLabel* problem_ = nullptr;
    QLabel* legend_ = nullptr;  // under the chart, wrapping
    QTableView* tableView_ = nullptr;
    QChart* chart_ = nullptr;
    QChartView* chartView_ = nullptr;
    QToolButton* columnsButton_ = nullptr;
    QMenu* columnsMenu_ = nullptr;
    QFileSystemWatcher watcher_;
    QTimer settle_;  // one read for a burst of change notices
};

}  // namespace tower
