#include "measure/footprint.h"

#include <cassert>
#include <cmath>
#include <optional>

#include "core/rounding.h"
#include "measure/rectangle_on_grid.h"

namespace tower {

namespace {

// Heights above the base plane along the rectangle's centre lines.
class CentreLines {
public:
    CentreLines(const HeightMatrix& f, const PlaneMatrix& p, const CornerPair& pair)
        : f_(f), p_(p), pair_(pair) {}

    // h at a visited point; a point off the grid is an Error naming the rectangle.
    double visited(double x, double y) const {
        const double xi = roundHalfEven(x), yi = roundHalfEven(y);
        if (!onGrid(xi, yi)) {
            SelectionRectangle drawn;
            drawn.corner[0] = {pair_.xa, pair_.ya};
            drawn.corner[3] = {pair_.xb, pair_.yb};
            RequireOnGrid(xi, xi, yi, yi, f_.size(), "The tower rectangle", drawn);
        }
        return at(static_cast<int>(xi), static_cast<int>(yi));
    }
    // h at the neighbour towards the centre; none beyond the grid's edge.
    std::optional<double> neighbour(double x, double y) const {
        const double xi = roundHalfEven(x), yi = roundHalfEven(y);
        if (!onGrid(xi, yi)) return std::nullopt;
        return at(static_cast<int>(xi), static_cast<int>(yi));
    }

private:
    // Compared as doubles: a far-off or non-finite index is never converted.
    bool onGrid(double xi, double yi) const {
        const double last = f_.size() - 1;
        return xi >= 0 && xi <= last && yi >= 0 && yi <= last;
    }
    double at(int x, int y) const { return f_(x, y) - p_(x, y); }
    const HeightMatrix& f_;
    const PlaneMatrix& p_;
    CornerPair pair_;
};

// The edge test: this point below the threshold, its neighbour above it.
bool IsEdge(double here, std::optional<double> next, double threshold) {
    return here < threshold && next.has_value() && *next > threshold;
}

}  // namespace

Footprint MeasureFootprint(const HeightMatrix& flattened, const PlaneMatrix& basePlane,
                           double averageHeight, const CornerPair& pair, double pixelSize) {
    assert(flattened.size() == basePlane.size());
    const CentreLines h(flattened, basePlane, pair);
    const double threshold = averageHeight / 2;
    // The centre bounds the scans as it is and is rounded where it is an index.
    const double xm = (pair.xa + pair.xb) / 2, ym = (pair.ya + pair.yb) / 2;

    std::optional<double> left, right, top, bottom;
    for (double x = pair.xa; x <= xm && !left; x += 1) {
        if (IsEdge(h.visited(x, ym), h.neighbour(x + 1, ym), threshold)) left = x;
    }
    for (double x = pair.xb; x >= xm && !right; x -= 1) {
        if (IsEdge(h.visited(x, ym), h.neighbour(x - 1, ym), threshold)) right = x;
    }
    for (double y = pair.ya; y <= ym && !top; y += 1) {
        if (IsEdge(h.visited(xm, y), h.neighbour(xm, y + 1), threshold)) top = y;
    }
    for (double y = pair.yb; y >= ym && !bottom; y -= 1) {
        if (IsEdge(h.visited(xm, y), h.neighbour(xm, y - 1), threshold)) bottom = y;
    }
    // An unfound edge is no position: counting it as 0 would make a width of
    // the distance to the grid's border.
    Footprint footprint;
    if (left && right) footprint.width = pixelSize * std::fabs(*right - *left);
    if (top && bottom) footprint.length = pixelSize * std::fabs(*bottom - *top);
    return footprint;
}

}  // namespace tower
