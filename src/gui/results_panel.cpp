#include "gui/results_panel.h"

#include <QChart>
#include <QChartView>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "chart/trend_chart.h"
#include "gui/file_dialogs.h"
#include "gui/results_table_model.h"

namespace tower {

namespace {

const QString kChartTip = QStringLiteral(
    "The chosen columns against the image index; a gap is a missing value. "
    "Each unit has its own y axis.");

// Reads up to this size are done at once: a few thousand rows, a few
// milliseconds. Larger ones go to the background.
constexpr std::size_t kReadAtOnce = 1 << 20;

// The rows measured at most at once: a table hidden or squeezed to nothing
// shows no more of them, from the bottom where it stands after a read, once
// it appears.
constexpr int kLooked = 1000;

// A menu of switches that stays open while they are ticked one after the
// other; any other entry closes it as usual.
class StayOpenMenu final : public QMenu {
public:
    using QMenu::QMenu;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (!toggle(actionAt(event->position().toPoint()))) QMenu::mouseReleaseEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        const bool press = event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
                           event->key() == Qt::Key_Enter;
        if (!press || !toggle(activeAction())) QMenu::keyPressEvent(event);
    }

private:
    static bool toggle(QAction* action) {
        if (!action || !action->isCheckable() || !action->isEnabled()) return false;
        action->trigger();
        return true;
    }
};

}  // namespace

ResultsPanel::ResultsPanel(FileDialogs& dialogs, QWidget* parent)
    : QWidget(parent), dialogs_(dialogs), chartColumns_(DefaultTrendColumns()) {
    setObjectName(QStringLiteral("ResultsPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    title_ = new QLabel(QStringLiteral("No results file chosen"));
    title_->setObjectName(QStringLiteral("ResultsTitle"));
    layout->addWidget(title_);
    problem_ = new QLabel;
    problem_->setObjectName(QStringLiteral("ResultsProblem"));
    problem_->setWordWrap(true);
    problem_->setStyleSheet(QStringLiteral("color: #b00020"));
    problem_->hide();
    layout->addWidget(problem_);

    auto* split = new QSplitter(Qt::Vertical);
    tableView_ = new QTableView;
    model_ = new ResultsTableModel(table_, marks_, this);
    tableView_->setModel(model_);
    tableView_->setObjectName(QStringLiteral("ResultsTable"));
    tableView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableView_->verticalHeader()->hide();
    tableView_->setAlternatingRowColors(true);
    // A number never wraps: with wrapping on, a cell's size hint is measured
    // within its column's width and never widens the column.
    tableView_->setWordWrap(false);
    tableView_->setToolTip(
        QStringLiteral("The rows of the results file as they stand on disk, one per analysed "
                       "image; an empty cell is a value the run could not form."));
    split->addWidget(tableView_);
    // Rows that come into sight widen their columns: a first read measures
    // only the rows shown then, not every row of a long file.
    connect(tableView_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { widenColumnsInSight(); });
    tableView_->viewport()->installEventFilter(this);

    chart_ = new QChart;
    chart_->setMargins(QMargins(2, 2, 2, 2));
    chartView_ = new QChartView(chart_);  // owns the chart
    trend_ = std::make_unique<TrendChart>(*chart_);
    chartView_->setObjectName(QStringLiteral("TrendChart"));
    chartView_->setRenderHint(QPainter::Antialiasing);
    chartView_->setMinimumHeight(180);
    chartView_->setToolTip(kChartTip);
    legend_ = new QLabel;
    legend_->setObjectName(QStringLiteral("ChartLegend"));
    legend_->setTextFormat(Qt::RichText);
    legend_->setWordWrap(true);
    legend_->setAlignment(Qt::AlignCenter);
    auto* chartPart = new QWidget;
    auto* chartLayout = new QVBoxLayout(chartPart);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    chartLayout->setSpacing(0);
    chartLayout->addWidget(chartView_, 1);
    chartLayout->addWidget(legend_);
    split->addWidget(chartPart);
    // The chart is what tells the series at a glance: it gets the larger
    // part from the start, and of any growth.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 2);
    split->setSizes({1000, 2000});
    layout->addWidget(split, 1);

    auto* buttons = new QHBoxLayout;
    columnsButton_ = new QToolButton;
    columnsButton_->setObjectName(QStringLiteral("ChartColumns"));
    columnsButton_->setText(QStringLiteral("Chart columns"));
    columnsButton_->setPopupMode(QToolButton::InstantPopup);
    columnsButton_->setToolTip(QStringLiteral("Choose the columns the chart shows."));
    columnsMenu_ = new StayOpenMenu(columnsButton_);
    columnsButton_->setMenu(columnsMenu_);
    buttons->addWidget(columnsButton_);
    auto* exportButton = new QPushButton(QStringLiteral("Export Chart…"));
    exportButton->setObjectName(QStringLiteral("ExportChart"));
    exportButton->setToolTip(QStringLiteral(
        "Save the chart as a PNG picture or an SVG drawing (by the name's ending)."));
    connect(exportButton, &QPushButton::clicked, this, [this] { exportChart(); });
    buttons->addWidget(exportButton);
    buttons->addStretch();
    layout->addLayout(buttons);

    settle_.setSingleShot(true);
    settle_.setInterval(50);
    connect(&settle_, &QTimer::timeout, this, [this] { refresh(); });
    // A file replaced by a rename loses its watch: the folder's notice brings
    // it back.
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] { settle_.start(); });
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { settle_.start(); });

    redrawChart();
    rebuildColumnMenu();
}

ResultsPanel::~ResultsPanel() {
    // Its result, posted to this panel, goes with it.
    if (worker_.joinable()) worker_.join();
}

void ResultsPanel::setResultsFile(const QString& path) {
    if (!watcher_.files().isEmpty()) watcher_.removePaths(watcher_.files());
    if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
    path_ = path;
    follower_.reset();
    if (!path_.isEmpty()) {
        watcher_.addPath(QFileInfo(path_).absolutePath());
        follower_ = std::make_shared<ResultsFollower>(path_.toStdString());
    }
    // Nothing of the file shown before stays under the new name, also while
    // the new one is read in the background.
    ResultsUpdate nothing;
    nothing.whole = true;
    take({follower_, std::move(nothing), {}});
    refresh();
}

void ResultsPanel::follow() {
    // Armed anew on every refresh: a file replaced by a rename keeps its path
    // in the watcher's list while the watch itself died with the old file.
    if (path_.isEmpty()) return;
    if (watcher_.files().contains(path_)) watcher_.removePath(path_);
    if (QFileInfo::exists(path_)) watcher_.addPath(path_);
}

QString ResultsPanel::problem() const {
    return problem_->isHidden() ? QString() : problem_->text();
}

ResultsPanel::Read ResultsPanel::ReadNew(const std::shared_ptr<ResultsFollower>& follower) {
    Read read{follower, std::nullopt, {}};
    try {
        read.update = follower->read();
    } catch (const std::exception& e) {
        read.problem = QString::fromUtf8(e.what());
    }
    return read;
}

void ResultsPanel::refresh() {
    settle_.stop();
    follow();
    if (worker_.joinable()) {
        readAgain_ = true;
        return;
    }
    if (!follower_) {
        take({});
        return;
    }
    if (follower_->unreadBytes() <= kReadAtOnce) {
        take(ReadNew(follower_));
        return;
    }
    title_->setText(QFileInfo(path_).fileName() + QStringLiteral(" — reading…"));
    worker_ = std::thread([this, follower = follower_] {
        auto read = std::make_shared<Read>(ReadNew(follower));
        QMetaObject::invokeMethod(
            this,
            [this, read] {
                worker_.join();
                take(std::move(*read));
                if (readAgain_) {
                    readAgain_ = false;
                    refresh();
                }
            },
            Qt::QueuedConnection);
    });
}

void ResultsPanel::take(Read read) {
    if (read.from != follower_) return;  // a file no longer shown
    problem_->setText(read.problem);
    problem_->setVisible(!read.problem.isEmpty());
    const std::vector<std::string> columnsBefore = table_.columns;
    const bool whole = !read.update || read.update->whole;
    if (whole) {
        model_->beginReset();
        marks_.clear();
        table_.columns.clear();
        table_.rows.clear();
        if (read.update) {
            table_.columns = std::move(read.update->columns);
            table_.rows = std::move(read.update->rows);
        }
        model_->endReset();
    } else if (!read.update->rows.empty()) {
        auto& rows = read.update->rows;
        const int first = static_cast<int>(table_.rows.size());
        model_->beginAppend(first, first + static_cast<int>(rows.size()) - 1);
        table_.rows.insert(table_.rows.end(), std::make_move_iterator(rows.begin()),
                           std::make_move_iterator(rows.end()));
        model_->endAppend();
    } else {
        return;  // nothing new
    }
    showTitle();
    const int rows = model_->rowCount();
    if (whole) {
        // A file shown anew starts from its headers' widths.
        for (int column = 0; column < model_->columnCount(); ++column)
            tableView_->setColumnWidth(column,
                                       tableView_->horizontalHeader()->sectionSizeHint(column));
        measuredFrom_ = rows;
        if (table_.columns != columnsBefore) rebuildColumnMenu();
        redrawChart();
    } else {
        // Of a long burst only the last rows, those in sight, are measured
        // now; the others when they come into sight.
        const int appended = static_cast<int>(read.update->rows.size());
        const int first = std::max(rows - appended, rows - kLooked);
        if (first > rows - appended) measuredFrom_ = first;
        widenColumnsFor(first, rows);
        trend_->update(table_);
        chartView_->setRenderHint(QPainter::Antialiasing, !trend_->dense());
        showUndrawn();
    }
    if (rows > 0) tableView_->scrollToBottom();
    widenColumnsInSight();
}

// The table's own sizing to the contents measures the rows in its viewport
// at that moment (the first thousand while it is hidden), tens of
// milliseconds on every appended row, and misses the rows shown later. The
// panel measures rows as they come into sight instead, and a column only
// ever widens.
void ResultsPanel::widenColumnsFor(int first, int end) {
    // A cell's text is painted inside the grid line, which its size hint
    // leaves out: a column as wide as the hint cuts the text short.
    const int grid = tableView_->showGrid() ? 1 : 0;
    for (int column = 0; column < model_->columnCount(); ++column) {
        int width = tableView_->columnWidth(column);
        for (int row = first; row < end; ++row)
            width = std::max(
                width, tableView_->sizeHintForIndex(model_->index(row, column)).width() + grid);
        if (width > tableView_->columnWidth(column)) tableView_->setColumnWidth(column, width);
    }
}

void ResultsPanel::widenColumnsInSight() {
    const int rows = model_->rowCount();
    int first = 0;
    int end = rows;
    const int height = tableView_->viewport()->height();
    if (tableView_->isVisible() && height > 0 && rows > 0) {
        first = std::max(0, tableView_->rowAt(0));
        const int last = tableView_->rowAt(height - 1);
        if (last >= 0) end = last + 1;
    }
    // The rows from measuredFrom_ on have been measured.
    end = std::min(end, measuredFrom_);
    first = std::max(first, end - kLooked);
    if (first >= end) return;
    widenColumnsFor(first, end);
    if (end == measuredFrom_) measuredFrom_ = first;
}

bool ResultsPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tableView_->viewport() &&
        (event->type() == QEvent::Show || event->type() == QEvent::Resize))
        widenColumnsInSight();
    return QWidget::eventFilter(watched, event);
}

void ResultsPanel::showTitle() {
    const std::size_t rows = table_.rows.size();
    title_->setText(path_.isEmpty() ? QStringLiteral("No results file chosen")
                                    : QStringLiteral("%1 — %2 row%3")
                                          .arg(QFileInfo(path_).fileName())
                                          .arg(rows)
                                          .arg(rows == 1 ? "" : "s"));
    title_->setToolTip(path_);
}

void ResultsPanel::markWarning(double index, const QString& column, const QString& reason) {
    refresh();
    const auto fileNumber = table_.columnIndex("FileNumber");
    const auto marked = table_.columnIndex(column.toStdString());
    if (!fileNumber || !marked) return;
    for (std::size_t r = table_.rows.size(); r-- > 0;) {
        if (table_.number(r, *fileNumber) != index) continue;
        const std::pair<int, int> cell{static_cast<int>(r), static_cast<int>(*marked)};
        QString& text = marks_[cell];
        text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + reason;
        model_->markChanged(cell.first, cell.second);
        return;
    }
}

QString ResultsPanel::warningAt(int row, int column) const {
    const auto it = marks_.find({row, column});
    return it == marks_.end() ? QString() : it->second;
}

void ResultsPanel::rebuildColumnMenu() {
    columnsMenu_->clear();
    for (const std::string& column : table_.columns) {
        const QString name = QString::fromStdString(column);
        QAction* action = columnsMenu_->addAction(name);
        action->setCheckable(true);
        action->setChecked(chartColumns_.contains(name));
        connect(action, &QAction::toggled, this, [this, name](bool on) {
            QStringList columns = chartColumns_;
            columns.removeAll(name);
            if (on) columns << name;
            setChartColumns(columns);
            if (columnsChanged_) columnsChanged_(chartColumns_);
        });
    }
    columnsButton_->setEnabled(!table_.columns.empty());
}

void ResultsPanel::setChartColumns(const QStringList& columns) {
    chartColumns_ = columns;
    for (QAction* action : columnsMenu_->actions()) {
        const QSignalBlocker quiet(action);
        action->setChecked(chartColumns_.contains(action->text()));
    }
    redrawChart();
}

void ResultsPanel::redrawChart() {
    trend_->fill(table_, chartColumns_);
    chartView_->setRenderHint(QPainter::Antialiasing, !trend_->dense());
    legend_->setText(trend_->legendHtml());
    showUndrawn();
}

void ResultsPanel::showUndrawn() {
    // A value left out of the chart is named where the chart is looked at,
    // never left for a gap or a flat line to hide.
    const QString& note = trend_->undrawn();
    const QString text = note.isEmpty() ? QString() : QStringLiteral("Not drawn: ") + note;
    chart_->setTitle(text);
    chartView_->setToolTip(text.isEmpty() ? kChartTip : kChartTip + QStringLiteral("\n") + text);
}

QString ResultsPanel::proposedExport() const {
    if (path_.isEmpty()) return {};
    const QFileInfo results(path_);
    return results.absoluteDir().filePath(results.completeBaseName() +
                                          QStringLiteral("-chart.png"));
}

void ResultsPanel::exportChart() {
    dialogs_.startIn(proposedExport());
    auto path = dialogs_.saveFile(this, QStringLiteral("Export Chart"),
                                  QStringLiteral("PNG picture (*.png);;SVG drawing (*.svg)"));
    if (!path) return;
    if (!path->endsWith(QStringLiteral(".png"), Qt::CaseInsensitive) &&
        !path->endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        *path += QStringLiteral(".png");
    }
    try {
        SaveTrendChart(table_, chartColumns_, *path, QSize(800, 500), path_.toStdString());
    } catch (const std::exception& e) {
        QMessageBox::critical(this, QStringLiteral("Export Chart"), QString::fromUtf8(e.what()));
    }
}

}  // namespace tower
