/*
 * Saves object graphs to bytes or files, loads them again and checks both the result and the
 * refusals. The fixture registers the classes before each test, builds a small graph with a shared
 * node and parent links, and turns it into bytes with save. Round-trip tests compare the loaded
 * objects with what went in; the others cut, alter or forge the bytes, or build graphs that a load
 * must reject, and expect an ArchiveException. The last test looks at the field descriptions
 * themselves.
 */
#include "platform/runtime/Archive.h"
#include "platform/runtime/Collections.h"
#include "platform/runtime/HashTable.h"
#include "platform/runtime/ObjectFields.h"
#include "platform/runtime/ObjectProps.h"
#include "platform/runtime/RuntimeClasses.h"
#include "testing/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

namespace olv {
namespace {

using ::testing::HasSubstr;

// A tree node with text, numbers, a flag, a date, a child list, a holding link (m_buddy), a weak
// link (m_parent) and a transient value (m_cache), so that one graph exercises the different field
// kinds.
class TestNode : public Extends<TestNode, DataObject> {
public:
    static constexpr const char* s_className = "TestNode";
    // The date exists from the start because buildGraph sets its time without a null check.
    TestNode() : m_stamp(make<Date>(0)) {}
    explicit TestNode(String name) : TestNode() { m_name = std::move(name); }

    void addChild(const Ref<TestNode>& child)
    {
        // The list is made with the first child, so a node without children has a null one.
        if (!m_children)
            m_children = make<LinkedListObject>();
        m_children->add(child);
        // The link up is weak; if it held the parent, parent and child would keep each other
        // alive.
        child->m_parent = this;
    }
    TestNode* child(int i) const { return m_children->getAs<TestNode>(i); }

    static void declareFields(ObjectFields& fields)
    {
        // Keep this order: the field-list test looks fields up by position, such as 2 for m_parent
        // and 5 for m_cache.
        fields.addString("m_name", 64, &TestNode::m_name);
        fields.addInteger("m_count", &TestNode::m_count);
        fields.addObject("m_parent", "TestNode", &TestNode::m_parent).setParent();
        fields.addList("m_children", "TestNode", &TestNode::m_children);
        fields.addObject("m_buddy", "TestNode", &TestNode::m_buddy);
        // Left out of the archive, so a loaded node keeps the constructor's -1.
        fields.addInteger("m_cache", &TestNode::m_cache).setTransient();
        fields.addTimestamp("m_stamp", &TestNode::m_stamp);
        fields.addLong("m_big", &TestNode::m_big);
        fields.addBoolean("m_flag", &TestNode::m_flag);
    }

    String m_name;
    int m_count = 0;
    Weak<TestNode> m_parent;
    Ref<LinkedListObject> m_children;
    Ref<TestNode> m_buddy;
    int m_cache = -1;
    Ref<Date> m_stamp;
    std::int64_t m_big = 0;
    bool m_flag = false;
};

// A subclass that adds a record of its own after its base's fields.
class TestLeaf : public Extends<TestLeaf, TestNode> {
public:
    static constexpr const char* s_className = "TestLeaf";
    // The base's fields come first, then the extra text. The same code serves saving and loading,
    // so this order is the layout of the record.
    void serialize(Archive& ar) override
    {
        serializeClass(ar, &TestNode::staticClass());
        ar.io(m_extra);
    }
    String m_extra;
};

// SetUp does not register this class on purpose: it can be saved, but loading it must fail with
// its name in the message.
class NotRegistered : public Extends<NotRegistered, DataObject> {
public:
    static constexpr const char* s_className = "TestNotRegistered";
};

class ArchiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This runs before each test, so registering the same classes again in one process has to
        // be harmless.
        registerRuntimeClasses();
        registerClass<TestNode>();
        registerClass<TestLeaf>();
    }
    // root { a, b, leaf }: b is shared by root's list and a's buddy link, and every child
    // links back to root (a cycle through parent links).
    Ref<TestNode> buildGraph()
    {
        auto root = make<TestNode>("root");
        auto a = make<TestNode>("a");
        auto b = make<TestNode>("b");
        auto leaf = make<TestLeaf>();
        leaf->m_name = "leaf";
        // Without a length the text ends at the zero, so "extra" is what the round-trip test
        // expects. The root's name below passes its length and keeps the zero inside.
        leaf->m_extra = "extra\0text";
        root->addChild(a);
        root->addChild(b);
        root->addChild(leaf);
        a->m_buddy = b;
        a->m_count = -7;
        a->m_cache = 77;
        a->m_stamp->setTime(1'700'000'000'123);
        // The smallest 64-bit value, which would not survive if the field were narrowed on the
        // way.
        a->m_big = INT64_MIN;
        b->m_flag = true;
        root->m_name = String("r\0ot", 4);
        return root;
    }
    std::vector<std::uint8_t> save(Object* root)
    {
        Archive ar("graph");
        ar.writeObject(root);
        return ar.takeBytes();
    }
};

TEST_F(ArchiveTest, GraphComesBackEqualWithSharingAndCyclesKept)
{
    // The graph is a temporary that is gone after this line, so what is checked below can come
    // only from the bytes.
    auto bytes = save(buildGraph().get());
    Archive in("graph", bytes);
    auto root = ref_cast<TestNode>(in.readObject("TestNode"));
    ASSERT_TRUE(root);
    // The reader must use up exactly what the writer produced.
    EXPECT_EQ(in.remaining(), 0u);

    EXPECT_EQ(root->m_name, String("r\0ot", 4));
    // An assertion, because the child accesses below need all three entries.
    ASSERT_EQ(root->m_children->size(), 3);
    TestNode* a = root->child(0);
    TestNode* b = root->child(1);
    EXPECT_EQ(a->m_name, "a");
    EXPECT_EQ(a->m_count, -7);
    EXPECT_EQ(a->m_stamp->getTime(), 1'700'000'000'123);
    EXPECT_EQ(a->m_big, INT64_MIN);
    EXPECT_TRUE(b->m_flag);
    // Compares addresses, since an equal copy of b would be wrong here.
    EXPECT_EQ(a->m_buddy.get(), b) << "the shared child is one object";
    EXPECT_EQ(a->m_parent.get(), root.get());
    EXPECT_EQ(b->m_parent.get(), root.get()) << "the parent cycle is closed again";
    EXPECT_EQ(root->m_parent.get(), nullptr);

    // The list is declared as holding TestNode, yet the entry must come back as the subclass it
    // was saved as.
    auto* leaf = dynamic_cast<TestLeaf*>(root->child(2));
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->m_extra, "extra");
    EXPECT_EQ(leaf->m_parent.get(), root.get());
}

TEST_F(ArchiveTest, TransientFieldsAreNotWritten)
{
    auto withCache = buildGraph();
    auto bytes = save(withCache.get());
    // Changes only the transient value; if it were written, the second save would differ.
    withCache->child(0)->m_cache = 123456;
    EXPECT_EQ(save(withCache.get()), bytes);

    Archive in("graph", bytes);
    auto root = ref_cast<TestNode>(in.readObject("TestNode"));
    // Neither the 77 from buildGraph nor the later change may appear.
    EXPECT_EQ(root->child(0)->m_cache, -1);
}

TEST_F(ArchiveTest, ParentLinksToObjectsNobodyHoldsReadAsNone)
{
    // Saving a child writes its parent too; after loading only the child is held.
    auto root = make<TestNode>("root");
    auto child = make<TestNode>("child");
    root->addChild(child);
    // Starts from the child, so root gets into the archive only through the child's parent link.
    auto bytes = save(child.get());
    Archive in("child", bytes);
    Ref<Object> loaded = in.readObject("TestNode");
    auto node = ref_cast<TestNode>(loaded);
    // m_parent does not hold the parent; it is looked at while `in` is still in scope.
    ASSERT_TRUE(node->m_parent);
    EXPECT_EQ(node->m_parent->m_name, "root");
}

TEST_F(ArchiveTest, EveryTruncationFailsCleanly)
{
    const auto good = save(buildGraph().get());
    // Tries each proper prefix, from no bytes to one byte short. The full archive is left out
    // because it loads.
    for (std::size_t n = 0; n < good.size(); ++n) {
        SCOPED_TRACE(n);
        std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_THROW(
            {
                Archive in("cut", cut);
                in.readObject("TestNode");
            },
            ArchiveException);
    }
}

TEST_F(ArchiveTest, ChangedBytesLoadOrFailCleanly)
{
    const auto good = save(buildGraph().get());
    // A fixed seed gives the same changes on each run, so a failure can be repeated.
    std::mt19937 rng(20261214);
    int failures = 0;
    for (int round = 0; round < 4000; ++round) {
        auto bad = good;
        // One to three bytes, in turn. A random byte may equal the old one, so a round can leave
        // the archive unchanged.
        const int changes = 1 + round % 3;
        for (int i = 0; i < changes; ++i)
            bad[rng() % bad.size()] = static_cast<std::uint8_t>(rng());
        // A load that succeeds is fine too, as a changed byte may only alter a letter or a number.
        // Another kind of exception is not caught and fails the test.
        try {
            Archive in("changed", bad);
            in.readObject("TestNode");
        } catch (const ArchiveException&) {
            ++failures;
        }
    }
    // A lower bound of a quarter of the rounds, so the test notices if the reader stops detecting
    // damage.
    EXPECT_GT(failures, 1000);
}

TEST_F(ArchiveTest, RejectsWhatItDidNotExpect)
{
    // The bytes come from a function, so each archive is built inside the loop under its own
    // trace. The message is the part of the error text that must appear.
    struct Case {
        const char* name;
        std::function<std::vector<std::uint8_t>()> bytes;
        const char* className;
        const char* message;
    };
    const auto string = [&] { return save(make<ObjectString>("x").get()); };
    const Case cases[] = {
        {"Foreign", [] { return std::vector<std::uint8_t>{'P', 'K', 3, 4, 0, 0, 0, 0}; }, "Object",
         "not an object archive"},
        {"Empty", [] { return std::vector<std::uint8_t>{}; }, "Object", "too short"},
        {"NewerVersion", [&] { auto b = string(); b[6] = 99; return b; }, "Object", "version 99"},
        {"UnregisteredClass", [&] { return save(make<NotRegistered>().get()); }, "Object",
         "unknown class TestNotRegistered"},
        {"WrongKind", string, "TestNode", "object of class ObjectString where TestNode was expected"},
        {"HugeCount",
         [&] {
             auto v = make<VectorObject>();
             auto b = save(v.get());
             // An empty vector's archive ends with its four-byte count. Setting all four bytes to
             // 0xff claims 4294967295 entries, which must be refused.
             b.erase(b.end() - 4, b.end());
             for (int i = 0; i < 4; ++i)
                 b.push_back(0xff);
             return b;
         },
         "Object", "count 4294967295"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = c.bytes();
        try {
            Archive in(c.name, bytes);
            in.readObject(c.className);
            // Reached only when no exception came, so a silent load counts as a failure.
            ADD_FAILURE() << "loaded";
        } catch (const ArchiveException& e) {
            EXPECT_THAT(e.getMessage().str(), HasSubstr(c.message));
        }
    }
}

TEST_F(ArchiveTest, HeldCyclesAreRefusedSoNoLoadCanLeak)
{
    auto a = make<TestNode>("a");
    auto b = make<TestNode>("b");
    a->m_buddy = b;
    // Both links hold their target, unlike the parent links, so a loaded copy of this pair would
    // never be freed.
    b->m_buddy = a;
    const auto bytes = save(a.get());
    // Opens the cycle in the test's own objects, which would otherwise leak; the bytes were taken
    // before.
    b->m_buddy.reset();
    try {
        Archive in("cycle", bytes);
        in.readObject();
        ADD_FAILURE() << "loaded";
    } catch (const ArchiveException& e) {
        EXPECT_THAT(e.getMessage().str(), HasSubstr("(a cycle)"));
    }
}

TEST_F(ArchiveTest, NestingIsBounded)
{
    auto top = make<TestNode>("0");
    TestNode* at = top.get();
    // A chain of twenty nodes, "0" to "19", each held by the one before, so reading the first
    // nests through the rest.
    for (int i = 1; i < 20; ++i) {
        at->m_buddy = make<TestNode>(String::valueOf(i));
        at = at->m_buddy.get();
    }
    const auto bytes = save(top.get());
    Archive in("deep", bytes);
    // Has to be set before the read. Ten is well under the chain's twenty levels, so the limit is
    // sure to be hit.
    in.setMaxDepth(10);
    try {
        in.readObject();
        ADD_FAILURE() << "loaded";
    } catch (const ArchiveException& e) {
        EXPECT_THAT(e.getMessage().str(), HasSubstr("nested deeper than 10"));
    }
}

TEST_F(ArchiveTest, SavesAndLoadsFilesAndContainers)
{
    testing::TempDir dir;
    // An unusual bucket count, checked after loading to show that the table's size is stored along
    // with its entries.
    auto table = make<HashTableString>(17);
    table->put("one", make<ObjectPropInt>("n", 1));
    table->put("two", make<ObjectString>("zwei"));
    auto holder = make<ObjectItem>("holder");
    holder->addProperty(table);
    auto strings = make<VectorString>();
    strings->add("a");
    // An empty string has to come back as an entry of its own and not be dropped.
    strings->add("");
    holder->addProperty(strings);
    holder->addProperty(make<ObjectBinary>(std::vector<std::uint8_t>{0, 1, 2}));

    const String file = dir.path("holder.src");
    holder->saveObject(file);
    auto loaded = ref_cast<ObjectItem>(DataObject::loadObject(file, "ObjectItem"));
    ASSERT_TRUE(loaded);
    auto props = loaded->getProperties();
    ASSERT_EQ(props->size(), 3);
    auto* t = props->getAs<HashTableString>(0);
    EXPECT_EQ(t->getBucketCount(), 17);
    EXPECT_EQ(t->get("one")->toString(), "n = 1");
    EXPECT_EQ(t->get("two")->toString(), "zwei");
    EXPECT_EQ(props->getAs<VectorString>(1)->get(1), "");
    EXPECT_EQ(props->getAs<ObjectBinary>(2)->getBytes().size(), 3u);

    // A file that cannot be found and a file with the wrong content must raise different
    // exceptions.
    EXPECT_THROW(DataObject::loadObject(dir.path("missing.src")), IOException);
    dir.write("junk.src", "not an archive at all");
    EXPECT_THROW(DataObject::loadObject(dir.path("junk.src")), ArchiveException);
}

TEST_F(ArchiveTest, FieldListsDescribeTheClassChain)
{
    auto fields = TestLeaf::staticClass().getAllFields();
    // All nine come from TestNode, the transient one included. TestLeaf declares none, because it
    // writes m_extra in serialize, and so its own count below is 0.
    ASSERT_EQ(fields.size(), 9u);
    EXPECT_EQ(fields[0]->getName(), "m_name");
    EXPECT_EQ(fields[0]->getLength(), 64);
    EXPECT_EQ(fields[0]->getType()->getName(), "String");
    EXPECT_EQ(fields[2]->getFlags() & kFieldParent, kFieldParent);
    EXPECT_TRUE(fields[5]->isTransient());
    EXPECT_EQ(TestLeaf::staticClass().getFields().getFieldCount(), 0);
    // The lookup reaches up to the base class and returns the same descriptor that the full list
    // holds.
    EXPECT_EQ(TestLeaf::staticClass().findField("m_buddy"), fields[4]);

    auto node = make<TestNode>("n");
    node->m_count = 5;
    // Reads the member of a live object through its descriptor, with no archive involved.
    EXPECT_EQ(fields[1]->getAccess()->toText(node.get()), "5");
}

} // namespace
} // namespace olv
