#include "io/results_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "core/error.h"
#include "io/atomic_file.h"
#include "io/file_checks.h"

namespace tower {

namespace {

// Takes the lock on `fd` without waiting; false when another run holds it.
bool TryLock(int fd, const std::string& path) {
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) return false;
        ThrowFileError("Cannot lock", path, errno);
    }
}

[[noreturn]] void InUse(const std::string& path) {
    throw Error(path + " is in use by another run: wait for it to end or choose another file");
}

}  // namespace

ResultsLock::ResultsLock(const std::string& path) {
    const OutputTarget target = CheckOutputTarget(path);
    // Not truncated and never written through: the lock needs an open file.
    const int fd =
        ::open(target.path.c_str(), O_RDONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) ThrowFileError("Cannot open", path, errno);
    if (!TryLock(fd, path)) {
        ::close(fd);
        InUse(path);
    }
    fd_ = fd;
}

ResultsLock::~ResultsLock() {
    release();
}

ResultsLock::ResultsLock(ResultsLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

ResultsLock& ResultsLock::operator=(ResultsLock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

void ResultsLock::moveTo(int fd, const std::string& path) {
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) ThrowFileError("Cannot lock", path, errno);
    // A fresh file that no one else can have open yet.
    if (!TryLock(copy, path)) {
        ::close(copy);
        InUse(path);
    }
    release();
    fd_ = copy;
}

void ResultsLock::release() {
    if (fd_ >= 0) ::close(fd_);  // closing the last descriptor drops the lock
    fd_ = -1;
}

}  // namespace tower
