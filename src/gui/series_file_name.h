#pragma once

#include <QString>
#include <optional>

namespace tower {

// A chosen input file must name one file of a numbered series: its last seven
// characters are the three-digit image index and a four-character extension
// (".../img000.dat"). Returns the message for a name that is not of that
// kind, or nothing.
std::optional<QString> CheckSeriesFileName(const QString& path);

}  // namespace tower
