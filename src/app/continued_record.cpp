#include "app/continued_record.h"

#include "display/selection.h"

namespace tower {

InheritedState StateLeftBy(const Session& record) {
    InheritedState left;
    SelectionState area;
    for (const SessionRun& run : record.runs) {
        // The window's state as the run found it stands for everything before.
        area.RmsAreaWidth = run.inherited.RmsAreaWidth;
        area.RmsAreaHeight = run.inherited.RmsAreaHeight;
        left.CornerChoice = run.inherited.CornerChoice;
        if (run.inherited.reference != ResultsReference{}) left.reference = run.inherited.reference;
        for (const SessionImage& image : run.images) {
            if (image.skip) continue;
            for (const Gesture& drag : StoredGestures(image, Ask::RoughnessArea))
                TakeRoughnessAreaSize(area, drag);
            if (image.corner) left.CornerChoice = *image.corner;
            if (image.reference != ResultsReference{}) left.reference = image.reference;
        }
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
                    const int number = kind.perImage > 1 ? static_cast<int>(i) + 1 : 0;
                    kept.push_back({{kind.ask, number}, gestures[i]});
                }
            }
            return kept;
        }
    }
    return {};
}

}  // namespace tower
