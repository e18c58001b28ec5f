#pragma once

#include <string>
#include <string_view>

namespace tower {

// Whether `start`, the first bytes of a text file, ends its lines with a bare
// CR (old Mac style): a CR followed by anything but LF before the first LF.
// The text readers split lines at LF, so such a file would read as one line.
bool UsesCrLineEnds(std::string_view start);

// Throws an Error "<path> uses CR line ends; this reader needs LF or CR LF"
// when UsesCrLineEnds(start).
void RefuseCrLineEnds(std::string_view start, const std::string& path);

}  // namespace tower
