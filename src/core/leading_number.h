#pragma once

#include <string_view>

namespace tower {

// The value of the number at the start of `text`, the way every typed setting
// and every header value is read:
// - blanks, tabs and line feeds are skipped anywhere, also between digits
//   ("1 2" is 12, "- 5" is -5);
// - an optional sign, digits, one decimal point, and an exponent introduced by
//   E or D (either case) with an optional sign ("1.5D3" is 1500);
// - "&H" and "&O" introduce hexadecimal and octal digits ("&H1F" is 31);
// - reading stops at the first character that cannot continue the number;
// - a text without a number gives 0.
// An exponent too large for a double gives an infinity of the number's sign.
double LeadingNumber(std::string_view text);

}  // namespace tower
