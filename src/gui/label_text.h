#pragma once

#include <QLabel>
#include <QString>

#include "display/canvas.h"

namespace tower {

// A window label as the run's TextLabel.
class LabelText final : public TextLabel {
public:
    explicit LabelText(QLabel& label) : label_(label) {}
    void setText(std::string_view text) override {
        label_.setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    }

private:
    QLabel& label_;
};

}  // namespace tower
