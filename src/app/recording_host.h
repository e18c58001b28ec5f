#pragma once

#include <optional>
#include <string>

#include "app/forwarding_host.h"
#include "app/main_window_state.h"
#include "io/session_file.h"

namespace tower {

// Wraps a host and writes the session of its runs: everything passes through
// unchanged, and what the record needs (the settings at the start, the state
// taken over from earlier runs, the answer to "skip", the kept selections, the
// corner, switch and layout changes) is noted on the way. One record holds
// every run into one results file; it is written to the session file beside
// the results file (SessionFileNameFor) when a run starts, after each finished
// image and when the run ends, each time through a temporary file renamed
// into place.
class RecordingHost final : public ForwardingHost {
public:
    // `state` names the input and the results file when a run starts.
    RecordingHost(RunHost& inner, const MainWindowState& state);

    // The results file was given a new header: the next run starts a new
    // record. (A run into another results file does so anyway.)
    void startNewRecord() { fresh_ = true; }
    // The record so far.
    const Session& record() const { return record_; }

    void beginRun(const RunParameters& parameters) override;
    void beginImage(double index) override;
    void endImage(double index) override;
    void endRun(const RunOutcome& outcome) override;
    Answer ask(const Question& question) override;
    std::optional<std::string> chooseCorner() override;
    void selectionKept(const KeptSelection& kept) override;
    HeaderLayout layout() const override;
    bool isTicked(Switch which) const override;

private:
    SessionRun& run() { return record_.runs.back(); }
    void write() const;

    const MainWindowState& state_;
    Session record_;
    std::string path_;  // the session file of the record
    bool fresh_ = true;
    bool running_ = false;
    // The image under way; it joins the record once finished. The host's
    // reading calls are const, yet note changes: hence mutable.
    mutable std::optional<SessionImage> image_;
    mutable StageSwitches stated_;  // the switch values the record last stated
    mutable HeaderLayout statedLayout_ = HeaderLayout::PicoScan419;
};

}  // namespace tower
