// Hash tables with chained buckets of a fixed count chosen at construction (the inspector
// shows the buckets, so their layout is part of what a table is). HashTable takes object or
// integer keys; HashTableString takes texts.
#pragma once

#include "DataObject.h"

#include <functional>
#include <vector>

namespace olv {

// The part every hash table shares: the bucket count and what the inspector reads.
class HashTableHelper : public Extends<HashTableHelper, DataObject> {
public:
    static constexpr const char* s_className = "HashTableHelper";
    struct EntryView {
        int hash;
        String key;
        String value;
    };

    explicit HashTableHelper(int bucketCount = 127);
    int getBucketCount() const { return m_nHashTableSize; }
    virtual int size() const { return 0; }
    // The entries of one bucket in chain order, as texts.
    virtual std::vector<EntryView> getBucket(int) const { return {}; }
    static void declareFields(ObjectFields& fields);

protected:
    static int bucketCountFrom(int requested) { return requested > 0 ? requested : 127; }
    int m_nHashTableSize;
};

class HashTable : public Extends<HashTable, HashTableHelper> {
public:
    static constexpr const char* s_className = "HashTable";

    explicit HashTable(int bucketCount = 127);

    // Stores the value under the key and answers the value it replaced.
    Ref<Object> put(Ref<Object> key, Ref<Object> value);
    Ref<Object> put(int key, Ref<Object> value);
    Object* get(const Object* key) const;
    Object* get(int key) const;
    bool containsKey(const Object* key) const { return findObject(key) != nullptr; }
    bool containsKey(int key) const { return findInt(key) != nullptr; }
    Ref<Object> remove(const Object* key);
    Ref<Object> remove(int key);
    void clear();
    int size() const override { return m_count; }
    // Every entry in bucket order; integer keys come as none with their number.
    void forEach(const std::function<void(Object* key, int intKey, Object* value)>& fn) const;

    std::vector<EntryView> getBucket(int index) const override;
    void serialize(Archive& ar) override;
    void clearReferences() override { clear(); }

private:
    struct Entry {
        int hash;
        Ref<Object> key; // none for an integer key
        int intKey;
        Ref<Object> value;
    };
    const Entry* findObject(const Object* key) const;
    const Entry* findInt(int key) const;
    std::vector<Entry>& bucketFor(int hash);
    const std::vector<Entry>& bucketFor(int hash) const;

    std::vector<std::vector<Entry>> m_buckets;
    int m_count = 0;
};

class HashTableString : public Extends<HashTableString, HashTableHelper> {
public:
    static constexpr const char* s_className = "HashTableString";

    explicit HashTableString(int bucketCount = 1009);

    Ref<Object> put(const String& key, Ref<Object> value);
    Object* get(const String& key) const;
    bool containsKey(const String& key) const;
    Ref<Object> remove(const String& key);
    void clear();
    int size() const override { return static_cast<int>(m_entries.size()); }
    void forEach(const std::function<void(const String& key, Object* value)>& fn) const;

    std::vector<EntryView> getBucket(int index) const override;
    void serialize(Archive& ar) override;
    void clearReferences() override { clear(); }

private:
    // The entries in one array, each bucket a chain through it in the order added: a table of
    // a thousand buckets costs two allocations, not one for every bucket used, and is freed in
    // one pass over its entries.
    struct Entry {
        int hash;
        int next; // the next entry of the bucket, or -1
        String key;
        Ref<Object> value;
    };
    static constexpr int kNone = -1;
    // The index of the key's entry, through the look-up index when there is one.
    int find(const String& key, int hash) const;
    // The index of the key's entry, and of the entry before it in its bucket (kNone when first).
    int findInChain(const String& key, int hash, int* before) const;
    int& headOf(int hash) { return m_heads[bucketIndex(hash)]; }
    std::size_t bucketIndex(int hash) const;
    // The look-up index: open addressing over the entries' hashes.
    std::size_t slotOf(int hash) const;
    std::size_t slotOfEntry(int entry) const;
    void indexEntry(int entry);
    void buildIndex(std::size_t slots);
    void unindexEntry(int entry);

    std::vector<Entry> m_entries;
    // The first entry of each bucket; empty until the first entry is added.
    std::vector<int> m_heads;
    // Made once the chains grow long (a table of a fixed thousand buckets may hold a hundred
    // thousand entries): the entries by hash, with linear probing, and the last entry of each
    // bucket. The chains stay as they are; only finding a key stops walking them.
    std::vector<int> m_index;
    std::vector<int> m_tails;
};

void registerHashTableClasses();

} // namespace olv

extern template class olv::ClassRecord<olv::HashTableHelper>;
extern template class olv::ClassRecord<olv::HashTable>;
extern template class olv::ClassRecord<olv::HashTableString>;
