/*
 * Runs WriteResultsHeader on a worker thread started by the constructor, and blocks inside the
 * callback given the new file's descriptor until install or the destructor decides. install hands
 * over a lock for the worker to move onto that file. A null decision throws Abandoned, which is
 * swallowed; any other exception is kept for ready.
 */
#include "io/results_header_ahead.h"

#include <utility>

#include "io/results_file.h"

namespace tower {

namespace {

struct Abandoned {};

}  // namespace

// thread_ is declared last, so the mutex and condition it waits on are built before the thread
// starts.
ResultsHeaderAhead::ResultsHeaderAhead(std::string path)
    : path_(std::move(path)), thread_([this] { write(); }) {}

ResultsHeaderAhead::~ResultsHeaderAhead() {
    if (thread_.joinable()) {
        // Without a decision the worker would wait forever and join would never return.
        if (!decision_) decide(nullptr);
        thread_.join();
    }
}

void ResultsHeaderAhead::write() {
    try {
        WriteResultsHeader(path_, [this](int fd) {
            std::unique_lock hold(mutex_);
            // The predicate also covers a decision made before the wait began.
            decided_.wait(hold, [this] { return decision_; });
            if (!lock_) throw Abandoned{};
            *lock_ = ResultsLock(path_);
            lock_->moveTo(fd, path_);
        });
    } catch (const Abandoned&) {
    } catch (...) {
        error_ = std::current_exception();
    }
}

void ResultsHeaderAhead::decide(ResultsLock* lock) {
    {
        const std::lock_guard hold(mutex_);
        decision_ = true;
        lock_ = lock;
    }
    decided_.notify_one();
}

void ResultsHeaderAhead::install(ResultsLock& lock) {
    decide(&lock);
}

void ResultsHeaderAhead::ready() {
    if (thread_.joinable()) thread_.join();
    if (error_) std::rethrow_exception(error_);
}

}  // namespace tower
