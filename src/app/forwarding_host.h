/*
 * Passes each EventPump, SelectionHost and RunHost call unchanged to the wrapped host and returns
 * its results. A decorator overrides only the calls it notes and calls the base version to keep
 * the pass-through.
 */
#pragma once

#include "app/run_host.h"

namespace tower {

// A host that passes every call on to another one. Decorators derive from it
// and override what they add to.
class ForwardingHost : public RunHost {
public:
    // The wrapped host is held by reference, not owned, and must outlive this one.
    explicit ForwardingHost(RunHost& inner) : inner_(inner) {}

    // EventPump
    void processEvents() override { inner_.processEvents(); }

    // SelectionHost
    SelectionState& selection() override { return inner_.selection(); }
    Canvas& map() override { return inner_.map(); }
    LineOverlays& overlays() override { return inner_.overlays(); }
    void prompt(const Prompt& p) override { inner_.prompt(p); }
    Answer ask(const Question& question) override { return inner_.ask(question); }
    void waitForMouseRelease() override { inner_.waitForMouseRelease(); }
    std::optional<std::string> chooseCorner() override { return inner_.chooseCorner(); }
    void refuseSelection(std::string_view reason) override { inner_.refuseSelection(reason); }
    void selectionKept(const KeptSelection& kept) override { inner_.selectionKept(kept); }

    // RunHost
    void setCaption(std::string_view text) override { inner_.setCaption(text); }
    Canvas& canvas(CanvasId id) override { return inner_.canvas(id); }
    TextLabel& label(LabelId id) override { return inner_.label(id); }
    void beginRun(const RunParameters& parameters) override { inner_.beginRun(parameters); }
    void beginImage(double index) override { inner_.beginImage(index); }
    void beforeRow() override { inner_.beforeRow(); }
    void endImage(double index) override { inner_.endImage(index); }
    void endRun(const RunOutcome& outcome) override { inner_.endRun(outcome); }
    void mapShows(const HeightMatrix* values, double pixelSize) override {
        inner_.mapShows(values, pixelSize);
    }
    SettingsText settingsText() const override { return inner_.settingsText(); }
    HeaderLayout layout() const override { return inner_.layout(); }
    bool isTicked(Switch which) const override { return inner_.isTicked(which); }
    bool showsDrawings() const override { return inner_.showsDrawings(); }

protected:
    // Lets a derived host read the wrapped host directly, bypassing its own overrides.
    // RecordingHost::beginRun reads layout and switches this way, so that reading them notes
    // nothing on an image and sets the baseline later changes are compared with.
    RunHost& inner() const { return inner_; }

private:
    RunHost& inner_;
};

}  // namespace tower
