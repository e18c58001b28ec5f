#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tower {

// The memory this process can still take, as far as the system tells: the
// least of the memory available on the machine (MemAvailable), the room left
// under the address-space and data limits (RLIMIT_AS, RLIMIT_DATA) and under
// the memory limit of its control group. Nothing when none is known.
std::optional<std::uint64_t> AvailableMemory();

// "not enough memory for a 8192 x 8192 image: it needs about 3.5 GiB"
std::string NotEnoughMemoryText(int n, std::uint64_t bytes);

// Refuses work on an N x N image that needs `bytes` when `available` (from
// AvailableMemory) is known and smaller: an Error with NotEnoughMemoryText,
// before anything is allocated or read.
void CheckEnoughMemory(int n, std::uint64_t bytes, std::optional<std::uint64_t> available);

}  // namespace tower
