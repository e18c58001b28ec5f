#pragma once

#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

#include "io/results_lock.h"

namespace tower {

// A new results file whose header is written and synced before it is known
// whether it will be used: the wait for the disk overlaps the checks a
// replay makes before it may empty the results file. Until install() the
// header lies in an unnamed file and the results file is untouched; a header
// never installed leaves no trace.
class ResultsHeaderAhead {
public:
    // Starts writing the header for `path` on a thread of its own.
    explicit ResultsHeaderAhead(std::string path);
    // Abandons the header when it was not installed.
    ~ResultsHeaderAhead();
    ResultsHeaderAhead(const ResultsHeaderAhead&) = delete;
    ResultsHeaderAhead& operator=(const ResultsHeaderAhead&) = delete;

    // Lets the header take the results file's name, with `lock` on it, as
    // WriteResultsHeader(path, lock) does, as soon as it is synced; returns
    // at once. `lock` is the writer's until ready() returned. Once only.
    void install(ResultsLock& lock);
    // Waits for the installed header to stand under its name; the Errors of
    // WriteResultsHeader, every time it is asked once one occurred.
    void ready();

private:
    void write();
    void decide(ResultsLock* lock);

    std::string path_;
    std::mutex mutex_;
    std::condition_variable decided_;
    bool decision_ = false;
    ResultsLock* lock_ = nullptr;  // null: abandon
    std::exception_ptr error_;
    std::thread thread_;
};

}  // namespace tower
