/*
 * Runs the x86 decoder over hand-written instruction bytes and compares its state with what the
 * encoding calls for. Nearly every case goes through Decoded, which copies the bytes, resets a
 * decoder and decodes once; the assertions then query that decoder. A parameterized table covers
 * lengths and mnemonics, including byte sequences that must stay unnamed. The tests after it look
 * at registers, addresses, immediates, prefixes and condition codes. The last two cut instructions
 * short at each possible point and sweep random bytes, where the length returned must match the
 * one recomputed from the decoder's state.
 */
#include "native/DisassemblyWriter.h"
#include "native/X86Decoder.h"
#include "native/X86Registers.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace olv::native {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Decodes from a buffer of exactly these bytes, so that AddressSanitizer sees any read past it.
struct Decoded {
    explicit Decoded(const Bytes& bytes) : buffer(bytes)
    {
        // The reset must come before the decode, so that prefix bits, displacement and immediate
        // start from a known state; the random sweep at the end follows the same order.
        d.reset();
        length = d.decodeInstruction(buffer.data(), buffer.size());
    }
    // A decode that matched no row leaves the descriptor null. Returning an empty string for it
    // lets the table state "no instruction" as "" and keeps the comparison from dereferencing
    // null.
    String mnemonic() const { return d.m_descriptor ? d.m_descriptor->getMnemonic() : String(); }
    Bytes buffer;
    X86Decoder d;
    int length = 0;
};

// One row of the table test. The length is the number of bytes the decoder must take, which can be
// less than the number supplied: 66 66 90 holds three bytes but expects 1, because the second 66
// ends the attempt and the first byte alone becomes an unknown instruction.
struct MnemonicCase {
    // Becomes the suffix of the generated test's name, so it has to be unique in the table and
    // made of characters GoogleTest accepts there: letters, digits and underscores.
    const char* name;
    Bytes bytes;
    int length;
    const char* mnemonic; // empty: no descriptor
};

// The last plain row filed for a slot wins, so the aliases later in the table name the slot.
const MnemonicCase kMnemonicCases[] = {
    {"Nop", {0x90}, 1, "NOP"},
    {"Xchg91", {0x91}, 1, "XCHG"},
    {"OperandSizeNop", {0x66, 0x90}, 2, "NOP"},
    {"Jnae", {0x72, 0x05}, 2, "JNAE"},
    {"Jz", {0x74, 0x05}, 2, "JZ"},
    {"Jnz", {0x75, 0x05}, 2, "JNZ"},
    {"NearJz", {0x0F, 0x84, 1, 2, 3, 4}, 6, "JZ"},
    {"Jnc", {0x73, 0}, 2, "JNC"},
    {"Jna", {0x76, 0}, 2, "JNA"},
    {"Jnbe", {0x77, 0}, 2, "JNBE"},
    {"Jpe", {0x7A, 0}, 2, "JPE"},
    {"Jpo", {0x7B, 0}, 2, "JPO"},
    {"Jnge", {0x7C, 0}, 2, "JNGE"},
    {"Jnl", {0x7D, 0}, 2, "JNL"},
    {"Jng", {0x7E, 0}, 2, "JNG"},
    {"Jnle", {0x7F, 0}, 2, "JNLE"},
    {"Pushad", {0x60}, 1, "PUSHAD"},
    {"Popad", {0x61}, 1, "POPAD"},
    {"Pushfd", {0x9C}, 1, "PUSHFD"},
    {"Popfd", {0x9D}, 1, "POPFD"},
    {"Iretd", {0xCF}, 1, "IRETD"},
    {"Xlatb", {0xD7}, 1, "XLATB"},
    {"Loopnz", {0xE0, 0}, 2, "LOOPNZ"},
    {"Loopz", {0xE1, 0}, 2, "LOOPZ"},
    {"Jecxz", {0xE3, 0}, 2, "JECXZ"},
    {"RepeIsAnInstruction", {0xF3}, 1, "REPE"},
    {"RepneIsAnInstruction", {0xF2}, 1, "REPNE"},
    {"LockIsAnInstruction", {0xF0}, 1, "LOCK"},
    {"WaitIsAnInstruction", {0x9B}, 1, "WAIT"},
    {"Setnae", {0x0F, 0x92, 0xC0}, 3, "SETNAE"},
    {"Setz", {0x0F, 0x94, 0xC0}, 3, "SETZ"},
    {"Setnle", {0x0F, 0x9F, 0xC0}, 3, "SETNLE"},
    {"SalC0", {0xC0, 0xE0, 4}, 3, "SAL"},
    {"SalC1", {0xC1, 0xE0, 4}, 3, "SAL"},
    {"SalD0", {0xD0, 0xE0}, 2, "SAL"},
    {"SalD3", {0xD3, 0xE0}, 2, "SAL"},
    {"Cwde", {0x98}, 1, "CWDE"},
    {"CwdeWithOperandSize", {0x66, 0x98}, 2, "CWDE"},
    {"MovsdWithOperandSize", {0x66, 0xA5}, 2, "MOVSD"},
    {"RepeatedOperandSize", {0x66, 0x66, 0x90}, 1, ""},
    {"RepeatedSegment", {0x26, 0x2E, 0x8B, 0x00}, 1, ""},
    {"NoTwoByteRow", {0x0F, 0x0E}, 2, ""},
    {"Ud2", {0x0F, 0x0B}, 2, "UD2"},
    {"Cpuid", {0x0F, 0xA2}, 2, "CPUID"},
    {"Aas", {0x3F}, 1, "AAS"},
    {"Int1", {0xF1}, 1, "INT1"},
    {"Emms", {0x0F, 0x77}, 2, "EMMS"},
    {"Invlpg", {0x0F, 0x01, 0x38}, 3, "INVLPG"},
    {"InvlpgHasNoRegisterForm", {0x0F, 0x01, 0xF8}, 2, ""},
    {"PsllwImmediate", {0x0F, 0x71, 0xF4, 3}, 4, "PSLLW"},
    {"MovdToMmx", {0x0F, 0x6E, 0xC0}, 3, "MOVD"},
    {"MovqFromMmx", {0x0F, 0x7F, 0x3F}, 3, "MOVQ"},
    {"NoGroupRow", {0xFF, 0xFF}, 1, ""},
    {"NoGroupRowAfterPrefix", {0x66, 0xFF, 0xFF}, 2, ""},
    // After an escape byte, and for MMX and SSE opcodes, an unknown form spans its ModR/M
    // byte and address.
    {"NoX87Row", {0xD9, 0xD1}, 2, ""},
    {"NoX87RowWithAddress", {0xDB, 0x25, 1, 2, 3, 4}, 6, ""},
    {"NoX87RowWithSib", {0xDB, 0x64, 0x24, 0x08}, 4, ""},
    {"NoTwoByteRowWithModRM", {0x0F, 0x58, 0x44, 0x24, 0x08}, 5, ""},
    // x87 register forms never take the name of a memory row of another instruction.
    {"FisubHasNoRegisterForm", {0xDA, 0xE1}, 2, ""},
    {"FstpM80HasNoRegisterForm", {0xDB, 0xF9}, 2, ""},
    {"Fcmovb", {0xDA, 0xC1}, 2, "FCMOVB"},
    {"Fcmovnb", {0xDB, 0xC1}, 2, "FCMOVNB"},
    {"Ffreep", {0xDF, 0xC1}, 2, "FFREEP"},
    // ... nor a memory form after a row of stack registers.
    {"FisttpIsNotFcmovne", {0xDB, 0x08}, 2, ""},
    {"DcFsubrIsNotFsub", {0xDC, 0xE1}, 2, ""},
    {"ReservedD9Register", {0xD9, 0xD9}, 2, ""},
    {"D8RegisterForm", {0xD8, 0xE1}, 2, "FSUB"},
    {"DcFaddRegisterForm", {0xDC, 0xC1}, 2, "FADD"},
    {"FstRegisterForm", {0xDD, 0xD1}, 2, "FST"},
    // Prefixes before LOCK, REP and WAIT stay with the instruction after them.
    {"PrefixBeforeRep", {0x66, 0xF3, 0xAB}, 3, "STOSD"},
    {"PrefixBeforeLock", {0x66, 0xF0, 0x01, 0x00}, 4, "ADD"},
    {"PrefixBeforeWait", {0x26, 0x9B, 0xD9, 0x38}, 4, "FNSTCW"},
    {"TwoPrefixInstructionsAfterPrefix", {0x66, 0xF3, 0xF3, 0xAB}, 1, ""},
    // Reserved special-register numbers are no instruction.
    {"MoveFromCr4", {0x0F, 0x20, 0xE0}, 3, "MOV"},
    {"ReservedControlRegister", {0x0F, 0x20, 0xE8}, 3, ""},
    {"ReservedControlRegisterModBits", {0x0F, 0x22, 0x3D}, 3, ""},
    {"ReservedDebugRegister", {0x0F, 0x21, 0xE0}, 3, ""},
    {"ReservedTestRegister", {0x0F, 0x24, 0xC0}, 3, ""},
    {"ReservedSegmentRegister", {0x8E, 0xF0}, 2, ""},
    {"ReservedSegmentRegisterMemory", {0x8C, 0x78, 0x04}, 3, ""},
    // Register forms of memory-only instructions, and MOV C6/C7 with another reg field, end
    // at their opcode.
    {"LeaRegister", {0x8D, 0xC0}, 1, ""},
    {"LdsRegister", {0xC5, 0xC0}, 1, ""},
    {"LesRegister", {0xC4, 0xC0}, 1, ""},
    {"LssRegister", {0x0F, 0xB2, 0xC0}, 2, ""},
    {"LfsRegister", {0x0F, 0xB4, 0xC0}, 2, ""},
    {"LgsRegister", {0x0F, 0xB5, 0xC0}, 2, ""},
    {"BoundRegister", {0x62, 0xC0}, 1, ""},
    {"CallFarRegister", {0xFF, 0xD8}, 1, ""},
    {"JmpFarRegister", {0xFF, 0xE8}, 1, ""},
    {"Cmpxchg8bRegister", {0x0F, 0xC7, 0xC8}, 2, ""},
    {"MovImmediateOtherReg", {0xC6, 0xC8, 0x11}, 1, ""},
    {"MovImmediateOtherRegMemory", {0xC7, 0x48, 0x08, 1, 2, 3, 4}, 1, ""},
    {"LeaMemory", {0x8D, 0x40, 0x08}, 3, "LEA"},
    {"MovImmediate", {0xC7, 0xC0, 1, 2, 3, 4}, 6, "MOV"},
    {"X87Place75", {0xDB, 0xE8}, 2, "FUCOMI"},
    {"Fucompp", {0xDA, 0xE9}, 2, "FUCOMPP"},
    {"Faddp", {0xDE, 0xC1}, 2, "FADDP"},
    {"Fld1", {0xD9, 0xE8}, 2, "FLD1"},
    // x87 register forms (ST(i) rows) and memory forms of one reg value reach their own rows.
    {"FiaddMemory", {0xDE, 0x00}, 2, "FIADD"},
    {"FmulpRegister", {0xDE, 0xC9}, 2, "FMULP"},
    {"FimulMemory", {0xDE, 0x08}, 2, "FIMUL"},
    {"FldQwordMemory", {0xDD, 0x00}, 2, "FLD"},
    {"FfreeRegister", {0xDD, 0xC3}, 2, "FFREE"},
    {"FxchRegister", {0xD9, 0xCC}, 2, "FXCH"},
    {"FcomiSt1", {0xDB, 0xF1}, 2, "FCOMI"},
    {"FcomipSt5", {0xDF, 0xF5}, 2, "FCOMIP"},
    {"FucomiSt2", {0xDB, 0xEA}, 2, "FUCOMI"},
    {"FucomSt1", {0xDD, 0xE1}, 2, "FUCOM"},
    {"FstswAx", {0xDF, 0xE0}, 2, "FSTSW"},
    {"FldRegister", {0xD9, 0xC1}, 2, "FLD"},
    {"Enter", {0xC8, 0x10, 0x00, 0x02}, 4, "ENTER"},
    {"CallFarMemory", {0xFF, 0x1D, 1, 2, 3, 4}, 6, "CALL"},
    {"CallFarPointer", {0x9A, 1, 2, 3, 4, 5, 6}, 7, "CALL"},
    {"Aad", {0xD5, 0x0A}, 2, "AAD"},
    // Rows added for compiler output.
    {"NopModRM", {0x0F, 0x1F, 0x00}, 3, "NOP"},
    {"NopDisp8", {0x0F, 0x1F, 0x40, 0x00}, 4, "NOP"},
    {"NopSibDisp8", {0x0F, 0x1F, 0x44, 0x00, 0x00}, 5, "NOP"},
    {"NopDisp32", {0x0F, 0x1F, 0x80, 0, 0, 0, 0}, 7, "NOP"},
    {"NopSibDisp32", {0x0F, 0x1F, 0x84, 0, 0, 0, 0, 0}, 8, "NOP"},
    {"NopWord", {0x66, 0x0F, 0x1F, 0x84, 0, 0, 0, 0, 0}, 9, "NOP"},
    {"NopWordCs", {0x66, 0x2E, 0x0F, 0x1F, 0x84, 0, 0, 0, 0, 0}, 10, "NOP"},
    {"Cmovl", {0x0F, 0x4C, 0xC1}, 3, "CMOV"},
    {"CmovMemory", {0x0F, 0x44, 0x05, 1, 2, 3, 4}, 7, "CMOV"},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MnemonicCase. Without it, a failure would print the parameter as raw object bytes instead of the
// row's name.
void PrintTo(const MnemonicCase& c, std::ostream* os)
{
    *os << c.name;
}

class X86DecoderMnemonics : public testing::TestWithParam<MnemonicCase> {};

TEST_P(X86DecoderMnemonics, DecodesLengthAndMnemonic)
{
    // Rows without a mnemonic pin a length as well, since it decides where a sweep resumes. 66 FF
    // FF expects 2, the prefix and the opcode, while DB 64 24 08 expects 4: escape byte, ModR/M,
    // SIB and an 8-bit displacement.
    const Decoded x(GetParam().bytes);
    EXPECT_EQ(x.length, GetParam().length);
    // The returned length and the one getLength() works out from the stored state come by
    // different routes, so both are held to the same number.
    EXPECT_EQ(x.d.getLength(), GetParam().length);
    EXPECT_EQ(x.mnemonic(), GetParam().mnemonic);
    // Unknown and truncated are separate outcomes: even a row with no descriptor had enough bytes
    // to reach that verdict.
    EXPECT_FALSE(x.d.isTruncated());
}

// The lambda replaces GoogleTest's numeric suffixes with the row names, so a single row can be
// picked with a test filter and stays the same when rows are inserted before it.
INSTANTIATE_TEST_SUITE_P(Table, X86DecoderMnemonics, testing::ValuesIn(kMnemonicCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The low three bits of the opcode choose the second register: 0x91 & 7 is 1, which is ECX.
// Operands are numbered from 1, and EAX, which has no bits of its own in the encoding, must still
// be reported as the first.
TEST(X86Decoder, XchgNamesBothRegisters)
{
    const Decoded x({0x91});
    EXPECT_EQ(x.d.getOperandRegister(1), reg::kEAX);
    EXPECT_EQ(x.d.getOperandRegister(2), reg::kECX);
}

TEST(X86Decoder, OperandSizePrefixClearsTheSizeBit)
{
    // The last case puts F3 between the 66 prefix and the string store, so the prefix has to
    // survive the repeat byte and still apply to AB.
    for (const Bytes& bytes :
         {Bytes{0x66, 0x90}, Bytes{0x66, 0x98}, Bytes{0x66, 0xA5}, Bytes{0x66, 0xF3, 0xAB}}) {
        const Decoded x(bytes);
        EXPECT_TRUE(x.d.isOperandSize16());
        EXPECT_TRUE(x.d.hasOperandSizePrefix());
    }
    // The control: the same opcode without 66 must not report a 16-bit operand, or the checks
    // above would prove nothing.
    EXPECT_FALSE(Decoded({0x98}).d.isOperandSize16());
}

TEST(X86Decoder, RepeatedSegmentPrefixKeepsTheFirstOverride)
{
    const Decoded x({0x26, 0x2E, 0x8B, 0x00});
    // The value 1 belongs to 26, the first override. The second override, 2E, ends the attempt and
    // must not replace the bits already stored.
    EXPECT_EQ(x.d.m_mode & X86Decoder::kSegmentMask, 1);
    EXPECT_EQ(x.d.m_descriptor, nullptr);
    // The one-byte unknown instruction stands on the first byte.
    EXPECT_EQ(x.d.m_opcode, 0x26);
}

TEST(X86Decoder, ReadsSibForms)
{
    // ModR/M 04 has r/m 4, which calls for a SIB byte. SIB 24 splits into scale 0, index 4 (no
    // index) and base 4, so the operand is [ESP], and an ESP base makes the default segment SS
    // instead of DS.
    const Decoded esp({0x8B, 0x04, 0x24});
    EXPECT_EQ(esp.length, 3);
    EXPECT_TRUE(esp.d.hasSib());
    EXPECT_EQ(esp.d.getBaseRegister(2), reg::kESP);
    EXPECT_EQ(esp.d.getSegmentRegister(), reg::kSS);

    // A SIB byte whose value is zero is still present. The header length must be 3 (opcode,
    // ModR/M, SIB), so presence cannot be judged by m_sib being nonzero; the byte 00 means
    // [EAX+EAX*1].
    const Decoded zero({0x8B, 0x04, 0x00});
    EXPECT_EQ(zero.d.m_sib, 0);
    EXPECT_EQ(zero.d.getHeaderLength(), 3);
    EXPECT_EQ(zero.d.getBaseRegister(2), reg::kEAX);
    EXPECT_EQ(zero.d.getIndexRegister(), reg::kEAX);
    EXPECT_EQ(zero.d.getIndexScale(), 1);

    // SIB 85 is scale bits 2, index 0, base 5. With mod 0, base 5 means no base register but a
    // 32-bit displacement, giving [EAX*4+0x401000], the usual shape of a jump table access. The
    // length is 1+1+1+4 = 7.
    const Decoded table({0x8B, 0x04, 0x85, 0x00, 0x10, 0x40, 0x00});
    EXPECT_EQ(table.length, 7);
    EXPECT_TRUE(table.d.isSibBaseFive());
    EXPECT_EQ(table.d.getBaseRegister(2), reg::kNone);
    EXPECT_EQ(table.d.getSibIndexRegister(), reg::kEAX);
    EXPECT_EQ(table.d.getSibScale(), 4);
    EXPECT_EQ(table.d.m_displacement, 0x401000);
}

TEST(X86Decoder, ReadsDirectAddresses)
{
    // ModR/M 05 is mod 0 with r/m 5, which stands for a bare 32-bit address and not for [EBP]; the
    // base must therefore be none.
    const Decoded modrm({0x8B, 0x05, 1, 2, 3, 4});
    EXPECT_TRUE(modrm.d.isDirectAddress());
    EXPECT_EQ(modrm.d.getDisplacementSize(), 4);
    EXPECT_EQ(modrm.length, 6);
    EXPECT_EQ(modrm.d.getBaseRegister(2), reg::kNone);

    // Opcode A1 carries its address directly after the opcode with no ModR/M byte, so the length
    // is 1+4 = 5. The address must still land in m_displacement and operand 2 must still count as
    // memory, so callers can treat both forms alike.
    const Decoded moffs({0xA1, 1, 2, 3, 4});
    EXPECT_EQ(moffs.d.getDisplacementSize(), 4);
    EXPECT_EQ(moffs.length, 5);
    EXPECT_TRUE(moffs.d.hasDirectAddress());
    EXPECT_TRUE(moffs.d.isMemoryOperand(2));
    EXPECT_EQ(moffs.d.m_displacement, 0x04030201);
}

TEST(X86Decoder, ReadsImmediates)
{
    // m_immediate keeps the byte zero-extended, 255, while getImmediate() sign-extends it to -1 as
    // PUSH does. For the 32-bit form both give -1, so code that needs the signed value has to use
    // getImmediate().
    const Decoded push8({0x6A, 0xFF});
    EXPECT_EQ(push8.d.getImmediate(1), -1);
    EXPECT_EQ(push8.d.m_immediate, 255);
    const Decoded push32({0x68, 0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(push32.d.getImmediate(1), -1);
    EXPECT_EQ(push32.d.m_immediate, -1);

    // A far pointer is stored offset first, then selector, both little-endian: 78 56 34 12 is
    // 0x12345678 and 10 00 is 0x10.
    const Decoded far({0x9A, 0x78, 0x56, 0x34, 0x12, 0x10, 0x00});
    EXPECT_EQ(far.d.m_immediate, 0x12345678);
    EXPECT_EQ(far.d.m_selector, 0x10);

    // The immediate follows the displacement, so its offset counts opcode, ModR/M and
    // displacement: 1+1+1 = 3 here. In the SIB case below, the header is 3 bytes and the
    // displacement 4, which gives 7.
    const Decoded stackStore({0xC7, 0x45, 0xFC, 1, 2, 3, 4});
    EXPECT_EQ(stackStore.d.getImmediateOffset(), 3);
    EXPECT_EQ(stackStore.d.m_immediate, 0x04030201);
    const Decoded sibStore({0x81, 0x84, 0x24, 1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(sibStore.d.getHeaderLength(), 3);
    EXPECT_EQ(sibStore.d.getImmediateOffset(), 7);

    // The far pointer of this call lies in memory at the given address, so the instruction itself
    // holds no immediate bytes, unlike the direct form 9A above.
    const Decoded farMemory({0xFF, 0x1D, 1, 2, 3, 4});
    EXPECT_EQ(farMemory.d.getImmediatesLength(), 0);

    // ENTER's word and byte (three bytes together) are not stored.
    const Decoded enter({0xC8, 0x10, 0x00, 0x02});
    EXPECT_EQ(enter.d.m_immediate, 0);
    EXPECT_EQ(enter.d.getImmediatesLength(), 3);
}

TEST(X86Decoder, SplitsASixteenBitFarPointerIntoOffsetAndSelector)
{
    // The 66 prefix shrinks the offset to two bytes but the selector keeps its two, so the length
    // is 1+1+2+2 = 6. Reading four bytes as one immediate would swallow the selector.
    const Decoded far({0x66, 0x9A, 0x34, 0x12, 0x10, 0x00});
    EXPECT_EQ(far.length, 6);
    EXPECT_EQ(far.d.m_immediate, 0x1234);
    EXPECT_EQ(far.d.m_selector, 0x10);
}

TEST(X86Decoder, DecodesX87RegisterForms)
{
    EXPECT_EQ(Decoded({0xDB, 0xE8}).d.m_descriptor->m_mnemonic, 75);
    // The low three bits of C1 give stack register 1, and the register constants run on from kST0,
    // so ST(i) is kST0 + i. For DE the numbered register comes first and ST(0) second.
    const Decoded faddp({0xDE, 0xC1});
    EXPECT_EQ(faddp.d.getOperandRegister(1), reg::kST0 + 1);
    EXPECT_EQ(faddp.d.getOperandRegister(2), reg::kST0);
    // Register forms of the rows whose operand is an r/m kind name stack registers too.
    const Decoded fadd({0xD8, 0xC1});
    EXPECT_EQ(fadd.d.getOperandRegister(2), reg::kST0 + 1);
    // The contrast to the register forms: ModR/M 00 has mod 0, so the same operand position must
    // name memory at [EAX] and not a stack register.
    const Decoded fld({0xD9, 0x00});
    EXPECT_TRUE(fld.d.isMemoryOperand(2));
    EXPECT_EQ(fld.d.getBaseRegister(2), reg::kEAX);
}

TEST(X86Decoder, FlagsUnlikelyEncodings)
{
    // Zero-filled data decodes as a run of ADD [EAX],AL, so such forms are flagged. The EBP case
    // is exempt because mod 0 with r/m 5 already means a direct address, leaving an explicit zero
    // displacement as the way to write [EBP]. The DF 0D case also checks that the query works
    // without a descriptor.
    const struct {
        Bytes bytes;
        bool unlikely;
    } cases[] = {
        {{0x00, 0x00}, true},              // ADD [EAX],AL: zero bytes
        {{0x00, 0x40, 0x00}, true},        // a zero displacement on EAX
        {{0x00, 0x45, 0x00}, false},       // [EBP+0] needs its displacement
        {{0x00, 0x44, 0x24, 0x00}, false}, // [ESP+0] through a SIB base 4
        {{0x8B, 0x00}, false},             // MOV is not arithmetic
        {{0x01, 0xC0}, false},             // register form
        {{0xDF, 0x0D, 1, 2, 3, 4}, false}, // unknown, with a memory operand
        {{0x90}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        EXPECT_EQ(Decoded(c.bytes).d.isUnlikelyEncoding(), c.unlikely);
    }
}

TEST(X86Decoder, GivesConditionCodes)
{
    // For jumps, SETcc and CMOVcc the code is the low four bits of the opcode: 74 gives 4, 0F 8C
    // gives 12 and 0F 9F gives 15. JECXZ tests ECX instead of flags and gets 16, just past that
    // range.
    EXPECT_EQ(Decoded({0x74, 5}).d.getConditionCode(), 4);
    EXPECT_EQ(Decoded({0xE3, 5}).d.getConditionCode(), 16);
    EXPECT_EQ(Decoded({0x0F, 0x8C, 0, 0, 0, 0}).d.getConditionCode(), 12);
    EXPECT_EQ(Decoded({0x0F, 0x9F, 0xC0}).d.getConditionCode(), 15);
    EXPECT_EQ(Decoded({0x0F, 0x4C, 0xC1}).d.getConditionCode(), 12);
}

// Faults of the plain table mended here.

TEST(X86Decoder, KeepsTheImmediateOfThreeOperandImul)
{
    // ModR/M C1 is reg 0 and r/m 1, so the destination is EAX and the source ECX. The immediate
    // has to appear as a third operand; in the second row FF is expected as 255, since m_immediate
    // holds the byte without sign extension.
    const struct {
        Bytes bytes;
        int source;
        int immediate;
    } cases[] = {
        {{0x6B, 0xC1, 0x05}, reg::kECX, 5},
        {{0x6B, 0xC0, 0xFF}, reg::kEAX, 0xFF},
        {{0x69, 0xC1, 0x10, 0x27, 0x00, 0x00}, reg::kECX, 10000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        const Decoded x(c.bytes);
        // Fatal, because the checks below address operands 2 and 3, which mean something only if
        // the row has three.
        ASSERT_EQ(x.d.getOperandCount(), 3);
        EXPECT_EQ(x.d.getOperandRegister(1), reg::kEAX);
        EXPECT_EQ(x.d.getOperandRegister(2), c.source);
        EXPECT_TRUE(x.d.isImmediateOperand(3));
        EXPECT_EQ(x.d.m_immediate, c.immediate);
        EXPECT_EQ(x.length, static_cast<int>(c.bytes.size()));
    }
    // The source may also be memory: ModR/M 03 is [EBX], and it must stay operand 2, with the
    // immediate after it.
    const Decoded memory({0x69, 0x03, 0xE8, 0x03, 0x00, 0x00});
    EXPECT_TRUE(memory.d.isMemoryOperand(2));
    EXPECT_EQ(memory.d.getBaseRegister(2), reg::kEBX);
}

TEST(X86Decoder, NamesSpecialRegistersOfMoves)
{
    // The reg field numbers the special register and r/m the general one: D8 is reg 3, r/m 0,
    // hence CR3 and EAX. Opcodes 20, 21 and 24 read the special register, so it comes second; 22,
    // 23 and 26 write it, so it comes first.
    const struct {
        Bytes bytes;
        int first;
        int second;
    } cases[] = {
        {{0x0F, 0x20, 0xD8}, reg::kEAX, reg::kCR0 + 3},
        {{0x0F, 0x22, 0xD9}, reg::kCR0 + 3, reg::kECX},
        {{0x0F, 0x21, 0xFA}, reg::kEDX, reg::kDR0 + 7},
        {{0x0F, 0x23, 0xF9}, reg::kDR0 + 7, reg::kECX},
        {{0x0F, 0x24, 0xF3}, reg::kEBX, reg::kTR0 + 6},
        {{0x0F, 0x26, 0xF1}, reg::kTR0 + 6, reg::kECX},
        // The mod bits are ignored: still registers, and no displacement follows.
        {{0x0F, 0x20, 0x05}, reg::kEBP, reg::kCR0},
        {{0x0F, 0x22, 0x44}, reg::kCR0, reg::kESP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        const Decoded x(c.bytes);
        // Holds for the last two rows as well: under the ordinary rules 05 would pull in a 32-bit
        // displacement and 44 a SIB byte with an 8-bit displacement, and the sweep would lose its
        // place.
        EXPECT_EQ(x.length, 3);
        EXPECT_EQ(x.d.getOperandRegister(1), c.first);
        EXPECT_EQ(x.d.getOperandRegister(2), c.second);
        EXPECT_FALSE(x.d.hasMemoryOperand());
    }
}

TEST(X86Decoder, UsesSixteenBitAddressingAfterTheAddressSizePrefix)
{
    // Sixteen-bit addressing has its own r/m table: 4 is SI with no SIB byte, and 6 with mod 0 is
    // a bare address. F0 FF becomes -16 beside a base register but stays 0xFFF0 as a direct
    // address. BP as base selects SS. The prefix leaves the operand size alone, so the C7 row
    // keeps a four-byte immediate: 1+1+1+4 = 7.
    const struct {
        const char* name;
        Bytes bytes;
        int length;
        int base;
        int index;
        int displacement;
        int segment;
    } cases[] = {
        {"BxSi", {0x67, 0x8B, 0x00}, 3, reg::kBX, reg::kSI, 0, reg::kDS},
        {"BpDiDisp8", {0x67, 0x8B, 0x43, 0xF0}, 4, reg::kBP, reg::kDI, -16, reg::kSS},
        {"SiNoSib", {0x67, 0x8B, 0x44, 0x10}, 4, reg::kSI, reg::kNone, 16, reg::kDS},
        {"BxDisp16", {0x67, 0x8B, 0x87, 0x34, 0x12}, 5, reg::kBX, reg::kNone, 0x1234, reg::kDS},
        {"NegativeDisp16", {0x67, 0x8B, 0x87, 0xF0, 0xFF}, 5, reg::kBX, reg::kNone, -16, reg::kDS},
        {"Direct", {0x67, 0x8B, 0x06, 0xF0, 0xFF}, 5, reg::kNone, reg::kNone, 0xFFF0, reg::kDS},
        {"BpDisp8", {0x67, 0x8B, 0x46, 0x00}, 4, reg::kBP, reg::kNone, 0, reg::kSS},
        {"WithImmediate", {0x67, 0xC7, 0x00, 1, 2, 3, 4}, 7, reg::kBX, reg::kSI, 0, reg::kDS},
        {"Moffs", {0x67, 0xA1, 0x34, 0x12}, 4, reg::kNone, reg::kNone, 0x1234, reg::kDS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded x(c.bytes);
        EXPECT_EQ(x.length, c.length);
        EXPECT_EQ(x.d.getLength(), c.length);
        EXPECT_TRUE(x.d.isAddressSize16());
        EXPECT_FALSE(x.d.hasSib());
        // The C7 store has its memory operand first, while the loads have it second, so the base
        // has to be asked of whichever operand is memory.
        const int memoryRow = x.d.isMemoryOperand(1) ? 1 : 2;
        EXPECT_EQ(x.d.getBaseRegister(memoryRow), c.base);
        EXPECT_EQ(x.d.getIndexRegister(), c.index);
        EXPECT_EQ(x.d.m_displacement, c.displacement);
        EXPECT_EQ(x.d.getSegmentRegister(), c.segment);
    }
}

TEST(X86Decoder, ReportsAnInstructionCutOffByTheEnd)
{
    const Bytes instructions[] = {
        {0x8B, 0x04, 0x85, 0x00, 0x10, 0x40, 0x00}, // SIB and displacement
        {0x66, 0x67, 0x2E, 0xC7, 0x00, 0x34, 0x12}, // prefixes, 16-bit immediate
        {0x81, 0x84, 0x24, 1, 2, 3, 4, 5, 6, 7, 8}, // displacement and immediate
        {0x9A, 1, 2, 3, 4, 5, 6},                   // far pointer
        {0x0F, 0x84, 1, 2, 3, 4},                   // two-byte opcode
        {0xF7, 0x05, 1, 2, 3, 4, 5, 6, 7, 8},       // group row, then its immediate
        {0xDD, 0x84, 0x24, 1, 2, 3, 4},             // x87 group
        {0xDB, 0xA4, 0x24, 1, 2, 3, 4},             // no row after the escape byte
    };
    for (const Bytes& full : instructions) {
        SCOPED_TRACE(::testing::PrintToString(full));
        // Checks the sample itself first: the whole instruction must use up its bytes. With a
        // spare byte at the end, the longest cut below would still be complete and could not count
        // as truncated.
        ASSERT_EQ(Decoded(full).length, static_cast<int>(full.size()));
        // Starts at 0, so an empty buffer is covered too: it must be reported as truncated with
        // length 0.
        for (std::size_t n = 0; n < full.size(); ++n) {
            SCOPED_TRACE(n);
            // The cut is copied into a buffer of its own size instead of passing a shorter length
            // over the full bytes, so a read beyond the cut leaves the allocation.
            const Decoded x(Bytes(full.begin(), full.begin() + static_cast<long>(n)));
            EXPECT_TRUE(x.d.isTruncated());
            // A truncated decode claims all the bytes that are left and has no descriptor, even
            // when the opcode was already known. The random sweep relies on this to end exactly at
            // the end of its buffer.
            EXPECT_EQ(x.length, static_cast<int>(n));
            EXPECT_EQ(x.d.getLength(), static_cast<int>(n));
            EXPECT_EQ(x.d.m_descriptor, nullptr);
        }
    }
}

// A linear sweep over random bytes: every decode stays inside the buffer, advances, and
// agrees with the length recomputed from the state; every line renders.
TEST(X86Decoder, SweepsRandomBytes)
{
    // Fixed seeds make a failure repeatable, since the standard defines the output of mt19937
    // exactly. Each seed fills one mebibyte.
    for (const unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        Bytes bytes(1 << 20);
        for (auto& b : bytes)
            b = static_cast<std::uint8_t>(random());
        std::size_t pos = 0;
        int truncated = 0;
        while (pos < bytes.size()) {
            X86Decoder d;
            d.reset();
            const int n = d.decodeInstruction(bytes.data() + pos, bytes.size() - pos);
            // A length of 0 would keep the loop at the same position forever, so this check is
            // fatal and comes before the position advances. The upper limit of 15 is the longest
            // instruction x86 allows.
            ASSERT_GE(n, 1);
            ASSERT_LE(n, 15);
            ASSERT_EQ(d.getLength(), n);
            truncated += d.isTruncated();
            StringBuffer line;
            // Rendering each result also exercises the writer on unknown and truncated
            // instructions, which must still yield some text.
            DisassemblyWriter(d, line).write(true);
            ASSERT_GT(line.length(), 0);
            pos += static_cast<std::size_t>(n);
        }
        // A truncated decode takes the rest of the buffer, so it ends the loop; a second one would
        // mean truncation was reported while enough bytes remained.
        EXPECT_LE(truncated, 1); // only the last instruction can run off the end
        // The loop stops at any position at or past the end; equality shows that the last decode
        // did not claim bytes outside the buffer.
        EXPECT_EQ(pos, bytes.size());
    }
}

} // namespace
} // namespace olv::native
