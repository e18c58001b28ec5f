/*
 * Wraps another selection host and forwards its questions and waits, adding help while a selection
 * is awaited. Each selection question saves the map's pixels and scale labels for its step. The
 * first wait after that question draws the previous image's gesture for the step as blue overlays.
 * Enter replays the gesture as a mouse drag through the window's callbacks. Backspace restores the
 * map saved for the step before and ends the wait by throwing SelectionTakenBack. The RunObserver
 * calls reset the offers for each run and image and feed them the selections that were kept.
 */
#include "gui/offering_host.h"

#include <algorithm>

#include "display/selection.h"

namespace tower {

namespace {

// Offered selections stand apart from the yellow and black of drawn ones.
constexpr Rgb kOfferColour{0, 190, 255};

}  // namespace

// The shortcuts start disabled and are enabled only inside waitForMouseRelease, so Enter and
// Backspace do nothing outside a wait.
OfferingHost::OfferingHost(SelectionHost& inner, Window window)
    : ForwardingPrompter(inner), w_(std::move(window)) {
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), &w_.keys);
        QObject::connect(shortcut, &QShortcut::activated, [this] { acceptOffer(); });
        keys_.push_back(shortcut);
    }
    auto* back = new QShortcut(QKeySequence(Qt::Key_Backspace), &w_.keys);
    QObject::connect(back, &QShortcut::activated, [this] { takeBack(); });
    keys_.push_back(back);
    for (QShortcut* shortcut : keys_) shortcut->setEnabled(false);
}

OfferingHost::~OfferingHost() {
    for (QShortcut* shortcut : keys_) delete shortcut;
}

void OfferingHost::runBegun(const RunStart&) {
    offers_.startRun();
}

void OfferingHost::imageBegun(double) {
    offers_.startImage();
    // Saved maps belong to one image, so takeBack can only go back within the image being marked.
    before_.clear();
}

bool OfferingHost::offers(const SelectionStep& step) const {
    return w_.offering() && offers_.offerFor(step).has_value();
}

Answer OfferingHost::ask(const Question& question) {
    // Only selection questions are remembered; every other question is forwarded untouched.
    if (FindSelectionKind(question.kind)) {
        asked_ = question.step;
        // Asking for the same step again replaces its saved map, so the newest state before that
        // prompt is kept.
        remember(question.step);
    }
    return ForwardingPrompter::ask(question);
}

void OfferingHost::waitForMouseRelease() {
    // The first wait after a prompt shows the offer; a redraw after "No" is
    // the user's own.
    if (asked_) {
        awaited_ = *asked_;
        asked_.reset();
        if (w_.offering()) {
            if (const auto gesture = offers_.offerFor(awaited_)) showOffer(*gesture);
        }
    }
    waiting_ = true;
    takenBack_ = false;
    for (QShortcut* shortcut : keys_) shortcut->setEnabled(true);
    // The destructor runs whether the wait returns or throws, so the shortcuts are disabled and
    // the offer is withdrawn on every exit.
    struct Leave {
        OfferingHost& h;
        ~Leave() {
            h.waiting_ = false;
            for (QShortcut* shortcut : h.keys_) shortcut->setEnabled(false);
            h.withdrawOffer();
        }
    } leave{*this};
    ForwardingPrompter::waitForMouseRelease();
    // takeBack set this during the wait. MouseReleased is cleared so the next wait starts
    // unreleased, and the throw tells the caller to ask again.
    if (takenBack_) {
        takenBack_ = false;
        selection().MouseReleased = false;
        throw SelectionTakenBack{};
    }
}

void OfferingHost::selectionKept(const KeptSelection& kept) {
    offers_.kept(kept);
}

void OfferingHost::mousePressed() {
    withdrawOffer();
}

bool OfferingHost::acceptOffer() {
    // Outside a wait, or with nothing drawn, Enter takes nothing and returns false.
    if (!waiting_ || !offer_) return false;
    const Gesture g = *offer_;
    // The gesture is copied first because withdrawOffer resets offer_ and puts the earlier
    // overlays back before the handlers draw.
    withdrawOffer();
    // The same events a drag from the press point to the end point sends.
    w_.mouse(MapWidget::Mouse::Down, QPointF(g[0], g[1]));
    w_.mouse(MapWidget::Mouse::Move, QPointF(g[2], g[3]));
    w_.mouse(MapWidget::Mouse::Up, QPointF(g[2], g[3]));
    return true;
}

void OfferingHost::remember(SelectionStep step) {
    MapBefore now{step, w_.map.raster().savePixels(), {w_.scale[0]->text(), w_.scale[1]->text()}};
    const auto kept = std::find_if(before_.begin(), before_.end(),
                                   [&](const MapBefore& b) { return b.step == step; });
    if (kept != before_.end()) {
        *kept = std::move(now);
    } else {
        before_.push_back(std::move(now));
    }
}

bool OfferingHost::takeBack() {
    if (!waiting_) return false;
    // The awaited step's predecessor in its stage; none means there is nothing to go back to.
    const auto back = SelectionBefore(awaited_);
    if (!back) return false;
    const auto before = std::find_if(before_.begin(), before_.end(),
                                     [&](const MapBefore& b) { return b.step == *back; });
    // The predecessor must have been asked on this image, or its map was never saved.
    if (before == before_.end()) return false;
    withdrawOffer();
    w_.map.restorePixels(before->pixels);
    for (std::size_t i = 0; i < w_.scale.size(); ++i) w_.scale[i]->setText(before->scale[i]);
    takenBack_ = true;
    // Ends the wait as a release would; waitForMouseRelease() turns it into
    // the take-back.
    selection().MouseReleased = true;
    w_.wake();
    return true;
}

void OfferingHost::showOffer(const Gesture& g) {
    LineOverlays& overlays = w_.map.overlays();
    // The four overlays are saved so withdrawOffer can put back whatever was drawn before the
    // offer.
    for (int i = 0; i < 4; ++i) overlaysBefore_[i] = overlays.overlay(i);
    auto put = [&](int i, double x1, double y1, double x2, double y2) {
        overlays.setOverlay(i, LineOverlay{true, kOfferColour, x1, y1, x2, y2});
    };
    double ax = g[0], ay = g[1], bx = g[2], by = g[3];
    switch (FindSelectionKind(awaited_.kind)->offer) {
        case OfferShape::LineAcross:
            // A single horizontal line at the press row spans the raster, for example x 0 to 511
            // on a raster 512 wide; the other three overlays are cleared.
            put(0, 0, ay, w_.map.raster().width() - 1, ay);
            for (int i = 1; i < 4; ++i) overlays.setOverlay(i, LineOverlay{});
            offer_ = g;
            return;
        case OfferShape::PlacedArea: {
            // The click places an area of the chosen size at its end point.
            const SelectionState& s = selection();
            SelectionRectangle area;
            // The end point and the corner choice place an area of the chosen width and height,
            // and corners 0 and 3 are used as its opposite corners.
            PlaceRoughnessArea(s.CornerChoice, bx, by, s.RmsAreaWidth, s.RmsAreaHeight, area);
            ax = area.corner[0].x;
            ay = area.corner[0].y;
            bx = area.corner[3].x;
            by = area.corner[3].y;
            break;
        }
        case OfferShape::Box:
            break;
    }
    // Top, bottom, left and right edges of the box; for example, gesture (10,20,30,40) gives a top
    // edge from (10,20) to (30,20).
    put(0, ax, ay, bx, ay);
    put(1, ax, by, bx, by);
    put(2, ax, ay, ax, by);
    put(3, bx, ay, bx, by);
    // The original gesture is stored rather than the placed area, so Enter replays the click
    // itself.
    offer_ = g;
}

void OfferingHost::withdrawOffer() {
    // With no offer drawn, the overlays are left alone, so a repeated call changes nothing.
    if (!offer_) return;
    offer_.reset();
    for (int i = 0; i < 4; ++i) w_.map.overlays().setOverlay(i, overlaysBefore_[i]);
}

}  // namespace tower
