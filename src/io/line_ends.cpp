#include "io/line_ends.h"

#include "core/error.h"

namespace tower {

bool UsesCrLineEnds(std::string_view start) {
    const std::string_view firstLine = start.substr(0, start.find('\n'));
    for (std::size_t cr = firstLine.find('\r'); cr != std::string_view::npos;
         cr = firstLine.find('\r', cr + 1)) {
        // A CR right before the LF (or at the end of what is seen) may be a
        // CR LF line end.
        if (cr + 1 < firstLine.size()) return true;
    }
    return false;
}

void RefuseCrLineEnds(std::string_view start, const std::string& path) {
    if (UsesCrLineEnds(start))
        throw Error(path + " uses CR line ends; this reader needs LF or CR LF");
}

}  // namespace tower
