#include "app/replay_host.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <new>

#include "app/run_preflight.h"
#include "app/run_settings.h"
#include "core/error.h"
#include "core/number_text.h"
#include "display/selection.h"
#include "io/atomic_file.h"
#include "io/file_checks.h"
#include "io/memory_check.h"
#include "io/results_file.h"
#include "io/results_lock.h"

namespace tower {

ReplayHost::ReplayHost(const SessionRun& run, MainWindowState& state, Canvas& map, bool draw)
    : run_(run),
      state_(state),
      map_(map),
      draw_(draw),
      display_(*this, map, draw),
      switches_(run.settings.switches),
      layout_(run.settings.layout) {}

void ReplayHost::imageBegun(double index) {
    if (next_ >= run_.images.size()) {
        if (run_.end != RecordedEnd::Completed) {
            recordEnded_ = true;
            throw RunStopped{};
        }
        throw Error("the session records no more images (it holds " +
                    std::to_string(run_.images.size()) + ")");
    }
    const SessionImage& entry = run_.images[next_];
    // Compared as the run shows indices: the session holds what it showed.
    if (NumberText(entry.index) != NumberText(index))
        throw Error("the session's next entry is image " + NumberText(entry.index));
    ++next_;
    image_ = &entry;
    index_ = index;  // an image the record holds, drawn from here on
    // Switches changed by this image hold from here on.
    const StageSwitches& changed = entry.settings;
    for (auto field : {&StageSwitches::PreTiltedYesNo, &StageSwitches::PreFlattenYesNo,
                       &StageSwitches::SaveTiltedData, &StageSwitches::SaveFlattenData})
        if (changed.*field) switches_.*field = changed.*field;
    if (entry.layout) layout_ = *entry.layout;

    queues_.clear();
    pending_.reset();
    for (const SelectionKind& kind : kSelectionKinds)
        for (const Gesture& g : StoredGestures(entry, kind.ask)) queues_[kind.ask].push_back(g);
}

void ReplayHost::imageEnded(double index) {
    // Told here, inside the image's own step, so that a picture that cannot
    // be saved fails with this image's index, not the next one's.
    index_.reset();
    if (onImageDrawn) onImageDrawn(index);
}

void ReplayHost::finish() {
    if (index_ && onImageDrawn) onImageDrawn(*index_);
    index_.reset();
}

void ReplayHost::drag(const Gesture& p) {
    SelectionState& s = state_.selection;
    SelectionMouseDown(s, overlays_, static_cast<float>(p[0]), static_cast<float>(p[1]));
    SelectionMouseMove(s, overlays_, static_cast<float>(p[2]), static_cast<float>(p[3]));
    SelectionMouseUp(s, map_, overlays_);
}

Answer ReplayHost::ask(const Question& question) {
    if (!image_) throw Error("the run asked a question before reaching an image");
    if (question.kind == Ask::SkipImage) return image_->skip ? Answer::Yes : Answer::No;
    const SelectionKind* kind = FindSelectionKind(question.kind);
    if (!kind) return Answer::Yes;  // a confirmation: the session kept what it holds
    auto& queue = queues_[question.kind];
    field_ = kind->sessionKey;
    if (queue.empty()) throw Error("the session field \"" + std::string(field_) + "\" is missing");
    pending_ = queue.front();
    queue.pop_front();
    return Answer::Ok;
}

void ReplayHost::waitForMouseRelease() {
    // A wait that follows a refused selection has no question of its own; the
    // refusal has thrown before it, so every wait here has its gesture.
    if (!pending_) throw Error("the run waited for a selection the session cannot supply");
    const Gesture points = *pending_;
    pending_.reset();
    // A point the mouse handlers cannot take (beyond any canvas) is the
    // session field's fault: named as such.
    try {
        drag(points);
    } catch (const Error& e) {
        throw Error("the session field \"" + std::string(field_) + "\": " + e.what());
    }
}

std::optional<std::string> ReplayHost::chooseCorner() {
    if (!image_) throw Error("the run asked for the corner before reaching an image");
    // The run asks again while no corner was ever chosen; a session cannot
    // answer differently.
    if (!image_->corner && state_.selection.CornerChoice.empty())
        throw Error("the session field \"corner\" is missing");
    return image_->corner;
}

void ReplayHost::refuseSelection(std::string_view reason) {
    throw Error("the session field \"" + std::string(field_) +
                "\" holds a selection the run cannot use: " + std::string(reason));
}

SettingsText ReplayHost::settingsText() const {
    return run_.settings.text;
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
        case Switch::AlignScanLines:
            return run_.settings.alignRows;
        case Switch::ShowTiltedGraph:
            return draw_ && onMapDrawn != nullptr;  // a picture of every stage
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

namespace {

// Memory that ran out outside an image: told with the largest images the
// replay reads.
std::string OutOfMemoryText(const ReplayPlan& plan) {
    int n = 0;
    for (const PlannedRun& run : plan.runs)
        if (!run.passedOver) n = std::max(n, run.parameters.N);
    return n > 0 ? NotEnoughMemoryText(n, RunMemoryNeed(n)) : "not enough memory";
}

// What became of the results file when a replay did not complete.
std::string LeftAsItWas(const std::string& resultsFile, bool existed) {
    return "; " + resultsFile + (existed ? " was left as it was" : " was not written");
}

// The file a lock made for a replay that then did not complete goes again.
struct MadeByLock {
    std::string path;
    bool made = false;
    bool done = false;
    ~MadeByLock() {
        struct stat st {};
        if (!made || done || ::stat(path.c_str(), &st) != 0 || st.st_size != 0) return;
        try {
            ::unlink(CheckOutputTarget(path).path.c_str());
        } catch (const Error&) {
        }
    }
};

}  // namespace

ReplayResult ReplaySession(const Session& session, const std::string& sessionPath,
                           const std::optional<std::string>& results, const ReplayDrawing& drawing,
                           RunGrids* grids) {
    return ReplaySession(PlanReplay(session, sessionPath, results), drawing, grids);
}

ReplayResult ReplaySession(const ReplayPlan& plan, const ReplayDrawing& drawing, RunGrids* grids) {
    // Input names and settings that a run would refuse leave an existing
    // results file alone.
    const std::string& resultsFile = plan.resultsFile;
    const bool existed = ::access(resultsFile.c_str(), F_OK) == 0;
    if (plan.refusal)
        return {{RunEnd::Refused, *plan.refusal + LeftAsItWas(resultsFile, existed)}, resultsFile};
    // One replay or window run per results file, held to the end; declared
    // before what it must outlast.
    ResultsLock lock;
    MadeByLock madeByLock{resultsFile, !existed};
    try {
        CheckResultsBelongToSession(resultsFile, plan.sessionPath);
        lock = ResultsLock(resultsFile);
        // The new results file, under no name until the replay completed.
        PendingFile pending(resultsFile, {FileKind::Results});
        RunGrids ownGrids;
        RunGrids& runGrids = grids ? *grids : ownGrids;
        ImageReadAhead firstImage = CheckReplayBeforeWriting(plan, runGrids.spareHeights());
        pending.writer().write(kResultsHeader);
        pending.writer().write("\r\n");
        long rows = 0;
        auto writeRow = [&](const ResultsRow& row) {
            pending.writer().write(ResultsRowText(row));
            ++rows;
        };

        const bool several = plan.runs.size() > 1;
        for (std::size_t i = 0; i < plan.runs.size(); ++i) {
            const PlannedRun& planned = plan.runs[i];
            if (planned.passedOver) continue;
            const SessionRun& run = *planned.record;
            // The window's state as this run found it.
            MainWindowState state;
            state.InputFile = planned.inputFile;
            state.input = planned.input;
            state.ResultsFileName = resultsFile;
            state.selection.RmsAreaWidth = run.inherited.RmsAreaWidth;
            state.selection.RmsAreaHeight = run.inherited.RmsAreaHeight;
            state.selection.CornerChoice = run.inherited.CornerChoice;
            state.reference = run.inherited.reference;

            std::optional<BlankCanvas> blank;
            Canvas& map = drawing.mapFor ? drawing.mapFor(run.canvas[0], run.canvas[1])
                                         : blank.emplace(run.canvas[0], run.canvas[1]);
            ReplayHost host(run, state, map, drawing.draw);
            host.onImageDrawn = drawing.onImageDrawn;
            host.onMapDrawn = drawing.onMapDrawn;
            host.onWarning = drawing.onWarning;
            // The plan's checks stand for the run's own.
            RunOutcome outcome =
                BatchRun({host, host.display(), host, {&host}, writeRow}, state,
                         ResultsLocking::HeldByCaller, &firstImage, &planned.parameters, &runGrids)
                    .run();
            bool asRecorded = outcome.end == RunEnd::Completed ||
                              (outcome.end == RunEnd::Stopped && host.recordEnded());
            // The last picture can fail a run that went as recorded, but never
            // hides why a run failed.
            try {
                host.finish();
            } catch (const std::exception& e) {
                if (asRecorded) outcome = {RunEnd::Failed, e.what()};
                asRecorded = false;
            }
            if (asRecorded) continue;
            if (several) outcome.message = "Run " + std::to_string(i + 1) + ", " + outcome.message;
            outcome.message += LeftAsItWas(resultsFile, existed);
            return {std::move(outcome), resultsFile};
        }
        pending.commit(Durability::Synced, [&](int fd) { lock.moveTo(fd, resultsFile); });
        madeByLock.done = true;
        return {{RunEnd::Completed, {}}, resultsFile, rows};
    } catch (const std::bad_alloc&) {
        return {{RunEnd::Failed, OutOfMemoryText(plan) + LeftAsItWas(resultsFile, existed)},
                resultsFile};
    } catch (const std::exception& e) {
        return {{RunEnd::Failed, e.what() + LeftAsItWas(resultsFile, existed)}, resultsFile};
    }
}

}  // namespace tower
