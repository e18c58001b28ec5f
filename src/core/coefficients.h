#pragma once

namespace tower {

// A fitted plane. Its height at (x, y) is p0 - p1*x - p2*y: the slopes are
// stored with reversed sign, and every user relies on that.
struct PlaneCoefficients {
    double p0 = 0, p1 = 0, p2 = 0;
    double heightAt(double x, double y) const { return (p0 - p1 * x) - p2 * y; }
    friend bool operator==(const PlaneCoefficients&, const PlaneCoefficients&) = default;
};

// An elliptical paraboloid with axes along the grid:
// z = a*(x - x0)^2 + b*(y - y0)^2 + c, (x0, y0) the vertex in grid units.
struct ParaboloidCoefficients {
    double a = 0, b = 0, c = 0, x0 = 0, y0 = 0;
    friend bool operator==(const ParaboloidCoefficients&, const ParaboloidCoefficients&) = default;
};

// The rounded maximum and minimum of a grid (the contrast range of drawings).
struct Extremes {
    int maximum = 0;
    int minimum = 0;
    friend bool operator==(const Extremes&, const Extremes&) = default;
};

}  // namespace tower
