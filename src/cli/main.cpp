// tower-batch: re-measures a series from a recorded session without a window,
// and converts .STP series ("tower-batch convert ...").

#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/replay_host.h"
#include "convert/convert_command.h"
#include "core/error.h"
#include "core/number_text.h"
#include "io/session_file.h"
#ifdef TOWER_HAVE_RASTER
#include <filesystem>

#include "gui/raster_canvas.h"
#endif

namespace {

constexpr const char* kUsage =
    "usage: tower-batch SESSION.json [--results FILE] [--out-dir DIR] [--print]\n"
    "       tower-batch convert FILE.STP [--first 000] [--last 000] [--step 1]\n"
    "\n"
    "Replays a recorded session: reads every image of its index range, levels and\n"
    "measures it with the recorded selections, and writes the results file (header\n"
    "first) and any levelled files the session's switches ask for. Relative paths in\n"
    "the session are taken from the session file's folder.\n"
    "\n"
    "  --results FILE  write the results here instead of the session's results file\n"
    "  --out-dir DIR   save the height map of each image as DIR/mapNNN.png\n"
    "  --print         print the results file when the run has ended\n"
    "  --help          show this text\n"
    "\n"
    "Exit status 0 when every image was measured; 1 with a one-line message naming\n"
    "the image index and what failed (rows already written are kept); 2 for a usage\n"
    "error.\n";

struct Options {
    std::string session;
    std::optional<std::string> results;
    std::optional<std::string> outDir;
    bool print = false;
};

// Returns the exit status of a usage error or --help, or nothing to go on.
std::optional<int> ParseArguments(std::span<const std::string> args, Options& options) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) return std::nullopt;
            return args[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (arg == "--results" || arg == "--out-dir") {
            auto v = value();
            if (!v) {
                std::cerr << "tower-batch: " << arg << " needs a value\n" << kUsage;
                return 2;
            }
            (arg == "--results" ? options.results : options.outDir) = *v;
        } else if (arg == "--print") {
            options.print = true;
        } else if (arg.starts_with("-") || !options.session.empty()) {
            std::cerr << "tower-batch: unexpected argument \"" << arg << "\"\n" << kUsage;
            return 2;
        } else {
            options.session = arg;
        }
    }
    if (options.session.empty()) {
        std::cerr << kUsage;
        return 2;
    }
    return std::nullopt;
}

int Replay(const Options& options) {
    const tower::Session session = tower::ReadSession(options.session);
    const int width = static_cast<int>(session.canvas[0]);
    const int height = static_cast<int>(session.canvas[1]);
    std::function<void(double)> saveMap;
#ifdef TOWER_HAVE_RASTER
    std::optional<tower::RasterCanvas> raster;
    if (options.outDir) {
        std::filesystem::create_directories(*options.outDir);
        raster.emplace(width, height);
        saveMap = [&](double index) {
            const auto path = std::filesystem::path(*options.outDir) /
                              ("map" + tower::ImageIndexText(index) + ".png");
            raster->SavePng(path.string());
        };
    }
    tower::BlankCanvas blank(session.canvas[0], session.canvas[1]);
    tower::Canvas& map = raster ? static_cast<tower::Canvas&>(*raster) : blank;
#else
    if (options.outDir) {
        throw tower::Error(
            "--out-dir is unavailable: this tower-batch was built without Qt "
            "(TOWER_BUILD_GUI=OFF)");
    }
    (void)width;
    (void)height;
    tower::BlankCanvas map(session.canvas[0], session.canvas[1]);
#endif

    const tower::ReplayResult replay = tower::ReplaySession(
        session, options.session, options.results, map, options.outDir.has_value(), saveMap);
    if (options.print) {
        std::ifstream results(replay.resultsFile, std::ios::binary);
        std::cout << results.rdbuf();
    }
    if (replay.outcome.end != tower::RunEnd::Completed) {
        std::cerr << "tower-batch: " << replay.outcome.message << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args.front() == "convert") {
        return tower::RunConvertCommand(std::span(args).subspan(1), std::cout, std::cerr);
    }
    Options options;
    if (auto status = ParseArguments(args, options)) return *status;
    try {
        return Replay(options);
    } catch (const std::exception& e) {
        std::cerr << "tower-batch: " << e.what() << "\n";
        return 1;
    }
}
