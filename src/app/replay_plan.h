#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/main_window_state.h"
#include "app/run_settings.h"
#include "io/session_file.h"

namespace tower {

// One recorded run as its replay takes it: the input named from the session's
// folder and split into its series, and the settings checked.
struct PlannedRun {
    const SessionRun* record = nullptr;
    std::string inputFile;
    InputSeries input;
    RunParameters parameters;
    // The run ended (failed, stopped or cut off) before it finished its
    // first image: it wrote no row, and what it could not read then its
    // replay must not read now. It is replayed as nothing; its input and
    // settings are neither resolved nor checked.
    bool passedOver = false;
};

// A session resolved once for its replay: the results file, and every run
// with its paths and checked settings. The checks before writing and the runs
// take this plan; nothing is resolved or checked again. `refusal` holds the
// first settings a run refuses (the runs are then not planned).
struct ReplayPlan {
    std::string sessionPath;
    std::string resultsFile;
    std::vector<PlannedRun> runs;
    std::optional<std::string> refusal;
};

// The results file a replay writes: `results` when given, else the session's,
// taken from the session's folder. Error when neither names one.
std::string ReplayResultsFile(const Session& session, const std::string& sessionPath,
                              const std::optional<std::string>& results);

// Resolves `session` (read from `sessionPath`) for its replay into
// `results`, or the file it names. An input name that names no series, or no
// results file, is an Error; the session must outlive the plan.
ReplayPlan PlanReplay(const Session& session, const std::string& sessionPath,
                      const std::optional<std::string>& results);

}  // namespace tower
