// ZIP and JAR archives: the entry objects and the two readers.
//
// ParserZip reads the archive into an ObjectZip with one ZipFile per entry of its central
// directory (ZipEntries.h), and presents the entries as a read-only file set: a
// RootZipFileSet named after the archive, child 0 of the ObjectZip, with a folder per
// directory entry or name segment and a ZipDataFile per file, empty files included. A name
// that would leave the archive's folder, and an entry whose headers disagree or whose data
// lies outside the archive, are left out of the set and named in the archive log; of two
// entries of one name the set shows the later.
//
// ViewerZip shows the records in file order: each local header as an unnamed node named
// after its entry with its "FileHeader" view, its "Extra Field" blocks and its "file_data",
// the central directory entries and end records as record views, and whatever follows the
// last record it recognises (or a record cut off by the end) as one nameless block.
#pragma once

#include "archives/ZipEntries.h"
#include "archives/ZipFileSet.h"

#include "binformats/ParserByteArray.h"

#include "platform/runtime/ObjectByteArray.h"

#include <mutex>
#include <unordered_map>

namespace olv::workspace {
class RootMemFileSet;
}

namespace olv::archives {

// One entry of a ZIP archive, as offsets into the archive's bytes.
class ZipFile : public Extends<ZipFile, ObjectCollection> {
public:
    static constexpr const char* s_className = "ZipFile";
    ZipFile() = default;
    explicit ZipFile(ZipEntryInfo&& info) : m_info(std::move(info)) {}

    const ZipEntryInfo& getInfo() const { return m_info; }
    // The name as stored; made when asked for, as an archive holds thousands of entries.
    String getName() const { return String(m_info.name); }
    String toString() const override { return getName(); }

private:
    ZipEntryInfo m_info;
};

class ObjectZip : public Extends<ObjectZip, ObjectByteArray> {
public:
    static constexpr const char* s_className = "ObjectZip";
    ObjectZip();
    ~ObjectZip() override;

    VectorObject* getEntries() const { return m_entries.get(); }
    void addEntry(Ref<ZipFile> entry) { m_entries->add(std::move(entry)); }
    // The entry at the index, or none for an index outside the entries.
    ZipFile* getEntry(int index) const;
    // The archive's file set (ParserZip's result only).
    RootZipFileSet* getRootFileSet() const;
    // The archive's "Zip Decompressed" set, made on first use, to which decompressed entries
    // are parented.
    workspace::RootMemFileSet* getDecompressedSet();
    // Reads the archive's bytes into memory, once: an archive listed by position reads them
    // when a member is first read, and members are read from several threads.
    void loadBytes();

private:
    Ref<VectorObject> m_entries;
    std::once_flag m_loaded;
    std::mutex m_lock;
    Ref<workspace::RootMemFileSet> m_decompressed;
};

class ParserZip : public Extends<ParserZip, binformats::ParserByteArray> {
public:
    static constexpr const char* s_className = "ParserZip";
    ParserZip();
    // A file on disk is listed by position: its directory and headers are read, not all its
    // bytes, which are read when a member is.
    void setSource(IByteArray* source) override;
    Ref<Object> parse(const String& name) override;

private:
    ZipDirectory readDirectory();
    void addToFileSet(ZipTreeBuilder& tree, int index, const ZipEntryInfo& entry, const String& name);

    Ref<RootZipFileSet> m_root;
    Ref<ObjectZip> m_archive;
    Ref<IPositionedRead> m_reader;
};

class ViewerZip : public Extends<ViewerZip, binformats::ParserByteArray> {
public:
    static constexpr const char* s_className = "ViewerZip";
    ViewerZip();
    Ref<Object> parse(const String& name) override;

private:
    bool readRecord(ObjectVector* root);
    void readLocalFile(ObjectVector* root);
    void readZip64EndOfCentralDir(ObjectVector* root);
    // The bytes of the entry's data span from the position: its compressed data and, when it
    // was written with a data descriptor, the descriptor.
    std::uint64_t dataSpan(int header) const;

    Ref<ObjectByteArray> m_root;
    // The compressed sizes the central directory gives, by local header offset.
    std::unordered_map<std::uint64_t, std::uint64_t> m_centralSizes;
};

// Registers ZipFile, ObjectZip, ZipDataFile, ZipFileSet, RootZipFileSet, ZipFileSetType,
// ZipFileInfo, ParserZip and ViewerZip; a second call changes nothing.
void registerZipClasses();

} // namespace olv::archives

extern template class olv::ClassRecord<olv::archives::ZipFile>;
extern template class olv::ClassRecord<olv::archives::ObjectZip>;
extern template class olv::ClassRecord<olv::archives::ParserZip>;
extern template class olv::ClassRecord<olv::archives::ViewerZip>;
