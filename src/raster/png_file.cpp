#include "raster/png_file.h"

#include <png.h>

#include <csetjmp>
#include <vector>

#include "core/error.h"
#include "io/atomic_file.h"

namespace tower {

namespace {

// Where libpng's output and its last complaint go.
struct Encoding {
    std::string bytes;
    std::string problem;
};

void Append(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<Encoding*>(png_get_io_ptr(png));
    try {
        out->bytes.append(reinterpret_cast<const char*>(data), size);
        return;
    } catch (...) {
    }
    // Outside the handler: png_error leaves by longjmp.
    png_error(png, "out of memory");
}

void Flush(png_structp) {}

void Complain(png_structp png, png_const_charp message) {
    static_cast<Encoding*>(png_get_error_ptr(png))->problem = message;
    png_longjmp(png, 1);
}

void Ignore(png_structp, png_const_charp) {}

// The PNG file's bytes, or an empty text with `out.problem` set. Nothing in
// this frame that owns memory is made after setjmp, so libpng's longjmp
// skips no destructor.
void Encode(const PixelCanvas& canvas, Encoding& out, std::vector<png_byte>& row) {
    const int width = static_cast<int>(canvas.width());
    const int height = static_cast<int>(canvas.height());
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &out, Complain, Ignore);
    if (!png) {
        out.problem = "out of memory";
        return;
    }
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        out.bytes.clear();
        if (out.problem.empty()) out.problem = "out of memory";
        return;
    }
    png_set_write_fn(png, &out, Append, Flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const uint32_t* pixels = canvas.pixels();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t p = *pixels++;
            row[3 * x] = static_cast<png_byte>(p >> 16);
            row[3 * x + 1] = static_cast<png_byte>(p >> 8);
            row[3 * x + 2] = static_cast<png_byte>(p);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
}

}  // namespace

void WritePng(const std::string& path, const PixelCanvas& canvas) {
    Encoding png;
    std::vector<png_byte> row(3 * static_cast<std::size_t>(canvas.width()));
    Encode(canvas, png, row);
    if (!png.problem.empty()) throw Error("Cannot write the picture " + path + ": " + png.problem);
    // A picture can be drawn again from its session: no sync before the rename.
    WriteFileAtomically(
        path, {FileKind::Picture}, [&](FileWriter& file) { file.write(png.bytes); }, Durability::Unsynced);
}

}  // namespace tower
