#pragma once

#include <string_view>

#include "core/grid.h"
#include "display/canvas.h"
#include "display/colour_range.h"

namespace tower {

// The canvases the run draws on. The mouse selects on InputImage, the map.
enum class CanvasId {
    InputImage,
    InputImageContrast,
    VerticalGraph1,
    VerticalGraph2,
    HorizontalGraph1,
    HorizontalGraph2,
};

// The maps a run draws of each image, in order.
enum class MapStage {
    Input,      // the grid as read (aligned, when the run aligns scan lines)
    Tilted,     // after the plane over the reference lines is taken off
    Flattened,  // after the paraboloid is taken off
    Regraph,    // the flattened grid against its base plane
    Tower,      // the tower box from half the largest flattened height
};

enum class LabelId {
    LoopIndictor,           // the index the run is at
    LastImageAnalyzed,      // the last index whose analysis began
    InputImageContrastMax,  // the colour scale's end values
    InputImageContrastMin,
};

// A drawing surface that draws nothing, for canvases no one looks at.
class BlankCanvas final : public Canvas {
public:
    BlankCanvas(double width, double height) : width_(width), height_(height) {}
    double width() const override { return width_; }
    double height() const override { return height_; }
    void clear() override {}
    void setLineWidth(double) override {}
    void setFillColour(Rgb) override {}
    void fillCircle(double, double, double, Rgb) override {}
    void line(double, double, double, double, Rgb) override {}
    void point(double, double, Rgb) override {}

private:
    double width_, height_;
};

// What the run shows besides its questions: the caption, the colour scale,
// the profile graphs and the labels. No result depends on any of it.
// NullDisplay shows nothing; a display overrides what it shows.
class RunDisplay {
public:
    virtual ~RunDisplay() = default;
    // False when nothing is looked at: the run then leaves out every drawing,
    // gated or not.
    virtual bool showsDrawings() const = 0;
    // The window caption, the run's progress line.
    virtual void setCaption(std::string_view text) = 0;
    virtual Canvas& canvas(CanvasId id) = 0;
    virtual TextLabel& label(LabelId id) = 0;
    // The map now shows `values` (heights in the files' unit), each grid step
    // `pixelSize` long, for a readout under the pointer; nothing for a drawing
    // of a weight mask. The values are valid only during the call.
    virtual void mapShows(const HeightMatrix* values, double pixelSize) = 0;
    // The map canvas holds the whole drawing of this stage (its colour scale
    // included) until the next one starts.
    virtual void mapDrawn(MapStage) {}
    // The colour range of the maps of the grid as read, the tilted and the
    // flattened grid; read at each drawing.
    virtual ColourRange colourRange() const { return ColourRange::Auto; }
};

// Shows nothing: blank canvases of the window's sizes (a map of `mapWidth` x
// `mapHeight`), labels that drop their text. A display that shows part of a
// run derives from it and overrides that part.
class NullDisplay : public RunDisplay {
public:
    explicit NullDisplay(double mapWidth = 257, double mapHeight = 257)
        : map_(mapWidth, mapHeight), bar_(33, mapHeight) {}

    bool showsDrawings() const override { return false; }
    void setCaption(std::string_view) override {}
    Canvas& canvas(CanvasId id) override;
    TextLabel& label(LabelId) override { return label_; }
    void mapShows(const HeightMatrix*, double) override {}

private:
    class Dropped final : public TextLabel {
    public:
        void setText(std::string_view) override {}
    };
    BlankCanvas map_, bar_;
    BlankCanvas graph_{321, 113};
    Dropped label_;
};

}  // namespace tower
