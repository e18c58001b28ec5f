#pragma once

#include <array>
#include <optional>
#include <vector>

#include "core/coefficients.h"
#include "core/grid.h"
#include "core/line_rows.h"
#include "display/canvas.h"
#include "display/line_overlays.h"

namespace tower {

// One cross-section of the grid: measured heights (data) against the model
// surface (model), one value per index i = 0 .. n-1.
struct Profile {
    // True: along the column x = position (y = i). False: along a row, the
    // model evaluated at y = position and the data read at that row rounded
    // half to even.
    bool vertical = true;
    double position = 0;
    // Empty when the cross-section falls outside the grid; it is then neither
    // drawn nor marked.
    std::vector<double> data;
    std::vector<double> model;

    bool present() const { return !data.empty(); }
};

// Vertical 1 (column 64), vertical 2 (column 192), horizontal 1 (midway
// between L1 and L2: |L1 + L2| / 2), horizontal 2 (|L3 + L4| / 2). The
// columns are fixed, whatever n.
using Profiles = std::array<Profile, 4>;
inline constexpr int kProfileColumn1 = 64;
inline constexpr int kProfileColumn2 = 192;

// Model is the full paraboloid c + a*(x - x0)^2 + b*(y - y0)^2 (constant
// included), or the plane p0 - p1*x - p2*y unrounded. `g` must be at least
// n x n.
Profiles BuildProfiles(const HeightMatrix& g, const ParaboloidCoefficients& model, int n,
                       const LineRows& rows);
Profiles BuildProfiles(const HeightMatrix& g, const PlaneCoefficients& model, int n,
                       const LineRows& rows);

// Clears `graph` and draws the data (black) and model (red) curves with
// 1-pixel lines: index i at x = i * W/(n-1), height h at y = H - h * H/(max -
// min) (heights drawn from zero, not from min; above max - min is cut off).
// A range with max == min or not finite is drawn as a range of one height
// unit. A profile that is not present leaves the graph untouched.
void PlotGraph(Canvas& graph, const Profile& profile, int n, double max, double min);

// The height-map canvas with its overlays Line1 .. Line4, and the four graph
// canvases in the order of Profiles.
struct ProfileView {
    Canvas& map;
    LineOverlays& overlays;
    std::array<Canvas*, 4> graphs;
};

// The four graph check boxes as ticked when the stage is reached, in the order
// of Profiles.
struct GraphGates {
    std::array<bool, 4> show{true, true, true, true};
};

// During the paraboloid fit: profiles of the tilted grid against the
// paraboloid; for each ticked graph, a green line on the map through the
// cross-section (grid positions used as pixels, the map's current line
// width), then the graph. (max, min) is the tilted grid's range.
void ShowParaboloidProfiles(const ProfileView& view, const HeightMatrix& tilted,
                            const ParaboloidCoefficients& paraboloid, int n, const LineRows& rows,
                            double max, double min, GraphGates gates);

// After flattening: a red circle of radius 2 on the map at the paraboloid's
// vertex (W*x0/(n-1), H*y0/(n-1)) with the map's current line width and fill
// colour, left out when no paraboloid was fitted; then profiles of the
// flattened grid against the base plane and, for each ticked graph, the graph
// followed by its overlay (Line1 .. Line4) shown green through the
// cross-section. (max, min) is the tilted grid's range, so both stages share
// one scale.
void ShowFlattenedProfiles(const ProfileView& view, const HeightMatrix& flattened,
                           const PlaneCoefficients& basePlane,
                           const std::optional<ParaboloidCoefficients>& paraboloid, int n,
                           const LineRows& rows, double max, double min, GraphGates gates);

}  // namespace tower
