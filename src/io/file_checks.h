#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tower {

// What a file type is, in words for a message: "a folder", "a FIFO", ...
std::string FileKindText(mode_t mode);

// Opens `path` for reading and returns the descriptor. Only a regular file is
// accepted: a folder, FIFO, device or socket is an Error at once (a FIFO is
// opened without waiting for a writer). `size` receives the file's size.
// Errors read "Cannot open <path>: <reason>" or "<path> is not a regular file
// (it is a FIFO)".
int OpenRegularFile(const std::string& path, off_t* size = nullptr);

// A descriptor, closed when it goes out of scope.
class OpenedFile {
public:
    explicit OpenedFile(int fd) : fd_(fd) {}
    OpenedFile(OpenedFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    OpenedFile& operator=(OpenedFile&&) = delete;
    ~OpenedFile();
    int fd() const { return fd_; }

private:
    int fd_;
};

// Opens the regular file `path` (as OpenRegularFile) to be read whole: a file
// larger than `limit` bytes is refused before it is read, naming the file and
// both sizes. `size` receives the file's size.
OpenedFile OpenWithin(const std::string& path, std::size_t limit, std::size_t& size);

// Reads the whole regular file `path` into `out` (reused). A file larger than
// `limit` bytes is refused before it is read, naming the file and both sizes.
void ReadWholeFile(const std::string& path, std::size_t limit, std::string& out);

// Where writing `path` lands and what it replaces.
struct OutputTarget {
    std::string path;             // `path`, or the file a symbolic link points to
    std::optional<mode_t> mode;   // the replaced file's mode; empty when it is new
    std::optional<uid_t> owner;   // the replaced file's owner and group
    std::optional<gid_t> group;
};

// Checks `path` as a file about to be written whole or appended to, following
// symbolic links to the file they name. Refused with an Error naming the
// path: an empty name; an existing path that is not a regular file (a folder,
// FIFO, device or socket), which is never replaced; an existing file that is
// read-only ("... is read-only": no write permission bit set) or that this
// user cannot write (with the system's reason).
OutputTarget CheckOutputTarget(const std::string& path);

// Whether `a` and `b` name the same file: the same device and inode when both
// exist (links followed), otherwise the same normalised absolute path.
bool SameFile(const std::string& a, const std::string& b);

// Checks that files can be made in `folder` (empty: the current folder).
// An Error naming the folder and the reason otherwise.
void CheckFolderWritable(const std::string& folder);

}  // namespace tower
