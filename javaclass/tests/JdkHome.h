// The folder of the JDK whose javac is on PATH, for its lib/modules, and the class files found
// below a folder.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace olv::javaclass::testing {

inline std::filesystem::path jdkHome()
{
    const char* path = std::getenv("PATH");
    const std::string dirs = path ? path : "";
    for (std::size_t start = 0; start <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        std::error_code ec;
        const auto javac =
            std::filesystem::canonical(std::filesystem::path(dirs.substr(start, end - start)) / "javac", ec);
        if (!ec)
            return javac.parent_path().parent_path();
        start = end + 1;
    }
    throw std::runtime_error("javac is not on PATH");
}

// The .class files below the folder, in path order.
inline std::vector<std::filesystem::path> classFilesBelow(const std::filesystem::path& dir)
{
    std::vector<std::filesystem::path> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        if (e.is_regular_file() && e.path().extension() == ".class")
            out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace olv::javaclass::testing
