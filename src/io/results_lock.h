#pragma once

#include <string>

namespace tower {

// One run per results file at a time: an advisory lock (flock) on the file,
// held from the start of a run to its end. Every writer of results in this
// program takes it, so two runs never mix their rows.
class ResultsLock {
public:
    ResultsLock() = default;  // holds nothing
    // Locks `path` (the file a link names), creating it empty when it is
    // missing. A file another run holds is an Error at once: "<path> is in
    // use by another run".
    explicit ResultsLock(const std::string& path);
    ~ResultsLock();
    ResultsLock(ResultsLock&& other) noexcept;
    ResultsLock& operator=(ResultsLock&& other) noexcept;
    ResultsLock(const ResultsLock&) = delete;
    ResultsLock& operator=(const ResultsLock&) = delete;

    bool held() const { return fd_ >= 0; }
    // Moves the lock onto the file open as `fd`, which is about to take the
    // results file's name (a header written whole); `fd` is not taken over.
    void moveTo(int fd, const std::string& path);
    void release();

private:
    int fd_ = -1;
};

}  // namespace tower
