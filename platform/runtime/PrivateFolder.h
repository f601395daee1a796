// A folder for the files of one run of an outside tool: made new under a name nobody can
// claim first, open to its owner only (0700), and removed with whatever it holds when the
// object goes.
#pragma once

#include "String.h"

namespace olv {

class PrivateFolder {
public:
    // Makes the folder in $TMPDIR (an absolute path) or /tmp, named `prefix` and six random
    // characters. Throws ESystem.
    explicit PrivateFolder(const String& prefix);
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const String& path() const { return m_path; }
    // The path of a file of that name in the folder.
    String path(const String& name) const;

private:
    String m_path;
};

} // namespace olv
