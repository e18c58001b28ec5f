/*
 * Reads a growing results file piece by piece, returning only the rows appended since the previous
 * read. read opens the file and asks startsOver whether the earlier position still holds: same
 * device and inode, not shorter, and the last bytes taken unchanged. It then either restarts from
 * offset zero or reads on from taken_. Only text up to the last line end is parsed, so taken_,
 * nextLine_ and end_ always describe the end of a whole line. unreadBytes estimates the coming
 * read by the same identity and size rules, without comparing bytes.
 */
#include "io/results_follower.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/error.h"
#include "io/file_checks.h"
#include "io/results_file.h"

namespace tower {

namespace {

// How many of the last bytes read are compared again before reading on.
constexpr std::size_t kEndCompared = 256;

// Reads `count` bytes at `offset` into `out` (resized), fewer when the file
// is shorter by now.
void ReadAt(int fd, off_t offset, std::size_t count, std::string& out, const std::string& path) {
    // Sized up front so pread writes straight into the string; trimmed afterwards to what arrived.
    out.resize(count);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got =
            ::pread(fd, out.data() + done, count - done, offset + static_cast<off_t>(done));
        if (got < 0) {
            // A read interrupted by a signal is retried, not reported.
            if (errno == EINTR) continue;
            throw Error("Cannot read " + path + ": " + std::strerror(errno));
        }
        // End of file before `count` bytes: the file shrank since its size was taken, and `out`
        // keeps only what was read.
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    out.resize(done);
}

}  // namespace

std::size_t ResultsFollower::unreadBytes() const {
    struct stat status {};
    if (::stat(path_.c_str(), &status) != 0) return 0;
    const bool same =
        started_ && status.st_dev == device_ && status.st_ino == inode_ && status.st_size >= taken_;
    return static_cast<std::size_t>(same ? status.st_size - taken_ : status.st_size);
}

bool ResultsFollower::startsOver(int fd, dev_t device, ino_t inode, off_t size) {
    // Any of these means the bytes before taken_ are not the ones parsed, so everything is read
    // again.
    if (!started_ || device != device_ || inode != inode_ || size < taken_) return true;
    std::string now;
    // Rereads the bytes that end_ recorded, just before taken_: with taken_ 1000 and 256 kept,
    // bytes 744 to 999. A short read also differs from end_ and so starts over.
    ReadAt(fd, taken_ - static_cast<off_t>(end_.size()), end_.size(), now, path_);
    return now != end_;
}

ResultsUpdate ResultsFollower::read() {
    off_t size = 0;
    const int fd = OpenRegularFile(path_, &size);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat status {};
    ::fstat(fd, &status);
    if (static_cast<unsigned long long>(size) > kMaxResultsTableSize) {
        // Cleared so the read after this Error starts over.
        started_ = false;
        throw Error(path_ + " holds " + std::to_string(size) + " bytes, more than the " +
                    std::to_string(kMaxResultsTableSize) + " a file of its kind may have");
    }
    ResultsUpdate update;
    update.whole = startsOver(fd, status.st_dev, status.st_ino, size);
    // Forgets everything from the earlier file before reading from offset zero.
    if (update.whole) {
        started_ = false;
        device_ = status.st_dev;
        inode_ = status.st_ino;
        taken_ = 0;
        nextLine_ = 1;
        end_.clear();
        parsed_ = {};
    }
    ReadAt(fd, taken_, static_cast<std::size_t>(size - taken_), buffer_, path_);
    // Whole lines only: a row still being written waits.
    std::string_view text(buffer_);
    // With no line end at all, rfind gives npos and npos + 1 wraps to 0, so nothing is taken and a
    // half-written first line waits.
    text = text.substr(0, text.rfind('\n') + 1);
    if (update.whole) {
        const std::size_t lineEnd = text.find('\n');
        std::string_view first = text.substr(0, lineEnd);
        if (first.ends_with('\r')) first.remove_suffix(1);
        // A whole read needs a complete header line; a file still holding only part of it is an
        // Error, and started_ is already cleared.
        if (lineEnd == std::string_view::npos || first != kResultsHeader) {
            throw Error(path_ + " does not start with the results header");
        }
        // Parsing the header line alone yields the columns and no rows; parsed_ keeps them so
        // later rows are counted against them.
        parsed_ = ParseResultsTable(first, path_);
        update.columns = parsed_.columns;
    }
    const std::size_t rowsFrom = update.whole ? text.find('\n') + 1 : 0;
    const int firstLine = update.whole ? 2 : nextLine_;
    // Only this read's rows are parsed; the columns stay.
    parsed_.rows.clear();
    try {
        ParseResultsRows(text.substr(rowsFrom), parsed_, path_, firstLine);
    } catch (const Error&) {
        // The rows before the faulty line are dropped with this update, and the next read starts
        // over.
        started_ = false;
        throw;
    }
    update.rows = std::move(parsed_.rows);
    parsed_.rows = {};

    // Every line end counts, blank lines included, so later messages name the file's own line
    // numbers.
    nextLine_ += static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    taken_ += static_cast<off_t>(text.size());
    // end_ keeps the last min(256, taken_) bytes. If this read brought 40 bytes and taken_ is now
    // 2000, 216 bytes of the old end_ are kept and the 40 new ones follow.
    const std::size_t kept = std::min<std::size_t>(kEndCompared, static_cast<std::size_t>(taken_));
    if (text.size() >= kept) {
        end_.assign(text.substr(text.size() - kept));
    } else {
        end_ = end_.substr(end_.size() - (kept - text.size())) + std::string(text);
    }
    started_ = true;
    return update;
}

}  // namespace tower
