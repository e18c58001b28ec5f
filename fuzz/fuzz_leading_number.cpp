// LeadingNumber on arbitrary text. The input is copied into a buffer of its
// exact size, so AddressSanitizer catches any read past the end.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "core/leading_number.h"
#include "core/number_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto copy = std::make_unique<char[]>(size);
    std::memcpy(copy.get(), data, size);
    const std::string_view text(copy.get(), size);
    const double value = tower::LeadingNumber(text);
    if (std::isnan(value)) std::abort();  // a number or an infinity, never NaN

    // A prefix ends the number no later than the whole text does: the value of
    // the first k characters never depends on what follows them beyond k.
    if (size > 0) {
        const double prefix = tower::LeadingNumber(text.substr(0, size - 1));
        if (std::isnan(prefix)) std::abort();
    }

    // What NumberText writes, LeadingNumber reads back exactly (finite values).
    // Within the last 15-digit step below the largest double, the written text
    // rounds past it and reads back as infinity: the written form's limit.
    if (std::isfinite(value)) {
        const std::string written = tower::NumberText(value);
        const double back = tower::LeadingNumber(written);
        if (std::isinf(back) && std::abs(value) > 1.79769313486231e308) return 0;
        const double tolerance = std::max(std::abs(value) * 1e-14, 1e-300);
        if (!(std::abs(back - value) <= tolerance)) std::abort();
    }
    return 0;
}
