/*
 * Rebuilds from a session record what a run that continues it takes over. StateLeftBy folds
 * StateAfterRun over the runs in order. Each run starts from its recorded inherited state and
 * takes the earlier runs' reference only when its own is empty. LastKeptSelections walks images
 * newest first and returns the selections of the first unskipped image that kept any.
 */
#include "app/continued_record.h"

#include "display/selection.h"

namespace tower {

InheritedState StateLeftBy(const Session& record) {
    InheritedState left;
    for (const SessionRun& run : record.runs) left = StateAfterRun(left, run);
    return left;
}

InheritedState StateAfterRun(const InheritedState& before, const SessionRun& run) {
    // The window's state as the run found it stands for everything before.
    InheritedState left = run.inherited;
    // A run that recorded an empty reference keeps the one the runs before it left.
    if (left.reference == ResultsReference{}) left.reference = before.reference;
    SelectionState area;
    area.RmsAreaWidth = left.RmsAreaWidth;
    area.RmsAreaHeight = left.RmsAreaHeight;
    for (const SessionImage& image : run.images) {
        if (image.skip) continue;
        // Stored roughness-area drags pass through TakeRoughnessAreaSize in stored order.
        for (const Gesture& drag : StoredGestures(image, Ask::RoughnessArea))
            TakeRoughnessAreaSize(area, drag);
        if (image.corner) left.CornerChoice = *image.corner;
        if (image.reference != ResultsReference{}) left.reference = image.reference;
    }
    left.RmsAreaWidth = area.RmsAreaWidth;
    left.RmsAreaHeight = area.RmsAreaHeight;
    return left;
}

std::vector<KeptSelection> LastKeptSelections(const Session& record) {
    for (auto run = record.runs.rbegin(); run != record.runs.rend(); ++run) {
        for (auto image = run->images.rbegin(); image != run->images.rend(); ++image) {
            if (image->skip || image->selections.empty()) continue;
            std::vector<KeptSelection> kept;
            for (const SelectionKind& kind : kSelectionKinds) {
                const std::vector<Gesture> gestures = StoredGestures(*image, kind.ask);
                for (std::size_t i = 0; i < gestures.size(); ++i) {
                    // A kind asked once per image is numbered 0. A kind with perImage 2 and two
                    // gestures gives 1 and 2.
                    const int number = kind.perImage > 1 ? static_cast<int>(i) + 1 : 0;
                    kept.push_back({{kind.ask, number}, gestures[i]});
                }
            }
            // Older images are never looked at. A record with no such image gives an empty list.
            return kept;
        }
    }
    return {};
}

}  // namespace tower
