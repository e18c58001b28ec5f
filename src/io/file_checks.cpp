/*
 * Checks files before they are read or written. OpenRegularFile opens only regular files, and
 * OpenWithin and ReadWholeFile build on it with a size limit and a whole read. CheckOutputTarget
 * resolves symbolic links, refuses targets that must not be replaced, and records the replaced
 * file's mode and owner for the writer. SameFile and CheckFolderWritable answer narrower
 * questions. Failures are thrown as Error, mostly through ThrowFileError with a saved errno.
 */
#include "io/file_checks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <new>

#include "core/error.h"
#include "io/atomic_file.h"

namespace tower {

namespace {

// Links followed before the path counts as a loop, as the system does.
constexpr int kMaxLinks = 40;

std::string NotRegular(const std::string& path, mode_t mode) {
    return path + " is not a regular file (it is " + FileKindText(mode) + ")";
}

// `path` with every symbolic link at its end replaced by what it points to;
// a relative link is taken from the link's own folder.
std::string FollowLinks(const std::string& path) {
    std::string current = path;
    for (int depth = 0; depth < kMaxLinks; ++depth) {
        struct stat st {};
        // The loop ends at the first path that is not a link, including one that does not exist. A
        // dangling link therefore yields the missing file it names, which is then made new.
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        // readlink adds no terminator, so the buffer is cut to the length it returns before use.
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
        if (length < 0) ThrowFileError("Cannot follow the link", current, errno);
        target.resize(static_cast<std::size_t>(length));
        const std::filesystem::path next(target);
        // For example, the link out/a.csv holding b.csv leads to out/b.csv, while one holding
        // /tmp/b.csv leads there directly.
        current = next.is_absolute()
                      ? target
                      : (std::filesystem::path(current).parent_path() / next).string();
    }
    // Reached only after kMaxLinks links in a row, and reported against the path as given.
    ThrowFileError("Cannot follow the link", path, ELOOP);
}

std::string Normalised(const std::string& path) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
    // When weakly_canonical fails, the fallback still gives an absolute path with . and .. folded,
    // though without resolving links.
    if (ec) p = std::filesystem::absolute(path, ec).lexically_normal();
    return p.string();
}

}  // namespace

std::string FileKindText(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISREG(mode)) return "a regular file";
    return "not a file";
}

int OpenRegularFile(const std::string& path, off_t* size) {
    if (path.empty()) throw Error("The file name is empty");
    // Non-blocking, so that a FIFO without a writer does not hold the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) ThrowFileError("Cannot open", path, errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // errno is saved first because close may overwrite it before the throw.
        const int err = errno;
        ::close(fd);
        ThrowFileError("Cannot open", path, err);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw Error(NotRegular(path, st.st_mode));
    }
    // The descriptor returns to blocking mode for the caller's reads; the flag only mattered for
    // the open itself.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (size) *size = st.st_size;
    return fd;
}

OpenedFile::~OpenedFile() {
    if (fd_ >= 0) ::close(fd_);
}

OpenedFile OpenWithin(const std::string& path, std::size_t limit, std::size_t& size) {
    off_t bytes = 0;
    OpenedFile file(OpenRegularFile(path, &bytes));
    // Checked before any memory is reserved, so an oversized file costs no allocation.
    if (static_cast<unsigned long long>(bytes) > limit) {
        throw Error(path + " holds " + std::to_string(bytes) + " bytes, more than the " +
                    std::to_string(limit) + " a file of its kind may have");
    }
    size = static_cast<std::size_t>(bytes);
    return file;
}

void ReadWholeFile(const std::string& path, std::size_t limit, std::string& out) {
    std::size_t size = 0;
    const OpenedFile file = OpenWithin(path, limit, size);
    const int fd = file.fd();
    try {
        // A size within the limit may still be too large to allocate; the bad_alloc becomes an
        // Error naming the file and its size.
        out.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        throw Error(path + ": not enough memory to read its " + std::to_string(size) + " bytes");
    }
    // A file that grows while it is read gets no more than its size at open.
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t got = ::read(fd, out.data() + done, out.size() - done);
        if (got < 0) {
            if (errno == EINTR) continue;
            ThrowFileError("Cannot read", path, errno);
        }
        if (got == 0) break;  // shrank meanwhile
        done += static_cast<std::size_t>(got);
    }
    // Keeps only what arrived, so a file that shrank after the open yields its shorter contents
    // rather than trailing zero bytes.
    out.resize(done);
}

OutputTarget CheckOutputTarget(const std::string& path) {
    if (path.empty()) throw Error("The output file name is empty");
    OutputTarget target;
    // Every later check and the write itself use the resolved file, while messages name `path` as
    // the user gave it.
    target.path = FollowLinks(path);
    struct stat st {};
    if (::stat(target.path.c_str(), &st) != 0) {
        // A missing file leaves mode, owner and group empty, which marks the target as new.
        if (errno == ENOENT) return target;  // a new file
        ThrowFileError("Cannot use", path, errno);
    }
    if (!S_ISREG(st.st_mode)) throw Error(NotRegular(path, st.st_mode));
    // The permission bits count even for a user whom the system lets write
    // anyway: a file made read-only is kept.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) throw Error(path + " is read-only");
    // access checks with the real user and group IDs and catches a file whose bits allow writing
    // only to others.
    if (::access(target.path.c_str(), W_OK) != 0) ThrowFileError("Cannot write", path, errno);
    // 07777 keeps the permission bits with the set-id and sticky bits and drops the file-type
    // bits, so the replacement can take the same mode.
    target.mode = st.st_mode & 07777;
    target.owner = st.st_uid;
    target.group = st.st_gid;
    return target;
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    // When either file is missing, device and inode cannot be compared, so the normalised paths
    // are compared instead; a.csv and ./a.csv then match.
    return Normalised(a) == Normalised(b);
}

void CheckFolderWritable(const std::string& folder) {
    const std::string shown = folder.empty() ? "." : folder;
    struct stat st {};
    if (::stat(shown.c_str(), &st) != 0) ThrowFileError("Cannot write into the folder", shown, errno);
    if (!S_ISDIR(st.st_mode)) throw Error(shown + " is not a folder");
    // Making entries in a folder needs search permission (X_OK) as well as write permission.
    if (::access(shown.c_str(), W_OK | X_OK) != 0)
        ThrowFileError("Cannot write into the folder", shown, errno);
}

}  // namespace tower
