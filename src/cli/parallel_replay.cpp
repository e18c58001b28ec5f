#include "cli/parallel_replay.h"

#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>

#include "app/replay_host.h"
#include "cli/heap_pages.h"
#include "io/session_file.h"

namespace tower {

namespace {

namespace fs = std::filesystem;

// A report's text is cut to this; it travels as one message.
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

// A worker process replays the sessions it is handed one after another. Its
// heap, touched once, serves every later session (fresh pages are what a short
// replay pays most for), and a crash still ends only the session it was on.
// Orders (a job's index) and reports travel as messages over one socket pair.
struct Worker {
    pid_t pid = -1;
    int socket = -1;                 // the parent's end
    std::optional<std::size_t> job;  // the session it is replaying
};

// A report: whether the session completed, then its text.
std::string Report(bool completed, const std::string& text) {
    return (completed ? "1" : "0") + text.substr(0, kReportLimit);
}

[[noreturn]] void Work(const std::vector<Job>& jobs, const SessionReplay& replay, int socket) {
    UseLargePagesForTheHeap();
    std::uint32_t index = 0;
    for (;;) {
        const ssize_t got = ::recv(socket, &index, sizeof index, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got != sizeof index || index >= jobs.size()) ::_exit(0);  // no more orders
        const Job& job = jobs[index];
        std::string text;
        bool completed = false;
        try {
            completed = replay(*job.session, job.sessionPath, text);
        } catch (const std::exception& e) {
            text = e.what();
        }
        const std::string report = Report(completed, text);
        if (::send(socket, report.data(), report.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(report.size())) {
            ::_exit(1);
        }
    }
}

// Starts a worker; returns false with `problem` set when it cannot.
bool StartWorker(const std::vector<Job>& jobs, const SessionReplay& replay,
                 const std::vector<Worker>& others, Worker& worker, std::string& problem) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
        problem = std::string("cannot start its replay: ") + std::strerror(errno);
        return false;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only the parent may hold the other workers' ends, or a worker would
        // not see its orders end.
        ::close(ends[0]);
        for (const Worker& other : others) ::close(other.socket);
        Work(jobs, replay, ends[1]);
    }
    ::close(ends[1]);
    if (pid < 0) {
        problem = std::string("cannot start its replay: ") + std::strerror(errno);
        ::close(ends[0]);
        return false;
    }
    worker = {pid, ends[0], std::nullopt};
    return true;
}

// Hands `job` to an idle worker; false when the worker has gone.
bool Order(Worker& worker, std::size_t job) {
    const auto index = static_cast<std::uint32_t>(job);
    ssize_t sent;
    do {
        sent = ::send(worker.socket, &index, sizeof index, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent != sizeof index) return false;
    worker.job = job;
    return true;
}

// Receives a report, or nothing when the worker has ended.
std::optional<std::string> ReceiveReport(const Worker& worker) {
    std::string report(kReportLimit + 1, '\0');
    ssize_t got;
    do {
        got = ::recv(worker.socket, report.data(), report.size(), 0);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) return std::nullopt;
    report.resize(static_cast<std::size_t>(got));
    return report;
}

// Waits for a worker that has ended; says how, when it was not a clean exit.
std::string Reap(const Worker& worker) {
    ::close(worker.socket);
    int status = 0;
    while (::waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
        return "its replay ended abnormally (" + std::string(strsignal(WTERMSIG(status))) + ")";
    }
    return "its replay ended without a report";
}

}  // namespace

int AvailableProcessors() {
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(CPU_COUNT(&set), 1);
    return std::max(static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN)), 1);
}

bool ReplayAndCountRows(const Session& session, const std::string& sessionPath,
                        std::string& report) {
    // A value that means nothing is told at once, one whole line per warning,
    // so lines of workers side by side never mix.
    ReplayDrawing telling;
    telling.onWarning = [&sessionPath](const RowWarning& warning) {
        const std::string line =
            "tower-batch: warning: " + sessionPath + ": " + warning.text() + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
    };
    const ReplayResult result = ReplaySession(session, sessionPath, std::nullopt, telling);
    if (result.outcome.end != RunEnd::Completed) {
        report = result.outcome.message;
        return false;
    }
    report = std::to_string(result.rows) + " rows written to " + result.resultsFile;
    return true;
}

int CheckSessions(const std::vector<std::string>& sessions, std::ostream& out, std::ostream& err) {
    bool anyRefused = false;
    for (const Job& job : PrepareJobs(sessions)) {
        if (job.refusal.empty()) {
            out << job.sessionPath << ": writes " << job.resultsFile << "\n";
        } else {
            anyRefused = true;
            err << "tower-batch: " << job.sessionPath << ": " << job.refusal << "\n";
        }
    }
    return anyRefused ? 1 : 0;
}

int ReplaySessionsInParallel(const std::vector<std::string>& sessions, int jobs, std::ostream& out,
                             std::ostream& err, const SessionReplay& replay) {
    const std::vector<Job> prepared = PrepareJobs(sessions);
    bool anyFailed = false;
    auto failed = [&](const Job& job, const std::string& why) {
        anyFailed = true;
        err << "tower-batch: " << job.sessionPath << ": " << why << std::endl;
    };
    // Nothing buffered may be copied into a child.
    out.flush();
    err.flush();

    std::vector<Worker> workers;
    std::deque<std::size_t> waiting;
    for (std::size_t i = 0; i < prepared.size(); ++i) {
        if (prepared[i].refusal.empty()) {
            waiting.push_back(i);
        } else {
            failed(prepared[i], prepared[i].refusal);
        }
    }
    const std::size_t most = static_cast<std::size_t>(std::max(jobs, 1));
    while (!waiting.empty() || !workers.empty()) {
        // Every idle worker gets a session; workers are started while sessions
        // wait and fewer than `most` run. A worker that has gone is replaced.
        for (std::size_t w = 0; w < workers.size() && !waiting.empty();) {
            if (workers[w].job) {
                ++w;
            } else if (Order(workers[w], waiting.front())) {
                waiting.pop_front();
                ++w;
            } else {
                Reap(workers[w]);
                workers.erase(workers.begin() + static_cast<std::ptrdiff_t>(w));
            }
        }
        while (workers.size() < most && !waiting.empty()) {
            Worker worker;
            std::string problem;
            if (!StartWorker(prepared, replay, workers, worker, problem)) {
                failed(prepared[waiting.front()], problem);
                waiting.pop_front();
                continue;
            }
            workers.push_back(worker);
            if (Order(workers.back(), waiting.front())) waiting.pop_front();
        }
        // Idle workers with nothing left to do are let go.
        for (std::size_t w = 0; w < workers.size();) {
            if (!workers[w].job && waiting.empty()) {
                Reap(workers[w]);
                workers.erase(workers.begin() + static_cast<std::ptrdiff_t>(w));
            } else {
                ++w;
            }
        }
        if (workers.empty()) continue;

        std::vector<pollfd> ready;
        for (const Worker& worker : workers) ready.push_back({worker.socket, POLLIN, 0});
        if (::poll(ready.data(), ready.size(), -1) < 0) continue;  // interrupted
        for (std::size_t w = ready.size(); w-- > 0;) {
            if (ready[w].revents == 0) continue;
            Worker& worker = workers[w];
            const std::optional<std::size_t> job = worker.job;
            worker.job.reset();
            const std::optional<std::string> report = ReceiveReport(worker);
            if (!report) {
                const std::string how = Reap(worker);
                if (job) failed(prepared[*job], how);
                workers.erase(workers.begin() + static_cast<std::ptrdiff_t>(w));
            } else if (job && report->starts_with('1')) {
                out << prepared[*job].sessionPath << ": " << report->substr(1) << std::endl;
            } else if (job) {
                failed(prepared[*job], report->size() > 1 ? report->substr(1)
                                                          : "its replay ended without a report");
            }
        }
    }
    return anyFailed ? 1 : 0;
}

}  // namespace tower
