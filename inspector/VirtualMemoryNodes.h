// The memory below the object runtime's pools: "Heap Memory", the section heap with its
// statistics, free lists and sections, and "Virtual Memory", the process's address space
// region by region, grouped by kind. Heap sections, the heap itself and committed readable
// regions carry a memory range that the detail pane opens.
#pragma once

#include "inspector/MemorySource.h"
#include "inspector/ProcessObjects.h"

namespace olv::inspector {

// A node that covers bytes of the process that the detail pane may show.
class MemoryRangeNode {
public:
    virtual ~MemoryRangeNode() = default;
    // False when the node has no bytes to show.
    virtual bool getMemoryRange(std::uint64_t& start, std::uint64_t& length) const = 0;
};

class ObjectHeapMemory : public Extends<ObjectHeapMemory, ProcessObjectCollection>, public MemoryRangeNode {
public:
    static constexpr const char* s_className = "ObjectHeapMemory";
    explicit ObjectHeapMemory(MemorySource& memory = runtimeMemory()) : m_memory(&memory) {}
    String toString() const override { return "Heap Memory"; }
    bool hasChildren() override { return true; }
    // Four statistics lines, a "Free<i>" group per non-empty free list, then every section.
    Ref<VectorObject> getChildren() override;
    // The first section's address and the committed size.
    bool getMemoryRange(std::uint64_t& start, std::uint64_t& length) const override;

private:
    MemorySource* m_memory;
};

class ObjectHeapSection : public Extends<ObjectHeapSection, ProcessObjectBase>, public MemoryRangeNode {
public:
    static constexpr const char* s_className = "ObjectHeapSection";
    ObjectHeapSection() = default;
    ObjectHeapSection(const MemorySource& memory, SectionHandle section);
    // "Free   " or the id padded to 7, the address, "  Size = " and, when in use, ",  Extra = ".
    String toString() const override;
    bool getMemoryRange(std::uint64_t& start, std::uint64_t& length) const override;
    std::uint64_t getSize() const { return m_size; }
    int getId() const { return m_id; }
    bool isFree() const { return m_free; }

private:
    SectionHandle m_section = nullptr;
    std::uint64_t m_size = 0;
    int m_id = 0;
    bool m_free = false;
    // Bytes of an allocated section beyond its data, low byte only.
    std::uint8_t m_extra = 0;
};

class ObjectVirtualMemory : public Extends<ObjectVirtualMemory, ProcessObjectCollection> {
public:
    static constexpr const char* s_className = "ObjectVirtualMemory";
    // The walk gives up after this many regions: a map that never ends is a broken source.
    static constexpr int kMaxRegions = 1 << 20;
    explicit ObjectVirtualMemory(const MemorySource& memory = runtimeMemory()) : m_memory(&memory) {}
    String toString() const override { return "Virtual Memory"; }
    bool hasChildren() override { return true; }
    // The groups "Free", "Image", "Other" and "All", then the line "<n> virtual memory blocks".
    Ref<VectorObject> getChildren() override;

private:
    const MemorySource* m_memory;
};

class ObjectVirtualMemoryBlock : public Extends<ObjectVirtualMemoryBlock, ProcessObjectBase>,
                                 public MemoryRangeNode {
public:
    static constexpr const char* s_className = "ObjectVirtualMemoryBlock";
    ObjectVirtualMemoryBlock() = default;
    ObjectVirtualMemoryBlock(String text, std::uint64_t base, std::uint64_t size)
        : m_text(std::move(text)), m_base(base), m_size(size)
    {}
    String toString() const override { return m_text; }
    bool getMemoryRange(std::uint64_t& start, std::uint64_t& length) const override;
    std::uint64_t getBase() const { return m_base; }
    std::uint64_t getSize() const { return m_size; }

private:
    String m_text;
    std::uint64_t m_base = 0;
    std::uint64_t m_size = 0;
};

// " NAME" for every set bit 0 to 10 of a page protection, lowest first.
String protectionNames(std::uint32_t protect);
// The caption of a region: base, pages, state and, unless free, type and protections.
String regionText(const RegionInfo& region);
// Whether the detail pane may read the region: committed, and neither NOACCESS nor GUARD.
bool isReadableRegion(const RegionInfo& region);

} // namespace olv::inspector
