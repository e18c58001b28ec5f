#include "app/replay_host.h"

#include <filesystem>

#include "app/run_settings.h"
#include "core/error.h"
#include "core/leading_number.h"
#include "core/number_text.h"
#include "display/selection.h"
#include "io/results_file.h"

namespace tower {

// The loop indicator tells the host which image the run has reached.
class ReplayHost::IndexLabel final : public TextLabel {
public:
    explicit IndexLabel(ReplayHost& host) : host_(host) {}
    void setText(std::string_view text) override { host_.startImage(LeadingNumber(text)); }

private:
    ReplayHost& host_;
};

namespace {

class IgnoredLabel final : public TextLabel {
public:
    void setText(std::string_view) override {}
};

std::string Resolve(const std::string& path, const std::filesystem::path& folder) {
    const std::filesystem::path p(path);
    return p.is_absolute() ? path : (folder / p).string();
}

}  // namespace

ReplayHost::ReplayHost(const Session& session, MainWindowState& state, Canvas& map, bool draw)
    : session_(session),
      state_(state),
      map_(map),
      draw_(draw),
      bar_(33, map.height()),
      graph_(321, 113),
      switches_(session.settings.switches) {
    labels_[LabelId::LoopIndictor] = std::make_unique<IndexLabel>(*this);
    for (LabelId id : {LabelId::LastImageAnalyzed, LabelId::InputImageContrastMax,
                       LabelId::InputImageContrastMin})
        labels_[id] = std::make_unique<IgnoredLabel>();
}

void ReplayHost::startImage(double index) {
    if (loopIndex_ && onImageDrawn) onImageDrawn(*loopIndex_);
    loopIndex_ = index;
    image_ = nullptr;
}

void ReplayHost::finish() {
    if (loopIndex_ && onImageDrawn) onImageDrawn(*loopIndex_);
    loopIndex_.reset();
}

const SessionImage& ReplayHost::current() const {
    if (!image_) throw Error("the run asked for a selection before \"Skip image?\"");
    return *image_;
}

void ReplayHost::missing(const std::string& field) const {
    throw Error("the session field \"" + field + "\" is missing");
}

void ReplayHost::drag(const std::array<double, 4>& p) {
    SelectionState& s = state_.selection;
    SelectionMouseDown(s, overlays_, static_cast<float>(p[0]), static_cast<float>(p[1]));
    SelectionMouseMove(s, overlays_, static_cast<float>(p[2]), static_cast<float>(p[3]));
    SelectionMouseUp(s, map_, overlays_);
}

Answer ReplayHost::ask(std::string_view text, std::string_view, Buttons buttons) {
    if (text == "Skip image?") {
        if (next_ >= session_.images.size())
            throw Error("the session records no more images (it holds " +
                        std::to_string(session_.images.size()) + ")");
        const SessionImage& entry = session_.images[next_];
        // Compared as the loop indicator shows them: that text is all the host
        // learns of the run's index.
        if (!loopIndex_ || NumberText(entry.index) != NumberText(*loopIndex_))
            throw Error("the session's next entry is image " + NumberText(entry.index));
        ++next_;
        image_ = &entry;
        lowAreas_ = towers_ = 0;
        // Switches changed by this image hold from here on.
        const StageSwitches& changed = entry.settings;
        for (auto field : {&StageSwitches::PreTiltedYesNo, &StageSwitches::PreFlattenYesNo,
                           &StageSwitches::SaveTiltedData, &StageSwitches::SaveFlattenData})
            if (changed.*field) switches_.*field = changed.*field;
        return entry.skip ? Answer::Yes : Answer::No;
    }
    if (buttons == Buttons::YesNo) return Answer::Yes;  // every confirmation
    if (buttons != Buttons::OkCancel) return Answer::Ok;

    const SessionImage& entry = current();
    for (std::size_t k = 0; k < kLinePrompts.size(); ++k) {
        if (text != kLinePrompts[k]) continue;
        field_ = "lines";
        if (!entry.lines) missing(field_);
        const double y = (*entry.lines)[k];
        gesture_ = [this, y] { drag({0, y, 0, y}); };
        return Answer::Ok;
    }
    const std::array<double, 4>* points = nullptr;
    if (text == kLowAreaPrompt) {
        field_ = "lowAreas";
        if (!entry.lowAreas) missing(field_);
        points = &(*entry.lowAreas)[lowAreas_++ % 2];
    } else if (text == kTowerPrompt) {
        const bool again = towers_++ > 0;
        field_ = again ? "towerAgain" : "tower";
        const auto& drag = again ? entry.towerAgain : entry.tower;
        if (!drag) missing(field_);
        points = &*drag;
    } else if (text == kRoughnessPrompt) {
        field_ = "roughness";
        if (!entry.roughness) missing(field_);
        points = &*entry.roughness;
    } else if (text == RoughnessClickPrompt(state_.selection.CornerChoice)) {
        field_ = "roughnessClick";
        if (!entry.roughnessClick) missing(field_);
        const double x = (*entry.roughnessClick)[0], y = (*entry.roughnessClick)[1];
        gesture_ = [this, x, y] { drag({x, y, x, y}); };
        return Answer::Ok;
    } else {
        throw Error("a replay cannot answer the prompt \"" + std::string(text) + "\"");
    }
    const std::array<double, 4> p = *points;
    gesture_ = [this, p] { drag(p); };
    return Answer::Ok;
}

void ReplayHost::waitForMouseRelease() {
    // A wait that follows a refused selection has no prompt of its own; the
    // refusal has thrown before it, so every wait here has its gesture.
    if (!gesture_) throw Error("the run waited for a selection the session cannot supply");
    auto gesture = std::move(gesture_);
    gesture_ = nullptr;
    gesture();
}

std::optional<std::string> ReplayHost::chooseCorner() {
    return current().corner;
}

void ReplayHost::refuseSelection(std::string_view reason) {
    throw Error("the session field \"" + field_ +
                "\" holds a selection the run cannot use: " + std::string(reason));
}

Canvas& ReplayHost::canvas(CanvasId id) {
    switch (id) {
        case CanvasId::InputImage:
            return map_;
        case CanvasId::InputImageContrast:
            return bar_;
        default:
            return graph_;
    }
}

TextLabel& ReplayHost::label(LabelId id) {
    return *labels_.at(id);
}

SettingsText ReplayHost::settingsText() const {
    const SessionSettings& s = session_.settings;
    return {s.ImageResolution, s.IndexStart, s.IndexEnd, s.IndexStep};
}

bool ReplayHost::isTicked(Switch which) const {
    switch (which) {
        case Switch::PreTiltedYesNo:
            return switches_.PreTiltedYesNo.value_or(false);
        case Switch::PreFlattenYesNo:
            return switches_.PreFlattenYesNo.value_or(false);
        case Switch::SaveTiltedData:
            return switches_.SaveTiltedData.value_or(false);
        case Switch::SaveFlattenData:
            return switches_.SaveFlattenData.value_or(false);
        case Switch::ShowInputGraph:
        case Switch::ShowFlattenedGraph:
        case Switch::ShowVGOne:
        case Switch::ShowVGTwo:
        case Switch::ShowHGOne:
        case Switch::ShowHGTwo:
            return draw_;  // ticked when the window opens
        default:
            return false;
    }
}

void PrepareReplayState(const Session& session, const std::string& sessionPath,
                        const std::optional<std::string>& results, MainWindowState& state) {
    const std::filesystem::path folder = std::filesystem::path(sessionPath).parent_path();
    state.InputFile = Resolve(session.input, folder);
    state.input = SplitInputFileName(state.InputFile);
    if (results) {
        state.ResultsFileName = *results;
    } else if (session.results) {
        state.ResultsFileName = Resolve(*session.results, folder);
    } else {
        throw Error(sessionPath + ": the session names no results file; give one with --results");
    }
}

ReplayResult ReplaySession(const Session& session, const std::string& sessionPath,
                           const std::optional<std::string>& results, Canvas& map, bool draw,
                           const std::function<void(double index)>& onImageDrawn) {
    MainWindowState state;
    PrepareReplayState(session, sessionPath, results, state);
    ReplayHost host(session, state, map, draw);
    // Settings that the run would refuse leave an existing results file alone:
    // refuse them before its header empties it.
    try {
        if (auto reason = RunParameters::Read(host.settingsText()).validate()) {
            return {{RunEnd::Refused, *reason}, state.ResultsFileName};
        }
    } catch (const Error& e) {
        return {{RunEnd::Refused, e.what()}, state.ResultsFileName};
    }
    WriteResultsHeader(state.ResultsFileName);
    host.onImageDrawn = onImageDrawn;
    // The session being replayed is the record; the replay writes none.
    BatchRun run(host, state, {.recordSession = false});
    RunOutcome outcome = run.run();
    host.finish();
    return {std::move(outcome), state.ResultsFileName};
}

}  // namespace tower
