#pragma once

#include <string>

#include "app/main_window_state.h"
#include "app/run_settings.h"
#include "io/image_read_ahead.h"
#include "app/replay_plan.h"
#include "io/session_file.h"

namespace tower {

// Refuses a results file that is one of the run's inputs: the session being
// replayed (empty for a run of the window) or an image of the index range.
// Writing it would destroy the input and read rows back as heights.
void CheckResultsIsNoInput(const std::string& results, const std::string& sessionPath,
                           const InputSeries& input, const RunParameters& params);

// Everything a replay can check before it empties an existing results file,
// so that a replay that cannot run leaves that file byte for byte. Run after
// the plan held no refusal.
// Runs that ended before their first image are passed over.
// - the session itself: a lone run's range, and that of every run that
//   records images, holds an image, and every entry's index is one its
//   run's range reaches, and every box an analysed image records (tower,
//   towerAgain, roughness, and the area each roughnessClick places) lies on
//   the run's grid as the run needs it;
//   every press recorded lies where the window takes presses on the run's
//   map; and every run took over what the runs before it left, as the
//   window carries or restores its state;
// - the results file is a writable target and none of the inputs;
// - the folders the runs write (results, levelled files) take new files;
// - the memory a run needs for its N x N images is available;
// - the first image of the first run that has one opens and reads (into
//   `grid`'s memory); that read is returned for the run to take.
// Errors name the session field, the file or the image index.
ImageReadAhead CheckReplayBeforeWriting(const ReplayPlan& plan, HeightMatrix grid = {});

}  // namespace tower
