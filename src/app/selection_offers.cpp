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

std::optional<SelectionOffers::Gesture> SelectionOffers::offerFor(
    const SelectionStep& step) const {
    const auto found = previous_.find(step);
    if (found == previous_.end()) return std::nullopt;
    return found->second;
}

bool PromptsForSelection(Ask kind) {
    switch (kind) {
        case Ask::ReferenceLine:
        case Ask::LowArea:
        case Ask::TowerBox:
        case Ask::TowerBoxAgain:
        case Ask::RoughnessArea:
        case Ask::RoughnessClick:
            return true;
        case Ask::SkipImage:
        case Ask::ConfirmSelection:
            return false;
    }
    return false;
}

std::string SelectionCountText(const SelectionStep& step) {
    switch (step.kind) {
        case Ask::ReferenceLine:
            return "reference line " + std::to_string(step.number) + " of 4";
        case Ask::LowArea:
            return "low area " + std::to_string(step.number) + " of 2";
        case Ask::TowerBox:
            return "tower box";
        case Ask::TowerBoxAgain:
            return "tower box for the heights";
        case Ask::RoughnessArea:
            return "roughness area";
        case Ask::RoughnessClick:
            return "roughness corner";
        case Ask::SkipImage:
        case Ask::ConfirmSelection:
            return {};
    }
    return {};
}

}  // namespace tower
