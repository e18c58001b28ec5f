#include "app/replay_plan.h"

#include <filesystem>

#include "core/error.h"

namespace tower {

namespace {

// The plan names every file absolutely, so what it names does not depend on
// the folder the replay was started from once the plan is made. No ".." is
// folded away: through a symlink it means what the file system says. A name
// that cannot be made absolute (an empty one) is kept for the checks to refuse.
std::string Absolute(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error || path.empty() ? path : absolute.string();
}

}  // namespace

std::string ReplayResultsFile(const Session& session, const std::string& sessionPath,
                              const std::optional<std::string>& results) {
    if (results) return *results;
    if (session.results) return PathFromSession(*session.results, sessionPath);
    throw Error(sessionPath + ": the session names no results file; give one with --results");
}

ReplayPlan PlanReplay(const Session& session, const std::string& sessionPath,
                      const std::optional<std::string>& results) {
    ReplayPlan plan{
        sessionPath, Absolute(ReplayResultsFile(session, sessionPath, results)), {}, {}};
    for (const SessionRun& run : session.runs) {
        PlannedRun& planned = plan.runs.emplace_back();
        planned.record = &run;
        planned.passedOver = run.images.empty() && run.end != RecordedEnd::Completed;
        if (planned.passedOver) continue;
        planned.inputFile = Absolute(PathFromSession(run.input, sessionPath));
        planned.input = SplitInputFileName(planned.inputFile);
        const CheckedSettings checked = CheckRunSettings(run.settings.text);
        if (checked.refusal) {
            plan.refusal = checked.refusal;
            plan.runs.clear();
            return plan;
        }
        planned.parameters = checked.parameters;
    }
    return plan;
}

}  // namespace tower
