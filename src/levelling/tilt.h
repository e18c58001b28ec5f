#pragma once

#include "core/coefficients.h"
#include "core/grid.h"

namespace tower {

// Arc cosine in radians for -1 < p < 1, as atan(-p / sqrt(1 - p*p)) + 2*atan(1).
double ArcCos(double p);

// Angles, in degrees, of the fitted plane's upward unit normal to the x and y
// axes; 90 and 90 for a level plane, ThetaX above 90 for a plane rising
// towards larger x.
struct TiltAngles {
    double thetaX = 90;
    double thetaY = 90;
    friend bool operator==(const TiltAngles&, const TiltAngles&) = default;
};

// The slant of `plane` on an n x n image of side `scanSize` (the file's length
// unit; heights in the file's height unit). A scan size that is not a positive
// finite number is an Error.
TiltAngles TiltAnglesOf(const PlaneCoefficients& plane, int n, double scanSize);

// tilted(x, y) = ((P1*x + P2*y) + z(x, y)) - P0: the image minus the plane.
// `tilted` is reset to the image's size (allocation reused); it may be
// `image` itself, which is then tilted in place. Returns FindExtremes(tilted),
// found in the same pass.
Extremes SubtractPlane(const HeightMatrix& image, const PlaneCoefficients& plane,
                       HeightMatrix& tilted);

}  // namespace tower
