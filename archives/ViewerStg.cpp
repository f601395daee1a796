/*
 * Turns a compound file into a tree of views that a user can browse. Parsing opens the file, adds
 * the header and any warning, then hangs one page per structure under the root, and those pages
 * read nothing until their children are first asked for. Each page carries a builder function that
 * fills a child list from the opened file. Views show copied bytes, and failures raised while
 * opening or building become error nodes in the tree, so what could be read stays visible.
 */
#include "archives/ViewerStg.h"

#include "archives/StgLayout.h"
#include "archives/StgRecords.h"

#include "platform/runtime/ObjectByteArray.h"
#include "platform/runtime/ObjectProperties.h"
#include "platform/runtime/RecordTypes.h"

#include <algorithm>
#include <cstring>

namespace olv::archives {

using namespace stg;

namespace {

// The bytes after the directory are shown up to this many: a file whose directory lies near
// its start would otherwise be copied whole into the view.
constexpr std::int64_t kMaxTrailingShown = 1 << 20;

// A copy of `n` bytes of the file at `offset`, which the views over it keep alive: the
// file's own bytes may be read in pages or move when it grows.
Ref<IByteArray> copyOf(const ObjectStg& stg, std::int64_t offset, std::int64_t n, const char* what)
{
    // The size must be non-negative and fit an int. Callers pass a record's size, a sector's size
    // or at most kMaxTrailingShown bytes.
    auto copy = newByteArrayStream(static_cast<int>(n));
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n));
    stg.copyBytes(offset, bytes.data(), n, what);
    copy->write(bytes.data(), static_cast<int>(n));
    return copy;
}

// A properties view of the record at `offset`.
Ref<ObjectProperties> recordView(const ObjectStg& stg, ObjectFields* type, std::int64_t offset,
                                 const char* what)
{
    const int size = type->getSize();
    Ref<IByteArray> bytes = copyOf(stg, offset, size, what);
    // The record is decoded from the start of the copy, while `offset` travels along as its place
    // in the file. `bytes` is handed over too because the span alone does not own the memory.
    return make<ObjectProperties>(Ref<ObjectFields>(type),
                                  RecordData({bytes->getData(), static_cast<std::size_t>(size)}, false,
                                             static_cast<std::uint64_t>(offset), bytes));
}

Ref<ObjectBinaryVector> rawView(const ObjectStg& stg, const String& name, std::int64_t offset, std::int64_t n,
                                const char* what)
{
    Ref<IByteArray> bytes = copyOf(stg, offset, n, what);
    return make<ObjectBinaryVector>(name, bytes->getData(), static_cast<std::uint32_t>(offset),
                                    static_cast<std::uint32_t>(n), bytes);
}

// A negative offset from the FAT means there is no sector to show at that index, so it is skipped
// and the rest still follow.
void buildFat(ObjectStg& stg, VectorObject& children)
{
    StgFat* fat = stg.getFat();
    ObjectFields* record = stgRecords().fat;
    // Sectors listed in the header and in the extension sectors alike.
    for (int k = 0; k < fat->getFatSectorCount(); ++k)
        if (const std::int64_t at = fat->getFatSectorData(k); at >= 0)
            children.add(recordView(stg, record, at, "FAT sector"));
}

void buildMiniFat(ObjectStg& stg, VectorObject& children)
{
    for (const std::int32_t sector : stg.getMiniFat()->getChain())
        children.add(rawView(stg, String::format("Sector %d", sector), stg.sectorOffset(sector),
                             stg.getSectorSize(), "mini FAT sector"));
}

void buildDirectory(ObjectStg& stg, VectorObject& children)
{
    StgDirectory* directory = stg.getDirectory();
    const int perSector = directory->getEntriesPerSector();
    ObjectFields* record = stgRecords().dirEntry;
    for (int p = 0; p < directory->getLength(); ++p) {
        const std::int64_t sector = directory->getUnitOffset(p);
        for (int slot = 0; slot < perSector; ++slot) {
            const std::int64_t at = sector + static_cast<std::int64_t>(slot) * kEntrySize;
            const std::uint8_t* entry = stg.bytesAt(at, kEntrySize, "directory entry");
            // A name length of zero marks an unused slot. Skipping it does not shift the numbering
            // of later entries, since the index is computed from sector and slot.
            if (loadLE16(entry + kNameLength) == 0)
                continue;
            Ref<ObjectProperties> view = recordView(stg, record, at, "directory entry");
            // Entry numbers run through the directory sectors in order: with four entries per
            // sector, slot 1 of the third sector (p = 2) is entry 2 * 4 + 1 = 9.
            view->setName(stg.getEntryName(p * perSector + slot));
            children.add(view);
        }
    }
}

void buildStreams(ObjectStg& stg, VectorObject& children)
{
    for (int entry = 0; entry < stg.getEntryCount(); ++entry) {
        if (!stg.hasEntry(entry) || stg.getEntryType(entry) < kTypeStream)
            continue;
        // Caught per entry so that one broken stream leaves an error node in its place and the
        // loop goes on; the catch in StgPage::getChildren would end the list here.
        try {
            if (StgStream* stream = stg.getStream(entry))
                children.add(Ref<Object>(stream));
        } catch (const Exception& e) {
            children.add(stgErrorNode(stg.getEntryName(entry) + ": " + e.getMessage()));
        }
    }
}

// Applies the same test as buildStreams without opening a stream, so parse can leave out a page
// that would be empty. The two conditions must stay in step.
bool hasStreamEntry(ObjectStg& stg)
{
    for (int entry = 0; entry < stg.getEntryCount(); ++entry)
        if (stg.hasEntry(entry) && stg.getEntryType(entry) >= kTypeStream)
            return true;
    return false;
}

// The bytes after the last directory sector, as far as they are shown.
void addTrailingBytes(ObjectStg& stg)
{
    StgDirectory* directory = stg.getDirectory();
    // With 512-byte sectors and the last directory sector at 0x400, the trailing bytes begin at
    // 0x600. Without directory sectors they begin right after the header.
    const std::int64_t end = directory->getLength() > 0
                                 ? directory->getUnitOffset(directory->getLength() - 1) + stg.getSectorSize()
                                 : kHeaderSize;
    const std::int64_t left = stg.getDataSize() - end;
    if (left <= 0)
        return;
    // With 3 MiB left, the view holds the first 1048576 bytes and its name gives both counts; a
    // remainder within the limit is shown whole and `name` is not set.
    const std::int64_t shown = std::min(left, kMaxTrailingShown);
    String name;
    if (shown < left)
        name = String::format("%lld bytes at 0x%llx (the first %lld shown)", static_cast<long long>(left),
                              static_cast<unsigned long long>(end), static_cast<long long>(shown));
    stg.add(rawView(stg, name, end, shown, "trailing bytes"));
}

} // namespace

StgPage::StgPage(String name, ObjectStg* stg, Builder build)
    : m_name(std::move(name)), m_stg(stg), m_build(std::move(build))
{}

Ref<VectorObject> StgPage::getChildren()
{
    if (m_children)
        return m_children;
    auto children = make<VectorObject>();
    // Held for the whole build, so the file cannot go away while the builder uses the reference.
    // The answer for a closed file is not stored in m_children.
    Ref<ObjectStg> stg(m_stg.get());
    if (!stg) {
        children->add(stgErrorNode("the compound file is closed"));
        return children;
    }
    try {
        m_build(*stg, *children);
    } catch (const Exception& e) {
        // Children added before the exception stay, with the error after them. The list is then
        // cached like a complete one, so the build is not tried again.
        children->add(stgErrorNode(e.getMessage()));
    }
    m_children = children;
    return m_children;
}

Ref<ObjectVector> stgErrorNode(const String& message)
{
    return make<ObjectVector>("Error: " + message);
}

ViewerStg::ViewerStg()
{
    stgRecords();
}

Ref<Object> ViewerStg::parse(const String& name)
{
    Ref<ObjectStg> stg = newStgOnSource(name);
    if (!stg)
        return nullptr;
    try {
        // Has to come before the pages and the stream check, which rely on the FAT and directory.
        // On failure the object is still returned, holding the header, if there are enough bytes
        // for one, and the message.
        stg->open();
    } catch (const Exception& e) {
        // What is wrong is shown with the header as far as the file holds one.
        if (stg->getDataSize() >= kHeaderSize)
            stg->add(recordView(*stg, stgRecords().header, 0, "header"));
        stg->add(stgErrorNode(e.getMessage()));
        return stg;
    }
    stg->add(recordView(*stg, stgRecords().header, 0, "header"));
    if (!stg->getSharedUnits().isEmpty())
        stg->add(make<ObjectVector>("Warning: " + stg->getSharedUnitsWarning()));
    stg->add(make<StgPage>("FAT", stg.get(), buildFat));
    // A negative offset means the file has no mini FAT, so no page is offered.
    if (stg->getMiniFatOffset() >= 0)
        stg->add(make<StgPage>("Mini FAT", stg.get(), buildMiniFat));
    stg->add(make<StgPage>("Directory", stg.get(), buildDirectory));
    if (hasStreamEntry(*stg))
        stg->add(make<StgPage>("Streams", stg.get(), buildStreams));
    // Unlike the pages, this copies its bytes during parse, which is why the amount is capped.
    addTrailingBytes(*stg);
    return stg;
}

} // namespace olv::archives

template class olv::ClassRecord<olv::archives::StgPage>;
