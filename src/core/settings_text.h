#pragma once

#include <string>

namespace tower {

// The four text boxes of a run (image resolution and index range), exactly as
// typed. The run reads them once when it starts; sessions store them as text.
struct SettingsText {
    std::string ImageResolution = "256";
    std::string IndexStart = "000";
    std::string IndexEnd = "000";
    std::string IndexStep = "1";
    friend bool operator==(const SettingsText&, const SettingsText&) = default;
};

}  // namespace tower
