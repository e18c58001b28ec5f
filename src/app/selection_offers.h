#pragma once

#include <map>
#include <optional>
#include <string>

#include "display/prompter.h"

namespace tower {

// The selections kept on the previous image of a run, to be offered again on
// the next one: a series is usually aligned, so the same lines and boxes do.
// An offered selection is taken by playing its gesture through the mouse
// handlers, so it is recorded and replayed like a drag.
class SelectionOffers {
public:
    // A new run: nothing to offer.
    void startRun();
    // A new image: what the last image with selections kept is offered. An
    // image that was skipped keeps nothing and changes nothing.
    void startImage();
    // The run kept this selection on the current image.
    void kept(const KeptSelection& selection);
    // The latest selection of this step kept on the previous image.
    std::optional<Gesture> offerFor(const SelectionStep& step) const;
    // The sample moved by (dx, dy) grid steps since the previous image: every
    // offer moves with it, kept within 0 .. `limit` (the map's last pixel).
    void moveBy(int dx, int dy, double limit);
    // Offers `gesture` for `step` in place of the previous image's.
    void replace(const SelectionStep& step, const Gesture& gesture) { previous_[step] = gesture; }

private:
    struct Less {
        bool operator()(const SelectionStep& a, const SelectionStep& b) const {
            return a.kind != b.kind ? a.kind < b.kind : a.number < b.number;
        }
    };
    std::map<SelectionStep, Gesture, Less> previous_, current_;
};

}  // namespace tower
