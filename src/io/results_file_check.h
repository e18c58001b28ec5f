#pragma once

#include <sys/types.h>

#include <string>

namespace tower {

// The results file a run appends to, as the run took it: its device and
// inode. A file deleted, or replaced by another of the same name, while a run
// waits for the mouse must not get the rows meant for the old one.
struct ResultsFileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
};

// The identity of the file at `path` now (a link is followed). An Error
// naming the file when it is missing.
ResultsFileIdentity ResultsFileIdentityOf(const std::string& path);

// Checked before each row: the file at `path` is still `identity` and still
// starts with the results header line. Otherwise an Error naming the file:
// it has disappeared, was replaced by another file, or no longer starts with
// the results header.
void CheckResultsFileStands(const std::string& path, const ResultsFileIdentity& identity);

}  // namespace tower
