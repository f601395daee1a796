// The base of every runtime object: an atomic reference count, interfaces found by identifier,
// and the nine first virtual operations in their fixed order (QueryInterface, AddRef, Release,
// getClass, getInterfaceMap, hashCode, equals, toString, serialize).
//
// A class joins the runtime by deriving through Extends, which supplies getClass, the
// interface map of the interfaces it lists, and the class record:
//
//     class DataFile : public Extends<DataFile, DataObject> {
//     public:
//         static constexpr const char* s_className = "DataFile";
//         static void declareFields(ObjectFields& fields);   // optional
//     };
//
// The class's record (ClassRecord below) is compiled once, in the class's own source, rather
// than in every source that uses the class: a header ends with a declaration for each class
// it declares, and the class's source with the instantiation,
//
//     extern template class olv::ClassRecord<olv::workspace::DataFile>;   // DataFile.h
//     template class olv::ClassRecord<olv::workspace::DataFile>;          // DataFile.cpp
//
// at namespace olv's level or outside it, where C++ allows them. A class of one source alone
// needs neither.
//
// Lifetime. An object lives either counted or in place, never both:
// - Counted: made with `make<T>()` (or `new`, handed straight to a Ref) and held by Refs; the
//   last Release deletes it. Nothing else deletes it.
// - In place: on the stack, or a member or element of something else (a dialog on the stack,
//   a parser inside a function, an event passed down by reference). Its owner ends it, so it
//   must never be held by a Ref: the Ref's release would delete memory that is not the heap's,
//   or the object would die under a Ref still holding it. Code that may meet either kind and
//   needs to keep the object alive for a call uses keepAlive below, which takes no reference to
//   an object outside counting.
// Debug builds check the rule: an object destroyed while Refs hold it, and a Release without a
// reference, stop the program (see OLV_ASSERT).
//
// Memory. Every object made on the heap goes through its class: operator new and delete of
// Object and of each Extends layer ask the class record (ClassHelper::allocInstance), which
// counts it and takes it from the class's own pool or the global object size classes. A class
// asks for a pool of its own with `static constexpr ClassAllocator s_allocator =
// ClassAllocator::Own` (or OwnTracked, whose elements record where OLV_MAKE_TRACKED made them),
// and states a schema number with `static constexpr int s_schema`.
#pragma once

#include "ClassHelper.h"
#include "Guid.h"
#include "Ref.h"
#include "String.h"

#include <atomic>
#include <concepts>
#include <cstddef>
#include <new>
#include <type_traits>
#include <vector>

// The allocation functions of a runtime class, routed through its class record. Placement and
// over-aligned forms stay the language's.
#define OLV_CLASS_ALLOCATION(helper)                                                                         \
    static void* operator new(std::size_t size)                                                              \
    {                                                                                                        \
        return (helper).allocInstance(size);                                                                 \
    }                                                                                                        \
    static void operator delete(void* p, std::size_t size) noexcept                                          \
    {                                                                                                        \
        (helper).freeInstance(p, size);                                                                      \
    }                                                                                                        \
    static void* operator new(std::size_t, void* place) noexcept                                             \
    {                                                                                                        \
        return place;                                                                                        \
    }                                                                                                        \
    static void operator delete(void*, void*) noexcept {}                                                    \
    static void* operator new(std::size_t size, std::align_val_t align)                                      \
    {                                                                                                        \
        return ::operator new(size, align);                                                                  \
    }                                                                                                        \
    static void operator delete(void* p, std::size_t size, std::align_val_t align) noexcept                  \
    {                                                                                                        \
        (void)size;                                                                                          \
        ::operator delete(p, align);                                                                         \
    }

namespace olv {

class Archive;
class Object;

inline constexpr long E_FAIL = static_cast<long>(0x80004005L);

// The three operations every interface shares. Interfaces are abstract classes deriving
// from it, each with a static `IID` (and optionally `s_interfaceName`).
class Interface {
public:
    // The interface of that identifier, or none. The pointer is borrowed: wrap it in a Ref
    // (queryInterface below does) to hold it.
    virtual Interface* QueryInterface(const Guid& iid) = 0;
    virtual long AddRef() = 0;
    virtual long Release() = 0;

protected:
    ~Interface() = default;
};

inline constexpr Guid IID_IUnknown = Guid::parse("00000000-0000-0000-c000-000000000046");

// One class's table of interfaces: entries found by identifier, then the base class's table,
// then, for aggregating classes, the inner object, which answers what the outer one does not.
struct InterfaceEntry {
    Guid iid;
    const char* name;
    Interface* (*cast)(Object*);
};

class InterfaceMap {
public:
    InterfaceMap(const char* name, const InterfaceMap* base, std::vector<InterfaceEntry> entries,
                 Object* (*aggregate)(Object*) = nullptr)
        : m_name(name), m_base(base), m_entries(std::move(entries)), m_aggregate(aggregate)
    {}
    const char* getName() const { return m_name; }
    const InterfaceMap* getBase() const { return m_base; }
    const std::vector<InterfaceEntry>& getEntries() const { return m_entries; }
    Interface* find(Object* object, const Guid& iid) const;
    // Names of every interface in this map and its bases.
    std::vector<String> getInterfaceNames() const;

private:
    const char* m_name;
    const InterfaceMap* m_base;
    std::vector<InterfaceEntry> m_entries;
    Object* (*m_aggregate)(Object*);
};

class Object : public Interface {
public:
    static constexpr const char* s_className = "Object";
    using DirectBase = void;

    Object() = default;
    // A copy is a new object: it starts without references.
    Object(const Object&) : Interface() {}
    Object& operator=(const Object&) { return *this; }
    virtual ~Object();

    OLV_CLASS_ALLOCATION(staticClass())

    Interface* QueryInterface(const Guid& iid) override;
    long AddRef() override;
    long Release() override;
    virtual ClassHelper* getClass() const;
    virtual const InterfaceMap* getInterfaceMap() const;
    static const InterfaceMap* staticInterfaceMap();
    static const InterfaceMap* ownInterfaceMap() { return nullptr; }
    virtual int hashCode() const;
    virtual bool equals(const Object* other) const;
    virtual String toString() const;
    // The base object part of every record: nothing is written for it.
    virtual void serialize(Archive& ar);

    static ClassHelper& staticClass();
    bool isKindOf(const ClassHelper* cls) const { return getClass()->isKindOf(cls); }
    bool isKindOf(std::string_view className) const { return getClass()->isKindOf(className); }
    long getRefCount() const { return m_refs.load(std::memory_order_relaxed); }

    // The shared flag through which Weak<T> learns that this object is gone.
    struct WeakBlock {
        std::atomic<long> refs{1};
        std::atomic<bool> alive{true};
        void addRef() { refs.fetch_add(1, std::memory_order_relaxed); }
        void release()
        {
            if (refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
                delete this;
        }
    };
    WeakBlock* weakBlock() const;

private:
    std::atomic<long> m_refs{0};
    mutable std::atomic<WeakBlock*> m_weak{nullptr};
};

// A link that does not keep its object alive and reads as none once the object is gone:
// parent links and other back pointers, which would otherwise dangle when a tree loaded from
// a file, or changed by another holder, lets the object go.
template <class T>
class Weak {
public:
    Weak() = default;
    Weak(std::nullptr_t) {}
    Weak(T* p) { assign(p); }
    Weak(const Ref<T>& r) { assign(r.get()); }
    Weak(const Weak& other) { assign(other.get()); }
    Weak& operator=(const Weak& other)
    {
        if (this != &other)
            assign(other.get());
        return *this;
    }
    Weak& operator=(T* p)
    {
        assign(p);
        return *this;
    }
    ~Weak() { drop(); }

    // The object, or none when it is gone. For use on the thread that owns the tree.
    T* get() const { return (m_block && m_block->alive.load(std::memory_order_acquire)) ? m_p : nullptr; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    friend bool operator==(const Weak& a, const T* b) { return a.get() == b; }

private:
    void assign(T* p)
    {
        Object::WeakBlock* block = p ? static_cast<const Object*>(p)->weakBlock() : nullptr;
        if (block)
            block->addRef();
        drop();
        m_p = p;
        m_block = block;
    }
    void drop()
    {
        if (m_block)
            m_block->release();
        m_block = nullptr;
        m_p = nullptr;
    }
    T* m_p = nullptr;
    Object::WeakBlock* m_block = nullptr;
};

template <class T>
ClassHelper& classOf();

// The runtime's record of class T: its class helper and, for a class that lists interfaces or
// aggregates another object, its interface map; each built on first use. The members are not
// inline, so that an extern declaration keeps them out of the sources that only use the class.
template <class T>
class ClassRecord {
public:
    static ClassHelper& helper();
    // `base` is the base class's map, the same on every call.
    static const InterfaceMap* interfaceMap(const InterfaceMap* base);
};

namespace detail {

template <class T>
concept HasOwnFieldDeclarer = requires(ObjectFields& f)
{
    T::declareFields(f);
};

template <class T>
ClassHelper::FieldDeclarer ownFieldDeclarer()
{
    if constexpr (HasOwnFieldDeclarer<T>) {
        using B = typename T::DirectBase;
        if constexpr (!std::is_void_v<B> && HasOwnFieldDeclarer<B>) {
            // A declarer inherited from the base is the base's, not this class's.
            if (static_cast<ClassHelper::FieldDeclarer>(&T::declareFields) ==
                static_cast<ClassHelper::FieldDeclarer>(&B::declareFields))
                return nullptr;
        }
        return &T::declareFields;
    }
    return nullptr;
}

template <class T>
constexpr ClassAllocator allocatorOf()
{
    if constexpr (requires { T::s_allocator; })
        return T::s_allocator;
    else
        return ClassAllocator::Shared;
}

// A schema stated by the class itself, not inherited from its base.
template <class T>
constexpr int schemaOf()
{
    if constexpr (requires { T::s_schema; }) {
        using B = typename T::DirectBase;
        if constexpr (!std::is_void_v<B> && requires { B::s_schema; }) {
            if (&T::s_schema == &B::s_schema)
                return ClassHelper::kNoSchema;
        }
        return T::s_schema;
    } else
        return ClassHelper::kNoSchema;
}

template <class T>
ClassHelper::Factory factoryOf()
{
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
        return []() -> Object* {
            return new T();
        };
    else
        return nullptr;
}

template <class T>
constexpr bool persistableOf()
{
    if constexpr (requires { T::s_persistable; })
        return T::s_persistable;
    else
        return requires
        {
            typename T::DataObjectTag;
        }
    &&!std::is_abstract_v<T> && std::is_default_constructible_v<T>;
}

// The entries of an interface and of the interfaces it extends (named by `InterfaceBase`).
template <class Self, class Iface>
void addEntries(std::vector<InterfaceEntry>& entries)
{
    const char* name = "";
    if constexpr (requires { Iface::s_interfaceName; })
        name = Iface::s_interfaceName;
    entries.push_back({Iface::IID, name, [](Object* o) -> Interface* {
                           return static_cast<Iface*>(static_cast<Self*>(o));
                       }});
    if constexpr (requires { typename Iface::InterfaceBase; })
        addEntries<Self, typename Iface::InterfaceBase>(entries);
}

template <class Self, class... Ifaces>
std::vector<InterfaceEntry> entriesOf()
{
    std::vector<InterfaceEntry> entries;
    (addEntries<Self, Ifaces>(entries), ...);
    return entries;
}

template <class T>
concept Aggregating = requires(const T& t)
{
    {
        t.getAggregateObject()
        } -> std::convertible_to<Object*>;
};

} // namespace detail

template <class T>
ClassHelper& classOf()
{
    if constexpr (std::is_same_v<T, Object>)
        return Object::staticClass();
    else
        return ClassRecord<T>::helper();
}

template <class T>
ClassHelper& ClassRecord<T>::helper()
{
    static ClassHelper helper(T::s_className, &classOf<typename T::DirectBase>(), detail::factoryOf<T>(),
                              sizeof(T), detail::ownFieldDeclarer<T>(), detail::persistableOf<T>(),
                              detail::allocatorOf<T>(), detail::schemaOf<T>(), true, &T::ownInterfaceMap);
    return helper;
}

template <class T>
const InterfaceMap* ClassRecord<T>::interfaceMap(const InterfaceMap* base)
{
    static const InterfaceMap map = T::makeInterfaceMap(base);
    return &map;
}

// Derives a runtime class: Self from Base, implementing the listed interfaces.
template <class Self, class Base, class... Ifaces>
class Extends : public Base, public Ifaces... {
public:
    using Base::Base;
    using DirectBase = Base;

    ClassHelper* getClass() const override
    {
        // Kept here and read inline: the record's own function is a call at every use.
        static ClassHelper* const cls = &ClassRecord<Self>::helper();
        return cls;
    }
    static ClassHelper& staticClass() { return ClassRecord<Self>::helper(); }
    OLV_CLASS_ALLOCATION(ClassRecord<Self>::helper())

    const InterfaceMap* getInterfaceMap() const override { return staticInterfaceMap(); }
    // The map objects of the class answer, reached without an object.
    static const InterfaceMap* staticInterfaceMap()
    {
        if constexpr (!listsInterfaces())
            return Base::staticInterfaceMap();
        else
            return ClassRecord<Self>::interfaceMap(Base::staticInterfaceMap());
    }
    // The map of the interfaces the class lists itself, none when it lists none.
    static const InterfaceMap* ownInterfaceMap()
    {
        if constexpr (!listsInterfaces())
            return nullptr;
        else
            return staticInterfaceMap();
    }

    // One definition resolves the shared three operations of Base and every interface.
    Interface* QueryInterface(const Guid& iid) override { return Base::QueryInterface(iid); }
    long AddRef() override { return Base::AddRef(); }
    long Release() override { return Base::Release(); }

private:
    friend class ClassRecord<Self>;
    static constexpr bool listsInterfaces() { return sizeof...(Ifaces) > 0 || detail::Aggregating<Self>; }
    static InterfaceMap makeInterfaceMap(const InterfaceMap* base)
    {
        return InterfaceMap(Self::s_className, base, detail::entriesOf<Self, Ifaces...>(), aggregateOf());
    }
    static Object* (*aggregateOf())(Object*)
    {
        if constexpr (detail::Aggregating<Self>)
            return [](Object* o) -> Object* {
                return static_cast<const Self*>(o)->getAggregateObject();
            };
        else
            return nullptr;
    }
};

// make<T> that records the source place in a tracked class pool (see OLV_MAKE_TRACKED).
template <class T, class... Args>
Ref<T> makeTracked(const char* file, int line, Args&&... args)
{
    ClassHelper::setNextAllocSite(file, line);
    return make<T>(std::forward<Args>(args)...);
}

// Adds the class to the process-wide registry, so that it can be found and created by name.
template <class T>
ClassHelper& registerClass()
{
    ClassHelper& helper = classOf<T>();
    helper.registerClass();
    return helper;
}

// The interface I of an object, held, or none.
template <class I>
Ref<I> queryInterface(Interface* object)
{
    if (!object)
        return nullptr;
    return Ref<I>(static_cast<I*>(object->QueryInterface(I::IID)));
}
template <class I, class T>
Ref<I> queryInterface(const Ref<T>& object)
{
    if constexpr (std::is_base_of_v<Object, T>)
        return queryInterface<I>(static_cast<Interface*>(static_cast<Object*>(object.get())));
    else
        return queryInterface<I>(static_cast<Interface*>(object.get()));
}

// The object an interface pointer belongs to (every interface here is implemented by an Object).
inline Object* objectOf(Interface* i)
{
    return i ? static_cast<Object*>(i->QueryInterface(IID_IUnknown)) : nullptr;
}

// The object behind an interface as class T (borrowed), or none when it is of another class.
template <class T>
T* objectAs(Interface* i)
{
    return dynamic_cast<T*>(objectOf(i));
}

// An interface of an object, borrowed (no reference taken), or none.
template <class I>
I* findInterface(Interface* object)
{
    return object ? static_cast<I*>(object->QueryInterface(I::IID)) : nullptr;
}

// A reference that keeps an object alive across a call that might release it, taken only
// when the object is counted: an object in place (on the stack, inside another) has no
// references and must never get, and lose, one.
inline Ref<Object> keepAlive(Object* object)
{
    return object && object->getRefCount() > 0 ? Ref<Object>(object) : nullptr;
}
inline Ref<Object> keepAlive(Interface* object)
{
    return keepAlive(objectOf(object));
}

// The object as a T when its class is T or derives from it, else none. The class records
// answer by a walk up the base chain, which costs far less than dynamic_cast on the deep
// chains of Extends; for hot paths such as building parsed trees.
template <class T>
T* asKindOf(Object* object)
{
    // T's record, kept once per type: the parsers ask this of nearly every object they pass.
    static const ClassHelper* const cls = &classOf<T>();
    return object && object->getClass()->isKindOf(cls) ? static_cast<T*>(object) : nullptr;
}
template <class T>
const T* asKindOf(const Object* object)
{
    return asKindOf<T>(const_cast<Object*>(object));
}

} // namespace olv

// Makes an object of class T, recording this file and line when T's pool is tracked.
#define OLV_MAKE_TRACKED(T, ...) ::olv::makeTracked<T>(__FILE__, __LINE__ __VA_OPT__(, ) __VA_ARGS__)
