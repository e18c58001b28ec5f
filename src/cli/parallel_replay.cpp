#include "cli/parallel_replay.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>

#include "app/replay_host.h"
#include "cli/heap_pages.h"
#include "io/session_file.h"

namespace tower {

namespace {

namespace fs = std::filesystem;

// A child's report fits one pipe write, which never blocks on an empty pipe.
constexpr std::size_t kReportLimit = 4000;

struct Job {
    std::string sessionPath;
    std::optional<Session> session;
    std::string resultsFile;
    std::string refusal;  // why it will not start, when it will not
};

// Reads each session and finds its results file; refuses the sessions that
// cannot be read and every session whose results file another one names.
std::vector<Job> PrepareJobs(const std::vector<std::string>& sessions) {
    std::vector<Job> jobs(sessions.size());
    std::map<fs::path, std::vector<std::size_t>> byResults;
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        Job& job = jobs[i];
        job.sessionPath = sessions[i];
        try {
            job.session = ReadSession(job.sessionPath);
            job.resultsFile = ReplayResultsFile(*job.session, job.sessionPath, std::nullopt);
            byResults[fs::weakly_canonical(fs::absolute(job.resultsFile))].push_back(i);
        } catch (const std::exception& e) {
            job.refusal = e.what();
        }
    }
    for (const auto& [results, users] : byResults) {
        if (users.size() < 2) continue;
        for (std::size_t i : users) {
            std::string others;
            for (std::size_t j : users) {
                if (j != i) others += (others.empty() ? "" : ", ") + sessions[j];
            }
            jobs[i].refusal = "not replayed: its results file " + jobs[i].resultsFile +
                              " is also named by " + others;
        }
    }
    return jobs;
}

// Rows below the header of a results file.
long CountRows(const std::string& resultsFile) {
    std::ifstream in(resultsFile, std::ios::binary);
    const long lines = std::count(std::istreambuf_iterator<char>(in), {}, '\n');
    return std::max(lines - 1, 0L);
}

// The replay of one session inside its child process. Returns whether it
// completed and, in `report`, the rows written or what failed.
bool ReplayInChild(const Job& job, std::string& report) {
    try {
        const ReplayResult result = ReplaySession(*job.session, job.sessionPath, std::nullopt);
        if (result.outcome.end != RunEnd::Completed) {
            report = result.outcome.message;
            return false;
        }
        report = std::to_string(CountRows(result.resultsFile)) + " rows written to " +
                 result.resultsFile;
        return true;
    } catch (const std::exception& e) {
        report = e.what();
        return false;
    }
}

struct Running {
    std::size_t job;
    int pipe;
};

// Starts the child that replays `job`; returns its process id, or -1 with
// `problem` set.
pid_t Start(const Job& job, int& readEnd, std::string& problem) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        problem = std::string("cannot start its replay: ") + std::strerror(errno);
        return -1;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        UseLargePagesForTheHeap();
        ::close(ends[0]);
        std::string report;
        const bool completed = ReplayInChild(job, report);
        report.resize(std::min(report.size(), kReportLimit));
        const ssize_t written = ::write(ends[1], report.data(), report.size());
        ::_exit(completed && written == static_cast<ssize_t>(report.size()) ? 0 : 1);
    }
    ::close(ends[1]);
    if (pid < 0) {
        problem = std::string("cannot start its replay: ") + std::strerror(errno);
        ::close(ends[0]);
        return -1;
    }
    readEnd = ends[0];
    return pid;
}

std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            return text;
        }
    }
}

}  // namespace

int AvailableProcessors() {
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(CPU_COUNT(&set), 1);
    return std::max(static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN)), 1);
}

int ReplaySessionsInParallel(const std::vector<std::string>& sessions, int jobs, std::ostream& out,
                             std::ostream& err) {
    const std::vector<Job> prepared = PrepareJobs(sessions);
    bool anyFailed = false;
    auto failed = [&](const Job& job, const std::string& why) {
        anyFailed = true;
        err << "tower-batch: " << job.sessionPath << ": " << why << std::endl;
    };
    // Nothing buffered may be copied into a child.
    out.flush();
    err.flush();

    std::map<pid_t, Running> running;
    std::size_t next = 0;
    while (next < prepared.size() || !running.empty()) {
        while (running.size() < static_cast<std::size_t>(std::max(jobs, 1)) &&
               next < prepared.size()) {
            const std::size_t index = next++;
            const Job& job = prepared[index];
            if (!job.refusal.empty()) {
                failed(job, job.refusal);
                continue;
            }
            int pipe = -1;
            std::string problem;
            const pid_t pid = Start(job, pipe, problem);
            if (pid < 0) {
                failed(job, problem);
            } else {
                running[pid] = {index, pipe};
            }
        }
        if (running.empty()) continue;

        int status = 0;
        const pid_t pid = ::waitpid(-1, &status, 0);
        if (pid < 0 && errno == ECHILD) {  // cannot happen while children run
            for (const auto& [lost, r] : running) failed(prepared[r.job], "its replay was lost");
            running.clear();
            continue;
        }
        const auto it = running.find(pid);
        if (it == running.end()) continue;  // interrupted
        const Job& job = prepared[it->second.job];
        const std::string report = ReadAll(it->second.pipe);
        ::close(it->second.pipe);
        running.erase(it);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            out << job.sessionPath << ": " << report << std::endl;
        } else if (WIFSIGNALED(status)) {
            failed(job, "its replay ended abnormally (" + std::string(strsignal(WTERMSIG(status))) +
                            ")");
        } else {
            failed(job, report.empty() ? "its replay ended without a report" : report);
        }
    }
    return anyFailed ? 1 : 0;
}

}  // namespace tower
