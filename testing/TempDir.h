// A temporary folder for one test, removed with everything in it when the test ends.
#pragma once

#include "platform/runtime/String.h"

#include <cstdint>
#include <vector>

namespace olv::testing {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const String& path() const { return m_path; }
    // The path of a name inside the folder.
    String path(const String& name) const { return m_path + "/" + name; }
    // Writes a file (folders on the way are made) and answers its path.
    String write(const String& name, const String& content) const;
    String writeBytes(const String& name, const std::vector<std::uint8_t>& content) const;
    String mkdir(const String& name) const;
    String read(const String& name) const;

private:
    String m_path;
};

} // namespace olv::testing
