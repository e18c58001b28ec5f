#pragma once

class QWidget;

namespace tower {

// Gives every control of the main window, found by its object name, a
// tooltip that says what it does and what it expects.
void SetMainWindowTooltips(QWidget& window);

}  // namespace tower
