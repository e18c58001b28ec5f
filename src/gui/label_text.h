#pragma once

#include <QLabel>

#include "display/canvas.h"
#include "gui/qt_text.h"

namespace tower {

// A window label as the run's TextLabel.
class LabelText final : public TextLabel {
public:
    explicit LabelText(QLabel& label) : label_(label) {}
    void setText(std::string_view text) override { label_.setText(FromView(text)); }

private:
    QLabel& label_;
};

}  // namespace tower
