/*
 * Tests the containers for reference-counted objects: plain, lazily filled and sorted vectors,
 * property groups, and hash tables with a fixed number of buckets. Besides contents, the tests pin
 * down what other code can observe, such as reference counts, edit counts and the order of keys
 * within a bucket. The hash table tests work out the expected chains on their own, from the hash
 * and the order of insertion, and compare them with what the table reports. A closing test fixes
 * the layout of a hex dump.
 */
#include "platform/runtime/Collections.h"
#include "platform/runtime/HashTable.h"
#include "platform/runtime/ObjectProps.h"
#include "platform/runtime/Values.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace olv {
namespace {

TEST(VectorObject, HoldsItsElements)
{
    auto s = make<ObjectString>("x");
    auto v = make<VectorObject>();
    v->add(s);
    // One reference is held by the local variable and one by the vector. Removal has to give the
    // second back.
    EXPECT_EQ(s->getRefCount(), 2);
    v->add(0, make<ObjectString>("first"));
    EXPECT_EQ(v->get(0)->toString(), "first");
    EXPECT_EQ(v->indexOf(s.get()), 1);
    EXPECT_TRUE(v->removeObject(s.get()));
    EXPECT_EQ(s->getRefCount(), 1);
    EXPECT_THROW(v->get(1), IndexOutOfBoundsException);
    // One element is left, so an insert may go to position 0 or 1. Position 3 would leave a gap.
    EXPECT_THROW(v->add(3, s), IndexOutOfBoundsException);
}

// Appends leave the count alone, so that an index over the elements learns only what was
// added; every other change counts.
TEST(VectorObject, CountsEditsOtherThanAppends)
{
    // The edits are plain function pointers, so the lambdas in the table cannot capture anything
    // and work only on the group passed in.
    struct Case {
        const char* name;
        void (*edit)(ObjectGroup&);
        bool counts;
    };
    // An insert at the end gives the same contents as an append and still counts, because the
    // position was named. Removing null finds no element, changes nothing and does not count.
    const Case cases[] = {
        {"append", [](ObjectGroup& g) { g.add(make<ObjectString>("z")); }, false},
        {"insert", [](ObjectGroup& g) { g.add(0, make<ObjectString>("z")); }, true},
        {"insert at the end", [](ObjectGroup& g) { g.add(g.size(), make<ObjectString>("z")); }, true},
        {"set", [](ObjectGroup& g) { g.set(1, make<ObjectString>("z")); }, true},
        {"remove", [](ObjectGroup& g) { g.remove(0); }, true},
        {"remove an element", [](ObjectGroup& g) { g.removeObject(g.get(1)); }, true},
        {"remove none", [](ObjectGroup& g) { g.removeObject(nullptr); }, false},
        {"clear", [](ObjectGroup& g) { g.clear(); }, true},
        {"take another's", [](ObjectGroup& g) { g.init(VectorObject()); }, true},
    };
    for (const Case& c : cases) {
        // A fresh group for each row, with two elements because some edits use index 1. The count
        // is taken after these appends.
        auto group = make<ObjectGroup>();
        group->add(make<ObjectString>("a"));
        group->add(make<ObjectString>("b"));
        const std::uint64_t before = group->getEditCount();
        c.edit(*group);
        // Only a difference is asked for, so an edit may raise the count by more than one.
        EXPECT_EQ(group->getEditCount() != before, c.counts) << c.name;
    }
}

// A vector whose elements are made when first looked at: "a", "b" made once, by whichever
// reader comes first, and an element added before then still follows them.
class PendingVector : public Extends<PendingVector, ObjectVector> {
public:
    static constexpr const char* s_className = "PendingVector";
    // Only marks the elements as pending. The base class calls makeElements later, when something
    // first needs them.
    PendingVector() { setElementsPending(); }
    // Atomic because the last part of the test looks at the vector from several threads.
    std::atomic<int> made{0};

protected:
    void makeElements() override
    {
        // Counts the runs. The add calls below use the same entry point that triggers this method
        // from outside, so they must not start it again; if they did, the count would pass 1.
        ++made;
        add(make<ObjectString>("a"));
        addString("b");
    }
};

TEST(VectorObject, ElementsMadeWhenFirstLookedAt)
{
    const auto texts = [](const VectorObject& v) {
        std::vector<std::string> out;
        for (const auto& item : v)
            out.push_back(item->toString().str());
        return out;
    };
    using Read = std::vector<std::string> (*)(PendingVector&);
    // Each row is a different first access on a new vector. The last one copies it, and the copy
    // constructor has to fill the source before taking its items.
    const std::pair<const char*, Read> reads[] = {
        {"iterate",
         [](PendingVector& v) {
             return std::vector<std::string>{v.get(0)->toString().str()};
         }},
        {"size",
         [](PendingVector& v) {
             return std::vector<std::string>(static_cast<std::size_t>(v.size()), "?");
         }},
        {"add",
         [](PendingVector& v) {
             v.addString("c");
             return std::vector<std::string>{};
         }},
        {"copy",
         [](PendingVector& v) {
             return std::vector<std::string>(ObjectVector(v).items().size(), "?");
         }},
    };
    for (const auto& [name, read] : reads) {
        SCOPED_TRACE(name);
        auto v = make<PendingVector>();
        EXPECT_TRUE(v->hasPendingElements());
        EXPECT_EQ(v->made, 0);
        // The result is dropped; what matters is that the access made the elements.
        read(*v);
        EXPECT_FALSE(v->hasPendingElements());
        EXPECT_EQ(v->made, 1);
        const std::vector<std::string> all = texts(*v);
        // At least two and not exactly two: the row that adds "c" ends with a, b, c, which shows
        // that the pending elements go in first.
        ASSERT_GE(all.size(), 2u);
        EXPECT_EQ(all[0], "a");
        EXPECT_EQ(all[1], "b");
        EXPECT_EQ(v->made, 1);
    }

    // Readers on several threads at once: one makes the elements, every one sees them all.
    auto shared = make<PendingVector>();
    std::vector<std::thread> threads;
    std::atomic<int> sawBoth{0};
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            // Checks the size and the last element together, so a thread that saw the vector empty
            // or half filled is not counted.
            if (shared->size() == 2 && shared->get(1)->toString() == "b")
                ++sawBoth;
        });
    // The threads refer to local variables, so all must be finished before the counts are compared
    // and the variables go away.
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(shared->made, 1);
    EXPECT_EQ(sawBoth, 8);
}

TEST(ObjectVector, NamedPropertyGroups)
{
    ObjectVector v("Header");
    v.addIntegerProp("size", 12);
    v.addStringProp("name", "a.c");
    v.addDwordProp("flags", 42);
    EXPECT_EQ(v.toString(), "Header");
    EXPECT_EQ(v.get(0)->toString(), "size = 12");
    EXPECT_EQ(v.get(1)->toString(), "name = a.c");
    // 42 is 2a in hexadecimal, padded to eight digits.
    EXPECT_EQ(v.get(2)->toString(), "flags = 0x0000002a");
}

TEST(OrderedVector, KeepsOrderAndFinds)
{
    // Negative, zero or positive, as for strcmp. The values used are small, so the difference
    // cannot overflow.
    OrderedVector v([](const Object* a, const Object* b) {
        return static_cast<const Integer*>(a)->intValue() - static_cast<const Integer*>(b)->intValue();
    });
    for (int x : {5, 1, 3, 3, 9})
        v.addSorted(make<Integer>(x));
    std::vector<int> got;
    for (const auto& e : v)
        got.push_back(static_cast<Integer*>(e.get())->intValue());
    EXPECT_THAT(got, ::testing::ElementsAre(1, 3, 3, 5, 9));
    Integer key(5);
    // The key is a separate object, so it is found by comparing and not by identity. In 1, 3, 3,
    // 5, 9 it stands at index 3.
    EXPECT_EQ(v.find(&key), 3);
    Integer missing(4);
    EXPECT_EQ(v.find(&missing), -1);
}

TEST(HashTable, ObjectAndIntegerKeysInFixedBuckets)
{
    HashTable t(4);
    t.put(make<ObjectString>("k"), make<Integer>(1));
    // With four buckets, 6 % 4 and 2 % 4 are both 2, so the two keys share a chain in the order
    // they were put.
    t.put(6, make<Integer>(2)); // bucket 2
    t.put(2, make<Integer>(3)); // bucket 2, chained after 6
    EXPECT_EQ(t.size(), 3);
    ObjectString key("k");
    EXPECT_EQ(static_cast<Integer*>(t.get(&key))->intValue(), 1);
    EXPECT_EQ(static_cast<Integer*>(t.get(6))->intValue(), 2);
    auto bucket = t.getBucket(2);
    ASSERT_EQ(bucket.size(), 2u);
    EXPECT_EQ(bucket[0].key, "6");
    EXPECT_EQ(bucket[1].value, "3");
    // A put over an existing key returns the value it replaces. The reference keeps that value
    // alive after the table has let go of it.
    Ref<Object> old = t.put(6, make<Integer>(7));
    EXPECT_EQ(static_cast<Integer*>(old.get())->intValue(), 2);
    EXPECT_TRUE(t.remove(&key));
    EXPECT_FALSE(t.containsKey(&key));
    // Three keys less the removed one; replacing the value of 6 added none.
    EXPECT_EQ(t.size(), 2);
}

TEST(HashTableString, PutGetRemove)
{
    HashTableString t;
    EXPECT_EQ(t.getBucketCount(), 1009);
    t.put("alpha", make<Integer>(1));
    t.put("alpha", make<Integer>(2));
    EXPECT_EQ(t.size(), 1);
    EXPECT_EQ(static_cast<Integer*>(t.get("alpha"))->intValue(), 2);
    EXPECT_EQ(t.get("beta"), nullptr);
    EXPECT_TRUE(t.remove("alpha"));
    EXPECT_EQ(t.size(), 0);
}

// Three buckets for twenty keys: chains of several entries, removals from their heads, middles
// and ends, and the entry stored last moved into a freed place; every bucket keeps the order
// its keys were added in, and every key left is still found.
TEST(HashTableString, ChainsKeepTheirOrderThroughRemovals)
{
    HashTableString t(3);
    std::vector<std::string> keys;
    for (int i = 0; i < 20; ++i) {
        keys.push_back("key" + std::to_string(i));
        t.put(keys.back(), make<Integer>(i));
    }
    // Copies the keys of one bucket in chain order, so that they can be compared with a plain
    // list.
    const auto bucketKeys = [&](int bucket) {
        std::vector<std::string> out;
        for (const HashTableHelper::EntryView& e : t.getBucket(bucket))
            out.push_back(std::string(e.key.view()));
        return out;
    };
    // The order is mixed on purpose: the oldest key, the newest, two neighbours and others between
    // them, so that links and moved entries are disturbed in different ways.
    for (const int removed : {0, 19, 7, 8, 13, 1}) {
        EXPECT_TRUE(t.remove(keys[static_cast<std::size_t>(removed)]));
        // The slot is emptied and not erased, so index i still belongs to key i and value i in the
        // loops below.
        keys[static_cast<std::size_t>(removed)].clear();
    }
    EXPECT_EQ(t.remove("key7"), nullptr);
    EXPECT_EQ(t.size(), 14);
    for (int bucket = 0; bucket < 3; ++bucket) {
        // Rebuilds the chain from the keys left, in the order they were added. The hash is cast to
        // unsigned before the remainder, which keeps the bucket between 0 and 2.
        std::vector<std::string> expected;
        for (const std::string& key : keys)
            if (!key.empty() &&
                static_cast<std::uint32_t>(String(key).hashCode()) % 3 == static_cast<std::uint32_t>(bucket))
                expected.push_back(key);
        EXPECT_EQ(bucketKeys(bucket), expected) << "bucket " << bucket;
    }
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (!keys[i].empty())
            EXPECT_EQ(static_cast<Integer*>(t.get(keys[i]))->intValue(), static_cast<int>(i)) << keys[i];
    t.put("key7", make<Integer>(70));
    EXPECT_EQ(static_cast<Integer*>(t.get("key7"))->intValue(), 70);
    // A key added again after its removal goes to the end of its chain and does not get its old
    // place back.
    EXPECT_EQ(bucketKeys(static_cast<int>(static_cast<std::uint32_t>(String("key7").hashCode()) % 3)).back(),
              "key7");
    EXPECT_THROW(t.getBucket(3), std::out_of_range);
}

// Thousands of keys in few buckets, where the table finds keys through its look-up index:
// puts, replacements and removals in a fixed pseudo-random order agree with a map at every
// step, and the chains keep the order their keys were added in.
TEST(HashTableString, LargeTablesAgreeWithAMapThroughRemovals)
{
    HashTableString t(7);
    std::map<std::string, int> expected;
    std::vector<std::string> order; // keys in the order added, for the chains
    std::uint32_t seed = 12345;
    const auto next = [&] {
        // A linear congruential generator. Unsigned arithmetic wraps by definition, so the
        // sequence is the same on every run, and the shift drops the low bits, which repeat after
        // short periods.
        return (seed = seed * 1103515245u + 12345u) >> 8;
    };
    // Random texts: their hashes fall anywhere, so that entries crowd each other in the index.
    std::vector<std::string> keys(3000);
    for (std::string& key : keys)
        for (int i = 0; i < 6; ++i)
            key += static_cast<char>('a' + next() % 26);
    for (int step = 0; step < 10000; ++step) {
        const std::string& key = keys[next() % keys.size()];
        // About one step in four removes and the others put. Keys come from a fixed set, so
        // removals of absent keys and replacements of present ones both occur.
        if (next() % 4 == 0) {
            const bool had = expected.erase(key) > 0;
            EXPECT_EQ(t.remove(key) != nullptr, had) << key;
            // Forgetting the key here means that a later put lists it at the end, as the table's
            // chain must.
            std::erase(order, key);
        } else {
            // Only a key that was absent joins the order; a replaced value leaves the key where it
            // stands. The map takes the new value in both cases.
            if (expected.try_emplace(key, step).second)
                order.push_back(key);
            expected[key] = step;
            t.put(key, make<Integer>(step));
        }
    }
    ASSERT_EQ(t.size(), static_cast<int>(expected.size()));
    for (const std::string& key : keys) {
        const auto it = expected.find(key);
        auto* found = static_cast<Integer*>(t.get(key));
        // Stops the test when table and map disagree on presence, so the iterator below is read
        // only for a key the map has.
        ASSERT_EQ(found != nullptr, it != expected.end()) << key;
        if (found)
            EXPECT_EQ(found->intValue(), it->second) << key;
    }
    for (int bucket = 0; bucket < 7; ++bucket) {
        std::vector<std::string> chain, wanted;
        for (const HashTableHelper::EntryView& e : t.getBucket(bucket))
            chain.push_back(std::string(e.key.view()));
        for (const std::string& key : order)
            if (static_cast<std::uint32_t>(String(key).hashCode()) % 7 == static_cast<std::uint32_t>(bucket))
                wanted.push_back(key);
        EXPECT_EQ(chain, wanted) << "bucket " << bucket;
    }
    // The look-up index has to be emptied with the entries. The get would otherwise follow an old
    // index entry, and the put after it shows that the table is still usable.
    t.clear();
    EXPECT_EQ(t.get(keys[0]), nullptr);
    t.put(keys[0], make<Integer>(1));
    EXPECT_EQ(static_cast<Integer*>(t.get(keys[0]))->intValue(), 1);
}

TEST(ObjectBinary, FormatsAHexDump)
{
    const std::uint8_t bytes[] = {'M', 'Z', 0x90, 0x00};
    // The hexadecimal part of a short row is padded so that the text column stays in place. 0x90
    // and 0x00 are not printable and appear as dots.
    EXPECT_EQ(ObjectBinary::format(bytes, sizeof bytes),
              "00000000  4d 5a 90 00                                      MZ..\n");
}

} // namespace
} // namespace olv
