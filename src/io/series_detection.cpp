/*
 * Inspects image text files for their header layout, their count of data lines and a square
 * resolution, and checks which numbered files of a series exist. FactsCollector takes the text in
 * any number of pieces, keeping the first 16 bytes of each of the first 210 lines and counting
 * lines, and finish decides only once all is fed, so a file is read in 64 KiB chunks without being
 * held whole. ContiguousIndexRange and MissingImageFiles probe names built by ImageFileName, and
 * FileNamesText shortens lists of paths for messages.
 */
#include "io/series_detection.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "core/number_text.h"
#include "io/atomic_file.h"
#include "io/line_ends.h"

namespace tower {

namespace {

constexpr HeaderLayout kLayouts[] = {HeaderLayout::PicoScan419, HeaderLayout::PicoScan50};

// Collects the facts from the text given in pieces: the start of every
// header line that could hold a label, and the count of lines.
class FactsCollector {
public:
    void feed(std::string_view piece) {
        for (char c : piece) {
            // A line end closes the line; characters after the last one set open_ again.
            if (c == '\n') {
                ++lines_;
                open_ = false;
                continue;
            }
            open_ = true;
            // Bytes past the 16th of a line, and lines past the 210th, are counted but not kept.
            if (lines_ < kHeaderReach && starts_[lines_].size() < kLabelReach) starts_[lines_] += c;
        }
    }

    ImageFileFacts finish(HeaderLayout assumed) const {
        ImageFileFacts facts;
        int fitting = 0;
        for (HeaderLayout layout : kLayouts) {
            if (labelled(layout)) {
                facts.layout = layout;
                ++fitting;
            }
        }
        // No matching layout, or both, leaves the layout unknown; the assumed layout then gives
        // the header length.
        if (fitting != 1) facts.layout.reset();
        // A last line without its line end still counts: "a\nb" has 1 complete line plus 1 open, 2
        // in all.
        const long long lines = lines_ + (open_ ? 1 : 0);
        const int header = HeaderLinesOf(facts.layout.value_or(assumed)).last;
        // With a header ending at line H and H + 65536 lines in all, dataCount is 65536 and n is
        // 256, a resolution when 256 is within kMaxImageResolution.
        facts.dataCount = std::max(0LL, lines - header);
        const auto n = static_cast<long long>(std::llround(std::sqrt(double(facts.dataCount))));
        // Rounding the square root and then checking n * n exactly keeps floating error from
        // accepting a count that is not a square.
        if (n >= 2 && n <= kMaxImageResolution && n * n == facts.dataCount)
            facts.resolution = static_cast<int>(n);
        return facts;
    }

private:
    static constexpr int kHeaderReach = 210;  // beyond the longer header
    static constexpr std::size_t kLabelReach = 16;

    bool labelled(HeaderLayout layout) const {
        const HeaderLines at = HeaderLinesOf(layout);
        auto has = [this](int line, std::string_view label) {
            // Header line numbers start at 1, and starts_ at 0.
            return std::string_view(starts_[line - 1]).starts_with(label);
        };
        return has(at.heightFactor1, "z_v_to_angs") && has(at.scanSize, "length_x") &&
               has(at.heightFactor2, "servo_range");
    }

    std::string starts_[kHeaderReach];
    long long lines_ = 0;  // complete lines so far
    bool open_ = false;    // characters after the last line end
};

bool Exists(const std::string& path) {
    std::error_code ignored;
    // The error_code form reports any failure as not found rather than throwing; a directory is
    // not a regular file.
    return std::filesystem::is_regular_file(path, ignored);
}

}  // namespace

ImageFileFacts DetectImageText(std::string_view text, HeaderLayout assumed) {
    FactsCollector collector;
    collector.feed(text);
    return collector.finish(assumed);
}

ImageFileFacts DetectImageFile(const std::string& path, HeaderLayout assumed) {
    std::ifstream in(path, std::ios::binary);
    if (!in) ThrowFileError("Cannot read", path, errno);
    FactsCollector collector;
    std::string piece(1 << 16, '\0');
    // Each pass reads up to 64 KiB; the last partial read still feeds its gcount bytes before the
    // stream fails.
    for (bool first = true; in; first = false) {
        in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
        const std::string_view got(piece.data(), static_cast<std::size_t>(in.gcount()));
        // Only the first chunk is checked for bare CR line ends.
        if (first) RefuseCrLineEnds(got, path);  // else counted as one line
        collector.feed(got);
    }
    // bad() means a read error, unlike the failbit that ends every read at end of file.
    if (in.bad()) ThrowFileError("Cannot read", path, errno);
    return collector.finish(assumed);
}

IndexRange ContiguousIndexRange(std::string_view baseName, std::string_view extension, int chosen,
                                int reach) {
    IndexRange range{chosen, chosen};
    // With chosen 5, reach 2 and files 2 to 7 present, the range grows down to 3 and up to 7, at
    // most `reach` steps each way and never below 0.
    while (range.first > 0 && chosen - range.first < reach &&
           Exists(ImageFileName(baseName, range.first - 1, extension)))
        --range.first;
    while (range.last - chosen < reach && Exists(ImageFileName(baseName, range.last + 1, extension)))
        ++range.last;
    return range;
}

std::vector<std::string> MissingImageFiles(std::string_view baseName, std::string_view extension,
                                           double first, double last, int step, int limit) {
    std::vector<std::string> missing;
    // A step of 0 would never reach `last`.
    if (step == 0) return missing;
    int looked = 0;
    // With first 1, last 10 and step 3, indices 1, 4, 7 and 10 are looked at; `limit` caps how
    // many.
    for (double index = first; (step > 0 ? index <= last : index >= last) && looked < limit;
         index += step, ++looked) {
        std::string path = ImageFileName(baseName, index, extension);
        if (!Exists(path)) missing.push_back(std::move(path));
    }
    return missing;
}

std::string MissingFilesText(const std::vector<std::string>& paths, int shown) {
    // The verb agrees with the number of paths given.
    return FileNamesText(paths, shown) + (paths.size() == 1 ? " is missing." : " are missing.");
}

std::string FileNamesText(const std::vector<std::string>& paths, int shown) {
    std::vector<std::string> names;
    const std::size_t listed =
        paths.size() <= static_cast<std::size_t>(shown) ? paths.size() : static_cast<std::size_t>(shown);
    for (std::size_t i = 0; i < listed; ++i)
        names.push_back(std::filesystem::path(paths[i]).filename().string());
    const std::size_t more = paths.size() - listed;
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // For paths a, b and c with shown 2 the text is "a, b and 1 more"; with shown 3 it is "a,
        // b and c".
        if (i > 0) text += (i + 1 == names.size() && more == 0) ? " and " : ", ";
        text += names[i];
    }
    if (more > 0) text += " and " + std::to_string(more) + " more";
    return text;
}

}  // namespace tower
