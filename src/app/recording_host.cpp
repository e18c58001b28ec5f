/*
 * Notes each run's session as calls pass through to the wrapped host. beginRun appends a run to
 * the record, and beginImage opens a pending image that answers, corners, kept selections and
 * switch or layout changes fill. endImage moves that image into the run. The record is written at
 * run start, after each finished image and at run end. stated_ and statedLayout_ hold the values
 * last recorded, so an image notes a setting only when it changed.
 */
#include "app/recording_host.h"

#include "app/batch_run.h"

namespace tower {

namespace {

// The session field of each stage switch.
std::optional<bool> StageSwitches::*FieldOf(Switch which) {
    // Only the four stage switches map to a field. Callers must check for nullptr, as isTicked
    // does.
    switch (which) {
        case Switch::PreTiltedYesNo:
            return &StageSwitches::PreTiltedYesNo;
        case Switch::PreFlattenYesNo:
            return &StageSwitches::PreFlattenYesNo;
        case Switch::SaveTiltedData:
            return &StageSwitches::SaveTiltedData;
        case Switch::SaveFlattenData:
            return &StageSwitches::SaveFlattenData;
        default:
            return nullptr;  // drawings change no result
    }
}

}  // namespace

RecordingHost::RecordingHost(RunHost& inner, const MainWindowState& state)
    : ForwardingHost(inner), state_(state) {}

void RecordingHost::beginRun(const RunParameters& parameters) {
    ForwardingHost::beginRun(parameters);
    const std::string path = SessionFileNameFor(state_.ResultsFileName);
    // A new record starts after startNewRecord or when the results file's session path changes.
    // Otherwise runs append to the same record.
    if (fresh_ || path != path_) {
        record_ = Session{};
        record_.results = PathForSession(state_.ResultsFileName, path);
        path_ = path;
        fresh_ = false;
    }
    SessionRun& r = record_.runs.emplace_back();
    r.input = PathForSession(state_.InputFile, path_);
    Canvas& map = inner().canvas(CanvasId::InputImage);
    r.canvas = {map.width(), map.height()};
    r.settings.text = inner().settingsText();
    r.settings.layout = statedLayout_ = inner().layout();
    for (Switch which : {Switch::PreTiltedYesNo, Switch::PreFlattenYesNo, Switch::SaveTiltedData,
                         Switch::SaveFlattenData})
        r.settings.switches.*FieldOf(which) = inner().isTicked(which);
    stated_ = r.settings.switches;
    const SelectionState& s = inner().selection();
    r.inherited = {s.RmsAreaWidth, s.RmsAreaHeight, s.CornerChoice};
    running_ = true;
    write();
}

void RecordingHost::beginImage(double index) {
    // An image left unfinished is replaced.
    image_.emplace().index = index;
    ForwardingHost::beginImage(index);
}

void RecordingHost::endImage(double index) {
    ForwardingHost::endImage(index);
    // Without a preceding beginImage, or after endRun cleared it, nothing is recorded.
    if (!image_) return;
    run().images.push_back(std::move(*image_));
    image_.reset();
    write();
}

void RecordingHost::endRun(const RunOutcome& outcome) {
    ForwardingHost::endRun(outcome);
    // running_ keeps an endRun without beginRun, or a second one, from touching run().
    if (!running_) return;
    running_ = false;
    image_.reset();  // unfinished: it wrote no row
    switch (outcome.end) {
        case RunEnd::Completed:
            run().end = RecordedEnd::Completed;
            break;
        case RunEnd::Stopped:
            run().end = RecordedEnd::Stopped;
            break;
        default:
            run().end = RecordedEnd::Failed;
            break;
    }
    // The run's own end matters more than this last note of the record: a
    // record that cannot say how the run ended still replays every image it
    // holds.
    try {
        write();
    } catch (const std::exception&) {
    }
}

Answer RecordingHost::ask(const Question& question) {
    const Answer answer = ForwardingHost::ask(question);
    // Only the skip question is noted. Yes marks the image skipped.
    if (question.kind == Ask::SkipImage && image_) image_->skip = answer == Answer::Yes;
    return answer;
}

std::optional<std::string> RecordingHost::chooseCorner() {
    std::optional<std::string> corner = ForwardingHost::chooseCorner();
    if (image_) image_->corner = corner;
    return corner;
}

void RecordingHost::selectionKept(const KeptSelection& kept) {
    ForwardingHost::selectionKept(kept);
    // A selection kept outside an image is not recorded.
    if (image_) StoreSelection(*image_, kept.step, kept.gesture);
}

HeaderLayout RecordingHost::layout() const {
    const HeaderLayout layout = ForwardingHost::layout();
    // A layout equal to the last stated one is not noted again.
    if (image_ && layout != statedLayout_) {
        statedLayout_ = layout;
        image_->layout = layout;
    }
    return layout;
}

bool RecordingHost::isTicked(Switch which) const {
    const bool ticked = ForwardingHost::isTicked(which);
    const auto field = FieldOf(which);
    if (field && image_ && stated_.*field != ticked) {
        stated_.*field = ticked;
        image_->settings.*field = ticked;
    }
    return ticked;
}

void RecordingHost::write() const {
    WriteSession(path_, record_);
}

}  // namespace tower
