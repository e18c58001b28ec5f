#pragma once

// A long results file as many runs appended to one file would leave it:
// images 0 to 999 over and over, every column filled, values that grow
// with the index and differ a little from run to run.

#include <fstream>
#include <string>
#include <vector>

#include "io/results_file.h"

namespace tower::test {

inline ResultsRow LongResultsRow(long row) {
    const double index = static_cast<double>(row % 1000);
    const double growth = index / 1000 + static_cast<double>(row / 1000 % 8) / 100;
    ResultsRow r;
    r.fileNumber = index;
    r.thetaX = 90.58 + 0.001 * growth;
    r.thetaY = -0.025 - 0.001 * growth;
    r.volume = 2.1e-7 * (1 + growth);
    r.volumeIncrease = 100 * growth;
    r.averageHeight = 0.0125 * (1 + growth);
    r.heightFromBottom = 0.013 * (1 + growth);
    r.heightIncrease = 80 * growth;
    r.areaFromVolume = 1.68e-5 * (1 + growth);
    r.areaHalfMax = 1.7e-5;
    r.averageWidth = 0.0041;
    r.averageLength = 0.0042;
    r.heightWidthRatio = 3.05 + growth;
    r.rmsRoughness = 0.41 + 0.1 * growth;
    return r;
}

// Writes the header and `rows` rows to `path`; the rows repeat every 8000,
// so that making their texts does not take longer than writing them.
inline void WriteLongResultsFile(const std::string& path, long rows) {
    std::vector<std::string> texts;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << kResultsHeader << "\r\n";
    for (long r = 0; r < rows; ++r) {
        const auto k = static_cast<std::size_t>(r % 8000);
        if (k == texts.size()) texts.push_back(ResultsRowText(LongResultsRow(r)));
        out << texts[k];
    }
}

}  // namespace tower::test
