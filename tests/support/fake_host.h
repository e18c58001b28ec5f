#pragma once

// A scripted host for tests, every seam of a run in one: as the prompter
// every wait plays the next scripted gesture through the real mouse handlers
// and every message box is answered by a rule; as the display, settings
// source and observer everything the run shows is logged in order.

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/batch_run.h"
#include "app/main_window_state.h"
#include "core/error.h"
#include "display/selection.h"
#include "support/recording_canvas.h"

namespace tower::test {

// One step of a gesture on the map.
struct MouseEvent {
    enum Kind { Press, Move, Release } kind;
    float x = 0, y = 0;
};
// The events of one drag or click (tower::Gesture is what a kept selection stores).
using MouseGesture = std::vector<MouseEvent>;

inline MouseGesture Drag(float x1, float y1, float x2, float y2) {
    return {{MouseEvent::Press, x1, y1}, {MouseEvent::Move, x2, y2}, {MouseEvent::Release, x2, y2}};
}
inline MouseGesture Click(float x, float y) {
    return {{MouseEvent::Press, x, y}, {MouseEvent::Release, x, y}};
}

class FakeHost : public Prompter,
                 public RunDisplay,
                 public SettingsSource,
                 public RunObserver {
public:
    explicit FakeHost(MainWindowState& state, double mapSide = 257)
        : state_(state),
          map_(mapSide, mapSide),
          bar_(33, mapSide),
          graphs_{RecordingCanvas(321, 113), RecordingCanvas(321, 113), RecordingCanvas(321, 113),
                  RecordingCanvas(321, 113)} {
        ticked_[Switch::ShowInputGraph] = true;
        ticked_[Switch::ShowFlattenedGraph] = true;
        for (Switch s :
             {Switch::ShowVGOne, Switch::ShowVGTwo, Switch::ShowHGOne, Switch::ShowHGTwo})
            ticked_[s] = true;
    }

    // --- script
    // Gestures played by the waits, in order. A wait with none left fails.
    std::deque<MouseGesture> gestures;
    // Runs inside the wait before its gesture (e.g. tick a box, throw RunStopped);
    // keyed by the number of the wait (0-based).
    std::map<int, std::function<void()>> duringWait;
    // Answers by prompt text; otherwise No to "Skip image?", Yes to every other
    // Yes/No, OK to every OK/Cancel.
    std::map<std::string, std::deque<Answer>> answers;
    std::deque<std::optional<std::string>> corners;  // for chooseCorner; default "Top Right"
    SettingsText settings;
    HeaderLayout headerLayout = HeaderLayout::PicoScan419;
    std::map<Switch, bool> ticked_;

    // --- log: "caption: ...", "ask: text | title", "refuse: ...", "wait", "corner"
    std::vector<std::string> log;
    int waits = 0;
    std::vector<Ask> questions;       // the kind of every question, in order
    std::vector<KeptSelection> kept;  // every selection the run kept, in order
    std::vector<Prompt> prompts;      // every prompt for the status line, in order
    std::vector<double> images;       // every index the run reached, in order
    // Runs when the run sets this caption, e.g. "Reading file number 001":
    // the point between two images where a file can vanish or a disk fill.
    std::map<std::string, std::function<void()>> onCaption;

    // A run through this host alone, and with more observers (a recorder).
    RunSeams seams(std::vector<RunObserver*> more = {}) {
        more.insert(more.begin(), this);
        return {*this, *this, *this, std::move(more)};
    }

    void tick(Switch s, bool on) { ticked_[s] = on; }
    RecordingCanvas& mapCanvas() { return map_; }
    OverlaySet& overlaySet() { return overlays_; }
    RecordingLabel& labelOf(LabelId id) { return labels_[id]; }

    // Plays one gesture through the handlers, as the window would.
    void play(const MouseGesture& g) {
        for (const MouseEvent& e : g) {
            switch (e.kind) {
                case MouseEvent::Press:
                    SelectionMouseDown(state_.selection, overlays_, e.x, e.y);
                    break;
                case MouseEvent::Move:
                    SelectionMouseMove(state_.selection, overlays_, e.x, e.y);
                    break;
                case MouseEvent::Release:
                    SelectionMouseUp(state_.selection, map_, overlays_);
                    break;
            }
        }
    }

    // --- Prompter
    void processEvents() override {}
    SelectionState& selection() override { return state_.selection; }
    LineOverlays& overlays() override { return overlays_; }
    Answer ask(const Question& q) override {
        log.push_back("ask: " + std::string(q.text) + " | " + std::string(q.title));
        questions.push_back(q.kind);
        auto it = answers.find(std::string(q.text));
        if (it != answers.end() && !it->second.empty()) {
            Answer a = it->second.front();
            it->second.pop_front();
            return a;
        }
        if (q.buttons == Buttons::YesNo) return q.kind == Ask::SkipImage ? Answer::No : Answer::Yes;
        return Answer::Ok;
    }
    void prompt(const Prompt& p) override { prompts.push_back(p); }
    void waitForMouseRelease() override {
        log.push_back("wait");
        const int n = waits++;
        if (auto it = duringWait.find(n); it != duringWait.end()) it->second();
        while (!state_.selection.MouseReleased) {
            if (gestures.empty())
                throw Error("test script: no gesture left for wait " + std::to_string(n));
            MouseGesture g = gestures.front();
            gestures.pop_front();
            play(g);
        }
    }
    std::optional<std::string> chooseCorner() override {
        log.push_back("corner");
        if (corners.empty()) return "Top Right";
        auto c = corners.front();
        corners.pop_front();
        return c;
    }
    void refuseSelection(std::string_view reason) override {
        log.push_back("refuse: " + std::string(reason));
    }

    // --- RunDisplay
    bool showsDrawings() const override { return true; }
    void setCaption(std::string_view text) override {
        log.push_back("caption: " + std::string(text));
        if (auto it = onCaption.find(std::string(text)); it != onCaption.end()) it->second();
    }
    void mapShows(const HeightMatrix*, double) override {}
    Canvas& canvas(CanvasId id) override {
        switch (id) {
            case CanvasId::InputImage:
                return map_;
            case CanvasId::InputImageContrast:
                return bar_;
            case CanvasId::VerticalGraph1:
                return graphs_[0];
            case CanvasId::VerticalGraph2:
                return graphs_[1];
            case CanvasId::HorizontalGraph1:
                return graphs_[2];
            case CanvasId::HorizontalGraph2:
                return graphs_[3];
        }
        return map_;
    }
    TextLabel& label(LabelId id) override { return labels_[id]; }

    // --- SettingsSource
    SettingsText settingsText() const override { return settings; }
    HeaderLayout layout() const override { return headerLayout; }
    bool isTicked(Switch which) const override {
        auto it = ticked_.find(which);
        return it != ticked_.end() && it->second;
    }

    // --- RunObserver
    void imageBegun(double index) override { images.push_back(index); }
    void selectionKept(const KeptSelection& k) override { kept.push_back(k); }

private:
    MainWindowState& state_;
    RecordingCanvas map_;
    RecordingCanvas bar_;
    RecordingCanvas graphs_[4];
    OverlaySet overlays_;
    std::map<LabelId, RecordingLabel> labels_;
};

}  // namespace tower::test
