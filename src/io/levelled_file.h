#pragma once

#include <string>
#include <string_view>

#include "core/grid.h"

namespace tower {

// The words that tell the two levelled files of an image apart.
inline constexpr std::string_view kTiltedWord = "Tilted";    // after the plane is removed
inline constexpr std::string_view kFlattenWord = "Flatten";  // after the paraboloid is removed

// base + word + ImageIndexText(index) + extension: ("scan", "Tilted", 5, ".dat")
// -> "scanTilted005.dat".
std::string LevelledFileName(std::string_view baseName, std::string_view word, double index,
                             std::string_view extension);

// Replaces `path` with the matrix as text: line x + 1 holds M(x, 0) .. M(x, N-1)
// in NumberText form joined by commas, no blanks, each line ending CR LF.
// Written through a temporary that is renamed into place; each line is
// built in memory and written at once.
void WriteLevelledFile(const std::string& path, const HeightMatrix& matrix);

}  // namespace tower
