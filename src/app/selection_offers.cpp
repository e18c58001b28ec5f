#include "app/selection_offers.h"

namespace tower {

void SelectionOffers::startRun() {
    previous_.clear();
    current_.clear();
}

void SelectionOffers::startImage() {
    if (!current_.empty()) previous_ = std::move(current_);
    current_.clear();
}

void SelectionOffers::kept(const KeptSelection& selection) {
    current_[selection.step] = selection.gesture;
}

std::optional<Gesture> SelectionOffers::offerFor(const SelectionStep& step) const {
    const auto found = previous_.find(step);
    if (found == previous_.end()) return std::nullopt;
    return found->second;
}

}  // namespace tower
