// The runtime's containers. Every object container holds a reference to each element and
// saves its elements as object references, so shared elements stay shared.
#pragma once

#include "DataObject.h"
#include "Throwable.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace olv {

class VectorObject;

// Takes what a collection's properties show, for views that show a whole tree as text: the
// text of a property at its depth (0 for the collection's own properties, one more inside
// each group of them), or a property object that shows itself and what it holds.
class PropertyLineSink {
public:
    virtual ~PropertyLineSink() = default;
    virtual void line(int depth, std::string_view text) = 0;
    virtual void object(int depth, Object& property) = 0;
};

// An object that can show properties and children in the generic viewers.
class ObjectCollection : public Extends<ObjectCollection, DataObject> {
public:
    static constexpr const char* s_className = "ObjectCollection";
    virtual bool hasProperties() { return false; }
    virtual Ref<VectorObject> getProperties() { return nullptr; }
    // Hands the sink what getProperties shows, in the same order and texts, without making
    // an object for each property where the collection can; false when it cannot (then ask
    // getProperties). Nothing reaches the sink when it throws.
    virtual bool writePropertyLines(PropertyLineSink&) { return false; }
    virtual bool hasChildren() { return false; }
    virtual Ref<VectorObject> getChildren() { return nullptr; }
};

// A vector of held objects. A subclass may make its elements the first time anything looks at
// them (a page of a parsed file the user may never open): it marks them pending and makes
// them in makeElements, which runs once, whichever thread asks first.
class VectorObject : public Extends<VectorObject, DataObject> {
public:
    static constexpr const char* s_className = "VectorObject";
    using iterator = std::vector<Ref<Object>>::const_iterator;

    VectorObject() = default;
    explicit VectorObject(std::vector<Ref<Object>> items) : m_items(std::move(items)) {}
    // A copy holds the same elements, made first when they were pending.
    VectorObject(const VectorObject& other) : Extends(other), m_items(other.items()), m_edits(other.m_edits)
    {}
    VectorObject& operator=(const VectorObject& other)
    {
        if (this != &other) {
            Extends::operator=(other);
            m_items = other.items();
            m_pending.store(false, std::memory_order_relaxed);
            ++m_edits;
        }
        return *this;
    }

    int size() const
    {
        ensureElements();
        return static_cast<int>(m_items.size());
    }
    bool isEmpty() const
    {
        ensureElements();
        return m_items.empty();
    }
    // Throws IndexOutOfBoundsException outside 0..size()-1.
    Object* get(int index) const;
    template <class T>
    T* getAs(int index) const
    {
        return dynamic_cast<T*>(get(index));
    }
    // Room for a few is made at the first: most nodes of a parsed tree hold a handful.
    void add(Ref<Object> object)
    {
        ensureElements();
        if (m_items.capacity() == 0)
            m_items.reserve(4);
        m_items.push_back(std::move(object));
    }
    void add(int index, Ref<Object> object);
    void set(int index, Ref<Object> object);
    // The element at the index, held, after it was taken out.
    Ref<Object> remove(int index);
    // Takes out the first element that is this object; false when there is none.
    bool removeObject(const Object* object);
    int indexOf(const Object* object) const;
    void clear()
    {
        ensureElements();
        m_items.clear();
        ++m_edits;
    }
    void compact()
    {
        ensureElements();
        m_items.shrink_to_fit();
    }
    iterator begin() const
    {
        ensureElements();
        return m_items.begin();
    }
    iterator end() const
    {
        ensureElements();
        return m_items.end();
    }
    const std::vector<Ref<Object>>& items() const
    {
        ensureElements();
        return m_items;
    }
    // Counts the changes other than appending at the end, so that an index over the elements
    // can tell that what it learnt still holds and learn only the elements added since.
    std::uint64_t getEditCount() const { return m_edits; }
    // Whether the elements are still to be made (nothing has looked at them yet).
    bool hasPendingElements() const { return m_pending.load(std::memory_order_acquire); }

    void serialize(Archive& ar) override;
    void clearReferences() override { clear(); }

protected:
    void checkIndex(int index, int limit) const;
    // Marks the elements as made later by makeElements (before anything looks at them). Trees
    // show such a vector as one that can be opened.
    void setElementsPending() { m_pending.store(true, std::memory_order_release); }
    // Appends the pending elements (through add or to m_items); runs once, under a lock that
    // other threads asking meanwhile wait on.
    virtual void makeElements() {}

    std::vector<Ref<Object>> m_items;
    std::uint64_t m_edits = 0;

private:
    void ensureElements() const
    {
        if (m_pending.load(std::memory_order_acquire)) [[unlikely]]
            makePendingElements();
    }
    void makePendingElements() const;

    mutable std::atomic<bool> m_pending{false};
};

// A compact list of object references.
class ObjectGroup : public Extends<ObjectGroup, VectorObject> {
public:
    static constexpr const char* s_className = "ObjectGroup";
    using Extends::Extends;
    // Takes the elements of a vector (the vector itself is not kept).
    void init(const VectorObject& from)
    {
        m_items = from.items();
        ++m_edits;
    }
    bool hasChildren() const { return !m_items.empty(); }
    Ref<VectorObject> getChildren() const { return make<VectorObject>(m_items); }
};

// A vector with a title, used for named groups of properties in the viewers.
class ObjectVector : public Extends<ObjectVector, VectorObject> {
public:
    static constexpr const char* s_className = "ObjectVector";
    ObjectVector() = default;
    explicit ObjectVector(String name) : m_name(std::move(name)) {}

    const String& getName() const { return m_name; }
    void setName(String name) { m_name = std::move(name); }
    String toString() const override { return m_name; }
    void addIntegerProp(const String& name, int value);
    void addDwordProp(const String& name, std::uint32_t value);
    void addStringProp(const String& name, const String& value);
    void addString(const String& value);
    void serialize(Archive& ar) override;

private:
    String m_name;
};

// A named list whose children are the objects a walk lets through: subclasses say what they
// walk and which objects pass; the count is that of the last walk.
class FilterVector : public Extends<FilterVector, ObjectCollection> {
public:
    static constexpr const char* s_className = "FilterVector";
    FilterVector() = default;
    explicit FilterVector(String caption) : m_caption(std::move(caption)) {}

    const String& getCaption() const { return m_caption; }
    std::int64_t getCount() const { return m_count; }
    // Any object passes by default; an empty slot does not.
    virtual bool includeObject(const Object* object) const { return object != nullptr; }
    bool hasChildren() override { return true; }
    // The caption and the count in brackets.
    String toString() const override;

protected:
    String m_caption;
    std::int64_t m_count = 0;
};

// A list of held objects in the order they were put in.
class LinkedListObject : public Extends<LinkedListObject, VectorObject> {
public:
    static constexpr const char* s_className = "LinkedListObject";
    using Extends::Extends;
};
using LinkedList = LinkedListObject;

// A vector kept sorted by a comparison (by default the elements' texts); equal elements
// keep the order they were added in.
class OrderedVector : public Extends<OrderedVector, VectorObject> {
public:
    static constexpr const char* s_className = "OrderedVector";
    using Compare = std::function<int(const Object*, const Object*)>;

    OrderedVector() = default;
    explicit OrderedVector(Compare compare) : m_compare(std::move(compare)) {}
    // Inserts at the sorted place and answers that index.
    int addSorted(Ref<Object> object);
    // The index of an element that compares equal to the key, or -1.
    int find(const Object* key) const;
    void sort();

private:
    int compare(const Object* a, const Object* b) const;
    Compare m_compare;
};

// A vector of texts.
class VectorString : public Extends<VectorString, DataObject> {
public:
    static constexpr const char* s_className = "VectorString";
    int size() const { return static_cast<int>(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }
    const String& get(int index) const;
    void add(String s) { m_items.push_back(std::move(s)); }
    void set(int index, String s);
    void remove(int index);
    int indexOf(const String& s) const;
    void clear() { m_items.clear(); }
    std::vector<String>::const_iterator begin() const { return m_items.begin(); }
    std::vector<String>::const_iterator end() const { return m_items.end(); }
    void serialize(Archive& ar) override;

private:
    std::vector<String> m_items;
};

class LinkedListString : public Extends<LinkedListString, VectorString> {
public:
    static constexpr const char* s_className = "LinkedListString";
};

// A vector of integers.
class Vector : public Extends<Vector, DataObject> {
public:
    static constexpr const char* s_className = "Vector";
    int size() const { return static_cast<int>(m_items.size()); }
    int get(int index) const;
    void add(int value) { m_items.push_back(value); }
    void set(int index, int value);
    void remove(int index);
    int indexOf(int value) const;
    void clear() { m_items.clear(); }
    std::vector<int>::const_iterator begin() const { return m_items.begin(); }
    std::vector<int>::const_iterator end() const { return m_items.end(); }
    void serialize(Archive& ar) override;

private:
    std::vector<int> m_items;
};

void registerCollectionClasses();

} // namespace olv

extern template class olv::ClassRecord<olv::ObjectCollection>;
extern template class olv::ClassRecord<olv::VectorObject>;
extern template class olv::ClassRecord<olv::ObjectGroup>;
extern template class olv::ClassRecord<olv::ObjectVector>;
extern template class olv::ClassRecord<olv::FilterVector>;
extern template class olv::ClassRecord<olv::LinkedListObject>;
extern template class olv::ClassRecord<olv::OrderedVector>;
extern template class olv::ClassRecord<olv::VectorString>;
extern template class olv::ClassRecord<olv::LinkedListString>;
extern template class olv::ClassRecord<olv::Vector>;
