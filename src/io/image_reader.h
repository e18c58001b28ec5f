#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/grid.h"

namespace tower {

// The two header layouts of the scanner's ASCII exports. They differ only in
// where the data start and on which lines the three header values stand.
enum class HeaderLayout { PicoScan419, PicoScan50 };

struct HeaderLines {
    int last;           // data start on the line after this one
    int heightFactor1;  // z_v_to_angs, label of 11 characters
    int scanSize;       // length_x, label of 8 characters
    int heightFactor2;  // servo_range, label of 11 characters
};
HeaderLines HeaderLinesOf(HeaderLayout layout);

// Largest side N the reader accepts; it refuses a larger one before
// allocating the N x N grid.
inline constexpr int kMaxImageResolution = 8192;

// Longest line (without its line end) the reader keeps: the data lines and
// the three value lines.
inline constexpr int kMaxLineLength = 4096;

// Longest header line the reader passes over unread. Real header lines are
// short "key value" text; the bound makes a file of one huge line (not an
// export at all) an error after a bounded read instead of an image of zeros.
inline constexpr int kMaxSkippedLineLength = 1 << 20;

// Header values that carry over from image to image within one run: a file
// that lacks one of their lines is read with the previous image's value.
// All start at 0 for a new run.
struct ReaderCarry {
    double scanSize = 0;       // Å
    double heightFactor1 = 0;  // z_v_to_angs, Å per volt
    double heightFactor2 = 0;  // servo_range, volts
    friend bool operator==(const ReaderCarry&, const ReaderCarry&) = default;
};

struct ImageInfo {
    double scanSize;       // Å, as carried after this file
    double pixelSize;      // scanSize / N
    double inputMaximum;   // largest height, starting from 0
    int32_t inputMinimum;  // smallest height rounded half-even, starting from 100000000
};

// base + ImageIndexText(index) + extension: ("scan", 5, ".dat") -> "scan005.dat".
std::string ImageFileName(std::string_view baseName, double index, std::string_view extension);

// Reads the ASCII export `path` into `heights`, made N x N (reusing its
// memory); after an Error it holds zeros. Data value k (from 0) of the data section goes to
// x = k mod N, y = k div N, as height ((raw / 65536) * 2) * factor2 * factor1.
//
// One data item is taken per line, up to a comma or the line end; a line
// "12,34" therefore gives two consecutive items, and each item counts as one
// line of the data section. A blank item is height 0. An item must be one
// number (decimal and exponent forms allowed, blanks around it); anything
// else, also two numbers separated by blanks, is an Error. Line ends CR LF
// or LF; a file with bare CR line ends is an Error saying so.
//
// The data section must hold exactly N*N values: a file that ends before
// them, or that goes on with more lines of numbers after them (an image
// larger than N), is an Error naming the counts. Text after the N*N values
// is ignored.
//
// Throws Error naming the file (and the line where there is one) for a file
// that cannot be read or is not a regular file, N out of range, a value line
// shorter than its label, a height factor (z_v_to_angs, servo_range) that is
// not a finite number other than 0, a scan size (length_x) that is not a
// finite positive number, a height whose rounding does not fit 32 bits, a
// bad data item, a kept line longer than kMaxLineLength or a skipped header
// line longer than kMaxSkippedLineLength.
ImageInfo ReadImage(const std::string& path, int n, HeaderLayout layout, ReaderCarry& carry,
                    HeightMatrix& heights);

}  // namespace tower
