/*
 * Gives each test its own empty folder under the system temp directory, named from the test suite
 * and test name, removing any leftover folder of that name first and deleting it again in the
 * destructor; WriteBytes writes a string's bytes to a path.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace tower::testing {

// A fresh folder per test, removed afterwards.
class TempFolder {
public:
    TempFolder() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name =
            "tower_convert_" + std::string(info->test_suite_name()) + "_" + info->name();
        // A '/' in the name would create nested folders instead of one folder per test.
        for (char& c : name) c = c == '/' ? '_' : c;  // parameterised test names
        path_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }

    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    // Binary mode keeps CR LF and other bytes exactly as given on every platform.
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace tower::testing
