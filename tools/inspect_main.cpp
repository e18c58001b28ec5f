// tower-inspect [--layout 4.19|5.0] [--n N] FILE...
// Prints what each ASCII export holds: N, the header layout, scan and pixel
// size, the height range, the share of heights below zero and whether the
// scan lines carry offsets. The layout and N are found in the file as Load
// File finds them, unless given.
// tower-inspect --drift A.dat B.dat prints how far the sample moved from A
// to B in whole pixels, with the confidence of the measurement (0 to 1).
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/number_text.h"
#include "drift/image_shift.h"
#include "io/image_reader.h"
#include "io/memory_check.h"
#include "io/series_detection.h"
#include "levelling/scan_lines.h"

namespace {

constexpr const char* kUsage =
    "usage: tower-inspect [--layout 4.19|5.0] [--n N] FILE...\n"
    "       tower-inspect [--layout 4.19|5.0] [--n N] --drift A.dat B.dat\n";

// The memory per point of an N x N image: for a report the heights and the
// steps between neighbouring points; for a drift the two images, their
// levelled copies and their spectra.
constexpr std::uint64_t kReportBytesPerPoint = 2 * sizeof(double);
constexpr std::uint64_t kDriftBytesPerPoint = 8 * sizeof(double);

std::uint64_t Need(int n, std::uint64_t perPoint) {
    return static_cast<std::uint64_t>(n) * static_cast<std::uint64_t>(n) * perPoint;
}

// Refuses reading `path` as an N x N image before its grid is allocated.
void CheckMemoryFor(const std::string& path, int n, std::uint64_t perPoint) {
    try {
        tower::CheckEnoughMemory(n, Need(n, perPoint), tower::AvailableMemory());
    } catch (const tower::Error& e) {
        throw tower::Error(path + ": " + e.what());
    }
}

const char* LayoutName(tower::HeaderLayout layout) {
    return layout == tower::HeaderLayout::PicoScan50 ? "5.0" : "4.19";
}

// The file's layout and N: the ones given, else what the file tells, else
// the 4.19 layout; how the layout was found for the report.
struct FileShape {
    tower::HeaderLayout layout;
    const char* layoutSource;
    int n;
};

FileShape ShapeOf(const std::string& path, std::optional<tower::HeaderLayout> givenLayout,
                  int givenN) {
    const tower::ImageFileFacts facts =
        tower::DetectImageFile(path, givenLayout.value_or(tower::HeaderLayout::PicoScan419));
    FileShape shape{};
    if (givenLayout) {
        shape = {*givenLayout, "given", 0};
    } else if (facts.layout) {
        shape = {*facts.layout, "from the header", 0};
    } else {
        shape = {tower::HeaderLayout::PicoScan419, "assumed", 0};
    }
    // The data lines counted after the header the file is read with.
    long long data = facts.dataCount;
    if (facts.layout) {
        data += tower::HeaderLinesOf(*facts.layout).last - tower::HeaderLinesOf(shape.layout).last;
    }
    const auto side = static_cast<long long>(std::llround(std::sqrt(static_cast<double>(data))));
    if (givenN > 0) {
        shape.n = givenN;
    } else if (side >= 2 && side * side == data && side <= tower::kMaxImageResolution) {
        shape.n = static_cast<int>(side);
    } else {
        throw tower::Error(path + ": " + std::to_string(data) + " data lines after the " +
                           LayoutName(shape.layout) + " header are not a square; give --n");
    }
    return shape;
}

void Report(const std::string& path, const FileShape& shape, const tower::ImageInfo& info,
            const tower::HeightMatrix& heights) {
    const auto values = heights.values();
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    const auto below = std::count_if(values.begin(), values.end(), [](double h) { return h < 0; });
    const double belowShare = 100.0 * static_cast<double>(below) / values.size();
    const tower::ScanLineSteps steps = tower::MeasureScanLineSteps(heights);
    std::printf(
        "%s: N %d, layout %s (%s), scan size %s, pixel size %s, heights %s .. %s, "
        "%.1f%% below zero, scan lines %s (median step %s between lines, %s along them)\n",
        path.c_str(), shape.n, LayoutName(shape.layout), shape.layoutSource,
        tower::NumberText(info.scanSize).c_str(), tower::NumberText(info.pixelSize).c_str(),
        tower::NumberText(*low).c_str(), tower::NumberText(*high).c_str(), belowShare,
        steps.offsets() ? "carry offsets" : "carry no offsets",
        tower::NumberText(steps.betweenLines).c_str(), tower::NumberText(steps.alongLines).c_str());
}

int PrintDrift(const std::string& first, const std::string& second, int fixedN,
               std::optional<tower::HeaderLayout> layout) {
    int n = 0;
    try {
        tower::ReaderCarry carry;
        tower::HeightMatrix a, b;
        const FileShape shapeA = ShapeOf(first, layout, fixedN);
        n = shapeA.n;
        CheckMemoryFor(first, n, kDriftBytesPerPoint);
        tower::ReadImage(first, shapeA.n, shapeA.layout, carry, a);
        const FileShape shapeB = ShapeOf(second, layout, fixedN);
        n = std::max(n, shapeB.n);
        tower::ReadImage(second, shapeB.n, shapeB.layout, carry, b);
        const tower::ImageShift shift = tower::ShiftMeter().measure(a, b);
        std::printf("%s -> %s: shift %s px, confidence %.3f\n", first.c_str(), second.c_str(),
                    tower::ShiftText(shift).c_str(), shift.confidence);
        return 0;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "tower-inspect: %s\n",
                     tower::NotEnoughMemoryText(n, Need(n, kDriftBytesPerPoint)).c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tower-inspect: %s\n", e.what());
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<tower::HeaderLayout> layout;
    int fixedN = 0;
    bool drift = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--layout" && i + 1 < argc) {
            const std::string_view value = argv[++i];
            if (value != "4.19" && value != "5.0") {
                std::fputs(kUsage, stderr);
                return 1;
            }
            layout =
                value == "5.0" ? tower::HeaderLayout::PicoScan50 : tower::HeaderLayout::PicoScan419;
        } else if (arg == "--n" && i + 1 < argc) {
            const std::string_view value = argv[++i];
            const auto res = std::from_chars(value.data(), value.data() + value.size(), fixedN);
            if (res.ec != std::errc() || res.ptr != value.data() + value.size()) {
                std::fputs(kUsage, stderr);
                return 1;
            }
        } else if (arg == "--drift") {
            drift = true;
        } else if (arg.starts_with("--")) {
            std::fputs(kUsage, arg == "--help" ? stdout : stderr);
            return arg == "--help" ? 0 : 1;
        } else {
            files.emplace_back(arg);
        }
    }
    if (files.empty() || (drift && files.size() != 2)) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    if (drift) return PrintDrift(files[0], files[1], fixedN, layout);
    int failures = 0;
    tower::ReaderCarry carry;  // header values carry over like in a run
    tower::HeightMatrix heights;
    for (const std::string& path : files) {
        int n = 0;
        try {
            const FileShape shape = ShapeOf(path, layout, fixedN);
            n = shape.n;
            CheckMemoryFor(path, n, kReportBytesPerPoint);
            const tower::ImageInfo info =
                tower::ReadImage(path, shape.n, shape.layout, carry, heights);
            Report(path, shape, info, heights);
        } catch (const std::bad_alloc&) {
            std::fprintf(stderr, "tower-inspect: %s: %s\n", path.c_str(),
                         tower::NotEnoughMemoryText(n, Need(n, kReportBytesPerPoint)).c_str());
            ++failures;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "tower-inspect: %s\n", e.what());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
