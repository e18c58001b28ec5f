#include "gui/series_file_name.h"

namespace tower {

std::optional<QString> CheckSeriesFileName(const QString& path) {
    const qsizetype n = path.size();
    bool fits = n >= 7;
    for (qsizetype i = n - 7; fits && i < n - 4; ++i) fits = path[i] >= u'0' && path[i] <= u'9';
    fits = fits && path[n - 4] == QLatin1Char('.');
    for (qsizetype i = n - 3; fits && i < n; ++i) {
        // ASCII, so that the seven characters are also the last seven bytes.
        fits = path[i].unicode() > u' ' && path[i].unicode() < 127 && path[i] != u'/' &&
               path[i] != u'\\';
    }
    if (fits) return std::nullopt;
    return QStringLiteral(
               "\"%1\" is not a file of a numbered series.\n\n"
               "A series file name ends in a three-digit image index and a four-character "
               "extension, for example img000.dat; the images of the series are then read "
               "as img000.dat, img001.dat and so on.")
        .arg(path);
}

}  // namespace tower
