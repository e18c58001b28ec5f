#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tower {

// Replays each session in a process of its own, at most `jobs` at a time, so
// that one session's failure (or crash) cannot touch another's run. Each
// session ends with one line as soon as it has ended: on `out`
// "SESSION: N rows written to RESULTS", on `err` "tower-batch: SESSION: what
// failed". Sessions that name the same results file are all refused before
// any session starts. Returns 0 when every session completed, 1 otherwise.
int ReplaySessionsInParallel(const std::vector<std::string>& sessions, int jobs,
                             std::ostream& out, std::ostream& err);

// How many processors this process may run on (its affinity mask, which a
// cluster's scheduler narrows to the cores it granted).
int AvailableProcessors();

}  // namespace tower
