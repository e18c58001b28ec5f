#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/event_pump.h"
#include "display/canvas.h"
#include "display/line_overlays.h"
#include "display/selection_state.h"

namespace tower {

enum class Buttons { OkCancel, YesNo, Ok };
enum class Answer { Ok, Cancel, Yes, No };

// What a selection stage needs from whoever shows it: the window (message
// boxes, a nested event loop, the real map) or a script (a replayed session,
// a test). processEvents() and waitForMouseRelease() throw RunStopped once the
// user has ended the run.
class SelectionHost : public EventPump {
public:
    // The selection variables the mouse handlers write.
    virtual SelectionState& selection() = 0;
    // The height map (the canvas the mouse selects on) and its four overlays.
    virtual Canvas& map() = 0;
    virtual LineOverlays& overlays() = 0;

    // A modal message box; returns the button pressed.
    virtual Answer ask(std::string_view text, std::string_view title, Buttons buttons) = 0;

    // Returns once selection().MouseReleased is true, letting the window handle
    // its events meanwhile (press, move and release reach the handlers of
    // selection.h). Does not clear the flag.
    virtual void waitForMouseRelease() = 0;

    // The "RMS Corner Reference" window, modal: the corner chosen with "Apply",
    // or nothing when the window was closed another way.
    virtual std::optional<std::string> chooseCorner() = 0;

    // A confirmed selection that a later step could not use: tell the user why;
    // the same selection is then asked again. A script has no one to ask again
    // and throws Error instead.
    virtual void refuseSelection(std::string_view reason) = 0;
};

}  // namespace tower
