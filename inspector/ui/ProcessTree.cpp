/*
 * Builds the inspector's tree from the runtime's classes, interfaces, code objects and modules.
 * addRootItems makes the groups, and refreshClasses fills the first three from m_classes and
 * m_interfaces, the lists that later steps search by name. Details are made on demand:
 * nodeHasChildren says whether an item can open, addChildItems fills it, and itemCollapsed empties
 * collections so that their next opening reads them again. One node object can appear under
 * several items, and its type, tested by casts in a fixed order, decides how an item behaves.
 */
#include "inspector/ui/ProcessTree.h"

#include "inspector/MemoryRoots.h"

#include "platform/runtime/ObjectFields.h"
#include "platform/runtime/ObjectProps.h"

namespace olv::inspector {

namespace {

int clampToInt(long value)
{
    return static_cast<int>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

} // namespace

ProcessTree::ProcessTree()
    : m_runtime(&InspectedRuntime::process()), m_classes(make<OrderedVector>()),
      m_interfaces(make<OrderedVector>()), m_codeObjects(make<VectorObject>())
{
    // The roots are many and the first ("Classes") is long: none opens by itself.
    m_expandOnShow = false;
}

ProcessTree::~ProcessTree()
{
    // The items show nodes that the lists below hold, so the view is emptied before the lists let
    // go of them.
    clearView();
    m_classes->clear();
    m_interfaces->clear();
    m_codeObjects->clear();
}

void ProcessTree::addRootItems()
{
    ui::ITree* tree = getTree();
    // Emptying m_classes also forces the rebuild further down: with 200 registered classes,
    // refreshClasses compares 200 with 0 and refills everything.
    m_classes->clear();
    m_interfaces->clear();
    m_codeObjects->clear();
    m_classesItem = tree->addItem(nullptr, make<ObjectClasses>("Classes", m_classes).get());
    m_inheritanceItem = tree->addItem(nullptr, make<ProcessObjectVector>("Inheritance").get());
    m_interfacesItem = tree->addItem(nullptr, make<ProcessObjectVector>("Interfaces").get());
    // Needs the three group items made above, and has to run before addCodeObjects, which looks
    // interface names up in m_interfaces.
    refreshClasses();
    addCodeObjects();
    addCodeModules();
    addMemoryRoots();
}

void ProcessTree::addCodeObjects()
{
    ui::ITree* tree = getTree();
    for (const InterfaceMap* map : m_runtime->getCodeObjects())
        m_codeObjects->add(make<ObjectComClass>(map));
    // The title carries the count, so the code objects are collected in full before their group is
    // made.
    const ui::TreeItem group = tree->addItem(
        nullptr,
        make<ProcessObjectVector>("Code Objects (" + String::valueOf(m_codeObjects->size()) + ")").get());
    for (const Ref<Object>& object : *m_codeObjects) {
        const ui::TreeItem item = tree->addItem(group, object.get());
        tree->setChildrenLoaded(item, true);
        addInterfaceItems(static_cast<ObjectComClass*>(object.get())->getCodeObjectMap(), group);
    }
    tree->setChildrenLoaded(group, true);
}

void ProcessTree::addCodeModules()
{
    ui::ITree* tree = getTree();
    // One snapshot serves both the count in the title and the items, so the two agree.
    const std::vector<CodeModule*> modules = m_runtime->getCodeModules();
    const ui::TreeItem group = tree->addItem(
        nullptr,
        make<ProcessObjectVector>("Code Modules (" + String::valueOf(static_cast<int>(modules.size())) + ")")
            .get());
    for (CodeModule* module : modules)
        tree->addItem(group, make<ObjectCodeModule>(module).get());
    tree->setChildrenLoaded(group, true);
}

void ProcessTree::addMemoryRoots()
{
    ui::ITree* tree = getTree();
    tree->addItem(nullptr, make<ObjectMemoryMap>().get());
    tree->addItem(nullptr, make<ObjectAllocatedClasses>(m_classes).get());
    tree->addItem(nullptr, make<ObjectVirtualMemory>().get());
}

// True means that the node was recognised, not that it got items: a memory node with nothing to
// list also returns true.
bool ProcessTree::addMemoryChildItems(ui::TreeItem item, Object* object)
{
    if (dynamic_cast<ObjectMemBlocks*>(object))
        addDynamicBlocks(item);
    else if (dynamic_cast<ObjectShowGlobalMemory*>(object))
        addGlobalSizeCounts(item);
    else
        return false;
    return true;
}

void ProcessTree::addDynamicBlocks(ui::TreeItem item)
{
    const Ref<VectorObject> children = dynamicBlocks(*m_classes);
    for (const Ref<Object>& child : *children)
        getTree()->addItem(item, child.get());
}

void ProcessTree::addGlobalSizeCounts(ui::TreeItem item)
{
    // Asks a fresh node for the counts instead of the one shown in the tree.
    const Ref<VectorObject> children = make<ObjectShowGlobalMemory>()->getChildren();
    for (const Ref<Object>& child : *children)
        getTree()->addItem(item, child.get());
}

// Walks m_classes as it stands, so the caller brings the list up to date first, as addChildItems
// does with refreshClasses.
void ProcessTree::addAllocatedClasses(ui::TreeItem item)
{
    // The same class nodes as under "Classes", so that they open into their details.
    for (const Ref<Object>& node : *m_classes)
        if (const ClassHelper* cls = classOfNode(node.get()); cls && cls->getAllocator())
            getTree()->addItem(item, node.get());
}

void ProcessTree::addClassBlocks(ClassHelper& cls, ui::TreeItem item)
{
    const MemorySource& memory = runtimeMemory();
    // A class without a pool handle gets no block items: the loop then starts from null and ends
    // at once. Blocks are numbered from 1 in the order in which the memory source hands them out.
    PoolHandle pool = memory.classPool(cls);
    int index = 0;
    for (BlockHandle block = pool ? memory.firstBlock(pool) : nullptr; block;
         block = memory.nextBlock(pool, block))
        getTree()->addItem(
            item, OLV_MAKE_TRACKED(ObjectMemoryBlock, &cls, pool, block, cls.getClassName(), ++index, memory)
                      .get());
}

void ProcessTree::refreshClasses()
{
    ui::ITree* tree = getTree();
    // Only the number of classes is compared. If the runtime counts entries that addClass leaves
    // out, null ones or repeated names, the two numbers stay unequal and each call rebuilds the
    // lists.
    if (!tree || m_runtime->getClassCount() == static_cast<std::size_t>(m_classes->size()))
        return;
    // Emptied in place, not replaced, because the "Classes" and "Allocated Objects" nodes were
    // made with this same m_classes object.
    m_classes->clear();
    m_interfaces->clear();
    for (ui::TreeItem item : {m_classesItem, m_inheritanceItem, m_interfacesItem})
        tree->removeChildren(item);

    for (ClassHelper* cls : m_runtime->getClasses())
        addClass(cls);
    // The items wait until all classes are listed, so that they follow the sorted order of the
    // list and not the order of registration.
    for (const Ref<Object>& node : *m_classes)
        tree->addItem(m_classesItem, node.get());

    // Lives for this one rebuild: it maps names to tree items, which the next rebuild removes.
    ItemTable items(kInheritanceBuckets);
    for (const Ref<Object>& node : *m_classes)
        placeInInheritance(static_cast<ObjectClass*>(node.get()), m_inheritanceItem, items);

    for (const String& name : m_runtime->getInterfaceNames())
        m_interfaces->addSorted(make<ObjectInterface>(name));
    for (const Ref<Object>& node : *m_interfaces)
        tree->addItem(m_interfacesItem, node.get());

    for (ui::TreeItem item : {m_classesItem, m_inheritanceItem, m_interfacesItem})
        tree->setChildrenLoaded(item, true);
}

void ProcessTree::addClass(ClassHelper* cls)
{
    if (!cls)
        return;
    // The list holds class nodes but is searched with a plain text, so the lookup depends on both
    // comparing by class name.
    const ObjectString key(cls->getClassName());
    if (m_classes->find(&key) < 0)
        m_classes->addSorted(make<ObjectClass>(cls));
}

// Classes arrive sorted by name, so a derived class may come before its base. Take Apple with base
// Fruit, then Fruit with base Object. Apple finds no Fruit, so a text item "Fruit" is made and
// Apple goes under it. Fruit then takes over that text item, and since Object is not placed
// either, a text item "Object" is inserted above it. When Object arrives, it takes over its own
// placeholder and, having no base, stays there.
void ProcessTree::placeInInheritance(ObjectClass* node, ui::TreeItem inheritance, ItemTable& items)
{
    ui::ITree* tree = getTree();
    ClassHelper* cls = node->getClassHelper();
    const String name = node->toString();
    const String base = node->getBaseClassName();
    // The text item is entered under the base's name, so later classes with the same base share it
    // and the base itself finds it.
    auto placeholder = [&](ui::TreeItem under) {
        const ui::TreeItem item = tree->addItem(under, make<ObjectString>(base).get());
        items[base] = item;
        return item;
    };
    // Names are unique in m_classes, so an item already entered under this name can only be a
    // placeholder.
    if (const auto found = items.find(name); found != items.end()) {
        // A placeholder stood for this class: it becomes the class's item and joins its base.
        const ui::TreeItem item = found->second;
        tree->setItemObject(item, make<ObjectClass2>(cls).get());
        if (base.isEmpty())
            return;
        // The item already has derived classes beneath it, which is why it is moved or given a
        // parent instead of being made again.
        if (const auto baseItem = items.find(base); baseItem != items.end())
            tree->moveItem(item, baseItem->second);
        else
            items[base] = tree->insertParent(item, make<ObjectString>(base).get());
        return;
    }
    ui::TreeItem parent = inheritance;
    if (!base.isEmpty()) {
        const auto baseItem = items.find(base);
        parent = baseItem != items.end() ? baseItem->second : placeholder(inheritance);
    }
    items[name] = tree->addItem(parent, make<ObjectClass2>(cls).get());
}

void ProcessTree::addInterfaceItems(const InterfaceMap* map, ui::TreeItem item)
{
    if (!map)
        return;
    ui::ITree* tree = getTree();
    for (const String& name : map->getInterfaceNames()) {
        const ObjectString key(name);
        const int listed = m_interfaces->find(&key);
        if (listed >= 0)
            tree->addItem(item, m_interfaces->get(listed));
        else
            tree->addItem(item, make<ObjectString>(name).get());
    }
}

void ProcessTree::addClassDetails(ObjectClass* node, ui::TreeItem item)
{
    ui::ITree* tree = getTree();
    ClassHelper* cls = node->getClassHelper();
    if (!cls)
        return;
    if (ClassHelper* base = cls->getBaseClass()) {
        const ObjectString key(base->getClassName());
        // The item shows the very node of the class list, so it opens into the base's own details
        // and the chain can be followed upwards. A base that is not listed gets no item.
        if (const int listed = m_classes->find(&key); listed >= 0)
            tree->addItem(item, m_classes->get(listed));
    }
    if (const InterfaceMap* map = cls->getInterfaceMap()) {
        const ui::TreeItem interfaces = tree->addItem(item, make<ObjectString>("Interfaces").get());
        addInterfaceItems(map, interfaces);
        tree->setChildrenLoaded(interfaces, true);
    }
    // The item refers to the ClassHelper's own field list by address; no copy is made here.
    if (ObjectFields& fields = cls->getFields(); fields.getFieldCount() > 0)
        tree->addItem(item, &fields);
    tree->addItem(item, make<ObjectPropInt>("Schema", cls->getSchema()).get());
    tree->addItem(item, make<ObjectPropString>("Class Pointer", pointerText(cls)).get());
    tree->addItem(item, make<ObjectPropInt>("Object Size", static_cast<int>(cls->getObjectSize())).get());
    // The counters are clamped to the int that the property takes. A negative count is shown as it
    // is, while the class table leaves that cell empty.
    tree->addItem(item, make<ObjectPropInt>("Object Count", clampToInt(cls->getObjectCount())).get());
    tree->addItem(item, make<ObjectPropInt>("Allocation Count", clampToInt(cls->getAllocCount())).get());
    tree->addItem(item, make<ObjectPropInt>("Free Count", clampToInt(cls->getFreeCount())).get());
    if (cls->getAllocator())
        addClassBlocks(*cls, item);
}

int ProcessTree::getItemIconIndex(Object* object, int flags)
{
    if (dynamic_cast<ObjectComClass*>(object))
        return kCodeObjectIcon;
    if (dynamic_cast<ObjectInterface*>(object))
        return kInterfaceIcon;
    if (dynamic_cast<ObjectCodeModule*>(object))
        return kCodeModuleIcon;
    return ObjectTreeViewer::getItemIconIndex(object, flags);
}

bool ProcessTree::nodeHasChildren(ui::TreeItem item)
{
    ui::ITree* tree = getTree();
    Object* object = tree && item ? tree->getItemObject(item) : nullptr;
    // A null object fails each cast, so the tree is used here only when it exists. Inheritance
    // items are class nodes too and have to be tested before ObjectClass: they open onto their
    // derived classes, not onto details.
    if (dynamic_cast<ObjectString*>(object) || dynamic_cast<ObjectClass2*>(object))
        return tree->hasChildren(item);
    // Answered without building anything: a class that has a helper has at least its schema,
    // pointer, size and counters to show.
    if (dynamic_cast<ObjectClass*>(object) || dynamic_cast<ObjectAllocatedClasses*>(object))
        return true;
    // A group of the memory nodes ("Free", "All") holds its items; the tree's own groups
    // have theirs placed under them.
    if (auto* group = dynamic_cast<ProcessObjectVector*>(object))
        return tree->hasChildren(item) || !group->isEmpty();
    return ObjectTreeViewer::nodeHasChildren(item);
}

bool ProcessTree::addChildItems(ui::TreeItem item)
{
    ui::ITree* tree = getTree();
    if (!tree || !item)
        return false;
    // An item that is already filled is left alone, so reopening it does not add its children
    // twice.
    if (tree->hasChildren(item))
        return true;
    Object* object = tree->getItemObject(item);
    if (dynamic_cast<ObjectClass2*>(object))
        return false;
    if (auto* cls = dynamic_cast<ObjectClass*>(object)) {
        tree->setChildrenLoaded(item, true);
        addClassDetails(cls, item);
        return tree->hasChildren(item);
    }
    if (dynamic_cast<ObjectAllocatedClasses*>(object)) {
        // Opening it is when the class lists catch up with classes registered since.
        tree->setChildrenLoaded(item, true);
        // Has to come before the items are added, because it may empty and refill the list that
        // addAllocatedClasses walks.
        refreshClasses();
        addAllocatedClasses(item);
        return tree->hasChildren(item);
    }
    if (addMemoryChildItems(item, object)) {
        tree->setChildrenLoaded(item, true);
        return tree->hasChildren(item);
    }
    return ObjectTreeViewer::addChildItems(item);
}

void ProcessTree::itemCollapsed(ui::TreeItem item)
{
    ui::ITree* tree = getTree();
    Object* object = tree && item ? tree->getItemObject(item) : nullptr;
    // Groups and inheritance items keep their children: the rebuild placed them, and addChildItems
    // would not make inheritance items again.
    if (!object || dynamic_cast<ProcessObjectVector*>(object) || dynamic_cast<ObjectClass2*>(object))
        return;
    // A collection is read anew at its next opening: that is how the memory nodes refresh.
    if (m_collectionExpansion && dynamic_cast<ObjectCollection*>(object))
        tree->removeChildren(item);
}

} // namespace olv::inspector

// The header declares this instantiation extern, so one source file has to provide it.
template class olv::ClassRecord<olv::inspector::ProcessTree>;
