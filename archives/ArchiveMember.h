// What the compound-file and ZIP trees share for a member of an archive: the file that knows
// its entry, and the file information built from its names and size (no dates kept).
#pragma once

#include "workspace/FileSet.h"

#include "platform/runtime/CodeObject.h"

#include <cstdint>

namespace olv::archives {

// A member of an archive as a workspace file; entry -1 when it has none (made by name).
template <class Self>
class ArchiveMemberFile : public Extends<Self, workspace::DataFile> {
public:
    ArchiveMemberFile() = default;
    explicit ArchiveMemberFile(String name, int entry = -1)
        : Extends<Self, workspace::DataFile>(std::move(name)), m_entry(entry)
    {}
    int getEntryIndex() const { return m_entry; }
    void setEntryIndex(int entry) { m_entry = entry; }

private:
    int m_entry = -1;
};

// The file information of a member: names from its file, the entry's size, the given
// attributes and no dates.
template <class Self, class File, int Attributes>
class ArchiveMemberInfo : public Extends<Self, CodeObject, IFileInfo> {
public:
    ArchiveMemberInfo() = default;
    ArchiveMemberInfo(Ref<File> file, std::int64_t size) : m_file(std::move(file)), m_size(size) {}

    String getFileName() override { return m_file ? m_file->getFileName() : String(); }
    String getDirectory() override { return m_file ? m_file->getDirectory() : String(); }
    String getDisplayName() override { return getFileName(); }
    String getAlternateName() override { return getFileName(); }
    String getDescription() override { return String(); }
    Ref<Date> getLastModified() override { return nullptr; }
    Ref<Date> getCreated() override { return nullptr; }
    Ref<Date> getLastAccessed() override { return nullptr; }
    std::int64_t getSize() override { return m_size; }
    int getAttributes() override { return Attributes; }
    bool isDirectory() override { return false; }
    bool hasAttachment() override { return false; }

private:
    Ref<File> m_file;
    std::int64_t m_size = 0;
};

} // namespace olv::archives
