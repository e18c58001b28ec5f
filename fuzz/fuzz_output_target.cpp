// The checks on files the program writes, on arbitrary paths inside a folder
// that holds one of every kind of thing a path can name: a regular file, a
// read-only file, a folder, a FIFO, links to each, a dangling link and a
// link loop. The input picks the path (bytes up to the first NUL, taken
// inside the folder) and the writer (the last byte).
// Invariants: nothing but a regular file of the writer's own kind is ever
// replaced, the plain and the read-only file and every link stay as they were, no temporary is left behind, and a
// refusal is an Error naming the path.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "core/error.h"
#include "io/atomic_file.h"
#include "io/results_file.h"
#include "io/results_lock.h"

namespace {

namespace fs = std::filesystem;

const fs::path& Folder() {
    static const fs::path folder = [] {
        const fs::path f = "/dev/shm/fuzz_output_target." + std::to_string(getpid());
        fs::remove_all(f);
        fs::create_directories(f / "dir");
        std::ofstream(f / "file") << "file";
        std::ofstream(f / "readonly") << "kept";
        fs::permissions(f / "readonly", fs::perms(0444));
        if (::mkfifo((f / "fifo").c_str(), 0666) != 0) std::abort();
        for (const char* target : {"file", "readonly", "dir", "fifo", "missing", "/dev/null"})
            fs::create_symlink(target, f / (std::string("to-") + (target[0] == '/' ? "dev" : target)));
        fs::create_symlink("loop", f / "loop");
        return f;
    }();
    return folder;
}

// What must never change: kind and, for the read-only file, its bytes.
std::map<std::string, std::string> Fixed() {
    std::map<std::string, std::string> fixed;
    for (const char* name : {"file", "dir", "fifo", "readonly", "to-file", "to-readonly", "to-dir",
                             "to-fifo", "to-missing", "to-dev", "loop"}) {
        struct stat st {};
        if (::lstat((Folder() / name).c_str(), &st) != 0) std::abort();
        std::string what = std::to_string(st.st_mode & S_IFMT);
        // Neither is a file of any writer's kind: their bytes stay.
        if (std::string(name) == "readonly" || std::string(name) == "file") {
            std::ifstream in(Folder() / name);
            what += std::string(std::istreambuf_iterator<char>(in), {});
        }
        fixed[name] = what;
    }
    return fixed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const std::map<std::string, std::string> before = Fixed();
    const std::string name(reinterpret_cast<const char*>(data), size - 1);
    // Inside the folder only (no absolute path, no way up), and no name of the
    // writers' own temporaries.
    if (name.empty() || name.front() == '/' || name.find('\0') != std::string::npos ||
        name.find("..") != std::string::npos || name.find(".tower-") != std::string::npos)
        return 0;
    const std::string path = (Folder() / name).string();
    try {
        switch (data[size - 1] % 3) {
            case 0:
                tower::WriteWholeFile(path, {tower::FileKind::Session}, "{\"format\": \"tower-session\"}",
                                     tower::Durability::Unsynced);
                break;
            case 1:
                tower::AppendResultsRow(path, tower::ResultsRow{});
                break;
            default:
                tower::WriteResultsHeader(path);
                break;
        }
    } catch (const tower::Error& e) {
        if (std::string(e.what()).find(path) == std::string::npos) std::abort();
    }
    if (Fixed() != before) std::abort();
    // No temporary stays; what a write made anew is removed for the next input.
    for (const auto& entry : fs::recursive_directory_iterator(Folder())) {
        const std::string leaf = entry.path().filename().string();
        if (leaf.starts_with(".tower-")) std::abort();  // the writers' hidden temporaries
    }
    for (const auto& entry : fs::directory_iterator(Folder())) {
        const std::string leaf = entry.path().filename().string();
        if (!before.contains(leaf) && leaf != "file") fs::remove_all(entry.path());
    }
    for (const auto& entry : fs::directory_iterator(Folder() / "dir")) fs::remove_all(entry.path());
    return 0;
}
