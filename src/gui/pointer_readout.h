#pragma once

#include <QLabel>
#include <QPointF>
#include <optional>

#include "core/grid.h"

namespace tower {

// "x 120 px = 4.6875 µm   y 37 px = 1.4453 µm   height 152.31 Å": the grid
// point under the pointer on the map, its place on the scan and the value
// the map shows there, in a status-bar label of fixed width so that the bar
// does not move as the numbers change. Shown only while the pointer is on
// the map, so that a long prompt in the bar is read whole otherwise.
class PointerReadout final : public QLabel {
public:
    explicit PointerReadout(QWidget* parent = nullptr);

    // What the map shows from now on: a copy of `values` (heights in Å), each
    // grid step `pixelSize` Å long. The copy reuses its memory from map to map.
    void setGrid(const HeightMatrix& values, double pixelSize);
    // The map shows no heights (a weight mask, or nothing yet): position only.
    void clearGrid(double pixelSize = 0);

    // The pointer is at `canvasPoint` (canvas units are grid indices), or
    // off the map (the label hides).
    void pointAt(std::optional<QPointF> canvasPoint);

    // The text for a point, as shown.
    QString textAt(QPointF canvasPoint) const;

private:
    HeightMatrix values_;
    double pixelSize_ = 0;
};

}  // namespace tower
