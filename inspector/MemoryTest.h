// "Memory Test": five timed allocation loops of the object runtime's allocators, run when the
// node is expanded, one result line per loop.
#pragma once

#include "inspector/MemorySource.h"
#include "inspector/ProcessObjects.h"

namespace olv::inspector {

class ObjectMemoryTest : public Extends<ObjectMemoryTest, ProcessObjectCollection> {
public:
    static constexpr const char* s_className = "ObjectMemoryTest";
    // Passes of 1,000 allocations each phase runs.
    static constexpr int kPasses = 1000;
    explicit ObjectMemoryTest(MemorySource& memory = runtimeMemory()) : m_memory(&memory) {}
    String toString() const override { return "Memory Test"; }
    bool hasChildren() override { return true; }
    // Runs the five phases under the wait cursor.
    Ref<VectorObject> getChildren() override;

private:
    MemorySource* m_memory;
};

// The five phases with `passes` passes each; every block a pass allocates it frees again with
// the size it was allocated with. The lines "<label><msec> msec".
Ref<VectorObject> runMemoryTest(MemorySource& memory, int passes);

} // namespace olv::inspector
