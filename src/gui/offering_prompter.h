#pragma once

#include <QLabel>
#include <QPointF>
#include <QShortcut>
#include <array>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/forwarding_prompter.h"
#include "app/run_observer.h"
#include "app/selection_offers.h"
#include "drift/image_shift.h"
#include "gui/map_widget.h"

namespace tower {

// The window's prompter with two helps for marking a series:
// - the previous image's selection of the same kind is drawn in place after
//   the prompt's OK; Enter takes it (its gesture is played through the mouse
//   handlers, so it is recorded and replayed as a drag), a press on the map
//   draws a new one instead;
// - Backspace takes back the selection before the awaited one in its stage
//   (the line before a reference line, the first low area, the tower box
//   before its second drawing), restores the map as it was before it and
//   asks for it again.
// - the offers follow the sample: the shift between the previous image and
//   this one is measured as soon as it is read, beside the window while it
//   draws the image and asks whether to skip it, and every offer moves by
//   it (not when the measurement is unsure) before the first is shown;
// - "Accept the image" (Ctrl+Enter, also in the run's message boxes) plays
//   every remaining offered selection of the image, answering its prompts,
//   its "Continue?" and the skip question as a person taking the offers
//   would, and stops where there is no offer or the user should look: at the
//   first selection when the shift is unsure, at the tower box when the
//   sample moved.
// With offering switched off it only takes back.
class OfferingPrompter final : public ForwardingPrompter, public RunObserver {
public:
    struct Window {
        MapWidget& map;
        std::array<QLabel*, 2> scale;    // the map's top and bottom values, restored with it
        QWidget& keys;                   // where Enter and Backspace are taken
        std::function<bool()> offering;  // the View switch
        // Sends a mouse event to the map's handlers, as a drag would.
        std::function<void(MapWidget::Mouse, QPointF)> mouse;
        // Ends the window's wait for the mouse.
        std::function<void()> wake;
    };

    OfferingPrompter(Prompter& inner, Window window);
    ~OfferingPrompter() override;

    // A press on the map is on its way to the handlers: it replaces the offer.
    void mousePressed();
    // Enter: takes the offered selection; false when none is offered.
    bool acceptOffer();
    // Backspace: takes back the selection before the one awaited; false when
    // there is none to take back.
    bool takeBack();
    bool offerShown() const { return offer_.has_value(); }
    // Ctrl+Enter: accepts the rest of the image; false when offers are off.
    bool acceptImage();
    bool accepting() const { return accepting_; }
    // The sample's shift from the previous image, once this image is read
    // and the measurement is in (at the latest when the first selection is
    // prompted for); nothing on a run's first image or with offers off.
    const std::optional<ImageShift>& shift() const { return shift_; }
    // True when the offers of this image were moved by shift().
    bool offersMoved() const;
    // True when the offered tower box grew to hold the tower as it stands on
    // this image.
    bool towerGrew() const { return towerGrew_; }
    // True when the previous image's selection of `step` is offered once it
    // is awaited.
    bool offers(const SelectionStep& step) const;
    // The next run goes on from a recorded image: its first image is offered
    // `kept` (the selections of the record's last image) as if the run had
    // kept them on the image before.
    void continueWith(std::vector<KeptSelection> kept) { continued_ = std::move(kept); }

    // Takes a shown offer off the map (offering switched off): Enter then
    // takes nothing, and a drag is awaited.
    void withdrawOffer();

    // The map now shows `values` (the window's display passes it on): the
    // tower box grows on what it shows.
    void mapShows(const HeightMatrix* values);

    // Prompter
    void prompt(const Prompt& p) override;
    Answer ask(const Question& question) override;
    void waitForMouseRelease() override;

    // RunObserver
    void runBegun(const RunStart& start) override;
    void imageBegun(double index) override;
    void imageRead(const HeightMatrix& heights) override;
    void selectionKept(const KeptSelection& kept) override;

private:
    void showOffer(const Gesture& gesture);
    // The roughness area dragged on image 0 is offered on the next image as
    // the click that places the same area by the chosen corner.
    void offerRoughnessClick();
    // Takes the shift measured beside the window, waiting for it if needed,
    // and moves the offers by it.
    void settleShift();
    // The map as a selection was prompted for: its pixels and its scale.
    struct MapBefore {
        SelectionStep step;
        std::vector<uint32_t> pixels;
        std::array<QString, 2> scale;
    };
    void remember(SelectionStep step);

    // Grows the offered tower box to hold the tower's half-height extent on
    // the map as shown plus the margin the previous image's box left, once
    // the tower has eaten into half of that margin.
    void growTowerOffer(const SelectionStep& step);
    // Where Accept stops: a selection the user should look at.
    bool mustLook(const SelectionStep& step) const;
    // The button of the run's message box that goes on as Accept does.
    void goOnInBox(Ask kind);
    class AcceptKey;

    Window w_;
    SelectionOffers offers_;
    std::optional<SelectionStep> asked_;  // the selection prompted for, until its first wait
    SelectionStep awaited_;               // the selection being waited for
    bool waiting_ = false;
    bool takenBack_ = false;
    std::optional<Gesture> offer_;  // drawn, not yet taken or replaced
    std::array<LineOverlay, 4> overlaysBefore_{};
    // The map as each selection of this image was prompted for, to go back to.
    std::vector<MapBefore> before_;
    std::vector<QShortcut*> keys_;
    std::unique_ptr<AcceptKey> acceptKey_;  // Ctrl+Enter while a run's box is up
    // The image read last and the one the offers were kept on, for the shift.
    HeightMatrix current_, previous_;
    bool previousRead_ = false;  // previous_ holds the offers' image
    bool keptOnImage_ = false;   // this image kept a selection
    ShiftMeter meter_;
    // The measurement under way on its own thread; it reads current_,
    // previous_ and meter_, which wait for it.
    std::future<ImageShift> measuring_;
    // The prompt on show, told again once the shift is in; the object the
    // news of it is posted to (gone with the prompter, and the news with it).
    std::optional<Prompt> promptShown_;
    QObject news_;
    std::optional<ImageShift> shift_;
    bool accepting_ = false;
    // The grid the map shows (copied while offering), and the margin the last
    // kept tower box left around the tower: left, top, right, bottom.
    HeightMatrix shown_;
    bool showsGrid_ = false;
    std::optional<std::array<int, 4>> towerMargin_;
    bool towerGrew_ = false;
    std::optional<Gesture> towerOffer_;  // the tower box offered before it grew
    std::optional<Ask> boxUp_;           // the kind of the run's message box on screen
    std::vector<KeptSelection> continued_;  // offered on the next run's first image
};

}  // namespace tower
