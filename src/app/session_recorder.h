#pragma once

#include <optional>
#include <string>

#include "app/main_window_state.h"
#include "app/run_observer.h"
#include "io/session_file.h"

namespace tower {

// Follows the runs of the window and writes their session: what the record
// needs (the settings at the start, the state taken over from earlier runs,
// the answer to "skip", the kept selections, the corner, switch and layout
// changes) is noted as the run reports it. One record holds every run into
// one results file; it is written to the session file beside the results file
// (SessionFileNameFor) when a run starts, after each finished image and when
// the run ends, each time through a temporary file renamed into place.
class SessionRecorder final : public RunObserver {
public:
    // `state` names the input and the results file when a run starts.
    explicit SessionRecorder(const MainWindowState& state) : state_(state) {}

    // The results file was given a new header: the next run starts a new
    // record. (A run into another results file does so anyway.)
    void startNewRecord() { fresh_ = true; }
    // The window goes on with an existing results file (after a restart):
    // the next run is added to the session beside it, so that its replay
    // still rebuilds the whole file. Without a session there, the next run
    // starts one. Error, naming the session, when it cannot be read or
    // records another results file; the record is then unchanged.
    void continueRecord(const std::string& resultsFile);
    // The record so far.
    const Session& record() const { return record_; }

    void runBegun(const RunStart& start) override;
    void imageBegun(double index) override;
    void switchRead(Switch which, bool ticked) override;
    void layoutRead(HeaderLayout layout) override;
    void skipAnswered(bool skip) override;
    void selectionKept(const KeptSelection& kept) override;
    void cornerChosen(const std::optional<std::string>& corner) override;
    void referenceSet(const ResultsReference& reference) override;
    void imageEnded(double index) override;
    void runEnded(const RunOutcome& outcome) override;

private:
    SessionRun& run() { return record_.runs.back(); }
    void write() const;

    const MainWindowState& state_;
    Session record_;
    std::string path_;  // the session file of the record
    bool fresh_ = true;
    bool running_ = false;
    std::optional<SessionImage> image_;  // the image under way; joins the record once finished
    StageSwitches stated_;               // the switch values the record last stated
    HeaderLayout statedLayout_ = HeaderLayout::PicoScan419;
};

}  // namespace tower
