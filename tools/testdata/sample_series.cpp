/*
 * Builds synthetic height images whose true shape is known and writes them as numbered ASCII
 * export files. SampleImageTruth turns the options and the image index into model parameters.
 * SampleModelHeight evaluates that model at one pixel, and SampleRawValues adds seeded noise and
 * rounds each height to a 16-bit count. SampleImageText puts the header of the chosen layout in
 * front of those counts, and WriteSampleSeries writes one file per index. Nothing here keeps state
 * between calls, so each image depends only on the options and its index.
 */
#include "testdata/sample_series.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/number_text.h"
#include "core/rounding.h"
#include "io/atomic_file.h"

namespace tower {

namespace {

// 1 at the core, 0 beyond the ramp, a half cosine in between: half height
// falls in the middle of the ramp.
double Mesa(double distance, double halfCore, double ramp) {
    // Example: a tower of width 44 and ramp 4 gives halfCore 20. At |distance| 22, d is 2 and the
    // result is 0.5 * (1 + cos(pi / 2)) = 0.5, so half height falls at width / 2 from the centre.
    const double d = std::fabs(distance) - halfCore;
    if (d <= 0) return 1;
    if (d >= ramp) return 0;
    return 0.5 * (1 + std::cos(3.14159265358979323846 * d / ramp));
}

// Small deterministic generator (splitmix64), the same on every platform.
class Noise {
public:
    explicit Noise(uint64_t seed) : state_(seed) {}
    // Uniform in [-1, 1).
    double next() {
        // Each call advances the state by a fixed step and then mixes the bits, so the sequence
        // depends only on the seed.
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        // z >> 11 keeps the top 53 bits, and dividing by 2^52 maps them onto [0, 2). Subtracting 1
        // shifts this to [-1, 1).
        return static_cast<double>(z >> 11) / 4503599627370496.0 - 1;
    }

private:
    uint64_t state_;
};

// The line is replaced by the key, not appended to, and padded to 14 columns. The keys used here
// are at most 13 characters long, so a space always separates key and value.
void AppendKey(std::string& line, std::string_view key) {
    line = key;
    if (line.size() < 14) line.append(14 - line.size(), ' ');
}

}  // namespace

SampleTruth SampleImageTruth(const SampleSeriesOptions& options, int index) {
    const double n = options.n;
    const double scale = n / 256;  // features keep their share of the image at any N
    SampleTruth t{};
    // With the defaults this is (1 / 65536) * 2 * 2 * 256 = 1/64 Å per count, so the base height
    // of 312.5 Å becomes 20000 counts.
    t.heightPerCount = ((1.0 / 65536) * 2) * options.servoRange * options.zVoltToAngstrom;
    t.baseHeight = 312.5;
    // The slope shrinks as N grows, so the rise across the image stays the same: 0.4 * 256 and 0.2
    // * 512 are both 102.4 Å.
    t.slopeX = 0.4 / scale;
    t.slopeY = -0.25 / scale;
    t.bowlRise = 40;
    t.bowlReach = n / 2;
    t.bowlCentreX = n / 2;
    t.bowlCentreY = n / 2;
    // The tower grows 15 Å per image, giving 150, 165 and 180 Å for indexes 0 to 2.
    t.towerHeight = 150 + 15.0 * index;
    t.towerCentreX = n / 2;
    t.towerCentreY = n / 2;
    t.towerWidth = std::min((44 + 4.0 * index) * scale, n / 2);
    t.towerLength = std::min((40 + 4.0 * index) * scale, n / 2);
    // The ramp is never below 2 pixels. This keeps Mesa's division by the ramp nonzero when N is
    // small.
    t.towerRamp = std::max(2.0, 4 * scale);
    t.noise = options.noise;
    // Fields not reassigned here, such as baseHeight, bowlReach, the tower centre and the ramp,
    // keep their Classic values. waveHeight stays 0 in Classic because t{} zeroes it.
    if (options.profile == SampleProfile::Showcase) {
        t.slopeX = 0.8 / scale;
        t.slopeY = -0.6 / scale;
        t.bowlRise = 60;
        t.bowlCentreX = 0.55 * n;
        t.bowlCentreY = 0.45 * n;
        t.towerHeight = 100 + 10.0 * index;
        t.waveHeight = 10;
        t.waveLengthX = 85 * scale;
        t.waveLengthY = 140 * scale;
        // A wide block: its flat top spans x = 56 .. 200 at N = 256 and
        // more as it grows; its foot stays clear of the rows near the top
        // and bottom edges, where the reference lines go.
        t.towerWidth = std::min((148 + 4.0 * index) * scale, 0.8 * n);
        t.towerLength = std::min((52 + 4.0 * index) * scale, n / 2);
        t.noise = 2 * options.noise;  // 1 Å at the default: a visibly rough substrate
    }
    return t;
}

double SampleModelHeight(const SampleTruth& t, double x, double y) {
    // A bowlReach of 0 or less falls back to 1, so the bowl term never divides by zero.
    const double half = t.bowlReach > 0 ? t.bowlReach : 1;
    const double dx = x - t.bowlCentreX;
    const double dy = y - t.bowlCentreY;
    // The bowl rises by bowlRise at bowlReach pixels from its centre and keeps growing with the
    // square of the distance beyond that.
    const double bowl = t.bowlRise * (dx * dx + dy * dy) / (half * half);
    const double tower = t.towerHeight *
                         Mesa(x - t.towerCentreX, t.towerWidth / 2 - t.towerRamp / 2, t.towerRamp) *
                         Mesa(y - t.towerCentreY, t.towerLength / 2 - t.towerRamp / 2, t.towerRamp);
    const double height = t.baseHeight + t.slopeX * x + t.slopeY * y + bowl + tower;
    if (t.waveHeight == 0) return height;
    constexpr double kTwoPi = 2 * 3.14159265358979323846;
    return height + t.waveHeight * std::sin(kTwoPi * (x / t.waveLengthX + y / t.waveLengthY));
}

std::vector<uint16_t> SampleRawValues(const SampleSeriesOptions& options, int index) {
    const SampleTruth truth = SampleImageTruth(options, index);
    // The index is mixed into the seed, so each image of a series gets its own noise stream and
    // the same seed and index always repeat it.
    Noise noise(options.seed * 0x100000001ull + static_cast<uint64_t>(index));
    std::vector<uint16_t> raw;
    raw.reserve(static_cast<std::size_t>(options.n) * options.n);
    for (int y = 0; y < options.n; ++y) {
        for (int x = 0; x < options.n; ++x) {
            const double h = SampleModelHeight(truth, x, y) + truth.noise * noise.next();
            // Heights are rounded half to even in counts and clamped to 0 .. 65535, so heights
            // below 0 or above the range saturate instead of wrapping.
            const double count = roundHalfEven(h / truth.heightPerCount);
            raw.push_back(static_cast<uint16_t>(std::clamp(count, 0.0, 65535.0)));
        }
    }
    return raw;
}

std::string SampleImageText(const SampleSeriesOptions& options, int index) {
    // HeaderLinesOf gives 1-based line positions for the layout. put converts them to vector
    // slots, and any slot it never fills is written as an empty line.
    const HeaderLines at = HeaderLinesOf(options.layout);
    const bool v50 = options.layout == HeaderLayout::PicoScan50;
    std::vector<std::string> header(static_cast<std::size_t>(at.last));
    auto put = [&header](int line, std::string_view key, std::string_view value) {
        std::string& text = header[static_cast<std::size_t>(line - 1)];
        AppendKey(text, key);
        text += value;
    };
    const std::string n = std::to_string(options.n);
    put(1, "software", v50 ? "PicoScan 5.0" : "PicoScan 4.19");
    put(2, "op_mode", "1");
    put(3, "sub_mode", "0");
    put(4, "x_v_to_angs_0", "1125");
    put(5, "x_v_to_angs_1", "0");
    put(6, "y_v_to_angs_0", "1125");
    put(7, "y_v_to_angs_1", "0");
    put(at.heightFactor1, "z_v_to_angs", NumberText(options.zVoltToAngstrom));
    put(at.heightFactor1 + 1, "max_z_volt", "10");
    put(at.heightFactor1 + 2, "servo_sense", "1");
    put(at.scanSize - 4, "buffer_id", "0");
    put(at.scanSize - 3, "source_mode", "1");
    put(at.scanSize - 2, "scan_dir", "0");
    put(at.scanSize - 1, "collect_mode", "1");
    put(at.scanSize, "length_x", NumberText(options.scanSize));
    put(at.scanSize + 1, "length_y", NumberText(options.scanSize));
    put(at.scanSize + 2, "samples_x", n);
    put(at.scanSize + 3, "samples_y", n);
    put(at.heightFactor2, "servo_range", NumberText(options.servoRange));
    put(at.heightFactor2 + 1, "tip_bias", "0.5");
    put(at.heightFactor2 + 2, "i_servo_gain", "2");
    put(at.heightFactor2 + 3, "p_servo_gain", "1");
    put(at.heightFactor2 + 4, "line_freq", "1");
    put(at.heightFactor2 + 5, "Date", "01/15/2001");
    put(at.heightFactor2 + 6, "time", "10:30:00");

    std::string text;
    const std::vector<uint16_t> raw = SampleRawValues(options, index);
    // The reserve is an estimate only: each value takes at most 5 digits plus CRLF.
    text.reserve(at.last * 20 + raw.size() * 7);
    for (const std::string& line : header) {
        text += line;
        text += "\r\n";
    }
    // Values go out one per line in the order SampleRawValues produced them, with x running
    // fastest.
    for (const uint16_t value : raw) {
        text += std::to_string(value);
        text += "\r\n";
    }
    return text;
}

std::vector<std::string> WriteSampleSeries(const std::string& dir, std::string_view baseName,
                                           std::string_view extension,
                                           const SampleSeriesOptions& options) {
    std::vector<std::string> paths;
    for (int index = 0; index < options.count; ++index) {
        std::string path =
            ImageFileName((std::filesystem::path(dir) / baseName).string(), index, extension);
        const std::string text = SampleImageText(options, index);
        // An exception while writing any image propagates, and the paths gathered so far are not
        // returned.
        WriteFileAtomically(path, {FileKind::AsciiExport}, [&text](FileWriter& out) { out.write(text); }, Durability::Unsynced);
        paths.push_back(std::move(path));
    }
    return paths;
}

}  // namespace tower
