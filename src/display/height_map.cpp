#include "display/height_map.h"

#include <algorithm>
#include <cmath>

#include "core/number_text.h"
#include "display/colour_map.h"
#include "display/drawing_scale.h"

namespace tower {
namespace {

using drawing::ColourFactor;
using drawing::PixelStep;

// Start of every map: let the window catch up, then a fresh map drawn with
// 2-pixel lines.
void StartMap(const HeightMapView& view) {
    view.events.processEvents();
    view.map.clear();
    view.map.setLineWidth(2);
}

void DrawSample(Canvas& map, double px, double py, Rgb colour) {
    map.setFillColour(colour);
    map.fillCircle(px, py, 1, colour);
}

template <class T>
void PlotThinnedByThree(const HeightMapView& view, const Grid<T>& m, int n, double max,
                        double min) {
    StartMap(view);
    const double sx = PixelStep(view.map.width(), n);
    const double sy = PixelStep(view.map.height(), n);
    const double factor = ColourFactor(max, min);
    const int last = std::min(n, m.size()) - 1;
    for (int x = 0; x <= last; x += 3) {
        const auto column = m.column(x);
        for (int y = 0; y <= last; y += 3) {
            const double h = column[y];
            // At or below zero is black whatever the range (the zeros of a mask).
            const double c = (h <= 0 || h == min) ? 0 : (h - min) * factor;
            DrawSample(view.map, x * sx, y * sy, HeightToColour(c));
        }
    }
    DrawContrastBar(view, max, min);
}

}  // namespace

void PlotHeightMap(const HeightMapView& view, const HeightMatrix& m, int n, double max,
                   double min) {
    PlotThinnedByThree(view, m, n, max, min);
}
void PlotHeightMap(const HeightMapView& view, const WeightMatrix& m, int n, double max,
                   double min) {
    PlotThinnedByThree(view, m, n, max, min);
}

void ReplotHeightMap(const HeightMapView& view, const HeightMatrix& f, const PlaneMatrix& p, int n,
                     double max, double min) {
    StartMap(view);
    const double sx = PixelStep(view.map.width(), n);
    const double sy = PixelStep(view.map.height(), n);
    const double factor = ColourFactor(max, min);
    const int last = std::min({n, f.size(), p.size()}) - 1;
    for (int x = 0; x <= last; x += 2) {
        const auto heights = f.column(x);
        const auto plane = p.column(x);
        for (int y = 0; y <= last; y += 2) {
            const double h = heights[y];
            const Rgb colour =
                h > plane[y] ? HeightToColour((h - min) * factor) : kBelowPlaneColour;
            DrawSample(view.map, x * sx, y * sy, colour);
        }
    }
    DrawContrastBar(view, max, min);
}

void PlotTowerMap(const HeightMapView& view, const HeightMatrix& f, const CornerPair& box, int n,
                  double max, double min) {
    StartMap(view);
    const double sx = PixelStep(view.map.width(), n);
    const double sy = PixelStep(view.map.height(), n);
    const double factor = ColourFactor(max, min);
    const int size = std::min(n, f.size());
    drawing::ForEachIndex(box.xa, box.xb, size, [&](int x) {
        const auto column = f.column(x);
        drawing::ForEachIndex(box.ya, box.yb, size, [&](int y) {
            const double h = column[y];
            const double c = h < min ? 0 : (h - min) * factor;
            view.map.point(x * sx, y * sy, HeightToColour(c));
        });
    });
    DrawContrastBar(view, max, min);
}

void DrawContrastBar(const HeightMapView& view, double max, double min) {
    view.maxLabel.setText(NumberText(max));
    view.minLabel.setText(NumberText(min));

    Canvas& bar = view.bar;
    bar.setLineWidth(1);
    const double width = bar.width();
    const double hb = bar.height();
    // One row per pixel of height: rows 0 .. floor(hb), capped so that no
    // range, however odd, makes the loop run on.
    const double wholeRows = std::isfinite(hb) && hb > 0 ? std::floor(std::min(hb, 1e7)) : 0;
    const long long rowLimit = static_cast<long long>(wholeRows) + 1;

    const double range = max - min;
    const double step = range / hb;
    const bool stepAdvances = std::isfinite(range) && range > 0 && std::isfinite(step) &&
                              step > 0 && min + step > min && max - step < max;
    if (stepAdvances) {
        // The value climbs from min to max by accumulation; colour and row
        // both follow it linearly.
        const double factor = 255 / range;
        const double rowsPerHeight = hb / range;
        double v = min;
        for (long long row = 0; v <= max && row < rowLimit; ++row, v += step) {
            view.events.processEvents();
            const double y = hb - (v - min) * rowsPerHeight;
            bar.line(0, y, width, y, HeightToColour((v - min) * factor));
        }
        return;
    }
    // No usable range: the same scale, painted row by row from the foot.
    const double colourPerRow = wholeRows > 0 ? 255 / hb : 0;
    for (long long row = 0; row < rowLimit; ++row) {
        view.events.processEvents();
        const double y = hb > 0 ? hb - static_cast<double>(row) : 0;
        bar.line(0, y, width, y, HeightToColour(static_cast<double>(row) * colourPerRow));
    }
}

}  // namespace tower
