#pragma once

#include <QPointF>
#include <QRectF>
#include <QWidget>

#include "display/canvas.h"
#include "gui/raster_canvas.h"

namespace tower {

// A picture box of the main window: a RasterCanvas shown scaled to the
// widget's size, centred with the canvas's own aspect ratio or stretched to
// fill the widget, pixels kept crisp. What is drawn stays in the raster, so the picture comes back
// whole whenever the widget is repainted.
//
// Canvas units: unit (i, j) covers i - 0.5 .. i + 0.5 across and j - 0.5 ..
// j + 0.5 down, so the whole-number units are pixel centres at every widget
// size. Up to kMostPixelsASide units a side the raster has one pixel per
// unit; a larger canvas (the map of a large grid) is drawn into a raster of
// kMostPixelsASide pixels along its longer side, its primitives scaled down,
// so a drawing costs what the screen can show of it, not what the grid
// holds.
class CanvasWidget : public QWidget {
public:
    CanvasWidget(int canvasWidth, int canvasHeight, QWidget* parent = nullptr);
    ~CanvasWidget() override;

    // The drawing surface: draws into the raster and schedules a repaint.
    Canvas& canvas();
    const RasterCanvas& raster() const { return raster_; }

    // The canvas's size in units, and how many raster pixels a unit is wide.
    int canvasWidth() const { return unitsWide_; }
    int canvasHeight() const { return unitsHigh_; }
    double pixelsPerUnit() const;
    static constexpr int kMostPixelsASide = 513;

    // Puts back a drawing kept with raster().savePixels() and repaints.
    void restorePixels(const std::vector<uint32_t>& saved);

    // New canvas size in units, cleared.
    void resizeCanvas(int canvasWidth, int canvasHeight);

    // Where the raster is shown, in widget coordinates.
    QRectF imageRect() const;
    // Widget position (as Qt reports the pointer) to canvas units and back.
    // A pointer on a screen pixel stands for that pixel's centre.
    QPointF toCanvas(QPointF widgetPosition) const;
    QPointF toWidget(QPointF canvasPoint) const;
    // Screen pixels per canvas unit across and down.
    double scaleX() const;
    double scaleY() const;

    // Keeps the canvas's aspect ratio (the default) or fills the widget.
    void setKeepAspect(bool keep);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Drawn over the raster in widget coordinates (line overlays).
    virtual void paintOver(QPainter& painter);

private:
    class Surface;
    void drawn();
    void resizeRaster(int canvasWidth, int canvasHeight);

    int unitsWide_ = 0, unitsHigh_ = 0;
    RasterCanvas raster_;
    std::unique_ptr<Surface> surface_;
    bool repaintPending_ = false;
    bool keepAspect_ = true;
};

}  // namespace tower
