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

// A results file with a session record beside it belongs to that session: a
// replay of another one would replace rows it cannot rebuild. Refused unless
// the record is `sessionPath` or a copy of it.
void CheckResultsBelongToSession(const std::string& resultsFile, const std::string& sessionPath);

// Everything a replay can check before it empties an existing results file
// that reads no image and holds on whichever machine replays (run after the
// plan held no refusal; `tower-batch --check` makes these checks alone).
// Runs that ended before their first image are passed over.
// - the session itself: a lone run's range, and that of every run that
//   records images, holds an image; some run covers an image; every run's
//   canvas is the map the window draws for its N; every entry's index is one
//   its run's range reaches, in the run's order, and a run recorded as
//   completed holds all of them; every box an analysed image records (tower,
//   towerAgain, roughness, and the area each roughnessClick places) lies on
//   the run's grid as the run needs it; every press recorded lies where the
//   window takes presses on the run's map; and every run took over what the
//   runs before it left, as the window carries or restores its state;
// - every image a run reads is there and a regular file;
// - the results file is a writable target and none of the inputs;
// - the folders the runs write (results, levelled files) take new files.
// Errors name the session field, the file or the image index.
void CheckReplayPlan(const ReplayPlan& plan);

// Whether the replay of `plan` would start, as far as can be told without
// reading an image or asking this machine for memory: the plan's refusal, the
// checks the replay makes of its results file as it starts (the file belongs
// to this session and is a results file), and CheckReplayPlan's. For checking
// sessions that are replayed elsewhere; a replay makes each of these checks
// itself, once.
void CheckReplayWouldStart(const ReplayPlan& plan);

// Everything a replay can check before it empties an existing results file,
// so that a replay that cannot run leaves that file byte for byte: the checks
// of CheckReplayPlan, then
// - the memory a run needs for its N x N images is available here;
// - the first image of the first run that has one opens and reads (into
//   `grid`'s memory); that read is returned for the run to take.
ImageReadAhead CheckReplayBeforeWriting(const ReplayPlan& plan, HeightMatrix grid = {});

}  // namespace tower
