// The workspace view of a parsed mailbox: one folder "Outlook Express" holding a file
// "e-mail<n>.mail" per message, whose bytes are the message's text gathered from its blocks.
// Nothing in it can be written, created, deleted, moved or renamed: every such operation
// throws "Read Only".
#pragma once

#include "archives/ArchiveMember.h"
#include "workspace/FileSetType.h"

#include "platform/runtime/CodeObject.h"

namespace olv::archives {

class DbxMessage;
class ObjectDbx;

// A message file; message -1 for a file made by name.
class DbxDataFile : public UndatedMemberFile<DbxDataFile> {
public:
    static constexpr const char* s_className = "DbxDataFile";
    DbxDataFile() = default;
    // Named "e-mail" + number + ".mail".
    explicit DbxDataFile(int message);
    int getMessageNumber() const { return getEntryIndex(); }
};

class DbxFileSet : public Extends<DbxFileSet, workspace::FileSet> {
public:
    static constexpr const char* s_className = "DbxFileSet";
    using Extends::Extends;
};

// The mailbox's single folder; it holds the tree's DbxFileSetType. Its files are all added
// by the parse, so the type is never asked to list it.
class RootDbxFileSet : public ArchiveRootSet<RootDbxFileSet, DbxFileSet> {
public:
    static constexpr const char* s_className = "RootDbxFileSet";
    RootDbxFileSet();
};

class DbxFileSetType : public Extends<DbxFileSetType, workspace::ReadOnlyFileSetType> {
public:
    static constexpr const char* s_className = "DbxFileSetType";
    DbxFileSetType() = default;
    explicit DbxFileSetType(ObjectDbx* mailbox) : m_mailbox(mailbox) {}

    // The message of the file, or none (a file made by name, or the mailbox is gone).
    DbxMessage* messageOf(workspace::DataFile* file) const;

    bool acceptsFile(const String&) override { return true; }
    bool isFileSystem() override { return false; }
    Ref<IFileInfo> getFileInfo(workspace::DataFile* file) override;
    // The message's text length.
    int getSize(workspace::DataFile* file) override;
    bool fileSetExists(workspace::FileSet*) override { return true; }
    // True when the message has text.
    bool fileExists(workspace::DataFile* file) override;
    Ref<Date> getLastModified(workspace::DataFile*) override { return nullptr; }
    // A DbxInputStream over the message; none for a file without a message.
    Ref<InputStream> openInputStream(workspace::DataFile* file) override;
    bool createDirectory(workspace::FileSet*) override { throwReadOnly(); }
    bool scan(workspace::FileSet*, bool, bool) override { return false; }
    bool hasDiskChildren(workspace::FileSet*) override { return false; }
    bool expand(workspace::FileSet*) override { return false; }
    void refresh(workspace::FileSet*) override {}

private:
    // Not counted: the mailbox owns the root, which owns this type.
    ObjectDbx* m_mailbox = nullptr;
};

// What the workspace knows of a message file: its names and the text length; read-only, no
// dates.
class DbxFileInfo : public ArchiveMemberInfo<DbxFileInfo, DbxDataFile, kAttrReadOnly> {
public:
    static constexpr const char* s_className = "DbxFileInfo";
    DbxFileInfo() = default;
    DbxFileInfo(Ref<DbxDataFile> file, Ref<DbxMessage> message);

private:
    Ref<DbxMessage> m_message;
};

// Reads a message's text block by block, each block giving its own number of bytes.
class DbxInputStream : public Extends<DbxInputStream, CodeObject, InputStream> {
public:
    static constexpr const char* s_className = "DbxInputStream";
    DbxInputStream() = default;
    explicit DbxInputStream(Ref<DbxMessage> message);

    int available() override;
    void close() override {}
    void mark(int) override { m_mark = m_position; }
    bool markSupported() override { return true; }
    int read() override;
    int read(void* buffer, int length) override { return read(buffer, 0, length); }
    // Up to `length` bytes (fewer only at the end); -1 at the end, or when the blocks run out
    // before the bytes asked for (the position then stays).
    int read(void* buffer, int offset, int length) override;
    void reset() override { m_position = m_mark; }
    // Advances by at most what is left; answers the count.
    std::int64_t skip(std::int64_t n) override;

private:
    Ref<DbxMessage> m_message;
    std::int64_t m_length = 0;
    std::int64_t m_mark = 0;
    std::int64_t m_position = 0;
};

} // namespace olv::archives

extern template class olv::ClassRecord<olv::archives::DbxFileSet>;
extern template class olv::ClassRecord<olv::archives::DbxFileSetType>;
extern template class olv::ClassRecord<olv::archives::DbxInputStream>;
