/*
 * Checks how raw x86 bytes become instruction objects: which class createInstruction picks, how
 * long the instruction is, what condition a jump carries and how the object prints. The decoding
 * cases hand a small byte buffer and an offset to createInstruction and compare the result. The
 * last case goes through the runtime's class registry instead, so it has to register the native
 * classes before it looks up a name.
 */
#include "native/NativeClasses.h"
#include "native/X86Instructions.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/Throwable.h"

#include <gtest/gtest.h>

#include <vector>

namespace olv::native::x86 {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(X86Instructions, ConditionalJumpsCarryTheirCondition)
{
    // The condition is the low four bits of the opcode: 0x74 gives 4, the two-byte 0x0F 0x8C gives
    // 12 and 0x7F gives 15. 0xE3 tests the count register, not the flags, and takes 16, one past
    // that range.
    const struct {
        Bytes bytes;
        int condition;
    } cases[] = {{{0x74, 0x05}, 4}, {{0xE3, 0x05}, 16}, {{0x0F, 0x8C, 1, 2, 3, 4}, 12}, {{0x7F, 0x00}, 15}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        auto instruction = createInstruction(c.bytes, 0);
        auto conditional = ref_cast<If>(instruction);
        // ASSERT ends the test on a failed cast, before the null result is used on the next line.
        ASSERT_TRUE(conditional);
        EXPECT_EQ(conditional->getCondition(), c.condition);
    }
}

TEST(X86Instructions, PicksTheClassOfTheRow)
{
    const struct {
        Bytes bytes;
        ClassHelper* cls;
    } cases[] = {
        {{0xE2, 0x05}, &Instruction::staticClass()}, // LOOP is no Loop
        {{0x0F, 0x0B}, &Instruction::staticClass()}, // undecodable
        {{0x50}, &Push::staticClass()},
        {{0xF7, 0xE1}, &MulDiv::staticClass()},
        {{0x85, 0xC0}, &Compare::staticClass()},
        {{0x8D, 0x45, 0xFC}, &GetAddress::staticClass()},
        {{0xF3}, &StringRepeat::staticClass()},
        {{0xD9, 0xE8}, &FPLoadConstant::staticClass()},
        {{0x0F, 0x94, 0xC0}, &FlagsToAL::staticClass()},
        {{0xC3}, &Return::staticClass()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        // Class records are compared by address, so the exact class is required and a subclass
        // would fail.
        EXPECT_EQ(createInstruction(c.bytes, 0)->getClass(), c.cls);
    }
}

TEST(X86Instructions, ClassesFormTheirTree)
{
    // Three instructions share the buffer: F7 E1 starts at 0, 85 C0 at 2 and 40 at 4.
    const Bytes code = {0xF7, 0xE1, 0x85, 0xC0, 0x40};
    auto mul = createInstruction(code, 0);
    auto test = createInstruction(code, 2);
    auto inc = createInstruction(code, 4);
    EXPECT_TRUE(mul->isKindOf(&BinaryOp::staticClass()));
    EXPECT_TRUE(mul->isKindOf(&Arithmetic::staticClass()));
    EXPECT_TRUE(test->isKindOf(&BinaryOp::staticClass()));
    EXPECT_FALSE(inc->isKindOf(&BinaryOp::staticClass()));
    EXPECT_TRUE(inc->isKindOf(&UnaryOp::staticClass()));
    EXPECT_TRUE(Loop::staticClass().isKindOf(&If::staticClass()));
    EXPECT_TRUE(MoveSystem::staticClass().isKindOf(&DataTransfer::staticClass()));
}

TEST(X86Instructions, MeasuresTheirBytes)
{
    // At 2 stand an opcode, two addressing bytes and a four-byte displacement, 7 in all. At 9 the
    // byte 0x80 asks for another four-byte displacement, but only 12 - 9 = 3 bytes are left.
    const Bytes code = {0x0F, 0x0B, 0x8B, 0x04, 0x85, 0, 0, 0, 0, 0x8B, 0x80, 0x00};
    EXPECT_EQ(createInstruction(code, 0)->getLength(), 2);
    EXPECT_EQ(createInstruction(code, 2)->getLength(), 7);
    // Cut off by the end of the buffer: as long as what is left.
    auto cut = createInstruction(code, 9);
    EXPECT_EQ(cut->getLength(), 3);
    EXPECT_EQ(cut->getClass(), &Instruction::staticClass());
    EXPECT_EQ(cut->toString(), "0x0009    Truncated 0x8b");
}

TEST(X86Instructions, PrintAddressAndLine)
{
    // One byte longer than the highest offset used, 0x12345, which must still lie inside the code.
    std::vector<std::uint8_t> code(0x12346, 0x90);
    // The line is padded to column 32 of the whole text, address included.
    EXPECT_EQ(createInstruction(code, 0x1000)->toString(), "0x1000    NOP" + String(19, ' '));
    EXPECT_EQ(createInstruction(code, 0x10)->toString(), "0x0010    NOP" + String(19, ' '));
    // A fifth address digit takes one blank from the padding: 7 + 4 + 3 + 18 is still 32.
    EXPECT_EQ(createInstruction(code, 0x12345)->toString(), "0x12345    NOP" + String(18, ' '));
    // 0xFC is a signed displacement, so it prints as -4. The text is 34 characters long, already
    // past column 32, and gets no padding.
    const Bytes mov = {0x8B, 0x45, 0xFC};
    EXPECT_EQ(createInstruction(mov, 0)->toString(), "0x0000    MOV       EAX,SS:[EBP-4]");
}

TEST(X86Instructions, RejectOffsetsOutsideTheCode)
{
    const Bytes code = {0x90};
    EXPECT_THROW(createInstruction(code, 1), IndexOutOfBoundsException);
    EXPECT_THROW(createInstruction(code, -1), IndexOutOfBoundsException);
    EXPECT_THROW(createInstruction({}, 0), IndexOutOfBoundsException);
    // An instruction that was never given code has no bytes and prints as cut off.
    auto empty = make<Instruction>();
    EXPECT_EQ(empty->getLength(), 0);
}

TEST(X86Instructions, RegisterUnderQualifiedNames)
{
    // The second call shows that registering again leaves the lookups below working.
    registerNativeClasses();
    registerNativeClasses();
    auto created = globalRuntime().createObject("IntelVM::If");
    ASSERT_TRUE(created);
    EXPECT_EQ(created->getClass(), &If::staticClass());
    EXPECT_EQ(ref_cast<If>(created)->getCondition(), 0);
    ClassHelper* fp = globalRuntime().findClass("IntelVM::FPArithmetic");
    ASSERT_NE(fp, nullptr);
    EXPECT_EQ(fp->getBaseClassName(), "IntelVM::FP");
    EXPECT_EQ(globalRuntime().findClass("IntelVM::Instruction")->getBaseClassName(), "DataObject");
}

} // namespace
} // namespace olv::native::x86
