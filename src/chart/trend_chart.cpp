#include "chart/trend_chart.h"

#include <QBuffer>
#include <QChart>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QImage>
#include <QLegend>
#include <QLineSeries>
#include <QPainter>
#include <QSvgGenerator>
#include <QValueAxis>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "core/error.h"
#include "core/escaped_text.h"
#include "io/atomic_file.h"
#include "io/results_units.h"

namespace tower {

namespace {

// Axis limits that leave the outermost points off the frame; a single value
// gets a band of a tenth of itself around it (1 around 0). The band is never
// narrower than a billionth of the values' size, so a step between ticks
// stays far above the spacing of doubles there.
std::pair<double, double> Padded(double low, double high) {
    if (!(low <= high)) return {0, 1};
    const double size = std::max(std::abs(low), std::abs(high));
    const double margin = high > low ? high * 0.05 - low * 0.05 : low != 0 ? size * 0.1 : 1;
    const double padded = std::max(margin, size * 1e-9);
    const double padLow = low - padded, padHigh = high + padded;
    if (!std::isfinite(padLow) || !std::isfinite(padHigh)) return {low, high};
    return {padLow, padHigh};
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

// The step after `step` in the row 1, 2, 5, 10, 20, 50 ...
double NextNiceStep(double step) {
    const double power = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    const double m = std::round(step / power);
    return m < 1.5 ? 2 * power : m < 3.5 ? 5 * power : 10 * power;
}

// How many whole multiples of `step` lie in [low, high].
double TicksIn(double low, double high, double step) {
    return std::floor(high / step) - std::ceil(low / step) + 1;
}

// A printf format with as many significant digits as tell apart the ticks
// `step` apart in [low, high]: "%g"'s six make 90.58305 and 90.5831 alike.
QString LabelFormat(double low, double high, double step) {
    const double size = std::max(std::abs(low), std::abs(high));
    if (!(size > 0) || !(step > 0)) return QStringLiteral("%g");
    const int digits =
        static_cast<int>(std::floor(std::log10(size)) - std::floor(std::log10(step))) + 1;
    return QStringLiteral("%.%1g").arg(std::clamp(digits, 6, 15));
}

// Ticks on whole multiples of a nice step, so image indices read 0, 1, 2 ...;
// no more than `maxTicks` of them. The axis builds its ticks whenever its
// range or step changes, so neither may pair with the other's old value: a
// step fit for a narrow range set on a wide one makes millions of ticks. The
// axis first gets a step wider than both ranges, then the range, then its
// step.
void PlaceTicks(QValueAxis& axis, double low, double high, double smallestStep, int maxTicks) {
    double step = std::max(smallestStep, NiceStep(high - low, 8));
    if (!std::isfinite(step) || !(step > 0)) {
        axis.setTickType(QValueAxis::TicksFixed);
        axis.setTickCount(2);
        axis.setRange(low, high);
        return;
    }
    while (TicksIn(low, high, step) > maxTicks) step = NextNiceStep(step);
    const double wide = std::max({std::abs(axis.min()), std::abs(axis.max()), std::abs(low),
                                  std::abs(high), step}) *
                        4;
    axis.setTickInterval(wide);
    axis.setTickAnchor(0);
    axis.setTickType(QValueAxis::TicksDynamic);
    axis.setRange(low, high);
    axis.setTickInterval(step);
    axis.setLabelFormat(LabelFormat(low, high, step));
}

// Qt Charts cuts a y label down to "..." when the plot's height per tick is
// less than the label's height and its padding above and below: the y axis
// gets no more ticks than the plot's height holds. A chart not laid out yet
// gets nine.
int MaxYTicks(const QValueAxis& axis, double plotHeight) {
    if (!(plotHeight > 0)) return 9;
    const double perTick = QFontMetricsF(axis.labelsFont()).lineSpacing() + 10;
    return std::clamp(static_cast<int>(plotHeight / perTick), 1, 9);
}

// The y ticks again for the plot's present height, on every y axis.
void FitYTicks(const QChart& chart) {
    const double height = chart.plotArea().height();
    if (!(height > 0)) return;
    for (QAbstractAxis* abstract : chart.axes(Qt::Vertical)) {
        auto* axis = static_cast<QValueAxis*>(abstract);
        PlaceTicks(*axis, axis->min(), axis->max(), 0, MaxYTicks(*axis, height));
    }
}

// Largest magnitude a chart takes: far beyond any measurement, and small
// enough that the axis span and its ticks stay finite numbers.
constexpr double kMaxChartMagnitude = 1e30;

bool Drawable(const TrendPoint& p) {
    return std::fabs(p.value) <= kMaxChartMagnitude && std::fabs(p.index) <= kMaxChartMagnitude;
}

// A column of more points than the chart is wide is drawn from at most this
// many groups of consecutive points, and marks its points only while they
// are this few: more only slow the drawing down (each point is stroked and
// marked) without showing more.
constexpr std::size_t kDrawnGroups = 1000;
constexpr std::size_t kMarkedPoints = 500;

// How many consecutive points of a column of `points` make one group.
std::size_t GroupOf(std::size_t points) {
    return (points + kDrawnGroups - 1) / kDrawnGroups;
}

// The points drawn for `points`: all of them when `group` is 1; otherwise,
// of every `group` consecutive points, the first, the last and those with
// the least and the greatest index and value, in their order, so that the
// line still reaches every extreme it reached.
QList<QPointF> Drawn(const std::vector<TrendPoint>& points, std::size_t group) {
    QList<QPointF> drawn;
    if (group <= 1) {
        drawn.reserve(static_cast<qsizetype>(points.size()));
        for (const TrendPoint& p : points)
            if (Drawable(p)) drawn.append(QPointF(p.index, p.value));
        return drawn;
    }
    drawn.reserve(static_cast<qsizetype>(6 * (points.size() / group + 1)));
    for (std::size_t from = 0; from < points.size(); from += group) {
        const std::size_t to = std::min(points.size(), from + group);
        std::array<std::size_t, 6> kept{from, to - 1, from, from, from, from};
        for (std::size_t i = from; i < to; ++i) {
            if (points[i].index < points[kept[2]].index) kept[2] = i;
            if (points[i].index > points[kept[3]].index) kept[3] = i;
            if (points[i].value < points[kept[4]].value) kept[4] = i;
            if (points[i].value > points[kept[5]].value) kept[5] = i;
        }
        std::sort(kept.begin(), kept.end());
        const auto end = std::unique(kept.begin(), kept.end());
        for (auto k = kept.begin(); k != end; ++k)
            if (Drawable(points[*k])) drawn.append(QPointF(points[*k].index, points[*k].value));
    }
    return drawn;
}

// Ten colours that stay apart from each other, also in grey print.
constexpr const char* kPalette[] = {"#1f77b4", "#d62728", "#2ca02c", "#ff7f0e", "#9467bd",
                                    "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#17becf"};

// The first chosen cell from row `from` on that holds a number the chart
// cannot draw (not finite, or beyond kMaxChartMagnitude), in words naming
// its row and column and quoting it as written. Text that is no number stays
// a gap.
std::optional<std::string> FirstUndrawnValue(const ResultsTable& table, const QStringList& columns,
                                             std::size_t from) {
    std::vector<std::size_t> chosen;
    for (const QString& name : columns)
        if (const auto column = table.columnIndex(name.toStdString())) chosen.push_back(*column);
    if (const auto index = table.columnIndex("FileNumber")) chosen.push_back(*index);
    for (std::size_t row = from; row < table.rows.size(); ++row) {
        for (const std::size_t column : chosen) {
            const std::string& cell = table.rows[row].at(column);
            double value = 0;
            const auto [end, ec] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
            if (cell.empty() || end != cell.data() + cell.size()) continue;
            const bool overflow = ec == std::errc::result_out_of_range && std::fabs(value) > 1;
            if (ec != std::errc() && !overflow) continue;
            const std::string where =
                "row " + std::to_string(row + 1) + ", column " + table.columns[column] + ": ";
            if (!overflow && !std::isfinite(value))
                return where + QuotedText(cell) +
                       " is not a finite number; the chart cannot draw it";
            if (overflow || std::fabs(value) > kMaxChartMagnitude)
                return where + QuotedText(cell) +
                       " is beyond what the chart draws (at most 1E+30 in magnitude)";
        }
    }
    return std::nullopt;
}

// Refuses a table with a chosen value the chart cannot draw.
void CheckChartValues(const ResultsTable& table, const QStringList& columns,
                      std::string_view source) {
    if (auto undrawn = FirstUndrawnValue(table, columns, 0))
        throw Error(std::string(source) + ", " + *undrawn);
}

}  // namespace

QStringList DefaultTrendColumns() {
    return {QStringLiteral("%_Vol_Increase"), QStringLiteral("%_Height_Increase")};
}

TrendChart::TrendChart(QChart& chart) : chart_(chart) {
    // The x axis stays from fill to fill; only its range changes.
    const QList<QAbstractAxis*> xAxes = chart.axes(Qt::Horizontal);
    if (xAxes.isEmpty()) {
        xAxis_ = new QValueAxis;
        chart.addAxis(xAxis_, Qt::AlignBottom);
        // The plot's height is known once the chart is laid out, and changes
        // with it; the ticks follow on the next turn of the event loop.
        QObject::connect(
            &chart, &QChart::plotAreaChanged, &chart, [c = &chart] { FitYTicks(*c); },
            Qt::QueuedConnection);
    } else {
        xAxis_ = static_cast<QValueAxis*>(xAxes.front());
    }
    xAxis_->setTitleText(QStringLiteral("Image index"));
    for (QAbstractAxis* axis : chart.axes(Qt::Vertical))
        yAxes_.push_back({axis->titleText(), static_cast<QValueAxis*>(axis)});
    // The legend is drawn by whoever shows the chart (legendHtml), where it
    // can wrap instead of cutting the names short.
    chart.legend()->setVisible(false);
}

void TrendChart::noteUndrawn(const ResultsTable& table) {
    if (undrawn_.isEmpty()) {
        QStringList columns;
        for (const Line& line : lines_) columns << line.name;
        if (auto first = FirstUndrawnValue(table, columns, rowsChecked_))
            undrawn_ = QString::fromStdString(*first);
    }
    rowsChecked_ = table.rows.size();
}

void TrendChart::fill(const ResultsTable& table, const QStringList& columns) {
    undrawn_.clear();
    rowsChecked_ = 0;
    lines_.clear();
    QStringList units;
    for (const QString& name : columns) {
        const auto column = table.columnIndex(name.toStdString());
        if (!column) continue;
        // Every segment of a column in the column's colour.
        Line& line = lines_.emplace_back();
        line.name = name;
        line.column = *column;
        line.colour = QColor(kPalette[(lines_.size() - 1) % std::size(kPalette)]);
        const std::string_view unit = ResultsColumnUnit(name.toStdString());
        line.unit = QString::fromUtf8(unit.data(), static_cast<qsizetype>(unit.size()));
        if (!units.contains(line.unit)) units << line.unit;
        line.axis = static_cast<std::size_t>(units.indexOf(line.unit));
        ExtendTrend(line.trend, table, line.column);
    }
    // One y axis per unit, in the order the columns first bring them: the
    // first on the left, the second on the right, and so on. Axes stay from
    // fill to fill, those not needed hidden: an axis taken off a chart
    // leaves its labels behind until the event loop next runs.
    chart_.removeAllSeries();
    for (qsizetype i = 0; i < units.size(); ++i) {
        const auto at = static_cast<std::size_t>(i);
        if (at == yAxes_.size()) {
            auto* axis = new QValueAxis;
            axis->setGridLineVisible(i == 0);
            // Several axes side by side share the width: a label cut to
            // "3.2e..." says nothing, a whole one takes the room it needs.
            axis->setTruncateLabels(false);
            chart_.addAxis(axis, i % 2 == 0 ? Qt::AlignLeft : Qt::AlignRight);
            yAxes_.push_back({{}, axis});
        }
        yAxes_[at].unit = units[i];
        yAxes_[at].axis->setTitleText(units[i]);
        yAxes_[at].axis->setVisible(true);
    }
    for (std::size_t i = static_cast<std::size_t>(units.size()); i < yAxes_.size(); ++i)
        yAxes_[i].axis->setVisible(false);
    usedAxes_ = static_cast<std::size_t>(units.size());
    constexpr double inf = std::numeric_limits<double>::infinity();
    xLow_ = inf, xHigh_ = -inf;
    for (YAxis& y : yAxes_) y.low = inf, y.high = -inf;
    for (Line& line : lines_)
        for (const auto& segment : line.trend.segments) take(line, segment, 0);
    noteUndrawn(table);
    build();
}

void TrendChart::update(const ResultsTable& table) {
    noteUndrawn(table);
    bool rebuild = false;
    for (Line& line : lines_) {
        auto& segments = line.trend.segments;
        const std::size_t segmentsBefore = segments.size();
        const std::size_t lastBefore = segments.empty() ? 0 : segments.back().size();
        ExtendTrend(line.trend, table, line.column);
        for (std::size_t s = segmentsBefore == 0 ? 0 : segmentsBefore - 1; s < segments.size(); ++s)
            take(line, segments[s], s + 1 == segmentsBefore ? lastBefore : 0);
        // A new segment is a new series among the others: all are built anew
        // from the points at hand.
        rebuild = rebuild || std::max<std::size_t>(segments.size(), 1) != line.series.size();
    }
    if (rebuild) {
        build();
        return;
    }
    for (Line& line : lines_) {
        auto& segments = line.trend.segments;
        if (segments.empty()) continue;
        const std::size_t group = GroupOf(line.points);
        const bool marked = line.points <= kMarkedPoints;
        if (group == line.group && marked == line.series.front()->pointsVisible()) {
            // Only the last segment can have taken points.
            if (segments.back().size() != line.lastDrawn)
                line.series.back()->replace(Drawn(segments.back(), group));
        } else {
            line.group = group;
            for (std::size_t s = 0; s < segments.size(); ++s) {
                line.series[s]->setPointsVisible(marked);
                line.series[s]->replace(Drawn(segments[s], group));
            }
        }
        line.lastDrawn = segments.back().size();
    }
    placeAxes();
}

bool TrendChart::dense() const {
    return std::any_of(lines_.begin(), lines_.end(),
                       [](const Line& line) { return line.points > kDrawnGroups; });
}

QString TrendChart::legendHtml() const {
    QStringList entries;
    for (const Line& line : lines_) {
        QString name = line.name.toHtmlEscaped();
        if (!line.unit.isEmpty()) name += QStringLiteral(" (%1)").arg(line.unit);
        // Blanks inside an entry do not break; lines break between entries.
        entries << QStringLiteral("<span style=\"color:%1\">&#9632;</span>&nbsp;%2")
                       .arg(line.colour.name(), name.replace(QLatin1Char(' '), "&nbsp;"));
    }
    return entries.join(QStringLiteral(" &nbsp; "));
}

void TrendChart::take(Line& line, const std::vector<TrendPoint>& points, std::size_t from) {
    YAxis& y = yAxes_[line.axis];
    for (std::size_t i = from; i < points.size(); ++i) {
        const TrendPoint& p = points[i];
        ++line.points;
        // Left out here; named by undrawn(), and when the chart is saved.
        if (!Drawable(p)) continue;
        xLow_ = std::min(xLow_, p.index);
        xHigh_ = std::max(xHigh_, p.index);
        y.low = std::min(y.low, p.value);
        y.high = std::max(y.high, p.value);
    }
}

void TrendChart::build() {
    chart_.removeAllSeries();
    for (Line& line : lines_) {
        const TrendSegments& segments = line.trend.segments;
        line.group = GroupOf(line.points);
        line.series.clear();
        // A column without values still gets its series.
        const std::size_t count = std::max<std::size_t>(segments.size(), 1);
        for (std::size_t s = 0; s < count; ++s) {
            auto* series = new QLineSeries;
            series->setName(line.name);
            series->setPointsVisible(line.points <= kMarkedPoints);
            QPen pen(line.colour);
            pen.setWidthF(2);
            series->setPen(pen);
            // Handed over in one piece: point by point, each one redraws.
            if (s < segments.size()) series->replace(Drawn(segments[s], line.group));
            chart_.addSeries(series);
            series->attachAxis(xAxis_);
            series->attachAxis(yAxes_[line.axis].axis);
            line.series.push_back(series);
        }
        line.lastDrawn = segments.empty() ? 0 : segments.back().size();
    }
    placeAxes();
}

void TrendChart::placeAxes() {
    const auto [x0, x1] = Padded(xLow_, xHigh_);
    PlaceTicks(*xAxis_, x0, x1, 1, 9);
    for (std::size_t i = 0; i < usedAxes_; ++i) {
        YAxis& y = yAxes_[i];
        const auto [y0, y1] = Padded(y.low, y.high);
        PlaceTicks(*y.axis, y0, y1, 0, MaxYTicks(*y.axis, chart_.plotArea().height()));
    }
}

void FillTrendChart(QChart& chart, const ResultsTable& table, const QStringList& columns) {
    TrendChart(chart).fill(table, columns);
}

void SaveTrendChart(const ResultsTable& table, const QStringList& columns, const QString& path,
                    QSize size, std::string_view source) {
    CheckChartValues(table, columns, source);
    QGraphicsScene scene;
    auto* chart = new QChart;  // owned by the scene
    scene.addItem(chart);
    chart->setTitle(QStringLiteral("Results against image index"));
    TrendChart trend(*chart);
    trend.fill(table, columns);
    // The legend under the chart, wrapped to the picture's width.
    const QString legendHtml = trend.legendHtml();
    auto* legend = scene.addText({});
    legend->setTextWidth(size.width() - 20);
    legend->setHtml(QStringLiteral("<div align=\"center\">%1</div>").arg(legendHtml));
    const double legendHeight = legendHtml.isEmpty() ? 0 : legend->boundingRect().height();
    legend->setPos(10, size.height() - legendHeight - 4);
    chart->setGeometry(0, 0, size.width(), std::max(1.0, size.height() - legendHeight - 4));
    scene.setSceneRect(0, 0, size.width(), size.height());
    // Axes, labels and legend take their places when the layout is
    // activated, which a chart on screen leaves to the event loop.
    // Laid out twice: the y ticks fit the plot's height only once it is known.
    if (chart->layout()) {
        chart->layout()->activate();
        FitYTicks(*chart);
        chart->layout()->activate();
    }

    // Made in memory, then written whole by the writer that checks every
    // write, the target's kind and the final rename: a full disk is an
    // error and the old picture stays.
    QByteArray bytes;
    QBuffer file(&bytes);
    file.open(QIODevice::WriteOnly);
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
        if (!image.save(&file, "PNG"))
            throw Error("Cannot write " + path.toStdString() + ": PNG encoding failed");
    }
    WriteWholeFile(path.toStdString(), {FileKind::Picture},
                   std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

}  // namespace tower
