// The .STP parser on arbitrary bytes. Invariant: it either yields a square
// image whose values fill it exactly, or throws an Error that names the file.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "convert/stp_file.h"
#include "core/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    static tower::StpImage image;
    try {
        tower::ParseStp(bytes, "fuzz.STP", image);
        if (image.samples <= 0) std::abort();
        const auto n = static_cast<std::size_t>(image.samples);
        if (image.values.size() != n * n) std::abort();
        if (2 * n * n > size) std::abort();  // the data must have been in the input
    } catch (const tower::Error& e) {
        if (std::string_view(e.what()).find("fuzz.STP") == std::string_view::npos) std::abort();
    }
    return 0;
}
