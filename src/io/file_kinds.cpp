/*
 * Recognises what an existing file holds from its first bytes, so that a writer replaces only a
 * file of its own kind. CheckOwnKind reads the file's start with ReadStart and applies the
 * recognizer for the writer's FileKind. On a mismatch it throws an Error worded by KindText for
 * the expected kind and HoldsText for what was found. The recognizers are plain byte checks on
 * that prefix, except for a levelled matrix, which is read and checked whole when its size allows.
 */
#include "io/file_kinds.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>

#include "core/error.h"
#include "core/escaped_text.h"
#include "io/atomic_file.h"
#include "io/file_checks.h"
#include "io/image_reader.h"
#include "io/line_ends.h"
#include "io/results_file.h"

namespace tower {

namespace {

// Enough of a file's start to tell every kind but a levelled matrix.
constexpr std::size_t kPrefixSize = 64 * 1024;

constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";

// Reads up to `limit` bytes from the start of the regular file `path`.
std::string ReadStart(const std::string& path, std::size_t limit) {
    off_t size = 0;
    const int fd = OpenRegularFile(path, &size);
    // Never asks for more than the size at the open; a file that shrinks meanwhile ends the loop
    // on a zero read, and the string is cut to what arrived.
    std::string bytes(std::min<std::size_t>(limit, static_cast<std::size_t>(size)), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            ThrowFileError("Cannot read", path, err);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(got);
    return bytes;
}

std::string_view SkipBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' ||
                             text.front() == '\n'))
        text.remove_prefix(1);
    return text;
}

bool IsPng(std::string_view bytes) {
    return bytes.starts_with(kPngSignature);
}

bool IsSvg(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    bytes = SkipBlanks(bytes);
    // Only the first non-blank byte must open markup; the "<svg" tag may come later anywhere in
    // the prefix.
    return bytes.starts_with('<') && bytes.find("<svg") != std::string_view::npos;
}

// A JSON object whose "format" is "tower-session".
bool IsSession(std::string_view bytes) {
    bytes = SkipBlanks(bytes);
    if (!bytes.starts_with('{')) return false;
    const std::size_t key = bytes.find("\"format\"");
    if (key == std::string_view::npos) return false;
    // 8 is the length of the quoted key, so `rest` begins just after it; {"format":
    // "tower-session"} passes, while a "format" key with another value fails.
    std::string_view rest = SkipBlanks(bytes.substr(key + 8));
    if (!rest.starts_with(':')) return false;
    return SkipBlanks(rest.substr(1)).starts_with("\"tower-session\"");
}

// Line `number` (from 1) of `bytes`, without its line end; empty when the
// bytes end before it.
std::string_view LineOf(std::string_view bytes, int number) {
    for (int line = 1; line < number; ++line) {
        const std::size_t end = bytes.find('\n');
        if (end == std::string_view::npos) return {};
        bytes.remove_prefix(end + 1);
    }
    return bytes.substr(0, bytes.find('\n'));
}

// The height-factor label on its line in either header layout.
bool IsAsciiExport(std::string_view bytes) {
    // The label must start the line that HeaderLinesOf gives for either of the two layouts.
    for (const HeaderLayout layout : {HeaderLayout::PicoScan419, HeaderLayout::PicoScan50})
        if (LineOf(bytes, HeaderLinesOf(layout).heightFactor1).starts_with("z_v_to_angs"))
            return true;
    return false;
}

bool IsScan(std::string_view bytes) {
    return bytes.starts_with("UK SOFT");
}

// Exactly `side` lines (CR LF or LF) of `side` comma-separated numbers.
bool IsLevelledMatrix(std::string_view bytes, int side) {
    if (side <= 0) return false;
    int lines = 0;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        // With no LF left, the last line is the rest, so a final line without a line end still
        // counts; a trailing LF ends the loop without an extra empty line.
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        // Stops at the first line past `side`, so a long file is refused without scanning all of
        // it.
        if (++lines > side) return false;
        int values = 0;
        for (;;) {
            const std::size_t comma = line.find(',');
            const std::string_view item = line.substr(0, comma);
            double value = 0;
            const auto [ptr, ec] = std::from_chars(item.data(), item.data() + item.size(), value);
            // An empty item (from ",," or a blank line) or trailing text such as "1x" fails. For
            // side 2, "1,2\r\n3,4\n" passes and "1,2\n3\n" fails on its second line.
            if (item.empty() || ec != std::errc() || ptr != item.data() + item.size()) return false;
            if (++values > side) return false;
            if (comma == std::string_view::npos) break;
            line.remove_prefix(comma + 1);
        }
        if (values != side) return false;
    }
    return lines == side;
}

// One whole number or blank per item, fourteen items.
bool IsResultsRow(std::string_view bytes) {
    // Only the first line is checked. Blanks around items are trimmed and an empty item is
    // allowed, so "1, ,3" counts as three items.
    std::string_view line = bytes.substr(0, bytes.find('\n'));
    if (line.ends_with('\r')) line.remove_suffix(1);
    int items = 0;
    for (;;) {
        const std::size_t comma = line.find(',');
        std::string_view item = line.substr(0, comma);
        while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
        double value = 0;
        const auto [ptr, ec] = std::from_chars(item.data(), item.data() + item.size(), value);
        if (!item.empty() && (ec != std::errc() || ptr != item.data() + item.size())) return false;
        ++items;
        if (comma == std::string_view::npos) break;
        line.remove_prefix(comma + 1);
    }
    return items == 14;
}

bool IsPrintableText(std::string_view bytes) {
    for (const unsigned char c : bytes)
        if (c == 0 || (c < 0x20 && c != '\n' && c != '\r' && c != '\t')) return false;
    return true;
}

// What the start of a file holds, for a refusal.
std::string HoldsText(std::string_view bytes) {
    // The specific kinds are named first. The binary test looks only at the first 4096 bytes, and
    // the text cases then quote the first line.
    if (bytes.empty()) return "it is empty";
    if (StartsAsResults(bytes)) return "it is a results file";
    if (IsSession(bytes)) return "it is a session file";
    if (IsPng(bytes)) return "it is a PNG picture";
    if (IsSvg(bytes)) return "it is an SVG picture";
    if (IsAsciiExport(bytes)) return "it is an ASCII export";
    if (IsScan(bytes)) return "it is an .STP scan";
    if (!IsPrintableText(bytes.substr(0, 4096))) return "it holds binary data";
    if (UsesCrLineEnds(bytes)) return "it is text with CR line ends";
    std::string_view first = bytes.substr(0, bytes.find_first_of("\r\n"));
    if (first.empty()) return "it holds text beginning with an empty line";
    return "it holds text beginning " + QuotedText(first);
}

}  // namespace

bool StartsAsResults(std::string_view bytes) {
    if (!bytes.starts_with(kResultsHeader)) return false;
    // The header must fill the whole first line: the header followed by more text on that line
    // does not count.
    const std::string_view end = bytes.substr(kResultsHeader.size());
    return end.empty() || end.starts_with("\r\n") || end.starts_with('\n');
}

std::string KindText(OwnKind kind) {
    switch (kind.kind) {
        case FileKind::Results:
        case FileKind::ResultsRows:
            return "a results file";
        case FileKind::Levelled:
            return "a levelled matrix of " + std::to_string(kind.side) + " x " +
                   std::to_string(kind.side);
        case FileKind::AsciiExport:
            return "an ASCII export";
        case FileKind::Picture:
            return "a PNG or SVG picture";
        case FileKind::Session:
            return "a session file";
        case FileKind::Scan:
            return "an .STP scan";
    }
    // Reached only for a FileKind value outside the listed ones.
    return "a file of this program";
}

void CheckOwnKind(const std::string& path, const std::string& shown, OwnKind kind) {
    // access with F_OK only tests existence; a missing file has nothing to protect.
    if (::access(path.c_str(), F_OK) != 0) return;  // a new file
    bool own = false;
    std::string start;
    if (kind.kind == FileKind::Levelled) {
        // The whole matrix, when its size could be one of this side at all.
        const std::size_t most = static_cast<std::size_t>(kind.side) * kind.side * 32 + 4096;
        // One byte more than the bound is read, so a larger file is refused by its size alone,
        // without parsing.
        start = ReadStart(path, most + 1);
        own = start.size() <= most && IsLevelledMatrix(start, kind.side);
        // Cut back to the usual prefix so that HoldsText sees the same amount as for the other
        // kinds.
        if (start.size() > kPrefixSize) start.resize(kPrefixSize);
    } else {
        start = ReadStart(path, kPrefixSize);
        switch (kind.kind) {
            case FileKind::Results:
                // An empty file is accepted as well as one that starts with the header line.
                own = start.empty() || StartsAsResults(start);
                break;
            case FileKind::ResultsRows:
                own = start.empty() || StartsAsResults(start) || IsResultsRow(start);
                break;
            case FileKind::AsciiExport:
                own = IsAsciiExport(start);
                break;
            case FileKind::Picture:
                own = IsPng(start) || IsSvg(start);
                break;
            case FileKind::Session:
                own = IsSession(start);
                break;
            case FileKind::Scan:
                own = IsScan(start);
                break;
            // Handled above; listed so that the switch names every kind.
            case FileKind::Levelled:
                break;
        }
    }
    // For example: "out.csv is not a results file (it is a PNG picture)".
    if (!own) throw Error(shown + " is not " + KindText(kind) + " (" + HoldsText(start) + ")");
}

}  // namespace tower
