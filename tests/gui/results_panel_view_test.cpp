// How the results panel shows a file: every column reachable with its unit
// and six significant digits, one y axis per unit, a legend that wraps
// instead of cutting names, a column menu that stays open while ticking, an
// export proposed beside the results file; the file keeps its bytes.

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QChart>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QMenu>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QValueAxis>
#include <cmath>

#include "gui/results_panel.h"
#include "gui_test_support.h"
#include "io/results_file.h"

namespace tower {
namespace {

// A row as a measured series gives it: tiny volumes and areas in µm³ and
// µm², heights of a hundredth of a µm, angles near 90°.
ResultsRow MeasuredRow(int image) {
    const double wobble = std::sin(image * 1.7);  // what a real series shows
    ResultsRow row;
    row.fileNumber = image;
    row.thetaX = 90.583051234 + 0.001 * image;
    row.thetaY = 89.9748 - 0.002 * image;
    row.volume = 2.123456789e-7 * (1 + 0.1 * image + 0.02 * wobble);
    row.volumeIncrease = 100 * (row.volume.value() - 2.123456789e-7) / 2.123456789e-7;
    row.averageHeight = 0.0125432198 * (1 + 0.06 * image - 0.01 * wobble);
    row.heightFromBottom = 0.0131;
    row.heightIncrease = 100 * (row.averageHeight.value() - 0.0125432198) / 0.0125432198;
    row.areaFromVolume = 1.69e-5 * (1 + 0.04 * image + 0.03 * std::cos(image));
    row.areaHalfMax = 2.1e-5;
    row.averageWidth = 0.0046875;
    row.averageLength = 0.00390625 + 0.0001 * image;
    row.heightWidthRatio = 1.2 - 0.01 * image;
    row.rmsRoughness = 3.14159265;
    return row;
}

struct PanelOnFile {
    QApplication& app = test::TestApp();
    std::filesystem::path dir;
    std::filesystem::path results;
    test::ChosenPaths dialogs;
    ResultsPanel panel{dialogs};
    explicit PanelOnFile(const std::string& name, int rows = 6)
        : dir(test::WorkDir(name)), results(dir / "series-results.dat") {
        WriteResultsHeader(results.string());
        for (int i = 0; i < rows; ++i) AppendResultsRow(results.string(), MeasuredRow(i));
        panel.resize(460, 640);
        panel.show();
        panel.setResultsFile(QString::fromStdString(results.string()));
        QCoreApplication::processEvents();
    }
    QAbstractItemModel& model() const { return *panel.tableView().model(); }
};

TEST(ResultsPanelView, EveryColumnWithItsUnitAndSixSignificantDigits) {
    PanelOnFile p("panel-columns");
    const std::string bytes = test::ReadFile(p.results);
    struct Header {
        int column;
        const char* text;
    };
    for (const Header& h :
         {Header{0, "FileNumber"}, Header{1, "ThetaX\n(°)"}, Header{3, "Volume\n(µm³)"},
          Header{4, "%_Vol_Increase\n(%)"}, Header{6, "Average_Height_from_Bottom\n(µm)"},
          Header{9, "Area_Half_Max\n(µm²)"}, Header{12, "HeightWidthRatio"},
          Header{13, "RMS_Roughness\n(Å)"}}) {
        EXPECT_EQ(p.model().headerData(h.column, Qt::Horizontal).toString(),
                  QString::fromUtf8(h.text));
    }
    // Six significant digits; the tooltip has the value as the file has it.
    EXPECT_EQ(p.model().index(0, 3).data().toString(), "2.12346E-07");
    EXPECT_EQ(p.model().index(0, 1).data().toString(), "90.5831");
    EXPECT_EQ(p.model().index(0, 0).data().toString(), "0");
    EXPECT_TRUE(p.model().index(0, 3).data(Qt::ToolTipRole).toString().startsWith("2.12345678"))
        << p.model().index(0, 3).data(Qt::ToolTipRole).toString().toStdString();

    // Scrolled to, every column is in sight, its values not cut short.
    QTableView& view = p.panel.tableView();
    for (int column = 0; column < p.model().columnCount(); ++column) {
        const QModelIndex cell = p.model().index(5, column);
        view.scrollTo(cell);
        const QRect rect = view.visualRect(cell);
        EXPECT_TRUE(view.viewport()->rect().intersects(rect)) << column;
        EXPECT_GE(view.columnWidth(column), view.sizeHintForIndex(cell).width()) << column;
    }
    // A wider value appended later widens its column.
    ResultsRow wide = MeasuredRow(6);
    wide.thetaY = -1.23456789e-100;
    const int before = view.columnWidth(2);
    AppendResultsRow(p.results.string(), wide);
    p.panel.refresh();
    EXPECT_GT(view.columnWidth(2), before);
    EXPECT_GE(view.columnWidth(2), view.sizeHintForIndex(p.model().index(6, 2)).width());
    EXPECT_EQ(test::ReadFile(p.results), bytes + ResultsRowText(wide));
}

// The cells and headers in sight whose text is cut short ("91.05…"): wider
// than the room the table paints it in, the column less its grid line and
// the text's margins on both sides.
QStringList CutInSight(const ResultsPanel& panel) {
    const QTableView& view = panel.tableView();
    const QAbstractItemModel& model = *view.model();
    const QStyle& style = *view.style();
    const int cellMargins =
        2 * (style.pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1) +
        (view.showGrid() ? 1 : 0);
    const int headerMargins = 2 * style.pixelMetric(QStyle::PM_HeaderMargin, nullptr, &view);
    const QFontMetrics cellFont(view.font());
    const QFontMetrics headerFont(view.horizontalHeader()->font());
    QStringList cut;
    for (int column = 0; column < model.columnCount(); ++column) {
        const int width = view.columnWidth(column);
        const QString header = model.headerData(column, Qt::Horizontal).toString();
        for (const QString& line : header.split('\n'))
            if (headerFont.horizontalAdvance(line) + headerMargins > width)
                cut << QStringLiteral("header %1 \"%2\" in %3 px").arg(column).arg(line).arg(width);
        for (int row = 0; row < model.rowCount(); ++row) {
            const QModelIndex cell = model.index(row, column);
            if (!view.viewport()->rect().intersects(view.visualRect(cell))) continue;
            const QString text = cell.data().toString();
            if (cellFont.horizontalAdvance(text) + cellMargins > width)
                cut << QStringLiteral("row %1 column %2 \"%3\" in %4 px")
                           .arg(row)
                           .arg(column)
                           .arg(text)
                           .arg(width);
        }
    }
    return cut;
}

// However the rows came (read whole or appended during a run, with the table
// hidden or squeezed to nothing meanwhile), every value in sight is shown
// whole, at the bottom where the panel stands and after scrolling to the top.
// Two values are wider than the rest of their columns: one near the top, one
// near the bottom.
TEST(ResultsPanelView, NoValueInSightIsCutShort) {
    struct Route {
        const char* name;
        int read, appended;  // rows in the file when it is chosen, rows appended after
        bool hidden, squeezed;
    };
    for (const Route& route :
         {Route{"read shown", 5, 0, false, false}, Route{"appended shown", 0, 5, false, false},
          Route{"read hidden", 5, 0, true, false}, Route{"appended hidden", 1, 4, true, false},
          Route{"long read shown", 1200, 0, false, false},
          Route{"long read hidden", 1200, 0, true, false},
          Route{"long read squeezed", 1200, 0, false, true},
          Route{"long appended squeezed", 40, 40, false, true}}) {
        SCOPED_TRACE(route.name);
        test::TestApp();
        const auto results = test::WorkDir("panel-cut") / "results.dat";
        const int rows = route.read + route.appended;
        auto append = [&](int from, int to) {
            for (int i = from; i < to; ++i) {
                ResultsRow row = MeasuredRow(i);
                row.thetaX = 91.05123456 + 0.0001 * i;
                if (i == 2) row.thetaX = -9.87654321e-200;
                if (i == rows - 2) row.thetaY = -1.23456789e-100;
                AppendResultsRow(results.string(), row);
            }
        };
        WriteResultsHeader(results.string());
        append(0, route.read);
        test::ChosenPaths dialogs;
        ResultsPanel panel(dialogs);
        panel.resize(460, 640);
        auto* split = qobject_cast<QSplitter*>(panel.tableView().parentWidget());
        ASSERT_NE(split, nullptr);
        if (route.squeezed) split->setSizes({0, 1000});
        if (!route.hidden) panel.show();
        QCoreApplication::processEvents();
        panel.setResultsFile(QString::fromStdString(results.string()));
        QCoreApplication::processEvents();
        if (route.appended > 0) {
            append(route.read, route.read + 1);
            panel.refresh();
            append(route.read + 1, rows);
            panel.refresh();
        }
        if (route.squeezed) split->setSizes({1000, 1000});
        panel.show();
        QCoreApplication::processEvents();
        ASSERT_EQ(panel.tableView().model()->rowCount(), rows);
        QStringList cut = CutInSight(panel);
        EXPECT_TRUE(cut.isEmpty()) << cut.join("\n").toStdString();
        panel.tableView().scrollToTop();
        QCoreApplication::processEvents();
        cut = CutInSight(panel);
        EXPECT_TRUE(cut.isEmpty()) << "at the top\n" << cut.join("\n").toStdString();
    }
}

TEST(ResultsPanelView, EachUnitOnItsOwnAxisAndALegendThatWraps) {
    PanelOnFile p("panel-axes", 12);
    p.panel.setChartColumns({"%_Vol_Increase", "Volume", "Average_Height", "%_Height_Increase",
                             "Average_Height_from_Bottom", "HeightWidthRatio"});
    QCoreApplication::processEvents();
    QStringList titles;
    for (QAbstractAxis* axis : p.panel.chart().axes(Qt::Vertical))
        if (axis->isVisible()) titles << axis->titleText();
    EXPECT_EQ(titles, (QStringList{"%", "µm³", "µm", ""}));
    // Each line on the axis of its unit, which spans its values.
    for (QAbstractSeries* series : p.panel.chart().series()) {
        const QString name = series->name();
        const QList<QAbstractAxis*> axes = series->attachedAxes();
        ASSERT_EQ(axes.size(), 2) << name.toStdString();
        auto* y = static_cast<QValueAxis*>(axes[1]);
        const QString unit = name.startsWith("%")                ? "%"
                             : name == "Volume"                  ? "µm³"
                             : name.startsWith("Average_Height") ? "µm"
                                                                 : "";
        EXPECT_EQ(y->titleText(), unit) << name.toStdString();
        for (const QPointF& point : static_cast<QLineSeries*>(series)->points())
            EXPECT_TRUE(point.y() >= y->min() && point.y() <= y->max()) << name.toStdString();
    }
    // The legend names every column in full and wraps to the panel's width.
    auto* legend = p.panel.findChild<QLabel*>("ChartLegend");
    ASSERT_NE(legend, nullptr);
    for (const char* name : {"%_Vol_Increase&nbsp;(%)", "Volume&nbsp;(µm³)", "HeightWidthRatio"})
        EXPECT_TRUE(legend->text().contains(QString::fromUtf8(name))) << name;
    EXPECT_LE(legend->width(), p.panel.width());
    EXPECT_GT(legend->height(), 2 * legend->fontMetrics().height());
    test::Screenshot(p.panel, "results-panel-axes");
    p.panel.setChartColumns({"%_Vol_Increase", "%_Height_Increase", "Area_From_Volume"});
    QCoreApplication::processEvents();
    test::Screenshot(p.panel, "results-panel-docs");
}

TEST(ResultsPanelView, TheColumnMenuStaysOpenWhileTicking) {
    PanelOnFile p("panel-menu");
    auto* menu = p.panel.findChild<QToolButton*>("ChartColumns")->menu();
    ASSERT_NE(menu, nullptr);
    menu->popup(p.panel.mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    auto action = [&](const char* name) {
        for (QAction* a : menu->actions())
            if (a->text() == name) return a;
        return static_cast<QAction*>(nullptr);
    };
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action("Volume")).center());
    EXPECT_TRUE(menu->isVisible());
    QTest::mouseClick(menu, Qt::LeftButton, {},
                      menu->actionGeometry(action("%_Vol_Increase")).center());
    EXPECT_TRUE(menu->isVisible());
    menu->setActiveAction(action("ThetaX"));
    QTest::keyClick(menu, Qt::Key_Space);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(p.panel.chartColumns(), (QStringList{"%_Height_Increase", "Volume", "ThetaX"}));
    QTest::keyClick(menu, Qt::Key_Escape);
    EXPECT_FALSE(menu->isVisible());
}

TEST(ResultsPanelView, TheExportIsProposedBesideTheResultsFile) {
    PanelOnFile p("panel-export", 3);
    const std::string bytes = test::ReadFile(p.results);
    const QString proposed = QString::fromStdString((p.dir / "series-results-chart.png").string());
    p.dialogs.save = {proposed};
    p.panel.exportChart();
    ASSERT_FALSE(p.dialogs.folders.isEmpty());
    EXPECT_EQ(p.dialogs.folders.back(), proposed);
    EXPECT_EQ(test::ReadFile(p.dir / "series-results-chart.png").substr(1, 3), "PNG");
    EXPECT_EQ(test::ReadFile(p.results), bytes);
}

}  // namespace
}  // namespace tower
