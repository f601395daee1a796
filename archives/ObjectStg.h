// ObjectStg: one open compound file. Its bytes are one block (a memory file for a file on
// disk) changed in place, or a file read by position, or a new file changed in place page by
// page (only the pages in use are held); it owns the FAT, the mini FAT, the directory, one stream object
// per stream entry and the file set "Storage" that shows the storages and streams as
// folders and files (child 0 of its children).
//
// Everything read from the file is checked when it is opened: sector numbers, counts,
// chains (loops, sectors past the end, a chain through a FAT sector) and the directory tree
// (links outside the directory, cycles). A damaged file raises EFormat; nothing is read
// outside the block. Chains that run into each other are read each along its own chain, and
// such a file is never changed.
#pragma once

#include "archives/StgDirectory.h"
#include "archives/StgStream.h"

#include "binformats/ParserByteArray.h"

#include "platform/runtime/LastError.h"
#include "platform/runtime/ObjectByteArray.h"
#include "platform/runtime/RandomAccessFile.h"
#include "platform/runtime/UnicodeString.h"

#include <memory>
#include <unordered_map>

namespace olv::workspace {
class DataFile;
}

namespace olv::archives {

class RootStgFileSet;

class ObjectStg : public Extends<ObjectStg, ObjectByteArray> {
public:
    static constexpr const char* s_className = "ObjectStg";

    ObjectStg();
    ~ObjectStg() override;

    // Builds the tables and the directory of the file whose header is byte 0 of the source.
    void open();
    bool isCompressed() const;
    // Streams written from now on are deflated (on) or stored (off).
    void setCompressed(bool on);
    // Writes what changed in a file changed in place to disk and waits for it; a failure
    // throws. Releasing the object does the same but can only trace a failure.
    void flush() { flushToDisk(); }

    StgStream* getStream(int entry);
    Ref<StgStream> openStream(const String& name, int entry, std::int64_t sizeHint);
    int createStream(const String& name, int parent, int sizeHint);
    int createStorage(const String& name, int parent);
    // Makes the root entry and the mini FAT of a new file; nothing when a mini FAT exists.
    void createRoot();
    // Makes the mini FAT of a file that has a root entry but none yet.
    void ensureMiniFat();
    void updateBase() override;
    // Data offset of the first mini FAT sector, -1 without a mini FAT.
    std::int64_t getMiniFatOffset() const;

    // The stream of an entry for reading (inflated when the entry says so); none for -1 or
    // an entry without a stream.
    Ref<InputStream> openInputStream(int entry);
    // The stream of an entry for writing from its start (its old content is let go); none
    // for -1. Deflating when the file is compressed.
    Ref<OutputStream> openOutputStream(int entry);

    // Directory operations. Name failures throw Exception "Name too long" and "File already
    // exists.", tree failures "Node not found" and "Duplicate nodes".
    // Changes an entry's name; a failure leaves it linked under its old name.
    void renameEntry(int idx, const String& newName, int parent);
    // Moves an entry to another parent; a failure leaves it where it was.
    void moveEntry(int idx, int fromParent, int toParent);
    void removeEntry(int idx, int parent);
    // The child of `parent` whose name equals `name` in name order, or -1.
    int findChild(int parent, const String& name) const;
    // The children of a storage in name order.
    std::vector<int> flattenEntryTree(int parent) const;
    // Whether `entry` lies in the tree below `ancestor`.
    bool isBelow(int entry, int ancestor) const;

    // Entry fields.
    bool hasEntry(int entry) const;
    String getEntryName(int entry) const;
    int getEntryType(int entry) const;
    std::int32_t getEntryInt(int entry, int field) const;
    void setEntryInt(int entry, int field, std::int32_t value);
    int getEntryCount() const { return m_directory ? m_directory->getEntryCount() : 0; }

    // Header fields.
    std::uint16_t getHeaderWord(int field) const;
    void setHeaderWord(int field, std::uint16_t value);
    std::int32_t getHeaderInt(int field) const;
    void setHeaderInt(int field, std::int32_t value);
    int getSectorSize() const { return 1 << m_sectorShift; }
    std::uint32_t getMiniStreamCutoff() const;

    // Bytes of the block, checked: EFormat names `what` when they lie outside it. The bytes
    // must lie inside one sector.
    const std::uint8_t* bytesAt(std::int64_t offset, std::int64_t n, const char* what) const;
    // Copies bytes of the block, checked as bytesAt checks them; a file read by position is
    // read straight into `out`.
    void copyBytes(std::int64_t offset, void* out, std::int64_t n, const char* what) const;
    // Bytes to change; IllegalStateException unless writable, IOException when chains share
    // sectors.
    std::uint8_t* writableBytesAt(std::int64_t offset, std::int64_t n);
    // The sectors and mini sectors two chains share ("sectors 2-3 are shared by stream Root
    // Entry and stream Big"); empty when none are. Such a file is read, never changed.
    const String& getSharedUnits() const { return m_sharedUnits; }
    // What the structure view and the log say of them; empty when none are shared.
    String getSharedUnitsWarning() const;
    // Throws IOException naming the shared sectors when there are any.
    void checkChangeable() const;
    std::int64_t getDataSize() const { return m_size; }
    // Grows the block to `size` bytes (zero-filled); IOException beyond 2 GB.
    void growData(std::int64_t size);
    // Data offset of sector s; the header takes the first sector-sized block.
    std::int64_t sectorOffset(std::int32_t sector) const
    {
        return (static_cast<std::int64_t>(sector) + 1) << m_sectorShift;
    }
    // Sectors whose first byte lies in the block.
    std::int64_t getSectorCount() const;

    StgFat* getFat() const { return m_fat.get(); }
    StgMiniFat* getMiniFat() const { return m_miniFat.get(); }
    StgDirectory* getDirectory() const { return m_directory.get(); }
    RootStgFileSet* getRootFileSet() const;
    void setRootFileSet(Ref<RootStgFileSet> root);

    String toString() const override { return getName(); }

private:
    // Steps on the binary tree that keeps each storage's children in name order.
    void setEntryName(int entry, const String& name);
    void insertEntry(int newEntry, int subtreeRoot);
    void linkEntry(int newEntry, int parent);
    int detachEntry(int entry);
    void unlinkEntry(int idx, int subtreeRoot);
    void unlinkFromParent(int idx, int parent);
    int rightmostEntry(int i) const;
    int createEntry(const String& name, int parent);

    // A page of a file read (and written) by position.
    struct Page {
        std::unique_ptr<std::uint8_t[]> bytes;
        bool changed = false;
    };
    Page& pageAt(std::int64_t offset, std::int64_t n, const char* what) const;
    // Reads bytes of the file as it stands on disk; zeros past its end.
    void readFromDisk(std::int64_t offset, std::uint8_t* out, std::int64_t n) const;
    // Writes the changed pages out (up to the data size); throws what the file throws.
    void writeChangedPages();
    // Writes what changed and gives the file its length, then waits for the disk.
    void flushToDisk();

    struct NameKey;
    NameKey keyOf(int entry) const;
    static NameKey keyOf(const String& name);
    static int compareKeys(const NameKey& a, const NameKey& b);
    int findByKey(int subtreeRoot, const NameKey& key) const;
    Ref<StgStream> makeStream(int entry, StgChainCheck* sectors, StgChainCheck* miniSectors);
    void checkTree() const;
    void checkRange(std::int64_t offset, std::int64_t n, const char* what) const;
    void dropStream(int entry);

    int m_sectorShift = 9;
    const std::uint8_t* m_data = nullptr;
    std::int64_t m_size = 0;
    // A file read by position, and the pages of it read so far. With a writer the pages are
    // changed and written back; they are let go when the file grows past a bound.
    Ref<IPositionedRead> m_reader;
    Ref<IPositionedWrite> m_writer;
    mutable std::unordered_map<std::int64_t, Page> m_pages;
    std::int64_t m_lengthOnDisk = 0;
    bool m_changed = false;
    Ref<StgFat> m_fat;
    Ref<StgMiniFat> m_miniFat;
    Ref<StgDirectory> m_directory;
    std::vector<Ref<StgStream>> m_streams;
    Ref<RootStgFileSet> m_root;
    String m_sharedUnits;
};

// The source's positioned reads (a file read where its sectors lie), or none when its bytes
// are to be taken whole.
Ref<IPositionedRead> stgPositionedReader(IByteArray* source);
// Whether the file starts with the compound-file signature: read through `reader` when there is
// one, else from the bytes held.
bool hasStgSignature(IPositionedRead* reader, const std::uint8_t* data, std::size_t size);

// What the compound-file readers share: a source with positioned reads (a file) is read in
// parts, never asked for its bytes, which would read it whole; anything else is taken whole.
template <class Self>
class StgSourceParser : public Extends<Self, binformats::ParserByteArray> {
public:
    void setSource(IByteArray* source) override
    {
        m_reader = stgPositionedReader(source);
        if (!m_reader)
            return binformats::ParserByteArray::setSource(source);
        this->setData(nullptr, 0);
        this->m_source = source;
    }

protected:
    // A compound file on the source named `name`, not opened yet; none when the source does
    // not start with the signature.
    Ref<ObjectStg> newStgOnSource(const String& name)
    {
        if (!this->m_source || !hasStgSignature(m_reader.get(), this->m_data, this->m_size))
            return nullptr;
        auto stg = make<ObjectStg>();
        stg->init(name, this->m_source);
        return stg;
    }

    Ref<IPositionedRead> m_reader;
};

// Reads a compound file into an ObjectStg with its file set. The record types "Header",
// "Fat" and "DirEntry" of namespace "Stg" are declared the first time one is made.
class ParserStg : public StgSourceParser<ParserStg> {
public:
    static constexpr const char* s_className = "ParserStg";
    ParserStg();
    // None when the bytes do not start with the compound-file signature; EFormat when they
    // do and the file is damaged.
    Ref<Object> parse(const String& name) override;
};

// The compound file in `bytes` (an object answering IByteArray), named after the file's
// path; none without bytes or when they are not a compound file.
Ref<ObjectStg> openStgByteArray(workspace::DataFile* file, Interface* bytes);
// Replaces whatever the path holds by a new, empty compound file (written at once, in a way
// that leaves the old file or the new one; the old one is not read) and answers it open; none
// when that fails, and `error`, when given, learns why. Changes to it are written into the
// file in place, in pages, and all of them by the time it is released.
Ref<ObjectStg> createStgFile(const String& path, LastError* error = nullptr);
// Opens the compound file the path holds, for reading and writing; none when there is no
// file, it cannot be opened or it is not a sound compound file (`error` learns which). The
// file on disk is never created or replaced.
Ref<ObjectStg> openStgFile(const String& path, LastError* error = nullptr);
// Writes an empty compound file into a memory file (answering IMemMapFile and
// IGrowableByteArray), writes it back and answers it open.
Ref<ObjectStg> createStgFileOn(const String& name, Interface* file);

} // namespace olv::archives

extern template class olv::ClassRecord<olv::archives::ObjectStg>;
