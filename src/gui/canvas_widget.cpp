/*
 * Keeps a drawing in a RasterCanvas and shows it scaled into the widget. Callers draw through
 * canvas(), whose Surface maps canvas units to raster pixels and then calls drawn(), which asks Qt
 * for a single update until paintEvent clears repaintPending_. paintEvent draws the raster into
 * imageRect() without smoothing, frames it in grey, then lets a subclass draw over it with
 * paintOver. toCanvas and toWidget use the same imageRect and scales, so a pointer position maps
 * onto exactly what was painted.
 */
#include "gui/canvas_widget.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace tower {

// Forwards to the raster, from canvas units to its pixels, and asks for one
// repaint however many primitives follow before the next paint.
class CanvasWidget::Surface final : public Canvas {
public:
    explicit Surface(CanvasWidget& owner) : owner_(owner) {}
    double width() const override { return owner_.unitsWide_; }
    double height() const override { return owner_.unitsHigh_; }
    // Raster pixels per unit, which is below 1 once a large canvas is drawn into a scaled-down
    // raster.
    double resolution() const override { return owner_.pixelsPerUnit(); }
    void clear() override {
        owner_.raster_.clear();
        owner_.drawn();
    }
    void setLineWidth(double units) override {
        // Widths come in units and become raster pixels, so lines thin along with a scaled-down
        // raster.
        owner_.raster_.setLineWidth(units * owner_.pixelsPerUnit());
    }
    void setFillColour(Rgb colour) override { owner_.raster_.setFillColour(colour); }
    void fillCircle(double cx, double cy, double radius, Rgb outline) override {
        // The centre goes through x() and y(); the radius only scales, since a length has no
        // half-pixel offset.
        owner_.raster_.fillCircle(x(cx), y(cy), radius * owner_.pixelsPerUnit(), outline);
        owner_.drawn();
    }
    void line(double x1, double y1, double x2, double y2, Rgb colour) override {
        owner_.raster_.line(x(x1), y(y1), x(x2), y(y2), colour);
        owner_.drawn();
    }
    void point(double px, double py, Rgb colour) override {
        owner_.raster_.point(x(px), y(py), colour);
        owner_.drawn();
    }

private:
    // Unit u covers u - 0.5 .. u + 0.5, as pixel p covers p - 0.5 .. p + 0.5:
    // the raster spans the units exactly.
    double x(double u) const {
        // Example: 1026 units across and a raster of 513 pixels give unit 0 at pixel -0.25 and
        // unit 1025 at pixel 512.25, so both edge units reach the raster's outer edges.
        return (u + 0.5) * owner_.raster_.width() / owner_.unitsWide_ - 0.5;
    }
    double y(double u) const {
        return (u + 0.5) * owner_.raster_.height() / owner_.unitsHigh_ - 0.5;
    }

    CanvasWidget& owner_;
};

CanvasWidget::CanvasWidget(int canvasWidth, int canvasHeight, QWidget* parent)
    : QWidget(parent), raster_(0, 0), surface_(std::make_unique<Surface>(*this)) {
    resizeRaster(canvasWidth, canvasHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

CanvasWidget::~CanvasWidget() = default;

Canvas& CanvasWidget::canvas() {
    return *surface_;
}

void CanvasWidget::restorePixels(const std::vector<uint32_t>& saved) {
    raster_.restorePixels(saved);
    // Restored pixels count as a drawing, so they are scheduled for repaint like any primitive.
    drawn();
}

void CanvasWidget::resizeCanvas(int canvasWidth, int canvasHeight) {
    resizeRaster(canvasWidth, canvasHeight);
    // The layout is told that sizeHint, which follows the unit count, has changed.
    updateGeometry();
    drawn();
}

void CanvasWidget::resizeRaster(int canvasWidth, int canvasHeight) {
    // Negative sizes count as 0.
    unitsWide_ = std::max(canvasWidth, 0);
    unitsHigh_ = std::max(canvasHeight, 0);
    // A canvas of a large grid keeps no more pixels than a screen shows of it.
    const int longer = std::max(unitsWide_, unitsHigh_);
    // Example: 1026 x 400 units give scale 0.5 and a raster of 513 x 200; 300 x 200 units keep
    // scale 1 and a raster of 300 x 200.
    const double scale = longer > kMostPixelsASide ? double(kMostPixelsASide) / longer : 1.0;
    raster_.resize(static_cast<int>(std::lround(unitsWide_ * scale)),
                   static_cast<int>(std::lround(unitsHigh_ * scale)));
}

double CanvasWidget::pixelsPerUnit() const {
    // Taken from the width alone; with zero units wide there is no ratio, so 1 is reported.
    return unitsWide_ > 0 ? raster_.width() / unitsWide_ : 1.0;
}

void CanvasWidget::drawn() {
    // Many primitives between two paints cost one update() call; the flag is cleared again only in
    // paintEvent.
    if (!repaintPending_) {
        repaintPending_ = true;
        update();
    }
}

void CanvasWidget::setKeepAspect(bool keep) {
    keepAspect_ = keep;
    update();
}

double CanvasWidget::scaleX() const {
    // Example: a widget of 800 x 400 and 200 x 200 units give sx 4 and sy 2; with the aspect kept
    // both axes use 2. The 1e-6 floor keeps toCanvas from dividing by zero when the widget has no
    // size.
    const double sx = width() / double(unitsWide_), sy = height() / double(unitsHigh_);
    return std::max(keepAspect_ ? std::min(sx, sy) : sx, 1e-6);
}

double CanvasWidget::scaleY() const {
    const double sx = width() / double(unitsWide_), sy = height() / double(unitsHigh_);
    return std::max(keepAspect_ ? std::min(sx, sy) : sy, 1e-6);
}

QRectF CanvasWidget::imageRect() const {
    const double w = unitsWide_ * scaleX(), h = unitsHigh_ * scaleY();
    // Continuing the example, the 400 x 400 image is centred at (200, 0).
    return QRectF((width() - w) / 2, (height() - h) / 2, w, h);
}

QPointF CanvasWidget::toCanvas(QPointF p) const {
    const QRectF r = imageRect();
    // Inverse of toWidget: at scale 2 with the image's left edge at 200, widget x 200.5 gives unit
    // 0, the centre of the first unit.
    return QPointF((p.x() + 0.5 - r.left()) / scaleX() - 0.5,
                   (p.y() + 0.5 - r.top()) / scaleY() - 0.5);
}

QPointF CanvasWidget::toWidget(QPointF u) const {
    const QRectF r = imageRect();
    return QPointF((u.x() + 0.5) * scaleX() + r.left() - 0.5,
                   (u.y() + 0.5) * scaleY() + r.top() - 0.5);
}

QSize CanvasWidget::sizeHint() const {
    // One screen pixel per unit when the layout allows it.
    return QSize(unitsWide_, unitsHigh_);
}

QSize CanvasWidget::minimumSizeHint() const {
    // Small canvases keep their nominal size; large ones may shrink.
    return QSize(std::min(unitsWide_, 257), std::min(unitsHigh_, 257));
}

void CanvasWidget::paintEvent(QPaintEvent*) {
    // Cleared before drawing, so primitives drawn from here on, paintOver included, can ask for
    // another repaint.
    repaintPending_ = false;
    QPainter painter(this);
    // Without smoothing each raster pixel becomes a sharp block when enlarged.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QRectF target = imageRect();
    painter.drawImage(target, raster_.image());
    painter.setPen(QColor(160, 160, 160));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(target.adjusted(-1, -1, 0, 0));
    // Overlays come after the raster and its frame so they lie on top.
    paintOver(painter);
    painter.end();
}

// By default nothing is drawn over the raster.
void CanvasWidget::paintOver(QPainter&) {}

}  // namespace tower
