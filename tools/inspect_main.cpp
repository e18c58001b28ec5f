// tower-inspect [--layout 4.19|5.0] [--n N] FILE...
// Prints N, scan size, pixel size and height range of each ASCII export.
// Without --n, N is taken from the number of data lines (a square).
#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/number_text.h"
#include "io/image_reader.h"

namespace {

constexpr const char* kUsage = "usage: tower-inspect [--layout 4.19|5.0] [--n N] FILE...\n";

// Side of the square of data lines after the header.
int GuessResolution(const std::string& path, tower::HeaderLayout layout) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw tower::Error("Cannot open " + path);
    long long lines = 0;
    bool pending = false;  // characters after the last line feed
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        for (std::streamsize i = 0; i < in.gcount(); ++i) {
            if (buffer[i] == '\n') ++lines;
        }
        pending = buffer[in.gcount() - 1] != '\n';
    }
    if (pending) ++lines;
    const long long data = lines - tower::HeaderLinesOf(layout).last;
    const long long n = std::llround(std::sqrt(static_cast<double>(std::max(data, 0LL))));
    if (n < 1 || n * n != data) {
        throw tower::Error(path + ": " + std::to_string(std::max(data, 0LL)) +
                           " data lines are not a square; give --n");
    }
    return static_cast<int>(n);
}

}  // namespace

int main(int argc, char** argv) {
    tower::HeaderLayout layout = tower::HeaderLayout::PicoScan419;
    int fixedN = 0;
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
        } else if (arg.starts_with("--")) {
            std::fputs(kUsage, arg == "--help" ? stdout : stderr);
            return arg == "--help" ? 0 : 1;
        } else {
            files.emplace_back(arg);
        }
    }
    if (files.empty()) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    int failures = 0;
    tower::ReaderCarry carry;  // header values carry over like in a run
    tower::HeightMatrix heights;
    for (const std::string& path : files) {
        try {
            const int n = fixedN > 0 ? fixedN : GuessResolution(path, layout);
            const tower::ImageInfo info = tower::ReadImage(path, n, layout, carry, heights);
            std::printf("%s: N %d, scan size %s, pixel size %s, heights %d .. %s\n", path.c_str(),
                        n, tower::NumberText(info.scanSize).c_str(),
                        tower::NumberText(info.pixelSize).c_str(), info.inputMinimum,
                        tower::NumberText(info.inputMaximum).c_str());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "tower-inspect: %s\n", e.what());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
