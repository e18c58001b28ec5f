#pragma once

#include "core/event_pump.h"
#include "core/grid.h"
#include "core/selection_rectangle.h"
#include "display/canvas.h"
#include "display/colour_range.h"

namespace tower {

// Where a height map goes: the square map canvas, the narrow colour-scale
// canvas beside it with its two end labels, and the pump that lets the window
// handle pending events while drawing. The pump may throw RunStopped; the
// drawings let it pass.
struct HeightMapView {
    Canvas& map;
    Canvas& bar;
    TextLabel& maxLabel;
    TextLabel& minLabel;
    EventPump& events;
};

// Colour of the substrate at or below the base plane in ReplotHeightMap.
inline constexpr Rgb kBelowPlaneColour{149, 199, 217};

// On a canvas drawn into fewer pixels than it has units (resolution() < 1)
// a grid larger than the canvas's pixels is drawn at the canvas's
// resolution: the samples below are taken every GridStepsPerPixel times as
// many grid steps and their circles, dots and lines grow by that factor, so
// the map looks as it does at one grid step a pixel.

// Every drawing takes a contrast range (max, min): a height h maps to
// c = (h - min) * (255 / (max - min)) on the colour scale. A range with
// max == min has no scale: every point is then drawn black.

// Clears the map and draws every third grid point (x, y = 0, 3, 6, ... <= n-1)
// as a filled circle of radius 1 with a 2-pixel outline at (x * W/(n-1),
// y * H/(n-1)), in the colour of its height; heights at or below 0 are black
// whatever the range. Then draws the colour scale. Points outside the grid are
// skipped. Leaves the map with line width 2 and the last point's fill colour.
void PlotHeightMap(const HeightMapView& view, const HeightMatrix& m, int n, double max, double min);
void PlotHeightMap(const HeightMapView& view, const WeightMatrix& m, int n, double max, double min);
// The same over a chosen range: a range that is not fromZero colours every
// height, those at or below its min black and those at or above its max
// near-white.
void PlotHeightMap(const HeightMapView& view, const HeightMatrix& m, int n,
                   const DrawnRange& range);

// Like PlotHeightMap but every second point, coloured by height where the
// flattened grid `f` stands strictly above the rounded base plane `p`, and
// kBelowPlaneColour where it does not (no test for heights at or below 0).
void ReplotHeightMap(const HeightMapView& view, const HeightMatrix& f, const PlaneMatrix& p, int n,
                     double max, double min);
// The same over a chosen range; beyond a range that is not fromZero, heights
// take the end colours.
void ReplotHeightMap(const HeightMapView& view, const HeightMatrix& f, const PlaneMatrix& p, int n,
                     const DrawnRange& range);

// Clears the map and draws every grid point inside the tower rectangle as a
// 2-pixel dot: x from box.xa to box.xb and y from box.ya to box.yb in steps
// of 1, x outer, each coordinate rounded half to even where it is used as a
// grid index. A rectangle dragged left or upwards draws nothing; points past
// the grid's edges are skipped. Heights below min are black. Then draws the
// colour scale.
void PlotTowerMap(const HeightMapView& view, const HeightMatrix& f, const CornerPair& box, int n,
                  double max, double min);

// Sets the labels to max and min, each rounded to four significant digits of
// the range (138.689513 over 0 .. 138.689513 reads "138.7"; at least whole
// numbers, no trailing zeros), and paints the
// colour scale over the whole bar, one line per pixel row, black at the foot
// and near-white at the top, handling pending events once per row. The bar is
// not cleared. A range that gives no usable step (max <= min, not finite, or a
// step too small to advance the value) paints the same scale directly, row by
// row; the bar never takes more than its pixel height + 1 rows.
void DrawContrastBar(const HeightMapView& view, double max, double min);

}  // namespace tower
