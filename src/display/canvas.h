#pragma once

#include <cstdint>
#include <string_view>

namespace tower {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kRed{255, 0, 0};

// A drawing surface of the main window (the height map, the colour scale, the
// four profile graphs). Coordinates are canvas pixels, fractions allowed,
// origin at the top left of the drawable area, y growing downwards; drawing
// beyond the edges is clipped. What is drawn stays until the next clear(),
// also when the window is covered and shown again.
class Canvas {
public:
    virtual ~Canvas() = default;

    // Drawable width and height in canvas pixels (W and H).
    virtual double width() const = 0;
    virtual double height() const = 0;
    // How many pixels of the picture one canvas pixel takes: 1, or less where
    // a large canvas is drawn into fewer pixels than it has units.
    virtual double resolution() const { return 1; }

    virtual void clear() = 0;
    // Width in pixels of the lines, circle outlines and points that follow.
    virtual void setLineWidth(double pixels) = 0;
    // Interior colour of the circles that follow.
    virtual void setFillColour(Rgb colour) = 0;
    // Outline centred on the circle with the current line width, interior in
    // the fill colour.
    virtual void fillCircle(double cx, double cy, double radius, Rgb outline) = 0;
    virtual void line(double x1, double y1, double x2, double y2, Rgb colour) = 0;
    // A dot as wide as the current line width.
    virtual void point(double x, double y, Rgb colour) = 0;
};

// A text label of the window (the colour scale's end values).
class TextLabel {
public:
    virtual ~TextLabel() = default;
    virtual void setText(std::string_view text) = 0;
};

}  // namespace tower
