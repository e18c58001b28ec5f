#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "app/replay_plan.h"

namespace tower {

// Replays one session, as resolved before any started, inside a worker:
// true when it completed, with `report` saying what it did ("N rows written
// to RESULTS") or what failed.
using SessionReplay = std::function<bool(const ReplayPlan& plan, std::string& report)>;

// The replay tower-batch does: the session's runs, reported with the rows they wrote.
bool ReplayAndCountRows(const ReplayPlan& plan, std::string& report);

// Replays the sessions in at most `jobs` worker processes at a time, so that
// one session's failure (or crash) cannot touch another's run; a worker takes
// one session after another. Each session ends with one line as soon as it
// has ended: on `out` "SESSION: REPORT", on `err` "tower-batch: SESSION: what
// failed". Sessions that name the same results file are all refused before
// any session starts. Returns 0 when every session completed, 1 otherwise.
// SIGINT, SIGTERM and SIGHUP are passed on to the workers (whose replays
// then leave their results files as they were); once every worker has ended,
// each session that did not complete gets "not replayed: stopped; results
// left as they were" and 128 + the signal is returned. A worker ends with
// its parent, however that ends.
int ReplaySessionsInParallel(const std::vector<std::string>& sessions, int jobs,
                             std::ostream& out, std::ostream& err,
                             const SessionReplay& replay = ReplayAndCountRows);

// Reads the sessions and applies the checks a side-by-side replay makes
// before any starts, replaying nothing: one line per session, on `out`
// "SESSION: writes RESULTS" or on `err` "tower-batch: SESSION: why it would be
// refused". Returns 0 when every session would start, 1 otherwise. For
// splitting an archive into chunks that are replayed apart.
int CheckSessions(const std::vector<std::string>& sessions, std::ostream& out, std::ostream& err);

// How many processors this process may run on (its affinity mask, which a
// cluster's scheduler narrows to the cores it granted).
int AvailableProcessors();

}  // namespace tower
