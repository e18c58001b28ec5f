#pragma once

// Helpers for the failure tests: a small tmpfs that can be made read-only or
// filled up mid-run, a host that runs a hook when the run reaches a caption,
// and folder checks.

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace tower::test {

// A tmpfs of the given size ("4m", "64k") on a fresh folder, unmounted and
// removed on destruction. Mounting needs privileges that a test machine may
// not grant: check mounted() and skip with reason().
class TmpfsMount {
public:
    explicit TmpfsMount(const std::string& size) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tower-faults-tmpfs-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            reason_ = std::string("mkdtemp: ") + std::strerror(errno);
            return;
        }
        path_ = pattern;
        const std::string options = "size=" + size;
        if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            reason_ = "mounting a tmpfs is not permitted here (" +
                      std::string(std::strerror(errno)) + ")";
            return;
        }
        mounted_ = true;
    }
    ~TmpfsMount() {
        if (mounted_ && ::umount(path_.c_str()) != 0) ::umount2(path_.c_str(), MNT_DETACH);
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& reason() const { return reason_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

    // Every later write to the mount fails with EROFS, also for root.
    void makeReadOnly() {
        if (::mount("tmpfs", path_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
            throw std::runtime_error(std::string("remount read-only: ") + std::strerror(errno));
        }
    }

    // Writes a filler file until the mount has no space left.
    void fill() {
        const int fd = ::open(file("filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) throw std::runtime_error("cannot create the filler file");
        const std::string block(64 * 1024, 'f');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        while (::write(fd, block.data(), 1) > 0) {
        }
        ::close(fd);
    }

private:
    std::filesystem::path path_;
    bool mounted_ = false;
    std::string reason_;
};

#define TOWER_REQUIRE_MOUNT(mount) \
    if (!(mount).mounted()) GTEST_SKIP() << (mount).reason()

// The names in the folder that look like a writer's temporary.
inline std::vector<std::string> Temporaries(const std::filesystem::path& folder) {
    std::vector<std::string> found;
    for (const std::string& name : FolderEntries(folder))
        if (name.find(".tmp") != std::string::npos) found.push_back(name);
    return found;
}

}  // namespace tower::test
