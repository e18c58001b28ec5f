#include "app/batch_run.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <new>
#include <optional>
#include <utility>

#include "app/forwarding_prompter.h"
#include "app/row_warnings.h"
#include "app/run_preflight.h"
#include "app/selection_checks.h"
#include "core/error.h"
#include "core/number_text.h"
#include "core/rounding.h"
#include "display/height_map.h"
#include "display/profiles.h"
#include "display/selection.h"
#include "io/image_reader.h"
#include "io/levelled_file.h"
#include "io/memory_check.h"
#include "io/results_file.h"
#include "io/results_file_check.h"
#include "io/results_lock.h"
#include "levelling/extremes.h"
#include "levelling/paraboloid.h"
#include "levelling/plane_fit.h"
#include "levelling/plane_matrix.h"
#include "levelling/scan_lines.h"
#include "levelling/tilt.h"
#include "levelling/weight_masks.h"
#include "measure/footprint.h"
#include "measure/roughness.h"
#include "measure/tower_heights.h"
#include "measure/tower_volume.h"

namespace tower {

std::string SessionFileNameFor(const std::string& resultsFileName) {
    // Drop the extension of the file name only, not a dot in a folder name.
    const std::size_t slash = resultsFileName.find_last_of("/\\");
    const std::size_t dot = resultsFileName.find_last_of('.');
    const bool hasExtension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    return (hasExtension ? resultsFileName.substr(0, dot) : resultsFileName) + ".session.json";
}

std::uint64_t RunMemoryNeed(int n) {
    const auto points = static_cast<std::uint64_t>(n) * static_cast<std::uint64_t>(n);
    // Per point: the two height grids (read and tilted in place, flattened),
    // the plane matrix and the two weight masks. The reader stages 32 rows.
    // A drawing's colour range adds a scratch grid; left out, so that a run
    // that fits is never refused (running out later is still told).
    const std::uint64_t perPoint = 2 * sizeof(double) + sizeof(int32_t) + 2 * sizeof(int16_t);
    return points * perPoint + 32 * static_cast<std::uint64_t>(n) * sizeof(double);
}

HeightMatrix RunGrids::spareHeights() {
    // A run's grid as read becomes its tilted grid and the other is left
    // empty (see BatchRun::Pass::read): between runs one of the two is empty.
    return std::exchange(tilted.empty() ? heights : tilted, HeightMatrix{});
}

namespace {

// `index` with its place among the images of the run: "3 of 5".
ImageInRun ImageAt(const RunParameters& p, double index) {
    const double span = (p.last - p.first) / p.step;
    const double count = span >= 0 ? std::floor(span) + 1 : 0;
    const double place = std::floor((index - p.first) / p.step + 0.5) + 1;
    return {index, place, count};
}


// The input map's own range after the scan lines moved, as the reader finds
// it: the largest height from 0 up, the smallest rounded.
void SetInputRange(const HeightMatrix& heights, ImageInfo& info) {
    const auto values = heights.values();
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    info.inputMaximum = std::max(0.0, *high);
    info.inputMinimum =
        static_cast<int32_t>(std::clamp(roundHalfEven(*low), -2147483648.0, 2147483647.0));
}

}  // namespace

// One run from "Start Fitting" to its end: the values that persist from image
// to image and the grids reused for every image.
struct BatchRun::Pass {
    // The prompter as the selection stages see it: what they keep and the
    // corner they are given also go to the observers.
    class Stages final : public ForwardingPrompter {
    public:
        Stages(Prompter& prompter, const std::vector<RunObserver*>& observers)
            : ForwardingPrompter(prompter), observers_(observers) {}
        std::optional<std::string> chooseCorner() override {
            std::optional<std::string> corner = ForwardingPrompter::chooseCorner();
            for (RunObserver* o : observers_) o->cornerChosen(corner);
            return corner;
        }
        void selectionKept(const KeptSelection& kept) override {
            for (RunObserver* o : observers_) o->selectionKept(kept);
        }

    private:
        const std::vector<RunObserver*>& observers_;
    };

    Prompter& prompter;
    RunDisplay& display;
    SettingsSource& settings;
    const std::vector<RunObserver*>& observers;
    std::function<void(const ResultsRow&)> rows;  // or appended to the results file
    Stages stages;
    MainWindowState& state;
    RunParameters params;
    int n = 0;
    bool alignScanLines = false;          // read once when the run starts
    ImageReadAhead* readAhead = nullptr;  // an image read before the run, or none
    // The results file the rows go to, as the run took it.
    std::optional<ResultsFileIdentity> resultsIdentity;

    ImageInRun at;  // the image under way, for the prompts

    // Kept for the whole run.
    ReaderCarry carry;
    std::optional<double> thetaX;  // empty until an image went through the tilt stage
    double thetaY = 0;
    ResultsReference reference;
    bool masksBuilt = false;  // by the tilt stage, or the defaults of a pre-tilted start
    LineRows lineRows{};
    PlacedLines placedLines;  // this image's, to place the last again
    WeightMatrix &lineWeight, &lowAreaWeight;
    std::optional<ParaboloidCoefficients> paraboloid;

    // Per image, allocations reused.
    HeightMatrix &heights, &tilted, &flattened;
    PlaneMatrix& planeMatrix;
    std::vector<double>& scratch;

    Pass(const RunSeams& seams, MainWindowState& s, RunGrids& grids)
        : prompter(seams.prompter),
          display(seams.display),
          settings(seams.settings),
          observers(seams.observers),
          rows(seams.rows),
          stages(seams.prompter, seams.observers),
          state(s),
          lineWeight(grids.lineWeight),
          lowAreaWeight(grids.lowAreaWeight),
          heights(grids.heights),
          tilted(grids.tilted),
          flattened(grids.flattened),
          planeMatrix(grids.planeMatrix),
          scratch(grids.scratch) {}

    template <class F>
    void tell(F&& f) {
        for (RunObserver* o : observers) f(*o);
    }
    // Settings are read when their step comes, and the observers hear what
    // was read.
    bool ticked(Switch which) {
        const bool on = settings.isTicked(which);
        tell([&](RunObserver& o) { o.switchRead(which, on); });
        return on;
    }
    HeaderLayout layout() {
        const HeaderLayout l = settings.layout();
        tell([&](RunObserver& o) { o.layoutRead(l); });
        return l;
    }

    HeightMapView mapView() {
        return {display.canvas(CanvasId::InputImage), display.canvas(CanvasId::InputImageContrast),
                display.label(LabelId::InputImageContrastMax),
                display.label(LabelId::InputImageContrastMin), prompter};
    }
    ProfileView profileView() {
        return {
            display.canvas(CanvasId::InputImage),
            prompter.overlays(),
            {&display.canvas(CanvasId::VerticalGraph1), &display.canvas(CanvasId::VerticalGraph2),
             &display.canvas(CanvasId::HorizontalGraph1), &display.canvas(CanvasId::HorizontalGraph2)}};
    }
    // A drawing whose check box is ticked, on a display that shows drawings.
    // The colour range the display chose, for this grid over its stage's own range.
    DrawnRange drawnRange(const HeightMatrix& grid, double max, double min) {
        return ChooseDrawnRange(display.colourRange(), grid, max, min, scratch);
    }

    bool draws(Switch which) { return display.showsDrawings() && ticked(which); }

    GraphGates gates() {
        return {{ticked(Switch::ShowVGOne), ticked(Switch::ShowVGTwo),
                 ticked(Switch::ShowHGOne), ticked(Switch::ShowHGTwo)}};
    }

    // A pre-tilted start has no masks yet: weight every point and put the
    // profile rows at a quarter and three quarters down.
    void defaultMasks() {
        lineWeight.reset(n, 1);
        lowAreaWeight.reset(n, 1);
        const double quarter = n / 4.0, threeQuarters = 3.0 * n / 4.0;
        lineRows = {quarter, quarter, threeQuarters, threeQuarters};
        masksBuilt = true;
    }

    // `lastAgain`: the last line was taken back from the first low area.
    void referenceLines(bool lastAgain) {
        Canvas& map = display.canvas(CanvasId::InputImage);
        // The check builds the mask of each set of lines; the lines return
        // once one passes, so the mask left is the one of the kept lines.
        SelectHorizontalLines(
            stages, at,
            [&](const std::array<float, 4>& placed) {
                for (std::size_t k = 0; k < placed.size(); ++k)
                    lineRows[k] = LineRowFromCanvas(placed[k], n, map.height());
                BuildLineWeight(lineRows, n, lineWeight);
                return CheckLineWeight(lineWeight);
            },
            placedLines, lastAgain);
    }

    void lowAreas() {
        for (;;) {
            const SelectionRectangle first = Box2(stages, at, {}, 1);
            try {
                // As for the lines, the mask left is the one of the kept
                // second area.
                Box2(
                    stages, at,
                    [&](const SelectionRectangle& second) {
                        BuildLowAreaWeight(first, second, n, lowAreaWeight);
                        return CheckLowAreaWeight(lowAreaWeight);
                    },
                    2);
                return;
            } catch (const SelectionTakenBack&) {
                // The first area taken back: both are drawn again.
            }
        }
    }

    // The tilt stage: the plane over the reference lines, taken off. Returns
    // the extremes of the lifted TiltedMatrix.
    Extremes tiltStage(const ImageInfo& info, double index) {
        Extremes extremes;
        if (ticked(Switch::PreTiltedYesNo)) {
            std::swap(heights, tilted);  // the image as read goes on unchanged
            if (!masksBuilt) defaultMasks();
            extremes = FindExtremes(tilted);
        } else {
            for (bool lastAgain = false;; lastAgain = true) {
                referenceLines(lastAgain);
                if (draws(Switch::ShowWeight)) {
                    display.setCaption("Plotting Weight Matrix");
                    PlotHeightMap(mapView(), lineWeight, n, 1, 0);
                    display.mapShows(nullptr, info.pixelSize);
                }
                try {
                    lowAreas();
                    break;
                } catch (const SelectionTakenBack&) {
                    // The last line taken back from the first low area.
                }
            }
            masksBuilt = true;
            if (draws(Switch::ShowWeight2)) {
                display.setCaption("Plotting Weight Matrix");
                PlotHeightMap(mapView(), lowAreaWeight, n, 1, 0);
                display.mapShows(nullptr, info.pixelSize);
            }
            const PlaneCoefficients plane =
                FitPlane(heights, lineWeight, "tilt plane over the reference lines");
            const TiltAngles angles = TiltAnglesOf(plane, n, info.scanSize);
            thetaX = angles.thetaX;
            thetaY = angles.thetaY;
            // The image as read is needed no more: it is tilted in place and
            // becomes the tilted grid.
            extremes = SubtractPlane(heights, plane, heights);
            std::swap(heights, tilted);
        }
        extremes = LiftToNonNegative(tilted, extremes);
        if (ticked(Switch::SaveTiltedData)) {
            WriteLevelledFile(LevelledFileName(state.input.InputBaseName, kTiltedWord, index,
                                               state.input.InputExtension),
                              tilted);
        }
        prompter.processEvents();
        if (draws(Switch::ShowTiltedGraph)) {
            display.setCaption("Plotting tilted Data");
            PlotHeightMap(mapView(), tilted, n,
                          drawnRange(tilted, extremes.maximum, extremes.minimum));
            display.mapShows(&tilted, info.pixelSize);
            display.mapDrawn(MapStage::Tilted);
        }
        display.setCaption("Image tilted");
        return extremes;
    }

    // The flatten stage: the paraboloid of the substrate's bow, taken off.
    // Returns the extremes of FlattenedMatrix.
    Extremes flattenStage(const ImageInfo& info, double index, Extremes tiltedRange) {
        Extremes extremes;
        if (ticked(Switch::PreFlattenYesNo)) {
            std::swap(tilted, flattened);
            extremes = FindExtremes(flattened);
        } else {
            display.setCaption("Fitting elliptical paraboloid");
            const ParaboloidCoefficients p = FitParaboloid(tilted, lineWeight);
            paraboloid = p;
            if (display.showsDrawings()) {
                ShowParaboloidProfiles(profileView(), tilted, p, n, lineRows, tiltedRange.maximum,
                                       tiltedRange.minimum, gates());
            }
            extremes = LowerAndFlatten(tilted, p, info.scanSize, flattened);
        }
        if (ticked(Switch::SaveFlattenData)) {
            WriteLevelledFile(LevelledFileName(state.input.InputBaseName, kFlattenWord, index,
                                               state.input.InputExtension),
                              flattened);
        }
        return extremes;
    }

    // One index: read, tilt stage, flatten stage, tower, measurements, row.
    void image(double index) {
        const std::string path =
            ImageFileName(state.input.InputBaseName, index, state.input.InputExtension);
        begin(index);
        // A missing file is offered for skipping before it is read: skipped,
        // it is recorded like any skip and replays without the file.
        const bool missing = !std::filesystem::exists(path);
        if (missing && skipped(index)) return;
        const ImageInfo info = read(path);
        if (!missing && skipped(index)) return;
        const Extremes tiltedRange = tiltStage(info, index);
        const Extremes flatRange = flattenStage(info, index, tiltedRange);
        basePlane(tiltedRange, flatRange, info.pixelSize);
        TowerMeasurements tower = towerStage(info, flatRange);
        RawMeasurements raw;
        for (;;) {
            try {
                raw = measurements(info, index, tower);
                break;
            } catch (const SelectionTakenBack&) {
                // The second tower box taken back from the roughness area.
                tower = towerStage(info, flatRange, tower);
            }
        }
        tell([](RunObserver& o) { o.beforeRow(); });
        const ResultsRow row = MakeResultsRow(raw, reference);
        if (rows) {
            rows(row);
        } else {
            // The file the run took, still under its name with its header.
            if (!resultsIdentity) resultsIdentity = ResultsFileIdentityOf(state.ResultsFileName);
            CheckResultsFileStands(state.ResultsFileName, *resultsIdentity);
            AppendResultsRow(state.ResultsFileName, row);
        }
        tell([&](RunObserver& o) { o.rowWritten(index); });
        if (index == 0) tell([&](RunObserver& o) { o.referenceSet(reference); });
        const BoxSize box{std::fabs(tower.box.xb - tower.box.xa) * info.pixelSize,
                          std::fabs(tower.box.yb - tower.box.ya) * info.pixelSize};
        for (const RowWarning& warning : CheckRow(raw, row, box))
            tell([&](RunObserver& o) { o.rowWarning(warning); });
        ResetSelectionLines(prompter.overlays());
    }

    // Shows the index and clears the canvases.
    void begin(double index) {
        at = ImageAt(params, index);
        tell([&](RunObserver& o) { o.imageBegun(index); });
        display.label(LabelId::LoopIndictor).setText(NumberText(index));
        for (CanvasId id :
             {CanvasId::InputImage, CanvasId::VerticalGraph1, CanvasId::VerticalGraph2,
              CanvasId::HorizontalGraph1, CanvasId::HorizontalGraph2})
            display.canvas(id).clear();
        prompter.processEvents();
        display.setCaption("Reading file number " + ImageIndexText(index));
    }

    // Reads the image and draws it.
    ImageInfo read(const std::string& path) {
        // The grid as read becomes the tilted grid in the tilt stage: the
        // previous image's tilted grid takes the new read, so a run holds two
        // grids of heights (tilted and flattened), not three.
        std::swap(heights, tilted);
        std::optional<ImageInfo> taken;
        if (readAhead) taken = readAhead->take(path, n, layout(), carry, heights);
        ImageInfo info = taken ? *taken : ReadImage(path, n, layout(), carry, heights);
        if (alignScanLines) {
            AlignScanLines(heights, scratch);
            SetInputRange(heights, info);
        }
        tell([&](RunObserver& o) { o.imageRead(heights); });
        prompter.processEvents();
        if (draws(Switch::ShowInputGraph)) {
            display.setCaption("Plotting Input Data");
            PlotHeightMap(mapView(), heights, n,
                          drawnRange(heights, info.inputMaximum, info.inputMinimum));
            display.mapShows(&heights, info.pixelSize);
            display.mapDrawn(MapStage::Input);
        }
        return info;
    }

    bool skipped(double index) {
        const std::string indexText = NumberText(index);
        prompter.prompt({at, {Ask::SkipImage, 0}});
        const bool skip = prompter.ask({Ask::SkipImage, {}, "Skip image?", "Select fourth area",
                                        Buttons::YesNo}) == Answer::Yes;
        tell([&](RunObserver& o) { o.skipAnswered(skip); });
        if (skip) return true;
        display.label(LabelId::LastImageAnalyzed).setText(indexText);
        return false;
    }

    // The base plane of the flattened image: profiles, PlaneMatrix, re-graph.
    void basePlane(Extremes tiltedRange, Extremes flatRange, double pixelSize) {
        prompter.processEvents();
        const PlaneCoefficients plane =
            FitPlane(flattened, lineWeight, "base plane of the flattened image");
        const DrawnRange flatDrawn =
            display.showsDrawings() ? drawnRange(flattened, flatRange.maximum, flatRange.minimum)
                                    : DrawnRange{};
        if (draws(Switch::ShowFlattenedGraph)) {
            display.setCaption("Plotting Flattened Data");
            PlotHeightMap(mapView(), flattened, n, flatDrawn);
            display.mapShows(&flattened, pixelSize);
            display.mapDrawn(MapStage::Flattened);
            display.setCaption("Image Flatten");
        }
        if (display.showsDrawings()) {
            ShowFlattenedProfiles(profileView(), flattened, plane, paraboloid, n, lineRows,
                                  tiltedRange.maximum, tiltedRange.minimum, gates());
        }
        BuildPlaneMatrix(plane, n, planeMatrix);
        display.setCaption("Re-graphing data");
        if (display.showsDrawings()) {
            ReplotHeightMap(mapView(), flattened, planeMatrix, n, flatDrawn);
            display.mapShows(&flattened, pixelSize);
            display.mapDrawn(MapStage::Regraph);
        }
    }

    struct TowerMeasurements {
        CornerPair box;
        double volume;
        TowerHeightValues heights;
    };

    // The tower, twice: for the volume, then over the tower map for the
    // heights. `heightsAgain` keeps the volume's box and asks for the second.
    TowerMeasurements towerStage(const ImageInfo& info, Extremes flatRange,
                                 std::optional<TowerMeasurements> heightsAgain = std::nullopt) {
        for (;;) {
            CornerPair box;
            double volume = 0;
            if (heightsAgain) {
                box = heightsAgain->box;
                volume = heightsAgain->volume;
                heightsAgain.reset();
            } else {
                const SelectionRectangle volumeBox =
                    Box(stages, at,
                        [this](const SelectionRectangle& r) { return CheckTowerBox(r, n); });
                box = CornersOf(volumeBox);
                display.setCaption("Calculating volume of tower");
                volume = TowerVolume(flattened, planeMatrix, volumeBox, info.pixelSize);
                if (display.showsDrawings()) {
                    PlotTowerMap(mapView(), flattened, box, n, flatRange.maximum,
                                 flatRange.maximum / 2.0);
                    display.mapDrawn(MapStage::Tower);
                }
            }

            display.setCaption("Calculating average height of tower");
            try {
                const SelectionRectangle heightsBox = Box(
                    stages, at, [this](const SelectionRectangle& r) { return CheckTowerAgain(r, n); },
                    Ask::TowerBoxAgain);
                return {box, volume,
                        TowerHeights(flattened, planeMatrix, lowAreaWeight, heightsBox)};
            } catch (const SelectionTakenBack&) {
                // The tower box taken back: its volume goes with it.
            }
        }
    }

    // Roughness and footprint, with the tower's values: the row's raw values.
    RawMeasurements measurements(const ImageInfo& info, double index,
                                 const TowerMeasurements& tower) {
        display.setCaption("Calculating RMS Roughness");
        const RoughnessPlacement roughness = RoughnessBox(
            stages, at, [this](const SelectionRectangle& r) { return CheckRoughnessArea(r, n); });
        const double rms = RmsRoughness(flattened, roughness.area);

        display.setCaption("Calculating average area");
        const Footprint footprint = MeasureFootprint(
            flattened, planeMatrix, tower.heights.aboveBase, tower.box, info.pixelSize);
        return {.index = index,
                .thetaX = thetaX,
                .thetaY = thetaY,
                .volume = tower.volume,
                .averageHeight = tower.heights.aboveBase,
                .heightFromBottom = tower.heights.aboveBottom,
                .width = footprint.width,
                .length = footprint.length,
                .rmsRoughness = rms};
    }

    RunOutcome all() {
        for (double index = params.first; params.continues(index); index += params.step) {
            try {
                image(index);
                tell([&](RunObserver& o) { o.imageEnded(index); });
            } catch (const RunStopped&) {
                throw;
            } catch (const std::bad_alloc&) {
                throw Error("Image " + NumberText(index) + ": " +
                            NotEnoughMemoryText(n, RunMemoryNeed(n)));
            } catch (const std::exception& e) {
                throw Error("Image " + NumberText(index) + ": " + e.what());
            }
        }
        display.setCaption("Done!!!");
        return {RunEnd::Completed, {}};
    }
};

BatchRun::BatchRun(RunSeams seams, MainWindowState& state, ResultsLocking locking,
                   ImageReadAhead* readAhead, const RunParameters* checked, RunGrids* grids)
    : seams_(std::move(seams)),
      state_(state),
      locking_(locking),
      readAhead_(readAhead),
      checked_(checked),
      grids_(grids) {}

BatchRun::~BatchRun() = default;

RunOutcome BatchRun::run() {
    if (running_) return {RunEnd::Refused, "A run is already in progress."};
    if (state_.ResultsFileName.empty())
        return {RunEnd::Refused, "Choose a results file with \"Save As\" before starting."};
    if (state_.InputFile.empty())
        return {RunEnd::Refused, "Choose an input file with \"Load File\" before starting."};

    RunGrids ownGrids;
    Pass pass(seams_, state_, grids_ ? *grids_ : ownGrids);
    pass.readAhead = readAhead_;
    // One run per results file, and never one that writes over its inputs.
    ResultsLock lock;
    if (checked_) {
        pass.params = *checked_;
    } else {
        const CheckedSettings settings = CheckRunSettings(seams_.settings.settingsText());
        if (settings.refusal) return {RunEnd::Refused, *settings.refusal};
        pass.params = settings.parameters;
        try {
            CheckResultsIsNoInput(state_.ResultsFileName, {}, state_.input, pass.params);
        } catch (const Error& e) {
            return {RunEnd::Refused, e.what()};
        }
    }
    pass.n = pass.params.N;
    pass.reference = state_.reference;
    try {
        CheckEnoughMemory(pass.n, RunMemoryNeed(pass.n), AvailableMemory());
    } catch (const Error& e) {
        return {RunEnd::Refused, e.what()};
    }
    pass.alignScanLines = seams_.settings.isTicked(Switch::AlignScanLines);
    try {
        if (locking_ == ResultsLocking::ForTheRun) {
            lock = ResultsLock(state_.ResultsFileName);
            pass.resultsIdentity = ResultsFileIdentityOf(state_.ResultsFileName);
        }
    } catch (const Error& e) {
        return {RunEnd::Refused, e.what()};
    }

    running_ = true;
    struct Idle {
        bool& flag;
        ~Idle() { flag = false; }
    } idle{running_};

    RunOutcome outcome;
    try {
        const Canvas& map = seams_.display.canvas(CanvasId::InputImage);
        const RunStart start{pass.params, seams_.settings, {map.width(), map.height()}};
        pass.tell([&](RunObserver& o) { o.runBegun(start); });
        outcome = pass.all();
    } catch (const RunStopped&) {
        outcome = {RunEnd::Stopped, "The run was stopped."};
    } catch (const std::bad_alloc&) {
        outcome = {RunEnd::Failed, NotEnoughMemoryText(pass.n, RunMemoryNeed(pass.n))};
    } catch (const std::exception& e) {
        outcome = {RunEnd::Failed, e.what()};
    }
    pass.tell([&](RunObserver& o) { o.runEnded(outcome); });
    return outcome;
}

}  // namespace tower
