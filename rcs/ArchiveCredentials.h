// Passwords of archive servers that the user asked to remember: one entry per server and
// user, in a file of its own in the settings folder, made readable by its owner only (0600,
// the folder 0700). A file that group or others may read or write is not trusted: it is
// ignored, and the trace output names it. Passwords are never traced or shown; a password
// not remembered lives only in the memory of the session.
#pragma once

#include "platform/runtime/DataObject.h"

#include <mutex>
#include <vector>

namespace olv::rcs {

class ArchiveCredentials : public Extends<ArchiveCredentials, DataObject> {
public:
    static constexpr const char* s_className = "ArchiveCredentials";
    // Kept by this class alone, never by the settings records of the module registry.
    static constexpr bool s_persistable = false;
    static constexpr const char* kFileName = "ArchiveCredentials";
    static constexpr unsigned kFileMode = 0600;

    // The entries of the process, read from the settings folder on first use.
    static ArchiveCredentials& global();
    // The file in the module registry's settings folder.
    static String getFile();

    // The remembered password, empty when there is none.
    String find(const String& server, const String& userName) const;
    bool contains(const String& server, const String& userName) const;
    // Remembers (or, with remember false, forgets) the password and writes the file.
    // Throws IOException when it cannot be written.
    void update(const String& server, const String& userName, const String& password, bool remember);

    // Reads the file's entries in place of the ones held: none from a missing file, one that
    // group or others may open, or one that cannot be read back (each traced but the first).
    void load(const String& file);
    // Writes the entries to the file, mode 0600, in a folder made 0700 when missing.
    void save(const String& file) const;

private:
    struct Entry {
        String server;
        String userName;
        String password;
    };
    const Entry* findEntry(const String& server, const String& userName) const;

    mutable std::recursive_mutex m_mutex;
    std::vector<Entry> m_entries;
};

} // namespace olv::rcs

extern template class olv::ClassRecord<olv::rcs::ArchiveCredentials>;
