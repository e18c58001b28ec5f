#include "cli/parallel_replay.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>

#include "app/replay_host.h"
#include "app/run_preflight.h"
#include "cli/heap_pages.h"
#include "app/batch_run.h"
#include "io/atomic_file.h"
#include "io/levelled_file.h"
#include "io/session_file.h"

namespace tower {

namespace {

namespace fs = std::filesystem;

// A report's text is cut to this; it travels as one message.
constexpr std::size_t kReportLimit = 4000;

// A session read and resolved once, before any replay starts: the parent
// checks its files against the others' from the plan, and the worker replays
// the same plan. The plan points into `session`, so a job never moves once
// planned.
struct Job {
    std::string sessionPath;
    std::optional<Session> session;
    std::optional<ReplayPlan> plan;
    std::string refusal;  // why it will not start, when it will not
};

// A file a session reads or writes, in words for a message.
struct FileUse {
    std::size_t job;
    std::string role;  // "its results file", "an input image", ...
    std::string path;
    bool writes;
};

// One file, however it is named: device and inode when it exists (links and
// hard links followed), else its normalised absolute path.
std::string FileIdentity(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        return "inode " + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(path), ec);
    return "path " + (ec ? fs::absolute(path).lexically_normal() : p).string();
}

// Every file the replay of `plan` reads or writes: the session, the images
// it visits, its results file (with the record beside it) and the levelled
// files its switches ask for.
void NoteFileUses(const ReplayPlan& plan, std::size_t index, std::vector<FileUse>& uses) {
    uses.push_back({index, "its session file", plan.sessionPath, false});
    uses.push_back({index, "its results file", plan.resultsFile, true});
    uses.push_back({index, "the session record beside its results file",
                    SessionFileNameFor(plan.resultsFile), true});
    for (const PlannedRun& planned : plan.runs) {
        if (planned.passedOver) continue;
        const InputSeries& input = planned.input;
        const SessionRun& run = *planned.record;
        StageSwitches now = run.settings.switches;
        for (const SessionImage& image : run.images) {
            for (auto field : {&StageSwitches::SaveTiltedData, &StageSwitches::SaveFlattenData})
                if (image.settings.*field) now.*field = image.settings.*field;
            uses.push_back({index, "an input image",
                            ImageFileName(input.InputBaseName, image.index, input.InputExtension),
                            false});
            for (const auto& [on, word] : {std::pair{now.SaveTiltedData, kTiltedWord},
                                           std::pair{now.SaveFlattenData, kFlattenWord}}) {
                if (on.value_or(false))
                    uses.push_back({index, "a levelled file",
                                    LevelledFileName(input.InputBaseName, word, image.index,
                                                     input.InputExtension),
                                    true});
            }
        }
    }
}

// Reads and resolves each session; refuses the sessions that cannot be read
// or resolved and every session that writes a file another one reads or
// writes (the same results file, or one session's output another's input).
std::vector<Job> PrepareJobs(const std::vector<std::string>& sessions) {
    std::vector<Job> jobs(sessions.size());
    std::vector<FileUse> uses;
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        Job& job = jobs[i];
        job.sessionPath = sessions[i];
        try {
            job.session = ReadSession(job.sessionPath);
            job.plan = PlanReplay(*job.session, job.sessionPath, std::nullopt);
            NoteFileUses(*job.plan, i, uses);
        } catch (const std::exception& e) {
            job.refusal = e.what();
        }
    }
    std::map<std::string, std::vector<const FileUse*>> byFile;
    for (const FileUse& use : uses) byFile[FileIdentity(use.path)].push_back(&use);
    for (const auto& [file, users] : byFile) {
        for (const FileUse* mine : users) {
            for (const FileUse* theirs : users) {
                if (theirs->job == mine->job || !(mine->writes || theirs->writes)) continue;
                std::string& refusal = jobs[mine->job].refusal;
                if (!refusal.empty()) continue;
                refusal = "not replayed: " + mine->role + " " + mine->path + " is also " +
                          (theirs->role.starts_with("its ") ? "the " + theirs->role.substr(4)
                                                              : theirs->role) +
                          " of " + sessions[theirs->job];
            }
        }
    }
    return jobs;
}

// A session's failure in one line, "tower-batch: SESSION: why"; the session
// is named once when `why` already starts with it.
std::string FailureLine(const std::string& session, const std::string& why) {
    const std::string named = session + ": ";
    return "tower-batch: " + (why.starts_with(named) ? why : named + why);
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

// The signals that stop a side-by-side replay: the parent passes them on to
// its workers, waits for them and then ends.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The signal that arrived is written here, for the parent's poll to see.
int gSignalPipe[2] = {-1, -1};

extern "C" void NoteSignal(int signal) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t ignored = ::write(gSignalPipe[1], &byte, 1);
    errno = saved;
}

// Catches the stop signals in the parent (their former handlers are restored
// when it has ended), so that it can pass them on instead of dying alone.
class StopSignals {
public:
    StopSignals() {
        if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
        struct sigaction action {};
        action.sa_handler = NoteSignal;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
            ::sigaction(kStopSignals[i], nullptr, &old_[i]);
            // A signal the caller's parent chose to ignore stays ignored.
            if (old_[i].sa_handler != SIG_IGN) ::sigaction(kStopSignals[i], &action, nullptr);
        }
    }
    ~StopSignals() {
        if (gSignalPipe[0] < 0) return;
        for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
            ::sigaction(kStopSignals[i], &old_[i], nullptr);
        ::close(gSignalPipe[0]);
        ::close(gSignalPipe[1]);
        gSignalPipe[0] = gSignalPipe[1] = -1;
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    int fd() const { return gSignalPipe[0]; }
    // The last signal that arrived, or 0.
    int take() const {
        unsigned char byte = 0;
        int last = 0;
        while (gSignalPipe[0] >= 0 && ::read(gSignalPipe[0], &byte, 1) == 1) last = byte;
        return last;
    }

private:
    struct sigaction old_[std::size(kStopSignals)] {};
};

// In a worker: the stop signals end it as they end a replay of one session
// (temporaries removed, results left as they were), and so does its parent's
// end, however the parent ended.
void BecomeWorker(pid_t parent) {
    for (const int signal : kStopSignals) ::signal(signal, SIG_DFL);
    RemoveTemporariesOnSignals();
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::raise(SIGTERM);  // the parent ended before the line above
}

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
            completed = replay(*job.plan, text);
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
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        BecomeWorker(parent);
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

bool ReplayAndCountRows(const ReplayPlan& plan, std::string& report) {
    // A value that means nothing is told at once, one whole line per warning,
    // so lines of workers side by side never mix.
    ReplayDrawing telling;
    telling.onWarning = [&plan](const RowWarning& warning) {
        const std::string line =
            "tower-batch: warning: " + plan.sessionPath + ": " + warning.text() + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
    };
    const ReplayResult result = ReplaySession(plan, telling);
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
        std::string refusal = job.refusal;
        if (refusal.empty()) {
            try {
                CheckReplayWouldStart(*job.plan);
            } catch (const std::exception& e) {
                refusal = e.what();
            }
        }
        if (refusal.empty()) {
            out << job.sessionPath << ": writes " << job.plan->resultsFile << "\n";
        } else {
            anyRefused = true;
            err << FailureLine(job.sessionPath, refusal) << "\n";
        }
    }
    return anyRefused ? 1 : 0;
}

int ReplaySessionsInParallel(const std::vector<std::string>& sessions, int jobs, std::ostream& out,
                             std::ostream& err, const SessionReplay& replay) {
    const std::vector<Job> prepared = PrepareJobs(sessions);
    const StopSignals signals;
    int stoppedBy = 0;
    std::vector<bool> ended(prepared.size(), false);
    bool anyFailed = false;
    auto failed = [&](const Job& job, const std::string& why) {
        anyFailed = true;
        ended[static_cast<std::size_t>(&job - prepared.data())] = true;
        err << FailureLine(job.sessionPath, why) << std::endl;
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
        ready.push_back({signals.fd(), POLLIN, 0});
        const int polled = ::poll(ready.data(), ready.size(), -1);
        if (const int signal = signals.take()) {
            // Passed on to every worker; no session starts any more, and the
            // loop goes on until every worker has ended.
            stoppedBy = signal;
            waiting.clear();
            for (const Worker& worker : workers) ::kill(worker.pid, signal);
        }
        if (polled < 0) continue;  // interrupted
        ready.pop_back();
        for (std::size_t w = ready.size(); w-- > 0;) {
            if (ready[w].revents == 0) continue;
            Worker& worker = workers[w];
            const std::optional<std::size_t> job = worker.job;
            worker.job.reset();
            const std::optional<std::string> report = ReceiveReport(worker);
            if (!report) {
                const std::string how = Reap(worker);
                if (job && !stoppedBy) failed(prepared[*job], how);
                workers.erase(workers.begin() + static_cast<std::ptrdiff_t>(w));
            } else if (job && report->starts_with('1')) {
                ended[*job] = true;
                out << prepared[*job].sessionPath << ": " << report->substr(1) << std::endl;
            } else if (job) {
                failed(prepared[*job], report->size() > 1 ? report->substr(1)
                                                          : "its replay ended without a report");
            }
        }
    }
    if (stoppedBy) {
        for (std::size_t i = 0; i < prepared.size(); ++i)
            if (!ended[i]) failed(prepared[i], "not replayed: stopped; results left as they were");
        return 128 + stoppedBy;
    }
    return anyFailed ? 1 : 0;
}

}  // namespace tower
