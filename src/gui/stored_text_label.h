#pragma once

#include <string>
#include <string_view>

#include "display/canvas.h"

namespace tower {

// A TextLabel that only keeps its text: the colour scale's end values of a
// headless run, or the model behind a window label.
class StoredTextLabel final : public TextLabel {
public:
    void setText(std::string_view text) override { text_ = text; }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

}  // namespace tower
