/*
 * Makes a uniquely named folder under the system's temporary directory and deletes it on
 * destruction. The constructor fixes the root path, and the file helpers resolve names against it.
 * Text writes go through the byte writer; failed writes throw, while cleanup ignores errors.
 */
#include "testing/TempDir.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <stdlib.h>

namespace olv::testing {

namespace fs = std::filesystem;

TempDir::TempDir()
{
    std::string pattern = (fs::temp_directory_path() / "olv-test-XXXXXX").string();
    // mkdtemp overwrites the six X's in place, so pattern holds the real path only after this
    // call.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    m_path = String(pattern);
}

TempDir::~TempDir()
{
    // OLV_KEEP_TEMP keeps the folder for a look at what a test wrote there.
    if (const char* keep = ::getenv("OLV_KEEP_TEMP"); keep && *keep) {
        std::fprintf(stderr, "kept %s\n", m_path.str().c_str());
        return;
    }
    // The error_code overloads keep filesystem errors from throwing out of the destructor.
    std::error_code ec;
    // Tests may leave read-only files behind; give write permission back first.
    for (auto it = fs::recursive_directory_iterator(m_path.str(), ec); !ec && it != fs::end(it); it.increment(ec))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(m_path.str(), ec);
}

String TempDir::write(const String& name, const String& content) const
{
    return writeBytes(name, std::vector<std::uint8_t>(content.str().begin(), content.str().end()));
}

String TempDir::writeBytes(const String& name, const std::vector<std::uint8_t>& content) const
{
    // The name must be relative: joining an absolute one discards the folder's path.
    const fs::path p = fs::path(m_path.str()) / name.str();
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
    if (!out)
        throw std::runtime_error("cannot write " + p.string());
    return String(p.string());
}

String TempDir::mkdir(const String& name) const
{
    const fs::path p = fs::path(m_path.str()) / name.str();
    // An existing folder is no error, and "a/b" makes both levels.
    fs::create_directories(p);
    return String(p.string());
}

String TempDir::read(const String& name) const
{
    // A file that cannot be opened reads as empty text, without an exception.
    std::ifstream in(fs::path(m_path.str()) / name.str(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return String(s.str());
}

} // namespace olv::testing
