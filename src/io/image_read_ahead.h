#pragma once

#include <optional>
#include <string>

#include "io/image_reader.h"

namespace tower {

// An image read before its run reaches it: a replay reads its first image
// while it checks the session, before it empties the results file, and the
// run then takes those heights instead of reading the file a second time.
class ImageReadAhead {
public:
    // Reads `path` as a run's first read does (from a carry of zeros), into
    // `grid`'s memory; the Errors of ReadImage.
    static ImageReadAhead Read(const std::string& path, int n, HeaderLayout layout,
                               HeightMatrix grid = {});

    // When this is the read the run is about to make (same file, N, layout
    // and carry), hands over the heights and the carry after it and returns
    // what ReadImage would; otherwise, or once taken, nothing.
    std::optional<ImageInfo> take(const std::string& path, int n, HeaderLayout layout,
                                  ReaderCarry& carry, HeightMatrix& heights);

private:
    ImageReadAhead() = default;

    std::string path_;
    int n_ = 0;
    HeaderLayout layout_ = HeaderLayout::PicoScan419;
    ReaderCarry carryAfter_;
    ImageInfo info_{};
    HeightMatrix heights_;
    bool taken_ = false;
};

}  // namespace tower
