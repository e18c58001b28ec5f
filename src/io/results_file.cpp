#include "io/results_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>

#include "core/error.h"
#include "core/number_text.h"
#include "io/atomic_file.h"
#include "io/file_checks.h"
#include "io/file_kinds.h"

namespace tower {

namespace {

constexpr int kZoneWidth = 14;

// a / b, or empty when b is 0 or empty or the quotient is not finite.
std::optional<double> Divide(double a, std::optional<double> b) {
    if (!b || *b == 0) return std::nullopt;
    const double q = a / *b;
    if (!std::isfinite(q)) return std::nullopt;
    return q;
}

// 100 * (value - reference) / reference, in that order; empty while the
// reference is empty or 0.
std::optional<double> PercentChange(double value, std::optional<double> reference) {
    if (!reference || *reference == 0) return std::nullopt;
    return 100 * (value - *reference) / *reference;
}

void AppendValue(std::string& line, const std::optional<double>& value) {
    if (!value || !std::isfinite(*value)) return;
    line += *value < 0 ? '-' : ' ';
    AppendNumberText(line, std::fabs(*value));
    line += ' ';
}

// Blanks up to the start of the next print zone; none when the next
// character already falls at a zone start.
void FillToZone(std::string& line) {
    const std::size_t rest = line.size() % kZoneWidth;
    if (rest != 0) line.append(kZoneWidth - rest, ' ');
}

}  // namespace

ResultsRow MakeResultsRow(const RawMeasurements& raw, ResultsReference& reference) {
    const double cube = std::pow(10000.0, 3);
    const double square = std::pow(10000.0, 2);

    ResultsRow row;
    row.fileNumber = raw.index;
    row.thetaX = raw.thetaX;
    row.thetaY = raw.thetaY;
    const double volume = raw.volume / cube;
    const double averageHeight = raw.averageHeight / 10000;
    if (raw.index == 0) {
        reference.volume = volume;
        reference.height = averageHeight;
    }
    row.volume = volume;
    row.volumeIncrease = PercentChange(volume, reference.volume);
    row.averageHeight = averageHeight;
    row.heightFromBottom = raw.heightFromBottom / 10000;
    row.heightIncrease = PercentChange(averageHeight, reference.height);
    if (const auto area = Divide(raw.volume, raw.averageHeight))
        row.areaFromVolume = *area / square;
    if (raw.width) row.averageWidth = *raw.width / 10000;
    if (raw.length) row.averageLength = *raw.length / 10000;
    if (raw.width && raw.length) {
        row.areaHalfMax = (*raw.width * *raw.length) / square;
        row.heightWidthRatio = Divide(*raw.width, raw.length);
    }
    row.rmsRoughness = raw.rmsRoughness;
    return row;
}

std::string ResultsRowText(const ResultsRow& row) {
    const std::optional<double>* const values[] = {
        &row.fileNumber,       &row.thetaX,        &row.thetaY,           &row.volume,
        &row.volumeIncrease,   &row.averageHeight, &row.heightFromBottom, &row.heightIncrease,
        &row.areaFromVolume,   &row.areaHalfMax,   &row.averageWidth,     &row.averageLength,
        &row.heightWidthRatio, &row.rmsRoughness};
    std::string line;
    line.reserve(320);
    for (std::size_t i = 0; i < std::size(values); ++i) {
        AppendValue(line, *values[i]);
        if (i + 1 == std::size(values)) break;
        line += ',';
        if (i == 1 || i == 9) FillToZone(line);  // after ThetaX and Area_Half_Max
    }
    line += "\r\n";
    return line;
}

void WriteResultsHeader(const std::string& path) {
    ResultsLock lock(path);
    WriteResultsHeader(path, lock);
}

void WriteResultsHeader(const std::string& path, ResultsLock& lock) {
    WriteResultsHeader(path, [&](int fd) { lock.moveTo(fd, path); });
}

void WriteResultsHeader(const std::string& path, const std::function<void(int fd)>& beforeRename) {
    WriteFileAtomically(
        path, {FileKind::Results},
        [](FileWriter& out) {
            out.write(kResultsHeader);
            out.write("\r\n");
        },
        Durability::Synced, beforeRename);
}

void ContinueResultsFile(const std::string& path) {
    const OutputTarget target = CheckOutputTarget(path);
    if (!target.mode) {
        WriteResultsHeader(path);
        return;
    }
    // The header line and its line end, or less for a shorter file.
    const std::size_t wanted = kResultsHeader.size() + 2;
    std::string start(wanted, '\0');
    const int fd = OpenRegularFile(target.path);
    std::size_t got = 0;
    while (got < wanted) {
        const ssize_t n = ::read(fd, start.data() + got, wanted - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    start.resize(got);
    if (got == 0) {
        WriteResultsHeader(path);
    } else if (start != std::string(kResultsHeader) + "\r\n") {
        throw Error(path +
                    " is not a results file (its first line is not the results header); "
                    "choose it with Save As to replace it");
    }
}

void AppendResultsRow(const std::string& path, const ResultsRow& row) {
    const std::string text = ResultsRowText(row);
    const OutputTarget target = CheckOutputTarget(path);
    // Rows go only after a results header: never onto someone else's file.
    if (target.mode) CheckOwnKind(target.path, path, {FileKind::ResultsRows});
    const int fd =
        ::open(target.path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) ThrowFileError("Cannot open", path, errno);

    struct stat before {};
    if (::fstat(fd, &before) != 0 || !S_ISREG(before.st_mode)) {
        // Replaced by something else since the check.
        ::close(fd);
        throw Error(path + " is not a regular file");
    }
    // One write normally; a short one is followed by another to learn why
    // the rest could not go (a full disk, the file-size limit).
    std::size_t done = 0;
    int err = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            err = n < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // No half row stays behind: cut the file back to where the row began.
    if (err != 0 && done > 0) {
        if (::ftruncate(fd, before.st_size) != 0) {
            // Nothing more can be done; the error below names the file.
        }
    }
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err != 0) ThrowFileError("Cannot write", path, err);
}

}  // namespace tower
