#include "display/profiles.h"

#include <cassert>
#include <cmath>

#include "core/rounding.h"
#include "display/drawing_scale.h"

namespace tower {
namespace {

constexpr Rgb kGreen{0, 255, 0};

// The grid line that a cross-section reads its data from, or nothing when it
// lies outside 0 .. n-1 (n below 193, a reference line at the very bottom).
std::optional<int> DataLine(const Profile& p, int n) {
    const double line = p.vertical ? p.position : roundHalfEven(p.position);
    if (!(line >= 0 && line <= n - 1)) return std::nullopt;
    return static_cast<int>(line);
}

template <class Surface>
Profiles BuildWith(const HeightMatrix& g, Surface surface, int n, const LineRows& rows) {
    assert(n >= 0 && n <= g.size());
    Profiles profiles;
    profiles[0].position = kProfileColumn1;
    profiles[1].position = kProfileColumn2;
    profiles[2].vertical = false;
    profiles[2].position = std::fabs(rows[0] + rows[1]) / 2;
    profiles[3].vertical = false;
    profiles[3].position = std::fabs(rows[2] + rows[3]) / 2;
    for (Profile& p : profiles) {
        const auto line = DataLine(p, n);
        if (!line) continue;
        p.data.resize(n);
        p.model.resize(n);
        for (int i = 0; i < n; ++i) {
            if (p.vertical) {
                p.data[i] = g(*line, i);
                p.model[i] = surface(p.position, i);
            } else {
                p.data[i] = g(i, *line);
                p.model[i] = surface(i, p.position);
            }
        }
    }
    return profiles;
}

// The cross-section's mark on the map: grid positions used directly as
// pixels, across the whole map.
LineOverlay MarkOn(const Canvas& map, const Profile& p) {
    LineOverlay mark;
    mark.visible = true;
    mark.colour = kGreen;
    if (p.vertical) {
        mark.x1 = mark.x2 = p.position;
        mark.y2 = map.height();
    } else {
        mark.y1 = mark.y2 = p.position;
        mark.x2 = map.width();
    }
    return mark;
}

}  // namespace

Profiles BuildProfiles(const HeightMatrix& g, const ParaboloidCoefficients& s, int n,
                       const LineRows& rows) {
    return BuildWith(
        g,
        [&s](double x, double y) {
            return s.c + s.a * ((x - s.x0) * (x - s.x0)) + s.b * ((y - s.y0) * (y - s.y0));
        },
        n, rows);
}

Profiles BuildProfiles(const HeightMatrix& g, const PlaneCoefficients& s, int n,
                       const LineRows& rows) {
    return BuildWith(
        g, [&s](double x, double y) { return s.heightAt(x, y); }, n, rows);
}

void PlotGraph(Canvas& graph, const Profile& profile, int n, double max, double min) {
    if (!profile.present()) return;
    assert(profile.data.size() == static_cast<std::size_t>(n) &&
           profile.model.size() == profile.data.size());
    graph.clear();
    graph.setLineWidth(1);
    const double sx = drawing::PixelStep(graph.width(), n);
    const double h = graph.height();
    // A flat or broken range has no scale: draw it as one height unit.
    double range = max - min;
    if (!std::isfinite(range) || range == 0) range = 1;
    const double sy = h / range;
    for (int i = 1; i < n; ++i) {
        const double x0 = sx * (i - 1);
        const double x1 = sx * i;
        graph.line(x0, h - sy * profile.data[i - 1], x1, h - sy * profile.data[i], kBlack);
        graph.line(x0, h - sy * profile.model[i - 1], x1, h - sy * profile.model[i], kRed);
    }
}

void ShowParaboloidProfiles(const ProfileView& view, const HeightMatrix& tilted,
                            const ParaboloidCoefficients& paraboloid, int n, const LineRows& rows,
                            double max, double min, GraphGates gates) {
    const Profiles profiles = BuildProfiles(tilted, paraboloid, n, rows);
    for (int k = 0; k < 4; ++k) {
        if (!gates.show[k] || !profiles[k].present()) continue;
        // Drawn into the map with its current line width, gone at its next clearing.
        const LineOverlay mark = MarkOn(view.map, profiles[k]);
        view.map.line(mark.x1, mark.y1, mark.x2, mark.y2, kGreen);
        PlotGraph(*view.graphs[k], profiles[k], n, max, min);
    }
}

void ShowFlattenedProfiles(const ProfileView& view, const HeightMatrix& flattened,
                           const PlaneCoefficients& basePlane,
                           const std::optional<ParaboloidCoefficients>& paraboloid, int n,
                           const LineRows& rows, double max, double min, GraphGates gates) {
    if (paraboloid && n >= 2) {
        const double cx = view.map.width() * paraboloid->x0 / (n - 1);
        const double cy = view.map.height() * paraboloid->y0 / (n - 1);
        // A degenerate fit can leave the vertex undefined: no mark then.
        if (std::isfinite(cx) && std::isfinite(cy)) view.map.fillCircle(cx, cy, 2, kRed);
    }
    const Profiles profiles = BuildProfiles(flattened, basePlane, n, rows);
    for (int k = 0; k < 4; ++k) {
        if (!gates.show[k] || !profiles[k].present()) continue;
        PlotGraph(*view.graphs[k], profiles[k], n, max, min);
        // An overlay, so the mark stays in view over the re-graph that follows.
        view.overlays.setOverlay(k, MarkOn(view.map, profiles[k]));
    }
}

}  // namespace tower
