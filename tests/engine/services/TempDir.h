/*
 * Gives a test a folder whose name joins the process id and a counter, so parallel processes and
 * several objects in one process do not collide.
 */
#pragma once
// A fresh folder under the system's temporary directory, removed with its content afterwards.

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

namespace engine::test {

class TempDir {
public:
    TempDir() {
        static std::atomic<int> counter{0};
        _path = std::filesystem::temp_directory_path() /
                ("farm-services-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // A former process may have had the same id and left its folder behind.
        std::filesystem::remove_all(_path);
        std::filesystem::create_directories(_path);
    }
    ~TempDir() {
        std::error_code ec;
        // A test may have taken away its own access rights, which would block the removal. The
        // error_code forms keep the destructor from throwing.
        std::filesystem::permissions(_path, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(_path, ec);
    }
    const std::filesystem::path& Path() const { return _path; }

private:
    std::filesystem::path _path;
};

}  // namespace engine::test
