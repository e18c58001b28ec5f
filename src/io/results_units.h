#pragma once

#include <string_view>

namespace tower {

// The unit of a results column's values as the program writes them: heights,
// widths and lengths in µm (the input's Å divided by 10,000), areas and the
// volume in µm² and µm³, the increases in %, the tilt angles in degrees and
// the roughness in the input's Å. Empty for a plain number (the image index,
// the height-to-width ratio) and for a column it does not know.
std::string_view ResultsColumnUnit(std::string_view column);

}  // namespace tower
