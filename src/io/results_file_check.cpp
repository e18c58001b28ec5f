/*
 * Guards each appended row against a results file that vanished, was swapped for another or lost
 * its header since the run took it. ResultsFileIdentityOf records the device and inode once, and
 * CheckResultsFileStands later compares a fresh stat against that record, then rereads the start
 * of the file. Both go through StatusOf, which tells a missing file, reported as disappeared, from
 * other stat failures, which are thrown as they come.
 */
#include "io/results_file_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/error.h"
#include "io/results_file.h"

namespace tower {

namespace {

// The file's status, or nothing when it is gone; other failures are Errors.
bool StatusOf(const std::string& path, struct stat& status) {
    // stat follows a link, so the identity is that of the file the link names.
    if (::stat(path.c_str(), &status) == 0) return true;
    // Only ENOENT counts as gone; any other failure, such as a denied search, is an Error with the
    // system's reason.
    if (errno == ENOENT) return false;
    throw Error("Cannot check " + path + ": " + std::strerror(errno));
}

}  // namespace

ResultsFileIdentity ResultsFileIdentityOf(const std::string& path) {
    struct stat status {};
    if (!StatusOf(path, status)) throw Error(path + " has disappeared");
    return {status.st_dev, status.st_ino};
}

void CheckResultsFileStands(const std::string& path, const ResultsFileIdentity& identity) {
    struct stat status {};
    if (!StatusOf(path, status)) {
        throw Error(path + " has disappeared; no row was written to it");
    }
    // Both numbers are compared, because an inode number is unique only within its device.
    if (status.st_dev != identity.device || status.st_ino != identity.inode) {
        throw Error(path + " was replaced by another file; no row was written to it");
    }
    // The header line, with the first character of its line end.
    char start[kResultsHeader.size() + 1];
    // O_NONBLOCK keeps the open from waiting should the name now lead to a FIFO.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw Error("Cannot read " + path + ": " + std::strerror(errno));
    // A single pread of header length plus one byte; a short read, such as a file holding only the
    // header without its line end, fails the check.
    const ssize_t got = ::pread(fd, start, sizeof start, 0);
    ::close(fd);
    const bool header =
        got == static_cast<ssize_t>(sizeof start) &&
        std::string_view(start, kResultsHeader.size()) == kResultsHeader &&
        (start[kResultsHeader.size()] == '\r' || start[kResultsHeader.size()] == '\n');
    if (!header) {
        throw Error(path + " no longer starts with the results header; no row was written to it");
    }
}

}  // namespace tower
