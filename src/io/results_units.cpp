#include "io/results_units.h"

#include <array>
#include <utility>

namespace tower {

// Maps a results column name to its unit through a fixed table of twelve names, searched in order
// with an exact, case-sensitive comparison. Any other name, including one with blanks around it,
// gives an empty view.
std::string_view ResultsColumnUnit(std::string_view column) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kUnits{{
        {"ThetaX", "°"},
        {"ThetaY", "°"},
        {"Volume", "µm³"},
        {"%_Vol_Increase", "%"},
        {"Average_Height", "µm"},
        {"Average_Height_from_Bottom", "µm"},
        {"%_Height_Increase", "%"},
        {"Area_From_Volume", "µm²"},
        {"Area_Half_Max", "µm²"},
        {"Average_Width", "µm"},
        {"Average_Length", "µm"},
        {"RMS_Roughness", "Å"},
    }};
    for (const auto& [name, unit] : kUnits)
        if (name == column) return unit;
    return {};
}

}  // namespace tower
