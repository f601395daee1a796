// The class-file viewer: the record tree of a class file, the constant pool skipped by the
// true sizes of its entries, and the answers for files that are not class files.
#include "javaclass/JavaClassClasses.h"
#include "javaclass/ViewerCLASS.h"
#include "javaclass/tests/ClassFileBytes.h"
#include "javaclass/tests/ClassFileTree.h"

#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/Streams.h"

#include <gtest/gtest.h>

namespace olv::javaclass {
namespace {

using testing::Bytes;
using testing::ClassFileBytes;
using testing::ClassFileTree;

// Feeds class files held in memory to the viewer and checks the record tree it returns, mostly
// read back through ClassFileTree. Each test gets a fixture of its own with a new viewer, while
// several calls of view() within one test reuse that viewer, which is how the tests see what a
// later parse does to an earlier result. The source has to be set before each parse. Where a whole
// file is expected to be read, the viewer's position is compared with the size.
class ClassFileViewer : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        registerRuntimeClasses();
        registerJavaClassClasses();
    }

    // A null answer from the viewer passes through as null, so the tests for files without the
    // magic can compare the result directly.
    Ref<ObjectByteArray> view(const Bytes& bytes, const char* name = "Sample.class")
    {
        m_viewer->setSource(make<MemoryInputStream>(bytes).get());
        return ref_cast<ObjectByteArray>(m_viewer->parse(name));
    }

    Ref<ViewerCLASS> m_viewer = make<ViewerCLASS>();
};

TEST_F(ClassFileViewer, IsCreatedByClassName)
{
    Ref<Object> viewer = globalRuntime().createObject("ViewerCLASS");
    ASSERT_NE(viewer, nullptr);
    // The object is asked by class name, which checks the registered ancestry and not just the C++
    // one.
    EXPECT_TRUE(viewer->isKindOf("ParserByteArray"));
    auto* parser = dynamic_cast<ViewerCLASS*>(viewer.get());
    EXPECT_TRUE(parser->isBigEndian());
    EXPECT_NE(globalRuntime().createObject("ParserCLASS"), nullptr);
}

TEST_F(ClassFileViewer, ShowsHeaderPoolAndClass)
{
    Ref<ObjectByteArray> tree = view(testing::sampleClass());
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->getName(), "Sample.class");
    ClassFileTree file(*tree);
    // The comparison also needs the dword to be read as unsigned: a sign-extended magic would be a
    // negative 64-bit value.
    EXPECT_EQ(testing::valueOf(*tree, "magic"), 0xCAFEBABE);
    EXPECT_EQ(testing::valueOf(*tree, "major_version"), 52);
    // If slot 1 is not a Utf8, index 0 is asked for, which gives the empty text, so the comparison
    // fails either way.
    EXPECT_EQ(file.utf8(file.tag(1) == 1 ? 1 : 0), "demo/Sample");
    EXPECT_EQ(file.tag(7), 5);         // the long
    EXPECT_EQ(file.entry(8), nullptr); // its second slot
    EXPECT_EQ(file.tag(9), 6);         // the double
    // The name is two steps away: this_class points at a Class entry, and the name_index of that
    // entry points at the Utf8 with the text.
    const int self = static_cast<int>(testing::valueOf(file.classHeader(), "this_class"));
    EXPECT_EQ(file.utf8(static_cast<int>(testing::valueOf(*file.entry(self), "name_index"))), "demo/Sample");
    ASSERT_EQ(file.interfaces().size(), 1u);
    ASSERT_EQ(file.fields().size(), 1u);
    EXPECT_EQ(file.fields()[0].name, "COUNT");
    EXPECT_EQ(file.fields()[0].attributes[0].name, "ConstantValue");
    ASSERT_EQ(file.methods().size(), 1u);
    EXPECT_EQ(file.methods()[0].name, "run");
    EXPECT_EQ(testing::codeOf(file.methods()[0].attributes[0].data).size(), 61u);
    ASSERT_EQ(file.attributes().size(), 1u);
    EXPECT_EQ(file.attributes()[0].name, "SourceFile");
    // Ending exactly at the end shows that nothing was skipped or read twice, which the single
    // values above would not prove.
    EXPECT_EQ(m_viewer->getPosition(), m_viewer->getSize());
    EXPECT_EQ(m_viewer->getResult(), tree.get());
}

// The later constant tags (method handles, call sites) are stepped over by their own sizes,
// so the class behind them still reads right.
TEST_F(ClassFileViewer, ReadsThePoolOfLambdasAndConcatenation)
{
    ClassFileBytes c;
    // The six entries are added first so that they take slots 1 to 6 in the order of their tags,
    // 15 to 20; the loop below relies on tag = 14 + index.
    c.raw({15, 6, 0, 1}); // MethodHandle
    c.ref(16, 1);         // MethodType
    c.pair(17, 0, 1);     // Dynamic
    c.pair(18, 0, 1);     // InvokeDynamic
    c.ref(19, 1);         // Module
    c.ref(20, 1);         // Package
    // Added behind the six entries, so one wrong step over any of them would misread this name and
    // the class header after it.
    const int self = c.classRef("Lambda");
    c.setClass(0x21, self, 0);
    Ref<ObjectByteArray> tree = view(c.build());
    ASSERT_NE(tree, nullptr);
    ClassFileTree file(*tree);
    for (int index = 1; index <= 6; ++index)
        EXPECT_EQ(file.tag(index), 14 + index);
    EXPECT_EQ(testing::valueOf(file.classHeader(), "this_class"), self);
    EXPECT_EQ(testing::valueOf(file.classHeader(), "super_class"), 0);
}

TEST_F(ClassFileViewer, EmptyPoolReadsClassBehindTheHeader)
{
    ClassFileBytes c;
    c.setClass(0x0601, 0, 0);
    const Bytes bytes = c.build();
    Ref<ObjectByteArray> tree = view(bytes);
    ASSERT_NE(tree, nullptr);
    // An empty pool has count 1, not 0, because the count includes the unused slot 0.
    EXPECT_EQ(testing::valueOf(*tree, "constant_pool_count"), 1);
    EXPECT_TRUE(testing::vectorOf(*tree, "constants").isEmpty());
    EXPECT_EQ(testing::valueOf(testing::vectorOf(*tree, "class_header"), "access_flags"), 0x0601);
    EXPECT_EQ(m_viewer->getPosition(), static_cast<int>(bytes.size()));
}

TEST_F(ClassFileViewer, LongInLastSlotEndsThePool)
{
    ClassFileBytes c;
    c.longConstant(-2);
    const Bytes bytes = c.build();
    // Byte 9 is the low byte of the big-endian count at offset 8. This checks the test data first:
    // with another count the case of a long in the last slot would not be tested.
    ASSERT_EQ(bytes[9], 3); // count 3: slot 1 and its second half
    Ref<ObjectByteArray> tree = view(bytes);
    ASSERT_NE(tree, nullptr);
    // One node for two slots: the reader must stop when the long has used up the count and not
    // look for an entry in slot 2.
    EXPECT_EQ(testing::vectorOf(*tree, "constants").size(), 1);
    EXPECT_EQ(m_viewer->getPosition(), static_cast<int>(bytes.size()));
}

TEST_F(ClassFileViewer, LongUtf8IsReadWhole)
{
    ClassFileBytes c;
    // The length is above 32767, so it comes through only when read as unsigned.
    c.utf8(std::string(40000, 'q'));
    Ref<ObjectByteArray> tree = view(c.build());
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(ClassFileTree(*tree).utf8(1).length(), 40000);
}

TEST_F(ClassFileViewer, AnswersNoneWithoutTheMagic)
{
    Ref<ObjectByteArray> first = view(testing::sampleClass());
    ASSERT_NE(first, nullptr);
    Bytes notClass = testing::sampleClass();
    // Only the last byte of the magic changes, BE to BF, so a check of fewer than four bytes would
    // let this file pass.
    notClass[3] = 0xBF;
    EXPECT_EQ(view(notClass), nullptr);
    // Files shorter than the magic, down to an empty one, must give null as well and not an
    // exception.
    EXPECT_EQ(view({0xCA, 0xFE}), nullptr);
    EXPECT_EQ(view({}), nullptr);
    // The three refused files leave the earlier result in place, so getResult() alone does not
    // tell whether the last parse succeeded.
    EXPECT_EQ(m_viewer->getResult(), first.get());
}

TEST_F(ClassFileViewer, SecondParseReplacesTheTree)
{
    Ref<ObjectByteArray> first = view(testing::sampleClass(), "First.class");
    Ref<ObjectByteArray> second = view(testing::sampleClass(), "Second.class");
    ASSERT_NE(second, nullptr);
    // Both references are still held here, so the addresses can't match through reuse of freed
    // memory.
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(m_viewer->getResult()->getName(), "Second.class");
}

// The tree holds the source, so it outlives the viewer and the caller's reference.
TEST_F(ClassFileViewer, TreeKeepsItsBytes)
{
    Ref<ObjectByteArray> tree;
    {
        // The viewer and the test's references to the stream are gone at the end of this block;
        // only the tree is carried out.
        auto viewer = make<ViewerCLASS>();
        viewer->setSource(make<MemoryInputStream>(testing::sampleClass()).get());
        tree = ref_cast<ObjectByteArray>(viewer->parse("Held.class"));
    }
    ASSERT_NE(tree, nullptr);
    // Getting the name walks the members and the pool text, so it uses the tree's contents after
    // the viewer is destroyed.
    EXPECT_EQ(ClassFileTree(*tree).methods()[0].name, "run");
}

} // namespace
} // namespace olv::javaclass
