#pragma once

#include <cstdint>
#include <string>

#include "core/selection_rectangle.h"

namespace tower {

// The mouse-selection variables of the main window. The mouse handlers write
// them, the waiting stages read them after a wait has returned; they live as
// long as the window and keep their values from image to image and run to run.
// Positions are canvas pixels of the height map, stored as the window reports
// them (no conversion to grid indices here).
struct SelectionState {
    float StartX = 0;  // press point
    float StartY = 0;
    float EndX = 0;    // end point: the press, then the pointer while ButtonDown
    int32_t EndY = 0;  // end point y, rounded half to even

    bool ButtonDown = false;       // set by every press; cleared only when a rubber band ends
    bool LineMode = false;         // every release draws a red line through the press row
    bool RubberBandArmed = false;  // the next press starts a rubber band
    bool RubberBandShown = false;  // from an armed press to its release
    bool MouseReleased = false;    // set by every release; cleared by the waiting stages

    SelectionRectangle BoxCorners;      // the tower rectangle, later the roughness area
    SelectionRectangle LowAreaCorners;  // the last low-area rectangle

    // Size of the roughness area chosen on image 0, canvas pixels.
    int32_t RmsAreaWidth = 0;
    double RmsAreaHeight = 0;
    // "Top Right", "Top Left", "Bottom Right" or "Bottom Left"; empty until the
    // corner window is first closed with "Apply".
    std::string CornerChoice;
};

}  // namespace tower
