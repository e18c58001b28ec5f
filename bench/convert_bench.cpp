// Converting a series of 100 .STP scans of 256 x 256 with the stand-in scan
// program, against reading the same files and writing files of the export's
// size with plain buffered streams.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "convert/conversion_run.h"
#include "convert/stand_in_scan_program.h"
#include "convert/stp_file.h"
#include "core/number_text.h"
#include "testdata/stp_writer.h"

namespace {

constexpr int kFiles = 100;
constexpr int kSide = 256;

class QuietHost final : public tower::ConversionHost {
public:
    void setCaption(std::string_view) override {}
    bool askYesNo(std::string_view, std::string_view) override { return true; }
    bool flattenTicked() const override { return false; }
    void processEvents() override {}
};

// The series scan000.STP .. scan099.STP, made once per process.
struct Series {
    std::filesystem::path dir;
    std::size_t exportSize = 0;

    Series() {
        dir = std::filesystem::path(TOWER_BINARY_DIR) / "bench_convert_series";
        std::filesystem::create_directories(dir);
        for (int i = 0; i < kFiles; ++i) {
            tower::WriteStpFile(stpPath(i), tower::SyntheticTowerScan(kSide, 100 + i));
        }
        tower::StpImage image;
        std::string bytes, text;
        tower::ReadStpFile(stpPath(0), bytes, image);
        tower::FormatAsciiExport(image, text);
        exportSize = text.size();
    }
    std::string base() const { return (dir / "scan").string(); }
    std::string stpPath(int i) const { return base() + tower::ImageIndexText(i) + ".STP"; }
};

const Series& TheSeries() {
    static const Series series;
    return series;
}

void BM_ConvertSeries(benchmark::State& state) {
    const Series& series = TheSeries();
    QuietHost host;
    tower::ConversionRequest request;
    request.baseName = series.base();
    request.indexStart = "000";
    request.indexEnd = "099";
    for (auto _ : state) {
        const auto result = tower::RunConversion(request, host);
        benchmark::DoNotOptimize(result.filesConverted);
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}

// Baseline: the same reads, and writes of the same size, with plain streams.
void BM_PlainReadAndWrite(benchmark::State& state) {
    const Series& series = TheSeries();
    const std::string payload(series.exportSize, '7');
    std::string bytes;
    for (auto _ : state) {
        for (int i = 0; i < kFiles; ++i) {
            std::ifstream in(series.stpPath(i), std::ios::binary | std::ios::ate);
            bytes.resize(static_cast<std::size_t>(in.tellg()));
            in.seekg(0);
            in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            benchmark::DoNotOptimize(bytes.data());
            std::ofstream out(series.base() + tower::ImageIndexText(i) + ".plain",
                              std::ios::binary | std::ios::trunc);
            out.write(payload.data(), static_cast<std::streamsize>(payload.size()));
        }
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}

// Where the time goes: the conversion's reading and formatting alone, no
// writing (the rest of BM_ConvertSeries is the synced, renamed write).
void BM_ReadAndFormatOnly(benchmark::State& state) {
    const Series& series = TheSeries();
    tower::StpImage image;
    std::string bytes, text;
    for (auto _ : state) {
        for (int i = 0; i < kFiles; ++i) {
            tower::ReadStpFile(series.stpPath(i), bytes, image);
            tower::FormatAsciiExport(image, text);
            benchmark::DoNotOptimize(text.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}

BENCHMARK(BM_PlainReadAndWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertSeries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndFormatOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
