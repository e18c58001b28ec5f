// tower-make-stp: writes a synthetic .STP scan for trying the conversion
// without a scanner.
#include <charconv>
#include <cstdint>
#include <iostream>
#include <string>
#include <string_view>

#include "core/error.h"
#include "testdata/stp_writer.h"

namespace {

// The default N of 256 and seed of 1 stated here must match the initial values in main.
constexpr std::string_view kUsage =
    "Usage: tower-make-stp OUT.STP [--n N] [--seed S] [--current-first]\n"
    "\n"
    "Writes an N x N topography scan (default 256, seed 1): a tilted, slightly\n"
    "bowed base with a flat-topped tower in the middle and some noise.\n"
    "--current-first puts a tunnel-current channel before the topography.\n";

// A whole decimal number from `lo` to `hi`, or false.
template <class Int>
bool ParseWhole(const std::string& text, Int lo, Int hi, Int& value) {
    // value may be overwritten even when false is returned, for example for trailing text or an
    // out-of-range number. Every false result ends main, though, so nothing reads it.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && value >= lo && value <= hi;
}

// Usage mistakes return 2, unlike a failed write, which returns 1.
int UsageError(const std::string& message) {
    std::cerr << "tower-make-stp: " << message << " (see --help)\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string out;
    int n = 256;
    uint32_t seed = 1;
    bool currentFirst = false;
    // Options may come in any order. Only --n and --seed consume the following argument.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (arg == "--current-first") {
            currentFirst = true;
        } else if (arg == "--n" || arg == "--seed") {
            if (i + 1 == argc) return UsageError(arg + " needs a value");
            const std::string value = argv[++i];
            // For --n the template type is deduced as int from the literals, limiting N to 1 ..
            // 8192. The seed takes the full unsigned 32-bit range.
            const bool ok = arg == "--n" ? ParseWhole(value, 1, 8192, n)
                                         : ParseWhole<uint32_t>(value, 0, UINT32_MAX, seed);
            if (!ok) return UsageError(arg + " '" + value + "' is not a whole number in range");
        } else if (arg.starts_with("--")) {
            return UsageError("unknown option '" + arg + "'");
        } else if (out.empty()) {
            out = arg;
        } else {
            return UsageError("more than one output file given");
        }
    }
    if (out.empty()) return UsageError("no output file given");

    // Only tower::Error is caught here. Any other exception leaves main uncaught.
    try {
        tower::WriteStpFile(out, tower::SyntheticTowerScan(n, seed, currentFirst));
    } catch (const tower::Error& e) {
        std::cerr << "tower-make-stp: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
