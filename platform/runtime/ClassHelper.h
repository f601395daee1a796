// ClassHelper: the record of one runtime class (name, base class, constructor, size, field
// list), and ObjectRuntime, the process-wide registry that finds classes and interfaces by
// name and creates objects by class name.
#pragma once

#include "Guid.h"
#include "Ref.h"
#include "String.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace olv {

class Object;
class ObjectFields;
class ClassFieldInfo;
class InterfaceMap;
class FixedMemory;

// Where a class's objects are allocated: the shared object size classes, or a pool of the
// class's own (tracked: recording the file and line of each allocation).
enum class ClassAllocator { Shared, Own, OwnTracked };

class ClassHelper {
public:
    using Factory = Object* (*)();
    using FieldDeclarer = void (*)(ObjectFields&);
    using InterfaceMapGetter = const InterfaceMap* (*)();
    // The schema of a class that declares none.
    static constexpr int kNoSchema = 65535;

    ClassHelper(const char* name, ClassHelper* base, Factory factory, std::size_t size,
                FieldDeclarer declarer, bool persistable, ClassAllocator allocator = ClassAllocator::Shared,
                int schema = kNoSchema, bool isObject = true, InterfaceMapGetter interfaceMap = nullptr);
    ~ClassHelper();
    ClassHelper(const ClassHelper&) = delete;
    ClassHelper& operator=(const ClassHelper&) = delete;

    const String& getClassName() const { return m_name; }
    ClassHelper* getBaseClass() const { return m_base; }
    String getBaseClassName() const;
    std::size_t getObjectSize() const { return m_size; }

    // True when this class is `other` or derives from it. Constant time: the parsers ask it of
    // every object they pass.
    bool isKindOf(const ClassHelper* other) const
    {
        return other && other->m_depth < m_chain.size() && m_chain[other->m_depth] == other;
    }
    bool isKindOf(std::string_view className) const;

    // Abstract classes and classes without a default constructor cannot be created by name.
    bool canCreate() const { return m_factory != nullptr; }
    // Only persistable classes may be created by an archive that is being read.
    bool isPersistable() const { return m_persistable; }
    bool isRegistered() const { return m_registered.load(); }
    // The interface map the class lists itself (with its bases' entries behind it), or none
    // when it lists no interface of its own.
    const InterfaceMap* getInterfaceMap() const { return m_interfaceMap ? m_interfaceMap() : nullptr; }

    // A new object with no reference held yet, or none for a class that cannot be created.
    Object* allocObject() const;
    void freeObject(Object* object) const;
    Ref<Object> createObject() const;

    // The fields this class declares itself, in declaration order.
    ObjectFields& getFields() const;
    void setFields(Ref<ObjectFields> fields);
    // The fields of the whole class chain, the root class's first. Computed once: field lists
    // are complete before the first object of the class is saved or shown.
    const std::vector<ClassFieldInfo*>& getAllFields() const;
    // The declared field of that name along the class chain, or none.
    ClassFieldInfo* findField(std::string_view name) const;

    // Objects of this class made on the heap (by make, new or by name) and deleted.
    long getAllocCount() const { return m_allocCount.load(); }
    long getFreeCount() const { return m_freeCount.load(); }
    long getObjectCount() const { return getAllocCount() - getFreeCount(); }

    // False for a record that describes other memory than objects (string buffers).
    bool isObject() const { return m_isObject; }
    // The class's schema number (kNoSchema when none).
    int getSchema() const { return m_schema; }
    // The class's own pool, or none when its objects come from the shared size classes.
    FixedMemory* getAllocator() const { return m_allocator; }

    // The memory of a new object of `size` bytes, counted for this class; the class's own
    // pool serves it when the size is its objects' size. Called by the classes' operator new.
    void* allocInstance(std::size_t size);
    void freeInstance(void* p, std::size_t size);
    // The source place recorded by the next allocInstance of this thread (tracked pools).
    static void setNextAllocSite(const char* file, int line);

    // Adds this class to the process-wide registry (a second call changes nothing).
    void registerClass();

private:
    friend class ObjectRuntime;
    String m_name;
    ClassHelper* m_base;
    // The class chain from the root class down to this one, and this class's place in it.
    std::vector<const ClassHelper*> m_chain;
    std::size_t m_depth = 0;
    Factory m_factory;
    std::size_t m_size;
    FieldDeclarer m_declarer;
    bool m_persistable;
    InterfaceMapGetter m_interfaceMap;
    std::atomic<bool> m_registered{false};
    mutable std::once_flag m_fieldsOnce;
    mutable Ref<ObjectFields> m_fields;
    // Field lists replaced by setFields stay alive: getAllFields of this class or a subclass
    // may still hold their entries.
    std::vector<Ref<ObjectFields>> m_retiredFields;
    mutable std::once_flag m_allFieldsOnce;
    mutable std::vector<ClassFieldInfo*> m_allFields;
    mutable std::atomic<long> m_allocCount{0};
    mutable std::atomic<long> m_freeCount{0};
    int m_schema;
    bool m_isObject;
    FixedMemory* m_allocator = nullptr;
};

// The process-wide class and interface registry.
class ObjectRuntime {
public:
    // Registers a class under its name. A different class under a name already taken is a
    // programming error and throws IllegalStateException.
    void registerClass(ClassHelper& helper);
    ClassHelper* findClass(std::string_view name) const;
    // A new object of the named class, or none when the class is unknown or cannot be created.
    Ref<Object> createObject(std::string_view className) const;
    // In the order they were registered.
    std::vector<ClassHelper*> getClasses() const;
    std::size_t getClassCount() const;
    // The code objects: the interface maps of the registered classes that list interfaces of
    // their own, in the order the classes were registered.
    std::vector<const InterfaceMap*> getCodeObjects() const;

    void registerInterface(std::string_view name, const Guid& iid);
    // The registered name of an interface identifier, or its GUID text when unknown.
    String getInterfaceName(const Guid& iid) const;
    bool findInterface(std::string_view name, Guid& iid) const;
    std::vector<std::pair<String, Guid>> getInterfaces() const;

private:
    mutable std::shared_mutex m_mutex;
    std::unordered_map<std::string, ClassHelper*> m_classes;
    std::vector<ClassHelper*> m_order;
    std::unordered_map<Guid, String> m_interfaceNames;
};

ObjectRuntime& globalRuntime();

// Records an interface's name with its identifier, as the runtime's interface list shows it.
struct RegisterIIDHelper {
    RegisterIIDHelper(const char* name, const Guid& iid) { globalRuntime().registerInterface(name, iid); }
};

} // namespace olv
