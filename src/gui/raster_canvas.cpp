#include "gui/raster_canvas.h"

#include "core/error.h"
#include "gui/vector_state.h"

namespace tower {

QImage RasterCanvas::image() const {
    const int w = static_cast<int>(width()), h = static_cast<int>(height());
    return QImage(reinterpret_cast<const uchar*>(pixels()), w, h, 4 * static_cast<qsizetype>(w),
                  QImage::Format_RGB32);
}

void RasterCanvas::SavePng(const std::string& path) const {
    const bool saved = image().save(QString::fromStdString(path), "PNG");
    ClearUpperVectorState();
    if (!saved) throw Error("Cannot write the picture " + path);
}

}  // namespace tower
