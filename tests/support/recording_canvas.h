#pragma once

// A canvas, a label and an event pump that remember what was done to them:
// the display tests' and the scripted host's.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "core/event_pump.h"
#include "display/canvas.h"

namespace tower::test {

// One call made on a canvas. Circles: (a, b) centre, c radius. Lines: (a, b)
// to (c, d). Points: (a, b). Line width and fill colour: a, colour. `width`
// is the line width in force when the call was made.
struct CanvasCall {
    enum Kind { Clear, LineWidth, Fill, Circle, Line, Point } kind;
    double a = 0, b = 0, c = 0, d = 0;
    Rgb colour{};
    double width = 1;
};

// A canvas that keeps a log of the calls that made what it shows: a clear
// empties the log and is its first entry, so a long run's drawings do not
// pile up.
class RecordingCanvas : public Canvas {
public:
    RecordingCanvas(double w, double h) : w_(w), h_(h) {}

    double width() const override { return w_; }
    double height() const override { return h_; }
    double resolution() const override { return pixelsPerUnit; }
    void clear() override {
        calls.clear();
        log({CanvasCall::Clear});
    }
    void setLineWidth(double pixels) override {
        lineWidth_ = pixels;
        log({CanvasCall::LineWidth, pixels});
    }
    void setFillColour(Rgb colour) override { log({CanvasCall::Fill, 0, 0, 0, 0, colour}); }
    void fillCircle(double cx, double cy, double radius, Rgb outline) override {
        log({CanvasCall::Circle, cx, cy, radius, 0, outline});
    }
    void line(double x1, double y1, double x2, double y2, Rgb colour) override {
        log({CanvasCall::Line, x1, y1, x2, y2, colour});
    }
    void point(double x, double y, Rgb colour) override {
        log({CanvasCall::Point, x, y, 0, 0, colour});
    }

    std::vector<CanvasCall> of(CanvasCall::Kind kind) const {
        std::vector<CanvasCall> out;
        for (const auto& c : calls)
            if (c.kind == kind) out.push_back(c);
        return out;
    }

    std::vector<CanvasCall> calls;
    double pixelsPerUnit = 1;

private:
    void log(CanvasCall call) {
        call.width = lineWidth_;
        calls.push_back(call);
    }

    double w_, h_;
    double lineWidth_ = 1;
};

class RecordingLabel : public TextLabel {
public:
    void setText(std::string_view value) override { text = value; }
    std::string text = "(unset)";
};

// Counts event turns and remembers how far the watched canvas's log was at
// each; `onTurn` may throw (a closed window).
class RecordingEvents : public EventPump {
public:
    explicit RecordingEvents(const RecordingCanvas* watched = nullptr) : watched_(watched) {}
    void processEvents() override {
        callsSeen.push_back(watched_ ? watched_->calls.size() : 0);
        if (onTurn) onTurn();
    }
    std::size_t turns() const { return callsSeen.size(); }

    std::vector<std::size_t> callsSeen;
    std::function<void()> onTurn;

private:
    const RecordingCanvas* watched_;
};

}  // namespace tower::test
