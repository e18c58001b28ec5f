#include "convert/stand_in_scan_program.h"

#include <array>
#include <cstring>

#include "core/error.h"
#include "core/escaped_text.h"
#include "io/atomic_file.h"
#include "io/image_reader.h"

namespace tower {

namespace {

constexpr int kHeaderLines = 200;
constexpr int kZVoltsToAngstromLine = 11;
constexpr int kLengthXLine = 85;
constexpr int kServoRangeLine = 101;
constexpr std::size_t kKeyField = 14;

// A header text on one export line: a line break inside a value would shift
// every later line, so control characters become blanks.
void AppendHeaderText(std::string& out, std::string_view text) {
    out += ExportHeaderText(text);
}

void AppendEntry(std::string& out, std::string_view key, std::string_view value) {
    AppendHeaderText(out, key);
    // A key longer than its field still keeps a blank before the value.
    out.append(key.size() < kKeyField ? kKeyField - key.size() : 1, ' ');
    AppendHeaderText(out, value);
    out += "\r\n";
}

bool IsPlacedKey(std::string_view key) {
    return key == "z_v_to_angs" || key == "length_x" || key == "servo_range";
}

bool EndsWithStpExtension(std::string_view path) {
    if (path.size() < 4) return false;
    const std::string_view ext = path.substr(path.size() - 4);
    return ext[0] == '.' && (ext[1] | 0x20) == 's' && (ext[2] | 0x20) == 't' &&
           (ext[3] | 0x20) == 'p';
}

// Writes `v` in decimal without leading zeros; the export's data section is
// mostly this, so it avoids a general conversion per value.
char* WriteDecimal(char* out, uint16_t v) {
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    const auto pair = [&](unsigned p) {
        std::memcpy(out, kPairs + 2 * p, 2);
        out += 2;
    };
    unsigned x = v;
    if (x >= 10000) {
        *out++ = static_cast<char>('0' + x / 10000);
        x %= 10000;
        pair(x / 100);
        pair(x % 100);
    } else if (x >= 1000) {
        pair(x / 100);
        pair(x % 100);
    } else if (x >= 100) {
        *out++ = static_cast<char>('0' + x / 100);
        pair(x % 100);
    } else if (x >= 10) {
        pair(x);
    } else {
        *out++ = static_cast<char>('0' + x);
    }
    return out;
}

}  // namespace

void FormatAsciiExport(const StpImage& image, std::string& text) {
    text.clear();
    // The remaining keys fill the free header lines in file order; what does
    // not fit is left out (the reader uses only the three placed lines).
    std::array<const StpHeaderEntry*, 2 * kHeaderLines> others{};
    std::size_t otherCount = 0;
    for (const auto* entries : {&image.generalEntries, &image.bufferEntries}) {
        for (const auto& e : *entries) {
            if (!IsPlacedKey(e.key) && otherCount < others.size()) others[otherCount++] = &e;
        }
    }

    std::size_t next = 0;
    for (int line = 1; line <= kHeaderLines; ++line) {
        const std::size_t start = text.size();
        std::string_view key;
        if (line == kZVoltsToAngstromLine) {
            AppendEntry(text, key = "z_v_to_angs", image.zVoltsToAngstrom);
        } else if (line == kLengthXLine) {
            AppendEntry(text, key = "length_x", image.lengthX);
        } else if (line == kServoRangeLine) {
            AppendEntry(text, key = "servo_range", image.servoRange);
        } else if (next < otherCount) {
            AppendEntry(text, key = others[next]->key, others[next]->value);
            ++next;
        } else {
            text += "\r\n";
        }
        // Every line must stay one the analysis reads back.
        const bool valueLine =
            line == kZVoltsToAngstromLine || line == kLengthXLine || line == kServoRangeLine;
        const std::size_t limit = valueLine ? kMaxLineLength : kMaxSkippedLineLength;
        const std::size_t length = text.size() - start - 2;
        if (length > limit) {
            throw Error("the header value of " + EscapedText(key) + " would make line " +
                        std::to_string(line) + " of the export " + std::to_string(length) +
                        " characters long, more than the " + std::to_string(limit) +
                        " the analysis reads");
        }
    }

    // Up to five digits and CR LF per value, written in place.
    const std::size_t headerSize = text.size();
    text.resize(headerSize + image.values.size() * 7);
    char* out = text.data() + headerSize;
    for (const uint16_t v : image.values) {
        out = WriteDecimal(out, v);
        *out++ = '\r';
        *out++ = '\n';
    }
    text.resize(static_cast<std::size_t>(out - text.data()));
}

std::string AsciiExportPath(const std::string& stpPath) {
    if (EndsWithStpExtension(stpPath)) return stpPath.substr(0, stpPath.size() - 4) + ".dat";
    return stpPath + ".dat";
}

void StandInScanProgram::LoadDataFile(const std::string& path) {
    // A failed load must not leave the previous image to be saved under its name.
    path_.clear();
    exportReady_ = false;
    ReadStpFile(path, fileBytes_, image_);
    path_ = path;
}

void StandInScanProgram::SPasciifile() {
    if (path_.empty()) throw Error("SPasciifile: no .STP file is loaded");
    try {
        FormatAsciiExport(image_, exportText_);
    } catch (const Error& e) {
        throw Error(path_ + ": " + e.what());
    }
    exportReady_ = true;
}

void StandInScanProgram::SaveData() {
    if (path_.empty()) throw Error("SaveData: no .STP file is loaded");
    if (!exportReady_) throw Error("SaveData: no ASCII export of " + path_ + " is prepared");
    WriteWholeFile(AsciiExportPath(path_), {FileKind::AsciiExport}, exportText_, Durability::Unsynced);
}

}  // namespace tower
