// Reading a session of 330,000 image entries (one run over a long series)
// with ReadSession against reading the same file's bytes (ReadWholeFile).
// Counters: `ratio`, ReadSession's time over the bytes' time (`cpu_ratio`, the
// same in processor time); `seconds` and `cpu_seconds`, one ReadSession;
// `peak_over_size`, the most heap ReadSession held at once over the file's
// size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <new>
#include <string>

#include "io/atomic_file.h"
#include "io/file_checks.h"
#include "io/session_file.h"

namespace {

// Heap in use and its peak, counted by the replaced operators below.
std::atomic<long long> gInUse{0}, gPeak{0};

constexpr int kEntries = 330000;

const std::string& SessionPath() {
    static const std::string path = [] {
        const std::filesystem::path dir = std::filesystem::path(TOWER_BINARY_DIR) / "bench-data";
        std::filesystem::create_directories(dir);
        const std::string file = (dir / "long.session.json").string();
        // Written compactly, as a session of that many entries stays within
        // the size a session file may have.
        std::string text =
            R"({"format":"tower-session","version":2,"results":"long.dat","runs":[{)"
            R"("input":"series/img000.dat","canvas":[257,257],"settings":{)"
            R"("ImageResolution":"256","IndexStart":"0","IndexEnd":")" +
            std::to_string(kEntries - 1) +
            R"(","IndexStep":"1","PicoScanVersion":"4.19","PreTiltedYesNo":false,)"
            R"("PreFlattenYesNo":false,"SaveTiltedData":false,"SaveFlattenData":false},)"
            R"("inherited":{"RmsAreaWidth":30,"RmsAreaHeight":20,"CornerChoice":"Top Left"},)"
            R"("end":"completed","images":[)";
        for (int i = 0; i < kEntries; ++i) {
            if (i > 0) text += ',';
            text += R"({"index":)" + std::to_string(i) +
                    R"(,"skip":false,"lines":[20,70,186,236],)"
                    R"("lowAreas":[[20,20,80,70],[176,186,236,236]],"tower":[90,90,166,166],)"
                    R"("towerAgain":[114,116,142,140],"roughnessClick":[30,180]})";
        }
        text += "]}]}\n";
        tower::WriteWholeFile(file, {tower::FileKind::Session}, text);
        return file;
    }();
    return path;
}

struct Spent {
    double wall = 0, cpu = 0;  // seconds; cpu is the process's, kernel time included
};

double CpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// On a loaded machine the wall time waits for others; the processor time
// does not.
void Measure(Spent& spent, const std::function<void()>& work) {
    const auto begin = std::chrono::steady_clock::now();
    const double cpu = CpuSeconds();
    work();
    spent.cpu += CpuSeconds() - cpu;
    spent.wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

void BM_ReadLongSession(benchmark::State& state) {
    const std::string& path = SessionPath();
    const double size = static_cast<double>(std::filesystem::file_size(path));
    Spent ours, bytes;
    double peak = 0;
    std::string text;
    for (auto _ : state) {
        Measure(bytes, [&] { tower::ReadWholeFile(path, tower::kMaxSessionFileSize, text); });
        text.clear();
        text.shrink_to_fit();
        const long long before = gInUse.load();
        gPeak = before;
        Measure(ours, [&] { benchmark::DoNotOptimize(tower::ReadSession(path)); });
        peak = std::max(peak, static_cast<double>(gPeak.load() - before));
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["ratio"] = ours.wall / bytes.wall;
    state.counters["cpu_ratio"] = ours.cpu / bytes.cpu;
    state.counters["seconds"] = ours.wall / runs;
    state.counters["cpu_seconds"] = ours.cpu / runs;
    state.counters["peak_over_size"] = peak / size;
    state.counters["file_MiB"] = size / (1 << 20);
}
BENCHMARK(BM_ReadLongSession)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

// Every allocation of this program is counted, with its size kept before it
// (the blocks come from malloc, so free() is their match).
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#pragma GCC diagnostic ignored "-Warray-bounds"
void* operator new(std::size_t size) {
    auto* block = static_cast<std::size_t*>(std::malloc(size + 16));
    if (!block) throw std::bad_alloc();
    *block = size;
    const long long now = gInUse += static_cast<long long>(size);
    long long peak = gPeak.load();
    while (now > peak && !gPeak.compare_exchange_weak(peak, now)) {
    }
    return reinterpret_cast<char*>(block) + 16;
}
void operator delete(void* p) noexcept {
    if (!p) return;
    auto* block = reinterpret_cast<std::size_t*>(static_cast<char*>(p) - 16);
    gInUse -= static_cast<long long>(*block);
    std::free(block);
}
void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}

BENCHMARK_MAIN();
