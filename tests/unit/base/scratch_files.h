// Files that tests write beside the test executable, and the error report
// files that the runtime leaves there.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "platform/module.h"

namespace zor::test {

inline std::filesystem::path ExePath() {
    return std::filesystem::path(platform::ExecutablePath());
}

// A file beside the executable, named after it and `name`.
inline std::filesystem::path ScratchPath(const char16_t* name) {
    std::filesystem::path path = ExePath();
    path += ".";
    path += name;
    return path;
}

// A fresh, empty directory beside the executable, removed with all that it
// holds at the end.
class ScratchDirectory {
  public:
    explicit ScratchDirectory(const char16_t* name) : path_(ScratchPath(name)) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directory(path_);
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // A path inside it, with the system's separators.
    std::u16string At(const std::u16string& name) const {
        return (path_ / std::filesystem::path(name)).u16string();
    }

  private:
    std::filesystem::path path_;
};

inline std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// Every "<exe>_error_<digits>.txt" that exists now.
inline std::vector<std::filesystem::path> ReportFiles() {
    std::filesystem::path exe = ExePath();
    std::u16string prefix = exe.filename().u16string() + u"_error_";
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(exe.parent_path())) {
        std::u16string name = entry.path().filename().u16string();
        if (name.size() > prefix.size() + 4 && name.compare(0, prefix.size(), prefix) == 0 &&
            name.compare(name.size() - 4, 4, u".txt") == 0)
            found.push_back(entry.path());
    }
    return found;
}

inline void RemoveReportFiles() {
    for (const auto& path : ReportFiles())
        std::filesystem::remove(path);
}

} // namespace zor::test
