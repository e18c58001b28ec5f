#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/image_reader.h"

namespace tower {

// What one ASCII export says about itself, so the settings can be filled in
// from the file instead of typed.
struct ImageFileFacts {
    // The header layout whose value lines ("z_v_to_angs", "length_x",
    // "servo_range") stand where that layout puts them, when exactly one
    // layout fits; nothing when neither or both do.
    std::optional<HeaderLayout> layout;
    // Lines after the header (of `layout`, or of the assumed one): one data
    // value each.
    long long dataCount = 0;
    // N when dataCount is N * N with 2 <= N <= kMaxImageResolution.
    std::optional<int> resolution;
};

// Reads the facts from the text of an export; `assumed` is the layout whose
// header length counts when the header does not tell its own.
ImageFileFacts DetectImageText(std::string_view text, HeaderLayout assumed);

// The same from a file, read once in pieces (a 1024 x 1024 export is never
// held whole). Error naming the file when it cannot be read or has bare CR
// line ends.
ImageFileFacts DetectImageFile(const std::string& path, HeaderLayout assumed);

// The first and last index of the run of consecutive numbered files
// base + ImageIndexText(i) + extension that holds `chosen` (which must
// exist), looking at most `reach` indices each way. Indices stay >= 0.
struct IndexRange {
    int first;
    int last;
    friend bool operator==(const IndexRange&, const IndexRange&) = default;
};
IndexRange ContiguousIndexRange(std::string_view baseName, std::string_view extension, int chosen,
                                int reach = 100000);

// The files of the run's indices (first, first + step, ... while within
// last; at most `limit` indices looked at) that do not exist, in run order.
std::vector<std::string> MissingImageFiles(std::string_view baseName, std::string_view extension,
                                           double first, double last, int step,
                                           int limit = 100000);

// "img003.dat is missing.", "img003.dat and img007.dat are missing.", or a
// list of the first `shown` names and how many more: the file names without
// their folder.
std::string MissingFilesText(const std::vector<std::string>& paths, int shown = 8);

// "a.dat", "a.dat and b.dat", "a.dat, b.dat and c.dat", or the first `shown`
// names and "and 4 more": the file names without their folder.
std::string FileNamesText(const std::vector<std::string>& paths, int shown = 8);

}  // namespace tower
