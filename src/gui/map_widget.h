#pragma once

#include <QPointF>
#include <array>
#include <functional>
#include <optional>

#include "display/line_overlays.h"
#include "gui/canvas_widget.h"

namespace tower {

// The height-map picture box: a canvas with the four line overlays over its
// drawing, and the mouse reported in canvas units.
class MapWidget final : public CanvasWidget {
public:
    enum class Mouse { Down, Move, Up };
    using MouseHandler = std::function<void(Mouse, QPointF canvasPoint)>;

    MapWidget(int canvasWidth, int canvasHeight, QWidget* parent = nullptr);

    // Line1 .. Line4: drawn 2 canvas units wide above the drawing; clearing
    // the canvas leaves them as they are.
    LineOverlays& overlays() { return overlays_; }
    const LineOverlays& overlays() const { return overlays_; }

    // Every button reports. A press counts only over the picture; moves are
    // reported over the picture, or anywhere while a button is held; the
    // release of a reported press is reported wherever it happens.
    void setMouseHandler(MouseHandler handler) { handler_ = std::move(handler); }

    // Told where the pointer is over the picture on every move, button or
    // not, and nothing once it leaves the picture.
    using PointerHandler = std::function<void(std::optional<QPointF> canvasPoint)>;
    void setPointerHandler(PointerHandler handler) { pointer_ = std::move(handler); }

protected:
    void paintOver(QPainter& painter) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    class Overlays final : public LineOverlays {
    public:
        explicit Overlays(QWidget& owner) : owner_(owner) {}
        const LineOverlay& overlay(int index) const override { return lines_.at(index); }
        void setOverlay(int index, const LineOverlay& overlay) override;

    private:
        QWidget& owner_;
        std::array<LineOverlay, 4> lines_{};
    };

    void report(Mouse kind, QPointF widgetPosition);

    Overlays overlays_;
    MouseHandler handler_;
    PointerHandler pointer_;
    bool pressReported_ = false;
};

}  // namespace tower
