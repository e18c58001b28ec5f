/*
 * Parses an .STP scan held in memory. It checks the "UK SOFT" first line, then reads the CR LF
 * header into key/value entries, split at a 14-character key field, up to a bare "Data_section"
 * line. The entries after each buffer_id form one buffer block, and a key missing in a block is
 * looked up in the general part. The binary data hold each buffer's 16-bit samples back to back in
 * header order, so the first topography buffer is found by adding up the sizes of the buffers
 * before it. Each failed check throws an Error prefixed with the file name.
 */
#include "convert/stp_file.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <optional>

#include "core/error.h"
#include "core/escaped_text.h"
#include "core/leading_number.h"
#include "core/number_text.h"
#include "io/file_checks.h"
#include "io/image_reader.h"
#include "io/line_ends.h"

namespace tower {

namespace {

constexpr std::string_view kMagic = "UK SOFT\r\n";
constexpr std::string_view kDataSection = "Data_section";
constexpr std::size_t kKeyField = 14;
// The export is read back into an N x N grid whose N*N must fit a 32-bit int.
constexpr int kMaxSamples = 46340;

std::string_view Trim(std::string_view s) {
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

[[noreturn]] void Fail(std::string_view fileName, std::string_view what) {
    throw Error(std::string(fileName) + ": " + std::string(what));
}

// A linear search that returns the first entry with the key, so among duplicate keys the earliest
// wins; returns null when the key is absent.
const StpHeaderEntry* Find(const std::vector<StpHeaderEntry>& entries, std::string_view key) {
    for (const auto& e : entries) {
        if (e.key == key) return &e;
    }
    return nullptr;
}

// One buffer block as far as the data layout needs it.
struct BufferBlock {
    std::size_t firstEntry = 0;  // index into the entry list of its buffer_id line
    std::size_t entryCount = 0;
};

// The value of `key` in the block, else in the general part; an Error if
// neither has it with a value.
const std::string& Require(const std::vector<StpHeaderEntry>& block,
                           const std::vector<StpHeaderEntry>& general, std::string_view key,
                           std::string_view fileName, int bufferNumber) {
    const StpHeaderEntry* e = Find(block, key);
    if (e == nullptr) e = Find(general, key);
    // A key that is present with an empty value counts as missing, and an empty value in the block
    // does not fall back to the general part.
    if (e == nullptr || e->value.empty()) {
        Fail(fileName, "the header has no value for " + std::string(key) +
                           (bufferNumber > 0 ? " in buffer " + std::to_string(bufferNumber) : ""));
    }
    return e->value;
}

int SampleCount(const std::string& text, std::string_view key, std::string_view fileName) {
    const double v = LeadingNumber(text);
    // The negated range test is also false for NaN, and together with the floor test it rejects
    // values such as 0 or 256.5 while 256 passes.
    if (!(v >= 1 && v <= kMaxSamples) || v != std::floor(v)) {
        Fail(fileName, std::string(key) + " is " + QuotedText(text) +
                           ", not a whole number of pixels from 1 to " +
                           std::to_string(kMaxSamples));
    }
    return static_cast<int>(v);
}

// A height factor must be a finite number other than 0, the scan size a
// finite positive number, read as the analysis reads the export's line.
void CheckScaleValue(const std::string& text, std::string_view key, bool positive,
                     std::string_view fileName) {
    const double v = LeadingNumber(ExportHeaderText(text));
    if (std::isfinite(v) && (positive ? v > 0 : v != 0)) return;
    Fail(fileName, std::string(key) + " is " + QuotedText(text) +
                       (positive ? ", not a finite positive number"
                                 : ", not a finite number other than 0"));
}

}  // namespace

std::string ExportHeaderText(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return out;
}

bool IsTopographySourceMode(double sourceMode) {
    return sourceMode == 1 || sourceMode == 9 || sourceMode == 10 || sourceMode == 24;
}

void ParseStp(std::string_view bytes, std::string_view fileName, StpImage& image) {
    // The header is text before binary data: only its first line tells.
    if (bytes.starts_with(kMagic.substr(0, kMagic.size() - 1)))
        RefuseCrLineEnds(bytes.substr(0, kMagic.size() + 256), std::string(fileName));
    // Before this test, a file starting with "UK SOFT" CR, whether or not LF follows, goes to
    // RefuseCrLineEnds with its first 265 bytes (9 + 256). Any file without the exact first line
    // then fails here.
    if (bytes.substr(0, kMagic.size()) != kMagic) {
        Fail(fileName, "not an .STP scan file (it does not start with \"UK SOFT\")");
    }

    // Header: CR LF lines up to "Data_section"; the binary data follow that line.
    std::vector<StpHeaderEntry> entries;
    std::vector<std::size_t> bufferStarts;  // entry index of each buffer_id line
    std::optional<std::size_t> dataStart;
    std::size_t pos = kMagic.size();
    while (pos < bytes.size()) {
        const std::size_t lf = bytes.find('\n', pos);
        const std::size_t end = lf == std::string_view::npos ? bytes.size() : lf;
        std::string_view line = bytes.substr(pos, end - pos);
        // pos moves past the LF, or to the end for a last line without one, so each pass moves
        // forward.
        pos = lf == std::string_view::npos ? bytes.size() : lf + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == ' ' || line.front() == '\t') continue;

        // Example: "samples_x     256" gives the key "samples_x" from the first 14 characters and
        // the value "256" from the rest. A line of 14 characters or fewer has an empty value.
        const std::string_view key = Trim(line.substr(0, kKeyField));
        const std::string_view value =
            line.size() > kKeyField ? Trim(line.substr(kKeyField)) : std::string_view();
        // Only a Data_section line with nothing after the key field ends the header; one with a
        // value is kept as an ordinary entry.
        if (key == kDataSection && value.empty()) {
            dataStart = pos;  // at the end of the file when nothing follows
            break;
        }
        if (key == "buffer_id") bufferStarts.push_back(entries.size());
        entries.push_back({std::string(key), std::string(value)});
    }
    if (!dataStart) Fail(fileName, "the header has no \"Data_section\" line");

    // The entries before the first buffer_id form the general part. With no buffer_id all entries
    // do, and the loop below is skipped so that the error after it is reached.
    const std::size_t generalCount = bufferStarts.empty() ? entries.size() : bufferStarts.front();
    image.generalEntries.assign(entries.begin(), entries.begin() + generalCount);

    // Walk the buffers in file order, adding up the data of those before the
    // topography one.
    std::uint64_t offset = 0;
    for (std::size_t b = 0; b < bufferStarts.size(); ++b) {
        const std::size_t first = bufferStarts[b];
        const std::size_t last = b + 1 < bufferStarts.size() ? bufferStarts[b + 1] : entries.size();
        // Each block runs from its buffer_id line up to the next buffer_id or the end of the
        // header, and is copied so that Require can search it on its own.
        const std::vector<StpHeaderEntry> block(entries.begin() + first, entries.begin() + last);
        const int number = static_cast<int>(b) + 1;
        const int sx =
            SampleCount(Require(block, image.generalEntries, "samples_x", fileName, number),
                        "samples_x", fileName);
        const int sy =
            SampleCount(Require(block, image.generalEntries, "samples_y", fileName, number),
                        "samples_y", fileName);
        // Two bytes per sample, computed in 64 bits so the offset sum stays exact. Example: 512 x
        // 512 gives 524288 bytes, which is added to offset when this buffer is not topography.
        const std::uint64_t size =
            2ull * static_cast<std::uint64_t>(sx) * static_cast<std::uint64_t>(sy);
        const StpHeaderEntry* mode = Find(block, "source_mode");
        // Only the block's own source_mode counts, with no fallback to the general part. A buffer
        // without one is skipped as not topography, but its data still advance the offset.
        if (mode == nullptr || !IsTopographySourceMode(LeadingNumber(mode->value))) {
            offset += size;
            continue;
        }

        if (sx != sy) {
            Fail(fileName, "the topography image is " + std::to_string(sx) + " x " +
                               std::to_string(sy) + " pixels; only square images can be exported");
        }
        // What the analysis could not read is refused here, before any
        // export is written.
        if (sx < 2) {
            Fail(fileName, "the topography image is " + std::to_string(sx) + " x " +
                               std::to_string(sx) +
                               " pixels, fewer than the 2 x 2 the analysis needs");
        }
        if (sx > kMaxImageResolution) {
            Fail(fileName, "the topography image is " + std::to_string(sx) + " x " +
                               std::to_string(sx) + " pixels, more than the " +
                               std::to_string(kMaxImageResolution) + " x " +
                               std::to_string(kMaxImageResolution) + " the analysis reads");
        }
        image.zVoltsToAngstrom =
            Require(block, image.generalEntries, "z_v_to_angs", fileName, number);
        image.servoRange = Require(block, image.generalEntries, "servo_range", fileName, number);
        image.lengthX = Require(block, image.generalEntries, "length_x", fileName, number);
        CheckScaleValue(image.zVoltsToAngstrom, "z_v_to_angs", false, fileName);
        CheckScaleValue(image.servoRange, "servo_range", false, fileName);
        CheckScaleValue(image.lengthX, "length_x", true, fileName);

        // The subtraction cannot wrap, since dataStart is at most bytes.size(); the check covers
        // every buffer up to and including this one.
        const std::uint64_t available = bytes.size() - *dataStart;
        if (available < offset + size) {
            Fail(fileName, "truncated: buffer " + std::to_string(number) +
                               " needs data up to byte " +
                               std::to_string(*dataStart + offset + size) + " but the file has " +
                               std::to_string(bytes.size()) + " bytes");
        }
        image.bufferEntries = block;
        image.samples = sx;
        const std::size_t count = static_cast<std::size_t>(sx) * static_cast<std::size_t>(sy);
        image.values.resize(count);
        const auto* src =
            reinterpret_cast<const unsigned char*>(bytes.data() + *dataStart + offset);
        // Unsigned 16-bit little-endian, whatever the machine's byte order.
        for (std::size_t k = 0; k < count; ++k) {
            // Example: the bytes 0x34 0x12 give 0x1234, which is 4660.
            image.values[k] = static_cast<uint16_t>(src[2 * k] | (src[2 * k + 1] << 8));
        }
        return;
    }
    // Reached only when there are no buffers or when none of them is topography.
    Fail(fileName, bufferStarts.empty()
                       ? std::string("the header has no buffer_id block")
                       : "none of its " + std::to_string(bufferStarts.size()) +
                             " buffers is topography (source_mode 1, 9, 10 or 24)");
}

void ReadStpFile(const std::string& path, std::string& scratch, StpImage& image) {
    ReadWholeFile(path, std::numeric_limits<std::size_t>::max(), scratch);
    try {
        ParseStp(scratch, path, image);
    } catch (const std::bad_alloc&) {
        throw Error(path + ": not enough memory to convert it");
    }
}

}  // namespace tower
