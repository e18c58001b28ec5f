#pragma once

#include <array>

#include "display/canvas.h"

namespace tower {

// One of the four line shapes over the height map. They are drawn above the
// canvas's drawing and clearing the canvas does not touch them.
struct LineOverlay {
    bool visible = false;
    Rgb colour{255, 255, 0};  // yellow as the window creates them
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    friend bool operator==(const LineOverlay&, const LineOverlay&) = default;
};

// The four overlays Line1 .. Line4 (indices 0 .. 3). The selection protocol
// and the profile marks change them; a window shows every change.
class LineOverlays {
public:
    virtual ~LineOverlays() = default;
    virtual const LineOverlay& overlay(int index) const = 0;
    virtual void setOverlay(int index, const LineOverlay& overlay) = 0;
};

// Overlays held in memory, for headless runs and tests.
class OverlaySet : public LineOverlays {
public:
    const LineOverlay& overlay(int index) const override { return lines_.at(index); }
    void setOverlay(int index, const LineOverlay& overlay) override { lines_.at(index) = overlay; }

private:
    std::array<LineOverlay, 4> lines_{};
};

}  // namespace tower
