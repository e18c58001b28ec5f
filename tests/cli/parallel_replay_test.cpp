// The workers of `tower-batch -j`: a worker takes one session after another,
// and a session that fails, throws, crashes its worker or ends it without a
// word costs only itself. A stand-in replay, chosen by the session's name,
// plays each part and says which process ran it.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "cli/parallel_replay.h"
#include "io/session_file.h"
#include "support/temp_folder.h"
#include "testdata/sample_session.h"

namespace {

namespace fs = std::filesystem;

bool StandInReplay(const tower::ReplayPlan& plan, std::string& report) {
    const std::string& sessionPath = plan.sessionPath;
    const std::string name = fs::path(sessionPath).stem().string();
    if (name.starts_with("crash")) std::raise(SIGKILL);
    if (name.starts_with("silent")) ::_exit(0);
    if (name.starts_with("throw")) throw std::runtime_error("the session is damaged");
    if (name.starts_with("slow")) {
        // Says who it is, then works until it is ended.
        tower::test::WriteFile(fs::path(sessionPath).replace_extension("pid"),
                                  std::to_string(::getpid()));
        for (;;) ::pause();
    }
    if (name.starts_with("fail")) {
        report = "Image 0: cannot be read";
        return false;
    }
    report = "by " + std::to_string(::getpid());
    return true;
}

struct Ended {
    int status = -1;
    std::map<std::string, std::string> done;    // session name -> its report
    std::map<std::string, std::string> failed;  // session name -> what failed
    long lines = 0;
};

class ParallelReplay : public ::testing::Test {
protected:
    Ended replay(const std::vector<std::string>& names, int jobs) {
        std::vector<std::string> sessions;
        for (const std::string& name : names) {
            sessions.push_back(folder_.file(name + ".json"));
            tower::WriteSession(sessions.back(), tower::SampleSeriesSession(1, name + ".dat"));
        }
        std::ostringstream out, err;
        Ended ended;
        ended.status = tower::ReplaySessionsInParallel(sessions, jobs, out, err, StandInReplay);
        auto collect = [&](const std::string& text, const std::string& prefix,
                           std::map<std::string, std::string>& into) {
            std::istringstream lines(text);
            for (std::string line; std::getline(lines, line); ++ended.lines) {
                EXPECT_TRUE(line.starts_with(prefix + folder_.path().string())) << line;
                const std::size_t colon = line.find(".json: ");
                const std::string name = fs::path(line.substr(0, colon)).filename().string();
                EXPECT_EQ(into.count(name), 0u) << "two lines for " << name;
                into[name] = line.substr(colon + 7);
            }
        };
        collect(out.str(), "", ended.done);
        collect(err.str(), "tower-batch: ", ended.failed);
        return ended;
    }

    tower::test::TempFolder folder_;
};

TEST_F(ParallelReplay, EachSessionEndsWithOneLineWhateverBecameOfItsWorker) {
    const std::vector<std::string> names = {"ok1",  "crash", "ok2", "fail", "ok3",
                                            "throw", "ok4",  "silent", "ok5"};
    for (const int jobs : {1, 2, 4}) {
        SCOPED_TRACE("-j " + std::to_string(jobs));
        const Ended ended = replay(names, jobs);
        EXPECT_EQ(ended.status, 1);
        EXPECT_EQ(ended.lines, static_cast<long>(names.size()));
        EXPECT_EQ(ended.done.size(), 5u);
        EXPECT_EQ(ended.failed.at("crash"), "its replay ended abnormally (Killed)");
        EXPECT_EQ(ended.failed.at("silent"), "its replay ended without a report");
        EXPECT_EQ(ended.failed.at("fail"), "Image 0: cannot be read");
        EXPECT_EQ(ended.failed.at("throw"), "the session is damaged");
    }
}

TEST_F(ParallelReplay, AWorkerGoesOnAfterAFailureAndIsReplacedWhenItEnds) {
    const Ended ended = replay({"ok1", "ok2", "fail", "ok3", "crash", "ok4", "silent", "ok5"}, 1);
    EXPECT_EQ(ended.status, 1);
    const auto& by = ended.done;
    EXPECT_EQ(by.at("ok1"), by.at("ok2"));  // one worker, its heap reused
    EXPECT_EQ(by.at("ok2"), by.at("ok3"));  // a failure ends the session, not the worker
    EXPECT_NE(by.at("ok3"), by.at("ok4"));  // a crashed worker is replaced
    EXPECT_NE(by.at("ok4"), by.at("ok5"));
}

TEST_F(ParallelReplay, NoMoreWorkersThanJobsAndAllCompletedIsSuccess) {
    const std::vector<std::string> names = {"a", "b", "c", "d", "e", "f", "g"};
    const Ended ended = replay(names, 2);
    EXPECT_EQ(ended.status, 0);
    EXPECT_TRUE(ended.failed.empty());
    std::set<std::string> workers;
    for (const auto& [name, report] : ended.done) workers.insert(report);
    EXPECT_EQ(ended.done.size(), names.size());
    EXPECT_LE(workers.size(), 2u);
}

// Whether `pid` is a process that still runs (a zombie has ended).
bool Runs(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

// A signal to the parent alone reaches every worker: the parent waits for
// them, gives each session that did not complete one line, and ends with
// 128 + the signal; a parent killed outright takes its workers with it.
TEST_F(ParallelReplay, ASignalToTheParentEndsEveryWorkerFirst) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
        SCOPED_TRACE(strsignal(signal));
        tower::test::TempFolder folder;
        const std::vector<std::string> names = {"slow1", "slow2", "waiting"};
        std::vector<std::string> sessions;
        for (const std::string& name : names) {
            sessions.push_back(folder.file(name + ".json"));
            tower::WriteSession(sessions.back(), tower::SampleSeriesSession(1, name + ".dat"));
        }
        const std::string errFile = folder.file("err");
        const pid_t parent = ::fork();
        ASSERT_GE(parent, 0);
        if (parent == 0) {
            std::ostringstream out, err;
            const int status = tower::ReplaySessionsInParallel(sessions, 2, out, err, StandInReplay);
            tower::test::WriteFile(errFile, err.str());
            ::_exit(status);
        }
        // Both workers at work.
        std::vector<pid_t> workers;
        for (const char* name : {"slow1.pid", "slow2.pid"}) {
            const std::string path = folder.file(name);
            for (int i = 0; i < 1000 && tower::test::ReadFile(path).empty(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            workers.push_back(std::stoi(tower::test::ReadFile(path)));
        }
        ::kill(parent, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(parent, &status, 0), parent);
        if (signal == SIGKILL) {
            EXPECT_TRUE(WIFSIGNALED(status));
            // The workers see their parent's end a moment later.
            for (int i = 0; i < 500 && (Runs(workers[0]) || Runs(workers[1])); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } else {
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
            const std::string err = tower::test::ReadFile(errFile);
            for (const std::string& session : sessions)
                EXPECT_NE(err.find("tower-batch: " + session +
                                   ": not replayed: stopped; results left as they were\n"),
                          std::string::npos)
                    << err;
        }
        for (const pid_t worker : workers) EXPECT_FALSE(Runs(worker)) << worker;
    }
}

}  // namespace
