#pragma once

#include <vector>

#include "display/prompter.h"
#include "io/session_file.h"

namespace tower {

// What the record of a results file leaves to a run that continues it, as
// the window held it after the record's last image: the roughness area's
// size and corner, and image 0's values for the percentage columns (the
// latest the record knows, so that the rows go on as one run's would).
InheritedState StateLeftBy(const Session& record);

// The same after one more run: what the window holds after `run`, which
// started from its recorded `inherited` state, when `before` is what the
// runs before it left (whose image 0 values stand until the run takes over
// or sets others).
InheritedState StateAfterRun(const InheritedState& before, const SessionRun& run);

// The selections kept on the record's last image that kept any, in the
// order a run asks for them: what the next image is offered.
std::vector<KeptSelection> LastKeptSelections(const Session& record);

}  // namespace tower
