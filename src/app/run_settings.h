#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/settings_text.h"

namespace tower {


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
    // never end; N must give a grid with a plane to fit), or nothing.
    std::optional<std::string> validate() const;

    // True while `index` lies within the loop's range for this step.
    bool continues(double index) const { return step > 0 ? index <= last : index >= last; }
};

// The typed settings read and checked: the parameters, and the reason a run
// cannot start with them (then the parameters mean nothing).
struct CheckedSettings {
    RunParameters parameters;
    std::optional<std::string> refusal;
};

// The one check of the typed settings, for the window, the run and a replay.
CheckedSettings CheckRunSettings(const SettingsText& text);

// The side of the height map's canvas for images of n x n points: n + 1
// units, so that canvas units are grid indices.
inline int MapCanvasSide(int n) {
    return n + 1;
}

}  // namespace tower
