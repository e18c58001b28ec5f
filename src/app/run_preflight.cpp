#include "app/run_preflight.h"

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <set>
#include <utility>

#include "app/batch_run.h"
#include "app/selection_checks.h"
#include "core/error.h"
#include "core/number_text.h"
#include "display/line_overlays.h"
#include "display/selection.h"
#include "io/file_checks.h"
#include "io/image_reader.h"
#include "io/memory_check.h"

namespace tower {

namespace {

// Indices the run's loop visits, counted as the run counts them; at most
// `limit` of them (a real range is far shorter, and a loop that long would
// not end in a lifetime anyway).
template <class F>
void ForEachIndex(const RunParameters& params, F&& visit, long limit = 1'000'000) {
    long count = 0;
    for (double index = params.first; params.continues(index) && count < limit;
         index += params.step, ++count)
        visit(index);
}

std::string FolderOf(const std::string& path) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

bool SavesLevelledFiles(const SessionRun& run) {
    auto saves = [](const StageSwitches& s) {
        return s.SaveTiltedData.value_or(false) || s.SaveFlattenData.value_or(false);
    };
    if (saves(run.settings.switches)) return true;
    for (const SessionImage& image : run.images)
        if (saves(image.settings)) return true;
    return false;
}

std::string RangeText(const SettingsText& text) {
    return text.IndexStart + " to " + text.IndexEnd + " in steps of " + text.IndexStep;
}

// The rectangle a recorded drag gives, made by the mouse handlers the replay
// plays it through.
SelectionRectangle DraggedRectangle(const Gesture& gesture) {
    SelectionState state;
    OverlaySet overlays;
    SelectionMouseDown(state, overlays, static_cast<float>(gesture[0]),
                       static_cast<float>(gesture[1]));
    SelectionMouseMove(state, overlays, static_cast<float>(gesture[2]),
                       static_cast<float>(gesture[3]));
    return RectangleFromSelection(state);
}

// The boxes a run measures on its grid, each with the check the run makes
// when it is drawn.
struct BoxOnGrid {
    Ask kind;
    std::optional<std::string> (*check)(const SelectionRectangle&, int n);
};
constexpr BoxOnGrid kBoxesOnGrid[] = {{Ask::TowerBox, CheckTowerBox},
                                      {Ask::TowerBoxAgain, CheckTowerAgain},
                                      {Ask::RoughnessArea, CheckRoughnessArea}};

// Every box of an analysed image lies on the N x N grid as the run needs it;
// otherwise an Error that starts with `where` and names the entry, the field
// and the image.
void CheckBoxesOnGrid(const SessionRun& run, int n, const std::string& where) {
    for (std::size_t k = 0; k < run.images.size(); ++k) {
        const SessionImage& image = run.images[k];
        if (image.skip) continue;
        for (const BoxOnGrid& box : kBoxesOnGrid) {
            const std::string field =
                where + "images[" + std::to_string(k) + "]." +
                std::string(FindSelectionKind(box.kind)->sessionKey) + ": image " +
                NumberText(image.index) + ": ";
            for (const Gesture& gesture : StoredGestures(image, box.kind)) {
                std::optional<std::string> reason;
                try {
                    reason = box.check(DraggedRectangle(gesture), n);
                } catch (const Error& e) {
                    reason = e.what();
                }
                if (reason) throw Error(field + *reason);
            }
        }
    }
}

}  // namespace

void CheckResultsIsNoInput(const std::string& results, const std::string& sessionPath,
                           const InputSeries& input, const RunParameters& params) {
    if (!sessionPath.empty() && SameFile(results, sessionPath)) {
        throw Error(results + " is the session file being replayed; choose another results file");
    }
    ForEachIndex(params, [&](double index) {
        const std::string image = ImageFileName(input.InputBaseName, index, input.InputExtension);
        if (SameFile(results, image)) {
            throw Error(results + " is image " + NumberText(index) +
                        " of the run; choose another results file");
        }
    });
}

ImageReadAhead CheckReplayBeforeWriting(const ReplayPlan& plan, HeightMatrix grid) {
    const std::string& sessionPath = plan.sessionPath;
    const std::string& resultsFile = plan.resultsFile;
    const OutputTarget target = CheckOutputTarget(resultsFile);
    CheckFolderWritable(FolderOf(target.path));

    const bool several = plan.runs.size() > 1;
    const std::optional<std::uint64_t> available = AvailableMemory();
    std::optional<ImageReadAhead> firstImage;
    for (std::size_t r = 0; r < plan.runs.size(); ++r) {
        const SessionRun& run = *plan.runs[r].record;
        if (plan.runs[r].passedOver) continue;
        const std::string where = several ? "runs[" + std::to_string(r) + "]." : "";
        const RunParameters& params = plan.runs[r].parameters;
        const InputSeries& input = plan.runs[r].input;
        // Every point of the run is given on the map the window draws for its N.
        const double side = MapCanvasSide(params.N);
        if (run.canvas[0] != side || run.canvas[1] != side) {
            throw Error(sessionPath + ": " + where + "canvas: " + NumberText(run.canvas[0]) + " x " +
                        NumberText(run.canvas[1]) + " is not the map the window draws for " +
                        run.settings.text.ImageResolution + " points a side (" +
                        NumberText(side) + " x " + NumberText(side) + ")");
        }

        const bool empty = !params.continues(params.first);
        if (empty && (!run.images.empty() || !several)) {
            throw Error(sessionPath + ": " + where + "settings.IndexEnd: the range " +
                        RangeText(run.settings.text) + " holds no image");
        }
        // The entries are the images the run visited, in its order; a run
        // recorded as completed holds every image of its range.
        std::vector<std::string> visited;
        ForEachIndex(
            params, [&](double index) { visited.push_back(NumberText(index)); },
            static_cast<long>(run.images.size()) + 1);
        for (std::size_t k = 0; k < run.images.size(); ++k) {
            const std::string index = NumberText(run.images[k].index);
            if (k < visited.size() && visited[k] == index) continue;
            throw Error(sessionPath + ": " + where + "images[" + std::to_string(k) +
                        "].index: image " + index +
                        (k < visited.size()
                             ? " stands where the run reaches image " + visited[k]
                             : " lies beyond the range " + RangeText(run.settings.text)));
        }
        CheckBoxesOnGrid(run, params.N, sessionPath + ": " + where);
        if (run.end == RecordedEnd::Completed && visited.size() > run.images.size()) {
            throw Error(sessionPath + ": " + where + "images: the run is recorded as completed " +
                        "but holds " + std::to_string(run.images.size()) +
                        " entries; the range " + RangeText(run.settings.text) +
                        " goes on with image " + visited[run.images.size()]);
        }
        // Every image the replay reads is there, and a regular file; a
        // missing image recorded as skipped is not read.
        for (const SessionImage& image : run.images) {
            const std::string path =
                ImageFileName(input.InputBaseName, image.index, input.InputExtension);
            if (image.skip && ::access(path.c_str(), F_OK) != 0) continue;
            try {
                ::close(OpenRegularFile(path));
            } catch (const Error& e) {
                throw Error((several ? "Run " + std::to_string(r + 1) + ", " : std::string()) +
                            "Image " + NumberText(image.index) + ": " + e.what());
            }
        }
        CheckResultsIsNoInput(resultsFile, sessionPath, input, params);
        if (SavesLevelledFiles(run)) CheckFolderWritable(FolderOf(input.InputBaseName));
        if (!empty) {
            try {
                CheckEnoughMemory(params.N, RunMemoryNeed(params.N), available);
            } catch (const Error& e) {
                throw Error((several ? "Run " + std::to_string(r + 1) + ": " : std::string()) +
                            e.what());
            }
        }

        // The first image the replay reads.
        if (!firstImage && !empty) {
            const std::string first =
                ImageFileName(input.InputBaseName, params.first, input.InputExtension);
            try {
                firstImage =
                    ImageReadAhead::Read(first, params.N, run.settings.layout, std::move(grid));
            } catch (const Error& e) {
                throw Error((several ? "Run " + std::to_string(r + 1) + ", " : std::string()) +
                            "Image " + NumberText(params.first) + ": " + e.what());
            }
        }
    }
    // A window's run of an empty range among others is a record of nothing;
    // a session of nothing but such runs is never what was meant.
    if (!firstImage) throw Error(sessionPath + ": runs: the session records no run over an image");
    return std::move(*firstImage);
}

}  // namespace tower
