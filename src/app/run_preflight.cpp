#include "app/run_preflight.h"

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <set>
#include <utility>

#include "app/batch_run.h"
#include "app/continued_record.h"
#include "app/map_press.h"
#include "app/selection_checks.h"
#include "core/error.h"
#include "core/escaped_text.h"
#include "core/number_text.h"
#include "display/line_overlays.h"
#include "display/selection.h"
#include "io/file_checks.h"
#include "io/file_kinds.h"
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

// The start of a message about the field of `kind` in entry `k` of a run's
// images: "<where>images[k].<field>: image <index>: ".
std::string EntryFieldText(const std::string& where, std::size_t k, Ask kind,
                           const SessionImage& image) {
    return where + "images[" + std::to_string(k) + "]." +
           std::string(FindSelectionKind(kind)->sessionKey) + ": image " + NumberText(image.index) +
           ": ";
}

// Every box of an analysed image lies on the N x N grid as the run needs it;
// otherwise an Error that starts with `where` and names the entry, the field
// and the image.
void CheckBoxesOnGrid(const SessionRun& run, int n, const std::string& where) {
    for (std::size_t k = 0; k < run.images.size(); ++k) {
        const SessionImage& image = run.images[k];
        if (image.skip) continue;
        for (const BoxOnGrid& box : kBoxesOnGrid) {
            for (const Gesture& gesture : StoredGestures(image, box.kind)) {
                std::optional<std::string> reason;
                try {
                    reason = box.check(DraggedRectangle(gesture), n);
                } catch (const Error& e) {
                    reason = e.what();
                }
                if (reason) throw Error(EntryFieldText(where, k, box.kind, image) + *reason);
            }
        }
    }
}

// Every roughness area a click places on an analysed image (the size dragged
// on image 0, or taken over, with the click at the chosen corner) lies on
// the N x N grid as the run needs it; otherwise an Error as above. Without a
// corner a click places nothing: the area stays the second tower box.
void CheckPlacedAreasOnGrid(const SessionRun& run, int n, const std::string& where) {
    SelectionState s;
    s.RmsAreaWidth = run.inherited.RmsAreaWidth;
    s.RmsAreaHeight = run.inherited.RmsAreaHeight;
    s.CornerChoice = run.inherited.CornerChoice;
    for (std::size_t k = 0; k < run.images.size(); ++k) {
        const SessionImage& image = run.images[k];
        if (image.skip) continue;
        for (const Gesture& drag : StoredGestures(image, Ask::RoughnessArea))
            TakeRoughnessAreaSize(s, drag);
        if (image.corner) s.CornerChoice = *image.corner;
        for (const Gesture& click : StoredGestures(image, Ask::RoughnessClick)) {
            if (s.CornerChoice.empty()) continue;
            // Where the mouse handlers put the click's end.
            const CanvasPoint at = DraggedRectangle(click).corner[3];
            SelectionRectangle area;
            PlaceRoughnessArea(s.CornerChoice, at.x, at.y, s.RmsAreaWidth, s.RmsAreaHeight, area);
            if (const auto reason = CheckRoughnessArea(area, n)) {
                throw Error(EntryFieldText(where, k, Ask::RoughnessClick, image) + *reason);
            }
        }
    }
}

// Where a recorded press stands, as the session gives it: a line by its row.
std::string PressText(const SelectionKind& kind, const Gesture& gesture) {
    if (StoredWidth(kind.stored) == 1) return "row " + NumberText(gesture[1]);
    return "(" + NumberText(gesture[0]) + ", " + NumberText(gesture[1]) + ")";
}

// Every press an analysed image records lies where the window takes presses
// on the run's map; otherwise an Error that starts with `where` and names the
// entry, the field and the image. Ends and clicks are where the pointer was
// released, which may be anywhere; the checks of the boxes they make bound
// them.
void CheckPressesOnMap(const SessionRun& run, const std::string& where) {
    for (std::size_t k = 0; k < run.images.size(); ++k) {
        const SessionImage& image = run.images[k];
        if (image.skip) continue;
        for (const SelectionKind& kind : kSelectionKinds) {
            if (!KeepsPressPoint(kind.stored)) continue;
            const std::vector<Gesture> gestures = StoredGestures(image, kind.ask);
            for (std::size_t i = 0; i < gestures.size(); ++i) {
                const Gesture& g = gestures[i];
                if (PressOnMap(g[0], g[1], run.canvas)) continue;
                const int number = kind.perImage > 1 ? static_cast<int>(i) + 1 : 0;
                throw Error(EntryFieldText(where, k, kind.ask, image) +
                            SelectionCountText({kind.ask, number}) + " is pressed at " +
                            PressText(kind, g) + ", off the " + NumberText(run.canvas[0]) + " x " +
                            NumberText(run.canvas[1]) + " map, where no press of the window lands");
            }
        }
    }
}

// Whether `run` ended on image 0 without finishing it: its roughness area and
// corner may have changed the window's state with nothing recorded.
bool EndedUnfinishedOnImageZero(const SessionRun& run) {
    if (run.end == RecordedEnd::Completed) return false;
    const CheckedSettings checked = CheckRunSettings(run.settings.text);
    if (checked.refusal) return false;
    const RunParameters& params = checked.parameters;
    const double next = run.images.empty() ? params.first : run.images.back().index + params.step;
    return next == 0 && params.continues(next);
}

std::string Shown(const std::optional<double>& value) {
    return value ? NumberText(*value) : "none";
}

// `run` took over what the runs before it left (`left`, after the run
// `before`), as the window carries its state from run to run or restores it
// when it goes on with the results file; otherwise an Error that starts with
// `where` and names the field and both values. The window held more than the
// record tells before the record's first run (the roughness area and corner
// of earlier work; image 0's values start anew with a results file) and
// after a run that ended on image 0 once its roughness area was drawn. Image
// 0's values go from run to run as they were taken over, or are restored
// from the record.
void CheckInherited(const SessionRun& run, const SessionRun* before, const InheritedState& left,
                    const std::string& where) {
    const InheritedState& taken = run.inherited;
    const std::string field = where + "inherited.";
    auto refuse = [&field](const char* name, const std::string& recorded,
                           const std::string& expected) {
        throw Error(field + name + ": " + recorded + " is not " + expected);
    };
    auto leaves = [](const std::string& value) {
        return "what the runs before it leave (" + value + ")";
    };
    if (before && !EndedUnfinishedOnImageZero(*before)) {
        if (taken.RmsAreaWidth != left.RmsAreaWidth)
            refuse("RmsAreaWidth", std::to_string(taken.RmsAreaWidth),
                   leaves(std::to_string(left.RmsAreaWidth)));
        if (taken.RmsAreaHeight != left.RmsAreaHeight)
            refuse("RmsAreaHeight", NumberText(taken.RmsAreaHeight),
                   leaves(NumberText(left.RmsAreaHeight)));
        if (taken.CornerChoice != left.CornerChoice)
            refuse("CornerChoice", QuotedText(taken.CornerChoice),
                   leaves(QuotedText(left.CornerChoice)));
    }
    const ResultsReference& reference = taken.reference;
    const ResultsReference carried = before ? before->inherited.reference : ResultsReference{};
    if (reference == carried || reference == left.reference) return;
    // Named against the values whose volume the run took, when it took one.
    const bool likeBefore = before && reference.volume == carried.volume;
    const ResultsReference& expected = likeBefore ? carried : left.reference;
    const ResultsReference& other = likeBefore ? left.reference : carried;
    const bool volume = reference.volume != expected.volume;
    const char* name = volume ? "ReferenceVolume" : "ReferenceHeight";
    const std::optional<double> ResultsReference::*value =
        volume ? &ResultsReference::volume : &ResultsReference::height;
    const std::string tookOver = "what the run before took over (";
    std::string what = likeBefore ? tookOver + Shown(carried.*value) + ")"
                                  : leaves(Shown(left.reference.*value));
    if (before && other.*value != expected.*value) {
        what += ", nor " + (likeBefore ? leaves(Shown(other.*value))
                                       : tookOver + Shown(other.*value) + ")");
    }
    refuse(name, Shown(reference.*value), what);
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

void CheckResultsBelongToSession(const std::string& resultsFile, const std::string& sessionPath) {
    if (::access(resultsFile.c_str(), F_OK) != 0) return;
    const std::string record = SessionFileNameFor(resultsFile);
    if (::access(record.c_str(), F_OK) != 0 || SameFile(record, sessionPath)) return;
    std::string theirs, ours;
    try {
        ReadWholeFile(record, kMaxSessionFileSize, theirs);
        ReadWholeFile(sessionPath, kMaxSessionFileSize, ours);
    } catch (const Error&) {
    }
    if (!theirs.empty() && theirs == ours) return;  // a copy of this session
    throw Error(resultsFile + " belongs to the session " + record + ", not to " + sessionPath +
                "; give another results file with --results");
}

void CheckReplayPlan(const ReplayPlan& plan) {
    const std::string& sessionPath = plan.sessionPath;
    const std::string& resultsFile = plan.resultsFile;
    const OutputTarget target = CheckOutputTarget(resultsFile);
    CheckFolderWritable(FolderOf(target.path));

    const bool several = plan.runs.size() > 1;
    bool anyImage = false;
    InheritedState left;  // what the runs so far leave
    for (std::size_t r = 0; r < plan.runs.size(); ++r) {
        const SessionRun& run = *plan.runs[r].record;
        const std::string where = several ? "runs[" + std::to_string(r) + "]." : "";
        CheckInherited(run, r > 0 ? plan.runs[r - 1].record : nullptr, left,
                       sessionPath + ": " + where);
        if (plan.runs[r].passedOver) {
            left = StateAfterRun(left, run);  // no images: what it took over
            continue;
        }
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
        anyImage = anyImage || !empty;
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
        CheckPressesOnMap(run, sessionPath + ": " + where);
        CheckPlacedAreasOnGrid(run, params.N, sessionPath + ": " + where);
        left = StateAfterRun(left, run);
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
    }
    // A window's run of an empty range among others is a record of nothing;
    // a session of nothing but such runs is never what was meant.
    if (!anyImage) throw Error(sessionPath + ": runs: the session records no run over an image");
}

void CheckReplayWouldStart(const ReplayPlan& plan) {
    if (plan.refusal) throw Error(*plan.refusal);
    CheckResultsBelongToSession(plan.resultsFile, plan.sessionPath);
    const OutputTarget target = CheckOutputTarget(plan.resultsFile);
    if (target.mode) CheckOwnKind(target.path, plan.resultsFile, {FileKind::Results});
    CheckReplayPlan(plan);
}

ImageReadAhead CheckReplayBeforeWriting(const ReplayPlan& plan, HeightMatrix grid) {
    CheckReplayPlan(plan);
    // What holds only on the machine that replays: the memory each run needs,
    // and the first image the replay reads.
    const bool several = plan.runs.size() > 1;
    const std::optional<std::uint64_t> available = AvailableMemory();
    std::optional<ImageReadAhead> firstImage;
    for (std::size_t r = 0; r < plan.runs.size(); ++r) {
        const PlannedRun& planned = plan.runs[r];
        if (planned.passedOver || !planned.parameters.continues(planned.parameters.first)) continue;
        const RunParameters& params = planned.parameters;
        const std::string run = several ? "Run " + std::to_string(r + 1) : std::string();
        try {
            CheckEnoughMemory(params.N, RunMemoryNeed(params.N), available);
        } catch (const Error& e) {
            throw Error((several ? run + ": " : std::string()) + e.what());
        }
        if (firstImage) continue;
        const InputSeries& input = planned.input;
        const std::string first =
            ImageFileName(input.InputBaseName, params.first, input.InputExtension);
        try {
            firstImage = ImageReadAhead::Read(first, params.N, planned.record->settings.layout,
                                              std::move(grid));
        } catch (const Error& e) {
            throw Error((several ? run + ", " : std::string()) + "Image " +
                        NumberText(params.first) + ": " + e.what());
        }
    }
    return std::move(*firstImage);
}

}  // namespace tower
