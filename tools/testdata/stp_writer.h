#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tower {

// One recorded channel of an .STP file.
struct StpBuffer {
    int sourceMode = 1;  // 1, 9, 10 and 24 are topography
    int samplesX = 0;
    int samplesY = 0;
    double lengthX = 10000;        // angstrom
    double lengthY = 10000;        // angstrom
    double servoRange = 0.5;       // volts
    std::vector<uint16_t> values;  // samplesX * samplesY raw values, samplesX per row
};

struct StpScan {
    double zVoltsToAngstrom = 25;  // angstrom per volt of the height axis
    std::vector<StpBuffer> buffers;
};

// The bytes of an .STP file holding `scan`: "UK SOFT", the header with the
// general keys and one block per buffer, "Data_section", then the buffers'
// values back to back, unsigned 16-bit little-endian.
std::string StpFileBytes(const StpScan& scan);

// Writes StpFileBytes(scan) to `path` (through a temporary renamed into place).
void WriteStpFile(const std::string& path, const StpScan& scan);

// A realistic N x N topography scan: a tilted, slightly bowed base with a
// raised flat-topped tower in the middle and a little noise, reproducible
// from the seed. With `currentBufferFirst` a non-topography
// channel (tunnel current) of the same size comes before it in the file.
StpScan SyntheticTowerScan(int n, uint32_t seed, bool currentBufferFirst = false);

}  // namespace tower
