// The image reader on arbitrary bytes, both header layouts, N from 1 to 4.
// First byte: bit 0 the layout, bits 1-2 N - 1, bit 3 whether the rest is the
// whole file or is placed into a valid-length header (its first three lines
// become the three value lines, the remainder the data section).
// Invariant: the reader either fills an N x N grid, with height factors and a
// scan size it can use, or throws an Error that names the file.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/grid.h"
#include "io/image_reader.h"

namespace {

std::string HeaderWrapped(std::string_view rest, const tower::HeaderLines& lines) {
    std::string valueLines[3];
    for (auto& v : valueLines) {
        const std::size_t end = rest.find('\n');
        v = std::string(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    std::string file;
    for (int line = 1; line <= lines.last; ++line) {
        if (line == lines.heightFactor1) file += valueLines[0];
        if (line == lines.scanSize) file += valueLines[1];
        if (line == lines.heightFactor2) file += valueLines[2];
        file += "\r\n";
    }
    file += rest;
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t control = data[0];
    const auto layout = (control & 1) ? tower::HeaderLayout::PicoScan50 : tower::HeaderLayout::PicoScan419;
    const int n = ((control >> 1) & 3) + 1;
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string bytes =
        (control & 8) ? HeaderWrapped(rest, tower::HeaderLinesOf(layout)) : std::string(rest);

    static const std::string path = "/dev/shm/fuzz_image_reader." + std::to_string(getpid());
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);

    static tower::HeightMatrix heights;
    tower::ReaderCarry carry;
    try {
        const tower::ImageInfo info = tower::ReadImage(path, n, layout, carry, heights);
        if (heights.size() != n) std::abort();
        if (info.inputMaximum < 0) std::abort();  // starts at 0 and only grows
        // An image that reads has usable factors and a usable scan size.
        if (!(std::isfinite(carry.heightFactor1) && carry.heightFactor1 != 0 &&
              std::isfinite(carry.heightFactor2) && carry.heightFactor2 != 0 &&
              std::isfinite(info.scanSize) && info.scanSize > 0))
            std::abort();
    } catch (const tower::Error& e) {
        if (std::string_view(e.what()).find(path) == std::string_view::npos) std::abort();
    }
    return 0;
}
