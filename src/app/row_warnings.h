#pragma once

#include <string>
#include <vector>

#include "io/results_file.h"

namespace tower {

// A value of a results row that the formulas form but that means nothing
// physically: the row is written as it stands, and the warning goes with it.
struct RowWarning {
    double index = 0;    // the image's FileNumber
    std::string column;  // the results header's name, without blanks ("Average_Width")
    std::string reason;  // why the value means nothing, in words

    // "Image 3: Average_Width: ..." for a status bar or a log line.
    std::string text() const;
    friend bool operator==(const RowWarning&, const RowWarning&) = default;
};

// Size of the tower box the footprint was scanned in, in the file's length unit.
struct BoxSize {
    double width = 0;   // along x
    double length = 0;  // along y
};

// A tilt angle further than this from 90° (degrees) says the reference lines
// did not lie on the substrate.
inline constexpr double kTiltWarningDegrees = 10;

// A tower volume whose mean height over the box (file's height unit) stays
// below this is round-off of a surface without a tower.
inline constexpr double kRoundOffHeight = 1E-6;

// The checks beyond the formulas, in column order: a tilt angle more than
// kTiltWarningDegrees from 90°, a volume within round-off of zero, an average
// height at or below the base plane, a negative Area_From_Volume, a width or
// length that is unknown (an edge not found) or larger than the box.
std::vector<RowWarning> CheckRow(const RawMeasurements& raw, const ResultsRow& row,
                                 const BoxSize& box);

}  // namespace tower
