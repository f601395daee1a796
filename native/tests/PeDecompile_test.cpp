// The decompiler's decoding pass over fragments nasm assembles (package nasm): what each
// instruction becomes, how the simulated machine maps frame operands to locals, parameters,
// hidden return slots and `this`, what a RET teaches about the parameters, and the idioms that
// become named groups. Also the texts of the decompiler's own nodes.
#include "native/tests/ConvertFixture.h"
#include "native/tests/DecompileFixture.h"

#include "native/X86Registers.h"

#include "codemodel/Calls.h"
#include "codemodel/Classes.h"
#include "parsing/CodeKeywordTables.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace olv::native {
namespace {

using testing::DecodedFragment;
using ::testing::ElementsAreArray;

class PeDecompile : public ::testing::Test {
protected:
    // GoogleTest calls this once before the first test of the suite, not before each test, so what
    // it registers is shared by them all.
    static void SetUpTestSuite() { testing::registerModel(); }
};

// Puts the method into the class Widget but leaves its call type alone. Without call type 3 the
// decoder then expects `this` in the first stack slot, which moves the parameters up by one:
// [ebp+8] is `this` and [ebp+12] is param_1.
void makeMember(DecodedFragment& f)
{
    Token name = f.image.b.file->getDictionary()->getToken("Widget");
    f.method->setNamespace(f.image.b.file->findOrCreateClass(name).get());
}

// Each row is assembled, decoded and compared line by line. A group of instructions appears as one
// line with its members in braces, so a row also fixes which instructions were folded together.
TEST_F(PeDecompile, FragmentsBecomeTheirStatements)
{
    struct Case {
        const char* name;
        std::string fragment;
        std::vector<std::string> expected;
        // Runs on the method so that call type, flags, parameter count and static objects can
        // influence decoding; null leaves the method as the fixture made it.
        std::function<void(DecodedFragment&)> setup = nullptr;
        // Two rows set this on the same instruction, and the call type decides between them: by
        // default [esp+4] is still param_1, while with kCallIrregular it stays the raw ESP[4].
        bool lostStack = false;
    };
    // The standard prologue. After it EBP points at the saved EBP, so [ebp+4] is the return
    // address, [ebp+8] the first parameter and [ebp-4] the first local.
    const std::string frame = "push ebp\nmov ebp, esp\n";
    const std::string saveEsp = "Save ESP{PUSH EBP; EBP = ESP}";
    // Flag 1 gives the first stack slot to the hidden return buffer, so [esp+4] becomes
    // stackReturn_1 and param_1 moves to [esp+8].
    auto hidden = [](DecodedFragment& f) {
        f.method->setFlagsPE(1);
    };
    // Starts with one parameter that is not final, so a read of [esp+12] may still raise the count
    // to three.
    auto oneParameter = [](DecodedFragment& f) {
        f.method->ensureParameterCount(1);
    };
    // The same count marked final: the read of [esp+12] may not add parameters and stays a raw
    // ESP[12].
    auto finalOneParameter = [](DecodedFragment& f) {
        f.method->ensureParameterCount(1);
        f.method->setFlagsPE(MethodPE::kParametersFinal);
    };
    // Places a four-byte object at 0x3000, which the fragments address as 0x403000, the image base
    // 0x400000 being added. The descriptor ties the variable to the object, which lets an operand
    // print as static_1 and an immediate as &static_1.
    auto staticVariable = [](DecodedFragment& f) {
        Ref<StaticObjectPE> object = f.image.b.file->createStaticObject(0x3000, 4);
        object->setDescriptor(f.image.b.file->createStaticVariable(object.get()));
    };
    // At entry [esp] is the return address, so [esp+4], [esp+8] and [esp+12] are param_1 to
    // param_3. Locals are numbered by dwords below the frame, with any byte offset appended:
    // [ebp-1] is -4 + 3, hence var_1_3, and [ebp-2] is var_1_2. In the jump row JZ takes 2 bytes,
    // CALL 5 and JMP 2, so f_end lies at 0x1009 and the displacements are 9 - 2 = 7 and 9 - 7 = 2.
    const std::vector<Case> cases = {
        {"xor of a register with itself", "xor eax, eax", {"EAX = 0"}},
        {"frame set-up", frame, {saveEsp}},
        {"frame tear-down", "mov esp, ebp\npop ebp", {"Restore ESP{ESP = EBP; POP EBP}"}},
        {"mov esp, ebp before another pop", "mov esp, ebp\npop eax", {"ESP = EBP", "POP EAX"}},
        {"mov esp, ebp at the end", "mov esp, ebp", {"ESP = EBP"}},
        {"nop", "nop", {}},
        {"leave", "leave", {"Restore ESP{asm LEAVE}"}},
        {"enter", "enter 0, 0", {"Save ESP{asm ENTER 0x0000,0x0}"}},
        {"locals after sub",
         frame + "sub esp, 8\nmov eax, [ebp-4]\nmov ecx, [ebp-8]\nmov edx, [ebp-4]",
         {saveEsp, "ESP -= 8", "decl var_1", "EAX = var_1", "decl var_2", "ECX = var_2", "EDX = var_1"}},
        {"below the stack in use", frame + "mov eax, [ebp-4]", {saveEsp, "EAX = EBP[-4]"}},
        {"parameters above the frame",
         frame + "sub esp, 4\nmov eax, [ebp+8]\nmov ecx, [ebp+4]\nmov edx, [ebp]\nmov ebx, [ebp-4]",
         {saveEsp, "ESP -= 4", "EAX = param_1", "ECX = EBP[4]", "EDX = EBP[0]", "decl var_1", "EBX = var_1"}},
        {"this on the stack",
         frame + "mov eax, [ebp+8]\nmov ecx, [ebp+12]",
         {saveEsp, "EAX = this", "ECX = param_1"},
         makeMember},
        // Without a saved frame pointer, the dword below the return address is a local too.
        {"sub esp with an empty stack",
         "sub esp, 8\nmov eax, [esp]\nmov ecx, [esp+4]",
         {"ESP -= 8", "decl var_1", "EAX = var_1", "decl var_0", "ECX = var_0"}},
        {"a byte offset inside the frame is a local of its own",
         frame + "sub esp, 8\nmov al, [ebp-1]\nmov [ebp-2], al\nmov eax, [ebp-4]",
         {saveEsp, "ESP -= 8", "decl var_1_3", "AL = var_1_3", "decl var_1_2", "var_1_2 = AL", "decl var_1",
          "EAX = var_1"}},
        {"a byte offset outside the frame", frame + "mov eax, [ebp-2]", {saveEsp, "EAX = EBP[-2]"}},
        // A function no call of the image reaches (a callback) still has its frame at entry.
        {"no caller", "mov eax, [esp+4]", {"EAX = param_1"}, nullptr, true},
        {"lost stack pointer",
         "mov eax, [esp+4]",
         {"EAX = ESP[4]"},
         [](DecodedFragment& f) { f.method->setCallType(MethodPE::kCallIrregular); },
         true},
        {"a hidden return slot",
         "mov eax, [esp+4]\nmov ecx, [esp+8]",
         {"EAX = stackReturn_1", "ECX = param_1"},
         hidden},
        {"parameters grow", "mov eax, [esp+12]", {"EAX = param_3"}, oneParameter},
        {"final parameters do not grow", "mov eax, [esp+12]", {"EAX = ESP[12]"}, finalOneParameter},
        {"far parameters do not grow", "mov eax, [esp+0x7FFFFFF0]", {"EAX = ESP[2147483632]"}},
        {"static variable as operand", "mov eax, [0x403000]\nD_1:", {"EAX = static_1"}, staticVariable},
        {"static variable as immediate", "mov eax, 0x403000\nD_1:", {"EAX = &static_1"}, staticVariable},
        {"address without an object", "mov eax, [0x403000]\nD_1:", {"EAX = [0x403000]"}},
        {"add of -1 in hexadecimal", "add eax, byte -1", {"EAX += ffffffff"}},
        {"rep stosd",
         "mov ecx, 4\nmov edi, edx\nxor eax, eax\nrep stosd",
         {"StringStore{ECX = 4; EDI = EDX; EAX = 0; asm REPE; StringStore(EDI, EAX, ECX)}"}},
        {"stosd without rep", "stosd", {"StringStore(EDI, EAX, ECX)"}},
        {"rep movsd after two assignments",
         "mov ecx, 4\nmov esi, edx\nrep movsd",
         {"ECX = 4", "ESI = EDX", "asm REPE", "StringMove(EDI, ESI, ECX)"}},
        {"cmpsb", "cmpsb", {"StringCompare(EDI, ESI, ECX)"}},
        {"exception frame",
         "push -1\npush 0x401234\nmov eax, [fs:0]\npush eax\nmov [fs:0], esp",
         {"try{PUSH ffffffff; PUSH 401234; EAX = FS:[0x0]; PUSH EAX; FS:[0x0] = ESP}"}},
        {"thread block store elsewhere",
         "push eax\npush eax\npush eax\npush eax\nmov [fs:4], esp",
         {"PUSH EAX", "PUSH EAX", "PUSH EAX", "PUSH EAX", "FS:[0x4] = ESP"}},
        {"two epilogues",
         "mov esp, ebp\npop ebp\nret\nmov esp, ebp\npop ebp\nret",
         {"Restore ESP{ESP = EBP; POP EBP}", "return", "Restore ESP{ESP = EBP; POP EBP}", "return"}},
        {"two prologues", frame + frame, {saveEsp, saveEsp}},
        {"unary, compare and conversion",
         "inc eax\nneg ecx\nnot edx\ncmp eax, 5\ntest eax, eax\ncdq\ncbw\ncwde\ncwd",
         {"++EAX", "ECX = -ECX", "EDX = ~EDX", "EAX - 5", "EAX & EAX", "EDX = EAX", "AX = ( char ) AL",
          "EAX = ( short ) AX", "DX = AX"}},
        {"movsx and lea",
         "movsx eax, cl\nlea eax, [ecx+8]\nlea edx, [nosplit eax*2+8]\nlea ecx, [ebx+esi*4-8]",
         {"EAX = ( char ) CL", "EAX = ECX + 8", "EDX = (2 * EAX) + 8", "ECX = (EBX + (4 * ESI)) - 8"}},
        {"extensions keep the source's width and sign",
         "movsx eax, word [ebx]\nmovzx ecx, cl\nmovzx edx, word [ebx]",
         {"EAX = ( short ) EBX[0]", "ECX = ( byte ) CL", "EDX = ( word ) EBX[0]"}},
        {"byte and word shifts take their width and sign",
         "sar al, 1\nshr cx, cl\nshr dl, 2",
         {"AL = (( char ) AL) >> 1", "CX = (( word ) CX) >> CL", "DL = (( byte ) DL) >> 2"}},
        {"indexed memory",
         "mov eax, [ebx+esi]\nmov ecx, [esp+eax*4+8]\nmov edx, [eax+eax*2]",
         {"EAX = EBX[ESI]", "ECX = ESP[(4 * EAX) + 8]", "EDX = EAX[2 * EAX]"}},
        {"jumps and a call to no function",
         "jz f_end\ncall f_end\njmp [eax]",
         {"branch JZ rel 0x7 {goto 1009}", "asm CALL rel 0x00000002", "asm JMP DS:[EAX]"}},
        // EDX takes the high dword of the product, read from EAX before EAX takes the low one.
        {"one-operand multiplications",
         "imul ecx\nmul dword [ebx]",
         {"EDX = ( dword ) (((( long ) (( int ) EAX)) * (( long ) (( int ) ECX))) >> 32)", "EAX *= ECX",
          "EDX = ( dword ) (((( long ) (( dword ) EAX)) * (( long ) (( dword ) EBX[0]))) >> 32)",
          "EAX *= EBX[0]"}},
        {"x87",
         "fld st1\nfadd st0, st1\nfchs\nfsin",
         {"ST0 = ST1", "ST0 += ST1", "ST0 = -ST0", "ST0 = sin(ST0)"}},
    };
    // All rows share the assertion at the end of the loop, so the trace below is what tells which
    // row failed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The setup has to be given to the constructor: the fragment is already decoded when it
        // returns, and a later change to the method would not show in the lines.
        DecodedFragment f(c.fragment, c.setup, c.lostStack);
        // A fragment that does not return runs into the code after it.
        std::vector<std::string> expected = c.expected;
        // The empty check must come first, since back() on an empty vector is undefined. It also
        // matters for the NOP row, which expects no lines at all, not even the closing goto.
        if (!expected.empty() && !expected.back().starts_with("return"))
            expected.push_back("goto " + Integer::toHexString(static_cast<int>(f.image.at("f_end"))).str());
        // The match is exact in count and order, so an extra declaration or a statement that was
        // not folded fails the row.
        EXPECT_THAT(f.lines, ElementsAreArray(expected));
    }
}

// Uses NOP, which touches no register, so the values read afterwards are those the machine started
// with.
TEST_F(PeDecompile, EntryStateOfTheMachine)
{
    DecodedFragment plain("nop");
    // ESP starts with a marker for the stack itself, not as an uninitialised register; stack
    // operands can be mapped only while that position is known.
    EXPECT_EQ(plain.value(reg::kESP), "stack");
    for (int id : {reg::kEAX, reg::kECX, reg::kEDX, reg::kEBX, reg::kEBP, reg::kESI, reg::kEDI})
        EXPECT_EQ(plain.value(id), "Uninitialized") << id;
    // At entry the stack position is known, but EBP still belongs to the caller. It becomes a
    // frame base only through the prologue, which this fragment does not have.
    EXPECT_FALSE(plain.parser->isEspLost());
    EXPECT_TRUE(plain.parser->isEbpLost());

    // Call type 3 passes `this` in ECX, so it must not take up a stack slot as well; otherwise the
    // parameters would be shifted by one.
    DecodedFragment thiscall("nop", [](DecodedFragment& f) { f.method->setCallType(3); });
    EXPECT_EQ(thiscall.value(reg::kECX), "this");
    EXPECT_FALSE(thiscall.parser->state().m_thisOnStack);

    // Being a member is not enough to fill ECX: with the default call type `this` is taken from
    // the stack and ECX stays uninitialised.
    DecodedFragment member("nop", makeMember);
    EXPECT_TRUE(member.parser->state().m_thisOnStack);
    EXPECT_EQ(member.value(reg::kECX), "Uninitialized");

    // A handler starts with no known stack position, unlike an ordinary function, so its ESP
    // counts as lost from the first instruction.
    DecodedFragment handler("nop", [](DecodedFragment& f) { f.method->setCallType(MethodPE::kCallHandler); });
    EXPECT_TRUE(handler.parser->isEspLost());
}

// Looks at the value each register slot holds after the last instruction, which the statement
// texts alone do not show.
TEST_F(PeDecompile, RegisterSlotsFollowTheInstructions)
{
    // The slot takes the resolved local, not the operand as written: 8 bytes were set aside, so
    // [ebp-4] lies inside the frame and is var_1.
    DecodedFragment loads("push ebp\nmov ebp, esp\nsub esp, 8\nmov eax, [ebp-4]");
    EXPECT_EQ(loads.value(reg::kEAX), "var_1");

    // Writing AH replaces bits 8 to 15 of EAX, so the 5 no longer describes the register and its
    // slot is cleared instead of keeping a stale value.
    DecodedFragment partial("mov eax, 5\nmov ah, 1");
    EXPECT_EQ(partial.value(reg::kEAX), "<cleared>");
    // In the x86 encoding AH has number 4, the same as ESP. A slot chosen by the bare number would
    // overwrite the stack marker here.
    EXPECT_EQ(partial.value(reg::kESP), "stack");

    // Segment registers have no slot of their own and share none with the general ones.
    DecodedFragment segments("mov eax, 5\nmov ebx, 6\nmov es, ax\npush ds\npop ds");
    // ES has encoding number 0, as EAX does, and DS has 3, as EBX does. These are the two slots
    // that `mov es, ax` and `pop ds` would spoil if the numbers were mixed up.
    EXPECT_EQ(segments.value(reg::kEAX), "5");
    EXPECT_EQ(segments.value(reg::kEBX), "6");

    // The statement reads EAX = 0, yet the slot ends up cleared and not holding a 0; what matters
    // is that the old 5 is gone.
    DecodedFragment xored("mov eax, 5\nxor eax, eax");
    EXPECT_EQ(xored.value(reg::kEAX), "<cleared>");

    // A push puts the register's value on the simulated stack and a pop moves it on, so the 7
    // travels from EAX to ECX. EDX has no value yet and is pushed as the register itself, so ESI
    // can still name its source.
    DecodedFragment pushed("mov eax, 7\npush eax\npop ecx\npush edx\npop esi");
    EXPECT_EQ(pushed.value(reg::kECX), "7");
    EXPECT_EQ(pushed.value(reg::kESI), "EDX") << "an uninitialised register is pushed as itself";
}

// The operand of RET tells how many bytes the callee removes, and from it come the parameter
// count, the call type and whether the count is final.
TEST_F(PeDecompile, ReturnSettlesParametersAndCallType)
{
    // Eight bytes removed by the callee are two dword parameters. That proves call type 0, where
    // the callee cleans the stack, and the count becomes final so that later reads cannot raise
    // it.
    DecodedFragment ret8("ret 8");
    EXPECT_EQ(ret8.method->getParamCount(), 2);
    EXPECT_EQ(ret8.method->getCallType(), 0);
    EXPECT_NE(ret8.method->getFlagsPE() & MethodPE::kParametersFinal, 0u);
    EXPECT_THAT(ret8.lines, ElementsAreArray({"return"}));

    // A plain RET removes nothing. With two parameters already known, the caller must clean them
    // up, which gives call type 1.
    DecodedFragment cdecl("ret", [](DecodedFragment& f) { f.method->ensureParameterCount(2); });
    EXPECT_EQ(cdecl.method->getCallType(), 1);

    // Without parameters a plain RET fits either convention, so the call type stays unknown.
    DecodedFragment none("ret");
    EXPECT_EQ(none.method->getCallType(), MethodPE::kCallUnknown);

    // 0xFFFC bytes would be 16383 dword parameters; an operand that large is not taken as a count.
    DecodedFragment far("ret 0xFFFC");
    EXPECT_EQ(far.method->getParamCount(), 0) << "no thousands of parameters";

    // The push leaves ESP four bytes lower than at entry, yet RET 8 is still believed and gives
    // two parameters.
    DecodedFragment unbalanced("push eax\nret 8");
    EXPECT_EQ(unbalanced.method->getParamCount(), 2) << "only an explicit adjustment of ESP holds it back";
    // Here SUB moved ESP and nothing moved it back before the RET, so its operand settles neither
    // the count nor the call type.
    DecodedFragment adjusted("sub esp, 8\nret 8");
    EXPECT_EQ(adjusted.method->getParamCount(), 0);
    EXPECT_EQ(adjusted.method->getCallType(), MethodPE::kCallUnknown);

    // The same SUB does no harm once `mov esp, ebp` and `pop ebp` have undone it, and RET 4 counts
    // as one parameter.
    DecodedFragment framed("push ebp\nmov ebp, esp\nsub esp, 8\nmov esp, ebp\npop ebp\nret 4");
    EXPECT_EQ(framed.method->getParamCount(), 1) << "the frame's tear-down brings ESP back";
    EXPECT_EQ(framed.method->getCallType(), 0);

    // The return type decides what the return statement carries: for an int it is EAX.
    DecodedFragment valued("mov eax, 1\nret", [](DecodedFragment& f) {
        f.method->setReturnType(TypeBase::getBasicType("int").get());
    });
    EXPECT_THAT(valued.lines, ElementsAreArray({"EAX = 1", "return EAX"}));

    // A floating-point result is returned on the x87 stack, so the value is ST0 even though the
    // fragment never loads it.
    DecodedFragment real(
        "ret", [](DecodedFragment& f) { f.method->setReturnType(TypeBase::getBasicType("double").get()); });
    EXPECT_THAT(real.lines, ElementsAreArray({"return ST0"}));

    // With flag 1 the result goes into a buffer supplied by the caller, so the return names the
    // hidden slot and not a register.
    DecodedFragment buffer("ret", [](DecodedFragment& f) {
        f.method->setReturnType(TypeBase::getBasicType("String").get());
        f.method->setFlagsPE(1);
    });
    EXPECT_THAT(buffer.lines, ElementsAreArray({"return stackReturn_1"}));
}

// The listing keeps what the statements drop or merge: NOP has no statement and the prologue is
// one group, but here each instruction has an entry of its own.
TEST_F(PeDecompile, AsmBlockListsEveryInstructionInOrder)
{
    DecodedFragment f("push ebp\nmov ebp, esp\nxor eax, eax\nnop\nleave\nret");
    codemodel::AsmBlockC* block = f.parser->getAsmBlock();
    ASSERT_EQ(block->getChildCount(), 6);
    // Offsets must follow one another without a gap: lengths 1, 2, 2, 1, 1 and 1 give the offsets
    // 0, 1, 3, 5, 6 and 7.
    int expected = 0;
    for (int i = 0; i < block->getChildCount(); ++i) {
        auto* instruction = dynamic_cast<x86::Instruction*>(block->getChild(i));
        ASSERT_NE(instruction, nullptr);
        EXPECT_EQ(instruction->getOffset(), expected);
        expected += instruction->getLength();
    }
    // The sum of the lengths, 8, has to be the whole code, so nothing is missing after the last
    // entry either.
    EXPECT_EQ(expected, f.parser->getLength());
}

// The stop is compared between instructions, so a range may end past it but never in the middle of
// an instruction.
TEST_F(PeDecompile, DecodeRangeStopsAtOrPastItsStop)
{
    DecodedFragment f("mov eax, 1\nmov ecx, 2\nmov edx, 3");
    EXPECT_EQ(f.lines.size(), 4u) << "three moves and the goto to the code after them";
    // Decodes again with a copy set back to the start, which leaves the fragment's own parser
    // where it finished.
    Parser_IntelVM copy(*f.parser);
    copy.setPosition(0);
    auto out = make<VectorObject>();
    // Each `mov reg, imm32` is 5 bytes, so they start at 0, 5 and 10. Position 5 is still below 7
    // and the second move is decoded whole; at 10 the loop ends before the third.
    copy.decodeRange(*out, 7);
    EXPECT_EQ(out->size(), 2) << "the stop at 7 falls inside the second instruction";
    // A caller must go on from this position and not from the stop it asked for, or it would start
    // decoding inside an instruction.
    EXPECT_EQ(copy.getPosition(), 10);
}

TEST_F(PeDecompile, DataInsideCodeIsOneStretch)
{
    // A relocated dword at the position, with a label after it: the bytes up to the label.
    DecodedFragment f("mov eax, 1\nR_1: dd 0x401000\nnext: ret", [](DecodedFragment& d) {
        // Labels are offsets from the start of the function: the move takes 5 bytes and the dword
        // 4, so next lies at 9. The label is what ends the stretch of data.
        d.method->labels().add(d.image.at("next") - d.image.at("f"));
    });
    // The data yields no statement, and decoding resumes at the label, printed as its offset 9.
    EXPECT_THAT(f.lines, ElementsAreArray({"EAX = 1", "9 :", "return"}));
    codemodel::AsmBlockC* block = f.parser->getAsmBlock();
    // In the listing the data does have an entry, between the move and the RET, so the block still
    // covers all the bytes.
    ASSERT_EQ(block->getChildCount(), 3);
    auto* data = dynamic_cast<ObjectBinaryVector*>(block->getChild(1));
    ASSERT_NE(data, nullptr);
    // From the dword at 5 up to the label at 9 makes 4 bytes in one piece.
    EXPECT_EQ(data->getLength(), 4u);
}

TEST_F(PeDecompile, DecompileBuildsTheAsmAndParsedBlocks)
{
    DecodedFragment f("push ebp\nmov ebp, esp\nxor eax, eax\npop ebp\nret");
    Ref<VectorObject> children = f.method->getChildren();
    std::vector<std::string> texts;
    for (const Ref<Object>& child : children->items())
        texts.push_back(child->toString().str());
    // The children are addressed from the end, since others may come before them; this check keeps
    // the indices below from going negative.
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[texts.size() - 2], "Parsed Asm");
    EXPECT_EQ(texts.back(), "C++");
    auto* parsed = dynamic_cast<codemodel::ObjectBlock*>(children->get(children->size() - 2));
    ASSERT_NE(parsed, nullptr);
    // Five instructions become four statements, because `push ebp` and `mov ebp, esp` are folded
    // into the Save ESP group. The listing checked below still has five.
    EXPECT_EQ(parsed->getChildCount(), 4);
    auto* listing = dynamic_cast<codemodel::AsmBlockC*>(children->get(children->size() - 3));
    ASSERT_NE(listing, nullptr);
    EXPECT_EQ(listing->getChildCount(), 5);
}

// --- Nodes --------------------------------------------------------------------------------------

TEST_F(PeDecompile, NodeTexts)
{
    // The register nodes are given this dictionary before they are printed, and so is the call
    // through a register. Nodes built from an offset or an address print here without one.
    auto dictionary = make<TokenDictionary>();
    auto indirect = make<IndirectIdentifierC>();
    indirect->set(reg::kEBP, -8);
    EXPECT_EQ(indirect->toString(), "EBP[-8]");
    // A zero offset keeps its brackets; without them a read of memory at EBP would look like the
    // register itself.
    indirect->set(reg::kEBP, 0);
    EXPECT_EQ(indirect->toString(), "EBP[0]");
    auto stack = make<StackIdentifierC>();
    stack->set(reg::kEBX, 8);
    EXPECT_EQ(stack->toString(), "EBX[8]");
    auto address = make<AddressIdentifierC>();
    address->setAddress(0x1234);
    EXPECT_EQ(address->toString(), "0x1234");
    auto memory = make<IndirectAddressIdentifierC>();
    memory->setAddress(0x1234);
    EXPECT_EQ(memory->toString(), "[0x1234]");
    auto task = make<TaskIdentifierC>();
    task->setOffset(0x18);
    EXPECT_EQ(task->toString(), "FS:[0x18]");
    auto reg = make<RegisterIdentifierC>();
    reg->setDictionary(dictionary.get());
    // The local variable reg has the same name as the namespace. Before `::` the language ignores
    // variables, so reg::kECX still finds the namespace's constant.
    reg->setRegisterId(reg::kECX);
    EXPECT_EQ(reg->toString(), "ECX");
    auto call = make<RegisterCallC>();
    call->setDictionary(dictionary.get());
    call->setAddress(reg);
    EXPECT_EQ(call->toString(), "ECX()");
    auto push = make<PushAsm>();
    push->setObject(reg);
    EXPECT_EQ(push->toString(), "PUSH ECX");
    auto pop = make<PopAsm>();
    pop->setObject(reg);
    EXPECT_EQ(pop->toString(), "POP ECX");
    // The base node has neither a mnemonic nor an operand and prints as empty text; PUSH and POP
    // above supply both.
    EXPECT_EQ(make<UnaryOpAsm>()->toString(), "");
    EXPECT_EQ(make<AsmCodeVector>(String("StringMove"))->toString(), "StringMove");

    // NOP and RET take one byte each, which puts the JZ two bytes after f. The jump and the branch
    // below both use this image.
    testing::ScanImage image;
    image.assemble("f:\nnop\nret\njz f");
    Ref<MethodPE> f = image.method("f");
    auto jump = make<GotoMethodPE>();
    jump->setDictionary(f->getDictionary());
    jump->setMethod(f.get());
    // A jump to the entry of a method prints just its name. Only a target further in gets the
    // distance in hexadecimal, as the 16 bytes below do with ":0x10".
    jump->setTargetAddress(static_cast<int>(f->getOffset()));
    const std::string plain = jump->toString().str();
    EXPECT_EQ(plain, "goto " + f->getName().str());
    jump->setTargetAddress(static_cast<int>(f->getOffset()) + 16);
    EXPECT_EQ(jump->toString().str(), plain + ":0x10");

    // f lies at 0x1000, so 0x1002 skips the NOP and the RET and starts at the JZ.
    auto bytes = std::span<const std::uint8_t>(image.b.bytes).subspan(0x1002);
    Ref<x86::Instruction> branch = x86::createInstruction(bytes, 0);
    // The cast gives a plain pointer into the instruction that branch owns, so branch has to stay
    // alive while it is used.
    auto* condition = asKindOf<x86::If>(branch.get());
    ASSERT_NE(condition, nullptr);
    // Until a condition is set, the node prints the text of its branch; a node made without a
    // branch prints "null" instead of failing.
    auto conditional = make<IntelIfConditionalC>(Ref<x86::If>(condition));
    EXPECT_EQ(conditional->toString(), branch->toString());
    EXPECT_EQ(make<IntelIfConditionalC>()->toString(), "null");
}

// Popping an empty stack returns null and leaves it empty, so code whose pushes were not seen can
// still be decoded. With a single entry, the pop must hand back that very object and leave nothing
// behind.
TEST_F(PeDecompile, StackPopOnEmptyAndSingleStacks)
{
    auto stack = make<StackObject>();
    EXPECT_EQ(stack->pop(), nullptr);
    EXPECT_TRUE(stack->isEmpty());
    auto value = make<ObjectString>("x");
    stack->push(value);
    EXPECT_EQ(stack->pop().get(), value.get());
    EXPECT_TRUE(stack->isEmpty());
}

// The runtime finds classes by their text names, so a class that is left out or given the wrong
// base compiles and shows up only in a lookup like this.
TEST_F(PeDecompile, NodeClassesAreRegisteredWithTheirBases)
{
    const std::vector<std::pair<const char*, const char*>> classes = {
        {"StackObject", "VectorObject"},
        {"RegisterIdentifierC", "IdentifierExpressionC"},
        {"IndirectIdentifierC", "IdentifierExpressionC"},
        {"StackIdentifierC", "IndirectIdentifierC"},
        {"AddressIdentifierC", "IdentifierExpressionC"},
        {"IndirectAddressIdentifierC", "IdentifierExpressionC"},
        {"TaskIdentifierC", "IdentifierExpressionC"},
        {"AddressCallC", "ObjectCallC"},
        {"RegisterCallC", "CallExpressionC"},
        {"UnaryOpAsm", "StatementAsm"},
        {"PushAsm", "UnaryOpAsm"},
        {"PopAsm", "UnaryOpAsm"},
        {"GotoMethodPE", "GotoStatementC"},
        {"IntelIfConditionalC", "IfConditionalC"},
        {"AsmCodeVector", "ObjectVector"},
        {"FlagConditionC", "LogicalExpressionC"},
    };
    for (const auto& [name, base] : classes) {
        // An unknown name gives null, hence the ASSERT before the base class is read.
        ClassHelper* helper = globalRuntime().findClass(name);
        ASSERT_NE(helper, nullptr) << name;
        EXPECT_EQ(helper->getBaseClassName(), base) << name;
    }
    // The parser's state is no node and is reached through its C++ type here, but it needs its
    // registered base just the same.
    EXPECT_EQ(classOf<Parser_IntelVM_State>().getBaseClassName(), "ObjectRefCount");
    ClassHelper* reg = globalRuntime().findClass("RegisterIdentifierC");
    ASSERT_NE(reg, nullptr);
    // Registering a class does not register its fields; each is looked up by name, so renaming the
    // member without its registration fails here.
    EXPECT_NE(reg->findField("m_regId"), nullptr);
    ClassHelper* branch = globalRuntime().findClass("IntelIfConditionalC");
    ASSERT_NE(branch, nullptr);
    EXPECT_NE(branch->findField("m_branch"), nullptr);
}

// --- Conversion to C ----------------------------------------------------------------------------

template <class T>
Ref<T> made(testing::DecodedFragment& f, Ref<T> node)
{
    // Gives a node built by hand the dictionary of the method and returns the same node, so that
    // creating and preparing it fit in one expression.
    node->setDictionary(f.method->getDictionary());
    return node;
}

// Asks the fragment's own parser for the expression, so hand-made conditions use the same kind of
// register nodes as decoded code.
Ref<codemodel::ExpressionC> regExpr(testing::DecodedFragment& f, int id)
{
    return f.parser->makeRegisterExpression(id);
}

// A conditional jump of the condition code with the condition "left op right".
Ref<IntelIfConditionalC> branchOn(testing::DecodedFragment& f, int code, int left, int operatorId, int right)
{
    // Static, with one pair per condition code, so the bytes outlive this call and a call with
    // another code does not overwrite them. The code is used as the index and must lie in 0 to 15.
    static std::uint8_t bytes[16][2];
    // 0x70 plus the code is the short conditional jump: code 4 gives 0x74, JE. The second byte
    // stays 0, a displacement to the next instruction.
    bytes[code][0] = static_cast<std::uint8_t>(0x70 + code);
    Ref<x86::Instruction> jump = x86::createInstruction(std::span<const std::uint8_t>(bytes[code], 2), 0);
    auto conditional = make<IntelIfConditionalC>(Ref<x86::If>(asKindOf<x86::If>(jump.get())));
    conditional->setDictionary(f.method->getDictionary());
    // The condition is what must hold for the body to run, so it is the opposite of the jump: the
    // tests pair JE, code 4, with "not equal", since the body runs when JE is not taken.
    auto condition = make<FlagConditionC>();
    condition->setConditionCode(code);
    condition->setLeft(regExpr(f, left).get());
    condition->setOperator(Token(operatorId, Token::kOperator));
    condition->setRight(regExpr(f, right).get());
    conditional->setCondition(condition.get());
    return conditional;
}

// Moves the statements [from, to) into the block and puts the block in their place.
void nest(VectorObject& statements, int from, int to, Ref<codemodel::ObjectBlock> block)
{
    // Everything is copied into the block before anything is removed, because removing shifts the
    // indices this loop reads.
    for (int i = from; i < to; ++i)
        block->addChild(statements.get(i));
    // Removes at the same index each time, since the next statement moves down into it. For the
    // range 2 to 4, two removals at 2 take out the old statements 2 and 3, and the block then goes
    // in at 2.
    for (int i = from; i < to; ++i)
        statements.remove(from);
    statements.add(from, block);
}

// A function "add" of the image at 0x401800 with settled parameters, returning int; members
// go into class Widget.
MethodPE* callee(testing::DecodedFragment& f, int parameters, int callType, bool member = false)
{
    // 0x1800 is relative to the image base 0x400000, so fragments reach this method with `call
    // 0x401800`.
    Ref<MethodPE> m = f.image.b.file->newMethod("add", 0x1800);
    m->setSize(16);
    f.image.b.file->addMethod(m.get());
    m->ensureParameterCount(parameters);
    m->setCallType(callType);
    // With the count final, a call takes exactly this many arguments from the stack, whatever else
    // lies there.
    m->setFlagsPE(MethodPE::kParametersFinal);
    m->setReturnType(TypeBase::getBasicType("int").get());
    // For a member the method becomes a child of the class, and a call on the object in ECX can
    // then print as `this -> add(3)`.
    if (member) {
        Token name = f.image.b.file->getDictionary()->getToken("Widget");
        f.image.b.file->findOrCreateClass(name)->addChild(m.get());
    }
    // The local reference ends here, so callers that go on using the pointer rely on the file to
    // hold the method.
    return m.get();
}

// With an int return type the RET carries EAX, which makes the final register value visible in the
// C. It has the shape of a setup function, so rows can name it directly.
void returnsInt(testing::DecodedFragment& f)
{
    f.method->setReturnType(TypeBase::getBasicType("int").get());
}

// Where a call's arguments come from: pushed after the frame was set aside, or stored into
// its outgoing slots; a register saved before that lies above the frame and is no argument.
TEST_F(PeDecompile, CallArgumentsOfTheDecodingPass)
{
    struct Case {
        const char* name;
        std::string fragment;
        std::string call;
    };
    // The saved EBX takes the first dword below EBP, var_1, and the SUB adds var_2 and var_3. ESP
    // then points at var_3, so [esp] is the first outgoing argument and [esp+4], var_2, is the
    // second.
    const std::string prologue = "push ebp\nmov ebp, esp\npush ebx\nsub esp, 8\n";
    const std::vector<Case> cases = {
        {"outgoing slots below a saved register",
         prologue + "mov dword [esp+4], 2\nmov dword [esp], 1\ncall 0x401800\nmov ebx, eax\nleave\nret",
         "EAX = ::add(var_3, var_2)"},
        {"pushed below a saved register", prologue + "push 2\npush 1\ncall 0x401800\nleave\nret",
         "EAX = ::add(1, 2)"},
        {"one pushed, one in its slot", prologue + "mov dword [esp], 2\npush 1\ncall 0x401800\nleave\nret",
         "EAX = ::add(1, var_3)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The callee has two parameters and call type 1, so two arguments are looked for from the
        // top of the stack. In the mixed row `push 1` supplies the first, and the slot just above
        // it, var_3, the second.
        DecodedFragment f(c.fragment, [](DecodedFragment& d) { callee(d, 2, 1); });
        // Only the call has to match; the prologue and the stores around it are covered by other
        // tests.
        EXPECT_THAT(f.lines, ::testing::Contains(c.call));
    }
}

// In C a register's value is carried along and written where it is used, so most moves vanish. A
// register gets a declared variable only where its value cannot simply be substituted.
TEST_F(PeDecompile, ConversionToC)
{
    using testing::ConvertedFragment;
    using Reshape = std::function<void(testing::DecodedFragment&, VectorObject&)>;
    struct Case {
        const char* name;
        std::string fragment;
        std::vector<std::string> expected;
        std::function<void(DecodedFragment&)> setup = nullptr;
        // Edits the decoded statements before they are converted, for shapes a straight fragment
        // does not produce by itself, such as a label with a jump back to it.
        Reshape reshape = nullptr;
    };
    // Sets aside one dword, so [ebp-4] is var_1 and the parameters start at [ebp+8].
    const std::string frame = "push ebp\nmov ebp, esp\nsub esp, 4\n";
    auto twoParameters = [](DecodedFragment& f) {
        returnsInt(f);
        f.method->ensureParameterCount(2);
    };
    // Builds a setup function for a given callee. The inner lambda captures by value because it
    // runs after this one has returned and its arguments are gone.
    auto calls = [](int parameters, int callType, bool member = false) {
        return [=](DecodedFragment& f) {
            returnsInt(f);
            callee(f, parameters, callType, member);
        };
    };
    // With call type 3 ECX holds `this` at entry, so [ecx+16] becomes this->member_16.
    auto thiscall = [](DecodedFragment& f) {
        returnsInt(f);
        f.method->setCallType(3);
    };
    // Results of calls are named ret_0, ret_1 and so on in call order, and numbers print in
    // hexadecimal: 12 is c and 1000 is 3e8. Where fewer values were pushed than the callee takes,
    // the rest of the arguments read Uninitialized.
    const std::vector<Case> cases = {
        {"register operations fold into the store",
         frame + "mov eax, [ebp+8]\nadd eax, 4\nmov [ebp-4], eax\nleave\nret",
         {"decl var_1", "var_1 = param_1 + 4", "return param_1 + 4"}},
        {"a call's result is named",
         frame + "call 0x401800\nmov [ebp-4], eax\nleave\nret",
         {"decl ret_0", "decl var_1", "ret_0 = ::add()", "var_1 = ret_0", "return ret_0"},
         calls(0, 0)},
        {"a second call is ret_1",
         "call 0x401800\ncall 0x401800\nret",
         {"decl ret_0", "decl ret_1", "ret_0 = ::add()", "ret_1 = ::add()", "return ret_1"},
         calls(0, 0)},
        {"return of a cleared register", "xor eax, eax\nret", {"return 0"}, returnsInt},
        {"return in a void function",
         "mov eax, 1\nret",
         {"return"},
         [](DecodedFragment& f) {
             // A void function drops the value left in EAX, and the move that set it goes too,
             // because nothing else reads it.
             f.method->setReturnType(TypeBase::getBasicType("void").get());
         }},
        {"a function without a return type returns what EAX holds", "mov eax, 1\nret", {"return 1"}},
        {"arguments of a cdecl call stay on the stack",
         "push 2\npush 1\ncall 0x401800\nadd esp, 8\npush 3\npop eax\nret",
         {"decl ret_0", "ret_0 = ::add(1, 2)", "return 3"},
         calls(2, 1)},
        {"arguments of a stdcall call",
         "push 2\npush 1\ncall 0x401800\nret",
         {"decl ret_0", "ret_0 = ::add(1, 2)", "return ret_0"},
         calls(2, 0)},
        {"arguments stored into the outgoing slots",
         "push ebp\nmov ebp, esp\nsub esp, 8\nmov eax, [ebp+8]\nmov [esp+4], eax\nmov dword [esp], 1\n"
         "call 0x401800\nleave\nret",
         {"decl var_1", "decl var_2", "decl ret_0", "var_1 = param_1", "var_2 = 1",
          "ret_0 = ::add(var_2, var_1)", "return ret_0"},
         calls(2, 1)},
        {"missing arguments",
         "push 1\ncall 0x401800\nret",
         {"decl ret_0", "ret_0 = ::add(1, Uninitialized, Uninitialized)", "return ret_0"},
         calls(3, 0)},
        {"a member called on this",
         "push 3\ncall 0x401800\nret",
         {"decl ret_0", "ret_0 = this -> add(3)", "return ret_0"},
         [](DecodedFragment& f) {
             returnsInt(f);
             // The caller has call type 3 as well, so ECX holds `this` at entry. Nothing changes
             // it before the call, which is how the callee's object is known.
             f.method->setCallType(3);
             callee(f, 1, 3, true);
         }},
        {"an untyped callee's result read afterwards is named",
         "call 0x401800\nadd eax, 1\nret",
         {"decl ret_0", "ret_0 = ::add()", "return ret_0 + 1"},
         [](DecodedFragment& f) {
             // A null return type leaves open whether the callee returns anything. The ADD reads
             // EAX after the call, so a result must exist and gets a name.
             callee(f, 0, 0)->setReturnType(nullptr);
         }},
        {"an untyped callee's result nobody reads",
         "call 0x401800\nxor eax, eax\nret",
         {"::add()", "return 0"},
         [](DecodedFragment& f) {
             // Here the XOR overwrites EAX before anyone reads it, so the call stands alone
             // without a ret_0.
             callee(f, 0, 0)->setReturnType(nullptr);
         }},
        {"a call through a register holding a function",
         "mov eax, 0x401800\nD_1:\npush 4\ncall eax\nret",
         {"decl ret_0", "ret_0 = ::add(4)", "return ret_0"},
         calls(1, 0)},
        {"a call nobody knows changes EAX",
         "mov eax, [esp+4]\ncall 0x401f80\nret",
         {"decl EAX", "// 0x0004    CALL      rel 0x00000f77", "return EAX"},
         returnsInt},
        {"a member of a parameter",
         "mov ecx, [esp+4]\nmov eax, [ecx+16]\nret",
         {"return param_1->member_16"},
         returnsInt},
        {"a member of this", "mov eax, [ecx+16]\nret", {"return this->member_16"}, thiscall},
        {"the exception frame leaves nothing",
         "push -1\npush 0x401234\nmov eax, [fs:0]\npush eax\nmov [fs:0], esp\nret",
         {"return"}},
        {"an instruction without C stays as a comment", "hlt\nret", {"// 0x0000    HLT", "return"}},
        {"a load through base and scaled index",
         "mov ebx, [esp+4]\nmov esi, [esp+8]\nmov eax, [ebx+esi*4-8]\nret",
         {"return param_1[(4 * param_2) - 8]"},
         twoParameters},
        {"a store through base and scaled index",
         "mov ebx, [esp+4]\nmov esi, [esp+8]\nmov [ebx+esi*4], esi\nret",
         {"param_1[4 * param_2] = param_2", "return"}},
        {"signed and unsigned division and right shift",
         "mov eax, [esp+4]\nmov ecx, [esp+8]\ncdq\nidiv ecx\nsar eax, 2\nxor edx, edx\ndiv ecx\nshr eax, "
         "cl\nret",
         {"return (( dword ) ((( dword ) ((( int ) ((( int ) param_1) / (( int ) param_2))) >> 2)) / (( "
          "dword ) "
          "param_2))) >> (param_2 & 255)"},
         twoParameters},
        {"a byte or word read from a parameter keeps its width and sign",
         "movsx eax, byte [esp+4]\nmovzx ecx, word [esp+4]\nadd eax, ecx\nret",
         {"return (( char ) param_1) + (( word ) param_1)"},
         [](DecodedFragment& f) {
             returnsInt(f);
             // Both reads start at [esp+4] and belong to the one parameter; their different widths
             // survive as casts to char and word.
             f.method->ensureParameterCount(1);
         }},
        {"an address computed from a register is arithmetic",
         "mov eax, [esp+4]\nlea edx, [eax-1]\nlea esi, [esi+0]\nlea eax, [edx*4+8]\nlea ecx, [eax]\nmov eax, "
         "ecx\nret",
         {"return (4 * (param_1 - 1)) + 8"},
         [](DecodedFragment& f) {
             // Traced through the row, EDX is param_1 - 1, the LEA of ESI onto itself changes
             // nothing, and EAX is 4 * EDX + 8, which returns by way of ECX.
             returnsInt(f);
             f.method->ensureParameterCount(1);
         }},
        {"rotations are two shifts",
         "mov eax, [esp+4]\nmov ecx, [esp+8]\nrol eax, cl\nror eax, 3\nret",
         {"return ((( dword ) (((( dword ) param_1) << ((param_2 & 255) & 31)) | ((( dword ) param_1) >> "
          "((32 - (param_2 & 255)) & 31)))) >> (3 & 31)) | ((( dword ) (((( dword ) param_1) << ((param_2 & "
          "255) & 31)) | ((( dword ) param_1) >> ((32 - (param_2 & 255)) & 31)))) << ((32 - 3) & 31))"},
         twoParameters},
        {"the remainder of a division",
         "mov eax, [esp+4]\ncdq\nidiv dword [esp+8]\nmov eax, edx\nret",
         {"return (( int ) param_1) % (( int ) param_2)"},
         twoParameters},
        {"a product of three operands",
         "mov ecx, [esp+4]\nimul eax, ecx, 12\nimul edx, [esp+8], 1000\nadd eax, edx\nret",
         {"return (param_1 * c) + (param_2 * 3e8)"},
         twoParameters},
        {"increment of a register folds",
         "mov eax, [esp+4]\ninc eax\nret",
         {"return param_1 + 1"},
         returnsInt},
        {"a byte register written",
         "xor eax, eax\nmov al, cl\nret",
         {"decl ECX", "return (ECX & 255) & 255"},
         returnsInt},
        {"a product goes through the register's variable",
         "mov eax, [esp+4]\nimul eax, [esp+8]\nret",
         {"decl EAX", "EAX = param_1", "EAX *= param_2", "return EAX"},
         twoParameters},
        {"a value read before its store is kept",
         frame + "mov eax, [ebp-4]\nmov dword [ebp-4], 5\nret",
         {"decl var_1", "decl EAX", "EAX = var_1", "var_1 = 5", "return EAX"},
         returnsInt},
        {"a value written again after the store is not kept",
         frame + "mov eax, [ebp-4]\nadd eax, 1\nmov [ebp-4], eax\nmov eax, 5\nleave\nret",
         {"decl var_1", "var_1 = var_1 + 1", "return 5"},
         returnsInt},
        {"a saved register stays without a value",
         "push esi\nmov esi, [esp+8]\nmov eax, esi\npop esi\nret",
         {"return param_1"},
         returnsInt},
        {"registers meet at a label in their variables",
         "mov eax, 1\nadd eax, 1\nret",
         {"decl EAX", "EAX = 1", "5 :", "EAX = EAX + 1", "goto 5", "return EAX"},
         returnsInt,
         [](DecodedFragment& f, VectorObject& s) {
             // The label goes where the ADD starts, after the 5 bytes of the move. Since the jump
             // also leads there, EAX may hold 1 or an already increased value, so it has to live
             // in a variable.
             auto label = made(f, make<codemodel::LabelStatementC>());
             label->setLabel(f.method->getDictionary()->getToken("5"));
             auto jump = made(f, make<codemodel::GotoStatementC>());
             jump->setLabel(label->getLabel());
             // The jump goes in first, at the higher index. With the label inserted at 1 first,
             // index 2 would lie before the ADD instead of after it.
             s.add(2, jump);
             s.add(1, label);
         }},
        {"a body that returns does not join",
         "mov ecx, [esp+8]\nmov eax, [esp+4]\nmov eax, 1\nret\nret",
         {"if ( param_2 != param_1 ) {return 1}", "return param_1"},
         twoParameters,
         [](DecodedFragment& f, VectorObject& s) {
             // Statements 2 and 3, `EAX = 1` and its return, become the body. As the body returns,
             // its 1 never reaches the last return, which still gives param_1.
             nest(s, 2, 4, branchOn(f, 4, reg::kECX, parsing::kOpNotEqual, reg::kEAX));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConvertedFragment f(c.fragment, c.setup, c.reshape);
        EXPECT_THAT(f.lines, ElementsAreArray(c.expected));
    }
}

// Jumps, as the decoding pass makes them into ifs, elses, labels and gotos, in C.
TEST_F(PeDecompile, ConversionOfControlFlow)
{
    struct Case {
        const char* name;
        std::string fragment;
        // Names of the nasm labels that jumps lead to; the loop below turns them into offsets and
        // registers them with the method.
        std::vector<std::string> labels;
        std::vector<std::string> expected;
    };
    // Loads param_1 into EDX and param_2 into ECX in 8 bytes. In the first row the CMP, JLE, MOV
    // and JMP add 2 bytes each, so e lies at 0x10 and y at 0x12, as the expected labels show.
    const std::string args = "mov edx, [esp+4]\nmov ecx, [esp+8]\n";
    // A forward jump skips the body, so its condition is reversed: JLE gives `>` and JB gives
    // `>=`. A jump back keeps its condition, with the register updates and the goto as the body.
    // Signed jumps cast to int, unsigned ones to dword, and equality needs no cast. Updates that
    // read each other's old values go through a temporary such as next_EAX.
    const std::vector<Case> cases = {
        {"if and else join in a register variable",
         args + "cmp edx, ecx\njle e\nmov eax, edx\njmp y\ne: mov eax, ecx\ny: ret",
         {"e", "y"},
         {"decl EAX", "if ( (( int ) param_1) > (( int ) param_2) ) {EAX = param_1}",
          "else {10 :; EAX = param_2}", "12 :", "return EAX"}},
        {"unsigned comparison",
         args + "mov eax, 1\ncmp edx, ecx\njb x\nmov eax, 2\nx: ret",
         {"x"},
         {"decl EAX", "EAX = 1", "if ( (( dword ) param_1) >= (( dword ) param_2) ) {EAX = 2}",
          "16 :", "return EAX"}},
        {"equality needs no cast",
         args + "xor eax, eax\ncmp edx, ecx\njne x\ninc eax\nx: ret",
         {"x"},
         {"decl EAX", "EAX = 0", "if ( param_1 == param_2 ) {EAX = 0 + 1}", "f :", "return EAX"}},
        {"conditional moves after one comparison",
         args + "mov eax, edx\ncmp edx, ecx\ncmovl eax, ecx\ncmovb edx, ecx\nadd eax, edx\nret",
         {},
         {"decl EAX", "decl EDX", "EAX = param_1",
          "if ( (( int ) param_1) < (( int ) param_2) ) {EAX = param_2}", "EDX = param_1",
          "if ( (( dword ) param_1) < (( dword ) param_2) ) {EDX = param_2}", "return EAX + EDX"}},
        // The test before the jump set the flags the move reads, on the register a move
        // replaced since: the condition reads the value the test saw.
        {"a conditional move after a branch, on the register compared",
         "mov eax, [esp+4]\ntest eax, eax\njg five\nmov eax, [esp+12]\ncmovne eax, [esp+8]\nret\n"
         "five: mov eax, 5\nret",
         {"five"},
         {"decl EAX",
          "if ( (( int ) param_1) <= 0 ) {EAX = param_3; if ( param_1 != 0 ) {EAX = param_2}; return EAX}",
          "12 :", "return 5"}},
        {"setl after cmp",
         args + "xor eax, eax\ncmp edx, ecx\nsetl al\nret",
         {},
         {"return ((( int ) param_1) < (( int ) param_2)) & 255"}},
        {"seta after cmp",
         args + "xor eax, eax\ncmp edx, ecx\nseta al\nret",
         {},
         {"return ((( dword ) param_1) > (( dword ) param_2)) & 255"}},
        {"a loop inside an if",
         "mov eax, [esp+4]\nmov edx, 1\ncmp eax, 1\njle x\ntop: mov ecx, eax\ndec eax\nimul edx, ecx\n"
         "cmp eax, 1\njne top\nx: mov eax, edx\nret",
         {"top", "x"},
         {"decl EAX", "decl EDX", "EDX = 1",
          "if ( (( int ) param_1) > 1 ) {EAX = param_1; EDX = 1; e :; EDX *= EAX; if ( (EAX - 1) != 1 ) {EAX "
          "= EAX - "
          "1; goto e}}",
          "19 :", "return EDX"}},
        {"a loop keeps its registers in their variables",
         "mov ecx, [esp+4]\nxor eax, eax\ntop: add eax, ecx\ndec ecx\njnz top\nret",
         {"top"},
         {"decl EAX", "decl ECX", "EAX = 0", "ECX = param_1",
          "6 :", "if ( (ECX - 1) != 0 ) {EAX = EAX + ECX; ECX = ECX - 1; goto 6}", "return EAX + ECX"}},
        {"a store takes the value of a register it makes stale",
         "mov eax, [esp+4]\nlea edx, [eax-1]\nmov [esp+4], edx\ntest eax, eax\njg x\nmov eax, 2\nx: ret",
         {"x"},
         {"decl EAX", "EAX = param_1", "param_1 = param_1 - 1", "if ( (( int ) EAX) <= 0 ) {EAX = 2}",
          "14 :", "return EAX"}},
        {"registers that read each other's old values",
         "mov eax, [esp+4]\nmov ecx, [esp+8]\ntop: mov edx, eax\nadd eax, ecx\nmov ecx, edx\ncmp eax, "
         "100\njl top\n"
         "ret",
         {"top"},
         {"decl EAX", "decl ECX", "decl next_EAX", "EAX = param_1", "ECX = param_2", "8 :",
          "if ( (( int ) (EAX + ECX)) < 64 ) {next_EAX = EAX + ECX; ECX = EAX; EAX = next_EAX; goto 8}",
          "return EAX + ECX"}},
        {"a shift right sets the flags",
         "mov eax, [esp+4]\nxor edx, edx\ntop: inc edx\nshr eax, 1\njnz top\nmov eax, edx\nret",
         {"top"},
         {"decl EAX", "decl EDX", "EAX = param_1", "EDX = 0",
          "6 :", "if ( ((( dword ) EAX) >> 1) != 0 ) {EAX = (( dword ) EAX) >> 1; EDX = EDX + 1; goto 6}",
          "return EDX + 1"}},
        {"a condition reads what its setter left, not a later move",
         "mov edx, [esp+4]\ndec edx\nmov edx, 1\njng x\nmov edx, 2\nx: mov eax, edx\nret",
         {"x"},
         {"decl EDX", "EDX = 1", "if ( (( int ) param_1) > 1 ) {EDX = 2}", "11 :", "return EDX"}},
        {"a comparison whose register a move changes before the jump",
         "mov ecx, [esp+4]\nxor eax, eax\ntop: inc eax\nmov edx, ecx\nshr edx, 1\ncmp ecx, 1\nmov ecx, "
         "edx\nja top\n"
         "ret",
         {"top"},
         {"decl EAX", "decl ECX", "EAX = 0", "ECX = param_1",
          "6 :", "if ( (( dword ) ECX) > 1 ) {EAX = EAX + 1; ECX = (( dword ) ECX) >> 1; goto 6}",
          "return EAX + 1"}},
        {"sete after inc keeps the increment",
         "mov ecx, [esp+4]\nxor eax, eax\ninc ecx\nsete al\nadd eax, ecx\nret",
         {},
         {"return (((param_1 + 1) == 0) & 255) + (param_1 + 1)"}},
        {"setne after a jump that took the comparison",
         "mov eax, [esp+4]\ntest eax, eax\njg x\nsetne al\nneg eax\nret\nx: mov eax, 1\nret",
         {"x"},
         {"if ( (( int ) param_1) <= 0 ) {return -((param_1 & (~255)) | ((param_1 != 0) & 255))}",
          "e :", "return 1"}},
        {"a jump on the carry after SUB compares the value before it",
         "mov eax, [esp+4]\nxor edx, edx\ntop: inc edx\nsub eax, 1\njnc top\nmov eax, edx\nret",
         {"top"},
         {"decl EAX", "decl EDX", "EAX = param_1", "EDX = 0",
          "6 :", "if ( (( dword ) EAX) >= 1 ) {EAX = EAX - 1; EDX = EDX + 1; goto 6}", "return EDX + 1"}},
        {"a shift of a register that another value reads",
         "mov edx, [esp+4]\nshl edx, 7\nlea eax, [edx+edx]\nshl edx, 3\nsub edx, eax\nmov eax, edx\nret",
         {},
         {"decl EDX", "decl EAX", "EDX = param_1", "EDX <<= 7", "EAX = 2 * EDX", "EDX <<= 3",
          "return EDX - EAX"}},
        {"a flag byte in a local",
         "push ebp\nmov ebp, esp\npush eax\nmov al, 1\nmov [ebp-1], al\ncmp dword [ebp+8], 0\njz x\nmov byte "
         "[ebp-1], 0\n"
         "x: mov al, [ebp-1]\nand al, 1\nmovzx eax, al\nleave\nret",
         {"x"},
         {"decl EAX", "decl var_1_3", "var_1_3 = ((EAX & (~255)) | (1 & 255)) & 255",
          "if ( param_1 != 0 ) {var_1_3 = 0}", "13 :",
          "return ( byte ) (((((((EAX & (~255)) | (1 & 255)) & (~255)) | (var_1_3 & 255)) & (~255)) | "
          "(((((((EAX & (~255)) | (1 & 255)) & (~255)) | (var_1_3 & 255)) & 255) & 1) & 255)) & 255)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row gets an int result and two parameters, so a row need not read both for them to
        // exist.
        testing::ConvertedFragment f(c.fragment, [&](DecodedFragment& d) {
            returnsInt(d);
            d.method->ensureParameterCount(2);
            // The labels must be in place before decoding, and they count from the start of f, not
            // from the start of the image.
            for (const std::string& label : c.labels)
                d.method->labels().add(d.image.at(label) - d.image.at("f"));
        });
        EXPECT_THAT(f.lines, ElementsAreArray(c.expected));
    }
}

TEST_F(PeDecompile, ConversionKeepsFrameCountersAndMembers)
{
    // The three pushes, of -1, the handler address and EAX, leave no C behind, but the converter
    // still has to count them, or later stack offsets would be off by three dwords.
    testing::ConvertedFragment tried("push -1\npush 0x401234\nmov eax, [fs:0]\npush eax\nmov [fs:0], esp");
    EXPECT_EQ(tried.converter->getEspAdjust(), 3);

    // Reads the same offset twice, so the second read must find the field the first one added to
    // the class.
    testing::ConvertedFragment member("mov eax, [ecx+16]\nmov edx, [ecx+16]\nret", [](DecodedFragment& f) {
        returnsInt(f);
        f.method->setCallType(3);
        makeMember(f);
    });
    // The field belongs to the class the method is a member of, so the class is reached through
    // the method's namespace.
    auto* owner = asKindOf<codemodel::ClassC>(member.decoded.method->getNamespace());
    ASSERT_NE(owner, nullptr);
    codemodel::VariableC* field =
        owner->getField(member.decoded.method->getDictionary()->getToken("member_16"));
    ASSERT_NE(field, nullptr) << "the field joins the class once";
    // The type comes from the access: a 32-bit move makes the new field a dword.
    EXPECT_EQ(field->getType()->getName(), "dword");
    // The load into EDX has no reader and leaves no statement, although it refers to the field as
    // well.
    EXPECT_THAT(member.lines, ElementsAreArray({"return this->member_16"}));
}

// A block reached only by jumps, past the fall-through path's RET, starts from the frame the
// jumps left: a JE nested in an if's body jumps past the if's target (as in unoptimised
// runtime code), a JMP over a RET, a switch's cases. Its frame reads are the caller's
// parameters and its stores the call's arguments, as in the frame the jump left.
TEST_F(PeDecompile, TheFrameFlowsAlongJumps)
{
    struct Case {
        const char* name;
        std::string fragment;
        std::vector<std::string> labels;
    };
    // The push and the SUB lower ESP by 12, so the parameters at [esp+4] and [esp+8] are now at
    // [esp+16] and [esp+20].
    const std::string frame = "push ebx\nsub esp, 8\nmov eax, [esp+16]\n";
    // Brings ESP back to its entry value before the RET. Code placed after it must not inherit
    // that position, since a jump reaches it with the frame still in place.
    const std::string leave = "add esp, 8\npop ebx\nret\n";
    // Reads param_2 at [esp+20] and stores it in the outgoing slot [esp] as the single argument of
    // the call, so both the read and the call depend on the right frame.
    const std::string late = "late: mov ecx, [esp+20]\nmov [esp], ecx\ncall 0x401800\n" + leave;
    const std::vector<Case> cases = {
        {"a jump nested in an if's body",
         frame + "cmp eax, 2\nje two\ncmp eax, 1\nje late\n" + leave + "two: mov eax, 7\n" + leave + late,
         {"two", "late"}},
        {"a jump over a return",
         frame + "test eax, eax\njz skip\njmp late\nskip: " + leave + late,
         {"skip", "late"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::ConvertedFragment f(c.fragment, [&](DecodedFragment& d) {
            returnsInt(d);
            d.method->ensureParameterCount(2);
            callee(d, 1, 1);
            for (const std::string& label : c.labels)
                d.method->labels().add(d.image.at(label) - d.image.at("f"));
        });
        // Joins the lines into one text, because the statements looked for may be nested inside an
        // if and the test does not fix where.
        const std::string text = ::testing::PrintToString(f.lines);
        // The argument has to be the local that was stored into [esp]; this fails if the block
        // lost track of its outgoing slot.
        EXPECT_NE(text.find("::add(var_"), std::string::npos) << text;
        EXPECT_NE(text.find("= param_2"), std::string::npos) << text;
        EXPECT_EQ(text.find("Uninitialized"), std::string::npos) << text;
        // With the frame taken as already torn down, [esp+20] would count from the entry position
        // and become parameter 20 / 4 = 5.
        EXPECT_EQ(text.find("param_5"), std::string::npos) << text;
    }
}

// main realigns its frame (AND ESP, -16) and then addresses its locals and outgoing arguments
// through ESP and its parameters through EBP: no statement reads ESP, and a local stored
// through ESP is read back as the same variable.
TEST_F(PeDecompile, TheRealignedFrameKeepsItsVariables)
{
    // The parameter is read through EBP and the locals through ESP, on either side of an AND whose
    // effect on ESP depends on its value at run time.
    testing::ConvertedFragment f(
        "push ebp\nmov ebp, esp\nand esp, -16\nsub esp, 16\nmov eax, [ebp+8]\nmov [esp+8], eax\n"
        "mov [esp], eax\ncall 0x401800\nmov ecx, [esp+8]\nmov [0x403000], ecx\nleave\nret",
        [](DecodedFragment& d) {
            d.method->ensureParameterCount(1);
            callee(d, 1, 1);
        });
    const std::string text = ::testing::PrintToString(f.lines);
    // One raw ESP in the text would mean that a slot was not mapped to a variable.
    EXPECT_EQ(text.find("ESP"), std::string::npos) << text;
    EXPECT_NE(text.find("::add(var_"), std::string::npos) << text;
    // [esp+8] is written here and read back after the call, and both must give the same variable.
    // By the numbering of locals var_5 lies 20 bytes below EBP: 16 - 8 = 8 come from the SUB and
    // 12 from the AND.
    EXPECT_NE(text.find("var_5 = param_1"), std::string::npos) << text;
    EXPECT_NE(text.find("[0x403000] = var_5"), std::string::npos) << text;
}

TEST_F(PeDecompile, SharedBodyIsConvertedOnce)
{
    // Declared outside the fragment so that the original block can be compared with the converted
    // ones at the end.
    Ref<codemodel::BlockC> shared;
    testing::ConvertedFragment f("mov eax, 1\nmov ecx, 2\nmov dword [0x403000], eax\nret\nD_1:", nullptr,
                                 [&](DecodedFragment& d, VectorObject& s) {
                                     shared = made(d, make<codemodel::BlockC>());
                                     // Statement 2 is the store. It moves into the block, and both
                                     // branches are then inserted at its old place, before the
                                     // return.
                                     shared->addChild(s.get(2));
                                     s.remove(2);
                                     for (int i = 0; i < 2; ++i) {
                                         auto branch =
                                             branchOn(d, 4, reg::kEAX, parsing::kOpNotEqual, reg::kECX);
                                         // Both branches point at one and the same block object,
                                         // not at two equal copies.
                                         branch->setCode(shared.get());
                                         s.add(2, branch);
                                     }
                                 });
    const std::string converted = "if ( 1 != 2 ) {[0x403000] = 1}";
    EXPECT_THAT(f.lines, ElementsAreArray(std::vector<std::string>{converted, converted, "return 1"}));
    auto* first = asKindOf<codemodel::ConditionalC>(f.block->getChild(0));
    auto* second = asKindOf<codemodel::ConditionalC>(f.block->getChild(1));
    ASSERT_TRUE(first && second);
    // The two converted ifs must share one body again, which shows the second took the result of
    // the first instead of converting the block anew.
    EXPECT_EQ(first->getCode(), second->getCode());
    // The shared body is a new node, so the decoded block is not the one that ends up in the C.
    EXPECT_NE(first->getCode(), shared.get());
}

// A value that reads the register twice doubles with each step: it goes into the register's
// variable before it grows large, so the C grows with the code, not exponentially. So do a
// byte register's writes (the full value holds the old one twice) and EBP used as a general
// register (a rotation reads it twice).
TEST_F(PeDecompile, RegisterValuesStaySmall)
{
    // The steps each make the new value of a register read the old one twice. Substituted without
    // limit, 20 of them would repeat the first value 2^20 times, over a million.
    const std::vector<std::pair<const char*, std::string>> steps = {
        {"shift and xor", "mov ecx, eax\nshl ecx, 3\nxor eax, ecx\n"},
        {"byte register", "and al, 0x10\n"},
        {"EBP rotated", "rol ebp, 5\n"},
    };
    for (const auto& [name, step] : steps) {
        std::string fragment = "mov eax, [esp+4]\nmov ebp, [esp+8]\n";
        for (int i = 0; i < 20; ++i)
            fragment += step;
        // Stores EBP at the end so that the rotations have a reader; EAX is read by the return.
        testing::ConvertedFragment f(fragment + "mov [0x403000], ebp\nret");
        std::size_t text = 0;
        for (const std::string& line : f.lines)
            text += line.size();
        // A rotation is some 30 nodes: a few steps fill a value.
        EXPECT_LT(text, 20 * 320u) << name << ::testing::PrintToString(f.lines);
        // More than four lines shows that values really were put into variables on the way; one
        // huge expression would give only a few.
        EXPECT_GT(f.lines.size(), 4u) << name;
    }
}

// A loop in a handler's block, decoded inline where the function jumps into it, keeps its
// registers in their variables though its label lies past the function's end.
TEST_F(PeDecompile, LoopInAnInlinedHandlerBlock)
{
    testing::ConvertedFragment f(
        "mov ecx, [esp+4]\nxor eax, eax\ntest ecx, ecx\njnz h\nret\nh: add eax, ecx\ndec ecx\njnz h\nret",
        [](DecodedFragment& d) {
            returnsInt(d);
            d.method->ensureParameterCount(1);
            // Ends the function right before h, so the loop's label is outside its range and
            // belongs to the handler alone.
            d.method->setSize(d.image.at("h") - d.image.at("f"));
            Ref<MethodPE> handler = d.image.method("h", "f_end");
            handler->setCallType(MethodPE::kCallHandler);
            // The loop jumps to the handler's first instruction, so the label is at offset 0 of
            // the handler, not at its distance from f.
            handler->labels().add(0);
        });
    // The label prints as its offset from f: 4 + 2 + 2 + 2 + 1 bytes come before h, which makes
    // 11, or b. The path that skips the handler needs no variables and returns 0 directly.
    EXPECT_THAT(f.lines,
                ElementsAreArray({"decl EAX", "decl ECX",
                                  "if ( param_1 != 0 ) {EAX = 0; ECX = param_1; b :; if ( (ECX - 1) != 0 ) "
                                  "{EAX = EAX + ECX; ECX = ECX - 1; goto b}; return EAX + ECX}",
                                  "return 0"}));
}

TEST_F(PeDecompile, DecompileWithCBuildsTheCBlock)
{
    DecodedFragment f("xor eax, eax\nret", returnsInt);
    Ref<VectorObject> children = f.method->getChildren();
    ASSERT_GE(children->size(), 3);
    auto* c = asKindOf<codemodel::BlockC>(children->get(children->size() - 1));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->toString(), "C++");
    // The XOR has no statement of its own: its 0 is folded into the return, which is the only
    // child.
    ASSERT_EQ(c->getChildCount(), 1);
    EXPECT_EQ(c->getChild(0)->toString(), "return 0");

    // For a handler the children end with the parsed statements, so code that takes the last child
    // must not assume it is the C block.
    DecodedFragment handler("ret", [](DecodedFragment& d) { d.method->setCallType(MethodPE::kCallHandler); });
    children = handler.method->getChildren();
    EXPECT_EQ(children->get(children->size() - 1)->toString(), "Parsed Asm") << "no C for a handler";
}

} // namespace
} // namespace olv::native
