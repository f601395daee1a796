// The nodes of the process tree: bases for leaves, collections and named groups, and the nodes
// of the class registry (classes, inheritance items, interfaces, code objects, code modules,
// the class list). They only point into the runtime: nothing of them is saved.
#pragma once

#include "platform/runtime/CodeModule.h"
#include "platform/runtime/Collections.h"

namespace olv::inspector {

// The base of the inspector's leaf nodes.
class ProcessObjectBase : public Extends<ProcessObjectBase, DataObject> {
public:
    static constexpr const char* s_className = "ProcessObjectBase";
    static constexpr bool s_persistable = false;
};

// A node whose children are read from the runtime when it opens, and again after it was
// collapsed: an owner (a class record) and a source (a pool, list or block).
class ProcessObjectCollection : public Extends<ProcessObjectCollection, ObjectCollection> {
public:
    static constexpr const char* s_className = "ProcessObjectCollection";
    static constexpr bool s_persistable = false;
    ProcessObjectCollection() = default;
    ProcessObjectCollection(ClassHelper* owner, const void* source) : m_owner(owner), m_source(source) {}
    ClassHelper* getOwner() const { return m_owner; }
    const void* getSource() const { return m_source; }

protected:
    ClassHelper* m_owner = nullptr;
    const void* m_source = nullptr;
};

// A named group of the tree ("Inheritance", "Interfaces", "Code Objects (n)" ...).
class ProcessObjectVector : public Extends<ProcessObjectVector, ObjectVector> {
public:
    static constexpr const char* s_className = "ProcessObjectVector";
    static constexpr bool s_persistable = false;
    ProcessObjectVector() = default;
    explicit ProcessObjectVector(String name) : Extends(std::move(name)) {}
};

// A registered class, as listed under "Classes" and in the class table.
class ObjectClass : public Extends<ObjectClass, ProcessObjectBase> {
public:
    static constexpr const char* s_className = "ObjectClass";
    ObjectClass() = default;
    explicit ObjectClass(ClassHelper* cls) : m_class(cls) {}
    ClassHelper* getClassHelper() const { return m_class; }
    String toString() const override;
    // The name of the class's base, empty when it has none.
    String getBaseClassName() const;

private:
    ClassHelper* m_class = nullptr;
};

// A class as an item of the inheritance forest: it shows only the classes placed under it.
class ObjectClass2 : public Extends<ObjectClass2, ObjectClass> {
public:
    static constexpr const char* s_className = "ObjectClass2";
    using Extends::Extends;
};

// A registered interface name.
class ObjectInterface : public Extends<ObjectInterface, ProcessObjectBase> {
public:
    static constexpr const char* s_className = "ObjectInterface";
    ObjectInterface() = default;
    explicit ObjectInterface(String name) : m_name(std::move(name)) {}
    const String& getName() const { return m_name; }
    String toString() const override { return m_name; }

private:
    String m_name;
};

// A code object: the interface map of a class that lists interfaces.
class ObjectComClass : public Extends<ObjectComClass, ProcessObjectBase> {
public:
    static constexpr const char* s_className = "ObjectComClass";
    ObjectComClass() = default;
    explicit ObjectComClass(const InterfaceMap* map) : m_map(map) {}
    // The code object's map (not the node's own, which getInterfaceMap answers).
    const InterfaceMap* getCodeObjectMap() const { return m_map; }
    String toString() const override;

private:
    const InterfaceMap* m_map = nullptr;
};

// A code module: "name : load address".
class ObjectCodeModule : public Extends<ObjectCodeModule, ProcessObjectBase> {
public:
    static constexpr const char* s_className = "ObjectCodeModule";
    ObjectCodeModule() = default;
    explicit ObjectCodeModule(CodeModule* module) : m_module(module) {}
    CodeModule* getModule() const { return m_module; }
    String toString() const override;

private:
    CodeModule* m_module = nullptr;
};

// The "Classes" root: its caption counts the tree's class list whenever it is drawn.
class ObjectClasses : public Extends<ObjectClasses, ProcessObjectVector> {
public:
    static constexpr const char* s_className = "ObjectClasses";
    ObjectClasses() = default;
    ObjectClasses(String name, Ref<OrderedVector> classes)
        : Extends(std::move(name)), m_classes(std::move(classes))
    {}
    OrderedVector* getClassList() const { return m_classes.get(); }
    String toString() const override;

private:
    Ref<OrderedVector> m_classes;
};

// The runtime's pointer text of an address: "0x" and every hex digit of it, "null" for none.
String pointerText(const void* address);
String pointerText(std::intptr_t address);

} // namespace olv::inspector

extern template class olv::ClassRecord<olv::inspector::ProcessObjectBase>;
extern template class olv::ClassRecord<olv::inspector::ProcessObjectCollection>;
extern template class olv::ClassRecord<olv::inspector::ProcessObjectVector>;
extern template class olv::ClassRecord<olv::inspector::ObjectClass>;
extern template class olv::ClassRecord<olv::inspector::ObjectClass2>;
extern template class olv::ClassRecord<olv::inspector::ObjectInterface>;
extern template class olv::ClassRecord<olv::inspector::ObjectComClass>;
extern template class olv::ClassRecord<olv::inspector::ObjectCodeModule>;
extern template class olv::ClassRecord<olv::inspector::ObjectClasses>;
