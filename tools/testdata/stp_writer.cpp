/*
 * Produces synthetic .STP scans. SyntheticTowerScan fills an StpScan with seeded raw values.
 * StpFileBytes turns it into a text header, with one key block per buffer, followed by a binary
 * data section. WriteStpFile passes those bytes to WriteFileAtomically. Buffers appear in the file
 * in the order they sit in scan.buffers.
 */
#include "testdata/stp_writer.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <random>
#include <string_view>

#include "core/number_text.h"
#include "io/atomic_file.h"

namespace tower {

namespace {

constexpr std::size_t kKeyField = 14;

void Line(std::string& out, std::string_view key, std::string_view value) {
    out += key;
    // Keys are padded to 14 columns, and a key of 14 characters or more still gets one separating
    // space. For example, "x_v_to_angs_0" (13 characters) gets exactly one.
    out.append(key.size() < kKeyField ? kKeyField - key.size() : 1, ' ');
    out += value;
    out += "\r\n";
}

void Line(std::string& out, std::string_view key, double value) {
    Line(out, key, NumberText(value));
}

}  // namespace

std::string StpFileBytes(const StpScan& scan) {
    std::string out = "UK SOFT\r\n";
    Line(out, "software", "tower-make-stp");
    Line(out, "op_mode", 1);
    Line(out, "sub_mode", 0);
    Line(out, "x_v_to_angs_0", 1250);
    Line(out, "x_v_to_angs_1", 0);
    Line(out, "y_v_to_angs_0", 1250);
    Line(out, "y_v_to_angs_1", 0);
    Line(out, "z_v_to_angs", scan.zVoltsToAngstrom);
    Line(out, "max_z_volt", 10);
    Line(out, "servo_sense", 1);
    out += "\r\n";
    for (std::size_t b = 0; b < scan.buffers.size(); ++b) {
        const StpBuffer& buf = scan.buffers[b];
        // Buffer ids in the header are 1-based in file order.
        Line(out, "buffer_id", static_cast<double>(b + 1));
        Line(out, "source_mode", buf.sourceMode);
        Line(out, "scan_dir", 0);
        Line(out, "collect_mode", 1);
        Line(out, "length_x", buf.lengthX);
        Line(out, "length_y", buf.lengthY);
        Line(out, "samples_x", buf.samplesX);
        Line(out, "samples_y", buf.samplesY);
        Line(out, "servo_range", buf.servoRange);
        Line(out, "tip_bias", -0.5);
        Line(out, "i_servo_gain", 1.5);
        Line(out, "p_servo_gain", 0.8);
        Line(out, "line_freq", 2);
        Line(out, "Date", "03/14/2001");
        Line(out, "time", "10:42:07");
        out += "\r\n";
    }
    out += "Data_section  \r\n";
    for (const StpBuffer& buf : scan.buffers) {
        // Each buffer must hold exactly samplesX * samplesY values. This assert is the only check,
        // and it runs only in debug builds.
        assert(buf.values.size() == static_cast<std::size_t>(buf.samplesX) * buf.samplesY);
        for (const uint16_t v : buf.values) {
            // The low byte goes first: 0x1234 is written as 0x34 then 0x12.
            out += static_cast<char>(v & 0xFF);
            out += static_cast<char>(v >> 8);
        }
    }
    return out;
}

void WriteStpFile(const std::string& path, const StpScan& scan) {
    const std::string bytes = StpFileBytes(scan);
    WriteFileAtomically(path, {FileKind::Scan}, [&](FileWriter& out) { out.write(bytes); }, Durability::Unsynced);
}

StpScan SyntheticTowerScan(int n, uint32_t seed, bool currentBufferFirst) {
    assert(n > 0);
    // mt19937 output is fixed by the standard (its distributions are not).
    std::mt19937 random(seed);
    const auto noise = [&](int amplitude) {
        // Returns a whole number in -amplitude .. amplitude, 2 * amplitude + 1 possible values.
        // For example, 60 gives -60 .. 60.
        return static_cast<int>(random() % static_cast<uint32_t>(2 * amplitude + 1)) - amplitude;
    };

    StpScan scan;
    const std::size_t count = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    // The current channel draws its random numbers first. With the same seed, the topography noise
    // therefore differs depending on whether this flag is set.
    if (currentBufferFirst) {
        StpBuffer current;
        current.sourceMode = 2;
        current.samplesX = current.samplesY = n;
        current.values.resize(count);
        for (auto& v : current.values) v = static_cast<uint16_t>(30000 + noise(3000));
        scan.buffers.push_back(std::move(current));
    }

    StpBuffer topo;
    topo.samplesX = topo.samplesY = n;
    topo.values.resize(count);
    // For even n the centre falls between pixels, for example 127.5 at n = 256.
    const double centre = (n - 1) / 2.0;
    const double half = n / 8.0;  // tower half-width in pixels
    for (int row = 0; row < n; ++row) {
        for (int col = 0; col < n; ++col) {
            const double dx = col - centre;
            const double dy = row - centre;
            double h = 12000 + 4000.0 * col / n + 2500.0 * row / n;  // tilt
            h += 3000.0 * (dx * dx + dy * dy) / (n * n);             // bow
            // Flat top with soft sides, about 2 pixels wide.
            const double edge = std::max(std::abs(dx), std::abs(dy)) - half;
            h += 20000.0 / (1.0 + std::exp(edge));
            h += noise(60);
            // Near the centre at n = 256 this is about 12000 + 2000 + 1250 + 20000 = 35250, plus
            // or minus 60. Rounding and clamping to 0 .. 65535 makes any out-of-range height
            // saturate.
            topo.values[static_cast<std::size_t>(row) * n + col] =
                static_cast<uint16_t>(std::clamp(std::lround(h), 0L, 65535L));
        }
    }
    scan.buffers.push_back(std::move(topo));
    return scan;
}

}  // namespace tower
