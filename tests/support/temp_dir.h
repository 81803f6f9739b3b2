/*
 * Ties a randomly named folder in the system's temporary directory to one object's lifetime.
 */
#pragma once
// A fresh folder per test, removed at the end.
#include <filesystem>
#include <random>
#include <string>

namespace testsupport {

class TempDir {
public:
    TempDir() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() / ("ryn-test-" + std::to_string(rd()) + std::to_string(rd()));
        // An existing folder is no error here, so only the random name keeps runs apart.
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        // Taking the error code keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

}  // namespace testsupport
