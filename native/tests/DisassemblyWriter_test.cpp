/*
 * Checks the text written for decoded x86 instructions. Bytes go through an X86Decoder, and a
 * DisassemblyWriter then appends the decoded form to a StringBuffer that the test compares with
 * the expected columns. The table drives one parameterized test for ordinary instructions, while
 * the tests after it cover bytes that do not decode, text already in the buffer, the optional
 * ModR/M fields and the number formats. A decoder is reset before use, and the buffer is read only
 * after the writer is gone.
 */
#include "native/DisassemblyWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace olv::native {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The text in before goes into the buffer ahead of the instruction, so a test can move the
// starting column. The writer is a temporary that ends with its statement, before the buffer is
// read.
String line(const Bytes& bytes, bool withModRMFields = false, const char* before = "")
{
    X86Decoder d;
    d.reset();
    d.decodeInstruction(bytes);
    StringBuffer out;
    out.append(before);
    DisassemblyWriter(d, out).write(withModRMFields);
    return out.toString();
}

// The mnemonic padded to column 20, then the operands, padded to column 32.
String columns(const char* mnemonic, const char* operands)
{
    std::string s = mnemonic;
    s.resize(20, ' ');
    s += operands;
    // Without this test, resize would cut long operands. "EAX,SS:[EBP-4]" has 14 characters and
    // ends at column 34, so it gets no padding.
    if (s.size() < 32)
        s.resize(32, ' ');
    return String(s);
}

// The name also becomes part of the GoogleTest test name, so it has to be unique in the table and
// hold only letters, digits and underscores.
struct LineCase {
    const char* name;
    Bytes bytes;
    const char* mnemonic;
    const char* operands;
};

// Displacements up to 1000 either way print in decimal and larger ones as eight hex digits:
// 0xFFFFFC18 gives -1000, while 0x3E9, or 1001, gives 0x000003e9. Bases EBP and ESP bring the
// default segment SS, and a prefix such as 0x64 replaces the default.
const LineCase kLineCases[] = {
    {"StackFrameSlot", {0x8B, 0x45, 0xFC}, "MOV", "EAX,SS:[EBP-4]"},
    {"JumpTable", {0x8B, 0x04, 0x85, 0x78, 0x56, 0x34, 0x12}, "MOV", "EAX,DS:[0x12345678 + EAX*4]"},
    {"LargeDisplacement", {0x8B, 0x80, 0x00, 0x10, 0x00, 0x00}, "MOV", "EAX,DS:[EAX + 0x00001000]"},
    {"DisplacementMinus1000", {0x8B, 0x80, 0x18, 0xFC, 0xFF, 0xFF}, "MOV", "EAX,DS:[EAX-1000]"},
    {"LargeNegativeDisplacement", {0x8B, 0x80, 0x00, 0xF0, 0xFF, 0xFF}, "MOV", "EAX,DS:[EAX - 0x00001000]"},
    {"MostNegativeDisplacement", {0x8B, 0x80, 0x00, 0x00, 0x00, 0x80}, "MOV", "EAX,DS:[EAX - 0x80000000]"},
    {"Displacement1001", {0x8B, 0x80, 0xE9, 0x03, 0x00, 0x00}, "MOV", "EAX,DS:[EAX + 0x000003e9]"},
    {"SibDisp8", {0x8B, 0x44, 0x8B, 0x08}, "MOV", "EAX,DS:[EBX + ECX*4+8]"},
    {"SibNoIndex", {0x8B, 0x04, 0x24}, "MOV", "EAX,SS:[ESP]"},
    {"ShortJumpBack", {0xEB, 0xFE}, "JMP", "rel - 0x2"},
    {"NearCall", {0xE8, 0x10, 0x00, 0x00, 0x00}, "CALL", "rel 0x00000010"},
    {"PushMinusOne", {0x6A, 0xFF}, "PUSH", "- 0x1"},
    {"PushByte", {0x6A, 0x7F}, "PUSH", "0x7f"},
    {"ShiftImmediate", {0xC1, 0xE0, 0x04}, "SAL", "EAX,0x4"},
    {"ShiftByOne", {0xD1, 0xE0}, "SAL", "EAX,1"},
    {"Breakpoint", {0xCC}, "INT", "3"},
    {"Moffs", {0xA1, 0x78, 0x56, 0x34, 0x12}, "MOV", "EAX,DS:[0x12345678]"},
    {"MoffsByte", {0xA0, 0x34, 0x12, 0x00, 0x00}, "MOV", "AL,DS:[0x1234]"},
    {"SegmentToWord", {0x8C, 0xD8}, "MOV", "AX,DS"},
    {"SegmentOverride", {0x64, 0x8B, 0x00}, "MOV", "EAX,FS:[EAX]"},
    {"ThreeOperandImul", {0x6B, 0xC1, 0x05}, "IMUL", "EAX,ECX,0x5"},
    {"MoveFromControlRegister", {0x0F, 0x20, 0xD8}, "MOV", "EAX,CR3"},
    {"MoveToDebugRegister", {0x0F, 0x23, 0xF9}, "MOV", "DR7,ECX"},
    {"MoveFromCr4", {0x0F, 0x20, 0xE0}, "MOV", "EAX,CR4"},
    {"SixteenBitAddress", {0x67, 0x8B, 0x43, 0xF0}, "MOV", "EAX,SS:[BP + DI-16]"},
    {"SixteenBitDirect", {0x67, 0x8B, 0x06, 0x34, 0x12}, "MOV", "EAX,DS:[0x1234]"},
    {"FarCall", {0x9A, 0x78, 0x56, 0x34, 0x12, 0x10, 0x00}, "CALL", "0x0010:[0x12345678]"},
    {"StackRegisters", {0xDE, 0xC1}, "FADDP", "ST1,ST0"},
    {"MultiByteNop", {0x0F, 0x1F, 0x44, 0x00, 0x00}, "NOP", "DS:[EAX + EAX+0]"},
    {"Mmx", {0x0F, 0xFC, 0xCA}, "PADDB", "MM1,MM2"},
    {"NoOperands", {0x90}, "NOP", ""},
};

// GoogleTest finds this through the argument's namespace, so it must stay beside LineCase.
// Failures then show the case name instead of a dump of the struct.
void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << c.name;
}

class DisassemblyLines : public testing::TestWithParam<LineCase> {};

TEST_P(DisassemblyLines, PadsColumns)
{
    EXPECT_EQ(line(GetParam().bytes), columns(GetParam().mnemonic, GetParam().operands));
}

INSTANTIATE_TEST_SUITE_P(Table, DisassemblyLines, testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The byte named is not always the first: 0F 0E reports 0xe, but DA E1 reports 0xda. "Truncated"
// means the opcode is known but its bytes run out, as when 8B 80 needs a four-byte displacement
// and gets one.
TEST(DisassemblyWriter, NamesUndecodableBytes)
{
    EXPECT_EQ(line({0x0F, 0x0E}), "Unknown 0xe");
    EXPECT_EQ(line({0x66, 0x66}), "Unknown 0x66");
    EXPECT_EQ(line({0x66, 0xFF, 0xFF}), "Unknown 0x66 0xff");
    EXPECT_EQ(line({0x64, 0x65}), "Unknown 0x64");
    EXPECT_EQ(line({0xDA, 0xE1}), "Unknown 0xda");
    EXPECT_EQ(line({0xC5, 0xC0}), "Unknown 0xc5");
    EXPECT_EQ(line({0x0F, 0x20, 0xE8}), "Unknown 0x20");
    EXPECT_EQ(line({0x8B, 0x80, 0x00}), "Truncated 0x8b");
}

TEST(DisassemblyWriter, CountsColumnsOverTheWholeBuffer)
{
    // The prefix takes 10 columns and NOP 3, so 19 spaces reach column 32. The 25-character prefix
    // is already past column 20, so the operands follow MOV without a gap.
    EXPECT_EQ(line({0x90}, false, "0x1000    "), "0x1000    NOP" + String(19, ' '));
    const String longPrefix(25, '.');
    EXPECT_EQ(line({0x8B, 0x45, 0xFC}, false, longPrefix.c_str()), longPrefix + "MOVEAX,SS:[EBP-4]");
}

TEST(DisassemblyWriter, AppendsModRMFields)
{
    // ModR/M 0x04 splits into 0, 0, 4 and SIB 0x24 into 0, 4, 4. For 0x83 the middle field selects
    // the operation, so it prints as x. NOP has no ModR/M byte and gets no suffix.
    EXPECT_EQ(line({0x8B, 0x04, 0x24}, true),
              columns("MOV", "EAX,SS:[ESP]") + " ModR/M = 0 0 4 SIB = 0 4 4 ");
    EXPECT_EQ(line({0x83, 0xC0, 0x01}, true), columns("ADD", "EAX,0x1") + " ModR/M = 3 x 0");
    EXPECT_EQ(line({0x90}, true), columns("NOP", ""));
}

TEST(DisassemblyWriter, WritesNumbers)
{
    X86Decoder d;
    d.reset();
    // With neither minimal nor four set, eight digits are written. Four is a minimum width, so
    // 0x12345 keeps its fifth digit. Signed output writes the magnitude after "- ".
    const auto hex = [&](int value, bool minimal, bool four, bool isSigned) {
        StringBuffer out;
        DisassemblyWriter(d, out).appendHex(value, minimal, four, isSigned);
        return out.toString();
    };
    EXPECT_EQ(hex(0, true, false, false), "0x0");
    EXPECT_EQ(hex(0x12, false, true, false), "0x0012");
    EXPECT_EQ(hex(0x12345, false, true, false), "0x12345");
    EXPECT_EQ(hex(-1, false, false, false), "0xffffffff");
    EXPECT_EQ(hex(-1, false, false, true), "- 0x00000001");
    StringBuffer out;
    // Two writers in turn append to the same buffer. A sign is written even for zero, which gives
    // "+0".
    DisassemblyWriter(d, out).appendSignedDecimal(0);
    DisassemblyWriter(d, out).appendSignedDecimal(-7);
    EXPECT_EQ(out.toString(), "+0-7");
}

// Numbers appended one after another outrun the writer's own line buffer, which then hands
// its text on and starts again.
TEST(DisassemblyWriter, KeepsTextLongerThanALine)
{
    X86Decoder d;
    d.reset();
    StringBuffer out;
    std::string expected;
    {
        // The inner scope ends the writer before out is compared, so text still held in its line
        // buffer has been passed on.
        DisassemblyWriter writer(d, out);
        // The largest value, 99 * 0x01010101 = 0x63636363, still fits a signed int. The hundred
        // numbers take ten characters each, 1000 in all.
        for (int value = 0; value < 100; ++value) {
            writer.appendHex(value * 0x01010101, false, false, false);
            char text[11];
            std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(value * 0x01010101));
            expected += text;
        }
    }
    EXPECT_EQ(out.str(), expected);
}

} // namespace
} // namespace olv::native
