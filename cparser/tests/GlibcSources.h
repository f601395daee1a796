// The C sources of the C library (its Debian source package's tarball), unpacked at test time
// into a scratch folder: a deterministic sample of its .c files, or one small file that uses
// conditionals and jumps.
#pragma once

#include "testing/Peer.h"
#include "testing/TempDir.h"
#include "testing/TextLines.h"

#include "platform/runtime/FileBytes.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace olv::cparser::testing {

// The tarball the source package installs; empty when there is none.
inline std::string glibcTarball()
{
    const std::filesystem::path dir("/usr/src/glibc");
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error))
        if (entry.path().filename().string().starts_with("glibc-") &&
            entry.path().filename().string().find(".tar.") != std::string::npos)
            return entry.path().string();
    return {};
}

// Every `step`-th .c member of the tarball (sorted; those whose path ends with `only` when it is
// given), at most `limit`; the paths of those files, unpacked into `dir`. One pass of tar unpacks
// every matching member and names it: a listing first would unpack the whole tarball once more.
inline std::vector<std::string> unpackGlibcSample(const olv::testing::TempDir& dir, std::size_t step,
                                                  std::size_t limit, const std::string& only = {})
{
    const std::string tarball = glibcTarball();
    if (tarball.empty())
        return {};
    const olv::testing::PeerResult unpacked = olv::testing::runPeer(
        {"tar", "-xvf", tarball, "-C", dir.path().str(), "--wildcards", only.empty() ? "*.c" : "*/" + only});
    std::vector<std::string> members;
    for (const std::string& line : olv::testing::textLines(unpacked.out))
        if (line.ends_with(".c") && (only.empty() || line.ends_with("/" + only)))
            members.push_back(line);
    std::sort(members.begin(), members.end());
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < members.size() && paths.size() < limit; i += step)
        paths.push_back(dir.path().str() + "/" + members[i]);
    return paths;
}

// Every `step`-th .c file of the tarball (sorted), at most `limit`, from one unpack of all of them
// shared by the tests of the run, which only read them: a pass of tar over the tarball costs
// seconds.
inline std::vector<std::string> glibcSample(std::size_t step, std::size_t limit)
{
    static const olv::testing::TempDir dir;
    static const std::vector<std::string> all = unpackGlibcSample(dir, 1, SIZE_MAX);
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < all.size() && paths.size() < limit; i += step)
        paths.push_back(all[i]);
    return paths;
}

inline std::string readText(const std::string& path)
{
    const std::vector<std::uint8_t> bytes = readFileBytes(path);
    // In one block: an unoptimised copy through the iterators goes a byte at a time.
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

} // namespace olv::cparser::testing
