// The memory roots of the process tree: the memory managers' counters ("Memory Map"), the
// classes with an allocator of their own ("Allocated Objects") and the process's address
// space ("Virtual Memory"). Each is a collection, read anew whenever it opens.
#pragma once

#include "inspector/ProcessObjects.h"

namespace olv::inspector {

class ObjectMemoryMap : public Extends<ObjectMemoryMap, ProcessObjectCollection> {
public:
    static constexpr const char* s_className = "ObjectMemoryMap";
    String toString() const override { return "Memory Map"; }
};

// Shares the process tree's class list, which its opening refreshes.
class ObjectAllocatedClasses : public Extends<ObjectAllocatedClasses, ProcessObjectCollection> {
public:
    static constexpr const char* s_className = "ObjectAllocatedClasses";
    ObjectAllocatedClasses() = default;
    explicit ObjectAllocatedClasses(Ref<OrderedVector> classes) : m_classes(std::move(classes)) {}
    OrderedVector* getClassList() const { return m_classes.get(); }
    String toString() const override { return "Allocated Objects"; }

private:
    Ref<OrderedVector> m_classes;
};

class ObjectVirtualMemory : public Extends<ObjectVirtualMemory, ProcessObjectCollection> {
public:
    static constexpr const char* s_className = "ObjectVirtualMemory";
    String toString() const override { return "Virtual Memory"; }
};

} // namespace olv::inspector

extern template class olv::ClassRecord<olv::inspector::ObjectMemoryMap>;
extern template class olv::ClassRecord<olv::inspector::ObjectAllocatedClasses>;
extern template class olv::ClassRecord<olv::inspector::ObjectVirtualMemory>;
