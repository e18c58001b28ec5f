#include "gui/canvas_widget.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

namespace tower {

// Forwards to the raster and asks for one repaint however many primitives
// follow before the next paint.
class CanvasWidget::Surface final : public Canvas {
public:
    explicit Surface(CanvasWidget& owner) : owner_(owner) {}
    double width() const override { return owner_.raster_.width(); }
    double height() const override { return owner_.raster_.height(); }
    void clear() override {
        owner_.raster_.clear();
        owner_.drawn();
    }
    void setLineWidth(double pixels) override { owner_.raster_.setLineWidth(pixels); }
    void setFillColour(Rgb colour) override { owner_.raster_.setFillColour(colour); }
    void fillCircle(double cx, double cy, double radius, Rgb outline) override {
        owner_.raster_.fillCircle(cx, cy, radius, outline);
        owner_.drawn();
    }
    void line(double x1, double y1, double x2, double y2, Rgb colour) override {
        owner_.raster_.line(x1, y1, x2, y2, colour);
        owner_.drawn();
    }
    void point(double x, double y, Rgb colour) override {
        owner_.raster_.point(x, y, colour);
        owner_.drawn();
    }

private:
    CanvasWidget& owner_;
};

CanvasWidget::CanvasWidget(int canvasWidth, int canvasHeight, QWidget* parent)
    : QWidget(parent),
      raster_(canvasWidth, canvasHeight),
      surface_(std::make_unique<Surface>(*this)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

CanvasWidget::~CanvasWidget() = default;

Canvas& CanvasWidget::canvas() {
    return *surface_;
}

void CanvasWidget::restorePixels(const std::vector<uint32_t>& saved) {
    raster_.restorePixels(saved);
    drawn();
}

void CanvasWidget::resizeCanvas(int canvasWidth, int canvasHeight) {
    raster_.resize(canvasWidth, canvasHeight);
    updateGeometry();
    drawn();
}

void CanvasWidget::drawn() {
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
    const double sx = width() / raster_.width(), sy = height() / raster_.height();
    return std::max(keepAspect_ ? std::min(sx, sy) : sx, 1e-6);
}

double CanvasWidget::scaleY() const {
    const double sx = width() / raster_.width(), sy = height() / raster_.height();
    return std::max(keepAspect_ ? std::min(sx, sy) : sy, 1e-6);
}

QRectF CanvasWidget::imageRect() const {
    const double w = raster_.width() * scaleX(), h = raster_.height() * scaleY();
    return QRectF((width() - w) / 2, (height() - h) / 2, w, h);
}

QPointF CanvasWidget::toCanvas(QPointF p) const {
    const QRectF r = imageRect();
    return QPointF((p.x() + 0.5 - r.left()) / scaleX() - 0.5,
                   (p.y() + 0.5 - r.top()) / scaleY() - 0.5);
}

QPointF CanvasWidget::toWidget(QPointF u) const {
    const QRectF r = imageRect();
    return QPointF((u.x() + 0.5) * scaleX() + r.left() - 0.5,
                   (u.y() + 0.5) * scaleY() + r.top() - 0.5);
}

QSize CanvasWidget::sizeHint() const {
    return QSize(static_cast<int>(raster_.width()), static_cast<int>(raster_.height()));
}

QSize CanvasWidget::minimumSizeHint() const {
    // Small canvases keep their nominal size; large ones may shrink.
    return QSize(std::min(static_cast<int>(raster_.width()), 257),
                 std::min(static_cast<int>(raster_.height()), 257));
}

void CanvasWidget::paintEvent(QPaintEvent*) {
    repaintPending_ = false;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QRectF target = imageRect();
    painter.drawImage(target, raster_.image());
    painter.setPen(QColor(160, 160, 160));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(target.adjusted(-1, -1, 0, 0));
    paintOver(painter);
    painter.end();
}

void CanvasWidget::paintOver(QPainter&) {}

}  // namespace tower
