/*
 * Shows a PixelCanvas drawing to Qt: image wraps pixels() as 32-bit RGB rows of 4 × width bytes,
 * and SavePng encodes that image to PNG in memory before passing the bytes to WriteWholeFile.
 */
#include "gui/raster_canvas.h"

#include <QBuffer>
#include <QByteArray>

#include "core/error.h"
#include "io/atomic_file.h"

namespace tower {

QImage RasterCanvas::image() const {
    const int w = static_cast<int>(width()), h = static_cast<int>(height());
    // The row stride is exactly 4 bytes per pixel, so the canvas rows must be packed without
    // padding; the multiplication is done in qsizetype, not int.
    return QImage(reinterpret_cast<const uchar*>(pixels()), w, h, 4 * static_cast<qsizetype>(w),
                  QImage::Format_RGB32);
}

void RasterCanvas::SavePng(const std::string& path) const {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const bool encoded = image().save(&buffer, "PNG");
    // A failed encoding throws before WriteWholeFile is reached, so nothing is written to the
    // path.
    if (!encoded) throw Error("Cannot make the picture " + path + ": the PNG encoder failed");
    // Written whole like every other file, its target checked.
    WriteWholeFile(path, {FileKind::Picture}, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                   Durability::Unsynced);
}

}  // namespace tower
