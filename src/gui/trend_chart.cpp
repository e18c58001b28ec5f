#include "gui/trend_chart.h"

#include <QChart>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QImage>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QSaveFile>
#include <QSvgGenerator>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/error.h"

namespace tower {

namespace {

// Axis limits that leave the outermost points off the frame; a single value
// gets a band of a tenth of itself around it (1 around 0).
std::pair<double, double> Padded(double low, double high) {
    if (!(low <= high)) return {0, 1};
    const double margin = high > low ? (high - low) * 0.05 : low != 0 ? std::abs(low) * 0.1 : 1;
    return {low - margin, high + margin};
}

// A step of 1, 2 or 5 times a power of ten that cuts `span` into at most
// `parts` parts.
double NiceStep(double span, int parts) {
    const double raw = span / parts;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0}) {
        if (m * power >= raw) return m * power;
    }
    return 10 * power;
}

// Ticks on whole multiples of a nice step, so image indices read 0, 1, 2 ...
void PlaceTicks(QValueAxis& axis, double low, double high, double smallestStep) {
    axis.setRange(low, high);
    axis.setTickType(QValueAxis::TicksDynamic);
    axis.setTickAnchor(0);
    axis.setTickInterval(std::max(smallestStep, NiceStep(high - low, 8)));
}

// Ten colours that stay apart from each other, also in grey print.
constexpr const char* kPalette[] = {"#1f77b4", "#d62728", "#2ca02c", "#ff7f0e", "#9467bd",
                                    "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#17becf"};

void Write(QSaveFile& file, const QString& path) {
    if (!file.commit()) {
        throw Error("Cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
    }
}

}  // namespace

QStringList DefaultTrendColumns() {
    return {QStringLiteral("%_Vol_Increase"), QStringLiteral("%_Height_Increase")};
}

void FillTrendChart(QChart& chart, const ResultsTable& table, const QStringList& columns) {
    chart.removeAllSeries();
    // The axes stay from fill to fill; only their ranges change.
    auto axisAt = [&chart](Qt::Alignment side, Qt::Orientation orientation) {
        const QList<QAbstractAxis*> axes = chart.axes(orientation);
        if (!axes.isEmpty()) return static_cast<QValueAxis*>(axes.front());
        auto* axis = new QValueAxis;
        axis->setLabelFormat(QStringLiteral("%g"));
        chart.addAxis(axis, side);
        return axis;
    };
    QValueAxis* xAxis = axisAt(Qt::AlignBottom, Qt::Horizontal);
    QValueAxis* yAxis = axisAt(Qt::AlignLeft, Qt::Vertical);
    xAxis->setTitleText(QStringLiteral("Image index"));

    constexpr double inf = std::numeric_limits<double>::infinity();
    double xLow = inf, xHigh = -inf, yLow = inf, yHigh = -inf;
    int shown = 0;
    for (const QString& name : columns) {
        const auto column = table.columnIndex(name.toStdString());
        if (!column) continue;
        // Every segment of a column in the column's colour.
        const QColor colour(kPalette[shown % std::size(kPalette)]);
        ++shown;
        const TrendSegments segments = TrendOf(table, *column);
        // A column without values still gets its legend entry.
        const std::size_t count = std::max<std::size_t>(segments.size(), 1);
        for (std::size_t s = 0; s < count; ++s) {
            auto* series = new QLineSeries;
            series->setName(name);
            series->setPointsVisible(true);
            QPen pen(colour);
            pen.setWidthF(2);
            series->setPen(pen);
            if (s < segments.size()) {
                for (const TrendPoint& p : segments[s]) {
                    series->append(p.index, p.value);
                    xLow = std::min(xLow, p.index);
                    xHigh = std::max(xHigh, p.index);
                    yLow = std::min(yLow, p.value);
                    yHigh = std::max(yHigh, p.value);
                }
            }
            chart.addSeries(series);
            series->attachAxis(xAxis);
            series->attachAxis(yAxis);
            if (s > 0) {
                for (QLegendMarker* marker : chart.legend()->markers(series))
                    marker->setVisible(false);
            }
        }
    }
    const auto [x0, x1] = Padded(xLow, xHigh);
    const auto [y0, y1] = Padded(yLow, yHigh);
    PlaceTicks(*xAxis, x0, x1, 1);
    PlaceTicks(*yAxis, y0, y1, 0);
    chart.legend()->setAlignment(Qt::AlignBottom);
    chart.legend()->setVisible(shown > 0);
}

void SaveTrendChart(const ResultsTable& table, const QStringList& columns, const QString& path,
                    QSize size) {
    QGraphicsScene scene;
    auto* chart = new QChart;  // owned by the scene
    scene.addItem(chart);
    chart->setGeometry(0, 0, size.width(), size.height());
    chart->setTitle(QStringLiteral("Results against image index"));
    FillTrendChart(*chart, table, columns);
    scene.setSceneRect(0, 0, size.width(), size.height());
    // Axes, labels and legend take their places when the layout is
    // activated, which a chart on screen leaves to the event loop.
    if (chart->layout()) chart->layout()->activate();

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        throw Error("Cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
    }
    if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        QSvgGenerator svg;
        svg.setOutputDevice(&file);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(chart->title());
        QPainter painter(&svg);
        scene.render(&painter);
        painter.end();
    } else {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        scene.render(&painter);
        painter.end();
        if (!image.save(&file, "PNG")) {
            file.cancelWriting();
            throw Error("Cannot write " + path.toStdString() + ": PNG encoding failed");
        }
    }
    Write(file, path);
}

}  // namespace tower
