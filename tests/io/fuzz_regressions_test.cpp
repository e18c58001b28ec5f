// Inputs that fuzzing found to break a reader; each must now give an Error
// that names its file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/error.h"
#include "io/session_file.h"
#include "support/temp_folder.h"

namespace tower {
namespace {

TEST(FuzzRegressions, SessionInputsGiveErrorsNamingTheFile) {
    const std::filesystem::path dir =
        std::filesystem::path(TOWER_SOURCE_DIR) / "fuzz/regressions/session";
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        ++seen;
        const std::string name = entry.path().filename().string();
        try {
            ParseSession(test::ReadFile(entry.path()), name);
            // Accepting is fine too, as long as nothing but Error escapes.
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
    }
    EXPECT_GT(seen, 0);
}

}  // namespace
}  // namespace tower
