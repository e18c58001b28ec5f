#include "app/run_settings.h"

#include <cmath>

#include "core/error.h"
#include "core/leading_number.h"
#include "core/rounding.h"
#include "io/image_reader.h"

namespace tower {

namespace {

// Indices beyond this would make index + step round back to the index (a loop
// without end) long before any file of that name could exist.
constexpr double kLargestIndex = 2147483647.0;

}  // namespace

RunParameters RunParameters::Read(const SettingsText& text) {
    RunParameters p;
    p.N = toInt32(LeadingNumber(text.ImageResolution), "ImageResolution", text.ImageResolution);
    p.first = LeadingNumber(text.IndexStart);
    p.last = LeadingNumber(text.IndexEnd);
    p.step = toInt16(LeadingNumber(text.IndexStep), "IndexStep", text.IndexStep);
    return p;
}

std::optional<std::string> RunParameters::validate() const {
    if (step == 0) return "The step of the image index is 0: the run would never end.";
    // A grid of one point has no plane to fit.
    if (N < 2 || N > kMaxImageResolution) {
        return "The image resolution " + std::to_string(N) + " is outside 2 to " +
               std::to_string(kMaxImageResolution) + ".";
    }
    if (!(std::fabs(first) <= kLargestIndex) || !(std::fabs(last) <= kLargestIndex)) {
        return "The first and last image index must lie between -2147483647 and 2147483647.";
    }
    return std::nullopt;
}

CheckedSettings CheckRunSettings(const SettingsText& text) {
    CheckedSettings checked;
    try {
        checked.parameters = RunParameters::Read(text);
    } catch (const Error& e) {
        checked.refusal = e.what();
        return checked;
    }
    checked.refusal = checked.parameters.validate();
    return checked;
}

}  // namespace tower
