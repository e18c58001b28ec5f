#pragma once

#include "core/settings_text.h"
#include "io/image_reader.h"

namespace tower {

// The check boxes of the main window that the run reads when it reaches their
// step (so a change during a run takes effect at the next such step).
enum class Switch {
    ShowInputGraph,
    PreTiltedYesNo,
    ShowWeight,
    ShowWeight2,
    SaveTiltedData,
    ShowTiltedGraph,
    PreFlattenYesNo,
    ShowVGOne,
    ShowVGTwo,
    ShowHGOne,
    ShowHGTwo,
    SaveFlattenData,
    ShowFlattenedGraph,
    // A setting of the run, read once when it starts: every scan line shifted
    // so its median is the grid's, right after reading.
    AlignScanLines,
};

// Where the run reads its settings: the window's boxes, or a recorded run.
class SettingsSource {
public:
    virtual ~SettingsSource() = default;
    // The four text boxes as typed; read once when the run starts.
    virtual SettingsText settingsText() const = 0;
    // The header layout option; read when each image is read.
    virtual HeaderLayout layout() const = 0;
    virtual bool isTicked(Switch which) const = 0;
};

}  // namespace tower
