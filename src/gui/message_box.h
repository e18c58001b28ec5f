#pragma once

#include <QString>

#include "display/selection_host.h"

class QWidget;

namespace tower {

// A modal message box with the text, the title and the buttons; returns the
// button pressed. Closing the box counts as its escape button (Cancel, No,
// or OK alone).
Answer AskInMessageBox(QWidget* parent, const QString& text, const QString& title, Buttons buttons);

}  // namespace tower
