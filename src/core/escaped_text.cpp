/*
 * Turns raw file bytes into one-line message text. EscapedText walks the bytes and asks
 * PrintableSequence whether a byte of 0x80 or above starts a whole printable UTF-8 character. Such
 * characters are copied whole, and every other byte is handled on its own. QuotedText adds the
 * quotes.
 */
#include "core/escaped_text.h"

#include <cstdint>

namespace tower {

namespace {

// Length of the valid UTF-8 sequence at the start of `s` for a printable
// character of U+00A0 or above; 0 for anything else.
std::size_t PrintableSequence(std::string_view s) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(0);
    std::size_t length;
    uint32_t code;
    // The lead byte fixes the length and its payload bits. C0, C1, F5 and up, and the continuation
    // bytes 80..BF cannot start a valid sequence, so they give 0.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (s.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(i) & 0x3F);
    }
    // The smallest code each length may carry rejects overlong forms: E0 80 80 decodes to 0, but
    // three bytes need at least 0x800.
    const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool valid = code >= smallest[length] && code <= 0x10FFFF &&
                       !(code >= 0xD800 && code <= 0xDFFF);
    return valid && code >= 0xA0 ? length : 0;
}

}  // namespace

std::string EscapedText(std::string_view bytes, std::size_t maxShown) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const char c = bytes[i];
        const auto u = static_cast<unsigned char>(c);
        const std::size_t sequence = u >= 0x80 ? PrintableSequence(bytes.substr(i)) : 1;
        const std::size_t step = sequence == 0 ? 1 : sequence;
        // The limit counts input bytes, and a multi-byte character that would pass it is dropped
        // whole. With maxShown 40 and 41 ASCII bytes, 40 are shown and then "...".
        if (i + step > maxShown) {
            out += "...";
            break;
        }
        i += step;
        if (sequence > 1) {
            out.append(bytes.substr(i - step, step));
            continue;
        }
        switch (c) {
            case '\r': out += "\\r"; continue;
            case '\n': out += "\\n"; continue;
            case '\t': out += "\\t"; continue;
            case '"': out += "\\\""; continue;
            case '\\': out += "\\\\"; continue;
            default: break;
        }
        if (u < 0x20 || u >= 0x7F) {
            out += "\\x";
            out += kHex[u >> 4];
            out += kHex[u & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

std::string QuotedText(std::string_view bytes, std::size_t maxShown) {
    return '"' + EscapedText(bytes, maxShown) + '"';
}

}  // namespace tower
