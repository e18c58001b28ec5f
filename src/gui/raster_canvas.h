#pragma once

#include <QImage>
#include <string>

#include "raster/pixel_canvas.h"

namespace tower {

// The window's canvases keep their drawing in a PixelCanvas, so it survives
// being covered and is scaled onto the screen; this one also shows that
// buffer as a QImage.
class RasterCanvas final : public PixelCanvas {
public:
    using PixelCanvas::PixelCanvas;

    // The drawing as a read-only image over the canvas's own pixels, without
    // a copy; valid until the canvas is resized or destroyed.
    QImage image() const;

    // Writes the drawing as a PNG file through Qt; throws Error naming the
    // file when it cannot be written.
    void SavePng(const std::string& path) const;
};

}  // namespace tower
