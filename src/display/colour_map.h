#pragma once

#include "display/canvas.h"

namespace tower {

// The false-colour scale of every height map: black at c = 0 through dark
// red-brown, orange and yellow to near-white (251, 254, 254) at c = 255.
// c is a height normalised to the contrast range (see NormalisedHeight).
// Each component is rounded half to even; above 255 it is taken as 255 (a
// height a little above the maximum), below 0 it is clamped to 0 (a height a
// little below the minimum). A c that is not a number gives black.
Rgb HeightToColour(double c);

}  // namespace tower
