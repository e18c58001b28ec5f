#include "core/series_name.h"

namespace tower {

namespace {

constexpr std::size_t kIndexAndExtension = 7;
constexpr std::size_t kExtension = 4;

bool IsUtf8Continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The byte offset where the last `count` characters begin; nothing when the
// text holds fewer.
std::optional<std::size_t> LastCharacters(std::string_view text, std::size_t count) {
    std::size_t start = text.size();
    for (std::size_t taken = 0; taken < count; ++taken) {
        if (start == 0) return std::nullopt;
        --start;
        while (start > 0 && IsUtf8Continuation(text[start])) --start;
    }
    return start;
}

}  // namespace

std::optional<SeriesName> SplitSeriesName(std::string_view path) {
    const auto tail = LastCharacters(path, kIndexAndExtension);
    const auto extension = LastCharacters(path, kExtension);
    if (!tail || !extension) return std::nullopt;
    return SeriesName{std::string(path.substr(0, *tail)), std::string(path.substr(*extension))};
}

bool IsSeriesFileName(std::string_view path) {
    if (path.size() < kIndexAndExtension) return false;
    const std::string_view tail = path.substr(path.size() - kIndexAndExtension);
    for (std::size_t i = 0; i < 3; ++i) {
        if (tail[i] < '0' || tail[i] > '9') return false;
    }
    if (tail[3] != '.') return false;
    for (std::size_t i = 4; i < kIndexAndExtension; ++i) {
        // ASCII, so that the seven characters are also the last seven bytes.
        const char c = tail[i];
        if (c <= ' ' || c >= 127 || c == '/' || c == '\\') return false;
    }
    return true;
}

}  // namespace tower
