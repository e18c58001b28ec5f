#pragma once

#include <QLabel>
#include <QPointF>
#include <QShortcut>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/forwarding_prompter.h"
#include "app/run_observer.h"
#include "app/selection_offers.h"
#include "gui/map_widget.h"

namespace tower {

// The window's run host with two helps for marking a series:
// - the previous image's selection of the same kind is drawn in place after
//   the prompt's OK; Enter takes it (its gesture is played through the mouse
//   handlers, so it is recorded and replayed as a drag), a press on the map
//   draws a new one instead;
// - Backspace takes back the selection before the awaited one in its stage
//   (the line before a reference line, the first low area, the tower box
//   before its second drawing), restores the map as it was before it and
//   asks for it again.
// With offering switched off it only takes back.
class OfferingHost final : public ForwardingPrompter, public RunObserver {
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

    OfferingHost(SelectionHost& inner, Window window);
    ~OfferingHost() override;

    // A press on the map is on its way to the handlers: it replaces the offer.
    void mousePressed();
    // Enter: takes the offered selection; false when none is offered.
    bool acceptOffer();
    // Backspace: takes back the selection before the one awaited; false when
    // there is none to take back.
    bool takeBack();
    bool offerShown() const { return offer_.has_value(); }
    // True when the previous image's selection of `step` is offered once it
    // is awaited.
    bool offers(const SelectionStep& step) const;

    // SelectionHost
    Answer ask(const Question& question) override;
    void waitForMouseRelease() override;

    // RunObserver
    void runBegun(const RunStart& start) override;
    void imageBegun(double index) override;
    void selectionKept(const KeptSelection& kept) override;

private:
    void showOffer(const Gesture& gesture);
    void withdrawOffer();
    // The map as a selection was prompted for: its pixels and its scale.
    struct MapBefore {
        SelectionStep step;
        std::vector<uint32_t> pixels;
        std::array<QString, 2> scale;
    };
    void remember(SelectionStep step);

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
};

}  // namespace tower
