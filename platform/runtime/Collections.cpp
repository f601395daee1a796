/*
 * Holds the longer methods of the containers: checked access, search, sorting and saving. Indexed
 * access goes through a range check that throws before anything is changed. Saving writes a count
 * and then the elements, and loading replaces what the container held. The object vectors can also
 * fill themselves on first use, and count edits so that an index built over them can notice when
 * it is out of date.
 */
#include "Collections.h"

#include "Archive.h"
#include "ObjectProps.h"

#include <algorithm>
#include <mutex>

namespace olv {

// `limit` is exclusive: callers pass size() to reach an existing element and size() + 1 to insert.
// With three elements get(3) reports "index 3 outside 0..2".
void VectorObject::checkIndex(int index, int limit) const
{
    if (index < 0 || index >= limit)
        throw IndexOutOfBoundsException(String::format("index %d outside 0..%d of %s", index, limit - 1,
                                                       getClass()->getClassName().c_str()));
}

// Runs makeElements for a vector still marked pending. The flag stays set while the elements are
// made, so each add from makeElements comes back here and must be turned away by the test on
// `making`; without it the calls would recurse without end.
void VectorObject::makePendingElements() const
{
    // Elements are made once per vector and seldom: one lock for every vector will do. The
    // vector being made reads as made to its own maker.
    static std::recursive_mutex lock;
    // The vector this thread is making at the moment; other threads see their own value and go on
    // to wait at the lock.
    thread_local const VectorObject* making = nullptr;
    if (making == this)
        return;
    // Recursive, because making one vector may look into another pending one on the same thread.
    const std::lock_guard<std::recursive_mutex> held(lock);
    // Another thread may have made the elements while this one waited; going on would append them
    // twice. The lock already orders this read, so relaxed is enough.
    if (!m_pending.load(std::memory_order_relaxed))
        return;
    // Kept so that, once a nested vector is made, this thread is again known as the maker of the
    // outer one.
    const VectorObject* outer = making;
    making = this;
    try {
        const_cast<VectorObject*>(this)->makeElements();
    } catch (...) {
        // What was made stays; the rest is not asked for again.
        making = outer;
        m_pending.store(false, std::memory_order_release);
        throw;
    }
    making = outer;
    // Release pairs with the acquire load in ensureElements: a thread that reads false without
    // taking the lock also sees the finished elements.
    m_pending.store(false, std::memory_order_release);
}

Object* VectorObject::get(int index) const
{
    // Calling size() makes pending elements first, so m_items is filled by the time it is read
    // directly. The other indexed methods rely on this too.
    checkIndex(index, size());
    return m_items[static_cast<std::size_t>(index)].get();
}

void VectorObject::add(int index, Ref<Object> object)
{
    // An index equal to size() is allowed and puts the object at the end; unlike the plain add,
    // this still counts as an edit.
    checkIndex(index, size() + 1);
    m_items.insert(m_items.begin() + index, std::move(object));
    ++m_edits;
}

void VectorObject::set(int index, Ref<Object> object)
{
    checkIndex(index, size());
    m_items[static_cast<std::size_t>(index)] = std::move(object);
    ++m_edits;
}

Ref<Object> VectorObject::remove(int index)
{
    checkIndex(index, size());
    // Moved out before the erase, so the vector's reference passes to the caller and the object
    // outlives its slot.
    Ref<Object> taken = std::move(m_items[static_cast<std::size_t>(index)]);
    m_items.erase(m_items.begin() + index);
    ++m_edits;
    return taken;
}

bool VectorObject::removeObject(const Object* object)
{
    const int i = indexOf(object);
    if (i < 0)
        return false;
    // The reference remove returns is dropped here, so `object` may no longer exist afterwards
    // unless someone else holds it.
    remove(i);
    return true;
}

// Compares identity, not content.
int VectorObject::indexOf(const Object* object) const
{
    ensureElements();
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == object)
            return static_cast<int>(i);
    return -1;
}

void VectorObject::serialize(Archive& ar)
{
    // Needed in both directions: storing would otherwise write an empty vector, and after loading
    // the first look would append the pending elements to the loaded ones.
    ensureElements();
    if (ar.IsStoring()) {
        ar.writeCount(m_items.size());
        for (const auto& item : m_items)
            ar.writeObject(item.get());
        return;
    }
    const std::size_t n = ar.readCount(1);
    m_items.clear();
    // Counted before the reading starts, so a load that throws halfway is still seen as a change.
    ++m_edits;
    m_items.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        m_items.push_back(ar.readObject());
}

void ObjectVector::addIntegerProp(const String& name, int value)
{
    add(make<ObjectPropInt>(name, value));
}

void ObjectVector::addDwordProp(const String& name, std::uint32_t value)
{
    add(make<ObjectPropDword>(name, value));
}

void ObjectVector::addStringProp(const String& name, const String& value)
{
    add(make<ObjectPropString>(name, value));
}

void ObjectVector::addString(const String& value)
{
    add(make<ObjectString>(value));
}

void ObjectVector::serialize(Archive& ar)
{
    // The name comes before the elements in the archive; storing and loading share this order, so
    // changing it makes saved data unreadable.
    ar.io(m_name);
    VectorObject::serialize(ar);
}

// The one ordering behind addSorted, find and sort. Without a comparison function both objects
// must be non-null, since their texts are asked for.
int OrderedVector::compare(const Object* a, const Object* b) const
{
    if (m_compare)
        return m_compare(a, b);
    return a->toString().compareTo(b->toString());
}

// Needs a vector already in order. upper_bound stops at the first element greater than the new
// one, which places it after its equals: adding "b" to "a", "b", "b", "c" gives index 3.
int OrderedVector::addSorted(Ref<Object> object)
{
    auto it =
        std::upper_bound(m_items.begin(), m_items.end(), object.get(),
                         [this](const Object* v, const Ref<Object>& e) { return compare(v, e.get()) < 0; });
    // Worked out before the insert, which may move the storage and invalidate `it`.
    const int index = static_cast<int>(it - m_items.begin());
    m_items.insert(it, std::move(object));
    ++m_edits;
    return index;
}

// A binary search, so after a plain add or set has broken the order, sort must run first.
int OrderedVector::find(const Object* key) const
{
    auto it =
        std::lower_bound(m_items.begin(), m_items.end(), key,
                         [this](const Ref<Object>& e, const Object* k) { return compare(e.get(), k) < 0; });
    // lower_bound also stops at the next greater element when there is no match: in "a", "b", "b",
    // "c" the key "b" gives 1, while "bb" lands on "c" and gives -1.
    if (it != m_items.end() && compare(it->get(), key) == 0)
        return static_cast<int>(it - m_items.begin());
    return -1;
}

void OrderedVector::sort()
{
    std::stable_sort(m_items.begin(), m_items.end(), [this](const Ref<Object>& a, const Ref<Object>& b) {
        return compare(a.get(), b.get()) < 0;
    });
    ++m_edits;
}

// The reference points into the vector and does not outlast a change that moves or removes the
// text.
const String& VectorString::get(int index) const
{
    if (index < 0 || index >= size())
        throw IndexOutOfBoundsException(String::format("index %d outside 0..%d", index, size() - 1));
    return m_items[static_cast<std::size_t>(index)];
}

// Calls get for its range check alone, so a bad index throws before the text is replaced.
void VectorString::set(int index, String s)
{
    get(index);
    m_items[static_cast<std::size_t>(index)] = std::move(s);
}

void VectorString::remove(int index)
{
    get(index);
    m_items.erase(m_items.begin() + index);
}

// Compares the texts themselves, unlike the identity search of VectorObject.
int VectorString::indexOf(const String& s) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i] == s)
            return static_cast<int>(i);
    return -1;
}

void VectorString::serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar.writeCount(m_items.size());
        for (auto& s : m_items)
            ar.io(s);
        return;
    }
    const std::size_t n = ar.readCount(4);
    // Old texts are replaced by n empty ones, which io then fills in place.
    m_items.assign(n, String());
    for (auto& s : m_items)
        ar.io(s);
}

int Vector::get(int index) const
{
    if (index < 0 || index >= size())
        throw IndexOutOfBoundsException(String::format("index %d outside 0..%d", index, size() - 1));
    return m_items[static_cast<std::size_t>(index)];
}

void Vector::set(int index, int value)
{
    get(index);
    m_items[static_cast<std::size_t>(index)] = value;
}

// Takes an index, not a value; to remove a value, look it up with indexOf first and check for -1.
void Vector::remove(int index)
{
    get(index);
    m_items.erase(m_items.begin() + index);
}

int Vector::indexOf(int value) const
{
    auto it = std::find(m_items.begin(), m_items.end(), value);
    return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

void Vector::serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar.writeCount(m_items.size());
        for (int& v : m_items)
            ar.io(v);
        return;
    }
    const std::size_t n = ar.readCount(4);
    m_items.assign(n, 0);
    for (int& v : m_items)
        ar.io(v);
}

// A caption "Files" with a count of 12 reads "Files (12)". The count is the stored one; no walk is
// started here.
String FilterVector::toString() const
{
    String text = m_caption;
    text += " (";
    text += String::valueOf(static_cast<long long>(m_count));
    text += ")";
    return text;
}

// A new container class needs a line here as well as its explicit instantiation at the end.
void registerCollectionClasses()
{
    registerClass<FilterVector>();
    registerClass<ObjectCollection>();
    registerClass<VectorObject>();
    registerClass<ObjectGroup>();
    registerClass<ObjectVector>();
    registerClass<LinkedListObject>();
    registerClass<OrderedVector>();
    registerClass<VectorString>();
    registerClass<LinkedListString>();
    registerClass<Vector>();
}

} // namespace olv

// The header declares these instantiations extern, so other sources do not generate them; without
// the matching definition here the program would fail to link where they are used.
template class olv::ClassRecord<olv::ObjectCollection>;
template class olv::ClassRecord<olv::VectorObject>;
template class olv::ClassRecord<olv::ObjectGroup>;
template class olv::ClassRecord<olv::ObjectVector>;
template class olv::ClassRecord<olv::FilterVector>;
template class olv::ClassRecord<olv::LinkedListObject>;
template class olv::ClassRecord<olv::OrderedVector>;
template class olv::ClassRecord<olv::VectorString>;
template class olv::ClassRecord<olv::LinkedListString>;
template class olv::ClassRecord<olv::Vector>;
