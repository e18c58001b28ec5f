#pragma once

#include <QString>
#include <optional>

#include "display/prompter.h"

class QWidget;

namespace tower {

// A modal message box with the text, the title and the buttons; returns the
// button pressed. Closing the box counts as its escape button (Cancel, No,
// or OK alone). Enter presses `defaultAnswer` when given and one of the
// buttons, else OK or Yes.
Answer AskInMessageBox(QWidget* parent, const QString& text, const QString& title, Buttons buttons,
                       std::optional<Answer> defaultAnswer = std::nullopt);

}  // namespace tower
