#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tower {

// Buffered writer handed to the callback of WriteFileAtomically. write()
// appends to a large buffer that goes to the file whenever it fills; a failed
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
    std::vector<char> buffer_;
    std::size_t used_ = 0;
};

// Whether the data reach the disk before the rename. Unsynced still never
// leaves a half-written file under the final name when the program fails; it
// only gives up the guarantee across a power cut, for files that can be made
// again from their sources (exports, generated samples).
enum class Durability { Synced, Unsynced };

// Writes `path` through a temporary file in the same folder that is renamed
// into place once complete (and synced), so the final name only ever holds a
// whole file: the old one or the new one. An existing file is replaced. On any
// failure (also an exception out of `write`) the temporary is removed and an
// Error names `path` and the reason.
void WriteFileAtomically(const std::string& path, const std::function<void(FileWriter&)>& write,
                         Durability durability = Durability::Synced);

// Throws Error "<action> <path>: <strerror(err)>".
[[noreturn]] void ThrowFileError(std::string_view action, const std::string& path, int err);

}  // namespace tower
