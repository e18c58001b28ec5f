#include "app/batch_run.h"

#include <exception>
#include <optional>
#include <utility>

#include "app/selection_checks.h"
#include "core/error.h"
#include "core/number_text.h"
#include "display/height_map.h"
#include "display/profiles.h"
#include "display/selection.h"
#include "io/image_reader.h"
#include "io/levelled_file.h"
#include "io/results_file.h"
#include "io/session_file.h"
#include "levelling/extremes.h"
#include "levelling/paraboloid.h"
#include "levelling/plane_fit.h"
#include "levelling/plane_matrix.h"
#include "levelling/tilt.h"
#include "levelling/weight_masks.h"
#include "measure/footprint.h"
#include "measure/roughness.h"
#include "measure/tower_heights.h"
#include "measure/tower_volume.h"

namespace tower {

namespace {

SessionDrag DragOf(const SelectionState& s) {
    return {s.StartX, s.StartY, s.EndX, static_cast<double>(s.EndY)};
}

}  // namespace

std::string SessionFileNameFor(const std::string& resultsFileName) {
    // Drop the extension of the file name only, not a dot in a folder name.
    const std::size_t slash = resultsFileName.find_last_of("/\\");
    const std::size_t dot = resultsFileName.find_last_of('.');
    const bool hasExtension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    return (hasExtension ? resultsFileName.substr(0, dot) : resultsFileName) + ".session.json";
}

// One run from "Start Fitting" to its end: the values that persist from image
// to image and the grids reused for every image.
struct BatchRun::Pass {
    RunHost& host;
    MainWindowState& state;
    const BatchRunOptions& options;
    RunParameters params;
    int n = 0;

    // Kept for the whole run.
    ReaderCarry carry;
    std::optional<double> thetaX;  // empty until an image went through the tilt stage
    double thetaY = 0;
    ResultsReference reference;
    bool masksBuilt = false;  // by the tilt stage, or the defaults of a pre-tilted start
    LineRows lineRows{};
    WeightMatrix lineWeight, lowAreaWeight;
    std::optional<ParaboloidCoefficients> paraboloid;

    // Per image, allocations reused.
    HeightMatrix heights, tilted, model, flattened;
    PlaneMatrix planeMatrix;

    // The record of the run.
    Session session;
    std::string sessionPath;
    StageSwitches recordedSwitches;  // the switch values the record last stated
    SessionImage* entry = nullptr;   // the image being recorded

    Pass(RunHost& h, MainWindowState& s, const BatchRunOptions& o)
        : host(h), state(s), options(o) {}

    HeightMapView mapView() {
        return {host.canvas(CanvasId::InputImage), host.canvas(CanvasId::InputImageContrast),
                host.label(LabelId::InputImageContrastMax),
                host.label(LabelId::InputImageContrastMin), host};
    }
    ProfileView profileView() {
        return {
            host.canvas(CanvasId::InputImage),
            host.overlays(),
            {&host.canvas(CanvasId::VerticalGraph1), &host.canvas(CanvasId::VerticalGraph2),
             &host.canvas(CanvasId::HorizontalGraph1), &host.canvas(CanvasId::HorizontalGraph2)}};
    }
    // A drawing whose check box is ticked, on a host that shows drawings.
    bool draws(Switch which) const { return host.showsDrawings() && host.isTicked(which); }

    GraphGates gates() const {
        return {{host.isTicked(Switch::ShowVGOne), host.isTicked(Switch::ShowVGTwo),
                 host.isTicked(Switch::ShowHGOne), host.isTicked(Switch::ShowHGTwo)}};
    }

    // Reads a stage switch when its step comes, noting a change in the record.
    bool stageSwitch(Switch which, std::optional<bool> StageSwitches::*field) {
        const bool ticked = host.isTicked(which);
        if (recordedSwitches.*field != ticked) {
            recordedSwitches.*field = ticked;
            if (entry) entry->settings.*field = ticked;
        }
        return ticked;
    }

    void startRecord() {
        SessionSettings& s = session.settings;
        const SettingsText text = host.settingsText();
        s.ImageResolution = text.ImageResolution;
        s.IndexStart = text.IndexStart;
        s.IndexEnd = text.IndexEnd;
        s.IndexStep = text.IndexStep;
        s.layout = host.layout();
        s.switches = {host.isTicked(Switch::PreTiltedYesNo), host.isTicked(Switch::PreFlattenYesNo),
                      host.isTicked(Switch::SaveTiltedData),
                      host.isTicked(Switch::SaveFlattenData)};
        recordedSwitches = s.switches;
        session.input = state.InputFile;
        session.results = state.ResultsFileName;
        Canvas& map = host.canvas(CanvasId::InputImage);
        session.canvas = {map.width(), map.height()};
        sessionPath = SessionFileNameFor(state.ResultsFileName);
        saveRecord();
    }

    void saveRecord() {
        if (options.recordSession) WriteSession(sessionPath, session);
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

    void referenceLines() {
        Canvas& map = host.canvas(CanvasId::InputImage);
        host.setStatus("Image " + NumberText(entry->index) + " — place the four reference lines");
        // The check builds the mask of each set of lines; the lines return
        // once one passes, so the mask left is the one of the kept lines.
        const std::array<float, 4> rows =
            SelectHorizontalLines(host, [&](const std::array<float, 4>& placed) {
                for (std::size_t k = 0; k < placed.size(); ++k)
                    lineRows[k] = LineRowFromCanvas(placed[k], n, map.height());
                BuildLineWeight(lineRows, n, lineWeight);
                return CheckLineWeight(lineWeight);
            });
        entry->lines = {rows[0], rows[1], rows[2], rows[3]};
    }

    void lowAreas() {
        host.setStatus("Image " + NumberText(entry->index) + " — draw the first low area");
        const SelectionRectangle first = Box2(host, {}, 1);
        const SessionDrag firstDrag = DragOf(state.selection);
        host.setStatus("Image " + NumberText(entry->index) + " — draw the second low area");
        // As for the lines, the mask left is the one of the kept second area.
        Box2(
            host,
            [&](const SelectionRectangle& second) {
                BuildLowAreaWeight(first, second, n, lowAreaWeight);
                return CheckLowAreaWeight(lowAreaWeight);
            },
            2);
        entry->lowAreas = {firstDrag, DragOf(state.selection)};
    }

    // Steps 11 to 24. Returns the extremes of the lifted TiltedMatrix.
    Extremes tiltStage(const ImageInfo& info, double index) {
        Extremes extremes;
        if (stageSwitch(Switch::PreTiltedYesNo, &StageSwitches::PreTiltedYesNo)) {
            std::swap(heights, tilted);  // the image as read goes on unchanged
            if (!masksBuilt) defaultMasks();
            extremes = FindExtremes(tilted);
        } else {
            referenceLines();
            if (draws(Switch::ShowWeight)) {
                host.setCaption("Plotting Weight Matrix");
                PlotHeightMap(mapView(), lineWeight, n, 1, 0);
            }
            lowAreas();
            masksBuilt = true;
            if (draws(Switch::ShowWeight2)) {
                host.setCaption("Plotting Weight Matrix");
                PlotHeightMap(mapView(), lowAreaWeight, n, 1, 0);
            }
            const PlaneCoefficients plane =
                FitPlane(heights, lineWeight, "tilt plane over the reference lines");
            const TiltAngles angles = TiltAnglesOf(plane, n, info.scanSize);
            thetaX = angles.thetaX;
            thetaY = angles.thetaY;
            extremes = SubtractPlane(heights, plane, tilted);
        }
        extremes = LiftToNonNegative(tilted, extremes);
        if (stageSwitch(Switch::SaveTiltedData, &StageSwitches::SaveTiltedData)) {
            WriteLevelledFile(LevelledFileName(state.input.InputBaseName, kTiltedWord, index,
                                               state.input.InputExtension),
                              tilted);
        }
        host.processEvents();
        if (draws(Switch::ShowTiltedGraph)) {
            host.setCaption("Plotting tilted Data");
            PlotHeightMap(mapView(), tilted, n, extremes.maximum, extremes.minimum);
        }
        host.setCaption("Image tilted");
        return extremes;
    }

    // Steps 25 to 29. Returns the extremes of FlattenedMatrix.
    Extremes flattenStage(const ImageInfo& info, double index, Extremes tiltedRange) {
        Extremes extremes;
        if (stageSwitch(Switch::PreFlattenYesNo, &StageSwitches::PreFlattenYesNo)) {
            std::swap(tilted, flattened);
            extremes = FindExtremes(flattened);
        } else {
            host.setCaption("Fitting elliptical paraboloid");
            const ParaboloidCoefficients p = FitParaboloid(tilted, lineWeight);
            paraboloid = p;
            if (host.showsDrawings()) {
                ShowParaboloidProfiles(profileView(), tilted, p, n, lineRows, tiltedRange.maximum,
                                       tiltedRange.minimum, gates());
            }
            extremes = LowerAndFlatten(tilted, p, info.scanSize, model, flattened);
        }
        if (stageSwitch(Switch::SaveFlattenData, &StageSwitches::SaveFlattenData)) {
            WriteLevelledFile(LevelledFileName(state.input.InputBaseName, kFlattenWord, index,
                                               state.input.InputExtension),
                              flattened);
        }
        return extremes;
    }

    // Steps 3 to 43 for one index.
    void image(double index) {
        session.images.emplace_back().index = index;
        entry = &session.images.back();
        const std::string indexText = NumberText(index);

        host.beginImage(index);
        host.label(LabelId::LoopIndictor).setText(indexText);
        for (CanvasId id :
             {CanvasId::InputImage, CanvasId::VerticalGraph1, CanvasId::VerticalGraph2,
              CanvasId::HorizontalGraph1, CanvasId::HorizontalGraph2})
            host.canvas(id).clear();
        const std::string path =
            ImageFileName(state.input.InputBaseName, index, state.input.InputExtension);
        host.processEvents();
        host.setCaption("Reading file number " + ImageIndexText(index));
        const ImageInfo info = ReadImage(path, n, host.layout(), carry, heights);
        host.processEvents();
        if (draws(Switch::ShowInputGraph)) {
            host.setCaption("Plotting Input Data");
            PlotHeightMap(mapView(), heights, n, info.inputMaximum, info.inputMinimum);
        }

        host.setStatus("Image " + indexText + " — skip it?");
        if (host.ask({Ask::SkipImage, {}, "Skip image?", "Select fourth area", Buttons::YesNo}) ==
            Answer::Yes) {
            entry->skip = true;
            return;
        }
        host.label(LabelId::LastImageAnalyzed).setText(indexText);

        const Extremes tiltedRange = tiltStage(info, index);
        const Extremes flatRange = flattenStage(info, index, tiltedRange);

        host.processEvents();
        const PlaneCoefficients basePlane =
            FitPlane(flattened, lineWeight, "base plane of the flattened image");
        if (draws(Switch::ShowFlattenedGraph)) {
            host.setCaption("Plotting Flattened Data");
            PlotHeightMap(mapView(), flattened, n, flatRange.maximum, flatRange.minimum);
            host.setCaption("Image Flatten");
        }
        if (host.showsDrawings()) {
            ShowFlattenedProfiles(profileView(), flattened, basePlane, paraboloid, n, lineRows,
                                  tiltedRange.maximum, tiltedRange.minimum, gates());
        }
        BuildPlaneMatrix(basePlane, n, planeMatrix);
        host.setCaption("Re-graphing data");
        if (host.showsDrawings())
            ReplotHeightMap(mapView(), flattened, planeMatrix, n, flatRange.maximum,
                            flatRange.minimum);

        // The tower, twice: for the volume, then over the tower map for the heights.
        host.setStatus("Image " + indexText + " — draw the tower box");
        const SelectionRectangle towerBox =
            Box(host, [this](const SelectionRectangle& r) { return CheckInsideGrid(r, n); });
        entry->tower = DragOf(state.selection);
        const CornerPair tower = CornersOf(towerBox);
        host.setCaption("Calculating volume of tower");
        const double volume = TowerVolume(flattened, planeMatrix, towerBox, info.pixelSize);
        if (host.showsDrawings())
            PlotTowerMap(mapView(), flattened, tower, n, flatRange.maximum,
                         flatRange.maximum / 2.0);

        host.setCaption("Calculating average height of tower");
        host.setStatus("Image " + indexText + " — draw the tower box again");
        const SelectionRectangle heightsBox = Box(
            host, [this](const SelectionRectangle& r) { return CheckTowerAgain(r, n); },
            Ask::TowerBoxAgain);
        entry->towerAgain = DragOf(state.selection);
        const TowerHeightValues towerHeights =
            TowerHeights(flattened, planeMatrix, lowAreaWeight, heightsBox);

        host.setCaption("Calculating RMS Roughness");
        host.setStatus("Image " + indexText + " — select the roughness area");
        const RoughnessPlacement roughness = RoughnessBox(
            host, index, [this](const SelectionRectangle& r) { return CheckRoughnessArea(r, n); });
        if (index == 0) {
            entry->roughness = DragOf(state.selection);
            entry->corner = roughness.corner;
        } else {
            entry->roughnessClick = {state.selection.EndX,
                                     static_cast<double>(state.selection.EndY)};
        }
        const double rms = RmsRoughness(flattened, roughness.area);

        host.setCaption("Calculating average area");
        const Footprint footprint =
            MeasureFootprint(flattened, planeMatrix, towerHeights.aboveBase, tower, info.pixelSize);

        const RawMeasurements raw{.index = index,
                                  .thetaX = thetaX,
                                  .thetaY = thetaY,
                                  .volume = volume,
                                  .averageHeight = towerHeights.aboveBase,
                                  .heightFromBottom = towerHeights.aboveBottom,
                                  .width = footprint.width,
                                  .length = footprint.length,
                                  .rmsRoughness = rms};
        AppendResultsRow(state.ResultsFileName, MakeResultsRow(raw, reference));
        ResetSelectionLines(host.overlays());
    }

    // Forgets the unfinished image and rewrites the record without it. The
    // failure under way matters more than one of the record, so that one is
    // dropped.
    void dropUnfinished() {
        if (entry) session.images.pop_back();
        entry = nullptr;
        try {
            saveRecord();
        } catch (const std::exception&) {
        }
    }

    RunOutcome all() {
        startRecord();
        for (double index = params.first; params.continues(index); index += params.step) {
            const std::string prefix = "Image " + NumberText(index) + ": ";
            try {
                image(index);
                entry = nullptr;
                saveRecord();
            } catch (const RunStopped&) {
                dropUnfinished();
                throw;
            } catch (const std::exception& e) {
                dropUnfinished();
                throw Error(prefix + e.what());
            }
        }
        host.setCaption("Done!!!");
        return {RunEnd::Completed, {}};
    }
};

BatchRun::BatchRun(RunHost& host, MainWindowState& state, BatchRunOptions options)
    : host_(host), state_(state), options_(options) {}

BatchRun::~BatchRun() = default;

RunOutcome BatchRun::run() {
    if (running_) return {RunEnd::Refused, "A run is already in progress."};
    if (state_.ResultsFileName.empty())
        return {RunEnd::Refused, "Choose a results file with \"Save As\" before starting."};
    if (state_.InputFile.empty())
        return {RunEnd::Refused, "Choose an input file with \"Load File\" before starting."};

    Pass pass(host_, state_, options_);
    const CheckedSettings settings = CheckRunSettings(host_.settingsText());
    if (settings.refusal) return {RunEnd::Refused, *settings.refusal};
    pass.params = settings.parameters;
    pass.n = pass.params.N;

    running_ = true;
    struct Idle {
        bool& flag;
        ~Idle() { flag = false; }
    } idle{running_};

    host_.beginRun(pass.params);
    RunOutcome outcome;
    try {
        outcome = pass.all();
    } catch (const RunStopped&) {
        outcome = {RunEnd::Stopped, "The run was stopped."};
    } catch (const std::exception& e) {
        outcome = {RunEnd::Failed, e.what()};
    }
    host_.endRun(outcome);
    return outcome;
}

}  // namespace tower
