#include "gui/results_panel.h"

#include <QChart>
#include <QChartView>
#include <QColor>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "gui/file_dialogs.h"
#include "gui/trend_chart.h"

namespace tower {

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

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
    tableView_ = new QTableWidget;
    tableView_->setObjectName(QStringLiteral("ResultsTable"));
    tableView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableView_->verticalHeader()->hide();
    tableView_->setAlternatingRowColors(true);
    tableView_->setToolTip(
        QStringLiteral("The rows of the results file as they stand on disk, one per analysed "
                       "image; an empty cell is a value the run could not form."));
    split->addWidget(tableView_);

    chart_ = new QChart;
    chart_->setMargins(QMargins(2, 2, 2, 2));
    chartView_ = new QChartView(chart_);  // owns the chart
    chartView_->setObjectName(QStringLiteral("TrendChart"));
    chartView_->setRenderHint(QPainter::Antialiasing);
    chartView_->setMinimumHeight(180);
    chartView_->setToolTip(
        QStringLiteral("The chosen columns against the image index; a gap is a missing value."));
    split->addWidget(chartView_);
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
    columnsMenu_ = new QMenu(columnsButton_);
    columnsButton_->setMenu(columnsMenu_);
    buttons->addWidget(columnsButton_);
    auto* exportButton = new QPushButton(QStringLiteral("Export Chart…"));
    exportButton->setObjectName(QStringLiteral("ExportChart"));
    exportButton->setToolTip(
        QStringLiteral("Save the chart as a PNG picture or an SVG drawing (by the name's ending)."));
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

ResultsPanel::~ResultsPanel() = default;

void ResultsPanel::setResultsFile(const QString& path) {
    if (!watcher_.files().isEmpty()) watcher_.removePaths(watcher_.files());
    if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
    path_ = path;
    if (!path_.isEmpty()) watcher_.addPath(QFileInfo(path_).absolutePath());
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

void ResultsPanel::refresh() {
    settle_.stop();
    follow();
    ResultsTable table;
    QString problem;
    if (!path_.isEmpty()) {
        try {
            // A row caught half-written is left for the refresh its end brings.
            table = ReadResultsTable(path_.toStdString(), OpenLastLine::HoldBack);
        } catch (const std::exception& e) {
            problem = QString::fromUtf8(e.what());
        }
    }
    problem_->setText(problem);
    problem_->setVisible(!problem.isEmpty());
    const QString name = QFileInfo(path_).fileName();
    title_->setText(path_.isEmpty() ? QStringLiteral("No results file chosen")
                                    : QStringLiteral("%1 — %2 row%3")
                                          .arg(name)
                                          .arg(table.rows.size())
                                          .arg(table.rows.size() == 1 ? "" : "s"));
    title_->setToolTip(path_);
    showTable(table);
}

void ResultsPanel::showTable(const ResultsTable& table) {
    // Rows are only ever appended to a results file: when the old rows still
    // stand, only the new ones are added and the view keeps its place.
    const bool grows = table.columns == table_.columns && table.rows.size() >= table_.rows.size() &&
                       std::equal(table_.rows.begin(), table_.rows.end(), table.rows.begin());
    const bool columnsChanged = table.columns != table_.columns;
    if (grows && table.rows.size() == table_.rows.size()) return;

    int from = static_cast<int>(table_.rows.size());
    if (!grows) {
        marks_.clear();
        tableView_->clear();
        tableView_->setColumnCount(static_cast<int>(table.columns.size()));
        QStringList headers;
        for (const auto& c : table.columns) headers << Q(c);
        tableView_->setHorizontalHeaderLabels(headers);
        from = 0;
    }
    tableView_->setRowCount(static_cast<int>(table.rows.size()));
    for (int r = from; r < static_cast<int>(table.rows.size()); ++r) {
        const auto& row = table.rows[static_cast<std::size_t>(r)];
        for (int c = 0; c < static_cast<int>(row.size()); ++c) {
            auto* item = new QTableWidgetItem(Q(row[static_cast<std::size_t>(c)]));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            tableView_->setItem(r, c, item);
        }
    }
    table_ = table;
    tableView_->resizeColumnsToContents();
    if (!table_.rows.empty()) tableView_->scrollToBottom();
    if (columnsChanged) rebuildColumnMenu();
    redrawChart();
}

void ResultsPanel::markWarning(double index, const QString& column, const QString& reason) {
    refresh();
    const auto fileNumber = table_.columnIndex("FileNumber");
    const auto marked = table_.columnIndex(column.toStdString());
    if (!fileNumber || !marked) return;
    for (std::size_t r = table_.rows.size(); r-- > 0;) {
        if (table_.number(r, *fileNumber) != index) continue;
        QString& text = marks_[{static_cast<int>(r), static_cast<int>(*marked)}];
        text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + reason;
        paintMark(static_cast<int>(r), static_cast<int>(*marked));
        return;
    }
}

QString ResultsPanel::warningAt(int row, int column) const {
    const auto it = marks_.find({row, column});
    return it == marks_.end() ? QString() : it->second;
}

void ResultsPanel::paintMark(int row, int column) {
    QTableWidgetItem* item = tableView_->item(row, column);
    if (!item) return;
    item->setBackground(QColor(255, 214, 153));
    item->setToolTip(QStringLiteral("⚠ ") + warningAt(row, column));
}

void ResultsPanel::rebuildColumnMenu() {
    columnsMenu_->clear();
    for (const std::string& column : table_.columns) {
        const QString name = Q(column);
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
    FillTrendChart(*chart_, table_, chartColumns_);
}

void ResultsPanel::exportChart() {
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
