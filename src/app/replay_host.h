#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/batch_run.h"
#include "app/main_window_state.h"
#include "app/replay_plan.h"
#include "app/run_display.h"
#include "app/run_observer.h"
#include "app/settings_source.h"
#include "io/session_file.h"

namespace tower {

// Runs one recorded run of a session without a window. When the run reaches an image,
// the host takes that image's recorded gestures into one queue per kind of
// selection; each selection question takes the next gesture of its kind, and
// the following wait plays it as a press, a move and a release through the
// same mouse handlers the window uses. Every confirmation is answered Yes;
// "skip" and the reference corner come from the session. A selection the
// session lacks, or one the run refuses, is an Error naming the session field
// (the run adds the index). A recorded run that ended before its range did
// (stopped, failed, or cut off) ends at the first index it has no entry for,
// as a stop.
class ReplayHost final : public Prompter, public SettingsSource, public RunObserver {
public:
    // `map` is the height-map canvas, as large as the session's canvas.
    // `draw` ticks the window's default drawing switches; without it the run
    // draws nothing, since no one would see it.
    ReplayHost(const SessionRun& run, MainWindowState& state, Canvas& map, bool draw);

    // What the run shows: the map when drawing, nothing else.
    RunDisplay& display() { return display_; }

    // True once the run was ended because the record ends there.
    bool recordEnded() const { return recordEnded_; }

    // Called when an image's drawing is complete: when the image has ended
    // (a failure there names that image) and, for an image a failure or a
    // stop cut short, from finish().
    std::function<void(double index)> onImageDrawn;
    // Reports an image cut short to onImageDrawn once the run has ended.
    void finish();
    // Called when the map holds a stage's whole drawing; when set, the
    // tilted map is drawn too.
    std::function<void(double index, MapStage stage)> onMapDrawn;
    // Sees every warning about a row the run wrote.
    std::function<void(const RowWarning&)> onWarning;

    // Prompter
    void processEvents() override {}
    SelectionState& selection() override { return state_.selection; }
    LineOverlays& overlays() override { return overlays_; }
    Answer ask(const Question& question) override;
    void waitForMouseRelease() override;
    std::optional<std::string> chooseCorner() override;
    void refuseSelection(std::string_view reason) override;

    // SettingsSource
    SettingsText settingsText() const override;
    HeaderLayout layout() const override { return layout_; }
    bool isTicked(Switch which) const override;

    // RunObserver
    void imageBegun(double index) override;
    void imageEnded(double index) override;
    void rowWarning(const RowWarning& warning) override {
        if (onWarning) onWarning(warning);
    }

private:
    // The map when drawing, blank canvases and dropped labels besides.
    class Display final : public NullDisplay {
    public:
        Display(ReplayHost& host, Canvas& map, bool draw)
            : NullDisplay(map.width(), map.height()), host_(host), map_(map), draw_(draw) {}
        bool showsDrawings() const override { return draw_; }
        Canvas& canvas(CanvasId id) override {
            return id == CanvasId::InputImage ? map_ : NullDisplay::canvas(id);
        }
        void mapDrawn(MapStage stage) override {
            if (host_.onMapDrawn && host_.index_) host_.onMapDrawn(*host_.index_, stage);
        }

    private:
        ReplayHost& host_;
        Canvas& map_;
        bool draw_;
    };

    void drag(const Gesture& points);

    const SessionRun& run_;
    MainWindowState& state_;
    Canvas& map_;
    bool draw_;
    Display display_;
    OverlaySet overlays_;
    StageSwitches switches_;
    HeaderLayout layout_;
    bool recordEnded_ = false;

    std::optional<double> index_;  // the image the run is at
    std::size_t next_ = 0;         // the next session entry
    const SessionImage* image_ = nullptr;
    std::map<Ask, std::deque<Gesture>> queues_;  // the image's gestures by kind
    std::optional<Gesture> pending_;             // what the next wait plays
    std::string_view field_;                     // the field of the last gesture taken
};

// Where a replay draws. `draw` ticks the window's default drawing switches;
// without it the run draws nothing, since no one would see it. `mapFor` gives
// the height-map canvas of a run, of the size the run recorded (a canvas that
// draws nothing when empty); onImageDrawn sees each image once its drawing is
// complete; onMapDrawn sees the map of every stage that ran (the tilted one
// drawn for it).
struct ReplayDrawing {
    bool draw = false;
    std::function<Canvas&(double width, double height)> mapFor;
    std::function<void(double index)> onImageDrawn;
    std::function<void(double index, MapStage stage)> onMapDrawn;
    // Sees every warning about a row the replay wrote (CheckRow).
    std::function<void(const RowWarning&)> onWarning;
};

struct ReplayResult {
    RunOutcome outcome;
    std::string resultsFile;  // where the rows went
    long rows = 0;            // rows appended to it, counted when the replay completed
};

// The whole headless replay: builds a new results file (the header, as "Save
// As" writes it, then the rows) from every run of the session in order, each
// from the state it took over and with the input it recorded (relative paths
// are taken from the session's folder). `results` overrides the session's
// results file. A run recorded as ending before its first image is passed
// over, as it wrote nothing. The new file replaces the results file only once
// every run went as far as its record: a replay that fails, is stopped or dies leaves
// the old file byte for byte, and its message says so. An existing results
// file is replaced only when it is a results file and no other session's
// record lies beside it. What fails after the plan (an unwritable results
// file, a session rule broken, a run) is a Failed outcome; an input or
// results name the plan cannot resolve is an Error. Every run of the replay
// fills the same grids: `grids` when given (kept by a caller that replays
// again), else the replay's own.
ReplayResult ReplaySession(const Session& session, const std::string& sessionPath,
                           const std::optional<std::string>& results,
                           const ReplayDrawing& drawing = {}, RunGrids* grids = nullptr);

// The same for a session already resolved (PlanReplay), whose session
// outlives the call.
ReplayResult ReplaySession(const ReplayPlan& plan, const ReplayDrawing& drawing = {},
                           RunGrids* grids = nullptr);

}  // namespace tower
