#pragma once

#include <ostream>
#include <span>
#include <string>

namespace tower {

// `tower-batch convert FILE.STP [--first 000] [--last 000] [--step 1]`:
// `args` are the words after "convert". Converts the series that FILE belongs
// to (base name: FILE without its last seven characters) with the stand-in scan
// program, printing each progress caption as a line on `out`.
// Returns 0 on success; 1 after a failed conversion, with one line on `err`
// naming the file and what failed; 2 for a usage error. "--help" prints the
// usage on `out` and returns 0.
int RunConvertCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace tower
