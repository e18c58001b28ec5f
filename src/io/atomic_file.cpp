#include "io/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

#include "core/error.h"
#include "io/file_checks.h"

namespace tower {

namespace {

constexpr std::size_t kBufferSize = 256 * 1024;

// Writes all of `data`, retrying after interrupts; returns 0 or an errno.
int WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t done = ::write(fd, data, size);
        if (done < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (done == 0) return ENOSPC;
        data += done;
        size -= static_cast<std::size_t>(done);
    }
    return 0;
}

// The temporaries that have a name, so that a signal handler can remove
// them. Slots are claimed and released with atomics only, which a handler
// may read.
struct NamedTemporary {
    std::atomic<int> state{0};  // 0 free, 1 being filled, 2 holds a name
    char path[PATH_MAX]{};
};
NamedTemporary gTemporaries[32];

}  // namespace

// Keeps a temporary's name where the signal handler finds it while it exists.
class TemporaryRecord {
public:
    explicit TemporaryRecord(const std::string& path) {
        if (path.size() >= PATH_MAX) return;
        for (auto& slot : gTemporaries) {
            int expected = 0;
            if (!slot.state.compare_exchange_strong(expected, 1)) continue;
            std::memcpy(slot.path, path.c_str(), path.size() + 1);
            slot.state.store(2);
            slot_ = &slot;
            return;
        }
    }
    ~TemporaryRecord() {
        if (slot_) slot_->state.store(0);
    }
    TemporaryRecord(const TemporaryRecord&) = delete;
    TemporaryRecord& operator=(const TemporaryRecord&) = delete;

private:
    NamedTemporary* slot_ = nullptr;
};

namespace {

extern "C" void RemoveTemporariesAndEnd(int signal) {
    for (auto& slot : gTemporaries)
        if (slot.state.load() == 2) ::unlink(slot.path);
    // The handler was reset to the default: the signal ends the program.
    ::raise(signal);
}

// A short hidden name in `folder` that no file has yet: within any name
// limit, out of sight of a plain `ls`, and ending ".tmp" like every
// temporary.
std::string HiddenTemporaryName(const std::string& folder, unsigned attempt) {
    static std::atomic<unsigned> counter{0};
    const unsigned long long mix =
        (static_cast<unsigned long long>(::getpid()) << 20) ^ (counter++ * 2654435761u) ^ attempt;
    char name[32];
    std::snprintf(name, sizeof name, ".tower-%06llx.tmp", mix & 0xFFFFFFull);
    return (std::filesystem::path(folder) / name).string();
}

// Whether an unnamed file can later be given a name through /proc.
bool CanLinkUnnamedFiles() {
    static const bool can = ::access("/proc/self/fd", X_OK) == 0;
    return can;
}

}  // namespace

void ThrowFileError(std::string_view action, const std::string& path, int err) {
    std::string message(action);
    message += ' ';
    message += path;
    message += ": ";
    message += std::strerror(err);
    if (err == EFBIG) message += " (the file-size limit of this program is reached)";
    throw Error(message);
}

FileWriter::FileWriter(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

void FileWriter::write(std::string_view text) {
    if (text.size() > kBufferSize - buffer_.size()) {
        flush();
        if (text.size() > kBufferSize) {
            if (const int err = WriteAll(fd_, text.data(), text.size())) {
                ThrowFileError("Cannot write", path_, err);
            }
            return;
        }
    }
    // The buffer grows with what it holds: a short file never pays for a
    // large one.
    buffer_.append(text);
}

void FileWriter::flush() {
    const int err = WriteAll(fd_, buffer_.data(), buffer_.size());
    buffer_.clear();
    if (err) ThrowFileError("Cannot write", path_, err);
}

PendingFile::PendingFile(const std::string& path, OwnKind kind)
    : path_(path), target_(CheckOutputTarget(path)) {
    if (target_.mode) CheckOwnKind(target_.path, path, kind);
    folder_ = std::filesystem::path(target_.path).parent_path().string();
    if (folder_.empty()) folder_ = ".";

    // An unnamed file vanishes by itself when the program dies. Created with
    // mode 0666 so that the user's umask gives a new file the permissions
    // any new file of theirs would get.
    if (CanLinkUnnamedFiles()) {
        fd_ = ::open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            ThrowFileError("Cannot create", path, errno);
    }
    unnamed_ = fd_ >= 0;
    if (!unnamed_) {
        name([&] {
            fd_ = ::open(tempPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            return fd_ >= 0;
        });
    }
    writer_.emplace(fd_, path);
}

PendingFile::~PendingFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
}

template <class Make>
void PendingFile::name(Make&& make) {
    for (unsigned attempt = 0;; ++attempt) {
        tempPath_ = HiddenTemporaryName(folder_, attempt);
        record_ = std::make_unique<TemporaryRecord>(tempPath_);
        if (make()) return;
        const int err = errno;
        record_.reset();
        tempPath_.clear();
        if (err != EEXIST || attempt == 100) ThrowFileError("Cannot create", path_, err);
    }
}

void PendingFile::commit(Durability durability, const std::function<void(int fd)>& beforeRename) {
    writer_->flush();
    if (target_.mode && ::fchmod(fd_, *target_.mode) != 0)
        ThrowFileError("Cannot keep the permissions of", path_, errno);
    if (target_.owner && ::geteuid() == 0 && ::fchown(fd_, *target_.owner, *target_.group) != 0) {
        // Only root can give a file away; an ownership that cannot be
        // kept still leaves the data whole.
    }
    if (durability == Durability::Synced && ::fsync(fd_) != 0)
        ThrowFileError("Cannot write", path_, errno);
    if (beforeRename) beforeRename(fd_);
    if (unnamed_) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        name([&] {
            return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, tempPath_.c_str(),
                            AT_SYMLINK_FOLLOW) == 0;
        });
    }
    // close() can report a deferred write error (network and full disks).
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) ThrowFileError("Cannot write", path_, errno);
    if (std::rename(tempPath_.c_str(), target_.path.c_str()) != 0)
        ThrowFileError("Cannot replace", path_, errno);
    tempPath_.clear();
    record_.reset();
}

void WriteFileAtomically(const std::string& path, OwnKind kind,
                         const std::function<void(FileWriter&)>& write, Durability durability,
                         const std::function<void(int fd)>& beforeRename) {
    PendingFile file(path, kind);
    write(file.writer());
    file.commit(durability, beforeRename);
}

void WriteWholeFile(const std::string& path, OwnKind kind, std::string_view bytes,
                    Durability durability) {
    WriteFileAtomically(
        path, kind, [&](FileWriter& out) { out.write(bytes); }, durability);
}

void RemoveTemporariesOnSignals() {
    struct sigaction action {};
    action.sa_handler = RemoveTemporariesAndEnd;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {};
        // A signal the caller's parent chose to ignore stays ignored.
        if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        ::sigaction(signal, &action, nullptr);
    }
    std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace tower
