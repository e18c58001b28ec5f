/*
 * Turns a chosen input file name into its series base name and extension, throwing Error with the
 * naming rule when SplitSeriesName finds no series.
 */
#include "app/main_window_state.h"

#include <utility>

#include "core/error.h"
#include "core/series_name.h"

namespace tower {

InputSeries SplitInputFileName(std::string_view path) {
    auto name = SplitSeriesName(path);
    if (!name) {
        throw Error("The input file name \"" + std::string(path) +
                    "\" is too short to name a numbered series (it must end in a three-digit "
                    "index and a four-character extension, as in img000.dat).");
    }
    return {std::move(name->base), std::move(name->extension)};
}

}  // namespace tower
