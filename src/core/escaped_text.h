#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tower {

// Bytes from a file, fit to stand inside a one-line message. Control
// characters (also the C1 range and DEL), quotes, backslashes and bytes that
// are not valid UTF-8 are escaped ("\r", "\t", "\x00", "\"", "\\", "\xff");
// printable characters stay as they are. A text longer than `maxShown` bytes
// is cut before the character that passes the limit, with "..." added.
std::string EscapedText(std::string_view bytes, std::size_t maxShown = 40);

// The same, in double quotes.
std::string QuotedText(std::string_view bytes, std::size_t maxShown = 40);

}  // namespace tower
