// Cabinet files (.cab): the parsed cabinet and the two readers.
//
// ParserCab reads the cabinet into an ObjectCab and presents its entries as a read-only file
// set: a RootCabFileSet named after the cabinet, child 0 of the ObjectCab, with a folder per
// directory part of the entry names ("\" and "/" both separate) and a CabDataFile per entry.
// A name that would leave the cabinet's folder is left out and named in the archive log; of
// two entries of one path the set shows the later. A header, folder or entry record outside
// the bytes raises EFormat naming the cabinet.
//
// ViewerCab shows the records: "Header" (with the "Reserved" sizes, the "header_reserved"
// block and the neighbour-cabinet names), each "Folder" with its "Data" records, their
// "data_reserved" and "compressed_data" blocks, the "folder_reserved" blocks, one node per
// "Entry" named by its stored name, and whatever follows the entries as a nameless block. A
// record outside the bytes ends its part of the tree and is named in the archive log.
#pragma once

#include "archives/CabFileSet.h"
#include "archives/CabLayout.h"

#include "binformats/ParserByteArray.h"

#include "platform/runtime/ObjectByteArray.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace olv::archives {

// Where the last read of a cabinet stopped in a folder, so that reading the folder's entries
// in order decodes each data block once.
struct CabFolderCursor {
    int folder = -1;
    int nextBlock = 0;
    std::uint64_t nextBlockOffset = 0;
    // Folder offset of the first byte the window holds from the last block, and its count
    // (0: no block decoded yet).
    std::uint64_t blockStart = 0;
    std::uint32_t blockSize = 0;
    std::vector<std::uint8_t> window;
};

class ObjectCab : public Extends<ObjectCab, ObjectByteArray> {
public:
    static constexpr const char* s_className = "ObjectCab";
    ObjectCab() = default;

    const CabLayout& getLayout() const { return m_layout; }
    void setLayout(CabLayout layout) { m_layout = std::move(layout); }
    int getEntryCount() const { return static_cast<int>(m_layout.entries.size()); }
    // The entry at the index (entry number = position in the cabinet), or none.
    const CabEntryInfo* getEntry(int index) const;
    // The cabinet's file set (ParserCab's result only).
    RootCabFileSet* getRootFileSet() const;

    // The read position in a folder, for CabMember.cpp; hold the lock while using it.
    std::mutex& getCursorLock() { return m_cursorLock; }
    CabFolderCursor& getCursor() { return m_cursor; }
    // Data blocks decoded by every read so far.
    std::uint64_t getBlocksDecoded() const { return m_blocksDecoded; }
    void countBlockDecoded() { ++m_blocksDecoded; }

private:
    CabLayout m_layout;
    std::mutex m_cursorLock;
    CabFolderCursor m_cursor;
    std::uint64_t m_blocksDecoded = 0;
};

class ParserCab : public Extends<ParserCab, binformats::ParserByteArray> {
public:
    static constexpr const char* s_className = "ParserCab";
    ParserCab();
    // The ObjectCab, or none when the bytes do not start with "MSCF".
    Ref<Object> parse(const String& name) override;

private:
    void addToFileSet(RootCabFileSet* root, int index, const CabEntryInfo& entry, const String& name);
};

class ViewerCab : public Extends<ViewerCab, binformats::ParserByteArray> {
public:
    static constexpr const char* s_className = "ViewerCab";
    ViewerCab();
    Ref<Object> parse(const String& name) override;

private:
    void readHeader(ObjectVector* root, std::uint8_t& folderReserved, std::uint8_t& dataReserved);
    void readFolder(ObjectVector* root, std::uint8_t folderReserved, std::uint8_t dataReserved);
    void readEntries(ObjectVector* root, std::uint32_t fileOffset, std::uint16_t fileCount);
    // Throws EFormat unless `length` bytes at the position lie inside the data.
    void requireInside(std::int64_t length, const char* what) const;
};

// Registers ObjectCab, CabDataFile, CabFileSet, RootCabFileSet, CabFileSetType, CabFileInfo,
// ParserCab and ViewerCab; a second call changes nothing.
void registerCabClasses();

} // namespace olv::archives

extern template class olv::ClassRecord<olv::archives::ObjectCab>;
extern template class olv::ClassRecord<olv::archives::ParserCab>;
extern template class olv::ClassRecord<olv::archives::ViewerCab>;
