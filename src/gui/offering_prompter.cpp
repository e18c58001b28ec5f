#include "gui/offering_prompter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <algorithm>
#include <cmath>

#include "app/map_press.h"
#include "display/selection.h"
#include "measure/tower_extent.h"

namespace tower {

namespace {

// Offered selections stand apart from the yellow and black of drawn ones.
constexpr Rgb kOfferColour{0, 190, 255};

// The grid points a box gesture covers.
GridBox BoxOf(const Gesture& g) {
    const int ax = static_cast<int>(std::lround(g[0])), ay = static_cast<int>(std::lround(g[1]));
    const int bx = static_cast<int>(std::lround(g[2])), by = static_cast<int>(std::lround(g[3]));
    return {std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
}

}  // namespace

// Ctrl+Enter in one of the run's message boxes: a box is modal, so the
// window's own keys do not reach it.
class OfferingPrompter::AcceptKey final : public QObject {
public:
    explicit AcceptKey(OfferingPrompter& offering) : offering_(offering) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (!enter || !(key->modifiers() & Qt::ControlModifier) || !offering_.boxUp_)
            return QObject::eventFilter(watched, event);
        const Ask kind = *offering_.boxUp_;
        if (offering_.acceptImage()) offering_.goOnInBox(kind);
        return true;
    }

private:
    OfferingPrompter& offering_;
};

OfferingPrompter::OfferingPrompter(Prompter& inner, Window window)
    : ForwardingPrompter(inner),
      w_(std::move(window)),
      acceptKey_(std::make_unique<AcceptKey>(*this)) {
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

OfferingPrompter::~OfferingPrompter() {
    if (measuring_.valid()) measuring_.wait();
    for (QShortcut* shortcut : keys_) delete shortcut;
}

void OfferingPrompter::runBegun(const RunStart& start) {
    if (measuring_.valid()) measuring_.wait();
    offers_.startRun();
    for (const KeptSelection& kept : continued_) {
        // A selection kept on a larger map (a record of another resolution)
        // that no press on this one could make is not offered.
        const SelectionKind* kind = FindSelectionKind(kept.step.kind);
        const Gesture& g = kept.gesture;
        if (kind && KeepsPressPoint(kind->stored) && !PressOnMap(g[0], g[1], start.map)) continue;
        offers_.kept(kept);
    }
    continued_.clear();
    previousRead_ = keptOnImage_ = accepting_ = false;
    towerMargin_.reset();
}

void OfferingPrompter::imageBegun(double) {
    if (measuring_.valid()) measuring_.wait();
    // The offers come from the last image that kept selections; so does the
    // image the shift is measured against.
    if (keptOnImage_) {
        std::swap(previous_, current_);
        previousRead_ = true;
    }
    keptOnImage_ = false;
    accepting_ = false;
    shift_.reset();
    measuring_ = {};
    promptShown_.reset();
    showsGrid_ = false;
    towerGrew_ = false;
    towerOffer_.reset();
    offers_.startImage();
    offerRoughnessClick();
    before_.clear();
}

void OfferingPrompter::offerRoughnessClick() {
    const SelectionStep click{Ask::RoughnessClick, 0};
    const auto drag = offers_.offerFor({Ask::RoughnessArea, 0});
    const std::string& corner = selection().CornerChoice;
    if (!drag || offers_.offerFor(click) || corner.empty()) return;
    const Gesture& g = *drag;
    const double x = corner.ends_with("Right") ? std::max(g[0], g[2]) : std::min(g[0], g[2]);
    const double y = corner.starts_with("Bottom") ? std::max(g[1], g[3]) : std::min(g[1], g[3]);
    offers_.replace(click, {x, y, x, y});
}

void OfferingPrompter::imageRead(const HeightMatrix& heights) {
    if (measuring_.valid()) measuring_.wait();
    current_ = heights;  // keeps its allocation from image to image
    if (!w_.offering() || !previousRead_ || previous_.size() != heights.size()) return;
    // Measured while the window draws the image and asks whether to skip it;
    // the prompt then on show is told again with the shift.
    measuring_ = std::async(std::launch::async, [this] {
        const ImageShift shift = meter_.measure(previous_, current_);
        QMetaObject::invokeMethod(
            &news_,
            [this] {
                if (!measuring_.valid()) return;  // already taken
                settleShift();
                if (promptShown_) ForwardingPrompter::prompt(*promptShown_);
            },
            Qt::QueuedConnection);
        return shift;
    });
}

void OfferingPrompter::settleShift() {
    if (!measuring_.valid()) return;
    shift_ = measuring_.get();
    if (offersMoved()) offers_.moveBy(shift_->dx, shift_->dy, w_.map.canvasWidth() - 1);
}

void OfferingPrompter::mapShows(const HeightMatrix* values) {
    showsGrid_ = values && w_.offering();
    if (showsGrid_) shown_ = *values;
}

void OfferingPrompter::prompt(const Prompt& p) {
    // Only the skip question goes on without the shift.
    if (p.step.kind != Ask::SkipImage) settleShift();
    // Grown before the status line tells of it.
    if (p.step.kind == Ask::TowerBox) growTowerOffer(p.step);
    promptShown_ = p;
    ForwardingPrompter::prompt(p);
}

void OfferingPrompter::growTowerOffer(const SelectionStep& step) {
    towerGrew_ = false;
    const auto g = offers_.offerFor(step);
    towerOffer_ = g;
    if (!w_.offering() || !g || !towerMargin_ || !showsGrid_) return;
    const GridBox box = BoxOf(*g);
    // The tower is looked for a half box's size around the offer.
    const int w = box.x1 - box.x0, h = box.y1 - box.y0;
    const auto extent =
        HalfHeightExtent(shown_, {box.x0 - w / 2, box.y0 - h / 2, box.x1 + w / 2, box.y1 + h / 2});
    if (!extent) return;
    // A tower that keeps half the margin inside the box keeps the box, so a
    // slowly growing tower moves it now and then, not on every image.
    const auto& m = *towerMargin_;
    if (extent->x0 - m[0] / 2 >= box.x0 && extent->y0 - m[1] / 2 >= box.y0 &&
        extent->x1 + m[2] / 2 <= box.x1 && extent->y1 + m[3] / 2 <= box.y1)
        return;
    const int last = w_.map.canvasWidth() - 1;
    auto within = [last](int v) { return std::clamp(v, 0, last); };
    const GridBox grown{
        std::min(box.x0, within(extent->x0 - m[0])), std::min(box.y0, within(extent->y0 - m[1])),
        std::max(box.x1, within(extent->x1 + m[2])), std::max(box.y1, within(extent->y1 + m[3]))};
    if (grown == box) return;
    // The same drag direction as the previous image's.
    const Gesture& d = *g;
    offers_.replace(step, {static_cast<double>(d[0] <= d[2] ? grown.x0 : grown.x1),
                           static_cast<double>(d[1] <= d[3] ? grown.y0 : grown.y1),
                           static_cast<double>(d[0] <= d[2] ? grown.x1 : grown.x0),
                           static_cast<double>(d[1] <= d[3] ? grown.y1 : grown.y0)});
    towerGrew_ = true;
}

bool OfferingPrompter::offersMoved() const {
    return shift_ && shift_->confidence >= kLowShiftConfidence && (shift_->dx || shift_->dy);
}

bool OfferingPrompter::mustLook(const SelectionStep& step) const {
    if (!shift_) return false;
    if (shift_->confidence < kLowShiftConfidence) return true;  // the offers may lie anywhere
    return step.kind == Ask::TowerBox && (offersMoved() || towerGrew_);
}

bool OfferingPrompter::acceptImage() {
    if (!w_.offering()) return false;
    accepting_ = true;
    acceptOffer();  // when an offer waits for Enter
    return true;
}

void OfferingPrompter::goOnInBox(Ask kind) {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    const QMessageBox::StandardButton on = kind == Ask::SkipImage          ? QMessageBox::No
                                           : kind == Ask::ConfirmSelection ? QMessageBox::Yes
                                                                           : QMessageBox::Ok;
    if (QAbstractButton* button = box->button(on)) button->click();
}

bool OfferingPrompter::offers(const SelectionStep& step) const {
    return w_.offering() && offers_.offerFor(step).has_value();
}

Answer OfferingPrompter::ask(const Question& question) {
    if (question.kind != Ask::SkipImage) settleShift();
    const bool selection = FindSelectionKind(question.kind) != nullptr;
    if (selection) {
        asked_ = question.step;
        remember(question.step);
    }
    // Accepting answers as the user would when taking every offer, and stops
    // at a selection without an offer or one to look at.
    if (accepting_ && selection && (!offers(question.step) || mustLook(question.step)))
        accepting_ = false;
    if (accepting_) {
        ForwardingPrompter::processEvents();  // each step is drawn as it is played
        return question.kind == Ask::SkipImage          ? Answer::No
               : question.kind == Ask::ConfirmSelection ? Answer::Yes
                                                        : Answer::Ok;
    }
    boxUp_ = question.kind;
    qApp->installEventFilter(acceptKey_.get());
    struct Down {
        OfferingPrompter& h;
        ~Down() {
            qApp->removeEventFilter(h.acceptKey_.get());
            h.boxUp_.reset();
        }
    } down{*this};
    return ForwardingPrompter::ask(question);
}

void OfferingPrompter::waitForMouseRelease() {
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
    // Accepting plays the offer; without one (a selection refused and asked
    // again) the user draws, and confirms, by hand.
    if (accepting_ && !acceptOffer()) accepting_ = false;
    struct Leave {
        OfferingPrompter& h;
        ~Leave() {
            h.waiting_ = false;
            for (QShortcut* shortcut : h.keys_) shortcut->setEnabled(false);
            h.withdrawOffer();
        }
    } leave{*this};
    ForwardingPrompter::waitForMouseRelease();
    if (takenBack_) {
        takenBack_ = false;
        selection().MouseReleased = false;
        throw SelectionTakenBack{};
    }
}

void OfferingPrompter::selectionKept(const KeptSelection& kept) {
    offers_.kept(kept);
    keptOnImage_ = true;
    // The margin the user left around the tower, for the next image's offer:
    // measured on a box drawn or grown, kept while the same box is taken.
    if (kept.step.kind == Ask::TowerBox && showsGrid_ && kept.gesture != towerOffer_) {
        const GridBox box = BoxOf(kept.gesture);
        if (const auto extent = HalfHeightExtent(shown_, box)) {
            towerMargin_ = {extent->x0 - box.x0, extent->y0 - box.y0, box.x1 - extent->x1,
                            box.y1 - extent->y1};
        }
    }
}

void OfferingPrompter::mousePressed() {
    withdrawOffer();
}

bool OfferingPrompter::acceptOffer() {
    if (!waiting_ || !offer_) return false;
    const Gesture g = *offer_;
    withdrawOffer();
    // The same events a drag from the press point to the end point sends.
    w_.mouse(MapWidget::Mouse::Down, QPointF(g[0], g[1]));
    w_.mouse(MapWidget::Mouse::Move, QPointF(g[2], g[3]));
    w_.mouse(MapWidget::Mouse::Up, QPointF(g[2], g[3]));
    return true;
}

void OfferingPrompter::remember(SelectionStep step) {
    MapBefore now{step, w_.map.raster().savePixels(), {w_.scale[0]->text(), w_.scale[1]->text()}};
    const auto kept = std::find_if(before_.begin(), before_.end(),
                                   [&](const MapBefore& b) { return b.step == step; });
    if (kept != before_.end()) {
        *kept = std::move(now);
    } else {
        before_.push_back(std::move(now));
    }
}

bool OfferingPrompter::takeBack() {
    if (!waiting_) return false;
    const auto back = SelectionBefore(awaited_);
    if (!back) return false;
    const auto before = std::find_if(before_.begin(), before_.end(),
                                     [&](const MapBefore& b) { return b.step == *back; });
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

void OfferingPrompter::showOffer(const Gesture& g) {
    LineOverlays& overlays = w_.map.overlays();
    for (int i = 0; i < 4; ++i) overlaysBefore_[i] = overlays.overlay(i);
    auto put = [&](int i, double x1, double y1, double x2, double y2) {
        overlays.setOverlay(i, LineOverlay{true, kOfferColour, x1, y1, x2, y2});
    };
    double ax = g[0], ay = g[1], bx = g[2], by = g[3];
    switch (FindSelectionKind(awaited_.kind)->offer) {
        case OfferShape::LineAcross:
            put(0, 0, ay, w_.map.canvasWidth() - 1, ay);
            for (int i = 1; i < 4; ++i) overlays.setOverlay(i, LineOverlay{});
            offer_ = g;
            return;
        case OfferShape::PlacedArea: {
            // The click places an area of the chosen size at its end point.
            const SelectionState& s = selection();
            SelectionRectangle area;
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
    put(0, ax, ay, bx, ay);
    put(1, ax, by, bx, by);
    put(2, ax, ay, ax, by);
    put(3, bx, ay, bx, by);
    offer_ = g;
}

void OfferingPrompter::withdrawOffer() {
    if (!offer_) return;
    offer_.reset();
    for (int i = 0; i < 4; ++i) w_.map.overlays().setOverlay(i, overlaysBefore_[i]);
}

}  // namespace tower
