#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/event_pump.h"
#include "core/selection_kinds.h"
#include "display/canvas.h"
#include "display/line_overlays.h"
#include "display/selection_state.h"

namespace tower {

enum class Buttons { OkCancel, YesNo, Ok };
enum class Answer { Ok, Cancel, Yes, No };

// A message box of the run: its kind and the selection it belongs to (for a
// selection prompt the selection asked for, for ConfirmSelection the one being
// confirmed), and what the window shows.
struct Question {
    Ask kind = Ask::SkipImage;
    SelectionStep step;
    std::string_view text;
    std::string_view title;
    Buttons buttons = Buttons::OkCancel;
};

// A selection the run keeps (confirmed, and accepted by the run's check), as
// the gesture that made it: press x, press y, end x, end y in canvas pixels,
// as the mouse handlers left them. Playing it again through the handlers
// gives the same selection.
struct KeptSelection {
    SelectionStep step;
    Gesture gesture{};
};

// Thrown out of waitForMouseRelease() when the user takes back the selection
// made before the one asked for: the stage asks for that one again. A prompter
// throws it only where the stage has an earlier selection of its own (the
// second to fourth reference line).
struct SelectionTakenBack {};

// The prompter: asks for each selection and waits for it, for the selection
// stages, on whoever shows them: the window (message boxes, a nested event
// loop, the real map) or a script (a replayed session, a test). processEvents() and
// waitForMouseRelease() throw RunStopped once the user has ended the run.
class Prompter : public EventPump {
public:
    // The selection variables the mouse handlers write.
    virtual SelectionState& selection() = 0;
    // The four line overlays of the height map (rubber band, offered lines).
    virtual LineOverlays& overlays() = 0;

    // What the run waits for from here on, for the status line: given before
    // the question that asks for it.
    virtual void prompt(const Prompt&) {}

    // A modal message box; returns the button pressed.
    virtual Answer ask(const Question& question) = 0;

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

    // The stage keeps this selection. The run passes it on to its observers
    // (the recorder, the offers); a prompter ignores it.
    virtual void selectionKept(const KeptSelection&) {}
};

}  // namespace tower
