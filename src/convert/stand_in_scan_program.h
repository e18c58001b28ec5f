#pragma once

#include <string>

#include "convert/automation.h"
#include "convert/stp_file.h"

namespace tower {

// The ASCII export of an .STP image in the "PicoScan 4.19" layout: 200 header
// lines with z_v_to_angs on line 11, length_x on line 85 and servo_range on
// line 101, each key in a 14-character field followed by its value as the
// .STP file has it; the other header lines carry the remaining keys of the
// general part and of the topography buffer, then blank lines. Then the N*N
// raw values, one per line, in the order of the .STP data. Lines end CR LF.
// Read back, raw * z_v_to_angs * servo_range / 32768 is the height in
// angstrom and length_x the scan size. `text` is reused. A header value that
// would make a line longer than the analysis reads (kMaxLineLength for the
// three value lines, kMaxSkippedLineLength for the others) is an Error.
void FormatAsciiExport(const StpImage& image, std::string& text);

// The export's name: the .STP path with its extension (any letter case of
// ".stp") replaced by ".dat"; a path without that extension gets ".dat"
// appended, so the export never overwrites the file it came from.
std::string AsciiExportPath(const std::string& stpPath);

// Stands in for the scan program's automation object on machines without it.
// LoadDataFile reads and checks the .STP file, SPasciifile formats the export
// and SaveData writes it to AsciiExportPath(path) through a temporary file
// renamed into place. Calling SPasciifile or SaveData without a loaded image
// (or SaveData without a prepared export) is an Error.
class StandInScanProgram final : public ScanProgram {
public:
    void LoadDataFile(const std::string& path) override;
    void SPasciifile() override;
    void SaveData() override;
    std::string savedPath() const override { return AsciiExportPath(path_); }

private:
    std::string path_;       // the loaded .STP file; empty when nothing is loaded
    std::string fileBytes_;  // reused between files
    StpImage image_;
    std::string exportText_;  // the prepared export
    bool exportReady_ = false;
};

}  // namespace tower
