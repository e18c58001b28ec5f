/*
 * Holds one finished ReadImage result until the matching read asks for it, then hands it over once
 * by swapping grids.
 */
#include "io/image_read_ahead.h"

#include <utility>

namespace tower {

ImageReadAhead ImageReadAhead::Read(const std::string& path, int n, HeaderLayout layout,
                                    HeightMatrix grid) {
    ImageReadAhead ahead;
    ahead.heights_ = std::move(grid);
    ahead.path_ = path;
    ahead.n_ = n;
    ahead.layout_ = layout;
    ahead.info_ = ReadImage(path, n, layout, ahead.carryAfter_, ahead.heights_);
    return ahead;
}

std::optional<ImageInfo> ImageReadAhead::take(const std::string& path, int n, HeaderLayout layout,
                                              ReaderCarry& carry, HeightMatrix& heights) {
    // Only a first read matches, with the caller's carry still all default. The caller gets the
    // stored heights and carry, this object keeps the caller's old grid, and taken_ refuses any
    // second take.
    if (taken_ || path != path_ || n != n_ || layout != layout_ || carry != ReaderCarry{}) {
        return std::nullopt;
    }
    taken_ = true;
    carry = carryAfter_;
    std::swap(heights, heights_);
    return info_;
}

}  // namespace tower
