#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tower {

// A file of a numbered series names the whole series: its last seven
// characters are the three-digit image index and a four-character extension.
// ".../img000.dat" gives base ".../img" and extension ".dat"; the images are
// base + "000" + extension, base + "001" + extension, ...
struct SeriesName {
    std::string base;
    std::string extension;
};

// Splits off the last seven characters, counted in UTF-8 so that no character
// is cut. Nothing when the name is shorter than seven characters.
std::optional<SeriesName> SplitSeriesName(std::string_view path);

// Whether the last seven characters are three digits, a '.' and three
// printable ASCII characters other than a slash or backslash.
bool IsSeriesFileName(std::string_view path);

}  // namespace tower
