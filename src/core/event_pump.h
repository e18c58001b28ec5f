#pragma once

namespace tower {

// Lets the window handle what is pending (mouse, buttons, repaint) in the
// middle of long work on the interface thread. A window host throws RunStopped
// from processEvents() once the user has ended the run.
class EventPump {
public:
    virtual ~EventPump() = default;
    virtual void processEvents() = 0;
};

// For callers with no window: does nothing.
class NoEvents final : public EventPump {
public:
    void processEvents() override {}
};

}  // namespace tower
