#include "convert/stand_in_scan_program.h"

#include <array>
#include <charconv>

#include "core/error.h"
#include "io/atomic_file.h"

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
    for (char c : text) out += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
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
        if (line == kZVoltsToAngstromLine) {
            AppendEntry(text, "z_v_to_angs", image.zVoltsToAngstrom);
        } else if (line == kLengthXLine) {
            AppendEntry(text, "length_x", image.lengthX);
        } else if (line == kServoRangeLine) {
            AppendEntry(text, "servo_range", image.servoRange);
        } else if (next < otherCount) {
            AppendEntry(text, others[next]->key, others[next]->value);
            ++next;
        } else {
            text += "\r\n";
        }
    }

    // Up to five digits and CR LF per value.
    text.reserve(text.size() + image.values.size() * 7);
    char digits[8];
    for (const uint16_t v : image.values) {
        const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
        text.append(digits, end);
        text += "\r\n";
    }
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
    FormatAsciiExport(image_, exportText_);
    exportReady_ = true;
}

void StandInScanProgram::SaveData() {
    if (path_.empty()) throw Error("SaveData: no .STP file is loaded");
    if (!exportReady_) throw Error("SaveData: no ASCII export of " + path_ + " is prepared");
    WriteFileAtomically(AsciiExportPath(path_), [&](FileWriter& out) { out.write(exportText_); });
}

}  // namespace tower
