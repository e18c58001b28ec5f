#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tower {

// One "key value" line of an .STP header.
struct StpHeaderEntry {
    std::string key;
    std::string value;  // trimmed
};

// The topography image of an .STP file and the header lines that describe it.
struct StpImage {
    std::vector<StpHeaderEntry> generalEntries;  // before the first buffer_id
    std::vector<StpHeaderEntry> bufferEntries;   // block of the topography buffer, buffer_id first
    // Value texts as the file has them (trimmed), for the export header.
    std::string zVoltsToAngstrom;  // z_v_to_angs: angstrom per volt of the height axis
    std::string servoRange;        // servo_range: volts
    std::string lengthX;           // length_x: scan size in angstrom
    int samples = 0;               // N: samples_x == samples_y
    std::vector<uint16_t> values;  // N*N raw values in file order, N per image row
};

// Source modes that record topography.
bool IsTopographySourceMode(double sourceMode);

// Parses the bytes of an .STP file into `image`, reusing its storage. Takes the
// first topography buffer (source_mode 1, 9, 10 or 24). `fileName` only names
// the file in the messages of the Errors thrown for: a file that does not start
// with "UK SOFT" CR LF, no "Data_section" line, a missing key, no topography
// buffer, a size that is not a whole number of pixels, a non-square image, a
// topography image larger than the analysis reads (kMaxImageResolution), a
// height factor that is not a finite number other than 0 or a scan size that
// is not a finite positive number, or data shorter than the buffers up to and
// including the topography one.
void ParseStp(std::string_view bytes, std::string_view fileName, StpImage& image);

// A header value as the export's line carries it: control characters, which
// would break the line, become blanks.
std::string ExportHeaderText(std::string_view text);

// Reads the file into `scratch` (reused between calls) and parses it. A file
// that cannot be read, or that is not a regular file, is an Error naming it.
void ReadStpFile(const std::string& path, std::string& scratch, StpImage& image);

}  // namespace tower
