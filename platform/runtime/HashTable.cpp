#include "HashTable.h"

#include "Archive.h"
#include "ObjectFields.h"

namespace olv {

namespace {

// Tables are sized by their owners (127, 512, 1009); a bucket count beyond this in a file
// is damage, not a table.
constexpr std::uint32_t kMaxBuckets = 1u << 16;

std::size_t bucketIndex(int hash, std::size_t count)
{
    return static_cast<std::uint32_t>(hash) % count;
}

String textOf(const Object* o)
{
    return o ? o->toString() : String("null");
}

} // namespace

HashTableHelper::HashTableHelper(int bucketCount) : m_nHashTableSize(bucketCountFrom(bucketCount)) {}

void HashTableHelper::declareFields(ObjectFields& fields)
{
    fields.addInteger("m_nHashTableSize", &HashTableHelper::m_nHashTableSize);
    fields.setTransient();
}

HashTable::HashTable(int bucketCount) : Extends(bucketCount), m_buckets(static_cast<std::size_t>(m_nHashTableSize)) {}

std::vector<HashTable::Entry>& HashTable::bucketFor(int hash)
{
    return m_buckets[bucketIndex(hash, m_buckets.size())];
}

const std::vector<HashTable::Entry>& HashTable::bucketFor(int hash) const
{
    return m_buckets[bucketIndex(hash, m_buckets.size())];
}

const HashTable::Entry* HashTable::findObject(const Object* key) const
{
    if (!key)
        return nullptr;
    const int hash = key->hashCode();
    for (const Entry& e : bucketFor(hash))
        if (e.key && e.hash == hash && e.key->equals(key))
            return &e;
    return nullptr;
}

const HashTable::Entry* HashTable::findInt(int key) const
{
    for (const Entry& e : bucketFor(key))
        if (!e.key && e.intKey == key)
            return &e;
    return nullptr;
}

Ref<Object> HashTable::put(Ref<Object> key, Ref<Object> value)
{
    if (!key)
        throw NullPointerException("HashTable::put: no key");
    if (auto* e = const_cast<Entry*>(findObject(key.get())))
        return std::exchange(e->value, std::move(value));
    const int hash = key->hashCode();
    bucketFor(hash).push_back({hash, std::move(key), 0, std::move(value)});
    ++m_count;
    return nullptr;
}

Ref<Object> HashTable::put(int key, Ref<Object> value)
{
    if (auto* e = const_cast<Entry*>(findInt(key)))
        return std::exchange(e->value, std::move(value));
    bucketFor(key).push_back({key, nullptr, key, std::move(value)});
    ++m_count;
    return nullptr;
}

Object* HashTable::get(const Object* key) const
{
    const Entry* e = findObject(key);
    return e ? e->value.get() : nullptr;
}

Object* HashTable::get(int key) const
{
    const Entry* e = findInt(key);
    return e ? e->value.get() : nullptr;
}

Ref<Object> HashTable::remove(const Object* key)
{
    const Entry* e = findObject(key);
    if (!e)
        return nullptr;
    auto& bucket = bucketFor(e->hash);
    Ref<Object> value = e->value;
    bucket.erase(bucket.begin() + (e - bucket.data()));
    --m_count;
    return value;
}

Ref<Object> HashTable::remove(int key)
{
    const Entry* e = findInt(key);
    if (!e)
        return nullptr;
    auto& bucket = bucketFor(key);
    Ref<Object> value = e->value;
    bucket.erase(bucket.begin() + (e - bucket.data()));
    --m_count;
    return value;
}

void HashTable::clear()
{
    for (auto& b : m_buckets)
        b.clear();
    m_count = 0;
}

void HashTable::forEach(const std::function<void(Object*, int, Object*)>& fn) const
{
    for (const auto& bucket : m_buckets)
        for (const Entry& e : bucket)
            fn(e.key.get(), e.intKey, e.value.get());
}

std::vector<HashTableHelper::EntryView> HashTable::getBucket(int index) const
{
    std::vector<EntryView> view;
    for (const Entry& e : m_buckets.at(static_cast<std::size_t>(index)))
        view.push_back({e.hash, e.key ? textOf(e.key.get()) : String::valueOf(e.intKey), textOf(e.value.get())});
    return view;
}

void HashTable::serialize(Archive& ar)
{
    std::uint32_t buckets = static_cast<std::uint32_t>(m_buckets.size());
    ar.io(buckets);
    if (ar.IsStoring()) {
        ar.writeCount(static_cast<std::size_t>(m_count));
        forEach([&](Object* key, int intKey, Object* value) {
            bool isInt = key == nullptr;
            ar.io(isInt);
            if (isInt)
                ar.io(intKey);
            else
                ar.writeObject(key);
            ar.writeObject(value);
        });
        return;
    }
    if (buckets == 0 || buckets > kMaxBuckets)
        ar.fail(String::format("hash table of %u buckets", buckets));
    m_nHashTableSize = static_cast<int>(buckets);
    m_buckets.assign(buckets, {});
    m_count = 0;
    const std::size_t n = ar.readCount(2);
    for (std::size_t i = 0; i < n; ++i) {
        bool isInt = false;
        ar.io(isInt);
        if (isInt) {
            int key = 0;
            ar.io(key);
            put(key, ar.readObject());
        } else {
            Ref<Object> key = ar.readObject();
            if (!key)
                ar.fail("hash table entry without a key");
            put(key, ar.readObject());
        }
    }
}

HashTableString::HashTableString(int bucketCount)
    : Extends(bucketCount), m_buckets(static_cast<std::size_t>(m_nHashTableSize))
{
}

std::vector<HashTableString::Entry>& HashTableString::bucketFor(int hash)
{
    return m_buckets[bucketIndex(hash, m_buckets.size())];
}

const std::vector<HashTableString::Entry>& HashTableString::bucketFor(int hash) const
{
    return m_buckets[bucketIndex(hash, m_buckets.size())];
}

Ref<Object> HashTableString::put(const String& key, Ref<Object> value)
{
    const int hash = key.hashCode();
    auto& bucket = bucketFor(hash);
    for (Entry& e : bucket)
        if (e.hash == hash && e.key == key)
            return std::exchange(e.value, std::move(value));
    bucket.push_back({hash, key, std::move(value)});
    ++m_count;
    return nullptr;
}

Object* HashTableString::get(const String& key) const
{
    const int hash = key.hashCode();
    for (const Entry& e : bucketFor(hash))
        if (e.hash == hash && e.key == key)
            return e.value.get();
    return nullptr;
}

bool HashTableString::containsKey(const String& key) const
{
    const int hash = key.hashCode();
    for (const Entry& e : bucketFor(hash))
        if (e.hash == hash && e.key == key)
            return true;
    return false;
}

Ref<Object> HashTableString::remove(const String& key)
{
    const int hash = key.hashCode();
    auto& bucket = bucketFor(hash);
    for (auto it = bucket.begin(); it != bucket.end(); ++it)
        if (it->hash == hash && it->key == key) {
            Ref<Object> value = std::move(it->value);
            bucket.erase(it);
            --m_count;
            return value;
        }
    return nullptr;
}

void HashTableString::clear()
{
    for (auto& b : m_buckets)
        b.clear();
    m_count = 0;
}

void HashTableString::forEach(const std::function<void(const String&, Object*)>& fn) const
{
    for (const auto& bucket : m_buckets)
        for (const Entry& e : bucket)
            fn(e.key, e.value.get());
}

std::vector<HashTableHelper::EntryView> HashTableString::getBucket(int index) const
{
    std::vector<EntryView> view;
    for (const Entry& e : m_buckets.at(static_cast<std::size_t>(index)))
        view.push_back({e.hash, e.key, textOf(e.value.get())});
    return view;
}

void HashTableString::serialize(Archive& ar)
{
    std::uint32_t buckets = static_cast<std::uint32_t>(m_buckets.size());
    ar.io(buckets);
    if (ar.IsStoring()) {
        ar.writeCount(static_cast<std::size_t>(m_count));
        forEach([&](const String& key, Object* value) {
            String k = key;
            ar.io(k);
            ar.writeObject(value);
        });
        return;
    }
    if (buckets == 0 || buckets > kMaxBuckets)
        ar.fail(String::format("hash table of %u buckets", buckets));
    m_nHashTableSize = static_cast<int>(buckets);
    m_buckets.assign(buckets, {});
    m_count = 0;
    const std::size_t n = ar.readCount(5);
    for (std::size_t i = 0; i < n; ++i) {
        String key;
        ar.io(key);
        put(key, ar.readObject());
    }
}

void registerHashTableClasses()
{
    registerClass<HashTableHelper>();
    registerClass<HashTable>();
    registerClass<HashTableString>();
}

} // namespace olv

template class olv::ClassRecord<olv::HashTableHelper>;
template class olv::ClassRecord<olv::HashTable>;
template class olv::ClassRecord<olv::HashTableString>;
