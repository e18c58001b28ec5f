/*
 * Holds two maps keyed by step kind, then number. current_ collects what this image keeps,
 * previous_ holds what is offered, and startImage moves the first into the second.
 */
#include "app/selection_offers.h"

#include <algorithm>

namespace tower {

void SelectionOffers::startRun() {
    previous_.clear();
    current_.clear();
}

void SelectionOffers::startImage() {
    // An image that kept nothing leaves the earlier offers in place.
    if (!current_.empty()) previous_ = std::move(current_);
    current_.clear();
}

void SelectionOffers::kept(const KeptSelection& selection) {
    current_[selection.step] = selection.gesture;
}

void SelectionOffers::moveBy(int dx, int dy, double limit) {
    for (auto& entry : previous_) {
        Gesture& g = entry.second;
        // Even entries move by dx and odd ones by dy.
        for (int i = 0; i < 4; ++i) g[i] = std::clamp(g[i] + (i % 2 == 0 ? dx : dy), 0.0, limit);
    }
}

std::optional<Gesture> SelectionOffers::offerFor(const SelectionStep& step) const {
    const auto found = previous_.find(step);
    if (found == previous_.end()) return std::nullopt;
    return found->second;
}

}  // namespace tower
