#pragma once

#include <string>
#include <string_view>

namespace tower {

// The text of a number as the results file, the levelled files, the captions
// and the colour-scale labels write it, whatever the user's locale:
// - rounded to 15 significant digits, no trailing zeros, "." as the decimal
//   separator and a 0 before it for magnitudes below 1 ("0.5", "-0.25");
// - exponent form when the rounded magnitude is at least 1E15 or below 1E-4:
//   mantissa, "E", sign, at least two digits ("1.5E+15", "2E-07");
// - a minus sign for negatives, nothing for positives; zero (also -0) is "0".
// Not-a-number and infinities have no text in these files; they give "NaN",
// "Infinity" and "-Infinity" so that a slip is visible.
std::string NumberText(double value);

// Appends NumberText(value) to `out` without a temporary string.
void AppendNumberText(std::string& out, double value);

// Plain decimal text of an image index: "00" before 0 to 9, "0" before 10 to
// 99, nothing before other values (100 and above, negatives); a fraction is
// kept. 7 -> "007", 2.5 -> "002.5", 1234 -> "1234", -3 -> "-3".
std::string ImageIndexText(double index);

}  // namespace tower
