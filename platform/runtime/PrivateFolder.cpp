/*
 * Makes a uniquely named folder in the constructor, then empties and removes it in the destructor,
 * so files put there last as long as the object.
 */
#include "PrivateFolder.h"

#include "Throwable.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <unistd.h>

namespace olv {

PrivateFolder::PrivateFolder(const String& prefix)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = tmp && tmp[0] == '/' ? tmp : "/tmp";
    pattern += "/" + prefix.str() + "XXXXXX";
    // mkdtemp writes the chosen characters over the six X's in place, so afterwards the pattern
    // holds the real path.
    if (!::mkdtemp(pattern.data())) {
        // Saved first, since building the message may change errno.
        const int error = errno;
        throw ESystem::fromErrno("cannot make a temporary folder " + String(pattern), error);
    }
    m_path = String(pattern);
}

PrivateFolder::~PrivateFolder()
{
    // The folder holds plain files only; whatever cannot go stays, and so does the folder.
    if (DIR* dir = ::opendir(m_path.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                ::unlink((m_path.str() + "/" + name).c_str());
        }
        ::closedir(dir);
    }
    ::rmdir(m_path.c_str());
}

String PrivateFolder::path(const String& name) const
{
    return m_path + "/" + name;
}

} // namespace olv
