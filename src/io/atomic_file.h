#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "io/file_checks.h"
#include "io/file_kinds.h"

namespace tower {

// Buffered writer handed to the callback of WriteFileAtomically. write()
// appends to a buffer (up to 256 KiB) that goes to the file whenever it fills; a failed
// or short write throws Error naming the file and the reason.
class FileWriter {
public:
    FileWriter(int fd, std::string path);
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    void write(std::string_view text);
    // Sends everything buffered to the file.
    void flush();

private:
    int fd_;
    std::string path_;  // the final path, for messages
    std::string buffer_;
};

// Whether the data reach the disk before the rename. Unsynced still never
// leaves a half-written file under the final name when the program fails; it
// only gives up the guarantee across a power cut, for files that can be made
// again from their sources (exports, generated samples).
enum class Durability { Synced, Unsynced };

class TemporaryRecord;

// A file written whole under no name (or, where the file system has none, a
// hidden temporary ".tower-….tmp" in the target's folder) that takes `path`'s
// name only at commit(): until then the file under that name, if any, stays as
// it was, and a program that fails, is stopped or dies leaves nothing behind.
// The target is checked when it is made (as WriteFileAtomically says).
class PendingFile {
public:
    PendingFile(const std::string& path, OwnKind kind);
    // Abandons the file unless it was committed.
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    FileWriter& writer() { return *writer_; }
    // Flushes, keeps the replaced file's permissions, syncs (when asked),
    // lets `beforeRename` see the descriptor, and renames into place.
    void commit(Durability durability = Durability::Synced,
                const std::function<void(int fd)>& beforeRename = {});

private:
    template <class Make>
    void name(Make&& make);

    std::string path_;  // as given, for messages
    OutputTarget target_;
    std::string folder_;
    int fd_ = -1;
    bool unnamed_ = false;
    std::string tempPath_;
    std::unique_ptr<TemporaryRecord> record_;
    std::optional<FileWriter> writer_;
};

// Writes `path` whole, so that its name only ever holds a whole file: the old
// one or the new one. The data go to an unnamed file in the target's folder
// (or, where the file system has none, to a hidden temporary ".tower-….tmp")
// that is put in place by a rename once complete (and synced).
//
// The target is checked first (CheckOutputTarget): an existing folder, FIFO,
// device or socket, or a read-only file, is refused and left alone; so is an
// existing file that is not of the writer's own `kind` (CheckOwnKind). A
// symbolic link is followed: the file it names is replaced, the link stays.
// A replaced file keeps its permission bits (and, where allowed, its owner).
// On any failure (also an exception out of `write`) nothing is left behind
// and an Error names `path` and the reason.
//
// `beforeRename`, when given, sees the finished file's descriptor just
// before it takes the final name (to lock it, for instance).
void WriteFileAtomically(const std::string& path, OwnKind kind,
                         const std::function<void(FileWriter&)>& write,
                         Durability durability = Durability::Synced,
                         const std::function<void(int fd)>& beforeRename = {});

// Writes `bytes` as the whole of `path`, as WriteFileAtomically does.
void WriteWholeFile(const std::string& path, OwnKind kind, std::string_view bytes,
                    Durability durability = Durability::Synced);

// Makes a program remove the temporaries of writes under way when it is
// ended by SIGINT, SIGTERM or SIGHUP (the signal then ends it as before), and
// turns a write past the file-size limit into an error of that write instead
// of a SIGXFSZ that ends the program. Called once, early in main().
void RemoveTemporariesOnSignals();

// Throws Error "<action> <path>: <strerror(err)>"; a file-size limit is
// named as such.
[[noreturn]] void ThrowFileError(std::string_view action, const std::string& path, int err);

}  // namespace tower
