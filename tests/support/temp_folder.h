#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tower::test {

// A fresh folder of its own under the system's temporary folder, removed with
// everything in it at the end. Tests that run side by side never share one.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The path of `name` inside the folder, as text.
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Every name in the folder, sorted.
std::vector<std::string> FolderEntries(const std::filesystem::path& folder);

// The whole file as bytes; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

// Replaces the file with `bytes`; throws when it cannot be written.
void WriteFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace tower::test
