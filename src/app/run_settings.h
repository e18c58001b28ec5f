#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tower {

// The four text boxes of a run, exactly as typed.
struct SettingsText {
    std::string ImageResolution = "256";
    std::string IndexStart = "000";
    std::string IndexEnd = "000";
    std::string IndexStep = "1";
    friend bool operator==(const SettingsText&, const SettingsText&) = default;
};

// The run parameters, read once when a run starts. The index is a double and
// runs as a counted loop from `first` towards `last` in steps of `step`.
struct RunParameters {
    int32_t N = 256;   // LeadingNumber, rounded half to even
    double first = 0;  // LeadingNumber, unrounded
    double last = 0;
    int16_t step = 1;  // LeadingNumber, rounded half to even: "1.5" -> 2, "0.5" -> 0

    // Reads the typed settings. A value that does not fit its integer is an
    // Error naming the setting.
    static RunParameters Read(const SettingsText& text);

    // The reason a run cannot start with these parameters (a step of 0 would
    // never end; N must give a grid), or nothing.
    std::optional<std::string> validate() const;

    // True while `index` lies within the loop's range for this step.
    bool continues(double index) const { return step > 0 ? index <= last : index >= last; }
};

}  // namespace tower
