#pragma once

#include <string>
#include <string_view>

namespace tower {

// The kinds of file this program makes. A writer replaces an existing file
// only when it is of the writer's own kind: a file someone else made (a
// source file, notes, another program's data, an input image) is never
// overwritten, whatever its name.
enum class FileKind {
    Results,      // first line is the results header; also an empty file (a lock made it)
    ResultsRows,  // as Results, or a first line that is a row (rows appended to a missing file)
    Levelled,     // a levelled matrix of a given side: N lines of N numbers
    AsciiExport,  // the scanner's ASCII export (the height-factor label on its line)
    Picture,      // a PNG or an SVG
    Session,      // a "tower-session" JSON file
    Scan,         // a native .STP scan, made by the sample tools
};

// What a writer makes: its kind and, for a levelled matrix, the side N.
struct OwnKind {
    FileKind kind;
    int side = 0;
};

// "a results file", "a levelled matrix of 64 x 64", ...
std::string KindText(OwnKind kind);

// Refuses an existing regular file at `path` (links followed) that is not of
// `kind`, before anything is written: an Error "<shown> is not a results file
// (it holds text beginning "…")". A missing file passes. `shown` is the name
// the user gave, `path` the file it resolves to.
void CheckOwnKind(const std::string& path, const std::string& shown, OwnKind kind);

// Whether `bytes`, the start of a file, begins with the results header line.
bool StartsAsResults(std::string_view bytes);

}  // namespace tower
