/*
 * Pins the contents of the x86 opcode table and the lookups that hang on its rows: mnemonics,
 * class records, operator ids, x87 function names, fixed registers and operand kinds. Most cases
 * read a row directly by its number; a few run the decoder on real bytes to show that it arrives
 * at the expected row or register. The expected values depend on the order of the rows, so
 * inserting or moving a row shifts the numbers used here.
 */
#include "native/X86Decoder.h"
#include "native/X86Instructions.h"
#include "native/X86OpcodeTable.h"
#include "native/X86Registers.h"

#include <gtest/gtest.h>

#include <vector>

namespace olv::native {
namespace {

// Row numbers count from 1, so row(1) is index 0 and row(470) is index 469. Nothing checks the
// range; the number must be a valid row.
const OpcodeDescriptor& row(int number)
{
    return getX86OpcodeTable()[static_cast<std::size_t>(number - 1)];
}

// The decoder is gone by the time the caller uses the result, so this relies on the descriptor
// living outside it.
const OpcodeDescriptor* decode(std::vector<std::uint8_t> bytes)
{
    X86Decoder d;
    d.reset();
    d.decodeInstruction(bytes);
    return d.m_descriptor;
}

TEST(X86OpcodeTable, HasItsRowsInOrder)
{
    const auto rows = getX86OpcodeTable();
    ASSERT_EQ(rows.size(), 470u);
    EXPECT_EQ(row(1).getMnemonic(), "AAA");
    EXPECT_EQ(row(359).getMnemonic(), "XOR");
    EXPECT_EQ(row(360).getMnemonic(), "F2XM1");
    EXPECT_EQ(row(470).getMnemonic(), "FYL2XP1");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Traced as a row number counted from 1, to match row().
        SCOPED_TRACE(i + 1);
        // Index 359 is row 360, F2XM1, where the x87 rows begin and run to the end.
        EXPECT_EQ(rows[i].isX87(), i >= 359u);
        EXPECT_LT(rows[i].m_mnemonic, 254); // 254 and 255 tag dispatch nodes
        EXPECT_TRUE(rows[i].getClassRecord()->isKindOf(&x86::Instruction::staticClass()));
    }
}

TEST(X86OpcodeTable, ReadsTheMnemonicInTheListItsMapSelects)
{
    // Place 34 means CWDE in one list and FLD in the other, so a row's number is read correctly
    // only with the list its map selects.
    EXPECT_EQ(getIntegerMnemonic(34), "CWDE");
    EXPECT_EQ(getX87Mnemonic(34), "FLD");
    EXPECT_EQ(row(37).getMnemonic(), "CWDE");
    EXPECT_EQ(row(411).getMnemonic(), "FLD");
    // Places count from 1. Zero and one past the count give an empty name, while the count itself
    // is the last valid place.
    EXPECT_EQ(getIntegerMnemonic(0), "");
    EXPECT_EQ(getIntegerMnemonic(kIntegerMnemonicCount + 1), "");
    EXPECT_EQ(getX87Mnemonic(kX87MnemonicCount + 1), "");
    EXPECT_EQ(getIntegerMnemonic(kIntegerMnemonicCount), "MOVQ");
    EXPECT_EQ(getX87Mnemonic(kX87MnemonicCount), "FCMOVNU");
    // Places 75 and 76 (DB E8+i, DF E8+i) print as the unordered compares they encode.
    EXPECT_EQ(getX87Mnemonic(75), "FUCOMI");
    EXPECT_EQ(getX87Mnemonic(76), "FUCOMIP");
}

TEST(X86OpcodeTable, FilesCwdeInTheOneByteMap)
{
    EXPECT_EQ(row(36).m_map, 0x04);
    EXPECT_EQ(row(37).m_map, 0x00);
    // A lone 0x98, with no prefix or escape byte, has to reach a CWDE row.
    EXPECT_EQ(decode({0x98})->getMnemonic(), "CWDE");
}

TEST(X86OpcodeTable, FixedRegisterCodesNameRegisters)
{
    // A row stores a fixed register as a code from 0x80 up, and the lookup takes what is left
    // after subtracting 0x80. 0xAA becomes 42 for ST0 and 0xB1 becomes 49 for the eighth stack
    // register.
    EXPECT_EQ(getFixedRegisterId(0xAA - 0x80), reg::kST0);
    EXPECT_EQ(getFixedRegisterId(0x80 - 0x80), reg::kAH);
    EXPECT_EQ(getFixedRegisterId(0x9A - 0x80), reg::kEAX);
    EXPECT_EQ(getFixedRegisterId(0xB1 - 0x80), reg::kST0 + 7);
    EXPECT_EQ(getFixedRegisterId(58), reg::kNone);
    // A row operand ST0 is that register, not one relative to the stack top.
    X86Decoder d;
    d.reset();
    const std::uint8_t fld1[] = {0xD9, 0xE8};
    d.decodeInstruction(fld1);
    EXPECT_EQ(d.getOperandRegister(1), reg::kST0);
}

TEST(X86OpcodeTable, NamesRegisters)
{
    // Ids come in groups, such as 16 to 23 for EAX to EDI and 64 to 71 for MM0 to MM7. Ids in the
    // gaps (30, 45, 52, 61) and outside the range (-1, 72, 100) give an empty name.
    const struct {
        int id;
        const char* name;
    } cases[] = {{-1, ""},    {30, ""},    {100, ""},  {72, ""},    {46, "TR6"}, {64, "MM0"},
                 {0, "AL"},   {4, "AH"},   {15, "DI"}, {16, "EAX"}, {23, "EDI"}, {24, "ES"},
                 {29, "GS"},  {39, "ST7"}, {45, ""},   {48, "DR0"}, {52, ""},    {55, "DR7"},
                 {59, "CR3"}, {60, "CR4"}, {61, ""},   {71, "MM7"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(getRegisterName(c.id), c.name);
    }
}

TEST(X86OpcodeTable, GivesOperatorIds)
{
    EXPECT_EQ(row(339).getOperatorId(), 8);  // TEST
    // CMP and FCHS below both give 20, so the number alone does not tell which instruction a row
    // holds.
    EXPECT_EQ(row(43).getOperatorId(), 20);  // CMP
    EXPECT_EQ(row(364).getOperatorId(), 18); // FADDP, through the x87 lookup
    EXPECT_EQ(row(175).getOperatorId(), 0);  // MOV
    EXPECT_EQ(row(57).getOperatorId(), 21);  // DEC
    EXPECT_EQ(row(244).getOperatorId(), 37); // RCL
    EXPECT_EQ(row(321).getOperatorId(), 44); // SHRD
    EXPECT_EQ(row(355).getOperatorId(), 53); // XOR
    EXPECT_EQ(row(414).getOperatorId(), 39); // FLD1
    EXPECT_EQ(row(367).getOperatorId(), 20); // FCHS
    EXPECT_EQ(row(466).getOperatorId(), 0);  // FXAM
    EXPECT_EQ(row(36).getFpOperatorId(), 0); // not an x87 row
}

TEST(X86OpcodeTable, GivesFpFunctionNames)
{
    EXPECT_EQ(row(469).getFpFunctionName(), "log2");   // FYL2X
    EXPECT_EQ(row(470).getFpFunctionName(), "log2_1"); // FYL2XP1
    EXPECT_EQ(row(360).getFpFunctionName(), "pow2_1"); // F2XM1
    EXPECT_EQ(row(367).getFpFunctionName(), "");       // FCHS
    // An integer row must give no name, whatever its mnemonic index would find among the x87
    // functions.
    EXPECT_EQ(row(14).getFpFunctionName(), "");        // AND: index 7 of the integer list
}

TEST(X86OpcodeTable, DescribesOperandKinds)
{
    EXPECT_EQ(getOperandKind(0x3C), nullptr);
    EXPECT_EQ(getOperandKind(0x59), nullptr);
    // The result is used without a check, so the kinds from here on must have a description.
    EXPECT_EQ(getOperandKind(kind::kAcc)->size, SizeClass::ByteOrOperandSize);
    EXPECT_TRUE(getOperandKind(kind::kSImm8)->isSigned);
    EXPECT_FALSE(getOperandKind(kind::kImm8)->isSigned);
    EXPECT_EQ(getOperandKind(kind::kCReg)->special, SpecialRegister::Control);
    EXPECT_TRUE(getOperandKind(kind::kMem)->rm);
}

TEST(X86OpcodeTable, AddsCompilerFormsTheTableLacks)
{
    const auto extra = getX86OpcodeTableAdditions();
    // ASSERT, because the checks below index the rows up to 16 directly.
    ASSERT_GT(extra.size(), 17u);
    EXPECT_EQ(extra[0].getMnemonic(), "NOP");
    for (std::size_t i = 1; i < 17; ++i) {
        EXPECT_EQ(extra[i].getMnemonic(), "CMOV");
        // Rows 1 to 16 cover the sixteen conditions: row 1 has opcode 0x40 and row 16 has 0x4F.
        EXPECT_EQ(extra[i].m_opcode, 0x40 + i - 1);
        // A conditional move is no unconditional Move.
        EXPECT_FALSE(extra[i].getClassRecord()->isKindOf(&x86::Move::staticClass()));
    }
    // The later rows name instructions of the integer, x87 and MMX sets that had no row, each
    // by a name of the list its map selects.
    for (std::size_t i = 17; i < extra.size(); ++i)
        EXPECT_FALSE(extra[i].getMnemonic().isEmpty()) << i;
}

} // namespace
} // namespace olv::native
