#include "app/main_window_state.h"

#include "core/error.h"

namespace tower {

InputSeries SplitInputFileName(std::string_view path) {
    // The stem ends in a three-digit index, the name in a four-character
    // extension: "img000.dat" -> "img" + ".dat".
    constexpr std::size_t kIndexAndExtension = 7;
    constexpr std::size_t kExtension = 4;
    if (path.size() < kIndexAndExtension) {
        throw Error("The input file name \"" + std::string(path) +
                    "\" is too short to name a numbered series (it must end in a three-digit "
                    "index and a four-character extension, as in img000.dat).");
    }
    return {std::string(path.substr(0, path.size() - kIndexAndExtension)),
            std::string(path.substr(path.size() - kExtension))};
}

}  // namespace tower
