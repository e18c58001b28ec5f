/*
 * Keeps a session record beside the results file as a run proceeds. continueRecord decides whether
 * runs append to an existing record or start a new one. runBegun adds a run with its settings, the
 * calls that follow fill one image's entry, and imageEnded and runEnded append to the record and
 * write it. An image stores a switch or the layout only where it differs from what was last
 * stated.
 */
#include "app/session_recorder.h"

#include <unistd.h>

#include "core/error.h"
#include "io/file_checks.h"

#include "app/batch_run.h"

namespace tower {

namespace {

// The session field of each stage switch.
std::optional<bool> StageSwitches::*FieldOf(Switch which) {
    // Only the four result switches map to fields; any other gives nullptr, which switchRead
    // checks before use.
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

void SessionRecorder::continueRecord(const std::string& resultsFile) {
    const std::string path = SessionFileNameFor(resultsFile);
    // With no record beside the results file, the next run starts one.
    if (::access(path.c_str(), F_OK) != 0) {
        fresh_ = true;
        return;
    }
    Session record = ReadSession(path);
    // A record that names no results file, or another one, is refused rather than appended to.
    if (!record.results || !SameFile(PathFromSession(*record.results, path), resultsFile)) {
        throw Error(path + " records another results file than " + resultsFile +
                    "; choose the results file with Save As to start a new record");
    }
    record_ = std::move(record);
    path_ = path;
    fresh_ = false;
}

void SessionRecorder::runBegun(const RunStart& start) {
    const std::string path = SessionFileNameFor(state_.ResultsFileName);
    // A new record starts when none is continued, or when the results file name leads to another
    // session file than the one held.
    if (fresh_ || path != path_) {
        record_ = Session{};
        record_.results = PathForSession(state_.ResultsFileName, path);
        path_ = path;
        fresh_ = false;
    }
    SessionRun& r = record_.runs.emplace_back();
    r.input = PathForSession(state_.InputFile, path_);
    r.canvas = start.map;
    r.settings.text = start.settings.settingsText();
    r.settings.layout = statedLayout_ = start.settings.layout();
    // Each of these four switches yields a field, so the member pointer is never null here.
    for (Switch which : {Switch::PreTiltedYesNo, Switch::PreFlattenYesNo, Switch::SaveTiltedData,
                         Switch::SaveFlattenData})
        r.settings.switches.*FieldOf(which) = start.settings.isTicked(which);
    // stated_ and statedLayout_ are what switchRead and layoutRead compare against, so an image
    // records only changes.
    stated_ = r.settings.switches;
    r.settings.alignRows = start.settings.isTicked(Switch::AlignScanLines);
    const SelectionState& s = state_.selection;
    r.inherited = {s.RmsAreaWidth, s.RmsAreaHeight, s.CornerChoice, state_.reference};
    running_ = true;
    // Written at once, so the record names the run before any image ends; unlike in runEnded,
    // nothing here catches what the write throws.
    write();
}

void SessionRecorder::imageBegun(double index) {
    // Opens the image's entry; the calls below record only while one is open.
    image_.emplace().index = index;
}

void SessionRecorder::switchRead(Switch which, bool ticked) {
    const auto field = FieldOf(which);
    if (field && image_ && stated_.*field != ticked) {
        stated_.*field = ticked;
        image_->settings.*field = ticked;
    }
}

void SessionRecorder::layoutRead(HeaderLayout layout) {
    if (image_ && layout != statedLayout_) {
        statedLayout_ = layout;
        image_->layout = layout;
    }
}

void SessionRecorder::skipAnswered(bool skip) {
    if (image_) image_->skip = skip;
}

void SessionRecorder::selectionKept(const KeptSelection& kept) {
    if (image_) StoreSelection(*image_, kept.step, kept.gesture);
}

void SessionRecorder::referenceSet(const ResultsReference& reference) {
    if (image_) image_->reference = reference;
}

void SessionRecorder::cornerChosen(const std::optional<std::string>& corner) {
    if (image_) image_->corner = corner;
}

void SessionRecorder::imageEnded(double) {
    if (!image_) return;
    // Only images that reach their end enter the record, and each is followed by a write.
    run().images.push_back(std::move(*image_));
    image_.reset();
    write();
}

void SessionRecorder::runEnded(const RunOutcome& outcome) {
    if (!running_) return;
    running_ = false;
    image_.reset();  // unfinished: it wrote no row
    // Any end other than Completed or Stopped is recorded as Failed.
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

void SessionRecorder::write() const {
    WriteSession(path_, record_);
}

}  // namespace tower
