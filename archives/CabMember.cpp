/*
 * Decodes the bytes of one cabinet entry into memory. EntryReader checks the entry and its folder,
 * takes the cabinet's cursor lock, then alternates between copying from the window and decoding
 * the next block until the entry's size is reached. The cursor belongs to the ObjectCab and
 * outlives the reader, so a later read can go on where this one stopped. Callers get the bytes as
 * a stream from openEntryStream or as an in-memory workspace file from decompressCabDataFile.
 */
#include "archives/CabMember.h"

#include "archives/ArchiveMember.h"
#include "archives/CabFileSet.h"
#include "archives/CabRecords.h"
#include "archives/MszipInflater.h"
#include "archives/ObjectCab.h"

#include "workspace/MemFileSet.h"

#include "platform/runtime/LargeBytes.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace olv::archives {

namespace {

// The smallest capacity append asks for, unless the whole entry is smaller.
constexpr std::size_t kFirstStep = 64 * 1024;

// Looks only at the low four bits, so 0x1503 gives "LZX". Null means that the type has no name
// here, not that it can be read: checkReadable still refuses any value above 1.
const char* compressionName(std::uint16_t type)
{
    switch (type & 0x0F) {
    case 2:
        return "Quantum";
    case 3:
        return "LZX";
    default:
        return nullptr;
    }
}

// Reads one entry through the cabinet's folder cursor.
class EntryReader {
public:
    // Throws for an unknown index, so the other methods can use m_entry without a test. The reader
    // keeps a reference to the cabinet and a span over its data, so the cabinet must outlive it.
    EntryReader(ObjectCab& cabinet, int index) : m_cabinet(cabinet)
    {
        const CabEntryInfo* entry = cabinet.getEntry(index);
        if (!entry)
            throw IndexOutOfBoundsException(
                String::format("%s: no entry %d", cabinet.getName().c_str(), index));
        m_entry = entry;
        m_bytes = {cabinet.getData(), static_cast<std::size_t>(cabinet.getSize())};
    }

    Ref<LargeByteArray> read()
    {
        const CabFolderInfo& folder = checkReadable();
        auto result = make<LargeByteArray>();
        // An empty entry needs no block, yet it is refused above when its folder cannot be read.
        if (m_entry->size == 0)
            return result;
        // Held until the result is complete, because the window and the position in it are shared
        // by the readers of this cabinet.
        std::lock_guard guard(m_cabinet.getCursorLock());
        CabFolderCursor& c = m_cabinet.getCursor();
        std::uint64_t at = m_entry->folderOffset;
        const int folderIndex = m_entry->folderIndex;
        // Blocks decode forwards only. With the window holding bytes 32768 to 65535, an entry at
        // 40000 carries on and one at 100 starts the folder again. After a failure folder is -1,
        // which equals no folder index and so forces a restart.
        if (c.folder != folderIndex || at < c.blockStart)
            restart(c, folderIndex, folder);
        LargeBytes& out = result->bytes();
        std::uint64_t want = m_entry->size;
        while (want > 0) {
            // Takes the part of the entry that lies in the window. With full blocks, 50000 bytes
            // from offset 20000 come as 12768, 32768 and 4464 bytes from three blocks.
            if (at >= c.blockStart && at < c.blockStart + c.blockSize) {
                const auto n =
                    static_cast<std::size_t>(std::min<std::uint64_t>(want, c.blockStart + c.blockSize - at));
                append(out, c.window.data() + (at - c.blockStart), n);
                at += n;
                want -= n;
                continue;
            }
            // The folder has no more blocks but the entry still wants bytes, so the partial result
            // is dropped by the throw.
            if (c.nextBlock >= folder.blockCount) {
                const std::uint64_t total = c.blockStart + c.blockSize;
                c.folder = -1;
                refuse(String::format(
                    "its bytes end at %llu, past its folder's %llu bytes",
                    static_cast<unsigned long long>(std::uint64_t(m_entry->folderOffset) + m_entry->size),
                    static_cast<unsigned long long>(total)));
            }
            decodeNextBlock(c, folder);
        }
        return result;
    }

private:
    [[noreturn]] void refuse(const String& reason) const
    {
        throw EFormat(m_cabinet.getName() + ": entry \"" + String(cabNameToUtf8(*m_entry)) + "\": " + reason);
    }
    [[noreturn]] void refuseBlock(std::uint64_t offset, const String& reason) const
    {
        refuse(String::format("data block at offset 0x%llx: ", static_cast<unsigned long long>(offset)) +
               reason);
    }

    const CabFolderInfo& checkReadable() const
    {
        const CabLayout& layout = m_cabinet.getLayout();
        // The values 0xFFFD to 0xFFFF mark a continued entry and are tested first, since the range
        // check would take them for plain folder numbers.
        if (m_entry->folderIndex >= kCabContinuedFromPrev)
            refuse("continued in another cabinet");
        if (m_entry->folderIndex >= layout.folders.size())
            refuse(String::format("folder_index %u names no folder (the cabinet has %zu)",
                                  m_entry->folderIndex, layout.folders.size()));
        const CabFolderInfo& folder = layout.folders[m_entry->folderIndex];
        if (const char* name = compressionName(folder.compressType))
            refuse(String::format("compression type %s is not supported", name));
        // This test uses the whole word: 0x0011 is refused although its low four bits say 1.
        if (folder.compressType > 1)
            refuse(String::format("compression type %u is not supported", folder.compressType));
        if (m_entry->size > static_cast<std::uint32_t>(INT_MAX))
            refuse(String::format("its %u bytes are too large for an in-memory file (2 GiB)", m_entry->size));
        return folder;
    }

    static void restart(CabFolderCursor& c, int folderIndex, const CabFolderInfo& folder)
    {
        c.folder = folderIndex;
        c.nextBlock = 0;
        c.nextBlockOffset = folder.dataOffset;
        // Start and size 0 describe an empty block, so the read loop decodes the first block
        // before it copies anything.
        c.blockStart = 0;
        c.blockSize = 0;
        c.window.assign(kMszipWindowSize, 0);
    }

    // Output grows with what is decoded, up to the size the entry declares.
    void append(LargeBytes& out, const std::uint8_t* from, std::size_t n) const
    {
        const std::size_t size = out.size();
        // Doubling means that an entry declaring 2 GiB costs memory only as its blocks decode. An
        // entry of 200000 bytes in full blocks asks for 65536, then 131072, then 200000.
        if (size + n > out.capacity())
            out.reserve(std::min<std::size_t>(m_entry->size, std::max({size * 2, size + n, kFirstStep})));
        out.resize(size + n);
        std::memcpy(out.data() + size, from, n);
    }

    void decodeNextBlock(CabFolderCursor& c, const CabFolderInfo& folder)
    {
        const std::uint64_t offset = c.nextBlockOffset;
        const std::size_t reserve = m_cabinet.getLayout().dataReserved;
        // A failure leaves the window undefined: the next read starts the folder again.
        c.folder = -1;
        if (offset > m_bytes.size() || kCabDataSize + reserve > m_bytes.size() - offset)
            refuseBlock(offset, "its header lies outside the cabinet");
        const std::uint8_t* header = m_bytes.data() + offset;
        const std::uint32_t checksum =
            header[0] | header[1] << 8 | header[2] << 16 | std::uint32_t(header[3]) << 24;
        const unsigned compressed = header[4] | header[5] << 8;
        const unsigned declared = header[6] | header[7] << 8;
        // The reserve bytes lie between the block's header and its data: with dataReserved 4 the
        // data starts 12 bytes after the offset. The check above keeps dataAt within the bytes, so
        // the subtraction below cannot wrap.
        const std::uint64_t dataAt = offset + kCabDataSize + reserve;
        if (compressed > m_bytes.size() - dataAt)
            refuseBlock(offset, String::format("its %u compressed bytes reach past the end of the cabinet",
                                               compressed));
        // Also bounds the stored copy below, which runs only when the compressed and declared
        // counts are equal and so fits the window.
        if (declared > kMszipWindowSize)
            refuseBlock(offset, String::format("it declares %u uncompressed bytes, more than %d", declared,
                                               kMszipWindowSize));
        const std::span<const std::uint8_t> data(m_bytes.data() + dataAt, compressed);
        // A stored checksum of 0 means that none was recorded, and the block is decoded without
        // the comparison.
        if (checksum != 0) {
            const std::uint32_t sum = cabDataChecksum(data, {header + 4, 4});
            if (sum != checksum)
                refuseBlock(offset,
                            String::format("checksum 0x%08x of its bytes does not match the stored 0x%08x",
                                           sum, checksum));
        }
        int produced = 0;
        if (folder.compressType == 0) {
            if (compressed != declared)
                refuseBlock(offset, String::format("stored with %u bytes for %u", compressed, declared));
            std::memcpy(c.window.data(), data.data(), compressed);
            produced = static_cast<int>(compressed);
        } else if (inflateMszipBlock(data, c.window.data(), &produced) < 0) {
            refuseBlock(offset, "its MSZIP data is damaged");
        }
        if (static_cast<unsigned>(produced) != declared)
            refuseBlock(offset,
                        String::format("it decodes to %d bytes, not the %u it declares", produced, declared));
        m_cabinet.countBlockDecoded();
        c.folder = m_entry->folderIndex;
        // The start must move by the old block's size before the new size replaces it: after a
        // first block of 32768 bytes, a second one of 1000 gives start 32768 and size 1000.
        c.blockStart += c.blockSize;
        c.blockSize = declared;
        ++c.nextBlock;
        c.nextBlockOffset = dataAt + compressed;
    }

    ObjectCab& m_cabinet;
    const CabEntryInfo* m_entry = nullptr;
    std::span<const std::uint8_t> m_bytes;
};

} // namespace

Ref<InputStream> openEntryStream(ObjectCab& cabinet, int index)
{
    // The whole entry is decoded here, so a damaged block throws on opening and not halfway
    // through reading the stream.
    Ref<LargeByteArray> bytes = EntryReader(cabinet, index).read();
    const std::size_t size = bytes->bytes().size();
    return openEntryBytes(bytes.get(), 0, size, "a cabinet entry");
}

Ref<workspace::MemDataFile> decompressCabDataFile(workspace::DataFile* file)
{
    int entry = -1;
    ObjectCab* cabinet = CabFileSetType::archiveOf(file, entry);
    if (!cabinet || !cabinet->getEntry(entry))
        return nullptr;
    Ref<IByteArray> bytes = readEntry(*cabinet, entry);
    auto result = make<workspace::MemDataFile>(file->getPath());
    result->setData(bytes);
    result->setParentOnly(workspace::RootMemFileSet::getGlobal());
    return result;
}

} // namespace olv::archives
