#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

#include "io/results_table.h"

namespace tower {

// What one read of a followed results file brought.
struct ResultsUpdate {
    // The file was read from its start: `columns` and `rows` replace all
    // that was read before. Otherwise `rows` follow the rows read before.
    bool whole = false;
    std::vector<std::string> columns;  // when whole
    std::vector<std::vector<std::string>> rows;
};

// Follows a results file that grows by appended rows: the first read takes
// the whole file, later ones only the bytes appended since. A file replaced
// by another, cut shorter, or changed in the bytes last read is read whole
// again. A row caught half-written is left for the read its end brings.
// One read at a time; not tied to any thread.
class ResultsFollower {
public:
    explicit ResultsFollower(std::string path) : path_(std::move(path)) {}
    const std::string& path() const { return path_; }

    // About how many bytes the next read takes (the whole size when it
    // starts over); 0 when the file cannot be looked at.
    std::size_t unreadBytes() const;

    // Reads what is new. Errors name the file: those of ReadResultsTable, and
    // a first line that is not the results header ("<path> does not start
    // with the results header"). After an Error the next read starts over.
    ResultsUpdate read();

private:
    bool startsOver(int fd, dev_t device, ino_t inode, off_t size);

    std::string path_;
    bool started_ = false;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    off_t taken_ = 0;     // bytes read up to the end of the last whole line
    int nextLine_ = 1;    // the number of the line that starts there
    std::string end_;     // the last bytes taken, to see that they still stand
    std::string buffer_;  // reused from read to read
    ResultsTable parsed_;
};

}  // namespace tower
