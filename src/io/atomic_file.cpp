#include "io/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/error.h"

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

// Opens a fresh temporary beside `path`. Created with mode 0666 so that the
// user's umask gives it the permissions any new file of theirs would get.
int OpenTemporary(const std::string& path, std::string& tempPath) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = path + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

void ThrowFileError(std::string_view action, const std::string& path, int err) {
    std::string message(action);
    message += ' ';
    message += path;
    message += ": ";
    message += std::strerror(err);
    throw Error(message);
}

FileWriter::FileWriter(int fd, std::string path)
    : fd_(fd), path_(std::move(path)), buffer_(kBufferSize) {}

void FileWriter::write(std::string_view text) {
    if (text.size() > buffer_.size() - used_) {
        flush();
        if (text.size() > buffer_.size()) {
            if (const int err = WriteAll(fd_, text.data(), text.size())) {
                ThrowFileError("Cannot write", path_, err);
            }
            return;
        }
    }
    std::memcpy(buffer_.data() + used_, text.data(), text.size());
    used_ += text.size();
}

void FileWriter::flush() {
    const std::size_t size = used_;
    used_ = 0;
    if (const int err = WriteAll(fd_, buffer_.data(), size)) {
        ThrowFileError("Cannot write", path_, err);
    }
}

void WriteFileAtomically(const std::string& path, const std::function<void(FileWriter&)>& write,
                         Durability durability) {
    std::string tempPath;
    const int fd = OpenTemporary(path, tempPath);
    if (fd < 0) ThrowFileError("Cannot create", path, errno);

    bool open = true;
    try {
        FileWriter writer(fd, path);
        write(writer);
        writer.flush();
        if (durability == Durability::Synced && ::fsync(fd) != 0) {
            ThrowFileError("Cannot write", path, errno);
        }
        open = false;
        // close() can report a deferred write error (network and full disks).
        if (::close(fd) != 0) ThrowFileError("Cannot write", path, errno);
        if (std::rename(tempPath.c_str(), path.c_str()) != 0) {
            ThrowFileError("Cannot replace", path, errno);
        }
    } catch (...) {
        if (open) ::close(fd);
        ::unlink(tempPath.c_str());
        throw;
    }
}

}  // namespace tower
