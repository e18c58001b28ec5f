#include "display/height_map.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <string>

#include "core/number_text.h"
#include "display/colour_map.h"
#include "display/drawing_scale.h"

namespace tower {
namespace {

using drawing::ColourFactor;
using drawing::PixelStep;

// Start of every map: let the window catch up, then a fresh map drawn with
// 2-pixel lines. Returns the grid steps the map's samples stand for on this
// canvas: 1, or more where the canvas has fewer pixels than the grid points
// (the lines then as wide in the canvas's pixels).
int StartMap(const HeightMapView& view, int n) {
    view.events.processEvents();
    view.map.clear();
    const int steps = drawing::GridStepsPerPixel(view.map.width(), view.map.resolution(), n);
    view.map.setLineWidth(2 * steps);
    return steps;
}

// A sample as a circle of radius 1 (times the grid steps a pixel spans).
void DrawSample(Canvas& map, double px, double py, Rgb colour, int steps) {
    map.setFillColour(colour);
    map.fillCircle(px, py, steps, colour);
}

// A height's place c on the colour scale within a data range: the ends
// beyond it take the end colours.
double ClampedScale(double h, const DrawnRange& range, double factor) {
    if (h >= range.max && h > range.min) return 255;
    if (h <= range.min) return 0;
    return (h - range.min) * factor;
}

template <class T>
void PlotThinnedByThree(const HeightMapView& view, const Grid<T>& m, int n,
                        const DrawnRange& range) {
    const int steps = StartMap(view, n);
    const double sx = PixelStep(view.map.width(), n);
    const double sy = PixelStep(view.map.height(), n);
    const double max = range.max, min = range.min;
    const double factor = ColourFactor(max, min);
    const int last = std::min(n, m.size()) - 1;
    const int stride = 3 * steps;
    for (int x = 0; x <= last; x += stride) {
        const auto column = m.column(x);
        for (int y = 0; y <= last; y += stride) {
            const double h = column[y];
            // From zero, at or below zero is black whatever the range (the
            // zeros of a mask).
            const double c = !range.fromZero        ? ClampedScale(h, range, factor)
                             : (h <= 0 || h == min) ? 0
                                                    : (h - min) * factor;
            DrawSample(view.map, x * sx, y * sy, HeightToColour(c), steps);
        }
    }
    DrawContrastBar(view, max, min);
}

// Four significant digits of the range, at least whole numbers; no
// trailing zeros.
std::string ScaleLabelText(double value, double max, double min) {
    const double range = max - min;
    if (!std::isfinite(value) || !(std::fabs(value) < 1E15)) return NumberText(value);
    const int decimals =
        std::isfinite(range) && range > 0
            ? static_cast<int>(std::clamp(3 - std::floor(std::log10(range)), 0.0, 12.0))
            : 6;
    char text[64];
    const auto written =
        std::to_chars(std::begin(text), std::end(text), value, std::chars_format::fixed, decimals);
    std::string label(text, written.ptr);
    if (label.find('.') != std::string::npos) {
        label.erase(label.find_last_not_of('0') + 1);
        if (label.back() == '.') label.pop_back();
    }
    if (label == "-0") label = "0";
    return label;
}

}  // namespace

void PlotHeightMap(const HeightMapView& view, const HeightMatrix& m, int n, double max,
                   double min) {
    PlotThinnedByThree(view, m, n, {max, min, true});
}
void PlotHeightMap(const HeightMapView& view, const WeightMatrix& m, int n, double max,
                   double min) {
    PlotThinnedByThree(view, m, n, {max, min, true});
}
void PlotHeightMap(const HeightMapView& view, const HeightMatrix& m, int n,
                   const DrawnRange& range) {
    PlotThinnedByThree(view, m, n, range);
}

void ReplotHeightMap(const HeightMapView& view, const HeightMatrix& f, const PlaneMatrix& p, int n,
                     double max, double min) {
    ReplotHeightMap(view, f, p, n, {max, min, true});
}

void ReplotHeightMap(const HeightMapView& view, const HeightMatrix& f, const PlaneMatrix& p, int n,
                     const DrawnRange& range) {
    const int steps = StartMap(view, n);
    const double sx = PixelStep(view.map.width(), n);
    const double sy = PixelStep(view.map.height(), n);
    const double max = range.max, min = range.min;
    const double factor = ColourFactor(max, min);
    const int last = std::min({n, f.size(), p.size()}) - 1;
    const int stride = 2 * steps;
    for (int x = 0; x <= last; x += stride) {
        const auto heights = f.column(x);
        const auto plane = p.column(x);
        for (int y = 0; y <= last; y += stride) {
            const double h = heights[y];
            const double c = range.fromZero ? (h - min) * factor : ClampedScale(h, range, factor);
            const Rgb colour = h > plane[y] ? HeightToColour(c) : kBelowPlaneColour;
            DrawSample(view.map, x * sx, y * sy, colour, steps);
        }
    }
    DrawContrastBar(view, max, min);
}

void PlotTowerMap(const HeightMapView& view, const HeightMatrix& f, const CornerPair& box, int n,
                  double max, double min) {
    const int steps = StartMap(view, n);
    const double sx = PixelStep(view.map.width(), n);
    const double sy = PixelStep(view.map.height(), n);
    const double factor = ColourFactor(max, min);
    const int size = std::min(n, f.size());
    drawing::ForEachIndex(box.xa, box.xb, size, [&](int x) {
        if (x % steps != 0) return;
        const auto column = f.column(x);
        drawing::ForEachIndex(box.ya, box.yb, size, [&](int y) {
            if (y % steps != 0) return;
            const double h = column[y];
            const double c = h < min ? 0 : (h - min) * factor;
            view.map.point(x * sx, y * sy, HeightToColour(c));
        });
    });
    DrawContrastBar(view, max, min);
}

void DrawContrastBar(const HeightMapView& view, double max, double min) {
    view.maxLabel.setText(ScaleLabelText(max, max, min));
    view.minLabel.setText(ScaleLabelText(min, max, min));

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
