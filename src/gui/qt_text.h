#pragma once

#include <QString>
#include <string_view>

namespace tower {

// The run's UTF-8 text as a Qt string.
inline QString FromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace tower
