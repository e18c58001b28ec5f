#include "app/replay_host.h"

#include <filesystem>

#include "app/run_settings.h"
#include "core/error.h"
#include "core/number_text.h"
#include "display/selection.h"
#include "io/results_file.h"

namespace tower {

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
    for (LabelId id : {LabelId::LoopIndictor, LabelId::LastImageAnalyzed,
                       LabelId::InputImageContrastMax, LabelId::InputImageContrastMin})
        labels_[id] = std::make_unique<IgnoredLabel>();
}

void ReplayHost::beginImage(double index) {
    if (index_ && onImageDrawn) onImageDrawn(*index_);
    index_ = index;
    if (next_ >= session_.images.size())
        throw Error("the session records no more images (it holds " +
                    std::to_string(session_.images.size()) + ")");
    const SessionImage& entry = session_.images[next_];
    // Compared as the run shows indices: the session holds what it showed.
    if (NumberText(entry.index) != NumberText(index))
        throw Error("the session's next entry is image " + NumberText(entry.index));
    ++next_;
    image_ = &entry;
    // Switches changed by this image hold from here on.
    const StageSwitches& changed = entry.settings;
    for (auto field : {&StageSwitches::PreTiltedYesNo, &StageSwitches::PreFlattenYesNo,
                       &StageSwitches::SaveTiltedData, &StageSwitches::SaveFlattenData})
        if (changed.*field) switches_.*field = changed.*field;

    queues_.clear();
    pending_.reset();
    // Lines are stored by their press row, the corner click by its point.
    if (entry.lines)
        for (double y : *entry.lines) queues_[Ask::ReferenceLine].push_back({0, y, 0, y});
    if (entry.lowAreas)
        for (const SessionDrag& d : *entry.lowAreas) queues_[Ask::LowArea].push_back(d);
    if (entry.tower) queues_[Ask::TowerBox].push_back(*entry.tower);
    if (entry.towerAgain) queues_[Ask::TowerBoxAgain].push_back(*entry.towerAgain);
    if (entry.roughness) queues_[Ask::RoughnessArea].push_back(*entry.roughness);
    if (entry.roughnessClick) {
        const auto [x, y] = *entry.roughnessClick;
        queues_[Ask::RoughnessClick].push_back({x, y, x, y});
    }
}

void ReplayHost::finish() {
    if (index_ && onImageDrawn) onImageDrawn(*index_);
    index_.reset();
}

void ReplayHost::drag(const SessionDrag& p) {
    SelectionState& s = state_.selection;
    SelectionMouseDown(s, overlays_, static_cast<float>(p[0]), static_cast<float>(p[1]));
    SelectionMouseMove(s, overlays_, static_cast<float>(p[2]), static_cast<float>(p[3]));
    SelectionMouseUp(s, map_, overlays_);
}

namespace {

// The session field that holds the gestures of a kind of selection.
const char* FieldOf(Ask kind) {
    switch (kind) {
        case Ask::ReferenceLine:
            return "lines";
        case Ask::LowArea:
            return "lowAreas";
        case Ask::TowerBox:
            return "tower";
        case Ask::TowerBoxAgain:
            return "towerAgain";
        case Ask::RoughnessArea:
            return "roughness";
        case Ask::RoughnessClick:
            return "roughnessClick";
        default:
            return "";
    }
}

}  // namespace

Answer ReplayHost::ask(const Question& question) {
    if (!image_) throw Error("the run asked a question before reaching an image");
    switch (question.kind) {
        case Ask::SkipImage:
            return image_->skip ? Answer::Yes : Answer::No;
        case Ask::ConfirmSelection:
            return Answer::Yes;
        case Ask::ReferenceLine:
        case Ask::LowArea:
        case Ask::TowerBox:
        case Ask::TowerBoxAgain:
        case Ask::RoughnessArea:
        case Ask::RoughnessClick: {
            auto& queue = queues_[question.kind];
            field_ = FieldOf(question.kind);
            if (queue.empty())
                throw Error("the session field \"" + std::string(field_) + "\" is missing");
            pending_ = queue.front();
            queue.pop_front();
            return Answer::Ok;
        }
    }
    return Answer::Ok;
}

void ReplayHost::waitForMouseRelease() {
    // A wait that follows a refused selection has no question of its own; the
    // refusal has thrown before it, so every wait here has its gesture.
    if (!pending_) throw Error("the run waited for a selection the session cannot supply");
    const SessionDrag points = *pending_;
    pending_.reset();
    drag(points);
}

std::optional<std::string> ReplayHost::chooseCorner() {
    if (!image_) throw Error("the run asked for the corner before reaching an image");
    return image_->corner;
}

void ReplayHost::refuseSelection(std::string_view reason) {
    throw Error("the session field \"" + std::string(field_) +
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
    if (auto refusal = CheckRunSettings(host.settingsText()).refusal)
        return {{RunEnd::Refused, *refusal}, state.ResultsFileName};
    WriteResultsHeader(state.ResultsFileName);
    host.onImageDrawn = onImageDrawn;
    // The session being replayed is the record; the replay writes none.
    BatchRun run(host, state, {.recordSession = false});
    RunOutcome outcome = run.run();
    // The last picture can fail a run that completed, but never hides why a
    // run failed.
    try {
        host.finish();
    } catch (const std::exception& e) {
        if (outcome.end == RunEnd::Completed) outcome = {RunEnd::Failed, e.what()};
    }
    return {std::move(outcome), state.ResultsFileName};
}

}  // namespace tower
