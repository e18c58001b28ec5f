/*
 * Checks a written results row for values the formulas form but that mean nothing physically,
 * adding one RowWarning per failed check with the image's index, the column and the reason.
 */
#include "app/row_warnings.h"

#include <cmath>

#include "core/number_text.h"

namespace tower {

std::string RowWarning::text() const {
    return "Image " + NumberText(index) + ": " + column + ": " + reason;
}

std::vector<RowWarning> CheckRow(const RawMeasurements& raw, const ResultsRow& row,
                                 const BoxSize& box) {
    std::vector<RowWarning> warnings;
    auto warn = [&](const char* column, std::string reason) {
        warnings.push_back({raw.index, column, std::move(reason)});
    };
    if (raw.thetaX) {
        for (const auto& [column, angle] :
             {std::pair{"ThetaX", *raw.thetaX}, {"ThetaY", raw.thetaY}}) {
            // Written as a negated comparison, so a NaN angle also warns; 101° stands 11° from
            // level and warns, while 99° does not.
            if (!(std::fabs(angle - 90) <= kTiltWarningDegrees))
                warn(column, "the tilt plane stands " + NumberText(angle) +
                                 "° to the axis, more than 10° from level: the reference lines "
                                 "do not lie on the substrate");
        }
    }
    const double area = box.width * box.length;
    // The bound scales with the box area, so it bounds the mean height: a 100 x 50 box warns when
    // the volume's magnitude stays below 0.005, and a NaN volume warns too.
    if (!(std::fabs(raw.volume) >= kRoundOffHeight * area))
        warn("Volume", "within round-off of zero: nothing stands above the base plane in the box");
    if (!(raw.averageHeight > 0))
        warn("Average_Height", "at or below the base plane: the box holds no raised tower");
    if (row.areaFromVolume && *row.areaFromVolume < 0)
        warn("Area_From_Volume",
             "negative: volume and average height lie on opposite sides of "
             "the base plane");
    // An absent width means the scan found no edge, so the comparison with the box is made only
    // for a known width.
    if (!raw.width)
        warn("Average_Width",
             "empty: the half-height scan along the box's centre row found no "
             "edge on one side");
    else if (*raw.width > box.width)
        warn("Average_Width", "wider than the tower box (" + NumberText(box.width / 10000) + ")");
    if (!raw.length)
        warn("Average_Length",
             "empty: the half-height scan along the box's centre column found "
             "no edge on one side");
    else if (*raw.length > box.length)
        warn("Average_Length",
             "longer than the tower box (" + NumberText(box.length / 10000) + ")");
    return warnings;
}

}  // namespace tower
