// tower-batch: re-measures a series from a recorded session without a window,
// and converts .STP series ("tower-batch convert ...").

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/replay_host.h"
#include "cli/heap_pages.h"
#include "cli/parallel_replay.h"
#include "convert/convert_command.h"
#include "core/error.h"
#include "core/number_text.h"
#include "io/atomic_file.h"
#include "io/file_checks.h"
#include "io/session_file.h"
#include "raster/png_file.h"

namespace {

// Printed to standard output for --help, and after the message of each usage error on standard
// error, so every exit with status 2 shows it.
constexpr const char* kUsage =
    "usage: tower-batch SESSION.json [--results FILE] [--out-dir DIR] [--print]\n"
    "       tower-batch [-j N] SESSION.json SESSION.json...\n"
    "       tower-batch --check SESSION.json...\n"
    "       (anywhere a list of sessions is taken, --list FILE adds the sessions\n"
    "        FILE names, one path a line)\n"
    "       tower-batch convert FILE.STP [--first 000] [--last 000] [--step 1]\n"
    "\n"
    "Replays a recorded session: every run it holds, in order, reads the images it\n"
    "visited, levels and measures them with the recorded selections, and writes the\n"
    "rows into one results file (header first) and any levelled files the session's\n"
    "switches ask for. Relative paths in the session are taken from the session\n"
    "file's folder.\n"
    "\n"
    "  --results FILE  write the results here instead of the session's results file\n"
    "  --out-dir DIR   save the maps of each image's stages as DIR/inputNNN.png,\n"
    "                  tiltedNNN.png, flattenedNNN.png, regraphNNN.png and\n"
    "                  towerNNN.png (each stage that ran), drawn as the window draws\n"
    "                  them\n"
    "  --print         print the results file when the run has ended\n"
    "  -j N            with several sessions: replay N at a time (default: one per\n"
    "                  processor)\n"
    "  --check         replay nothing: read the sessions and make the checks a\n"
    "                  side-by-side replay of all of them would make before it\n"
    "                  writes, one line each; only the memory a session needs and\n"
    "                  the reading of its images are left to the replay\n"
    "  --list FILE     also replay the sessions FILE names, one path a line (empty\n"
    "                  lines are skipped); for archives too long for a command line\n"
    "  --help          show this text\n"
    "  --version       show the version\n"
    "\n"
    "Several sessions (or any given with -j or --list) are replayed side by side,\n"
    "each into its own results file, and each ends with one line: \"SESSION: N rows\n"
    "written to FILE\", or its error. Sessions that name the same results file are\n"
    "refused before any starts; a failing session does not stop the others.\n"
    "--results, --out-dir and --print take one session without -j or --list.\n"
    "\n"
    "Exit status 0 when every image (of every session) was measured; 1 with a\n"
    "one-line message naming the image index and what failed (a results file the\n"
    "replay would have replaced is left as it was); 2 for a usage error.\n"
    "A row value that the formulas form but that means nothing (an average height\n"
    "at or below the base plane, a negative Area_From_Volume, an unfound edge, a\n"
    "width or length beyond the tower box, a volume within round-off of zero, a\n"
    "tilt more than 10 degrees from level) is told as one line \"tower-batch:\n"
    "warning: Image N: COLUMN: REASON\" on standard error; the results file is\n"
    "written as it stands.\n";

// Filled by ParseArguments; main then picks one path from it: --check, the side-by-side replay
// (several sessions, -j or --list), or Replay of the one session.
struct Options {
    std::vector<std::string> sessions;
    // main swaps a 0 for AvailableProcessors before the side-by-side replay starts.
    int jobs = 0;  // 0: one per processor
    std::optional<std::string> results;
    std::optional<std::string> outDir;
    bool print = false;
    bool check = false;
    bool listed = false;  // -j or --list given: one line per session, even for one
};

// The whole number of at least 1 in `text`, or 0.
int PositiveNumber(const std::string& text) {
    // from_chars must use up the whole text, so "4x" stops before the x and gives 0. "0" and "-3"
    // parse but fail the test of at least 1, and a number too large for int gives
    // result_out_of_range; each of these gives 0.
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && end == text.data() + text.size() && number > 0 ? number : 0;
}

// Returns the exit status of a usage error or --help, or nothing to go on.
std::optional<int> ParseArguments(std::span<const std::string> args, Options& options) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Takes the next argument as this one's value and moves i past it, so the loop does not
        // read it again as an option; at the end of the list there is no value.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) return std::nullopt;
            return args[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (arg == "--version") {
            std::cout << "tower-batch " TOWER_VERSION "\n";
            return 0;
        } else if (arg == "-j" || (arg.starts_with("-j") && arg.size() > 2)) {
            const std::optional<std::string> v = arg.size() > 2 ? arg.substr(2) : value();
            // Set before the number is checked, so that -j with a single session still goes
            // through the side-by-side path with its one-line report.
            options.listed = true;
            // The assignment inside the test leaves jobs at 0 when the text is not a positive
            // number.
            if (!v || (options.jobs = PositiveNumber(*v)) == 0) {
                std::cerr << "tower-batch: -j needs a whole number of at least 1\n" << kUsage;
                return 2;
            }
        } else if (arg == "--list") {
            options.listed = true;
            auto v = value();
            if (!v) {
                std::cerr << "tower-batch: --list needs a file\n" << kUsage;
                return 2;
            }
            std::ifstream list(*v);
            if (!list) {
                std::cerr << "tower-batch: cannot read the session list " << *v << "\n";
                return 2;
            }
            for (std::string line; std::getline(list, line);) {
                // Strips one carriage return so that lists with Windows line endings name the
                // right files; no other trimming is done.
                if (!line.empty() && line.back() == '\r') line.pop_back();
                if (!line.empty()) options.sessions.push_back(line);
            }
            // getline stopping at the end of the file only sets eofbit and failbit; bad() is set
            // only by a real read error.
            if (list.bad()) {
                std::cerr << "tower-batch: cannot read the session list " << *v << "\n";
                return 2;
            }
        } else if (arg == "--results" || arg == "--out-dir") {
            auto v = value();
            if (!v) {
                std::cerr << "tower-batch: " << arg << " needs a value\n" << kUsage;
                return 2;
            }
            (arg == "--results" ? options.results : options.outDir) = *v;
        } else if (arg == "--print") {
            options.print = true;
        } else if (arg == "--check") {
            options.check = true;
        } else if (arg.starts_with("-")) {
            std::cerr << "tower-batch: unexpected argument \"" << arg << "\"\n" << kUsage;
            return 2;
        } else {
            options.sessions.push_back(arg);
        }
    }
    // This also catches a --list file that held only empty lines.
    if (options.sessions.empty()) {
        std::cerr << kUsage;
        return 2;
    }
    // These three options act on a single replay's results and pictures, so they are refused with
    // several sessions, with -j or --list, and with --check.
    if ((options.sessions.size() > 1 || options.listed || options.check) &&
        (options.results || options.outDir || options.print)) {
        std::cerr << "tower-batch: --results, --out-dir and --print take one session to replay\n"
                  << kUsage;
        return 2;
    }
    return std::nullopt;
}

// The start of the picture's file name for each stage's map.
std::string StageName(tower::MapStage stage) {
    switch (stage) {
        case tower::MapStage::Input:
            return "input";
        case tower::MapStage::Tilted:
            return "tilted";
        case tower::MapStage::Flattened:
            return "flattened";
        case tower::MapStage::Regraph:
            return "regraph";
        case tower::MapStage::Tower:
            return "tower";
    }
    // Reached only for a value outside the five enumerators.
    return "map";
}

int Replay(const Options& options) {
    const tower::Session session = tower::ReadSession(options.sessions.front());
    tower::ReplayDrawing drawing;
    std::optional<tower::PixelCanvas> picture;
    if (options.outDir) {
        // The folder is created first, so the writability check tests the real folder; either step
        // failing throws, and main reports it with status 1.
        std::filesystem::create_directories(*options.outDir);
        tower::CheckFolderWritable(*options.outDir);
        drawing.draw = true;
        // One picture, at the size of each run's map.
        drawing.mapFor = [&picture](double width, double height) -> tower::Canvas& {
            const int w = static_cast<int>(width), h = static_cast<int>(height);
            if (!picture) {
                picture.emplace(w, h);
            } else if (picture->width() != w || picture->height() != h) {
                picture->resize(w, h);
            }
            return *picture;
        };
        // Dereferences the canvas that mapFor made, so it relies on the map being drawn through
        // mapFor before it is reported drawn.
        drawing.onMapDrawn = [&](double index, tower::MapStage stage) {
            const auto path = std::filesystem::path(*options.outDir) /
                              (StageName(stage) + tower::ImageIndexText(index) + ".png");
            tower::WritePng(path.string(), *picture);
        };
    }

    // The results file keeps its columns; a value that means nothing is told here.
    drawing.onWarning = [](const tower::RowWarning& warning) {
        std::cerr << "tower-batch: warning: " << warning.text() << "\n";
    };
    // With no --results given, the results go to the session's own results file.
    const tower::ReplayResult replay =
        tower::ReplaySession(session, options.sessions.front(), options.results, drawing);
    // Printed before the outcome is checked, so the file is shown even when the run failed.
    if (options.print) {
        std::ifstream results(replay.resultsFile, std::ios::binary);
        std::cout << results.rdbuf();
    }
    // Any end other than Completed gives status 1 with the outcome's one-line message.
    if (replay.outcome.end != tower::RunEnd::Completed) {
        std::cerr << "tower-batch: " << replay.outcome.message << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Done before any mode is chosen, so convert, check and both replay paths all remove their
    // temporaries when a signal arrives.
    tower::RemoveTemporariesOnSignals();
    std::vector<std::string> args(argv + 1, argv + argc);
    // "convert" counts only as the first argument; everything after it goes to the converter
    // without ParseArguments.
    if (!args.empty() && args.front() == "convert") {
        tower::UseLargePagesForTheHeap();
        return tower::RunConvertCommand(std::span(args).subspan(1), std::cout, std::cerr);
    }
    Options options;
    if (auto status = ParseArguments(args, options)) return *status;
    // Checked before the side-by-side branch, so --check together with -j or --list still replays
    // nothing.
    if (options.check) return tower::CheckSessions(options.sessions, std::cout, std::cerr);
    if (options.sessions.size() > 1 || options.listed) {
        // Each replay process backs its own heap with large pages: a heap the
        // processes shared would be copied page by page on the first write.
        const int jobs = options.jobs > 0 ? options.jobs : tower::AvailableProcessors();
        return tower::ReplaySessionsInParallel(options.sessions, jobs, std::cout, std::cerr);
    }
    // Only the single replay asks for large pages here; in the side-by-side path each worker asks
    // for them itself in Work.
    tower::UseLargePagesForTheHeap();
    try {
        return Replay(options);
    } catch (const std::bad_alloc&) {
        std::cerr << "tower-batch: not enough memory to read " << options.sessions.front() << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "tower-batch: " << e.what() << "\n";
        return 1;
    }
}
