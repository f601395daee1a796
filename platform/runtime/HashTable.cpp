/*
 * Implements two chained hash tables with a fixed bucket count, along with their storing and
 * loading. HashTable keeps one vector of entries per bucket and mixes object and integer keys in
 * it. HashTableString keeps its entries in one array and links them by position; once chains
 * average more than four entries it adds an open-addressing index, which look-ups then use in
 * place of the chains. Heads, links and index all hold array positions, so whatever moves an entry
 * must correct them together. Loading replaces the contents and goes through put, which works out
 * hashes and positions afresh.
 */
#include "HashTable.h"

#include "Archive.h"
#include "ObjectFields.h"

#include <bit>
#include <cstring>
#include <stdexcept>

namespace olv {

namespace {

// Tables are sized by their owners (127, 512, 1009); a bucket count beyond this in a file
// is damage, not a table.
constexpr std::uint32_t kMaxBuckets = 1u << 16;

// A string table indexes its entries once its chains hold more than this many on average.
constexpr std::size_t kIndexFromChain = 4;

// The unsigned cast keeps negative hashes in range: -1 becomes 4294967295, which falls in bucket
// 15 of 127. The count must not be zero.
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

// The base constructor has already turned a request of zero or less into 127, so there is at least
// one bucket to take a remainder by.
HashTable::HashTable(int bucketCount)
    : Extends(bucketCount), m_buckets(static_cast<std::size_t>(m_nHashTableSize))
{}

std::vector<HashTable::Entry>& HashTable::bucketFor(int hash)
{
    return m_buckets[bucketIndex(hash, m_buckets.size())];
}

const std::vector<HashTable::Entry>& HashTable::bucketFor(int hash) const
{
    return m_buckets[bucketIndex(hash, m_buckets.size())];
}

// Compares the stored hash first, so equals runs only on entries whose hash matches. The pointer
// returned leads into the bucket's vector and lasts only until that bucket changes.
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

// An integer is its own hash, and an empty key reference marks the entry as integer-keyed. Integer
// 5 and an object whose hash is 5 share a bucket yet remain separate entries.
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
    // A key already present keeps its entry, its place in the bucket and its original key object;
    // only the value is exchanged.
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

// The pointer is borrowed from the table. Null means either no entry or an entry holding a null
// value; containsKey tells them apart.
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
    // Take a reference to the value before erasing, because erase destroys the entry or overwrites
    // it with the one behind it.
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

// Iterates over the live vectors, so the callback must not add or remove entries.
void HashTable::forEach(const std::function<void(Object*, int, Object*)>& fn) const
{
    for (const auto& bucket : m_buckets)
        for (const Entry& e : bucket)
            fn(e.key.get(), e.intKey, e.value.get());
}

std::vector<HashTableHelper::EntryView> HashTable::getBucket(int index) const
{
    std::vector<EntryView> view;
    // A negative index turns into a huge unsigned one, so at() throws for it just as for one past
    // the end.
    for (const Entry& e : m_buckets.at(static_cast<std::size_t>(index)))
        view.push_back(
            {e.hash, e.key ? textOf(e.key.get()) : String::valueOf(e.intKey), textOf(e.value.get())});
    return view;
}

// The layout is the bucket count, the entry count, then for each entry a flag for integer keys,
// the key and the value. Entries are written in bucket order and put appends, so keys that hash as
// before return to the same chain order.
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
    // Checked before anything is sized by it: zero would leave bucketIndex dividing by zero, and a
    // huge count would allocate that many vectors.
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

HashTableString::HashTableString(int bucketCount) : Extends(bucketCount) {}

std::size_t HashTableString::bucketIndex(int hash) const
{
    return olv::bucketIndex(hash, static_cast<std::size_t>(m_nHashTableSize));
}

// Before the index exists this walks the bucket's chain; afterwards it probes slots from the
// hash's home until it meets the key or an empty slot.
int HashTableString::find(const String& key, int hash) const
{
    if (m_index.empty())
        return findInChain(key, hash, nullptr);
    const std::size_t mask = m_index.size() - 1;
    // The probe ends even for an absent key, since indexEntry keeps at least half the slots empty.
    // Stepping with the mask wraps round and needs a power-of-two slot count.
    for (std::size_t slot = slotOf(hash);; slot = (slot + 1) & mask) {
        const int at = m_index[slot];
        if (at == kNone)
            return kNone;
        const Entry& e = m_entries[static_cast<std::size_t>(at)];
        if (e.hash == hash && e.key == key)
            return at;
    }
}

// On a miss, `before` receives the last entry of the chain, which is where put links a new one.
int HashTableString::findInChain(const String& key, int hash, int* before) const
{
    // `before` is left untouched here, so callers set it to kNone beforehand.
    if (m_heads.empty())
        return kNone;
    int previous = kNone;
    for (int at = m_heads[bucketIndex(hash)]; at != kNone;
         at = m_entries[static_cast<std::size_t>(at)].next) {
        const Entry& e = m_entries[static_cast<std::size_t>(at)];
        if (e.hash == hash && e.key == key) {
            if (before)
                *before = previous;
            return at;
        }
        previous = at;
    }
    if (before)
        *before = previous;
    return kNone;
}

std::size_t HashTableString::slotOf(int hash) const
{
    // Texts that differ in their last characters have neighbouring hashes: spread them.
    const std::uint64_t mixed = static_cast<std::uint32_t>(hash) * 0x9E3779B97F4A7C15ull;
    // The upper half of the product is used because its low bits depend only on the low bits of
    // the hash.
    return static_cast<std::size_t>(mixed >> 32) & (m_index.size() - 1);
}

// Matches by array position, not by key, and has no stop at an empty slot: the entry must be in
// the index and its hash still in the array, or the loop would not end.
std::size_t HashTableString::slotOfEntry(int entry) const
{
    const std::size_t mask = m_index.size() - 1;
    std::size_t slot = slotOf(m_entries[static_cast<std::size_t>(entry)].hash);
    while (m_index[slot] != entry)
        slot = (slot + 1) & mask;
    return slot;
}

void HashTableString::indexEntry(int entry)
{
    // At most half the slots in use, so that probes stay short.
    if ((m_entries.size()) * 2 > m_index.size()) {
        // The new entry is already in the array, so rebuilding places it too. With 2048 slots, the
        // 1025th entry brings the doubling to 4096.
        buildIndex(m_index.size() * 2);
        return;
    }
    const std::size_t mask = m_index.size() - 1;
    std::size_t slot = slotOf(m_entries[static_cast<std::size_t>(entry)].hash);
    while (m_index[slot] != kNone)
        slot = (slot + 1) & mask;
    m_index[slot] = entry;
}

void HashTableString::buildIndex(std::size_t slots)
{
    m_index.assign(slots, kNone);
    const std::size_t mask = slots - 1;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        std::size_t slot = slotOf(m_entries[i].hash);
        while (m_index[slot] != kNone)
            slot = (slot + 1) & mask;
        m_index[slot] = static_cast<int>(i);
    }
    if (m_tails.empty()) {
        m_tails.assign(m_heads.size(), kNone);
        for (std::size_t i = 0; i < m_entries.size(); ++i)
            m_tails[bucketIndex(m_entries[i].hash)] = static_cast<int>(i);
    }
}

void HashTableString::unindexEntry(int entry)
{
    // Backward-shift deletion: the entries after the freed slot move up to where their probe
    // would reach them, so that no look-up stops early at a hole.
    const std::size_t mask = m_index.size() - 1;
    std::size_t hole = slotOfEntry(entry);
    for (std::size_t next = (hole + 1) & mask; m_index[next] != kNone; next = (next + 1) & mask) {
        const std::size_t home = slotOf(m_entries[static_cast<std::size_t>(m_index[next])].hash);
        // An entry may move into the hole unless its home lies after the hole and up to its
        // present slot, counted cyclically. With hole 3 and next 5, home 2 moves and home 4 stays;
        // with hole 6 and next 1 in eight slots, home 5 moves while 7 and 0 stay.
        const bool reachable = hole <= next ? (home <= hole || home > next) : (home <= hole && home > next);
        if (reachable) {
            m_index[hole] = m_index[next];
            hole = next;
        }
    }
    m_index[hole] = kNone;
}

Ref<Object> HashTableString::put(const String& key, Ref<Object> value)
{
    const int hash = key.hashCode();
    int last = kNone;
    // Without an index the failed search also yields the end of the chain, so appending needs no
    // second walk.
    const int at = m_index.empty() ? findInChain(key, hash, &last) : find(key, hash);
    if (at != kNone)
        return std::exchange(m_entries[static_cast<std::size_t>(at)].value, std::move(value));
    if (m_heads.empty()) {
        // Every byte of kNone is 0xFF: one memset, where a fill goes an element at a time.
        static_assert(kNone == -1);
        m_heads.resize(static_cast<std::size_t>(m_nHashTableSize));
        std::memset(m_heads.data(), 0xFF, m_heads.size() * sizeof(int));
    }
    if (!m_index.empty())
        last = m_tails[bucketIndex(hash)];
    const int added = static_cast<int>(m_entries.size());
    // Append before linking: growth may move the array, and a reference to the predecessor's link
    // taken earlier would dangle.
    m_entries.push_back({hash, kNone, key, std::move(value)});
    (last == kNone ? headOf(hash) : m_entries[static_cast<std::size_t>(last)].next) = added;
    if (!m_index.empty()) {
        m_tails[bucketIndex(hash)] = added;
        indexEntry(added);
    } else if (m_entries.size() > kIndexFromChain * m_heads.size()) {
        // With 127 buckets the 509th entry gets here: 2036 rounds up to 2048 slots, about a
        // quarter full.
        buildIndex(std::bit_ceil(m_entries.size() * 4));
    }
    return nullptr;
}

Object* HashTableString::get(const String& key) const
{
    const int at = find(key, key.hashCode());
    return at == kNone ? nullptr : m_entries[static_cast<std::size_t>(at)].value.get();
}

bool HashTableString::containsKey(const String& key) const
{
    return find(key, key.hashCode()) != kNone;
}

// Walks the chain even when there is an index, because unlinking needs the entry before. The array
// stays dense by moving its last entry into the gap: removing entry 1 of five moves entry 4 to
// position 1, so positions do not survive a removal.
Ref<Object> HashTableString::remove(const String& key)
{
    const int hash = key.hashCode();
    int before = kNone;
    const int at = findInChain(key, hash, &before);
    if (at == kNone)
        return nullptr;
    const auto link = [&](int previous, int hashOfBucket) -> int& {
        return previous == kNone ? headOf(hashOfBucket) : m_entries[static_cast<std::size_t>(previous)].next;
    };
    const bool indexed = !m_index.empty();
    if (indexed) {
        // Must come while the entry is still in place, since its slot is found from its stored
        // hash.
        unindexEntry(at);
        if (m_tails[bucketIndex(hash)] == at)
            m_tails[bucketIndex(hash)] = before;
    }
    Ref<Object> value = std::move(m_entries[static_cast<std::size_t>(at)].value);
    link(before, hash) = m_entries[static_cast<std::size_t>(at)].next;
    // The last entry moves into the freed place; whatever led to it leads there now.
    const int last = static_cast<int>(m_entries.size()) - 1;
    if (at != last) {
        const Entry& moved = m_entries.back();
        int previous = kNone;
        // Links run forward only, so the moved entry's predecessor is found by walking its bucket
        // from the head.
        for (int i = m_heads[bucketIndex(moved.hash)]; i != last;
             i = m_entries[static_cast<std::size_t>(i)].next)
            previous = i;
        link(previous, moved.hash) = at;
        if (indexed) {
            // The slot is looked up under the old position, before the entry is moved and popped.
            m_index[slotOfEntry(last)] = at;
            if (m_tails[bucketIndex(moved.hash)] == last)
                m_tails[bucketIndex(moved.hash)] = at;
        }
        m_entries[static_cast<std::size_t>(at)] = std::move(m_entries.back());
    }
    m_entries.pop_back();
    return value;
}

// Also drops the heads and the index, so the table returns to plain chains and the next put sizes
// the heads again.
void HashTableString::clear()
{
    m_entries.clear();
    m_heads.clear();
    m_index.clear();
    m_tails.clear();
}

void HashTableString::forEach(const std::function<void(const String&, Object*)>& fn) const
{
    for (const int head : m_heads)
        for (int at = head; at != kNone; at = m_entries[static_cast<std::size_t>(at)].next)
            fn(m_entries[static_cast<std::size_t>(at)].key,
               m_entries[static_cast<std::size_t>(at)].value.get());
}

std::vector<HashTableHelper::EntryView> HashTableString::getBucket(int index) const
{
    // Tested against the bucket count and not the heads, which are absent while the table is
    // empty; a valid index then gives an empty list.
    if (index < 0 || index >= m_nHashTableSize)
        throw std::out_of_range("hash table bucket");
    std::vector<EntryView> view;
    if (m_heads.empty())
        return view;
    for (int at = m_heads[static_cast<std::size_t>(index)]; at != kNone;
         at = m_entries[static_cast<std::size_t>(at)].next) {
        const Entry& e = m_entries[static_cast<std::size_t>(at)];
        view.push_back({e.hash, e.key, textOf(e.value.get())});
    }
    return view;
}

void HashTableString::serialize(Archive& ar)
{
    std::uint32_t buckets = static_cast<std::uint32_t>(m_nHashTableSize);
    ar.io(buckets);
    if (ar.IsStoring()) {
        ar.writeCount(m_entries.size());
        forEach([&](const String& key, Object* value) {
            // The same io call stores and loads through its argument, so the constant key is
            // copied first.
            String k = key;
            ar.io(k);
            ar.writeObject(value);
        });
        return;
    }
    if (buckets == 0 || buckets > kMaxBuckets)
        ar.fail(String::format("hash table of %u buckets", buckets));
    m_nHashTableSize = static_cast<int>(buckets);
    // Runs after the count is set: the old heads go, and the first put makes new ones of the
    // loaded size.
    clear();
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

// These match the extern template declarations in the header, so other files that include it rely
// on the instantiations made here.
template class olv::ClassRecord<olv::HashTableHelper>;
template class olv::ClassRecord<olv::HashTable>;
template class olv::ClassRecord<olv::HashTableString>;
