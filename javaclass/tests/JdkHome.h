// The folder of the JDK whose javac is on PATH, for its lib/modules.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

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

} // namespace olv::javaclass::testing
