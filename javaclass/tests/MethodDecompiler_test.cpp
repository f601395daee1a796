// The bytecode decompiler over short instruction sequences: each case decodes code bytes
// against a small pool and compares the statement tree, one line per statement as the model
// writes it, nested blocks indented.
#include "javaclass/tests/DecompiledTree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace olv::javaclass {
namespace {

using testing::Bytes;
using testing::DecompilerBench;

struct Case {
    const char* name;
    testing::MethodShape shape;
    Bytes code;
    std::vector<std::string> expected;
};

// GoogleTest finds this overload by the argument's type and prints the case's name in a failure
// instead of the bytes of the struct.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

// Pool indexes of the bench (DecompiledTree.h): 1 field C.f int, 2 C.m()V, 3 static C.s()I,
// 4 class C, 5 C.<init>(I)V, 6 "hi", 7 static C.count int, 8 C.flag()Z, 9 100000, 10 5L,
// 11 field C.b boolean, 12 the call site makeConcat(String)String, 13 C.take(J)V, 14 2.5.
const testing::MethodShape kInstance{};
// The bool marks a static method. Without it slot 0 holds this, so param_1 is in slot 1 and the
// first free slot here is 2.
const testing::MethodShape kOneInt{false, {"int"}};
const testing::MethodShape kStaticOneInt{true, {"int"}};
// The long fills slots 0 and 1, so the int is in slot 2, where 0x1c (iload_2) reads it as param_2.
const testing::MethodShape kStaticLongInt{true, {"long", "int"}};
// With this in slot 0, the long has slots 1 and 2 and the double 3 and 4. Slot 5 is the first
// local, which the output calls var_1.
const testing::MethodShape kLongDouble{false, {"long", "double"}};
const testing::MethodShape kStatic{true, {}};
const testing::MethodShape kIntInt{false, {"int", "int"}};

class BytecodeDecompiler : public ::testing::TestWithParam<Case> {
protected:
    // Runs again for the derived suite, so the registration has to bear being repeated in one
    // process.
    static void SetUpTestSuite() { testing::registerReaderClasses(); }
};

TEST_P(BytecodeDecompiler, GivesTheStatements)
{
    DecompilerBench bench;
    // An empty expected list is a real check: DupOnEmptyStack must give no line at all.
    EXPECT_THAT(bench.lines(GetParam().shape, GetParam().code),
                ::testing::ElementsAreArray(GetParam().expected));
}

// In FieldOfThis, 0x2a pushes this, 0xb4 replaces it with the field of pool entry 1, and 0xac
// returns it: "return this.f". A void return that ends the code gives no line, whereas
// ReturnInTheMiddle shows its first one. Locals are numbered as they turn up, not by slot, so slot
// 2 in IntIncrement is var_1, and their declaration is a line of its own. Operand bytes are signed
// where the instruction says so: 0xff in IntDecrement is -1, printed as "-= 1".
const Case kStackCases[] = {
    {"FieldOfThis", kInstance, {0x2a, 0xb4, 0, 1, 0xac}, {"return this.f"}},
    {"NewWithArgument",
     kInstance,
     {0xbb, 0, 4, 0x59, 0x04, 0xb7, 0, 5, 0x4c, 0xb1},
     {"C var_1", "var_1 = new C"}},
    {"IntLocalAfterParameter", kOneInt, {0x04, 0x3d, 0xb1}, {"int var_1", "var_1 = 1"}},
    {"StringLocal", kInstance, {0x12, 6, 0x4c, 0xb1}, {"String var_1", "var_1 = \"hi\""}},
    {"VoidCallOnThis", kInstance, {0x2a, 0xb6, 0, 2, 0xb1}, {"this.m()"}},
    {"StaticCallPushed", kInstance, {0xb8, 0, 3, 0xac}, {"return C ::s()"}},
    {"DroppedResult", kInstance, {0xb8, 0, 3, 0x57, 0xb1}, {"C ::s()"}},
    {"ReturnInTheMiddle", kInstance, {0xb1, 0x2a, 0xb6, 0, 2, 0xb1}, {"return", "this.m()"}},
    {"DupOnEmptyStack", kInstance, {0x59, 0xb1}, {}},
    {"IntIncrement", kOneInt, {0x84, 2, 1, 0xb1}, {"int var_1", "var_1 += 1"}},
    {"IntDecrement", kOneInt, {0x84, 1, 0xff, 0xb1}, {"param_1 -= 1"}},
    {"LongCompareLeftPushed", kLongDouble, {0x1f, 0x1f, 0x94, 0xac}, {"return lcmp"}},
    // Slots: a static method's slot 0 is its first parameter; long and double take two.
    {"StaticFirstParameter", kStaticOneInt, {0x1a, 0xac}, {"return param_1"}},
    {"StaticAfterLong", kStaticLongInt, {0x1c, 0xac}, {"return param_2"}},
    {"LocalAfterLongDouble", kLongDouble, {0x15, 5, 0xac}, {"int var_1", "return var_1"}},
    {"SecondHalfOfDouble", kLongDouble, {0x18, 3, 0xaf}, {"return param_2"}},
    // Instructions with their Java form.
    {"StaticFieldRead", kInstance, {0xb2, 0, 7, 0xac}, {"return C::count"}},
    {"StaticFieldWrite", kInstance, {0x04, 0xb3, 0, 7, 0xb1}, {"C::count = 1"}},
    {"FieldWrite", kInstance, {0x2a, 0x04, 0xb5, 0, 1, 0xb1}, {"this.f = 1"}},
    {"Shift", kIntInt, {0x1b, 0x1c, 0x78, 0xac}, {"return param_1 << param_2"}},
    {"UnsignedShift", kIntInt, {0x1b, 0x1c, 0x7c, 0xac}, {"return param_1 >>> param_2"}},
    {"Negation", kOneInt, {0x1b, 0x74, 0xac}, {"return -param_1"}},
    {"ArrayLength", kInstance, {0x2a, 0xb4, 0, 1, 0xbe, 0xac}, {"return this.f.length"}},
    {"ArrayStoreAndLoad",
     kOneInt,
     {0x1b, 0xbc, 10, 0x4d, 0x2c, 0x03, 0x04, 0x4f, 0x2c, 0x03, 0x2e, 0xac},
     {"int[] var_1", "var_1 = new int[param_1]", "var_1[0] = 1", "return var_1[0]"}},
    {"InvokeDynamicCall", kInstance, {0x12, 6, 0xba, 0, 12, 0, 0, 0xb0}, {"return makeConcat(\"hi\")"}},
    {"LongAndDoubleConstants", kInstance, {0x14, 0, 10, 0x40, 0xb1}, {"long var_1", "var_1 = 5L"}},
    {"SmallConstants", kInstance, {0x10, 0xfe, 0x11, 0x80, 0x00, 0x60, 0xac}, {"return -2 + -32768"}},
    {"CastAndInstanceof",
     kInstance,
     {0x2a, 0xc0, 0, 4, 0xc1, 0, 4, 0xac},
     {"return (( C ) this) instanceof C"}},
    {"ClassLiteral", kInstance, {0x12, 4, 0xb0}, {"return C.class"}},
    {"CallOnClassLiteral", kInstance, {0x12, 4, 0xb6, 0, 2, 0xb1}, {"C.class.m()"}},
    {"Conversion", kOneInt, {0x1b, 0x85, 0xad}, {"return ( long ) param_1"}},
    {"ThrowNew", kInstance, {0xbb, 0, 4, 0x59, 0x04, 0xb7, 0, 5, 0xbf}, {"throw new C"}},
    // Faults: an unresolved call site, a pop of an empty stack, a store of nothing.
    {"UnresolvedInvoke", kInstance, {0xb6, 0, 9, 0xb1}, {"unresolved_invokevirtual"}},
    {"StoreFromEmptyStack", kInstance, {0x3c, 0xb1}, {"int var_1", "var_1 ="}},
    {"PopFromEmptyStack", kInstance, {0x57, 0x2a, 0xb6, 0, 2, 0xb1}, {"this.m()"}},
    {"ReturnOfNothing", kInstance, {0xac}, {"return"}},
    // A variable first met by a load is declared before its first use.
    {"LoadBeforeStore", kInstance, {0x1b, 0x3d, 0xb1}, {"int var_1", "int var_2", "var_2 = var_1"}},
};

// The case name becomes part of the test name, so it must be unique within its table and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, BytecodeDecompiler, ::testing::ValuesIn(kStackCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A suite of its own for the second table. GoogleTest does not pass a base fixture's tests on,
// which is why the same TEST_P body is written again.
class DecompilerBlocks : public BytecodeDecompiler {};

TEST_P(DecompilerBlocks, GivesTheStatements)
{
    DecompilerBench bench;
    // The leading spaces are part of the compared text, so a statement in the wrong block fails.
    EXPECT_THAT(bench.lines(GetParam().shape, GetParam().code),
                ::testing::ElementsAreArray(GetParam().expected));
}

// Branch offsets count from the branch opcode: in IfElse the ifeq at 1 with offset 10 goes to 11,
// the goto at 8 with 7 to 15. A forward branch skips its block, so ifeq prints as "!= 0"; a
// backward one keeps its test above a goto, as in BackwardTest, where 6 - 6 gives 0. Switch
// operands are padded to a multiple of four: in LookupSwitch the opcode at 1 is followed by two
// zero bytes, and key 1 with offset 29 goes to 30.
const Case kBlockCases[] = {
    // 0 iload_1, 1 ifeq 11, 4 this.m(), 8 goto 15, 11 this.m(), 15 this.m(), 19 return
    {"IfElse",
     kOneInt,
     {0x1b, 0x99, 0, 10, 0x2a, 0xb6, 0, 2, 0xa7, 0, 7, 0x2a, 0xb6, 0, 2, 0x2a, 0xb6, 0, 2, 0xb1},
     {"if ( param_1 != 0 )", "  this.m()", "else", "  this.m()", "15 :", "this.m()"}},
    {"TwoOperandTest",
     kIntInt,
     {0x1b, 0x1c, 0xa2, 0, 7, 0x2a, 0xb6, 0, 2, 0xb1},
     {"if ( param_1 < param_2 )", "  this.m()"}},
    {"BackwardTest",
     kIntInt,
     {0x2a, 0xb6, 0, 2, 0x1b, 0x1c, 0xa1, 0xff, 0xfa, 0xb1},
     {"0 :", "this.m()", "if ( param_1 < param_2 )", "  goto 0"}},
    // 0 goto 7, 3 this.m(), 7 nop, 8 iload_1, 9 ifne 3, 12 return; nop keeps its raw form.
    {"LoopLayout",
     kOneInt,
     {0xa7, 0, 7, 0x2a, 0xb6, 0, 2, 0x00, 0x1b, 0x9a, 0xff, 0xfa, 0xb1},
     {"goto 7", "3 :", "this.m()", "7 :", "7    nop", "if ( param_1 != 0 )", "  goto 3"}},
    {"BooleanTests",
     kInstance,
     {0x2a, 0xb4, 0, 11, 0x99, 0, 7, 0x2a, 0xb6, 0, 2, 0x2a, 0xb6, 0, 8, 0x9a, 0, 7, 0x2a, 0xb6, 0, 2, 0xb1},
     {"if ( this.b )", "  this.m()", "11 :", "if ( !this.flag() )", "  this.m()"}},
    {"CompareAndBranch",
     kLongDouble,
     {0x1f, 0x18, 3, 0x8f, 0x97, 0x9e, 0, 7, 0x2a, 0xb6, 0, 2, 0xb1},
     {"if ( param_1 > (( long ) param_2) )", "  this.m()"}},
    {"NullTests",
     kInstance,
     {0x2a, 0xc6, 0, 7, 0x2a, 0xb6, 0, 2, 0x2a, 0xc7, 0, 7, 0x2a, 0xb6, 0, 2, 0xb1},
     {"if ( this != null )", "  this.m()", "8 :", "if ( this == null )", "  this.m()"}},
    {"ElseIfChain",
     kOneInt,
     {0x1b, 0x9a, 0, 10, 0x2a, 0xb6, 0, 2,    0xa7, 0, 19, 0x1b, 0x04, 0xa0, 0, 10,
      0x2a, 0xb6, 0, 2,  0xa7, 0,    7, 0x2a, 0xb6, 0, 2,  0x2a, 0xb6, 0,    2, 0xb1},
     {"if ( param_1 == 0 )", "  this.m()", "else if ( param_1 == 1 )", "  this.m()", "else", "  this.m()",
      "27 :", "this.m()"}},
    {"GotoToTheBranchTarget",
     kOneInt,
     {0x1b, 0x99, 0, 10, 0x2a, 0xb6, 0, 2, 0xa7, 0, 3, 0x2a, 0xb6, 0, 2, 0xb1},
     {"if ( param_1 != 0 )", "  this.m()", "goto 11", "11 :", "this.m()"}},
    {"LookupSwitch",
     kOneInt,
     {0x1b, 0xab, 0, 0,  0, 0, 0, 28, 0, 0, 0, 2,  0,    0,    0,    1,
      0,    0,    0, 29, 0, 0, 0, 5,  0, 0, 0, 27, 0xb1, 0xb1, 0xb1, 0xb1},
     {"switch ( param_1 )", "  case 1 :", "    goto 30", "  case 5 :", "    goto 28",
      "  default:", "    goto 29", "28 :", "return", "29 :", "return", "30 :", "return"}},
    {"TableSwitch",
     kOneInt,
     {0x1b, 0xaa, 0, 0, 0, 0,  0, 23, 0, 0,  0,    3,    0,    0,
      0,    4,    0, 0, 0, 24, 0, 0,  0, 25, 0xb1, 0xb1, 0xb1, 0xb1},
     {"switch ( param_1 )", "  case 3 :", "    goto 25", "  case 4 :", "    goto 26",
      "  default:", "    goto 24", "24 :", "return", "25 :", "return", "26 :", "return"}},
    // Arms that only push a value: a boolean's 1 and 0 are the test itself, others a choice.
    {"BooleanValue",
     kOneInt,
     {0x1b, 0x9e, 0, 7, 0x04, 0xa7, 0, 4, 0x03, 0xac},
     {"9 :", "return param_1 > 0"}},
    {"ChoiceOfValues",
     kOneInt,
     {0x1b, 0x9e, 0, 7, 0x08, 0xa7, 0, 5, 0x10, 6, 0xac},
     {"10 :", "return  ( param_1 > 0 ) ? ( 5 ) : ( 6 ) "}},
    {"NoTargetsNoLabels", kInstance, {0x2a, 0xb6, 0, 2, 0x2a, 0xb6, 0, 2, 0xb1}, {"this.m()", "this.m()"}},
    // Branches out of the code, onto themselves and into an instruction.
    {"BranchPastTheEnd",
     kOneInt,
     {0x1b, 0x99, 0x10, 0, 0x2a, 0xb6, 0, 2, 0xb1},
     {"if ( param_1 != 0 )", "  this.m()"}},
    {"GotoItself", kInstance, {0xa7, 0, 0, 0xb1}, {"0 :", "goto 0"}},
    {"BranchBeforeTheStart", kOneInt, {0x1b, 0x99, 0x80, 0, 0xb1}, {"if ( param_1 == 0 )", "  goto -32767"}},
};

// The prefix may be the same as above because the suite names differ.
INSTANTIATE_TEST_SUITE_P(Cases, DecompilerBlocks, ::testing::ValuesIn(kBlockCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Conditional branches nested deeper than the decompiler structures: the inner ones stay a test
// and a goto, and nothing recurses without bound.
TEST_F(DecompilerBlocks, DeepNestingStaysFlat)
{
    Bytes code;
    const int depth = 5000;
    for (int i = 0; i < depth; ++i) {
        // Each round adds four bytes, a load and a branch, so the offset shrinks by four and the
        // branches share one target. The largest offset, 20001, fits the signed 16 bits of a
        // branch; a depth above 8191 would not.
        const int target = (depth - i) * 4 + 1;
        code.insert(code.end(),
                    {0x1b, 0x99, static_cast<std::uint8_t>(target >> 8), static_cast<std::uint8_t>(target)});
    }
    code.push_back(0xb1);
    DecompilerBench bench;
    const std::vector<std::string> lines = bench.lines(kOneInt, code);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "if ( param_1 != 0 )");
}

} // namespace
} // namespace olv::javaclass
