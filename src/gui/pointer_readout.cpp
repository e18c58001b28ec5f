/*
 * Turns a pointer position in grid units into status-bar text: both coordinates rounded to the
 * nearest grid point, each with its length on the scan when a pixel size is known, and the stored
 * height when that point lies on the grid. setGrid copies a height map into a buffer kept from map
 * to map, clearGrid drops the heights so only positions show, and pointAt fills the label or hides
 * it once the pointer leaves the map.
 */
#include "gui/pointer_readout.h"

#include <algorithm>
#include <cmath>

namespace tower {

namespace {

QString Number(double value, int digits) {
    return QString::number(value, 'g', digits);
}

}  // namespace

PointerReadout::PointerReadout(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("PointerReadout"));
    setToolTip(QStringLiteral(
        "The grid point under the pointer on the map (pixels and length on the scan) and the "
        "value the map shows there."));
    // Room for the longest usual text; the label never asks for more.
    setFixedWidth(fontMetrics().horizontalAdvance(
        QStringLiteral("x 8888 px = 88888.8 µm   y 8888 px = 88888.8 µm   height -8888.888 Å")));
    setTextFormat(Qt::PlainText);
}

void PointerReadout::setGrid(const HeightMatrix& values, double pixelSize) {
    values_.resizeForOverwrite(values.size());
    std::copy(values.values().begin(), values.values().end(), values_.values().begin());
    pixelSize_ = pixelSize;
}

void PointerReadout::clearGrid(double pixelSize) {
    values_.reset(0);
    pixelSize_ = pixelSize;
}

QString PointerReadout::textAt(QPointF p) const {
    // llround rounds halves away from zero, so 2.5 gives 3 and -0.4 gives 0; a point just left of
    // or above the grid can still round onto it.
    const long long x = std::llround(p.x()), y = std::llround(p.y());
    QString text = QStringLiteral("x %1 px").arg(x);
    // The pixel size is in Å and 1 µm is 10000 Å: x = 120 at 390.625 Å gives 46875 / 10000 =
    // 4.6875 µm.
    if (pixelSize_ > 0) text += QStringLiteral(" = %1 µm").arg(Number(x * pixelSize_ / 10000, 6));
    text += QStringLiteral("   y %1 px").arg(y);
    if (pixelSize_ > 0) text += QStringLiteral(" = %1 µm").arg(Number(y * pixelSize_ / 10000, 6));
    // The bounds check comes before the casts to int; a point off the grid, or any point after
    // clearGrid, shows no height.
    if (values_.contains(x, y)) {
        const double v = values_(static_cast<int>(x), static_cast<int>(y));
        text += QStringLiteral("   height %1 Å").arg(Number(v, 7));
    }
    return text;
}

void PointerReadout::pointAt(std::optional<QPointF> canvasPoint) {
    setText(canvasPoint ? textAt(*canvasPoint) : QString());
    // Off the map it gives its room back to the run's prompt in the bar.
    setVisible(canvasPoint.has_value());
}

}  // namespace tower
