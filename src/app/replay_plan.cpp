#include "app/replay_plan.h"

#include "core/error.h"

namespace tower {

std::string ReplayResultsFile(const Session& session, const std::string& sessionPath,
                              const std::optional<std::string>& results) {
    if (results) return *results;
    if (session.results) return PathFromSession(*session.results, sessionPath);
    throw Error(sessionPath + ": the session names no results file; give one with --results");
}

ReplayPlan PlanReplay(const Session& session, const std::string& sessionPath,
                      const std::optional<std::string>& results) {
    ReplayPlan plan{sessionPath, ReplayResultsFile(session, sessionPath, results), {}, {}};
    for (const SessionRun& run : session.runs) {
        PlannedRun& planned = plan.runs.emplace_back();
        planned.record = &run;
        planned.passedOver = run.images.empty() && run.end != RecordedEnd::Completed;
        if (planned.passedOver) continue;
        planned.inputFile = PathFromSession(run.input, sessionPath);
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
