#include "io/image_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/error.h"
#include "core/leading_number.h"
#include "core/number_text.h"
#include "core/rounding.h"
#include "io/atomic_file.h"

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
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) ThrowFileError("Cannot open", path, errno);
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

private:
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
            return;
        }
    }

    const std::string& path_;
    int fd_ = -1;
    char* buf_ = nullptr;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool eof_ = false;
    long long lineNumber_ = 0;
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The number of one data item: blanks around it allowed, empty gives 0.
// Returns false when the item is anything but one number.
bool ParseItem(std::string_view item, double& value) {
    // The exports hold plain whole numbers: up to 15 digits convert exactly
    // without the general parser.
    if (!item.empty() && item.size() <= 15) {
        uint64_t whole = 0;
        std::size_t i = 0;
        for (; i < item.size(); ++i) {
            const unsigned digit = static_cast<unsigned char>(item[i]) - unsigned{'0'};
            if (digit > 9) break;
            whole = whole * 10 + digit;
        }
        if (i == item.size()) {
            value = static_cast<double>(whole);
            return true;
        }
    }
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

// Collects the values of a few consecutive groups (y) in file order and
// stores them into the grid a cache line at a time: the file runs x fastest
// while the grid keeps y contiguous, so storing value by value would touch a
// new cache line (and page, for large N) on every value.
class GridFiller {
public:
    static constexpr int kGroups = 32;  // 8 doubles: one cache line per x

    GridFiller(HeightMatrix& heights, int n) : cells_(heights.values().data()), n_(n) {
        thread_local std::vector<double> staging;
        staging.resize(static_cast<std::size_t>(kGroups) * n);
        stage_ = staging.data();
    }

    void add(double z) {
        stage_[static_cast<std::size_t>(y_ - y0_) * n_ + x_] = z;
        if (++x_ == n_) {
            x_ = 0;
            if (++y_ - y0_ == kGroups) flush();
        }
    }

    // Stores what is staged; cells not reached keep their 0.
    void flush() {
        const int fullGroups = y_ - y0_;
        for (int x = 0; x < n_; ++x) {
            double* column = cells_ + static_cast<std::size_t>(x) * n_ + y0_;
            const int groups = fullGroups + (x < x_ ? 1 : 0);
            for (int g = 0; g < groups; ++g)
                column[g] = stage_[static_cast<std::size_t>(g) * n_ + x];
        }
        y0_ = y_;
    }

private:
    double* cells_;
    double* stage_;
    int n_;
    int x_ = 0;
    int y_ = 0;
    int y0_ = 0;  // first group staged
};

[[noreturn]] void BadItem(const std::string& path, long long line, std::string_view item) {
    constexpr std::size_t kShown = 40;
    std::string shown(item.substr(0, kShown));
    if (item.size() > kShown) shown += "...";
    throw Error(At(path, line) + ": data item \"" + shown + "\" is not a number");
}

double HeaderValue(const std::string& path, long long line, std::string_view text,
                   std::size_t drop) {
    if (text.size() < drop) {
        throw Error(At(path, line) + ": header line shorter than its " + std::to_string(drop) +
                    "-character label");
    }
    return LeadingNumber(text.substr(drop));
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
    heights.reset(n, 0.0);
    GridFiller filler(heights, n);

    const HeaderLines lines = HeaderLinesOf(layout);
    const long long lastData = lines.last + static_cast<long long>(n) * n;
    ImageInfo info{0, 0, 0, 100000000};

    // L counts steps: one line per header step, one item per data step.
    // `rest` is what follows a comma on the current data line.
    std::string_view rest;
    bool hasRest = false;
    std::string_view line;
    for (long long L = 1; L <= lastData && (hasRest || !reader.atEnd()); ++L) {
        if (L > lines.last) {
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
            filler.add(z);
            if (z > info.inputMaximum) info.inputMaximum = z;
            if (z < info.inputMinimum) {
                const double rounded = roundHalfEven(z);
                if (!(rounded >= std::numeric_limits<int32_t>::min())) {
                    throw Error(At(path, reader.lineNumber()) + ": height " + NumberText(z) +
                                " is out of range");
                }
                info.inputMinimum = static_cast<int32_t>(rounded);
            }
        } else if (L == lines.heightFactor1 || L == lines.scanSize || L == lines.heightFactor2) {
            reader.next(line);
            if (L == lines.heightFactor1) {
                carry.heightFactor1 = HeaderValue(path, L, line, 11);
            } else if (L == lines.scanSize) {
                carry.scanSize = HeaderValue(path, L, line, 8);
            } else {
                carry.heightFactor2 = HeaderValue(path, L, line, 11);
            }
        } else {
            reader.skip();
        }
    }

    filler.flush();
    info.scanSize = carry.scanSize;
    info.pixelSize = carry.scanSize / n;
    return info;
}

}  // namespace tower
