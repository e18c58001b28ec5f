#pragma once

#include <string>

#include "raster/pixel_canvas.h"

namespace tower {

// Writes the drawing as an 8-bit RGB PNG file, through a temporary renamed
// into place, so `path` holds the old picture or the whole new one. Throws
// Error naming `path` when it cannot be written.
void WritePng(const std::string& path, const PixelCanvas& canvas);

}  // namespace tower
