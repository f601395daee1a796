/*
 * Gives access to a compound file: its bytes, the directory tree of storages and streams, and the
 * functions that create or open one. Every access to bytes goes through bytesAt, copyBytes or
 * writableBytesAt, which hide whether the file is held in memory or cached in pages over a
 * positioned reader. open must run before the other layers are used: it checks the header, then
 * loads the FAT, the directory, the mini FAT and the streams in that order, as each needs the one
 * before. Changes to a file written by position stay in its pages until writeChangedPages or
 * flushToDisk. If chains share sectors, the file can be read but checkChangeable refuses changes.
 */
#include "archives/ObjectStg.h"

#include "archives/ArchiveLog.h"
#include "archives/StgFileSet.h"
#include "archives/StgLayout.h"
#include "archives/StgRecords.h"

#include "binformats/DecoderInput.h"
#include "binformats/EncoderOutput.h"

#include "workspace/DataFile.h"

#include "platform/runtime/CodeModule.h"
#include "platform/runtime/FileSystem.h"
#include "platform/runtime/RandomAccessFile.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace olv::archives {

using namespace stg;

namespace {

// Mini sectors are 1 << 6 = 64 bytes; open refuses a file with another shift.
constexpr int kMiniShift = 6;
constexpr int kDeflateLevel = 8;

// Closing finishes the deflate stream before the stream below is closed, so that the
// stream's finishing sees all of its bytes.
class StgEncoderOutput : public Extends<StgEncoderOutput, binformats::EncoderOutput> {
public:
    static constexpr const char* s_className = "StgEncoderOutput";
    StgEncoderOutput(OutputStream* sink, int level) : Extends(sink, level) {}
    void close() override
    {
        finish();
        EncoderOutput::close();
    }
};

} // namespace

// A name as the directory orders it: its name_length field, then its units.
struct ObjectStg::NameKey {
    // In bytes and with the closing zero unit, as stored: a name of 10 units has 2 * 10 + 2 = 22.
    std::uint32_t nameLength = 0;
    int count = 0;
    // One unit more than a valid name may have, so that a name that is too long can still be
    // recognised by its count.
    std::array<char16_t, kMaxNameUnits + 1> units{};
    std::u16string_view view() const { return {units.data(), static_cast<std::size_t>(count)}; }
};

ObjectStg::ObjectStg() = default;

// A destructor must not throw, so a failed write is only traced here. Code that has to know
// whether the changes reached the disk must call flushToDisk itself beforehand.
ObjectStg::~ObjectStg()
{
    try {
        flushToDisk();
    } catch (const Throwable& e) {
        globalCodeModule().trace("compound file " + getName() + ": " + e.getMessage() + "\n");
    }
}

// --- bytes -------------------------------------------------------------------------------

namespace {

// The unit in which a file read by position is cached; every sector lies inside one.
constexpr std::int64_t kPageSize = 4096;
// Pages a file written in place keeps before it writes the changed ones out and lets all go.
constexpr std::size_t kMaxWritePages = 2048;

} // namespace

// A negative length counts as no positioned access, and the caller then falls back to the bytes in
// memory.
Ref<IPositionedRead> stgPositionedReader(IByteArray* source)
{
    Ref<IPositionedRead> reader = queryInterface<IPositionedRead>(source);
    return reader && reader->getLength() >= 0 ? reader : nullptr;
}

// Chooses the way bytes are reached and refreshes the size. Once a reader is found it is kept, and
// later calls write out the changed pages and drop the cache, so pointers from bytesAt do not
// survive this call.
void ObjectStg::updateBase()
{
    // A file on disk is read where its sectors lie, when they are needed, rather than copied
    // whole first; a block that can change (a memory file) is used in place; a file written
    // by position is changed page by page.
    if (!m_reader) {
        m_writer = queryInterface<IPositionedWrite>(getSource());
        if (m_writer || !canWrite())
            m_reader = stgPositionedReader(getSource());
        // A writer without a usable reader is given up: pages must be read before they can be
        // changed.
        if (!m_reader)
            m_writer = nullptr;
    }
    if (m_reader) {
        m_data = nullptr;
        writeChangedPages();
        m_pages.clear();
        m_lengthOnDisk = m_reader->getLength();
        // A file being written may have grown in its pages beyond what is on disk, so the larger
        // of the two sizes holds.
        m_size = m_writer ? std::max(m_size, m_lengthOnDisk) : m_lengthOnDisk;
        // Entry and sector offsets are kept in 32 bits, as for a file held in memory.
        if (m_size > INT_MAX)
            throw IOException(String::format("compound file %s: %lld bytes are more than 2 GB",
                                             getName().c_str(), static_cast<long long>(m_size)));
        return;
    }
    m_data = getData();
    m_size = std::max(getSize(), 0);
}

// Compares by subtraction, since offset + n could overflow with values from a damaged file. In a
// file of 4096 bytes, 100 bytes at 4000 fail because 4000 > 3996.
void ObjectStg::checkRange(std::int64_t offset, std::int64_t n, const char* what) const
{
    if (offset < 0 || n < 0 || n > m_size || offset > m_size - n)
        throw EFormat(String::format("%s: %lld bytes at offset 0x%llx lie outside the file (%lld bytes)",
                                     what, static_cast<long long>(n), static_cast<unsigned long long>(offset),
                                     static_cast<long long>(m_size)));
}

// Fills with zeros what lies past the end on disk, as grown space has not been written yet. With
// 5000 bytes on disk, the page at 4096 gets 904 bytes read and 3192 zeros.
void ObjectStg::readFromDisk(std::int64_t offset, std::uint8_t* out, std::int64_t n) const
{
    const std::int64_t there = std::clamp<std::int64_t>(m_lengthOnDisk - offset, 0, n);
    if (there > 0)
        m_reader->readAt(offset, out, static_cast<std::size_t>(there));
    std::memset(out + there, 0, static_cast<std::size_t>(n - there));
}

// Returns the cached page, reading it on first use. A range must lie in one page, because
// neighbouring pages are separate buffers and a pointer cannot run from one into the next.
ObjectStg::Page& ObjectStg::pageAt(std::int64_t offset, std::int64_t n, const char* what) const
{
    const std::int64_t page = offset / kPageSize;
    if (n > 0 && (offset + n - 1) / kPageSize != page)
        throw IllegalStateException(String::format("compound file: %s of %lld bytes at 0x%llx crosses a page",
                                                   what, static_cast<long long>(n),
                                                   static_cast<unsigned long long>(offset)));
    Page& entry = m_pages[page];
    if (!entry.bytes) {
        // Read into a buffer of its own first: if the read throws, the entry stays without bytes
        // and the next call tries again, instead of finding a half-filled page.
        auto read = std::make_unique_for_overwrite<std::uint8_t[]>(kPageSize);
        readFromDisk(page * kPageSize, read.get(), kPageSize);
        entry.bytes = std::move(read);
    }
    return entry;
}

// The pointer is good for n bytes, and only until the data moves or the pages are dropped, which
// growData and updateBase may do.
const std::uint8_t* ObjectStg::bytesAt(std::int64_t offset, std::int64_t n, const char* what) const
{
    checkRange(offset, n, what);
    if (!m_reader)
        return m_data + offset;
    return pageAt(offset, n, what).bytes.get() + offset % kPageSize;
}

// Unlike bytesAt this may span pages, as it copies piece by piece. Without a writer the pages
// cannot differ from the disk, so one direct read is enough.
void ObjectStg::copyBytes(std::int64_t offset, void* out, std::int64_t n, const char* what) const
{
    if (n == 0)
        return;
    if (!m_reader) {
        std::memcpy(out, bytesAt(offset, n, what), static_cast<std::size_t>(n));
        return;
    }
    checkRange(offset, n, what);
    if (!m_writer) {
        m_reader->readAt(offset, out, static_cast<std::size_t>(n));
        return;
    }
    // Pages changed since they were written out are newer than the disk.
    auto* to = static_cast<std::uint8_t*>(out);
    while (n > 0) {
        // The piece ends at the page boundary or at n. For 4000 bytes at 5000 the first piece is
        // 4096 - 904 = 3192 bytes, and the remaining 808 come from the page at 8192.
        const std::int64_t inPage = std::min(n, kPageSize - offset % kPageSize);
        const auto cached = m_pages.find(offset / kPageSize);
        if (cached != m_pages.end() && cached->second.bytes)
            std::memcpy(to, cached->second.bytes.get() + offset % kPageSize,
                        static_cast<std::size_t>(inPage));
        else
            readFromDisk(offset, to, inPage);
        to += inPage;
        offset += inPage;
        n -= inPage;
    }
}

// Gives a pointer for changing n bytes, growing the file only as far as the end of its last,
// partly present sector; anything beyond that must be made by growData first. Use the pointer
// before the next call that may grow the file.
std::uint8_t* ObjectStg::writableBytesAt(std::int64_t offset, std::int64_t n)
{
    checkChangeable();
    if (offset < 0 || n < 0)
        throw IndexOutOfBoundsException(String::format("compound file: %lld bytes at offset %lld",
                                                       static_cast<long long>(n),
                                                       static_cast<long long>(offset)));
    if (offset + n > m_size) {
        // The last sector of a file written elsewhere may stop short; it is filled up first.
        const std::int64_t end = sectorOffset(static_cast<std::int32_t>(getSectorCount()));
        if (offset + n > end)
            throw IndexOutOfBoundsException(
                String::format("compound file: %lld bytes at offset 0x%llx lie past its end",
                               static_cast<long long>(n), static_cast<unsigned long long>(offset)));
        growData(end);
    }
    if (!m_writer)
        return getMutableData() + offset;
    if (!isWritable())
        throw IllegalStateException("bytes of " + getName() + " changed before they were made writable");
    Page& page = pageAt(offset, n, "bytes");
    // Marked before the caller has stored anything, since nothing reports back when the bytes are
    // really written.
    page.changed = m_changed = true;
    return page.bytes.get() + offset % kPageSize;
}

// Makes the file at least this long; a smaller size is ignored, so it cannot shrink. With a writer
// only the recorded size changes: the new space reads as zeros and reaches the disk when it is
// flushed.
void ObjectStg::growData(std::int64_t size)
{
    if (size <= m_size)
        return;
    checkChangeable();
    if (size > INT_MAX)
        throw IOException("compound file " + getName() + " cannot grow beyond 2 GB");
    if (!m_writer) {
        setDataSize(static_cast<int>(size));
        return;
    }
    if (!isWritable())
        throw IllegalStateException("bytes of " + getName() + " resized before they were made writable");
    m_size = size;
    m_changed = true;
    // Growing is where the bytes may move (as a memory file's do), so no one holds a page now.
    if (m_pages.size() > kMaxWritePages) {
        // Past 2048 pages of 4096 bytes, 8 MB, the changed pages are written before the cache is
        // cleared; clearing first would lose them.
        writeChangedPages();
        m_pages.clear();
    }
}

// Writes the changed pages in ascending order and cuts the last one at the file's size, so that
// the file does not get longer than it should. With a size of 5000, page 1 starts at 4096 and 904
// bytes are written.
void ObjectStg::writeChangedPages()
{
    if (!m_writer)
        return;
    std::vector<std::int64_t> changed;
    for (const auto& [number, page] : m_pages)
        if (page.changed)
            changed.push_back(number);
    std::sort(changed.begin(), changed.end());
    for (const std::int64_t number : changed) {
        Page& page = m_pages[number];
        const std::int64_t start = number * kPageSize;
        const std::int64_t n = std::min(kPageSize, m_size - start);
        if (n > 0) {
            m_writer->writeAt(start, page.bytes.get(), static_cast<std::size_t>(n));
            m_lengthOnDisk = std::max(m_lengthOnDisk, start + n);
        }
        page.changed = false;
    }
}

// Pages go first, then the length, then the sync. The length is set explicitly because the end of
// a grown file may lie in a page that was not touched. m_changed is cleared last, so after an
// exception another call tries again.
void ObjectStg::flushToDisk()
{
    if (!m_writer || !m_changed)
        return;
    writeChangedPages();
    if (m_lengthOnDisk != m_size) {
        m_writer->setLength(m_size);
        m_lengthOnDisk = m_size;
    }
    m_writer->sync();
    m_changed = false;
}

// Counts the sectors behind the header sector, a partial last one included. With 512-byte sectors
// and 1300 bytes it gives (1300 - 512 + 511) / 512 = 2.
std::int64_t ObjectStg::getSectorCount() const
{
    const std::int64_t sector = getSectorSize();
    return m_size > sector ? (m_size - sector + sector - 1) / sector : 0;
}

std::uint16_t ObjectStg::getHeaderWord(int field) const
{
    return loadLE16(bytesAt(field, 2, "header"));
}

void ObjectStg::setHeaderWord(int field, std::uint16_t value)
{
    storeLE16(writableBytesAt(field, 2), value);
}

std::int32_t ObjectStg::getHeaderInt(int field) const
{
    return loadInt(bytesAt(field, 4, "header"));
}

void ObjectStg::setHeaderInt(int field, std::int32_t value)
{
    storeInt(writableBytesAt(field, 4), value);
}

std::uint32_t ObjectStg::getMiniStreamCutoff() const
{
    return static_cast<std::uint32_t>(getHeaderInt(kMiniStreamMax));
}

// Tells by the header's version word whether the streams of the whole file are deflated;
// createEntry and openOutputStream bring the entry's own flag into line with it.
bool ObjectStg::isCompressed() const
{
    return getHeaderWord(kDllVersion) == kCompressedVersion;
}

void ObjectStg::setCompressed(bool on)
{
    setHeaderWord(kDllVersion, on ? kCompressedVersion : kPlainVersion);
}

// --- entries -----------------------------------------------------------------------------

bool ObjectStg::hasEntry(int entry) const
{
    // getEntry gives the entry's offset in the file, with 0 for none; 0 is free for that because
    // the header lies there.
    return m_directory && m_directory->getEntry(entry) != 0;
}

namespace {

[[noreturn]] void noEntry(int entry)
{
    throw IndexOutOfBoundsException(String::format("compound file: no directory entry %d", entry));
}

} // namespace

std::int32_t ObjectStg::getEntryInt(int entry, int field) const
{
    const std::int64_t at = m_directory ? m_directory->getEntry(entry) : 0;
    if (at == 0)
        noEntry(entry);
    return loadInt(bytesAt(at + field, 4, "directory entry"));
}

void ObjectStg::setEntryInt(int entry, int field, std::int32_t value)
{
    const std::int64_t at = m_directory ? m_directory->getEntry(entry) : 0;
    if (at == 0)
        noEntry(entry);
    storeInt(writableBytesAt(at + field, 4), value);
}

int ObjectStg::getEntryType(int entry) const
{
    const std::int64_t at = m_directory ? m_directory->getEntry(entry) : 0;
    if (at == 0)
        noEntry(entry);
    return *bytesAt(at + kType, 1, "directory entry");
}

// The stored length is kept as it is for ordering, but the count of units is clamped, so a damaged
// length cannot read past the name field. A length of 22 gives 10 units; a length of 0 gives -1,
// clamped to 0.
ObjectStg::NameKey ObjectStg::keyOf(int entry) const
{
    const std::int64_t at = m_directory ? m_directory->getEntry(entry) : 0;
    if (at == 0)
        noEntry(entry);
    const std::uint8_t* e = bytesAt(at, kEntrySize, "directory entry");
    NameKey key;
    key.nameLength = loadLE16(e + kNameLength);
    key.count = std::clamp(static_cast<int>(key.nameLength) / 2 - 1, 0, kMaxNameUnits);
    for (int i = 0; i < key.count; ++i)
        key.units[static_cast<std::size_t>(i)] = static_cast<char16_t>(loadLE16(e + 2 * i));
    return key;
}

// The count may reach kMaxNameUnits + 1, which renameEntry tests to refuse a name that is too
// long. The length field is computed from the full name, so the cut does not alter the order.
ObjectStg::NameKey ObjectStg::keyOf(const String& name)
{
    const UnicodeString units = UnicodeString::fromUtf8(name);
    NameKey key;
    key.nameLength = 2 * static_cast<std::uint32_t>(units.length()) + 2;
    key.count = std::min(units.length(), kMaxNameUnits + 1);
    std::copy_n(units.units().begin(), key.count, key.units.begin());
    return key;
}

// This order decides every step down the sibling tree, so search, insertion and removal must all
// use it. "ZZ" sorts before "AAA", and "Data" equals "DATA".
int ObjectStg::compareKeys(const NameKey& a, const NameKey& b)
{
    // Shorter names sort first; names of one length compare without regard to case.
    if (a.nameLength != b.nameLength)
        return static_cast<int>(a.nameLength) - static_cast<int>(b.nameLength);
    return UnicodeString::compareIgnoreCase(a.view(), b.view());
}

String ObjectStg::getEntryName(int entry) const
{
    const NameKey key = keyOf(entry);
    return UnicodeString(std::u16string(key.view())).toUtf8();
}

// The length is tested before anything is written. Clearing the whole field first provides the
// closing zero and removes the rest of a longer old name. Renaming a linked entry this way would
// break the tree's order; renameEntry unlinks it first.
void ObjectStg::setEntryName(int entry, const String& name)
{
    const UnicodeString units = UnicodeString::fromUtf8(name);
    if (units.length() > kMaxNameUnits)
        throw Exception("Name too long");
    const std::int64_t at = m_directory ? m_directory->getEntry(entry) : 0;
    if (at == 0)
        noEntry(entry);
    std::uint8_t* e = writableBytesAt(at, kEntrySize);
    std::memset(e, 0, kNameLength);
    for (int i = 0; i < units.length(); ++i)
        storeLE16(e + 2 * i, units.units()[static_cast<std::size_t>(i)]);
    storeLE16(e + kNameLength, static_cast<std::uint16_t>(2 * units.length() + 2));
}

// --- the directory tree ------------------------------------------------------------------

int ObjectStg::findByKey(int cur, const NameKey& key) const
{
    for (int steps = 0; cur >= 0; ++steps) {
        if (steps > getEntryCount())
            throw IllegalStateException("compound file: the directory tree loops");
        const int c = compareKeys(keyOf(cur), key);
        if (c == 0)
            return cur;
        cur = getEntryInt(cur, c > 0 ? kLeftSibling : kRightSibling);
    }
    return -1;
}

// Looks among the direct children only; the result is the entry's index or -1.
int ObjectStg::findChild(int parent, const String& name) const
{
    return findByKey(getEntryInt(parent, kChild), keyOf(name));
}

// Goes down from cur to the first free link on the side where the key belongs. Nothing is
// rebalanced, so names added in ascending order form a chain to the right. An equal key throws
// before any link is written.
void ObjectStg::insertEntry(int newEntry, int cur)
{
    const NameKey key = keyOf(newEntry);
    for (int steps = 0;; ++steps) {
        if (steps > getEntryCount())
            throw IllegalStateException("compound file: the directory tree loops");
        const int c = compareKeys(keyOf(cur), key);
        if (c == 0)
            throw Exception("File already exists.");
        const int field = c > 0 ? kLeftSibling : kRightSibling;
        const int next = getEntryInt(cur, field);
        if (next < 0) {
            setEntryInt(cur, field, newEntry);
            return;
        }
        cur = next;
    }
}

// Both sibling links are cleared because an entry that is linked again, after a rename or move,
// must not bring old neighbours along.
void ObjectStg::linkEntry(int newEntry, int parent)
{
    // The entry joins as a leaf.
    setEntryInt(newEntry, kLeftSibling, kNoEntry);
    setEntryInt(newEntry, kRightSibling, kNoEntry);
    const int child = getEntryInt(parent, kChild);
    if (child < 0)
        setEntryInt(parent, kChild, newEntry);
    else
        insertEntry(newEntry, child);
}

int ObjectStg::rightmostEntry(int i) const
{
    for (int steps = 0;; ++steps) {
        if (steps > getEntryCount())
            throw IllegalStateException("compound file: the directory tree loops");
        const int next = getEntryInt(i, kRightSibling);
        if (next <= 0)
            return i;
        i = next;
    }
}

// Takes the node out of its sibling tree and returns the entry that replaces it, or -1; the caller
// must store the result in the link that led to the node.
int ObjectStg::detachEntry(int node)
{
    // Index 0, the root, is never a sibling: a link above 0 is a subtree.
    const int left = getEntryInt(node, kLeftSibling);
    const int right = getEntryInt(node, kRightSibling);
    if (left > 0) {
        if (right > 0) {
            // All of the right subtree sorts after all of the left one, so it can hang below the
            // left one's last entry. For a node with left 2 and right 7, where 2's right links end
            // at 4, entry 4 gets 7 as its right link and 2 is returned.
            setEntryInt(rightmostEntry(left), kRightSibling, right);
            setEntryInt(node, kRightSibling, kNoEntry);
        }
        setEntryInt(node, kLeftSibling, kNoEntry);
        return left;
    }
    if (right > 0) {
        setEntryInt(node, kRightSibling, kNoEntry);
        return right;
    }
    return -1;
}

// Finds the link to idx by following the entry's key from cur, so the entry must still bear the
// name it was linked under. Meeting an equal key on another entry means the tree is inconsistent,
// and it throws without changing a link.
void ObjectStg::unlinkEntry(int idx, int cur)
{
    const NameKey key = keyOf(idx);
    for (int steps = 0;; ++steps) {
        if (cur < 0)
            throw Exception("Node not found");
        if (steps > getEntryCount())
            throw IllegalStateException("compound file: the directory tree loops");
        const int c = compareKeys(key, keyOf(cur));
        if (c == 0)
            throw Exception("Duplicate nodes");
        const int field = c > 0 ? kRightSibling : kLeftSibling;
        const int next = getEntryInt(cur, field);
        if (next == idx) {
            setEntryInt(cur, field, detachEntry(idx));
            return;
        }
        if (next < 0)
            throw Exception("Node not found");
        cur = next;
    }
}

// The first child hangs on the parent's own link rather than a sibling link, so it is handled here
// and the others by the search.
void ObjectStg::unlinkFromParent(int idx, int parent)
{
    const int child = getEntryInt(parent, kChild);
    if (child == idx)
        setEntryInt(parent, kChild, detachEntry(idx));
    else
        unlinkEntry(idx, child);
}

// Allocates an entry, fills it in and links it under the parent; a parent of -1 leaves it
// unlinked, as for the root. The type is left to the caller, which must set it before a stream is
// opened on the entry.
int ObjectStg::createEntry(const String& name, int parent)
{
    if (parent >= 0 &&
        (!hasEntry(parent) || (getEntryType(parent) != kTypeStorage && getEntryType(parent) != kTypeRoot)))
        throw IllegalStateException(
            String::format("compound file %s: entry %d is no storage", getName().c_str(), parent));
    const int index = m_directory->allocEntry();
    try {
        setEntryName(index, name);
        const std::int64_t at = m_directory->getEntry(index);
        std::uint8_t* e = writableBytesAt(at, kEntrySize);
        e[kNodeColor] = kBlackNode;
        storeLE16(e + kReserved, 0);
        storeLE16(e + kPadding, 0);
        // The 16 bytes are the creation and modification times, 8 bytes each.
        std::memset(e + kCreateTime, 0, 16);
        storeLE32(e + kUserFlags, isCompressed() ? kDeflatedFlag : 0);
        storeLE32(e + kStreamSize, 0);
        storeInt(e + kSectorStart, kFree);
        storeInt(e + kLeftSibling, kNoEntry);
        storeInt(e + kRightSibling, kNoEntry);
        storeInt(e + kChild, kNoEntry);
        if (index >= static_cast<int>(m_streams.size()))
            m_streams.resize(static_cast<std::size_t>(index) + 1);
        // A reused index must not show the stream of the entry that had it before.
        m_streams[static_cast<std::size_t>(index)] = nullptr;
        // Linking comes last, when the name that decides the place is stored; a duplicate name
        // throws here and goes to the cleanup below.
        if (parent >= 0)
            linkEntry(index, parent);
    } catch (...) {
        // A failed create gives its entry back, unused.
        if (const std::int64_t at = m_directory->getEntry(index); at != 0 && isWritable())
            storeLE16(writableBytesAt(at + kNameLength, 2), 0);
        m_directory->releaseEntry(index);
        throw;
    }
    return index;
}

// An entry's place depends on its name, so it is unlinked under the old name, renamed, and linked
// again. Length and clash are tested before the first change.
void ObjectStg::renameEntry(int idx, const String& newName, int parent)
{
    const NameKey key = keyOf(newName);
    if (key.count > kMaxNameUnits)
        throw Exception("Name too long");
    const int clash = findByKey(getEntryInt(parent, kChild), key);
    // Finding the entry itself is no clash: a change of case alone, "data" to "Data", gives an
    // equal key.
    if (clash >= 0 && clash != idx)
        throw Exception("File already exists.");
    const std::int64_t at = m_directory->getEntry(idx);
    if (at == 0)
        noEntry(idx);
    // Keeps the name field and its two length bytes, so that a failed link can be undone with the
    // exact old bytes.
    std::array<std::uint8_t, kNameLength + 2> oldName{};
    std::memcpy(oldName.data(), bytesAt(at, kNameLength + 2, "directory entry"), oldName.size());
    unlinkFromParent(idx, parent);
    setEntryName(idx, newName);
    try {
        linkEntry(idx, parent);
    } catch (...) {
        std::memcpy(writableBytesAt(at, kNameLength + 2), oldName.data(), oldName.size());
        linkEntry(idx, parent);
        throw;
    }
    if (StgStream* stream = getStream(idx))
        stream->setName(newName);
}

// The clash test runs while the entry is still in its old place, so a refused move changes
// nothing; if linking fails later, the entry returns to the old parent.
void ObjectStg::moveEntry(int idx, int fromParent, int toParent)
{
    if (fromParent == toParent)
        return;
    if (findByKey(getEntryInt(toParent, kChild), keyOf(idx)) >= 0)
        throw Exception("File already exists.");
    unlinkFromParent(idx, fromParent);
    try {
        linkEntry(idx, toParent);
    } catch (...) {
        linkEntry(idx, fromParent);
        throw;
    }
}

// Unlinking must come first, because the search for the entry needs the name that the stores below
// erase. A stream's data is released last through its stream object.
void ObjectStg::removeEntry(int idx, int parent)
{
    unlinkFromParent(idx, parent);
    const std::int64_t at = m_directory->getEntry(idx);
    std::uint8_t* e = writableBytesAt(at, kEntrySize);
    storeLE16(e, 0);
    storeLE16(e + kNameLength, 0);
    storeLE32(e + kStreamSize, 0);
    storeInt(e + kSectorStart, kFree);
    dropStream(idx);
}

// The stream is truncated before the reference is let go, so other holders of the object see an
// empty stream rather than one on released sectors.
void ObjectStg::dropStream(int entry)
{
    if (entry < 0 || entry >= static_cast<int>(m_streams.size()))
        return;
    Ref<StgStream>& stream = m_streams[static_cast<std::size_t>(entry)];
    if (stream) {
        stream->truncate(0);
        stream.reset();
    }
}

// Lists the direct children in name order by an in-order walk with its own stack, so a deep chain
// of siblings cannot exhaust the call stack. With 3 on top, 1 to its left and 5 to its right, the
// result is 1, 3, 5.
std::vector<int> ObjectStg::flattenEntryTree(int parent) const
{
    std::vector<int> out;
    std::vector<int> stack;
    int cur = getEntryInt(parent, kChild);
    while (cur >= 0 || !stack.empty()) {
        if (static_cast<int>(out.size() + stack.size()) > getEntryCount())
            throw IllegalStateException("compound file: the directory tree loops");
        while (cur >= 0) {
            stack.push_back(cur);
            cur = getEntryInt(cur, kLeftSibling);
            // Tested inside this loop as well, because a cycle of left links alone would not get
            // back to the outer test.
            if (static_cast<int>(out.size() + stack.size()) > getEntryCount())
                throw IllegalStateException("compound file: the directory tree loops");
        }
        cur = stack.back();
        stack.pop_back();
        out.push_back(cur);
        cur = getEntryInt(cur, kRightSibling);
    }
    return out;
}

// Searches the storages under the ancestor at every depth; the ancestor is not looked at itself.
// The visits are counted across all storages, which catches a cycle through child links that a
// single flattenEntryTree cannot see.
bool ObjectStg::isBelow(int entry, int ancestor) const
{
    std::vector<int> pending{ancestor};
    std::size_t visits = 0;
    while (!pending.empty()) {
        const int storage = pending.back();
        pending.pop_back();
        for (int child : flattenEntryTree(storage)) {
            if (child == entry)
                return true;
            if (++visits > static_cast<std::size_t>(getEntryCount()))
                throw IllegalStateException("compound file: the directory tree loops");
            if (getEntryType(child) == kTypeStorage)
                pending.push_back(child);
        }
    }
    return false;
}

// Walks from the root and requires that no entry is reached twice, which rules out cycles and
// entries with two parents. Child links count only for storages and the root, and the root's
// sibling links are ignored. Entries that no link reaches are not reported.
void ObjectStg::checkTree() const
{
    const int count = getEntryCount();
    if (count == 0)
        return;
    std::vector<bool> seen(static_cast<std::size_t>(count), false);
    seen[0] = true;
    std::vector<int> pending{0};
    while (!pending.empty()) {
        const int entry = pending.back();
        pending.pop_back();
        const int type = getEntryType(entry);
        for (int field : {kLeftSibling, kRightSibling, kChild}) {
            if (field == kChild && type != kTypeStorage && type != kTypeRoot)
                continue;
            if (entry == 0 && field != kChild)
                continue;
            const int link = getEntryInt(entry, field);
            if (link < 0)
                continue;
            // The range test must precede the use of the link as an index into seen.
            if (link >= count || !hasEntry(link))
                throw EFormat(String::format(
                    "directory entry %d: its link to entry %d leads outside the directory", entry, link));
            if (seen[static_cast<std::size_t>(link)])
                throw EFormat(String::format("directory entries form a cycle at entry %d", link));
            seen[static_cast<std::size_t>(link)] = true;
            pending.push_back(link);
        }
    }
}

// --- opening -----------------------------------------------------------------------------

void ObjectStg::open()
{
    // First of all, since every read below depends on the size and reader it sets.
    updateBase();
    if (std::memcmp(bytesAt(0, kHeaderSize, "header"), kSignature, sizeof kSignature) != 0)
        throw EFormat("header: no compound-file signature");
    const int shift = getHeaderWord(kSectorShift);
    if (shift != 9 && shift != 12)
        throw EFormat(
            String::format("header: sector_shift %d (only 512- and 4096-byte sectors exist)", shift));
    const int miniShift = getHeaderWord(kMiniSectorShift);
    if (miniShift != kMiniShift)
        throw EFormat(String::format("header: mini_sector_shift %d (mini sectors are 64 bytes)", miniShift));
    // Stored only after the test, as the sector size and all sector offsets are computed from it.
    m_sectorShift = shift;
    // Cleared for the new load; until the end of open the shared units are not known.
    m_sharedUnits = String();
    const int sectorSize = getSectorSize();
    // With 4096-byte sectors the first sector is longer than the header tested above, so its
    // presence is checked separately.
    bytesAt(0, sectorSize, "header sector");

    m_fat = make<StgFat>(this, sectorSize, sectorSize);
    m_miniFat = nullptr;
    m_streams.clear();
    // One check object follows the FAT, the directory, the mini FAT and the ordinary streams, so a
    // sector used by two of them is noticed wherever the second use occurs.
    StgChainCheck sectors(getSectorCount(), "sector", "file");
    m_fat->loadFatSectors(sectors);
    m_directory = make<StgDirectory>(m_fat);
    m_fat->buildChain(getHeaderInt(kDirStart), m_directory->units(), &sectors, "the directory");
    if (m_directory->getLength() == 0)
        throw EFormat(
            String::format("header: the file has no directory (dir_start %d)", getHeaderInt(kDirStart)));
    if (getHeaderInt(kMiniFatStart) >= 0) {
        m_miniFat = make<StgMiniFat>(this, sectorSize, 1 << kMiniShift);
        m_fat->buildChain(getHeaderInt(kMiniFatStart), m_miniFat->getChain(), &sectors, "the mini FAT");
    }
    m_directory->load();

    const int count = getEntryCount();
    m_streams.assign(static_cast<std::size_t>(count), nullptr);
    if (!hasEntry(0) || getEntryType(0) != kTypeRoot)
        throw EFormat("directory entry 0 is not the root entry");
    // The root's stream is made before the others because it carries the mini stream in which
    // short streams lie.
    m_streams[0] = makeStream(0, &sectors, nullptr);
    StgChainCheck miniSectors(m_miniFat ? m_miniFat->getCapacity() : 0, "mini sector", "mini stream");
    for (int entry = 1; entry < count; ++entry) {
        if (!hasEntry(entry))
            continue;
        const int type = getEntryType(entry);
        if (type == kTypeRoot)
            throw EFormat(String::format("directory entry %d is a second root entry", entry));
        if (type >= kTypeStream && type <= kTypeProperty)
            m_streams[static_cast<std::size_t>(entry)] = makeStream(entry, &sectors, &miniSectors);
    }
    checkTree();
    // Collected last, when every chain has been followed; a non-empty text makes checkChangeable
    // refuse later changes.
    m_sharedUnits = sectors.describeShared();
    if (miniSectors.hasShared())
        m_sharedUnits = m_sharedUnits.isEmpty() ? miniSectors.describeShared()
                                                : m_sharedUnits + "; " + miniSectors.describeShared();
}

String ObjectStg::getSharedUnitsWarning() const
{
    if (m_sharedUnits.isEmpty())
        return String();
    return m_sharedUnits + "; each stream is read along its own chain, and the file is not changed";
}

void ObjectStg::checkChangeable() const
{
    // Writing into one chain would change another stream's bytes, and freeing a chain would
    // hand out sectors another still reads.
    if (!m_sharedUnits.isEmpty())
        throw IOException("compound file " + getName() + " is not changed: " + m_sharedUnits);
}

// Picks the table by size: a non-empty stream below the cutoff lies in the mini stream, others in
// ordinary sectors, and the root's stream is never mini. The chain is then built with the check
// object that belongs to that table.
Ref<StgStream> ObjectStg::makeStream(int entry, StgChainCheck* sectors, StgChainCheck* miniSectors)
{
    const String name = getEntryName(entry);
    const std::uint32_t size = static_cast<std::uint32_t>(getEntryInt(entry, kStreamSize));
    const std::int32_t start = getEntryInt(entry, kSectorStart);
    const bool root = getEntryType(entry) == kTypeRoot;
    const bool mini = !root && size > 0 && size < getMiniStreamCutoff();
    if (mini && !m_miniFat && start >= 0)
        throw EFormat("stream " + name + " lies in the mini stream, but the file has no mini FAT");
    Ref<StgFat> table = mini && m_miniFat ? Ref<StgFat>(m_miniFat) : m_fat;
    auto stream = make<StgStream>(this, table, entry, name);
    // An empty stream has no units, whatever its sector_start says.
    // The units its bytes take are the stream's; past them a chain may run on into another's.
    if (root || size > 0)
        table->buildChain(start, stream->units(), table == m_fat ? sectors : miniSectors, "stream " + name,
                          (std::int64_t(size) + table->getUnitSize() - 1) / table->getUnitSize());
    // Without this the mini FAT would not know which sectors hold its mini sectors.
    if (root && m_miniFat)
        m_miniFat->setMiniStream(stream);
    return stream;
}

// The hint chooses the table, not the entry's stored size: 0 selects ordinary sectors, which is
// what a stream about to be written needs. The new object replaces the one held for the entry.
Ref<StgStream> ObjectStg::openStream(const String& name, int entry, std::int64_t sizeHint)
{
    const bool root = getEntryType(entry) == kTypeRoot;
    const bool mini = !root && m_miniFat && sizeHint > 0 && sizeHint < getMiniStreamCutoff();
    Ref<StgFat> table = mini ? Ref<StgFat>(m_miniFat) : m_fat;
    auto stream = make<StgStream>(this, table, entry, name.isEmpty() ? getEntryName(entry) : name);
    table->buildChain(getEntryInt(entry, kSectorStart), stream->units(), nullptr,
                      "stream " + stream->getName());
    if (root && m_miniFat)
        m_miniFat->setMiniStream(stream);
    if (entry >= static_cast<int>(m_streams.size()))
        m_streams.resize(static_cast<std::size_t>(entry) + 1);
    m_streams[static_cast<std::size_t>(entry)] = stream;
    return stream;
}

// Answers the stream already held, or opens it on first use. Missing entries and storages give
// null. m_streams owns the result, so keep a Ref to it if the entry may be reopened or removed
// meanwhile.
StgStream* ObjectStg::getStream(int entry)
{
    if (entry < 0)
        return nullptr;
    if (entry < static_cast<int>(m_streams.size()) && m_streams[static_cast<std::size_t>(entry)])
        return m_streams[static_cast<std::size_t>(entry)].get();
    if (!hasEntry(entry))
        return nullptr;
    const int type = getEntryType(entry);
    if (type < kTypeStream || type > kTypeRoot)
        return nullptr;
    return openStream(String(), entry, static_cast<std::uint32_t>(getEntryInt(entry, kStreamSize))).get();
}

// The type must be stored before openStream. The new entry's start is kFree, so its chain is
// empty.
int ObjectStg::createStream(const String& name, int parent, int sizeHint)
{
    const int entry = createEntry(name, parent);
    std::uint8_t* e = writableBytesAt(m_directory->getEntry(entry), kEntrySize);
    e[kType] = kTypeStream;
    e[kNodeColor] = kBlackNode;
    openStream(name, entry, sizeHint);
    return entry;
}

int ObjectStg::createStorage(const String& name, int parent)
{
    const int entry = createEntry(name, parent);
    std::uint8_t* e = writableBytesAt(m_directory->getEntry(entry), kEntrySize);
    e[kType] = kTypeStorage;
    e[kNodeColor] = kBlackNode;
    return entry;
}

// Does nothing once a mini FAT exists; otherwise it makes the root entry if that is missing and
// then the mini FAT that needs it.
void ObjectStg::createRoot()
{
    if (m_miniFat)
        return;
    if (!hasEntry(0)) {
        const int entry = createEntry("Root Entry", -1);
        writableBytesAt(m_directory->getEntry(entry), kEntrySize)[kType] = kTypeRoot;
    }
    ensureMiniFat();
}

void ObjectStg::ensureMiniFat()
{
    if (!hasEntry(0) || getEntryType(0) != kTypeRoot)
        throw IllegalStateException("compound file " + getName() + " has no root entry");
    if (m_miniFat)
        return;
    m_miniFat = make<StgMiniFat>(this, getSectorSize(), 1 << kMiniShift);
    // m_miniFat has to be set by now: openStream hands it the root's stream only if it exists.
    openStream(getEntryName(0), 0, 0);
    m_miniFat->addFatSector(0);
}

// Gives the file offset of the mini FAT's first sector, or -1 without one; the sectors after it
// may lie elsewhere.
std::int64_t ObjectStg::getMiniFatOffset() const
{
    if (!m_miniFat || m_miniFat->getChain().empty())
        return -1;
    return sectorOffset(m_miniFat->getChain().front());
}

// Returns null when the entry has no stream. Plain data is read straight from the sectors, while
// deflated data is decoded in full before this returns.
Ref<InputStream> ObjectStg::openInputStream(int entry)
{
    StgStream* stream = getStream(entry);
    if (!stream)
        return nullptr;
    auto raw = make<StgInputStream>(Ref<StgStream>(stream));
    if (!stream->isCompressed())
        return raw;
    // An empty stream holds no deflate data at all, so the decoder is not started on it.
    if (stream->getSize() == 0)
        return make<MemoryInputStream>(std::vector<std::uint8_t>());
    auto inflater = make<binformats::DecoderInput>(raw.get());
    return inflater->decodeAll();
}

// Prepares the entry for writing from the start: the old content is dropped at this point, not on
// the first write. Null means the entry has no stream; the checks that throw come before the
// content is touched.
Ref<OutputStream> ObjectStg::openOutputStream(int entry)
{
    Ref<StgStream> stream(getStream(entry));
    if (!stream)
        return nullptr;
    if (!isWritable())
        throw IllegalStateException("compound file " + getName() +
                                    " opened for writing before it was made writable");
    // A short stream ends in the mini stream, which lives in the root entry.
    ensureMiniFat();
    if (getEntryType(entry) == kTypeRoot)
        throw IllegalArgumentException("compound file: the root entry's stream is the mini stream");
    // Writing starts afresh in ordinary sectors, so that the stream ends with its new size in
    // the table that size calls for.
    if (stream->getLength() > 0 || stream->getSize() > 0 || stream->getTable() != m_fat.get()) {
        // The old units are given up before the entry's start and size are reset, and the stream
        // is reopened only if it was in the mini FAT. A hint of 0 then puts it into ordinary
        // sectors.
        stream->truncate(0);
        setEntryInt(entry, kSectorStart, kFree);
        setEntryInt(entry, kStreamSize, 0);
        if (stream->getTable() != m_fat.get())
            stream = openStream(stream->getName(), entry, 0);
    }
    // The entry's flag says how its bytes are stored.
    const bool compressed = isCompressed();
    const auto flags = static_cast<std::uint32_t>(getEntryInt(entry, kUserFlags));
    if (compressed && flags != kDeflatedFlag)
        setEntryInt(entry, kUserFlags, static_cast<std::int32_t>(kDeflatedFlag));
    else if (!compressed && flags == kDeflatedFlag)
        setEntryInt(entry, kUserFlags, 0);
    auto out = make<StgOutputStream>(this, stream);
    if (!compressed)
        return out;
    // Deflating happens on top of the stream's own output, so closing the encoder first flushes
    // its last bytes into the sectors.
    return make<StgEncoderOutput>(out.get(), kDeflateLevel);
}

RootStgFileSet* ObjectStg::getRootFileSet() const
{
    return m_root.get();
}

void ObjectStg::setRootFileSet(Ref<RootStgFileSet> root)
{
    m_root = std::move(root);
}

// --- parser and free functions -----------------------------------------------------------

ParserStg::ParserStg()
{
    stgRecords();
}

// A reader takes precedence and the memory block is then ignored. A source shorter than the
// signature leaves the buffer at zero, which does not match.
bool hasStgSignature(IPositionedRead* reader, const std::uint8_t* data, std::size_t size)
{
    std::uint8_t signature[sizeof kSignature] = {};
    if (reader && reader->getLength() >= static_cast<std::int64_t>(sizeof signature))
        reader->readAt(0, signature, sizeof signature);
    else if (!reader && data && size >= sizeof signature)
        std::memcpy(signature, data, sizeof signature);
    return std::memcmp(signature, kSignature, sizeof kSignature) == 0;
}

// Null means the source is no compound file, whereas a damaged one throws from open. The file set
// is built only after open, because populate needs the loaded directory.
Ref<Object> ParserStg::parse(const String& name)
{
    Ref<ObjectStg> stg = newStgOnSource(name);
    if (!stg)
        return nullptr;
    stg->open();
    // A source without a name (a view over bytes) has the structure view to show it instead.
    if (!stg->getSharedUnits().isEmpty() && !name.isEmpty())
        logArchiveWarning(name + ": " + stg->getSharedUnitsWarning());
    auto root = make<RootStgFileSet>("Storage");
    stg->setRootFileSet(root);
    root->populate(stg.get());
    stg->add(root);
    return stg;
}

// Null stands for bytes without IByteArray as well as for a missing signature; errors of a damaged
// file pass through to the caller.
Ref<ObjectStg> openStgByteArray(workspace::DataFile* file, Interface* bytes)
{
    Ref<IByteArray> array = queryInterface<IByteArray>(bytes);
    if (!array)
        return nullptr;
    ParserStg parser;
    parser.setSource(array.get());
    return ref_cast<ObjectStg>(parser.parse(file ? file->getPath() : String()));
}

// Writes a minimal file by hand, then parses it so that createRoot can add the mini FAT through
// the ordinary code. The two interfaces are views of one object: one sets the size and writes
// back, the other gives the bytes.
Ref<ObjectStg> createStgFileOn(const String& name, Interface* file)
{
    Ref<IMemMapFile> mapped = queryInterface<IMemMapFile>(file);
    Ref<IGrowableByteArray> bytes = queryInterface<IGrowableByteArray>(file);
    if (!mapped || !bytes)
        throw IllegalArgumentException("createStgFileOn: " + name + " is not a memory file");
    // Room for the 512-byte header and three sectors of 512: 512 + 3 * 512 = 2048.
    constexpr int kNewFileSize = 2048;
    mapped->setSize(kNewFileSize);
    std::uint8_t* d = bytes->getMutableData();
    // The header, FAT sector 0 and the directory sector with the root entry of an empty file;
    // the mini FAT (sector 2) follows from createRoot.
    std::memset(d, 0, 3 * kHeaderSize);
    std::memcpy(d, kSignature, sizeof kSignature);
    storeLE16(d + kMinorVersion, 0x003E);
    storeLE16(d + kDllVersion, kPlainVersion);
    storeLE16(d + kByteOrder, 0xFFFE);
    storeLE16(d + kSectorShift, 9);
    storeLE16(d + kMiniSectorShift, kMiniShift);
    storeLE32(d + kFatCount, 1);
    storeLE32(d + kDirStart, 1);
    storeLE32(d + kMiniStreamMax, 4096);
    storeInt(d + kMiniFatStart, kEndOfChain);
    storeLE32(d + kMiniFatCount, 0);
    storeInt(d + kDiFatStart, kEndOfChain);
    storeLE32(d + kDiFatCount, 0);
    // All slots of the FAT sector list are marked unused, then the first one names sector 0.
    std::memset(d + kFatChain, 0xFF, kHeaderSize - kFatChain);
    storeInt(d + kFatChain, 0);
    std::uint8_t* fat = d + kHeaderSize;
    // Every sector starts as free; then sector 0 is marked as the FAT itself and sector 1 as the
    // one-sector directory chain. Sector 2 stays free for the mini FAT.
    std::memset(fat, 0xFF, kHeaderSize);
    storeInt(fat, kFatSector);
    storeInt(fat + 4, kEndOfChain);
    std::uint8_t* root = d + 2 * kHeaderSize;
    const std::u16string_view rootName = u"Root Entry";
    for (std::size_t i = 0; i < rootName.size(); ++i)
        storeLE16(root + 2 * i, rootName[i]);
    storeLE16(root + kNameLength, static_cast<std::uint16_t>(2 * rootName.size() + 2));
    root[kType] = kTypeRoot;
    root[kNodeColor] = kBlackNode;
    for (const int link : {kLeftSibling, kRightSibling, kChild})
        storeInt(root + link, kNoEntry);
    storeInt(root + kSectorStart, kFree);

    ParserStg parser;
    parser.setSource(bytes.get());
    Ref<ObjectStg> stg = ref_cast<ObjectStg>(parser.parse(name));
    if (!stg)
        throw IllegalStateException("createStgFileOn: the new file does not parse");
    // Writable just for createRoot; the image is written back afterwards so that the mini FAT is
    // part of it.
    stg->setWritable(true);
    stg->createRoot();
    stg->setWritable(false);
    mapped->writeBack();
    return stg;
}

namespace {

// Records the exception, in a local object if the caller passed no error, and returns null so that
// a catch block can end with one statement.
Ref<ObjectStg> failed(LastError* error, const Throwable& e, const String& context)
{
    LastError kept;
    (error ? *error : kept).keep(e, context);
    return nullptr;
}

} // namespace

// Errors of type Exception are reported through the error object and a null result instead of
// being thrown. The name holds the process number, so two processes creating the same path do not
// share a temporary file.
Ref<ObjectStg> createStgFile(const String& path, LastError* error)
{
    // The empty file is made beside the path and then takes its place: the old file is never
    // read, and the path holds it or the new one.
    const String fresh = path + String::format(".%d.new~", static_cast<int>(::getpid()));
    try {
        {
            // The block ends the image's local reference before the file is renamed and opened
            // again.
            Ref<MemoryFile> image = globalFileSystem().openMapped(fresh, IMemMapFile::kReadWrite);
            createStgFileOn(path, static_cast<IMemMapFile*>(image.get()));
        }
        struct stat old {};
        if (::stat(path.c_str(), &old) == 0)
            ::chmod(fresh.c_str(), old.st_mode & 07777); // a replaced file keeps its permissions
        // Comes after chmod, so the path does not show the new file with other permissions, not
        // even briefly.
        globalFileSystem().renameReplacing(fresh, path);
        // Opened again to be changed in place: a new file's streams need not be held whole.
        auto file = make<RandomAccessFile>(path);
        ParserStg parser;
        parser.setSource(static_cast<IByteArray*>(file.get()));
        Ref<ObjectStg> stg = ref_cast<ObjectStg>(parser.parse(path));
        if (!stg)
            throw IllegalStateException("the new file does not parse");
        return stg;
    } catch (const Exception& e) {
        ::unlink(fresh.c_str());
        return failed(error, e, "cannot create compound file " + path);
    }
}

// A missing file, a wrong signature and a damaged structure all end in null, with the cause kept
// in the error object. The existence test comes first so that a missing file is reported as
// ENOENT.
Ref<ObjectStg> openStgFile(const String& path, LastError* error)
{
    try {
        if (!globalFileSystem().exists(path))
            throw ESystem("no such file", ENOENT);
        Ref<MemoryFile> file = globalFileSystem().openMapped(path, IMemMapFile::kReadWrite);
        ParserStg parser;
        parser.setSource(static_cast<IByteArray*>(file.get()));
        Ref<ObjectStg> stg = ref_cast<ObjectStg>(parser.parse(path));
        if (!stg)
            throw EFormat("not a compound file");
        return stg;
    } catch (const Exception& e) {
        return failed(error, e, "cannot open compound file " + path);
    }
}

} // namespace olv::archives

template class olv::ClassRecord<olv::archives::ObjectStg>;
