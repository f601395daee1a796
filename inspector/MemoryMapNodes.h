// "Memory Map" and "Allocated Objects": the object runtime's allocation counters, its fixed
// pools (the pool of pools, the string and object size classes, each class's own pool), their
// blocks and the elements in use. Every number is read when its node is expanded.
#pragma once

#include "inspector/MemorySource.h"
#include "inspector/ProcessObjects.h"

#include "platform/runtime/ClassHelper.h"

namespace olv::inspector {

class ObjectMemoryMap : public Extends<ObjectMemoryMap, ProcessObjectCollection> {
public:
    static constexpr const char* s_className = "ObjectMemoryMap";
    explicit ObjectMemoryMap(MemorySource& memory = runtimeMemory()) : m_memory(&memory) {}
    String toString() const override { return "Memory Map"; }
    bool hasChildren() override { return true; }
    // The totals line, one line per allocation family, then "Fixed Memory", "Global Memory",
    // "Strings", "Objects", "Blocks", "Heap Memory" and "Memory Test".
    Ref<VectorObject> getChildren() override;

private:
    MemorySource* m_memory;
};

class ObjectShowFixedMemory : public Extends<ObjectShowFixedMemory, ProcessObjectCollection> {
public:
    static constexpr const char* s_className = "ObjectShowFixedMemory";
    explicit ObjectShowFixedMemory(const MemorySource& memory = runtimeMemory()) : m_memory(&memory) {}
    String toString() const override { return "Fixed Memory"; }
    bool hasChildren() override { return true; }
    // "Fixed Memory Count", "Total Memory", "Allocated Memory", "Free Memory" over the pools
    // that have blocks.
    Ref<VectorObject> getChildren() override;

private:
    const MemorySource* m_memory;
};

class ObjectShowGlobalMemory : public Extends<ObjectShowGlobalMemory, ProcessObjectCollection> {
public:
    static constexpr const char* s_className = "ObjectShowGlobalMemory";
    explicit ObjectShowGlobalMemory(const MemorySource& memory = runtimeMemory()) : m_memory(&memory) {}
    String toString() const override { return "Global Memory"; }
    bool hasChildren() override { return true; }
    // The totals line, then "Count[<bytes>] = <count>" for every size allocated.
    Ref<VectorObject> getChildren() override;

private:
    const MemorySource* m_memory;
};

// The pools of one size-class table that were ever allocated from.
class ObjectFixedMemoryPool : public Extends<ObjectFixedMemoryPool, ProcessObjectCollection> {
public:
    static constexpr const char* s_className = "ObjectFixedMemoryPool";
    enum class Table { Strings, Objects };
    ObjectFixedMemoryPool() : ObjectFixedMemoryPool(Table::Objects, nullptr) {}
    ObjectFixedMemoryPool(Table table, const ClassHelper* owner, const MemorySource& memory = runtimeMemory())
        : m_table(table), m_ownerClass(owner), m_memory(&memory)
    {}
    bool hasChildren() override { return true; }
    Ref<VectorObject> getChildren() override;

private:
    Table m_table;
    const ClassHelper* m_ownerClass;
    const MemorySource* m_memory;
};

class ObjectMemStrings : public Extends<ObjectMemStrings, ObjectFixedMemoryPool> {
public:
    static constexpr const char* s_className = "ObjectMemStrings";
    explicit ObjectMemStrings(const MemorySource& memory = runtimeMemory());
    String toString() const override { return "Strings"; }
};

class ObjectMemObjects : public Extends<ObjectMemObjects, ObjectFixedMemoryPool> {
public:
    static constexpr const char* s_className = "ObjectMemObjects";
    explicit ObjectMemObjects(const MemorySource& memory = runtimeMemory());
    String toString() const override { return "Objects"; }
};

// One fixed pool: "name[data size] = count", its nine numbers, and its blocks. The pool nodes
// and block nodes come from pools of their own that record where each was made, so that the
// inspector shows its own allocations under "Allocated Objects".
class ObjectFixedMemory : public Extends<ObjectFixedMemory, ProcessObjectCollection> {
public:
    static constexpr const char* s_className = "ObjectFixedMemory";
    static constexpr ClassAllocator s_allocator = ClassAllocator::OwnTracked;
    ObjectFixedMemory() = default;
    ObjectFixedMemory(const ClassHelper* owner, PoolHandle pool, const MemorySource& memory = runtimeMemory())
        : m_ownerClass(owner), m_pool(pool), m_memory(&memory)
    {}
    String toString() const override;
    bool hasChildren() override { return true; }
    Ref<VectorObject> getChildren() override;
    bool hasProperties() override { return true; }
    // "Name", "Element Data Size", "Element Count", "Allocated Count", "Free Count",
    // "Block Count", "Block Size", "Total Free Size" (free slots), "Is Tracking".
    Ref<VectorObject> getProperties() override;
    PoolHandle getPool() const { return m_pool; }

private:
    const ClassHelper* m_ownerClass = nullptr;
    PoolHandle m_pool = nullptr;
    const MemorySource* m_memory = nullptr;
};

// One block of a pool.
class ObjectMemoryBlock : public Extends<ObjectMemoryBlock, ProcessObjectCollection> {
public:
    static constexpr const char* s_className = "ObjectMemoryBlock";
    static constexpr ClassAllocator s_allocator = ClassAllocator::OwnTracked;
    ObjectMemoryBlock() = default;
    // A block of the owner class's own pool.
    ObjectMemoryBlock(const ClassHelper& owner, BlockHandle block, String name, int index,
                      const MemorySource& memory = runtimeMemory());
    ObjectMemoryBlock(const ClassHelper* owner, PoolHandle pool, BlockHandle block, String name, int index,
                      const MemorySource& memory = runtimeMemory());
    // The block's address and, unless its byte size is 0, " - " its end, ", Size = n bytes".
    String toString() const override;
    bool hasProperties() override { return true; }
    // "type", "index", the first byte, the byte past the end, "element size", "size",
    // "element count", "alloc size".
    Ref<VectorObject> getProperties() override;
    // The elements in use: live objects for an object class, else their addresses.
    Ref<VectorObject> getElements() const;
    std::uint64_t getByteSize() const;
    // Orders blocks by address (compared as unsigned addresses, whatever their distance).
    static int compareAddress(const ObjectMemoryBlock& a, const ObjectMemoryBlock& b);

    const ClassHelper* getOwner() const { return m_ownerClass; }
    PoolHandle getPool() const { return m_pool; }
    BlockHandle getBlock() const { return m_block; }
    const String& getName() const { return m_name; }
    int getIndex() const { return m_index; }

private:
    const ClassHelper* m_ownerClass = nullptr;
    PoolHandle m_pool = nullptr;
    BlockHandle m_block = nullptr;
    String m_name;
    int m_index = 0;
    const MemorySource* m_memory = nullptr;
};

// "Blocks": the blocks of every class's own pool, filled by the tree (dynamicBlocks).
class ObjectMemBlocks : public Extends<ObjectMemBlocks, ProcessObjectCollection> {
public:
    static constexpr const char* s_className = "ObjectMemBlocks";
    String toString() const override { return "Blocks"; }
    bool hasChildren() override { return true; }
};

// "Allocated Objects": the classes of the tree's class list that have a pool of their own.
class ObjectAllocatedClasses : public Extends<ObjectAllocatedClasses, ProcessObjectCollection> {
public:
    static constexpr const char* s_className = "ObjectAllocatedClasses";
    ObjectAllocatedClasses() = default;
    explicit ObjectAllocatedClasses(Ref<VectorObject> classes, const MemorySource& memory = runtimeMemory())
        : m_classes(std::move(classes)), m_memory(&memory)
    {}
    String toString() const override { return "Allocated Objects"; }
    bool hasChildren() override { return true; }
    Ref<VectorObject> getChildren() override;
    VectorObject* getClassList() const { return m_classes.get(); }

private:
    Ref<VectorObject> m_classes;
    const MemorySource* m_memory = &runtimeMemory();
};

// One ObjectFixedMemory (no owner) per pool held in the pool of pools.
void collectFixedPools(VectorObject& out, const MemorySource& memory = runtimeMemory());
// Appends the elements in use of one block (of the class's own pool when no pool is given).
void collectBlockElements(const ClassHelper* cls, PoolHandle pool, BlockHandle block, VectorObject& out,
                          const MemorySource& memory = runtimeMemory());
// The elements in use of every block of the class's own pool; empty without one.
Ref<VectorObject> allElementsOf(const ClassHelper& cls, const MemorySource& memory = runtimeMemory());
// The children of "Blocks": "DYNAMIC Object count = ..." then the blocks of every class of
// the list (class nodes or class records) that has its own pool, lowest address first.
Ref<VectorObject> dynamicBlocks(const VectorObject& classes, const MemorySource& memory = runtimeMemory());
// The class record a node of a class list stands for, or none.
const ClassHelper* classOfNode(Object* node);

// The class record of the string pools' elements, "String8": character buffers without a
// header, described by the record "ClassString" (their first three characters).
ClassHelper& string8Class();
// The text of a string element: its characters up to the first zero byte.
String string8Text(const std::uint8_t* bytes, std::size_t size);

} // namespace olv::inspector
