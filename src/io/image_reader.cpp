#include "io/image_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "core/error.h"
#include "core/escaped_text.h"
#include "core/leading_number.h"
#include "core/number_text.h"
#include "core/rounding.h"
#include "io/atomic_file.h"
#include "io/file_checks.h"
#include "io/line_ends.h"

namespace tower {

static_assert(static_cast<long long>(kMaxImageResolution) * kMaxImageResolution <=
                  std::numeric_limits<int32_t>::max(),
              "N * N must fit a 32-bit count");

namespace {

constexpr std::size_t kBlockSize = 256 * 1024;

std::string At(const std::string& path, long long line) {
    return path + " line " + std::to_string(line);
}

// Reads a file front to back in large blocks and hands out one line at a
// time. The block buffer is kept per thread so that reading a series of
// images allocates (and first touches) it once.
class LineReader {
public:
    explicit LineReader(const std::string& path) : path_(path) {
        fd_ = OpenRegularFile(path);
        ::fstat(fd_, &opened_);
        thread_local std::vector<char> buffer;
        buffer.resize(kBlockSize);
        buf_ = buffer.data();
    }
    ~LineReader() { ::close(fd_); }
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // Number of the line last handed out or skipped, from 1.
    long long lineNumber() const { return lineNumber_; }

    bool atEnd() {
        if (begin_ == end_) fill();
        return begin_ == end_;
    }

    // The next line without its line end (LF or CR LF); false at the end of
    // the file. A line longer than kMaxLineLength is an Error.
    bool next(std::string_view& line) {
        for (;;) {
            const char* nl =
                static_cast<const char*>(std::memchr(buf_ + begin_, '\n', end_ - begin_));
            if (nl != nullptr) {
                const std::size_t stop = static_cast<std::size_t>(nl - buf_);
                line = trimCr(begin_, stop);
                begin_ = stop + 1;
                break;
            }
            if (end_ - begin_ > kMaxLineLength + 1) tooLong(lineNumber_ + 1, kMaxLineLength);
            const std::size_t before = end_ - begin_;
            fill();
            if (end_ - begin_ == before) {  // end of file
                if (before == 0) return false;
                line = trimCr(begin_, end_);
                begin_ = end_;
                break;
            }
        }
        ++lineNumber_;
        if (line.size() > static_cast<std::size_t>(kMaxLineLength))
            tooLong(lineNumber_, kMaxLineLength);
        return true;
    }

    // Passes over the next line, reading it block by block; false at the end
    // of the file. A line longer than kMaxSkippedLineLength is an Error.
    bool skip() {
        if (atEnd()) return false;
        std::size_t length = 0;
        for (;;) {
            const char* nl =
                static_cast<const char*>(std::memchr(buf_ + begin_, '\n', end_ - begin_));
            const std::size_t stop = nl != nullptr ? static_cast<std::size_t>(nl - buf_) : end_;
            length += stop - begin_;  // with a CR before the LF: one more is allowed
            if (length > static_cast<std::size_t>(kMaxSkippedLineLength) + 1)
                tooLong(lineNumber_ + 1, kMaxSkippedLineLength);
            if (nl != nullptr) {
                begin_ = stop + 1;
                break;
            }
            begin_ = end_;
            if (atEnd()) break;
        }
        ++lineNumber_;
        return true;
    }

    // The next line, or false at the end of the file. A line longer than
    // kMaxLineLength is passed over unread, whatever its length, with
    // `passed` set.
    bool nextOrPass(std::string_view& line, bool& passed) {
        passed = false;
        // Enough of the line in the buffer to see whether it is kept: the
        // longest kept line, a CR and the LF.
        const std::size_t wanted = std::size_t{kMaxLineLength} + 2;
        while (end_ - begin_ < wanted && !eof_) fill();
        if (begin_ == end_) return false;
        const std::size_t window = std::min(end_ - begin_, wanted);
        const char* nl = static_cast<const char*>(std::memchr(buf_ + begin_, '\n', window));
        std::size_t length =
            nl != nullptr ? static_cast<std::size_t>(nl - (buf_ + begin_)) : window;
        if (length > 0 && buf_[begin_ + length - 1] == '\r') --length;
        const bool whole = nl != nullptr || window < wanted;  // else the line goes on
        if (whole && length <= std::size_t{kMaxLineLength}) return next(line);
        passed = true;
        for (;;) {
            nl = static_cast<const char*>(std::memchr(buf_ + begin_, '\n', end_ - begin_));
            if (nl != nullptr) {
                begin_ = static_cast<std::size_t>(nl - buf_) + 1;
                break;
            }
            begin_ = end_;
            if (atEnd()) break;
        }
        ++lineNumber_;
        return true;
    }

    // A file rewritten, grown, cut or replaced while it was read gives values
    // of two images: an Error naming it.
    void checkUnchanged() const {
        struct stat now {}, named {};
        const bool same = ::fstat(fd_, &now) == 0 && ::stat(path_.c_str(), &named) == 0 &&
                          now.st_size == opened_.st_size &&
                          now.st_mtim.tv_sec == opened_.st_mtim.tv_sec &&
                          now.st_mtim.tv_nsec == opened_.st_mtim.tv_nsec &&
                          named.st_ino == opened_.st_ino && named.st_dev == opened_.st_dev;
        if (!same)
            throw Error(path_ + " changed while it was read (its size, modification time or "
                                "file differ before and after); read it again when it is whole");
    }

private:
    struct stat opened_ {};

    std::string_view trimCr(std::size_t from, std::size_t to) const {
        if (to > from && buf_[to - 1] == '\r') --to;
        return {buf_ + from, to - from};
    }

    [[noreturn]] void tooLong(long long line, int limit) const {
        throw Error(At(path_, line) + ": line longer than " + std::to_string(limit) +
                    " characters");
    }

    // Moves the unread rest to the front and reads more behind it; at the
    // end of the file nothing is added.
    void fill() {
        if (eof_) return;
        if (begin_ > 0) {
            std::memmove(buf_, buf_ + begin_, end_ - begin_);
            end_ -= begin_;
            begin_ = 0;
        }
        for (;;) {
            const ssize_t got = ::read(fd_, buf_ + end_, kBlockSize - end_);
            if (got < 0) {
                if (errno == EINTR) continue;
                ThrowFileError("Cannot read", path_, errno);
            }
            if (got == 0) eof_ = true;
            end_ += static_cast<std::size_t>(got);
            if (!lineEndsChecked_) {
                // Split at LF only, bare CRs would make the whole file one
                // header line.
                lineEndsChecked_ = true;
                RefuseCrLineEnds({buf_, end_}, path_);
            }
            return;
        }
    }

    const std::string& path_;
    int fd_ = -1;
    char* buf_ = nullptr;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool eof_ = false;
    bool lineEndsChecked_ = false;
    long long lineNumber_ = 0;
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The one shortcut of the reader, kept because reading a 1024 x 1024 export
// takes 1.6 times longer without it (the goal is 1.5 times a bare split and
// convert): an item of 1 to 15 digits and nothing else is a whole number
// below 10^15, exact as a double, and converts without the general parser to
// the value the general parser gives. Returns false for any other item.
bool WholeNumberItem(std::string_view item, double& value) {
    if (item.empty() || item.size() > 15) return false;
    uint64_t whole = 0;
    for (char c : item) {
        const unsigned digit = static_cast<unsigned char>(c) - unsigned{'0'};
        if (digit > 9) return false;
        whole = whole * 10 + digit;
    }
    value = static_cast<double>(whole);
    return true;
}

// The number of one data item: blanks around it allowed, empty gives 0, an
// optional sign, then decimal digits with an optional point and exponent.
// Returns false when the item is anything but one number.
bool ParseItem(std::string_view item, double& value) {
    if (WholeNumberItem(item, value)) return true;
    while (!item.empty() && IsBlank(item.front())) item.remove_prefix(1);
    while (!item.empty() && IsBlank(item.back())) item.remove_suffix(1);
    if (item.empty()) {
        value = 0;
        return true;
    }
    bool negative = false;
    if (item.front() == '+' || item.front() == '-') {
        negative = item.front() == '-';
        item.remove_prefix(1);
    }
    // from_chars would also take "inf", "nan" and a second sign.
    if (item.empty() ||
        !(std::isdigit(static_cast<unsigned char>(item.front())) || item.front() == '.')) {
        return false;
    }
    const char* end = item.data() + item.size();
    const auto res = std::from_chars(item.data(), end, value, std::chars_format::general);
    if (res.ec != std::errc() || res.ptr != end) return false;
    if (negative) value = -value;
    return true;
}

[[noreturn]] void BadItem(const std::string& path, long long line, std::string_view item) {
    throw Error(At(path, line) + ": data item " + QuotedText(item) + " is not a number");
}

// The header values the heights and sizes are made of. A factor must be a
// finite number other than 0 and the scan size a finite positive number:
// anything else would turn every height, or every area, into 0 or junk.
enum class HeaderValueKind { Factor, Size };

double HeaderValue(const std::string& path, long long line, std::string_view text, std::size_t drop,
                   std::string_view name, HeaderValueKind kind) {
    if (text.size() < drop) {
        throw Error(At(path, line) + ": header line shorter than its " + std::to_string(drop) +
                    "-character label");
    }
    const std::string_view rest = text.substr(drop);
    const double value = LeadingNumber(rest);
    const bool usable =
        std::isfinite(value) && (kind == HeaderValueKind::Factor ? value != 0 : value > 0);
    if (!usable) {
        throw Error(At(path, line) + ": " + std::string(name) + " " + QuotedText(rest) + " is " +
                    (kind == HeaderValueKind::Factor ? "not a finite number other than 0"
                                                     : "not a finite positive number"));
    }
    return value;
}

// Counts the data values on the lines after the N*N of the data section: a
// line that holds nothing but numbers (separated by commas) is more data of
// a larger image; other text there is ignored.
long long CountTrailingValues(LineReader& reader, std::string_view rest, bool hasRest) {
    auto values = [](std::string_view line) -> long long {
        long long count = 0;
        bool any = false;
        for (;;) {
            const std::size_t comma = line.find(',');
            const std::string_view item = line.substr(0, comma);
            double ignored;
            if (!ParseItem(item, ignored)) return 0;
            any = any || item.find_first_not_of(" \t") != std::string_view::npos;
            ++count;
            if (comma == std::string_view::npos) break;
            line.remove_prefix(comma + 1);
        }
        return any ? count : 0;
    };
    long long extra = hasRest ? values(rest) : 0;
    std::string_view line;
    bool passed = false;
    while (reader.nextOrPass(line, passed))
        if (!passed) extra += values(line);
    return extra;
}

std::string ImageSizeText(int n) {
    const long long count = static_cast<long long>(n) * n;
    return std::to_string(count) + " values of a " + std::to_string(n) + " x " + std::to_string(n) +
           " image (ImageResolution " + std::to_string(n) + ")";
}

}  // namespace

HeaderLines HeaderLinesOf(HeaderLayout layout) {
    switch (layout) {
        case HeaderLayout::PicoScan419:
            return {200, 11, 85, 101};
        case HeaderLayout::PicoScan50:
            return {209, 12, 86, 168};
    }
    assert(false);
    return {200, 11, 85, 101};
}

std::string ImageFileName(std::string_view baseName, double index, std::string_view extension) {
    std::string name(baseName);
    name += ImageIndexText(index);
    name += extension;
    return name;
}

ImageInfo ReadImage(const std::string& path, int n, HeaderLayout layout, ReaderCarry& carry,
                    HeightMatrix& heights) {
    if (n <= 0 || n > kMaxImageResolution) {
        throw Error(path + ": resolution " + std::to_string(n) + " is outside 1 to " +
                    std::to_string(kMaxImageResolution));
    }
    LineReader reader(path);  // opens before the grid is touched
    try {
        // Every value is written once the data section holds N*N of them.
        heights.resizeForOverwrite(n);
    } catch (const std::bad_alloc&) {
        throw Error(path + ": not enough memory for a " + std::to_string(n) + " x " +
                    std::to_string(n) + " image");
    }
    // A failed read leaves zeros, never values of another image or unwritten
    // memory.
    struct ZerosUnlessRead {
        HeightMatrix& grid;
        bool read = false;
        ~ZerosUnlessRead() {
            if (!read) grid.fill(0);
        }
    } guard{heights};

    // The header: `last` lines, three of which carry values; the others are
    // passed over unread.
    const HeaderLines lines = HeaderLinesOf(layout);
    std::string_view line;
    for (long long number = 1; number <= lines.last; ++number) {
        if (reader.atEnd()) {
            throw Error(path + ": the file ends at line " + std::to_string(number - 1) +
                        ", inside the " + std::to_string(lines.last) +
                        " header lines, before any of the " + ImageSizeText(n));
        }
        if (number == lines.heightFactor1) {
            reader.next(line);
            carry.heightFactor1 =
                HeaderValue(path, number, line, 11, "z_v_to_angs", HeaderValueKind::Factor);
        } else if (number == lines.scanSize) {
            reader.next(line);
            carry.scanSize = HeaderValue(path, number, line, 8, "length_x", HeaderValueKind::Size);
        } else if (number == lines.heightFactor2) {
            reader.next(line);
            carry.heightFactor2 =
                HeaderValue(path, number, line, 11, "servo_range", HeaderValueKind::Factor);
        } else {
            reader.skip();
        }
    }

    // The data: item k (from 0) is the height at x = k mod N, y = k div N,
    //   z = ((raw / 65536) * 2) * servo_range * z_v_to_angs.
    // Items are taken one per line, up to a comma or the line end; `rest` is
    // what follows a comma on the current line.
    ImageInfo info{0, 0, 0, 100000000};
    // The item quoted as written; the height only when it is a number at all.
    const auto OutOfRange = [&](double z, std::string_view item) {
        throw Error(At(path, reader.lineNumber()) + ": " +
                    (std::isfinite(z) ? "height " + NumberText(z) : std::string("the height")) +
                    " of data item " + QuotedText(item) +
                    " does not fit a 32-bit integer (check z_v_to_angs and servo_range)");
    };
    std::string_view rest;
    bool hasRest = false;
    const long long count = static_cast<long long>(n) * n;
    long long k = 0;
    for (int x = 0, y = 0; k < count && (hasRest || !reader.atEnd()); ++k) {
        if (!hasRest) {
            reader.next(line);
            rest = line;
        }
        const std::size_t comma = rest.find(',');
        const std::string_view item = rest.substr(0, comma);
        hasRest = comma != std::string_view::npos;
        if (hasRest) rest.remove_prefix(comma + 1);
        double raw;
        if (!ParseItem(item, raw)) BadItem(path, reader.lineNumber(), item);
        const double z = ((raw / 65536) * 2) * carry.heightFactor2 * carry.heightFactor1;
        heights(x, y) = z;
        if (++x == n) {
            x = 0;
            ++y;
        }
        // Heights are rounded into 32 bits further on (the smallest one here,
        // the base plane later): a height beyond that range, also from an
        // absurd factor, is refused where it is read.
        if (z > info.inputMaximum) {
            if (!(roundHalfEven(z) <= std::numeric_limits<int32_t>::max())) OutOfRange(z, item);
            info.inputMaximum = z;
        }
        if (z < info.inputMinimum) {
            const double rounded = roundHalfEven(z);
            if (!(rounded >= std::numeric_limits<int32_t>::min())) OutOfRange(z, item);
            info.inputMinimum = static_cast<int32_t>(rounded);
        }
    }

    // The data section must hold exactly the N*N values: fewer means a file
    // cut short or a smaller image, more a larger image.
    if (k < count) {
        throw Error(path + ": the data section ends after " + std::to_string(k) + " of the " +
                    ImageSizeText(n));
    }
    if (const long long extra = CountTrailingValues(reader, rest, hasRest); extra > 0) {
        throw Error(path + ": the data section holds " + std::to_string(count + extra) +
                    " values, more than the " + ImageSizeText(n));
    }

    reader.checkUnchanged();
    guard.read = true;
    info.scanSize = carry.scanSize;
    info.pixelSize = carry.scanSize / n;
    return info;
}

}  // namespace tower
