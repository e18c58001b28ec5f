#pragma once

#include "display/prompter.h"

namespace tower {

// A prompter that passes every call on to another one. A prompter that adds
// to another (the window's offers) derives from it and overrides what it adds
// to.
class ForwardingPrompter : public Prompter {
public:
    explicit ForwardingPrompter(Prompter& inner) : inner_(inner) {}

    void processEvents() override { inner_.processEvents(); }
    SelectionState& selection() override { return inner_.selection(); }
    LineOverlays& overlays() override { return inner_.overlays(); }
    void prompt(const Prompt& p) override { inner_.prompt(p); }
    Answer ask(const Question& question) override { return inner_.ask(question); }
    void waitForMouseRelease() override { inner_.waitForMouseRelease(); }
    std::optional<std::string> chooseCorner() override { return inner_.chooseCorner(); }
    void refuseSelection(std::string_view reason) override { inner_.refuseSelection(reason); }

private:
    Prompter& inner_;
};

}  // namespace tower
