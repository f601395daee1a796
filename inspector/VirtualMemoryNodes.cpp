/*
 * Builds the child nodes and captions for two views of process memory, both read through a
 * MemorySource. The heap view opens a heap walk for its whole duration, follows the free lists and
 * then the section chain, and fills in its summary lines last, once the totals are known. The
 * virtual memory view steps from one region to the next by address and sorts each into groups. A
 * region's text comes from regionText, and isReadableRegion decides whether its node also carries
 * a byte range.
 */
#include "inspector/VirtualMemoryNodes.h"

#include "platform/runtime/HexText.h"
#include "platform/runtime/ObjectProps.h"
#include "platform/runtime/Values.h"

#include <unordered_set>

namespace olv::inspector {

namespace {

// The page above the user space that the kernel maps into every 64-bit process.
constexpr std::uint64_t kVsyscallPage = 0xffffffffff600000ull;
// Region sizes are shown divided by this, so 8192 bytes read as 2 pages and a remainder below one
// page is dropped.
constexpr std::uint64_t kPageSize = 4096;

// The position is the bit number in the protection value, so the order matters, and the count must
// match the limit of 11 in protectionNames.
const char* const kProtectionNames[] = {"NOACCESS", "READONLY",     "READWRITE",         "WRITECOPY",
                                        "EXECUTE",  "EXECUTE_READ", "EXECUTE_READWRITE", "EXECUTE_WRITECOPY",
                                        "GUARD",    "NOCACHE",      "WRITECOMBINE"};

String stateText(std::uint32_t state)
{
    switch (state) {
    case kMemCommit:
        return "Commit";
    case kMemReserve:
        return "Reserve";
    case kMemFree:
        return "Free";
    default:
        return hexText(state);
    }
}

String typeText(std::uint32_t type)
{
    switch (type) {
    case kMemImage:
        return "Image";
    case kMemMapped:
        return "Mapped";
    case kMemPrivate:
        return "Private";
    default:
        return hexText(type);
    }
}

} // namespace

// ---- heap ----

ObjectHeapSection::ObjectHeapSection(const MemorySource& memory, SectionHandle section) : m_section(section)
{
    const SectionInfo info = memory.sectionInfo(section);
    m_size = info.size;
    m_id = info.id;
    m_free = info.free;
    // Only the low byte is kept, so a section of 400 bytes holding 100 data bytes has 300 to spare
    // but shows 44.
    if (!m_free)
        m_extra = static_cast<std::uint8_t>(info.size - info.dataSize);
}

String ObjectHeapSection::toString() const
{
    String text;
    if (m_free) {
        text = "Free   ";
    } else {
        text = String::valueOf(m_id);
        // Pads the id to the width of "Free   " so that addresses line up: "42" gets five spaces.
        // An id of seven or more digits gets none.
        while (text.length() < 7)
            text = text + " ";
    }
    text = text + pointerText(m_section) +
           "  Size = " + String::valueOf(static_cast<unsigned long long>(m_size));
    if (!m_free)
        text = text + ",  Extra = " + String::valueOf(static_cast<int>(m_extra));
    return text;
}

bool ObjectHeapSection::getMemoryRange(std::uint64_t& start, std::uint64_t& length) const
{
    start = reinterpret_cast<std::uintptr_t>(m_section);
    length = m_size;
    return start != 0;
}

namespace {

// Ties the end of a heap walk to scope exit, so each return path closes what the constructor
// opened. The source must outlive it, since only a reference is held.
struct HeapWalk {
    explicit HeapWalk(const MemorySource& memory) : m_memory(memory) { m_memory.beginHeapWalk(); }
    ~HeapWalk() { m_memory.endHeapWalk(); }
    const MemorySource& m_memory;
};

} // namespace

Ref<VectorObject> ObjectHeapMemory::getChildren()
{
    const HeapWalk walk(*m_memory);
    auto children = make<VectorObject>();
    std::vector<Ref<ObjectString>> lines;
    // The four lines go in empty to hold the first places among the children. Their text depends
    // on totals that exist only after the walk below, and lines keeps the references needed to set
    // it.
    for (int i = 0; i < 4; ++i) {
        lines.push_back(make<ObjectString>());
        children->add(lines.back());
    }
    for (int list = 0; list < kFreeLists; ++list) {
        SectionHandle section = m_memory->firstFreeSection(list);
        if (!section)
            continue;
        auto group = make<ProcessObjectVector>("Free" + String::valueOf(list));
        // A list that loops back on itself is cut where it meets a section seen before.
        std::unordered_set<SectionHandle> seen;
        // insert reports false for a section already seen, so links A, B, A give a group of A and
        // B. The set is new for each list.
        while (section && seen.insert(section).second) {
            group->add(make<ObjectHeapSection>(*m_memory, section));
            // The end marker is a non-null value, so it is turned into a null handle; otherwise
            // the loop would read it as a section.
            const std::uintptr_t link = m_memory->nextFreeLink(section);
            section = link == kFreeListEnd ? nullptr : reinterpret_cast<SectionHandle>(link);
        }
        children->add(group);
    }
    int sections = 0, freeSections = 0;
    std::uint64_t allocated = 0;
    // Free sections appear here too, in addition to their place in a free list group.
    for (SectionHandle s = m_memory->firstSection(); s; s = m_memory->nextSection(s)) {
        auto node = make<ObjectHeapSection>(*m_memory, s);
        ++sections;
        // Whole section sizes are summed, including the extra bytes beyond the data.
        if (node->isFree())
            ++freeSections;
        else
            allocated += node->getSize();
        children->add(node);
    }
    const HeapStatistics stats = m_memory->heapStatistics();
    const auto decimal = [](std::uint64_t v) {
        return String::valueOf(static_cast<unsigned long long>(v));
    };
    lines[0]->setString("Commited = 0x" + hexText(stats.commitSize) + " = " + decimal(stats.commitSize) +
                        ", Allocated = 0x" + hexText(allocated) + " = " + decimal(allocated));
    lines[1]->setString("Sections = " + String::valueOf(sections) +
                        ", Free Sections = " + String::valueOf(freeSections));
    lines[2]->setString("Search Count Ave/Max/Last = " + Double::toString(stats.averageSearch) + " / " +
                        String::valueOf(stats.maxSearch) + " / " + String::valueOf(stats.lastSearch));
    lines[3]->setString("Split/Merge Count = " + String::valueOf(stats.splits) + " / " +
                        String::valueOf(stats.merges));
    return children;
}

bool ObjectHeapMemory::getMemoryRange(std::uint64_t& start, std::uint64_t& length) const
{
    // The first section and the statistics are read within one walk. With no sections the start
    // stays zero and the result is false.
    const HeapWalk walk(*m_memory);
    start = reinterpret_cast<std::uintptr_t>(m_memory->firstSection());
    length = m_memory->heapStatistics().commitSize;
    return start != 0 && length != 0;
}

// ---- regions ----

String protectionNames(std::uint32_t protect)
{
    String text;
    // Each name brings its own leading space, which is why captions end in "Protect =" without
    // one. For example, 0x104 has bits 2 and 8 set and gives " READWRITE GUARD"; zero gives an
    // empty text.
    for (int bit = 0; bit < 11; ++bit)
        if (protect & (1u << bit))
            text = text + " " + kProtectionNames[bit];
    return text;
}

String regionText(const RegionInfo& region)
{
    String text = pointerText(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(region.base))) +
                  ", Size = " + String::valueOf(static_cast<unsigned long long>(region.size / kPageSize)) +
                  " pages" + ", State = " + stateText(region.state);
    // A free region's caption stops after its state. The allocation protection is added only where
    // it differs from the current one.
    if (region.state != kMemFree) {
        text = text + ", Type = " + typeText(region.type) + ", Protect =" + protectionNames(region.protect);
        if (region.allocationProtect != region.protect)
            text = text + ", AllocationProtect =" + protectionNames(region.allocationProtect);
    }
    return text;
}

bool isReadableRegion(const RegionInfo& region)
{
    // A protection of zero names no access at all, so it is refused along with NOACCESS and GUARD,
    // even on a committed region.
    return region.state == kMemCommit && region.size != 0 &&
           !(region.protect & (kPageNoAccess | kPageGuard)) && region.protect != 0;
}

bool ObjectVirtualMemoryBlock::getMemoryRange(std::uint64_t& start, std::uint64_t& length) const
{
    start = m_base;
    length = m_size;
    return start != 0 && length != 0;
}

Ref<VectorObject> ObjectVirtualMemory::getChildren()
{
    auto children = make<VectorObject>();
    auto free = make<ProcessObjectVector>("Free");
    auto image = make<ProcessObjectVector>("Image");
    auto other = make<ProcessObjectVector>("Other");
    auto all = make<ProcessObjectVector>("All");
    for (const auto& group : {free, image, other, all})
        children->add(group);

    // Every break below leaves only the loop, so control still reaches endRegionWalk.
    m_memory->beginRegionWalk();
    int count = 0;
    std::uint64_t address = 0;
    bool askedVsyscall = false;
    while (count < kMaxRegions) {
        RegionInfo region;
        // The first failure moves the address to the kernel page and tries again; a second
        // failure, or one from beyond that page, ends the walk.
        if (!m_memory->regionAt(address, region)) {
            // The user space ended; the kernel's page above it is asked for once.
            if (askedVsyscall || address > kVsyscallPage)
                break;
            askedVsyscall = true;
            address = kVsyscallPage;
            continue;
        }
        // An empty region would not move the address forward, and one starting above the address
        // does not cover what was asked. A base below the address is accepted.
        if (region.size == 0 || region.base > address)
            break;
        ++count;
        const String text = regionText(region);
        Ref<Object> item;
        // Only a readable region becomes a node with a byte range; the others are plain text with
        // nothing to open.
        if (isReadableRegion(region))
            item = make<ObjectVirtualMemoryBlock>(text, region.base, region.size);
        else
            item = make<ObjectString>(text);
        // State is tested before type, so a free region lands in "Free" whatever its type says.
        // Mapped, private and unknown types share "Other", and the same item is also added to
        // "All".
        if (region.state == kMemFree)
            free->add(item);
        else if (region.type == kMemImage)
            image->add(item);
        else
            other->add(item);
        all->add(item);
        // Reaching the page by normal steps counts as having asked for it, so a later failure does
        // not send the walk back there.
        if (region.base >= kVsyscallPage)
            askedVsyscall = true;
        // Past the top of the address space the sum wraps below the base: the walk ends.
        const std::uint64_t next = region.base + region.size;
        // With base 0xffffffffff600000 and size 0xa00000 the sum is 0, which is below the base.
        // The second test stops a source that returns a region ending at or before the address
        // asked.
        if (next <= region.base || next <= address)
            break;
        address = next;
    }
    m_memory->endRegionWalk();
    children->add(make<ObjectString>(String::valueOf(count) + " virtual memory blocks"));
    return children;
}

} // namespace olv::inspector
