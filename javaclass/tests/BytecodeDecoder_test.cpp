// Decoding method code into instruction objects, their texts, and the jump-target set.
#include "javaclass/BytecodeDecoder.h"
#include "javaclass/JavaClassClasses.h"
#include "javaclass/JavaInstructionSet.h"

#include "platform/runtime/ObjectProps.h"
#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/Values.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace olv::javaclass {
namespace {

using Bytes = std::vector<std::uint8_t>;
using ::testing::ElementsAre;

// Decodes byte arrays against a small pool. The raw Instruction pointers from decode are kept
// alive by m_result, so they last until the next decode or until m_result is cleared.
class BytecodeDecoder : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        registerRuntimeClasses();
        registerJavaClassClasses();
    }

    // A pool of three entries: index 1 "java/lang/Object.<init>", 2 an integer, 3 a text.
    void SetUp() override
    {
        m_pool->add(make<ObjectString>("java/lang/Object.<init>"));
        m_pool->add(make<Integer>(42));
        m_pool->add(make<ObjectString>("last"));
    }

    std::vector<Instruction*> decode(const Bytes& code)
    {
        m_decoder = olv::javaclass::BytecodeDecoder(m_pool);
        m_result = m_decoder.decodeAll(code.data(), static_cast<int>(code.size()));
        std::vector<Instruction*> out;
        // dynamic_cast leaves a null in the list for an object that is no Instruction, so the
        // sizes the tests check still count it.
        for (const Ref<Object>& o : *m_result)
            out.push_back(dynamic_cast<Instruction*>(o.get()));
        return out;
    }
    static std::vector<std::string> texts(const std::vector<Instruction*>& list)
    {
        std::vector<std::string> out;
        for (const Instruction* i : list)
            out.push_back(i->toString().str());
        return out;
    }
    // Holds the targets of the latest decode, since decode replaces the whole decoder.
    std::vector<int> targets() const { return m_decoder.getJumpTargets().values(); }

    Ref<VectorObject> m_pool = make<VectorObject>();
    olv::javaclass::BytecodeDecoder m_decoder;
    Ref<VectorObject> m_result;
};

TEST_F(BytecodeDecoder, ConstructorCall)
{
    const auto list = decode({0x2a, 0xb7, 0x00, 0x01, 0xb1});
    ASSERT_EQ(list.size(), 3u);
    const Object& load = *list[0];
    EXPECT_EQ(typeid(load), typeid(Instruction));
    auto* call = dynamic_cast<ObjectInst*>(list[1]);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->getValue(), 1);
    // Pool indexes start at 1 while the vector starts at 0, so operand #1 is element 0 of m_pool.
    EXPECT_EQ(call->getObject(), m_pool->get(0));
    EXPECT_THAT(texts(list),
                ElementsAre("0    aload_0", "1    invokespecial java/lang/Object.<init>  #1", "4    return"));
    EXPECT_TRUE(targets().empty());
}

TEST_F(BytecodeDecoder, BranchTargets)
{
    // 0..9 nops, goto -10 at 10; then an ifeq +7 at offset 3 of the second run.
    Bytes loop(10, 0x00);
    // 0xfff6 is -10, counted from the goto's own offset: 10 - 10 = 0. The ifeq below gives 3 + 7 =
    // 10.
    loop.insert(loop.end(), {0xa7, 0xff, 0xf6});
    decode(loop);
    EXPECT_THAT(targets(), ElementsAre(0));
    decode({0, 0, 0, 0x99, 0x00, 0x07, 0, 0, 0, 0, 0xb1});
    EXPECT_THAT(targets(), ElementsAre(10));
}

TEST_F(BytecodeDecoder, LookupSwitchKeepsItsPairs)
{
    // nop; lookupswitch at 1, padded to 4: default 27, two pairs; then return at 28.
    const Bytes code = {0x00, 0xab, 0, 0, 0, 0,    0,    27,   0,    0,    0,    2,    0,    0,   0,
                        1,    0,    0, 0, 3, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xb1};
    Ref<LookupSwitch> lookup;
    {
        const auto list = decode(code);
        ASSERT_EQ(list.size(), 3u);
        EXPECT_EQ(list[2]->getPc(), 28);
        lookup = Ref<LookupSwitch>(dynamic_cast<LookupSwitch*>(list[1]));
        // Drops the decoded list, so the pairs are read from a switch held by lookup alone.
        m_result = nullptr;
    }
    ASSERT_NE(lookup, nullptr);
    EXPECT_EQ(lookup->toString(), "1    lookupswitch 27 2");
    // Offsets count from the switch at 1: 1 + 3 = 4, 1 - 1 = 0 and the default 1 + 27 = 28, which
    // are the targets below.
    EXPECT_THAT(lookup->getPairs(), ElementsAre(std::pair{1, 3}, std::pair{-1, -1}));
    // Pair targets in pair order, then the default; the set ends up ascending.
    EXPECT_THAT(targets(), ElementsAre(0, 4, 28));
}

// The jump offsets are kept for the decompiler's cases, and their targets collected.
TEST_F(BytecodeDecoder, TableSwitchKeepsItsOffsets)
{
    // At offset 0 three padding bytes follow the opcode, then default 28, low 0, high 2 and three
    // offsets: 4 + 12 + 12 = 28 bytes, where the return sits.
    const Bytes code = {0xaa, 0, 0, 0, 0,  0, 0, 28, 0,  0, 0, 0, 0,  0,   0,
                        2,    0, 0, 0, 28, 0, 0, 0,  28, 0, 0, 0, 28, 0xb1};
    const auto list = decode(code);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->toString(), "0    tableswitch 28 0 2");
    EXPECT_EQ(list[1]->getPc(), 28);
    EXPECT_THAT(static_cast<TableSwitch*>(list[0])->getOffsets(), ElementsAre(28, 28, 28));
    // The default and the three cases all lead to 28, and the set keeps it once.
    EXPECT_THAT(targets(), ElementsAre(28));
}

TEST_F(BytecodeDecoder, ConstantsAndPoolIndexes)
{
    // ldc 3, ldc_w 3, ldc2_w 2, ldc_w 0, ldc_w 4, getstatic 4
    const auto list = decode({0x12, 3, 0x13, 0, 3, 0x14, 0, 2, 0x13, 0, 0, 0x13, 0, 4, 0xb2, 0, 4});
    ASSERT_EQ(list.size(), 6u);
    // Indexes 0 and 4 lie outside the three entries, so the object's place in the text is empty
    // and only the index is shown; decoding goes on.
    EXPECT_THAT(texts(list),
                ElementsAre("0    ldc last  Const#3", "2    ldc_w last  Const#3", "5    ldc2_w 42  Const#2",
                            "8    ldc_w  Const#0", "11   ldc_w  Const#4", "14   getstatic  #4"));
    EXPECT_TRUE(list[0]->isKindOf(&classOf<Constant>()));
    EXPECT_FALSE(list[5]->isKindOf(&classOf<Constant>()));
}

// The forms whose operands the table does not describe by size alone.
TEST_F(BytecodeDecoder, WideRetGotoWAndInvokedynamic)
{
    const Bytes code = {
        0xc4, 0x84, 0x01, 0x2c, 0xfc, 0x18, // 0 wide iinc 300, -1000
        0xc4, 0x15, 0x01, 0x00,             // 6 wide iload 256
        0xa9, 0x05,                         // 10 ret 5
        0xc8, 0xff, 0xff, 0xff, 0xf4,       // 12 goto_w -12
        0xba, 0x00, 0x02, 0x00, 0x00,       // 17 invokedynamic #2
        0xc5, 0x00, 0x02, 0x03,             // 22 multianewarray #2, 3
        0xb1,                               // 26 return
    };
    const auto list = decode(code);
    // wide is folded into the instruction it widens: no entry of its own, the pc of the prefix,
    // and two-byte operands. 0x012c is 300 and 0xfc18 is -1000; the next pc is 6.
    EXPECT_THAT(texts(list),
                ElementsAre("0    iinc -1000 _300", "6    iload _256", "10   ret _5", "12   goto_w -12",
                            "17   invokedynamic 42  #2", "22   multianewarray 42  #2, 3", "26   return"));
    auto* array = dynamic_cast<MultiNewArray*>(list[5]);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->getObject(), m_pool->get(1)) << "the class, as anewarray keeps it";
    EXPECT_EQ(array->getDimensions(), 3);
    auto* inc = dynamic_cast<Inc*>(list[0]);
    ASSERT_NE(inc, nullptr);
    EXPECT_EQ(inc->getIndex(), 300);
    EXPECT_EQ(inc->getIncrement(), -1000);
    // 12 - 12 = 0: the target is absolute, while the text shows the offset.
    EXPECT_EQ(dynamic_cast<Branch*>(list[3])->getTarget(), 0);
}

TEST_F(BytecodeDecoder, OpcodeWithoutTypeEndsDecoding)
{
    try {
        // 0xca is 202, one past the last opcode with a type; the two nops before it put it at
        // offset 2.
        decode({0x00, 0x00, 0xca});
        FAIL() << "no error";
    } catch (const EFormat& e) {
        EXPECT_THAT(e.getMessage().str(), ::testing::HasSubstr("opcode 202 at offset 2"));
    }
}

TEST_F(BytecodeDecoder, InstructionTexts)
{
    auto at = [](int pc, int opcode) {
        auto i = make<Instruction>();
        i->setPc(pc);
        i->setType(getInstructionType(opcode));
        return i;
    };
    // The pc is padded to five columns; longer ones are not cut, so 12345 and 123456 run straight
    // into the name.
    EXPECT_EQ(at(7, 0x1b)->toString(), "7    iload_1");
    EXPECT_EQ(at(12345, 0x00)->toString(), "12345nop");
    EXPECT_EQ(at(123456, 0x00)->toString(), "123456nop");

    // Branch offsets and iinc constants read as signed, the bipush and sipush operands as
    // unsigned: 0xfffb is -5 in ifeq and 65531 in sipush.
    const auto list = decode({0x10, 0xff, 0x99, 0xff, 0xfb, 0x11, 0xff, 0xfb, 0x15, 0x04, 0x84, 0x02, 0xff});
    EXPECT_THAT(texts(list), ElementsAre("0    bipush 255", "2    ifeq -5", "5    sipush 65531",
                                         "8    iload _4", "10   iinc -1 _2"));
    // An index outside the pool shows no object.
    EXPECT_EQ(texts(decode({0xb6, 0x01, 0x00}))[0], "0    invokevirtual  #256");
}

TEST_F(BytecodeDecoder, IntArrayKeepsAnAscendingSet)
{
    IntArray a;
    // A miss answers the complement of the insertion point: ~0 = -1 when empty, ~3 = -4 for 25,
    // between 20 at index 2 and 30 at 3, and ~5 past the end.
    EXPECT_EQ(a.binarySearch(5), -1);
    // 10 comes twice but is kept once.
    for (int v : {30, 10, 20, 10, 40, 0})
        a.addSorted(v);
    EXPECT_THAT(a.values(), ElementsAre(0, 10, 20, 30, 40));
    EXPECT_EQ(a.binarySearch(20), 2);
    EXPECT_EQ(a.binarySearch(25), ~3);
    EXPECT_EQ(a.binarySearch(50), ~5);
}

} // namespace
} // namespace olv::javaclass
