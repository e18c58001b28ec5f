// Reading a 1024 x 1024 ASCII export with ReadImage against a bare baseline
// that only splits the same bytes into lines (same block size) and converts
// each data line with std::from_chars.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "io/atomic_file.h"
#include "io/image_reader.h"
#include "testdata/sample_series.h"

namespace {

constexpr int kN = 1024;
// Both benchmarks use this block size: it is the baseline's buffer, and each read() asks for at
// most the free tail of it.
constexpr std::size_t kBlockSize = 256 * 1024;

// The lambda runs once per process on first call, rewriting the file from the sample generator
// each time; later calls return the same path.
const std::string& SampleFile() {
    static const std::string path = [] {
        const std::filesystem::path dir = std::filesystem::path(TOWER_BINARY_DIR) / "bench-data";
        std::filesystem::create_directories(dir);
        const std::string file = (dir / "reader1024.dat").string();
        tower::SampleSeriesOptions options;
        options.n = kN;
        const std::string text = tower::SampleImageText(options, 0);
        tower::WriteFileAtomically(file, {tower::FileKind::AsciiExport}, [&text](tower::FileWriter& out) { out.write(text); });
        return file;
    }();
    return path;
}

// Heights and carry sit outside the loop, so every iteration passes the same objects to ReadImage.
// Throughput is iterations times file size, as in the baseline.
void BM_ReadImage(benchmark::State& state) {
    const std::string& path = SampleFile();
    tower::HeightMatrix heights;
    tower::ReaderCarry carry;
    for (auto _ : state) {
        const tower::ImageInfo info =
            tower::ReadImage(path, kN, tower::HeaderLayout::PicoScan419, carry, heights);
        benchmark::DoNotOptimize(info);
        benchmark::DoNotOptimize(heights.values().data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_ReadImage)->Unit(benchmark::kMillisecond);

void BM_SplitAndConvertBaseline(benchmark::State& state) {
    const std::string& path = SampleFile();
    // Lines are counted from 1, so every line numbered above the layout's last header line is
    // treated as data.
    const int headerLines = tower::HeaderLinesOf(tower::HeaderLayout::PicoScan419).last;
    std::vector<char> buffer(kBlockSize);
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        std::size_t begin = 0;
        std::size_t end = 0;
        long long line = 0;
        double sum = 0;
        for (;;) {
            const char* nl =
                static_cast<const char*>(std::memchr(buffer.data() + begin, '\n', end - begin));
            // With no newline left, the partial line moves to the buffer front and the tail is
            // refilled. For example, begin 262000 and end 262144 move 144 bytes and ask for 262000
            // more. The loop stops when read returns 0 or fails.
            if (nl == nullptr) {
                std::memmove(buffer.data(), buffer.data() + begin, end - begin);
                end -= begin;
                begin = 0;
                const ssize_t got = ::read(fd, buffer.data() + end, kBlockSize - end);
                if (got <= 0) break;
                end += static_cast<std::size_t>(got);
                continue;
            }
            const char* first = buffer.data() + begin;
            begin = static_cast<std::size_t>(nl - buffer.data()) + 1;
            if (++line > headerLines) {
                double value = 0;
                // On a parse failure from_chars leaves value at 0. The sum keeps the conversions
                // from being optimised away.
                std::from_chars(first, nl, value);
                sum += value;
            }
        }
        ::close(fd);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_SplitAndConvertBaseline)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
