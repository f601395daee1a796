// Trees of files held in memory: entries an archive viewer decompressed, the members of an
// archive, the process-wide "Memory" tree. Their storage (MemFileSetType) reads the bytes in
// place, refuses nothing, writes nothing, and keeps no times.
#pragma once

#include "workspace/FileSet.h"

#include "platform/runtime/CodeObject.h"
#include "platform/runtime/FileSystem.h"
#include "platform/runtime/MemoryFile.h"

namespace olv::workspace {

class MemFileSetType;

class MemFileSet : public Extends<MemFileSet, FileSet> {
public:
    static constexpr const char* s_className = "MemFileSet";
    MemFileSet() = default;
    explicit MemFileSet(String name) : Extends(std::move(name)) {}

    const String& getDescription() const { return m_strDescription; }
    void setDescription(String text) { m_strDescription = std::move(text); }
    Object* getAttachment() const { return m_attachment.get(); }
    void setAttachment(Object* object) { m_attachment = object; }
    // Memory trees are not meant to be saved: only the folder record is written.
    void serialize(Archive& ar) override { serializeClass(ar, &FileSet::staticClass()); }

    static void declareFields(ObjectFields& fields);

private:
    String m_strDescription;
    Weak<Object> m_attachment;
};

// A file whose bytes lie in memory held by another object.
class MemDataFile : public Extends<MemDataFile, DataFile> {
public:
    static constexpr const char* s_className = "MemDataFile";
    MemDataFile() = default;
    explicit MemDataFile(String name) : Extends(std::move(name)) {}

    // Points the file at `size` bytes of `owner`'s array from `offset` on; the owner is held,
    // the bytes are neither copied nor freed here. Throws when the range is not inside them.
    void setData(Ref<IByteArray> owner, std::size_t offset, std::uint32_t size);
    void setData(Ref<IByteArray> owner) { setData(owner, 0, static_cast<std::uint32_t>(owner->getSize())); }
    std::uint32_t getDataSize() const { return m_size; }
    bool hasData() const { return m_file != nullptr; }
    // A new stream over the bytes, at the first byte; none without bytes.
    Ref<InputStream> openDataStream() const;

    // Memory keeps no times: the status and the stored time stay as constructed.
    void refreshStatus() override {}
    void serialize(Archive& ar) override { serializeClass(ar, &DataFile::staticClass()); }

    static void declareFields(ObjectFields& fields);

private:
    Ref<IByteArray> m_file;
    std::size_t m_offset = 0;
    std::uint32_t m_size = 0;
};

class RootMemFileSet : public Extends<RootMemFileSet, MemFileSet> {
public:
    static constexpr const char* s_className = "RootMemFileSet";
    // A root without storage.
    RootMemFileSet() = default;
    // A root with the given memory storage (a new one when none).
    RootMemFileSet(String name, Ref<MemFileSetType> type);

    String getBaseDirectory() const override { return String(); }
    Ref<IFileSetActions> getFileSetActions() const override;

    // The process-wide "Memory" root.
    static RootMemFileSet* getGlobal();

    static void declareFields(ObjectFields& fields);

private:
    Ref<MemFileSetType> m_type;
};

class MemFileSetType : public Extends<MemFileSetType, CodeObject, IFileSetActions> {
public:
    static constexpr const char* s_className = "MemFileSetType";

    bool acceptsFile(const String&) override { return true; }
    bool isFileSystem() override { return false; }
    Ref<IFileInfo> getFileInfo(DataFile* file) override;
    int getSize(DataFile* file) override;
    bool isReadOnlySet(FileSet*) override { return true; }
    bool isReadOnly(DataFile*) override { return true; }
    bool fileSetExists(FileSet*) override { return true; }
    bool fileExists(DataFile* file) override { return getSize(file) != 0; }
    Ref<Date> getLastModified(DataFile*) override { return nullptr; }
    void makeWritable(DataFile*) override {}
    void makeReadOnly(DataFile*) override {}
    void deleteFile(DataFile*) override {}
    void setFileTimes(DataFile*, std::int64_t, std::int64_t, std::int64_t) override {}
    Ref<InputStream> openInputStream(DataFile* file) override;
    Ref<OutputStream> openOutputStream(DataFile*) override { return nullptr; }
    bool createDirectory(FileSet*) override { return true; }
    bool scan(FileSet*, bool, bool) override { return false; }
    bool hasDiskChildren(FileSet*) override { return false; }
    bool expand(FileSet*) override { return false; }
    void refresh(FileSet*) override {}
    bool deleteDirectory(FileSet*) override { return true; }
    Ref<FileSet> createFileSet(const String& name, FileSet* parent) override;
    Ref<DataFile> createDataFile(const String& name, FileSet* parent) override;
    bool moveFileSet(FileSet* target, FileSet* set) override { return target->addFileSet(set) >= 0; }
    bool moveDataFile(FileSet* target, DataFile* file) override { return target->addDataFile(file) >= 0; }
    bool copyFileSet(FileSet*, FileSet*) override { return false; }
    bool copyDataFile(FileSet*, DataFile*) override { return false; }
    void renameFileSet(FileSet* set, const String& name) override { set->setDirName(name); }
    void renameFile(DataFile* file, const String& name) override { file->setFileName(name); }
};

// The file information of a memory file: its names, its size, read-only, no times.
class MemFileInfo : public Extends<MemFileInfo, CodeObject, IFileInfo> {
public:
    static constexpr const char* s_className = "MemFileInfo";
    MemFileInfo() = default;
    explicit MemFileInfo(Ref<DataFile> file) : m_file(std::move(file)) {}

    String getFileName() override { return m_file ? m_file->getFileName() : String(); }
    String getDirectory() override { return m_file ? m_file->getDirectory() : String(); }
    String getDescription() override { return String(); }
    Ref<Date> getLastModified() override { return nullptr; }
    Ref<Date> getCreated() override { return nullptr; }
    Ref<Date> getLastAccessed() override { return nullptr; }
    std::int64_t getSize() override;
    int getAttributes() override { return kAttrReadOnly; }
    bool isDirectory() override { return false; }

private:
    Ref<DataFile> m_file;
};

} // namespace olv::workspace

extern template class olv::ClassRecord<olv::workspace::MemFileSet>;
extern template class olv::ClassRecord<olv::workspace::MemDataFile>;
extern template class olv::ClassRecord<olv::workspace::RootMemFileSet>;
extern template class olv::ClassRecord<olv::workspace::MemFileSetType>;
extern template class olv::ClassRecord<olv::workspace::MemFileInfo>;
