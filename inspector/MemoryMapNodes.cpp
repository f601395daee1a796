/*
 * Presents the allocator's state as a tree of nodes, most of which read their figures from the
 * MemorySource on each call. The path leads from ObjectMemoryMap through the size-class tables to
 * ObjectFixedMemory for one pool, then to ObjectMemoryBlock for one block, and from there to its
 * elements. Pools and blocks are passed along as bare handles. Each walk follows the block chain
 * until a null handle and the used elements of a block until a negative index. The free functions
 * at the end do the same for pools that belong to a class.
 */
#include "inspector/MemoryMapNodes.h"

#include "inspector/MemoryTest.h"
#include "inspector/VirtualMemoryNodes.h"

#include "platform/runtime/CodeObject.h"
#include "platform/runtime/ObjectFields.h"
#include "platform/runtime/ObjectProps.h"
#include "platform/runtime/RecordDeclarations.h"
#include "platform/runtime/Types.h"

#include <algorithm>

namespace olv::inspector {

namespace {

String decimal(long long value)
{
    return String::valueOf(value);
}

// With 10 calls, 4 frees and 96 bytes the label is followed by "10 - 4 = 6, Size = 96 bytes",
// where 6 is the number still allocated.
String familyLine(const char* label, const FamilyCounters& c)
{
    return String(label) + decimal(c.calls) + " - " + decimal(c.frees) + " = " +
           decimal(static_cast<long long>(c.calls) - c.frees) + ", Size = " + decimal(c.bytes) + " bytes";
}

// Every element of every block of a pool, in chain order.
template <class Visit>
void forEachElement(const MemorySource& memory, PoolHandle pool, Visit visit)
{
    // The next element and block are looked up from the current ones after the visit, so a visitor
    // must leave both in place.
    for (BlockHandle block = memory.firstBlock(pool); block; block = memory.nextBlock(pool, block))
        for (int i = memory.firstUsedIndex(pool, block); i >= 0; i = memory.nextUsedIndex(pool, block, i))
            visit(memory.elementAt(pool, block, i));
}

} // namespace

// ---- Memory Map ----

Ref<VectorObject> ObjectMemoryMap::getChildren()
{
    auto children = make<VectorObject>();
    const FamilyCounters global = m_memory->counters(AllocFamily::Global);
    const FamilyCounters block = m_memory->counters(AllocFamily::Block);
    // The total adds the Global and Block families only; the String and Object families get lines
    // of their own below but are not part of the sum.
    children->add(make<ObjectString>(
        "Total Allocated = " + decimal(static_cast<long long>(block.bytes) + global.bytes) +
        ", Peak = " + decimal(m_memory->peakBytes())));
    children->add(make<ObjectString>(familyLine("Global alloc calls : ", global)));
    children->add(make<ObjectString>(familyLine("Block alloc calls : ", block)));
    children->add(
        make<ObjectString>(familyLine("String alloc calls : ", m_memory->counters(AllocFamily::String))));
    children->add(
        make<ObjectString>(familyLine("Object alloc calls : ", m_memory->counters(AllocFamily::Object))));
    children->add(make<ObjectShowFixedMemory>(*m_memory));
    children->add(make<ObjectShowGlobalMemory>(*m_memory));
    children->add(make<ObjectMemStrings>(*m_memory));
    children->add(make<ObjectMemObjects>(*m_memory));
    children->add(make<ObjectMemBlocks>());
    children->add(make<ObjectHeapMemory>(*m_memory));
    children->add(make<ObjectMemoryTest>(*m_memory));
    return children;
}

Ref<VectorObject> ObjectShowFixedMemory::getChildren()
{
    int pools = 0;
    long long total = 0, allocated = 0;
    // The elements of this pool are themselves pools, so each element pointer serves directly as a
    // pool handle.
    forEachElement(*m_memory, m_memory->poolOfPools(), [&](void* element) {
        const PoolCounters c = m_memory->poolCounters(element);
        // A pool that has no block yet holds no memory and is not counted.
        if (c.blockCount <= 0)
            return;
        ++pools;
        // blockSize counts elements, not bytes: 2 blocks of 64 elements of 16 bytes make 2048
        // bytes in total, and with 100 elements in use 1600 are allocated and 448 free.
        total += static_cast<long long>(c.elementDataSize) * c.blockSize * c.blockCount;
        allocated += static_cast<long long>(c.elementDataSize) * c.elementCount;
    });
    auto children = make<VectorObject>();
    // The sums are 64-bit but the property takes an int, so larger values show as the int limit.
    // Free memory is worked out before clamping and may then differ from the difference of the two
    // figures shown.
    const auto clamp = [](long long v) {
        return static_cast<int>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
    };
    children->add(make<ObjectPropInt>("Fixed Memory Count", pools));
    children->add(make<ObjectPropInt>("Total Memory", clamp(total)));
    children->add(make<ObjectPropInt>("Allocated Memory", clamp(allocated)));
    children->add(make<ObjectPropInt>("Free Memory", clamp(total - allocated)));
    return children;
}

Ref<VectorObject> ObjectShowGlobalMemory::getChildren()
{
    auto children = make<VectorObject>();
    // Added first so that it heads the list, and given its text after the loop, when the sums are
    // known.
    auto totals = make<ObjectString>();
    children->add(totals);
    long long count = 0, size = 0;
    for (const auto& [index, c] : m_memory->allocCounts()) {
        if (c == 0)
            continue;
        // The index counts units of four bytes: a count of 3 at index 6 shows as "Count[24] = 3"
        // and adds 72 to the size.
        children->add(make<ObjectString>("Count[" + decimal(4LL * index) + "] = " + decimal(c)));
        count += c;
        size += static_cast<long long>(c) * 4 * index;
    }
    totals->setString("Total count = " + decimal(count) + ", Total size = " + decimal(size));
    return children;
}

// ---- size-class tables ----

Ref<VectorObject> ObjectFixedMemoryPool::getChildren()
{
    auto children = make<VectorObject>();
    for (int i = 0; i < kSizeClasses; ++i) {
        PoolHandle pool =
            m_table == Table::Strings ? m_memory->stringSizeClass(i) : m_memory->objectSizeClass(i);
        // Tests the allocation calls, not the elements in use, so a size class that was used and
        // is now empty is still listed.
        if (pool && m_memory->poolCounters(pool).allocCalls > 0)
            children->add(OLV_MAKE_TRACKED(ObjectFixedMemory, m_ownerClass, pool, *m_memory));
    }
    return children;
}

// The class given here is passed down to every pool and block node of the table, where
// collectBlockElements uses it to decide whether elements may be listed as objects.
ObjectMemStrings::ObjectMemStrings(const MemorySource& memory)
    : Extends(Table::Strings, &string8Class(), memory)
{}

ObjectMemObjects::ObjectMemObjects(const MemorySource& memory)
    : Extends(Table::Objects, &ObjectRefCount::staticClass(), memory)
{}

// ---- one pool ----

String ObjectFixedMemory::toString() const
{
    if (!m_memory || !m_pool)
        return String();
    const PoolCounters c = m_memory->poolCounters(m_pool);
    return c.name + "[" + decimal(c.elementDataSize) + "] = " + decimal(c.elementCount);
}

Ref<VectorObject> ObjectFixedMemory::getProperties()
{
    auto props = make<VectorObject>();
    // A node made by class name has no pool to show.
    if (!m_memory || !m_pool)
        return props;
    const PoolCounters c = m_memory->poolCounters(m_pool);
    props->add(make<ObjectPropString>("Name", c.name));
    props->add(make<ObjectPropInt>("Element Data Size", c.elementDataSize));
    props->add(make<ObjectPropInt>("Element Count", c.elementCount));
    props->add(make<ObjectPropInt>("Allocated Count", c.allocCalls));
    props->add(make<ObjectPropInt>("Free Count", c.freeCalls));
    props->add(make<ObjectPropInt>("Block Count", c.blockCount));
    props->add(make<ObjectPropInt>("Block Size", c.blockSize));
    // Free places counted in elements, not bytes: 2 blocks of 64 with 100 in use give 28.
    props->add(make<ObjectPropInt>("Total Free Size", c.blockSize * c.blockCount - c.elementCount));
    props->add(make<ObjectPropInt>("Is Tracking", c.tracking));
    return props;
}

Ref<VectorObject> ObjectFixedMemory::getChildren()
{
    auto children = make<VectorObject>();
    if (!m_memory || !m_pool)
        return children;
    // Read once and given to every block node, whose index starts at 1 and follows the chain.
    const String name = m_memory->poolCounters(m_pool).name;
    int index = 0;
    for (BlockHandle block = m_memory->firstBlock(m_pool); block; block = m_memory->nextBlock(m_pool, block))
        children->add(
            OLV_MAKE_TRACKED(ObjectMemoryBlock, m_ownerClass, m_pool, block, name, ++index, *m_memory));
    return children;
}

// ---- one block ----

ObjectMemoryBlock::ObjectMemoryBlock(const ClassHelper& owner, BlockHandle block, String name, int index,
                                     const MemorySource& memory)
    : ObjectMemoryBlock(&owner, memory.classPool(owner), block, std::move(name), index, memory)
{}

// Only the address of the memory source is kept, so the source must outlive the node.
ObjectMemoryBlock::ObjectMemoryBlock(const ClassHelper* owner, PoolHandle pool, BlockHandle block,
                                     String name, int index, const MemorySource& memory)
    : m_ownerClass(owner), m_pool(pool), m_block(block), m_name(std::move(name)), m_index(index),
      m_memory(&memory)
{}

std::uint64_t ObjectMemoryBlock::getByteSize() const
{
    // Zero stands for a node without a source, pool or block; toString then leaves out the end
    // address and the size.
    return m_memory && m_pool && m_block ? m_memory->blockByteSize(m_pool, m_block) : 0;
}

String ObjectMemoryBlock::toString() const
{
    const auto start = reinterpret_cast<std::uintptr_t>(m_block);
    String text = pointerText(reinterpret_cast<const void*>(start));
    const std::uint64_t size = getByteSize();
    if (size != 0)
        text = text + " - " + pointerText(reinterpret_cast<const void*>(start + size)) +
               ", Size = " + String::valueOf(static_cast<unsigned long long>(size)) + " bytes";
    return text;
}

Ref<VectorObject> ObjectMemoryBlock::getProperties()
{
    auto props = make<VectorObject>();
    if (!m_memory || !m_pool || !m_block)
        return props;
    const PoolCounters c = m_memory->poolCounters(m_pool);
    const std::uint64_t size = getByteSize();
    const auto start = reinterpret_cast<std::uintptr_t>(m_block);
    props->add(make<ObjectPropString>("type", m_name));
    props->add(make<ObjectPropInt>("index", m_index));
    props->add(make<ObjectReference>(start));
    // The end is one past the last byte: a block of 0x800 bytes at 0x1000 ends at 0x1800.
    props->add(make<ObjectReference>(static_cast<std::uintptr_t>(start + size)));
    props->add(make<ObjectPropInt>("element size", c.elementSize));
    props->add(make<ObjectPropInt>("size", c.blockSize));
    props->add(make<ObjectPropInt>("element count", m_memory->blockUsedCount(m_pool, m_block)));
    // The byte size is 64-bit and is capped, since a plain cast to int could show a negative
    // number.
    props->add(make<ObjectPropInt>("alloc size", static_cast<int>(std::min<std::uint64_t>(size, INT32_MAX))));
    return props;
}

Ref<VectorObject> ObjectMemoryBlock::getElements() const
{
    auto elements = make<VectorObject>();
    if (m_memory)
        collectBlockElements(m_ownerClass, m_pool, m_block, *elements, *m_memory);
    return elements;
}

int ObjectMemoryBlock::compareAddress(const ObjectMemoryBlock& a, const ObjectMemoryBlock& b)
{
    // Compared as integers because the order of pointers into unrelated blocks is not defined by
    // the language. The result is a sign and not a difference, which might not fit an int.
    const auto x = reinterpret_cast<std::uintptr_t>(a.m_block);
    const auto y = reinterpret_cast<std::uintptr_t>(b.m_block);
    return x < y ? -1 : (x > y ? 1 : 0);
}

// ---- allocated classes ----

Ref<VectorObject> ObjectAllocatedClasses::getChildren()
{
    auto children = make<VectorObject>();
    if (!m_classes)
        return children;
    for (const Ref<Object>& node : *m_classes) {
        const ClassHelper* cls = classOfNode(node.get());
        // The class node itself is shared with the source list, not copied; nodes that are no
        // class and classes without a pool drop out.
        if (cls && m_memory->classPool(*cls))
            children->add(node);
    }
    return children;
}

// ---- collections ----

void collectFixedPools(VectorObject& out, const MemorySource& memory)
{
    std::vector<Ref<Object>> pools;
    pools.reserve(256);
    // The nodes are gathered locally and reach the output only after the walk has ended. Pools
    // without blocks are included here, unlike in the fixed memory summary, and having no owner
    // class they list their elements by address.
    forEachElement(memory, memory.poolOfPools(), [&](void* element) {
        pools.push_back(OLV_MAKE_TRACKED(ObjectFixedMemory, nullptr, element, memory));
    });
    for (auto& pool : pools)
        out.add(std::move(pool));
}

void collectBlockElements(const ClassHelper* cls, PoolHandle pool, BlockHandle block, VectorObject& out,
                          const MemorySource& memory)
{
    // The class supplies the pool only when the caller gave none; an explicit pool wins, as for
    // the size-class tables, whose pools are not looked up by class.
    if (!pool && cls)
        pool = memory.classPool(*cls);
    if (!pool || !block)
        return;
    // Without an object class an element is never treated as an Object. The output list may itself
    // lie in the block being walked; it is then listed by address, since a reference to itself
    // would keep its count from ever reaching zero.
    const bool objects = cls && cls->isObject();
    for (int i = memory.firstUsedIndex(pool, block); i >= 0; i = memory.nextUsedIndex(pool, block, i)) {
        void* element = memory.elementAt(pool, block, i);
        // An object nobody holds yet (being made, or kept by a plain pointer) would be deleted
        // when the list let go of it: it is listed by its address.
        auto* object = objects && element != &out ? static_cast<Object*>(element) : nullptr;
        if (object && object->getRefCount() > 0)
            out.add(Ref<Object>(object));
        else
            out.add(make<ObjectReference>(element));
    }
}

Ref<VectorObject> allElementsOf(const ClassHelper& cls, const MemorySource& memory)
{
    auto elements = make<VectorObject>();
    PoolHandle pool = memory.classPool(cls);
    if (!pool)
        return elements;
    for (BlockHandle block = memory.firstBlock(pool); block; block = memory.nextBlock(pool, block))
        collectBlockElements(&cls, pool, block, *elements, memory);
    return elements;
}

// Lists the blocks of all the given classes together in address order, under a line with their
// combined totals. Each block keeps the index it had in its own class's chain, so indexes are not
// consecutive after the sort.
Ref<VectorObject> dynamicBlocks(const VectorObject& classes, const MemorySource& memory)
{
    std::vector<Ref<ObjectMemoryBlock>> blocks;
    long long objects = 0, allocated = 0, free = 0;
    for (const Ref<Object>& node : classes) {
        const ClassHelper* cls = classOfNode(node.get());
        PoolHandle pool = cls ? memory.classPool(*cls) : nullptr;
        if (!pool)
            continue;
        int index = 0;
        for (BlockHandle block = memory.firstBlock(pool); block; block = memory.nextBlock(pool, block))
            blocks.push_back(
                OLV_MAKE_TRACKED(ObjectMemoryBlock, cls, pool, block, cls->getClassName(), ++index, memory));
        const PoolCounters c = memory.poolCounters(pool);
        objects += c.elementCount;
        allocated += static_cast<long long>(c.elementSize) * c.elementCount;
        // After the loop, index is the number of blocks walked. With 2 blocks of 64 elements of 24
        // bytes and 100 in use, 28 places are free, which adds 672 bytes here and 2400 to the
        // allocated sum.
        free += (static_cast<long long>(index) * c.blockSize - c.elementCount) * c.elementSize;
    }
    std::stable_sort(blocks.begin(), blocks.end(), [](const auto& a, const auto& b) {
        return ObjectMemoryBlock::compareAddress(*a, *b) < 0;
    });
    auto children = make<VectorObject>();
    children->add(make<ObjectString>("DYNAMIC Object count = " + decimal(objects) + ", Alloc " +
                                     decimal(allocated) + ", Free " + decimal(free)));
    for (auto& block : blocks)
        children->add(std::move(block));
    return children;
}

const ClassHelper* classOfNode(Object* node)
{
    // The cast gives null for a null node as well as for a node of another type, so callers need
    // only one test.
    if (auto* cls = dynamic_cast<ObjectClass*>(node))
        return cls->getClassHelper();
    return nullptr;
}

ClassHelper& string8Class()
{
    // Built on first use and never deleted, so its address stays valid for the whole process and
    // instanceText can compare against it.
    static ClassHelper* cls = [] {
        auto* helper = new ClassHelper("String8", nullptr, nullptr, 4, nullptr, false, ClassAllocator::Shared,
                                       ClassHelper::kNoSchema, false);
        auto record = newRecord("Runtime", "ClassString", 4);
        // Declares one-byte fields at offsets 0, 1 and 2, so the instance table shows the first
        // three characters of a string in columns of their own.
        for (int i = 0; i < 3; ++i)
            record->addField("char[" + String::valueOf(i) + "]", TypeBase::getBasicType("AsciiChar"), i);
        record->registerTypeRecord();
        helper->setFields(record);
        return helper;
    }();
    return *cls;
}

String string8Text(const std::uint8_t* bytes, std::size_t size)
{
    std::size_t n = 0;
    // The size is tested before the byte is read, so a buffer without a terminator is taken whole
    // and not overrun; the bytes 0x41 0x42 0x00 0x43 give "AB".
    while (n < size && bytes[n] != 0)
        ++n;
    return String(reinterpret_cast<const char*>(bytes), n);
}

} // namespace olv::inspector
