#pragma once

#include <string>

#include "io/session_file.h"

namespace tower {

// A completed session of one run over images 0 .. images-1 of a series
// written with the default SampleSeriesOptions at side n (ImageResolution n,
// the canvas the window draws for it), input "img000.dat" beside the
// session, every gesture placed to fit that series: the reference lines and
// low areas off the tower, the tower boxes around it, and the roughness area
// dragged on image 0 and clicked on the others. The gestures are those of
// N = 256 scaled by n / 256, as the series' features are.
Session SampleSeriesSession(int images, const std::string& results, int n = 256);

}  // namespace tower
