#include "gui/map_widget.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace tower {

MapWidget::MapWidget(int canvasWidth, int canvasHeight, QWidget* parent)
    : CanvasWidget(canvasWidth, canvasHeight, parent), overlays_(*this) {
    // The end point follows the pointer after a click too (ButtonDown stays
    // set), so moves are wanted without a button held.
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
}

void MapWidget::Overlays::setOverlay(int index, const LineOverlay& overlay) {
    if (lines_.at(index) == overlay) return;
    lines_.at(index) = overlay;
    owner_.update();
}

void MapWidget::paintOver(QPainter& painter) {
    const double s = std::min(scaleX(), scaleY());
    for (int i = 0; i < 4; ++i) {
        const LineOverlay& line = overlays_.overlay(i);
        if (!line.visible) continue;
        QPen pen(QColor(line.colour.r, line.colour.g, line.colour.b));
        pen.setWidthF(std::max(2 * s, 1.0));
        pen.setCapStyle(Qt::SquareCap);
        painter.setPen(pen);
        // Overlay ends lie on canvas units; the raster convention puts a unit
        // at a pixel centre.
        const QPointF a = toWidget(QPointF(line.x1, line.y1)) + QPointF(0.5, 0.5);
        const QPointF b = toWidget(QPointF(line.x2, line.y2)) + QPointF(0.5, 0.5);
        painter.drawLine(a, b);
    }
}

void MapWidget::report(Mouse kind, QPointF widgetPosition) {
    if (handler_) handler_(kind, toCanvas(widgetPosition));
}

void MapWidget::mousePressEvent(QMouseEvent* event) {
    if (!imageRect().contains(event->position())) return;
    pressReported_ = true;
    report(Mouse::Down, event->position());
}

void MapWidget::mouseMoveEvent(QMouseEvent* event) {
    const bool over = imageRect().contains(event->position());
    if (pointer_) {
        pointer_(over ? std::optional<QPointF>(toCanvas(event->position())) : std::nullopt);
    }
    if (event->buttons() != Qt::NoButton || over) report(Mouse::Move, event->position());
}

void MapWidget::leaveEvent(QEvent* event) {
    if (pointer_) pointer_(std::nullopt);
    CanvasWidget::leaveEvent(event);
}

void MapWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressReported_) return;
    // With several buttons held, the last release ends the press.
    if (event->buttons() == Qt::NoButton) pressReported_ = false;
    report(Mouse::Up, event->position());
}

}  // namespace tower
