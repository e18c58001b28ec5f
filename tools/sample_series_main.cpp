// tower-sample-series OUTDIR [--count K] [--n N] [--layout 4.19|5.0] [--base img]
//                     [--profile showcase|classic]
// Writes a synthetic numbered series OUTDIR/img000.dat ... of ASCII exports:
// by default the showcase series, on which every drawing of a run shows
// something; the classic one is the series the bundled session was recorded on.
#include <charconv>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/error.h"
#include "testdata/sample_series.h"

namespace {

// kUsage is printed on stdout for --help and on stderr after any error.
constexpr const char* kUsage =
    "usage: tower-sample-series OUTDIR [--count K] [--n N] [--layout 4.19|5.0] [--base NAME]\n"
    "                           [--profile showcase|classic]\n"
    "  --profile showcase  (default) a tilted, bowed, gently wavy and rough substrate under\n"
    "                      a tower that the fixed vertical profile cuts cross\n"
    "  --profile classic   the series samples/sample-session.json was recorded on\n";

// Only a complete base-10 number in int range passes. from_chars reports overflow through ec, and
// the end check rejects trailing text such as "12x"; empty text also fails. The range limits are
// checked later by main.
int ParseInt(std::string_view text, std::string_view option) {
    int value = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size()) {
        throw tower::Error(std::string(option) + ": \"" + std::string(text) +
                           "\" is not a whole number");
    }
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    // Any exception, whether a tower::Error from parsing or a failure while creating the directory
    // or writing, lands in the single catch, which returns 1.
    try {
        tower::SampleSeriesOptions options;
        // The profile is set to Showcase here because SampleSeriesOptions itself defaults to
        // Classic.
        options.profile = tower::SampleProfile::Showcase;
        std::string dir;
        std::string base = "img";
        for (int i = 1; i < argc; ++i) {
            const std::string_view arg = argv[i];
            if (arg == "--help" || arg == "-h") {
                std::fputs(kUsage, stdout);
                return 0;
            }
            // Every argument starting with "--" takes the next argument as its value. A
            // single-dash argument other than -h is treated as OUTDIR.
            if (arg.starts_with("--")) {
                if (i + 1 >= argc) throw tower::Error(std::string(arg) + " needs a value");
                const std::string_view value = argv[++i];
                if (arg == "--count") {
                    options.count = ParseInt(value, arg);
                } else if (arg == "--n") {
                    options.n = ParseInt(value, arg);
                } else if (arg == "--layout") {
                    if (value == "4.19") {
                        options.layout = tower::HeaderLayout::PicoScan419;
                    } else if (value == "5.0") {
                        options.layout = tower::HeaderLayout::PicoScan50;
                    } else {
                        throw tower::Error("--layout: expected 4.19 or 5.0");
                    }
                } else if (arg == "--profile") {
                    if (value == "showcase") {
                        options.profile = tower::SampleProfile::Showcase;
                    } else if (value == "classic") {
                        options.profile = tower::SampleProfile::Classic;
                    } else {
                        throw tower::Error("--profile: expected showcase or classic");
                    }
                } else if (arg == "--base") {
                    base = value;
                } else {
                    throw tower::Error("unknown option " + std::string(arg));
                }
            } else if (dir.empty()) {
                dir = arg;
            } else {
                throw tower::Error("more than one OUTDIR given");
            }
        }
        // Limits are checked only after all arguments are read, so options may come in any order
        // and a repeated option overrides the earlier one.
        if (dir.empty()) throw tower::Error("OUTDIR missing");
        if (options.count < 1 || options.count > 1000) throw tower::Error("--count: 1 to 1000");
        if (options.n < 8 || options.n > tower::kMaxImageResolution) {
            throw tower::Error("--n: 8 to " + std::to_string(tower::kMaxImageResolution));
        }
        // WriteSampleSeries joins base under dir, so rejecting '/' keeps the files directly inside
        // OUTDIR.
        if (base.find('/') != std::string::npos) throw tower::Error("--base: a name, not a path");
        // Missing parent directories are created, and an OUTDIR that already exists is accepted.
        std::filesystem::create_directories(dir);
        // Each written path is printed on its own line in index order.
        for (const auto& path : tower::WriteSampleSeries(dir, base, ".dat", options)) {
            std::printf("%s\n", path.c_str());
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tower-sample-series: %s\n%s", e.what(), kUsage);
        return 1;
    }
}
