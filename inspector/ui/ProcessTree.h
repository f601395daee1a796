// "ProcessTree": the runtime inspector's tree over the program's own object runtime. Its roots
// are the class list, the inheritance forest, the interface names, the code objects, the code
// modules and the memory roots; class items open into their details, and collections (the
// memory nodes) are read anew each time they open after a collapse.
#pragma once

#include "inspector/InspectedRuntime.h"
#include "inspector/ProcessObjects.h"

#include "app/actions/ui/ObjectTreeViewer.h"

#include <unordered_map>

namespace olv::inspector {

class ProcessTree : public Extends<ProcessTree, app::ObjectTreeViewer> {
public:
    static constexpr const char* s_className = "ProcessTree";
    // Icons of the shared image list.
    static constexpr int kCodeObjectIcon = 24, kInterfaceIcon = 26, kCodeModuleIcon = 73;
    // Buckets of the name-to-item table of the inheritance forest.
    static constexpr std::size_t kInheritanceBuckets = 1009;
    using ItemTable = std::unordered_map<String, ui::TreeItem>;

    ProcessTree();
    ~ProcessTree() override;

    // The runtime read from the next build of the roots on (the process's by default).
    void setRuntime(InspectedRuntime* runtime)
    {
        m_runtime = runtime ? runtime : &InspectedRuntime::process();
    }
    InspectedRuntime& getRuntime() const { return *m_runtime; }

    void addRootItems() override;
    int getItemIconIndex(Object* object, int flags) override;
    bool nodeHasChildren(ui::TreeItem item) override;
    bool addChildItems(ui::TreeItem item) override;
    void itemCollapsed(ui::TreeItem item) override;

    // Rebuilds the class and interface lists and the items under "Classes", "Inheritance" and
    // "Interfaces" when the runtime's class count differs from the listed count.
    void refreshClasses();
    // Lists the class unless a class of its name is listed already.
    void addClass(ClassHelper* cls);
    // Places one class in the forest under `inheritance`; bases not placed yet get a text item.
    void placeInInheritance(ObjectClass* node, ui::TreeItem inheritance, ItemTable& items);
    // The map's interface names under the item: the listed interface node, else plain text.
    void addInterfaceItems(const InterfaceMap* map, ui::TreeItem item);
    void addClassDetails(ObjectClass* node, ui::TreeItem item);

    OrderedVector* getClassList() const { return m_classes.get(); }
    ui::TreeItem getClassesItem() const { return m_classesItem; }
    ui::TreeItem getInheritanceItem() const { return m_inheritanceItem; }
    ui::TreeItem getInterfacesItem() const { return m_interfacesItem; }

protected:
    // The memory roots ("Memory Map", "Allocated Objects", "Virtual Memory"), added last.
    virtual void addMemoryRoots();
    // The children of a memory node that the base viewer does not build; false for any
    // other node.
    virtual bool addMemoryChildItems(ui::TreeItem item, Object* object);
    // The classes that have an allocator of their own, under "Allocated Objects".
    virtual void addAllocatedClasses(ui::TreeItem item);
    // The blocks of the class's own pool, last of its details.
    virtual void addClassBlocks(ClassHelper& cls, ui::TreeItem item);
    // "Blocks": the blocks of every class's own pool, lowest address first.
    void addDynamicBlocks(ui::TreeItem item);
    // "Global Memory": the totals line and the count of each size allocated.
    void addGlobalSizeCounts(ui::TreeItem item);

private:
    void addCodeObjects();
    void addCodeModules();

    InspectedRuntime* m_runtime;
    Ref<OrderedVector> m_classes;
    Ref<OrderedVector> m_interfaces;
    Ref<VectorObject> m_codeObjects;
    ui::TreeItem m_classesItem = nullptr;
    ui::TreeItem m_inheritanceItem = nullptr;
    ui::TreeItem m_interfacesItem = nullptr;
};

} // namespace olv::inspector

extern template class olv::ClassRecord<olv::inspector::ProcessTree>;
