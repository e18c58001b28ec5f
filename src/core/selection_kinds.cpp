/*
 * Derives per-kind behaviour from the kSelectionKinds table, whose rows FindSelectionKind finds by
 * linear scan. The StoredAs helpers convert between a four-number gesture and what a session
 * keeps. SelectionBefore follows a row's number and follows link to find what Backspace takes
 * back. StatusLine combines the row's task, count and that take-back into the status text.
 */
#include "core/selection_kinds.h"

#include <cassert>

#include "core/number_text.h"

namespace tower {

const SelectionKind* FindSelectionKind(Ask kind) {
    for (const SelectionKind& k : kSelectionKinds)
        if (k.ask == kind) return &k;
    return nullptr;
}

int StoredWidth(StoredAs stored) {
    switch (stored) {
        case StoredAs::PressRow:
            return 1;
        case StoredAs::Drag:
            return 4;
        case StoredAs::EndPoint:
            return 2;
    }
    return 4;
}

std::vector<double> StoredValue(StoredAs stored, const Gesture& g) {
    switch (stored) {
        case StoredAs::PressRow:
            return {g[1]};  // a line runs across the map: only its row counts
        case StoredAs::Drag:
            return {g[0], g[1], g[2], g[3]};
        case StoredAs::EndPoint:
            return {g[2], g[3]};  // a click counts where it ended
    }
    return {};
}

Gesture GestureFromStored(StoredAs stored, std::span<const double> v) {
    assert(static_cast<int>(v.size()) == StoredWidth(stored));
    switch (stored) {
        case StoredAs::PressRow:
            // A stored row is replayed as a press and release on that row at x 0; only the row
            // matters.
            return {0, v[0], 0, v[0]};
        case StoredAs::Drag:
            return {v[0], v[1], v[2], v[3]};
        case StoredAs::EndPoint:
            // A click is replayed as a press and release at the stored end point.
            return {v[0], v[1], v[0], v[1]};
    }
    return {};
}

bool KeepsPressPoint(StoredAs stored) {
    switch (stored) {
        case StoredAs::PressRow:
        case StoredAs::Drag:
            return true;
        case StoredAs::EndPoint:
            return false;
    }
    return false;
}

std::string SelectionCountText(const SelectionStep& step) {
    const SelectionKind* kind = FindSelectionKind(step.kind);
    if (!kind) return {};
    std::string text(kind->name);
    if (kind->perImage > 1)
        text += " " + std::to_string(step.number) + " of " + std::to_string(kind->perImage);
    return text;
}

std::optional<SelectionStep> SelectionBefore(SelectionStep awaited) {
    const SelectionKind* kind = FindSelectionKind(awaited.kind);
    if (!kind) return std::nullopt;
    // Within a numbered kind, the previous number is taken back: low area 2 gives low area 1.
    if (kind->perImage > 1 && awaited.number > 1)
        return SelectionStep{awaited.kind, awaited.number - 1};
    if (kind->follows) {
        const int before = FindSelectionKind(*kind->follows)->perImage;
        return SelectionStep{*kind->follows, before > 1 ? before : 0};
    }
    return std::nullopt;
}

std::string StatusLine(const Prompt& prompt, bool offered) {
    const ImageInRun& image = prompt.image;
    std::string line = "Image " + NumberText(image.index) + " (" + NumberText(image.place) +
                       " of " + NumberText(image.count) + ") — ";
    if (prompt.step.kind == Ask::SkipImage) return line + "skip it?";
    const SelectionKind* kind = FindSelectionKind(prompt.step.kind);
    assert(kind);  // the run prompts for the skip question and for selections only
    const std::size_t task = prompt.step.number > 1 && !kind->task[1].empty() ? 1 : 0;
    line += kind->task[task];
    if (kind->perImage > 1) line += ": " + SelectionCountText(prompt.step);
    if (offered) line += " (Enter takes the previous image's, a drag draws a new one)";
    if (const auto back = SelectionBefore(prompt.step)) {
        // One of a numbered kind taken back from another kind is named by its count.
        const SelectionKind* taken = FindSelectionKind(back->kind);
        line += "; Backspace takes back " + (back->kind != prompt.step.kind && taken->perImage > 1
                                                 ? SelectionCountText(*back)
                                                 : std::string(taken->takenBackAs));
    }
    return line;
}

}  // namespace tower
