#include "app/replay_plan.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tower {
namespace {

// The plan names its files absolutely from the session's folder, so a replay
// that changes folder after planning still reads and writes the same files;
// ".." stays as written (through a symlink it is the file system's to resolve).
TEST(ReplayPlan, NamesItsFilesAbsolutelyFromTheSessionsFolder) {
    Session session;
    session.results = "out/results.dat";
    session.runs.resize(1);
    session.runs[0].input = "../scans/img000.dat";
    session.runs[0].end = RecordedEnd::Completed;

    const ReplayPlan plan = PlanReplay(session, "work/run.session.json", std::nullopt);
    const std::filesystem::path here = std::filesystem::current_path();
    EXPECT_EQ(plan.sessionPath, "work/run.session.json");  // as the user named it, for messages
    EXPECT_EQ(plan.resultsFile, (here / "work/out/results.dat").string());
    ASSERT_EQ(plan.runs.size(), 1u);
    EXPECT_EQ(plan.runs[0].inputFile, (here / "work/../scans/img000.dat").string());

    const ReplayPlan given = PlanReplay(session, "run.session.json", "elsewhere.dat");
    EXPECT_EQ(given.resultsFile, (here / "elsewhere.dat").string());
}

}  // namespace
}  // namespace tower
