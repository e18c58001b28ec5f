#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "io/image_reader.h"

namespace tower {

// A synthetic numbered series of ASCII exports with a known answer: a tilted
// plane, a bowl, a flat-topped tower that grows from image to image, and a
// little deterministic noise. Used by the tests and by the sample-series tool.
//
// Classic: a gentle tilt and bowl under a square tower in the middle; the
// golden replays and the bundled session were recorded on it. Showcase: a
// clearly tilted, off-centre bowl with a gentle waviness and more noise under
// a tower wide enough that both fixed vertical profile cuts (columns 64 and
// 192 at N = 256) cross its top, so every drawing of a run has something to
// show, the profiles after flattening included.
enum class SampleProfile { Classic, Showcase };

struct SampleSeriesOptions {
    SampleProfile profile = SampleProfile::Classic;
    int n = 256;
    int count = 3;
    HeaderLayout layout = HeaderLayout::PicoScan419;
    double scanSize = 10000;       // Å
    double zVoltToAngstrom = 256;  // z_v_to_angs, Å per volt
    double servoRange = 2;         // volts; with 256 Å/V one raw count is 1/64 Å
    uint32_t seed = 1;
    double noise = 0.5;  // Å, largest deviation of the noise
};

// The physical truth of one image, in Å and pixels (x and y as the reader
// indexes the grid).
struct SampleTruth {
    double heightPerCount;  // Å per raw count: ((1 / 65536) * 2) * servoRange * zVoltToAngstrom
    double baseHeight;      // Å at (0, 0) of the plane
    double slopeX;          // Å per pixel: the plane rises by this much per step in x
    double slopeY;          // Å per pixel along y
    double bowlRise;        // Å the bowl rises from its centre over bowlReach pixels
    double bowlReach;       // pixels
    double bowlCentreX, bowlCentreY;
    double towerHeight;  // Å above the surface around it
    double towerCentreX, towerCentreY;
    double towerWidth;   // full width at half height along x, pixels
    double towerLength;  // full width at half height along y, pixels
    double towerRamp;    // pixels over which the tower's edge falls from top to foot
    // A gentle waviness that neither the plane nor the bowl takes away:
    // waveHeight * sin(2 pi (x / waveLengthX + y / waveLengthY)), none when 0.
    double waveHeight;   // Å
    double waveLengthX, waveLengthY;  // pixels
    double noise;        // Å, largest deviation
};

SampleTruth SampleImageTruth(const SampleSeriesOptions& options, int index);

// Noise-free height of the model at (x, y), Å.
double SampleModelHeight(const SampleTruth& truth, double x, double y);

// The raw values of image `index` in file order (x fastest), 0..65535.
std::vector<uint16_t> SampleRawValues(const SampleSeriesOptions& options, int index);

// The whole text of image `index` as an ASCII export of the chosen layout.
std::string SampleImageText(const SampleSeriesOptions& options, int index);

// Writes images 0 .. count-1 as dir/base000.ext ... and returns their paths.
std::vector<std::string> WriteSampleSeries(const std::string& dir, std::string_view baseName,
                                           std::string_view extension,
                                           const SampleSeriesOptions& options);

}  // namespace tower
