/*
 * Estimates how much memory the process can still take and turns a shortfall into an Error. The
 * estimate combines three kinds of source: /proc/meminfo, resource limits set against the
 * process's own usage in /proc/self/status, and its control group's limit and usage.
 * AvailableMemory takes the least of whichever sources answer. CheckEnoughMemory compares a
 * caller's byte count with that figure.
 */
#include "io/memory_check.h"

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string_view>

#include "core/error.h"

namespace tower {

namespace {

// The value in kB of the line starting with `key` in a /proc file such as
// /proc/meminfo ("MemAvailable:   123 kB"), in bytes.
std::optional<std::uint64_t> ProcKilobytes(const char* path, std::string_view key) {
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (!line.starts_with(key)) continue;
        std::istringstream rest(line.substr(key.size()));
        std::uint64_t kilobytes = 0;
        // A first matching line whose value is not a number gives nothing, rather than moving on
        // to a later line with the same key.
        if (rest >> kilobytes) return kilobytes * 1024;
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> FileNumber(const std::string& path) {
    std::ifstream in(path);
    std::uint64_t value = 0;
    if (in >> value) return value;
    return std::nullopt;  // also "max": no limit
}

// Room left under a resource limit, given what the process holds of it.
std::optional<std::uint64_t> RoomUnderLimit(int resource, const char* statusKey) {
    rlimit limit{};
    // An unlimited resource sets no bound, so it gives nothing and drops out of the minimum.
    if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
    const std::uint64_t used = ProcKilobytes("/proc/self/status", statusKey).value_or(0);
    // Usage at or over the limit gives 0 room instead of wrapping the unsigned subtraction.
    return limit.rlim_cur > used ? limit.rlim_cur - used : 0;
}

// Room left under the memory limit of the process's control group (version
// 2, or the memory controller of version 1).
std::optional<std::uint64_t> RoomInControlGroup() {
    std::ifstream groups("/proc/self/cgroup");
    for (std::string line; std::getline(groups, line);) {
        std::string base, limitFile, usageFile;
        // A "0::" line belongs to the version 2 hierarchy; the path after it lies under
        // /sys/fs/cgroup.
        if (line.starts_with("0::")) {
            base = "/sys/fs/cgroup" + line.substr(3);
            limitFile = "/memory.max";
            usageFile = "/memory.current";
        } else if (const auto at = line.find(":memory:"); at != std::string::npos) {
            // at + 8 skips the 8 characters of ":memory:", keeping the group path that follows.
            base = "/sys/fs/cgroup/memory" + line.substr(at + 8);
            limitFile = "/memory.limit_in_bytes";
            usageFile = "/memory.usage_in_bytes";
        } else {
            continue;
        }
        const auto limit = FileNumber(base + limitFile);
        if (!limit) continue;
        const std::uint64_t used = FileNumber(base + usageFile).value_or(0);
        return *limit > used ? *limit - used : 0;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::uint64_t> AvailableMemory() {
    std::optional<std::uint64_t> least;
    for (const auto room :
         {ProcKilobytes("/proc/meminfo", "MemAvailable:"), RoomUnderLimit(RLIMIT_AS, "VmSize:"),
          RoomUnderLimit(RLIMIT_DATA, "VmData:"), RoomInControlGroup()}) {
        // Any source may give nothing; each known one can only lower the result.
        if (room) least = least ? std::min(*least, *room) : *room;
    }
    return least;
}

std::string NotEnoughMemoryText(int n, std::uint64_t bytes) {
    constexpr double kMiB = 1024.0 * 1024.0;
    const double mib = static_cast<double>(bytes) / kMiB;
    char size[32];
    if (mib >= 1024) {
        std::snprintf(size, sizeof size, "%.1f GiB", mib / 1024);
    } else {
        // Below 1 GiB the size rounds up to whole MiB and shows at least 1 MiB, so a small need
        // never reads as 0 MiB.
        std::snprintf(size, sizeof size, "%.0f MiB", std::max(1.0, std::ceil(mib)));
    }
    const std::string side = std::to_string(n);
    return "not enough memory for a " + side + " x " + side + " image: it needs about " + size;
}

void CheckEnoughMemory(int n, std::uint64_t bytes, std::optional<std::uint64_t> available) {
    if (available && bytes > *available) throw Error(NotEnoughMemoryText(n, bytes));
}

}  // namespace tower
