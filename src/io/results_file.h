#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "io/results_lock.h"

namespace tower {

// The results table's header line, without its line end (212 characters).
inline constexpr std::string_view kResultsHeader =
    "FileNumber ,ThetaX, ThetaY,  Volume ,%_Vol_Increase, Average_Height ,"
    "Average_Height_from_Bottom,%_Height_Increase, Area_From_Volume , Area_Half_Max,"
    " Average_Width , Average_Length, HeightWidthRatio, RMS_Roughness";

// One row of the results table, in header order. An empty value writes
// nothing between its commas.
struct ResultsRow {
    std::optional<double> fileNumber;
    std::optional<double> thetaX;  // empty until an image of the run went through the tilt stage
    std::optional<double> thetaY;
    std::optional<double> volume;            // raw / 10000^3
    std::optional<double> volumeIncrease;    // % against image 0
    std::optional<double> averageHeight;     // raw / 10000
    std::optional<double> heightFromBottom;  // raw / 10000
    std::optional<double> heightIncrease;    // % against image 0
    std::optional<double> areaFromVolume;    // (raw volume / raw height) / 10000^2
    std::optional<double> areaHalfMax;       // (raw width * raw length) / 10000^2
    std::optional<double> averageWidth;      // raw / 10000
    std::optional<double> averageLength;     // raw / 10000
    std::optional<double> heightWidthRatio;  // raw width / raw length
    std::optional<double> rmsRoughness;      // unscaled
};

// One image's measurements as the levelling and measuring stages return them,
// in the height unit of the input files and its powers.
struct RawMeasurements {
    double index = 0;
    std::optional<double> thetaX;  // degrees; empty before any tilt stage of the run
    double thetaY = 0;             // degrees; 0 before any tilt stage of the run
    double volume = 0;
    double averageHeight = 0;
    double heightFromBottom = 0;
    std::optional<double> width;   // empty when the tower's edges along x were not found
    std::optional<double> length;  // the same along y
    double rmsRoughness = 0;
};

// Image 0's scaled volume and average height, set when image 0 is written
// and kept for the rest of the run. Empty at the start of every run.
struct ResultsReference {
    std::optional<double> volume;
    std::optional<double> height;
    friend bool operator==(const ResultsReference&, const ResultsReference&) = default;
};

// Builds the row of one image. When raw.index is 0 the reference is set from
// this image first, so image 0 shows 0 in both percentage columns.
// A column whose divisor is 0, whose reference is still empty (the run
// did not start at image 0), or that needs an unknown width or length, is
// left empty; the rest of the row stands.
ResultsRow MakeResultsRow(const RawMeasurements& raw, ResultsReference& reference);

// The row's text with its CR LF, in the print layout of the table: a value is
// a blank (or "-"), its NumberText and a blank; an empty or non-finite value
// writes nothing; items are separated by ","; after the commas that follow
// ThetaX and Area_Half_Max the line is filled with blanks up to the next
// 14-character print zone (zones start at columns 1, 15, 29, ...). Where the
// text already ends at a zone boundary, no blank is added.
std::string ResultsRowText(const ResultsRow& row);

// Creates `path` (replacing any file of that name) holding the header line
// alone, written whole (WriteFileAtomically: a folder, device, FIFO or
// read-only file is refused, a link is followed). A file that a run holds
// (ResultsLock) is refused as in use.
void WriteResultsHeader(const std::string& path);

// The same for the run that holds `lock` on `path`: the lock goes over to
// the new file, so no other run can take it in between.
void WriteResultsHeader(const std::string& path, ResultsLock& lock);

// The same with `beforeRename` seeing the finished file's descriptor just
// before it takes the name (as in WriteFileAtomically).
void WriteResultsHeader(const std::string& path, const std::function<void(int fd)>& beforeRename);

// Takes `path` as the results file of a run that goes on with it: an
// existing file whose first line is the header keeps its rows; a missing or
// empty one gets the header line (as WriteResultsHeader). A file that holds
// something else, or that WriteResultsHeader would refuse, is an Error.
void ContinueResultsFile(const std::string& path);

// Appends the row's text to `path` in one write, creating a missing file
// without a header. The file must be a regular, writable one (a link is
// followed) that is empty or starts with the results header. A failed write is undone (the file is cut back to its former
// length where possible) and reported as an Error naming the file.
void AppendResultsRow(const std::string& path, const ResultsRow& row);

}  // namespace tower
