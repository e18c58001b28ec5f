/*
 * Turns the IsSeriesFileName test into a user-facing message. It returns nothing for an accepted
 * path, and otherwise returns text that quotes the path and explains the expected naming pattern.
 */
#include "gui/series_file_name.h"

#include "core/series_name.h"

namespace tower {

std::optional<QString> CheckSeriesFileName(const QString& path) {
    if (IsSeriesFileName(path.toStdString())) return std::nullopt;
    return QStringLiteral(
               "\"%1\" is not a file of a numbered series.\n\n"
               "A series file name ends in a three-digit image index and a four-character "
               "extension, for example img000.dat; the images of the series are then read "
               "as img000.dat, img001.dat and so on.")
        .arg(path);
}

}  // namespace tower
