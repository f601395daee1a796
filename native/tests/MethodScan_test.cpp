// The method scan over fragments that nasm assembles into a hand-built image: the evidence
// that bytes are code, extents cut by calls and ended by returns and branch copies, the
// calling conventions and parameter counts a RET and the call sites show, return types read
// from the accumulator, switch tables behind indexed jumps, and far calls.
#include "native/X86Instructions.h"
#include "native/tests/MethodScanFixture.h"

#include <gtest/gtest.h>

namespace olv::native {
namespace {

using testing::ImageBuilder;
using testing::parameterNames;
using testing::ScanImage;

class PeMethodScan : public ::testing::Test {
protected:
    // gtest runs this once, before the first test of the suite, so the model is registered by the
    // time a test builds an image and its methods.
    static void SetUpTestSuite() { testing::registerModel(); }
};

// mov eax, [ecx+0] in the 8-bit displacement form: what zero bytes in code decode to.
constexpr const char* kOddEncoding = "db 0x8B, 0x41, 0x00\n";

// Strict scans weigh signs of real code against anomalies. Apart from the bare REP row, the
// fragments hold the odd encoding, so what stands around it decides whether the function survives.
TEST_F(PeMethodScan, EvidenceOfCodeOutweighsAnAnomaly)
{
    // survives is the expected verdict of a strict scan. It also fixes the expected size, since a
    // rejected function is left with size 0.
    struct Case {
        const char* name;
        std::string fragment;
        bool survives;
    };
    // Rows come in near pairs that differ in one sign. FS:0 and FS:0x34 count as evidence but
    // FS:0x30 does not. The same MOV from 0x403000 counts only with a relocation: D_1 stands after
    // the 6-byte instruction at 0x1006, so the fixture relocates the dword at 0x1002. The last row
    // shows that a lone PUSH EBP does not carry two anomalies.
    const std::vector<Case> cases = {
        {"push ebp, mov ebp, esp", "push ebp\nmov ebp, esp\n" + std::string(kOddEncoding) + "pop ebp\nret",
         true},
        {"no evidence", "nop\n" + std::string(kOddEncoding) + "ret", false},
        {"enter", "enter 8, 0\n" + std::string(kOddEncoding) + "leave\nret", true},
        {"exception list", "mov eax, [fs:0]\n" + std::string(kOddEncoding) + "ret", true},
        {"last error", "mov eax, [fs:0x34]\n" + std::string(kOddEncoding) + "ret", true},
        {"other thread block field", "mov eax, [fs:0x30]\n" + std::string(kOddEncoding) + "ret", false},
        {"relocated address", "mov ecx, [0x403000]\nD_1:\n" + std::string(kOddEncoding) + "ret", true},
        {"address without relocation", "mov ecx, [0x403000]\n" + std::string(kOddEncoding) + "ret", false},
        {"rep movsd", "rep movsd\n" + std::string(kOddEncoding) + "ret", true},
        {"rep before no string instruction", "rep\nnop\nret", false},
        {"two anomalies after push ebp alone",
         "push ebp\n" + std::string(kOddEncoding) + kOddEncoding + "ret", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh image for each row keeps functions and relocation blocks of one fragment out of
        // the next scan.
        ScanImage image;
        image.assemble("f:\n" + c.fragment);
        Ref<MethodPE> f = image.method("f");
        MethodScan scan(f.get());
        scan.run(false);
        EXPECT_EQ(scan.isRejected(), !c.survives);
        // A surviving function keeps its whole extent, so the scan neither stopped at the anomaly
        // nor cut the code there.
        EXPECT_EQ(f->getSize(), c.survives ? image.end - image.at("f") : 0u);
    }
}

// The bytes are those of the "no evidence" row above, which a strict scan rejects. Passing true
// keeps the function with its full extent, here NOP, the odd MOV and RET: 1 + 3 + 1 = 5 bytes.
TEST_F(PeMethodScan, ToleratedScanKeepsAFunctionWithoutEvidence)
{
    ScanImage image;
    image.assemble("f: nop\n" + std::string(kOddEncoding) + "ret");
    Ref<MethodPE> f = image.method("f");
    MethodScan scan(f.get());
    scan.run(true);
    EXPECT_FALSE(scan.isRejected());
    EXPECT_EQ(f->getSize(), image.end - image.at("f"));
}

// The function is first given the whole fragment as its extent. The call to mid, which lies within
// that extent, shows that another function starts there, so the scan shortens f and creates the
// callee.
TEST_F(PeMethodScan, CallIntoTheMiddleCutsTheFunction)
{
    ScanImage image;
    image.assemble("f: push ebp\nmov ebp, esp\ncall mid\npop ebp\nret\nmid: mov eax, 1\nret");
    Ref<MethodPE> f = image.method("f");
    MethodScan scan(f.get());
    scan.run(false);
    // The code before mid takes 1 + 2 + 5 + 1 + 1 = 10 bytes, so f shrinks to 10 from the 16 it
    // was given.
    EXPECT_EQ(f->getSize(), image.at("mid") - image.at("f"));
    MethodPE* mid = image.methodAt("mid");
    ASSERT_TRUE(mid);
    EXPECT_NE(mid, f.get());
    EXPECT_EQ(mid->getName().str(), "fn_1");
    // The call is recorded at both ends: mid lists one caller, and f finds mid among its calls,
    // where an index of 0 or more means found.
    ASSERT_TRUE(mid->getCallers());
    EXPECT_EQ(mid->getCallers()->size(), 1);
    EXPECT_GE(f->findCall(mid), 0);
    EXPECT_TRUE(scan.hasEnded());
}

// The bytes a RET releases, the stack slots read and the use of ECX together decide the call type
// and the parameter list.
TEST_F(PeMethodScan, ReturnSettlesCallTypeAndParameters)
{
    // final is the expected state of kParametersFinal, which tells whether the parameter count
    // counts as settled.
    struct Case {
        const char* fragment;
        int callType;
        std::vector<std::string> params;
        bool final;
    };
    // At entry parameter n lies at [esp+4n], and anything pushed since adds to the offset: after
    // PUSH EBX, [esp+8] is 8 - 4 = 4, param_1; after SUB ESP, 8, [esp+12] is 12 - 8 = 4, again
    // param_1. A read of param_2 alone also brings in param_1. RET 8 settles two parameters, but
    // in the last row a read at 12 reaches a third, so three are listed and the count stays open.
    const std::vector<Case> cases = {
        {"xor eax, eax\nret 8", 0, {"param_1", "param_2"}, true},
        {"mov eax, [ecx]\nret 4", 3, {"param_1"}, true},
        {"push ebp\nmov ebp, esp\nmov eax, [ebp+8]\npop ebp\nret 4", 0, {"param_1"}, true},
        {"mov eax, [esp+4]\nret", 1, {"param_1"}, false},
        {"push ebp\nmov ebp, esp\nmov eax, [ebp+12]\npop ebp\nret", 1, {"param_1", "param_2"}, false},
        {"push ebx\nmov eax, [esp+8]\npop ebx\nret", 1, {"param_1"}, false},
        {"sub esp, 8\nmov eax, [esp+12]\nadd esp, 8\nret", 1, {"param_1"}, false},
        {"xor eax, eax\nret", 4, {}, false},
        {"mov eax, ecx\nret", 4, {}, false},
        {"mov eax, [esp+4]\nret 4", 0, {"param_1"}, true},
        {"mov eax, [esp+12]\nret 8", 0, {"param_1", "param_2", "param_3"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fragment);
        ScanImage image;
        image.assemble(std::string("f:\n") + c.fragment);
        Ref<MethodPE> f = image.method("f");
        MethodScan scan(f.get());
        scan.run(false);
        EXPECT_FALSE(scan.isRejected());
        // The rows show the codes in use: 0 for a RET that pops arguments, 3 when ECX is also read
        // as a pointer, 1 for stack arguments under a plain RET, and 4 for a plain RET without
        // any. Reading ECX before a plain RET does not give 3.
        EXPECT_EQ(f->getCallType(), c.callType);
        EXPECT_EQ(parameterNames(*f), c.params);
        EXPECT_EQ((f->getFlagsPE() & MethodPE::kParametersFinal) != 0, c.final);
    }
}

// Past a RET the scan goes on to the block a nested JE reaches with the depths that JE left:
// [esp+20] there is the second parameter, not the fifth.
TEST_F(PeMethodScan, TheBlockAJumpReachesKeepsItsDepth)
{
    ScanImage image;
    // This epilogue undoes the 4 bytes of PUSH EBX and the 8 of SUB ESP. It stands at the end of
    // all three paths, so the running depth is 0 after each RET and has to be restored for the
    // block that follows.
    const std::string leave = "add esp, 8\npop ebx\nret\n";
    image.assemble("f:\npush ebx\nsub esp, 8\nmov eax, [esp+16]\ncmp eax, 2\nje two\ncmp eax, 1\nje late\n" +
                   leave + "two: mov eax, 7\n" + leave + "late: mov eax, [esp+20]\n" + leave);
    Ref<MethodPE> f = image.method("f");
    MethodScan scan(f.get());
    scan.run(false);
    EXPECT_FALSE(scan.isRejected());
    // With 12 bytes on the stack, [esp+16] is offset 4 and [esp+20] is offset 8. A depth of 0
    // carried over from the RET before "late" would turn the latter into 20 / 4 = 5 parameters.
    EXPECT_EQ(parameterNames(*f), (std::vector<std::string>{"param_1", "param_2"}));
}

// The import's name says nothing of its arguments, so the two pushes before the call supply the
// count. The caller's plain RET with no cleanup after the call fits a callee that pops them.
TEST_F(PeMethodScan, UndecoratedImportTakesItsCountFromThePushes)
{
    ScanImage image;
    image.imports(2);
    // Slots start at 0x2100 and take 4 bytes, so 0x402104 is the second import, found below by its
    // image-relative slot address 0x2104.
    image.assemble("f: push 2\npush 1\ncall [0x402104]\nret");
    Ref<MethodPE> f = image.method("f");
    MethodScan scan(f.get());
    scan.run(false);
    EXPECT_FALSE(scan.isRejected());
    auto* import = asKindOf<MethodPEImport>(image.b.file->getImportAt(0x2104));
    ASSERT_TRUE(import);
    EXPECT_EQ(import->getCallType(), 0);
    EXPECT_EQ(parameterNames(*import), (std::vector<std::string>{"param_1", "param_2"}));
    // The count taken from the call site is marked final on the import itself, so scanning the
    // caller changes the callee's description too.
    EXPECT_NE(import->getFlagsPE() & MethodPE::kParametersFinal, 0u);
    EXPECT_EQ(f->getCallType(), MethodPE::kCallUnknown);
    ASSERT_TRUE(scan.getCallSites());
    ASSERT_EQ(scan.getCallSites()->size(), 1);
    auto* site = static_cast<MethodCallData*>(scan.getCallSites()->get(0));
    EXPECT_EQ(site->m_callee.get(), import);
    // The call site keeps the number of pushes seen before it, the same 2 that became the import's
    // parameters.
    EXPECT_EQ(site->m_pushesSince, 2);
}

// The order matters: g is scanned first so that its RET 8 is known when the scan of f meets the
// call.
TEST_F(PeMethodScan, AStdcallCalleeReleasesItsArguments)
{
    ScanImage image;
    image.assemble("f: push 2\npush 1\ncall g\nret\ng: mov eax, [esp+8]\nret 8");
    Ref<MethodPE> g = image.method("g");
    MethodScan first(g.get());
    first.run(false);
    ASSERT_EQ(g->getCallType(), 0);
    // The extent of f stops at g, which already has a function of its own.
    Ref<MethodPE> f = image.method("f", "g");
    MethodScan scan(f.get());
    scan.run(false);
    EXPECT_FALSE(scan.isStackUnknown());
    // Two pushes add 8 bytes and the callee's RET 8 takes them off again, so the caller's own RET
    // is reached at depth 0.
    EXPECT_EQ(scan.getStack(), 0);
    EXPECT_EQ(f->getCallType(), MethodPE::kCallUnknown) << "a balanced function without parameters";
    EXPECT_GE(f->findCall(g.get()), 0);
}

// Arguments stored with MOV into the space the frame set aside: after a call whose callee says
// nothing of its arguments, the SUB ESP that puts back what the callee popped keeps the depth
// known, and so does an import without one (cdecl); [ESP+16] then reads the first parameter.
TEST_F(PeMethodScan, TheCodeAfterACallTellsWhatTheCalleePopped)
{
    // call holds the call and whatever follows it; params is what the later read of [esp+16]
    // should yield.
    struct Row {
        const char* name;
        const char* call;
        std::vector<std::string> params;
    };
    // PUSH EBX and SUB ESP, 8 make the depth 12, so [esp+16] is offset 4, param_1. A callee that
    // pops 4 leaves 8, and SUB ESP, 4 brings back 12. For a bare CALL ESI nothing tells the depth,
    // so the read must not be turned into a parameter.
    const std::vector<Row> rows = {
        {"import popping its argument", "call [0x402104]\nsub esp, 4", {"param_1"}},
        {"cdecl import", "call [0x402104]", {"param_1"}},
        {"register popping its argument", "call esi\nsub esp, 4", {"param_1"}},
        {"register without a sign", "call esi", {}},
    };
    for (const Row& row : rows) {
        ScanImage image;
        image.imports(2);
        image.assemble(std::string("f: push ebx\nsub esp, 8\nmov [esp], ebx\n") + row.call +
                       "\nmov eax, [esp+16]\nadd esp, 8\npop ebx\nret");
        Ref<MethodPE> f = image.method("f");
        MethodScan scan(f.get());
        scan.run(false);
        EXPECT_FALSE(scan.isRejected()) << row.name;
        EXPECT_EQ(parameterNames(*f), row.params) << row.name;
    }
}

TEST_F(PeMethodScan, BranchCopyEndingRightBeforeTheTargetKeepsItInside)
{
    // The fall-through path ends at a RET or a jump just before the branch target; the
    // function still goes on there.
    for (const char* source : {"f: cmp eax, 0\njz t\nxor eax, eax\nret\nt: mov eax, 1\nret\nend:",
                               "f: cmp eax, [esp+4]\njle t\nmov eax, 1\njmp e\nt: mov eax, 2\ne: ret\nend:",
                               // The loop's exit lies past its backward jump.
                               "f: cmp eax, 1\njne t\njmp e\nt: shr eax, 1\njmp f\ne: ret\nend:"}) {
        ScanImage image;
        image.assemble(source);
        Ref<MethodPE> f = image.method("f");
        MethodScan scan(f.get());
        scan.run(false);
        EXPECT_EQ(f->getSize(), image.at("end") - image.at("f")) << source;
        // A function at t would mean that the branch target had been taken for code outside f.
        EXPECT_FALSE(image.methodAt("t")) << source;
        ASSERT_TRUE(scan.getLabels()) << source;
        // Labels are keyed by the offset from the function's start, not by the image-relative
        // address.
        EXPECT_TRUE(scan.getLabels()->contains(image.at("t") - image.at("f"))) << source;
    }
}

// No frame is up at the JMP, so it counts as a tail jump: f ends with it and the target becomes a
// function of its own.
TEST_F(PeMethodScan, JumpOutOfTheFunctionMakesTheTargetAFunction)
{
    ScanImage image;
    image.assemble("f: mov eax, [esp+4]\njmp t\nint3\nt: mov eax, 1\nret");
    Ref<MethodPE> f = image.method("f");
    MethodScan scan(f.get());
    scan.run(false);
    // The one-byte INT3 between the jump and t is filler and belongs to neither function, hence
    // the 1 taken off.
    EXPECT_EQ(f->getSize(), image.at("t") - image.at("f") - 1);
    MethodPE* t = image.methodAt("t");
    ASSERT_TRUE(t);
    // A target reached by a jump instead of a call is marked irregular. The jump is kept at both
    // ends, in the target's jumps and in the source's external gotos.
    EXPECT_EQ(t->getCallType(), MethodPE::kCallIrregular);
    ASSERT_TRUE(t->getJumps());
    EXPECT_EQ(t->getJumps()->size(), 1);
    ASSERT_TRUE(f->getExternalGotos());
    EXPECT_EQ(f->getExternalGotos()->size(), 1);
}

// A conditional branch whose target is followed straight through is an internal label: it leaves
// no target outside the function and does not shorten it.
TEST_F(PeMethodScan, BranchInsideTheFunctionKeepsItWhole)
{
    ScanImage image;
    image.assemble("f: mov eax, [esp+4]\ntest eax, eax\njz t\nmov eax, 1\nt: ret");
    Ref<MethodPE> f = image.method("f");
    MethodScan scan(f.get());
    scan.run(false);
    EXPECT_EQ(f->getSize(), image.end - image.at("f"));
    ASSERT_TRUE(scan.getLabels());
    EXPECT_TRUE(scan.getLabels()->contains(image.at("t") - image.at("f")));
    EXPECT_EQ(f->getCallType(), 1);
    EXPECT_TRUE(scan.getTargets().isEmpty());
}

// A forward JMP is judged by the stack depth at that point and by the bytes it skips, because the
// same instruction serves loops and tail calls.
TEST_F(PeMethodScan, JumpWithTheFrameUpStaysInTheFunction)
{
    struct Case {
        const char* code;
        const char* end; // label the function ends at, "" for the whole fragment
    };
    // In the first row the depth at the JMP is 4 + 8 = 12, so leaving there would lose the frame.
    // The second pops EBP first and jumps at depth 0. The third still has its frame up, but the
    // RET among the skipped bytes outweighs that.
    const std::vector<Case> cases = {
        // The unoptimised loop: entered at its test, the body between.
        {"f: push ebp\nmov ebp, esp\nsub esp, 8\nmov dword [ebp-4], 0\njmp c\n"
         "b: add dword [ebp-4], 1\nc: cmp dword [ebp-4], 9\njle b\nmov eax, [ebp-4]\nleave\nret",
         ""},
        // A tail jump leaves with the stack balanced.
        {"f: push ebp\nmov ebp, esp\npop ebp\njmp g\ne: nop\ng: xor eax, eax\nret", "e"},
        // Skipped bytes that end in a RET are another function.
        {"f: push ebp\nmov ebp, esp\njmp g\ne: xor eax, eax\nret\ng: pop ebp\nret", "e"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ScanImage image;
        image.assemble(c.code);
        Ref<MethodPE> f = image.method("f");
        MethodScan scan(f.get());
        scan.run(false);
        ASSERT_FALSE(scan.isRejected());
        // An empty label name stands for the end of the fragment; testing its first character
        // tells the two apart.
        const std::uint32_t end = *c.end ? image.at(c.end) : image.end;
        EXPECT_EQ(f->getSize(), end - image.at("f"));
        // A target outside the function is expected exactly where the function ends before the
        // fragment does.
        EXPECT_EQ(scan.getTargets().isEmpty(), !*c.end);
    }
}

// A path that ends in an indirect jump (a tail call through a pointer) with a branch of the
// function still ahead: the code up to the branch's target is the function's own.
TEST_F(PeMethodScan, IndirectJumpWithABranchAheadKeepsTheFunctionWhole)
{
    // The register and the memory form are both tried; neither shows where it leads, so only the
    // earlier JZ tells that code follows.
    for (const char* jump : {"jmp eax", "jmp [eax]"}) {
        SCOPED_TRACE(jump);
        ScanImage image;
        image.assemble(std::string("f: mov eax, [esp+4]\ntest eax, eax\njz t\n") + jump + "\nt: ret");
        Ref<MethodPE> f = image.method("f");
        MethodScan scan(f.get());
        scan.run(false);
        ASSERT_FALSE(scan.isRejected());
        EXPECT_EQ(f->getSize(), image.end - image.at("f"));
        EXPECT_TRUE(scan.getTargets().isEmpty());
    }
}

// Where the image's symbols name a function, the code up to the next name they give is its
// own: a jump forward past its RET (with the stack not known after a call) stays in it.
TEST_F(PeMethodScan, SymbolsBoundTheFunction)
{
    // symbols lists the labels that the image is given names for; the others stay unnamed.
    struct Case {
        std::vector<std::string> symbols;
        const char* end; // the label the function ends at
    };
    // The code is the same in all rows. With f and g named, h lies before the next name and the
    // jump is internal. Naming h as well moves the boundary there, yet the unreached code at q
    // still falls to f.
    const std::vector<Case> cases = {
        {{}, "q"},              // a tail jump, as far as the scan can tell
        {{"f", "g"}, "g"},      // h and the code before it are f's
        {{"f", "h", "g"}, "h"}, // a jump to the next function; the code before it is f's
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.symbols));
        ScanImage image;
        image.assemble("f: call g\njmp h\nq: xor eax, eax\nh: add eax, 1\nret\ng: ret");
        // Names have to be in place before the scan runs, since it takes the function's bound from
        // them.
        for (const std::string& name : c.symbols)
            image.b.file->setSymbolName(image.at(name), String(name), true);
        Ref<MethodPE> f = image.method("f");
        MethodScan scan(f.get());
        scan.run(true);
        ASSERT_FALSE(scan.isRejected());
        EXPECT_EQ(f->getSize(), image.at(c.end) - image.at("f"));
    }
}

// What the caller reads from the accumulator after a call shows the return type of the callee. A
// conversion both reads a part of it and defines a register, so both effects are checked.
TEST_F(PeMethodScan, ConversionsReadAndDefineTheAccumulator)
{
    struct Case {
        const char* instructions;
        const char* returnType; // of the called function, "" for none
    };
    // CBW reads AL, CWD and CWDE read AX, CDQ reads EAX, which gives byte, word and dword. Reading
    // EDX straight after the call gives long, but after CDQ the value in EDX is the caller's own
    // and the type stays word. A register written before it is read says nothing about the callee.
    const std::vector<Case> cases = {
        {"cwd", "word"},
        {"cwde", "word"},
        {"cwde\nmov ecx, eax", "word"},
        {"cwde\ncdq\nmov ecx, edx", "word"},
        {"cdq", "dword"},
        {"cbw", "byte"},
        {"xor eax, eax\ncwde", ""},
        {"mov ax, 1\ncwd\nmov cx, dx", ""},
        {"mov ecx, edx", "long"},
        {"mov ecx, ebx", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.instructions);
        ScanImage image;
        image.assemble(std::string("f: call g\n") + c.instructions + "\nret\ng: ret");
        // g is left without a function here; the scan of f creates it on meeting the call, and its
        // return type is then read from that object.
        Ref<MethodPE> f = image.method("f", "g");
        MethodScan scan(f.get());
        scan.run(false);
        EXPECT_FALSE(scan.isRejected());
        MethodPE* g = image.methodAt("g");
        ASSERT_TRUE(g);
        EXPECT_EQ(g->getReturnType() ? g->getReturnType()->getName().str() : std::string(), c.returnType);
    }
}

// The indexed jump's own displacement is relocated too, right before a table that follows it.
constexpr const char* kSwitch = R"(f: push ebp
mov ebp, esp
mov eax, [ebp+8]
cmp eax, 2
ja def
jmp [table + eax*4]
D_jump:
%if AFTER
table:
R_1: dd c0
R_2: dd c1
R_3: dd c2
%endif
c0: mov eax, 10
pop ebp
ret
c1: mov eax, 11
pop ebp
ret
c2: mov eax, 12
pop ebp
ret
def: xor eax, eax
pop ebp
ret
%if !AFTER
table:
R_1: dd c0
R_2: dd c1
R_3: dd c2
%endif
)";

// The cases a table leads to are the function's own code, up to the table when it follows
// them; a table right after the jump ends the function there, and the cases beyond it are
// reached as jump targets.
TEST_F(PeMethodScan, SwitchTablesHoldTheirCasesAndBecomeStaticObjects)
{
    for (const bool after : {true, false}) {
        SCOPED_TRACE(after ? "table after the jump" : "table after the cases");
        ScanImage image;
        // The definition has to precede the fragment, because its %if blocks pick the table's
        // place while nasm assembles it.
        image.assemble(std::string("%define AFTER ") + (after ? "1\n" : "0\n") + kSwitch);
        Ref<MethodPE> f = image.method("f");
        MethodScan scan(f.get());
        scan.run(false);
        ASSERT_FALSE(scan.isRejected());
        // No bytes lie between D_jump and a table that follows it, so the first case ends f at the
        // table's own address, which is also the bound checked next.
        EXPECT_EQ(f->getSize(), image.at(after ? "D_jump" : "table") - image.at("f"));
        if (after) {
            EXPECT_EQ(scan.getBound(), image.at("table") - image.at("f"));
        }
        // The lookup takes an absolute address, so the image base is added to the image-relative
        // symbol. With the table after the jump, the relocated displacement and the three entries
        // form one run of four dwords, and the first must not be taken for an entry.
        StaticObjectPE* table = image.b.file->findStaticObject(ImageBuilder::kBase + image.at("table"));
        ASSERT_TRUE(table) << "the table starts after the jump's displacement";
        // Three entries of 4 bytes make 12, and the last of them, at offset 8, must still count as
        // part of an address table.
        EXPECT_EQ(table->getSize(), 12u);
        ASSERT_TRUE(table->getVariable());
        EXPECT_EQ(table->getVariable()->getType(), ObjectFilePE::getSwitchTableType().get());
        ASSERT_TRUE(table->getReferrers());
        EXPECT_EQ(table->getReferrers()->size(), 1);
        EXPECT_TRUE(image.b.file->isInAddressTable(image.at("table") + 8));
        for (const char* target : {"c0", "c1", "c2", "def"}) {
            SCOPED_TRACE(target);
            // The placement decides what the cases are: functions when the table cuts f short,
            // labels inside f when the table follows them.
            EXPECT_EQ(image.methodAt(target) != nullptr, after);
            if (!after) {
                ASSERT_TRUE(scan.getLabels());
                EXPECT_TRUE(scan.getLabels()->contains(image.at(target) - image.at("f")));
            }
        }
        EXPECT_EQ(parameterNames(*f), (std::vector<std::string>{"param_1"}));
    }
}

// A table's extent is told from runs of relocated dwords near its address. No scan is run; the
// measuring needs just the relocation data.
TEST_F(PeMethodScan, MeasuresTablesFromTheirRelocations)
{
    ScanImage image;
    // Zeros are dwords without relocation, and R_ labels mark relocated ones. From tab, for
    // example, R_a and R_b lie at indexes -2 and -1, and R_c and R_d at 1 and 2.
    image.assemble(
        "f: ret\nalign 4\nnone: dd 0, 0\nR_a: dd f\nR_b: dd f\ntab: dd 0\nR_c: dd f\nR_d: dd f\n"
        "gap: dd 0, 0\nR_e: dd f\nlast: dd 0\nR_f: dd f\ndd 0\nmid: dd 0, 0, 0\nR_g: dd f\ntail: dd 0");
    Ref<MethodPE> f = image.method("f");
    MethodScan scan(f.get());
    // first and end are dword indexes relative to the table's address, with end exclusive: -2 and
    // 0 cover the two dwords right before it, and equal values mean an empty table.
    struct Case {
        const char* table;
        int first, end;
        const char* why;
    };
    const std::vector<Case> cases = {
        {"tab", -2, 0, "the run right before the table, which touches it, and a later forward run"},
        {"R_c", 0, 2, "the forward run at the table"},
        {"gap", -2, 0, "a touching backward run wins over a forward run"},
        {"last", -1, 0, "a touching backward run and a forward run after the table"},
        {"tail", -1, -1, "a touching backward run alone leaves out its top dword"},
        {"mid", -2, -1, "a nearer backward run replaces the forward run"},
        {"none", 2, 4, "the forward run after skipped dwords"},
    };
    for (const Case& c : cases) {
        int first = 0, end = 0;
        scan.measureTable(0, image.at(c.table), first, end);
        EXPECT_EQ(first, c.first) << c.table << ": " << c.why;
        EXPECT_EQ(end, c.end) << c.table << ": " << c.why;
    }
    int first = 0, end = 0;
    // An address near the top of the 32-bit range must yield an empty range instead of wrapping
    // round to the image's start.
    scan.measureTable(0, 0xFFFFFFF0u, first, end);
    EXPECT_GE(first, end) << "nothing held there";
    // The first argument is a lower limit for the forward run. Here it is the address of gap,
    // beyond R_c and R_d, so the run behind tab remains.
    scan.measureTable(image.at("R_d") + 4, image.at("tab"), first, end);
    EXPECT_EQ(first, -2) << "below the limit only a backward run counts";
    EXPECT_EQ(end, 0);
}

// A far call rejects the function in a strict scan even with a full frame set up before it; a
// tolerant scan keeps the function and the call site.
TEST_F(PeMethodScan, FarCallsNeedTolerance)
{
    for (const bool tolerant : {false, true}) {
        SCOPED_TRACE(tolerant ? "tolerant" : "strict");
        ScanImage image;
        image.assemble("f: push ebp\nmov ebp, esp\ncall 0x10:0x401000\npop ebp\nret");
        Ref<MethodPE> f = image.method("f");
        MethodScan scan(f.get());
        scan.run(tolerant);
        EXPECT_EQ(scan.isRejected(), !tolerant);
        EXPECT_EQ(f->getSize(), tolerant ? image.end - image.at("f") : 0u);
        if (tolerant) {
            ASSERT_EQ(scan.getCallSites()->size(), 1);
            // The offset 0x401000 is the address of f itself, yet the selector keeps it from being
            // resolved to a function, so the site has no callee.
            EXPECT_FALSE(static_cast<MethodCallData*>(scan.getCallSites()->get(0))->m_callee);
        }
    }
}

// Without a known destination the instruction object itself goes into the function's calls or
// external gotos, where a direct transfer would name a method.
TEST_F(PeMethodScan, IndirectCallsAndJumpsAreKeptAsInstructions)
{
    ScanImage image;
    image.assemble("f: push esi\nmov esi, [esp+8]\ncall esi\npop esi\njmp [esi+4]");
    Ref<MethodPE> f = image.method("f");
    MethodScan scan(f.get());
    scan.run(false);
    EXPECT_FALSE(scan.isRejected());
    ASSERT_TRUE(f->getCalls());
    EXPECT_TRUE(asKindOf<x86::Call>(f->getCalls()->get(0)));
    ASSERT_TRUE(f->getExternalGotos());
    EXPECT_TRUE(asKindOf<x86::Jump>(f->getExternalGotos()->get(0)));
    // An indirect jump ends the function just as a RET does.
    EXPECT_TRUE(scan.hasEnded());
}

// A branch leaving a function that has shown no sign of being code is followed on trial, and the
// target is kept only if it decodes as code.
TEST_F(PeMethodScan, ForwardBranchOutOfAFunctionWithoutEvidenceIsProbed)
{
    ScanImage image;
    // g opens with a frame, while k is filled with 0xFF bytes, which do not decode to a valid
    // instruction.
    image.assemble("f: cmp eax, 1\njz g\nret\ng: push ebp\nmov ebp, esp\npop ebp\nret\n"
                   "h: cmp eax, 1\njz k\nret\nk: db 0xFF, 0xFF, 0xFF, 0xFF");
    Ref<MethodPE> f = image.method("f", "g");
    MethodScan good(f.get());
    good.run(false);
    EXPECT_FALSE(good.isRejected());
    // Targets are image-relative addresses; a result of 0 or more means found, a negative one
    // absent.
    EXPECT_GE(good.getTargets().binarySearch(static_cast<int>(image.at("g"))), 0);
    EXPECT_EQ(good.getScore(), 1) << "the probe found a frame";
    EXPECT_TRUE(image.methodAt("g"));
    EXPECT_FALSE(image.b.file->getMethodAt(image.at("g") + 1)) << "no CheckJump is put on a page";

    Ref<MethodPE> h = image.method("h", "k");
    MethodScan bad(h.get());
    bad.run(false);
    // The failed probe drops the target k but does not reject h, the function that branches to it.
    EXPECT_FALSE(bad.isRejected());
    EXPECT_LT(bad.getTargets().binarySearch(static_cast<int>(image.at("k"))), 0);
}

// Without relocation data a constant that falls in a data section is taken for an address. With
// it, an unmarked constant is just a number, and this fragment marks none.
TEST_F(PeMethodScan, WithoutRelocationsAbsoluteDataAddressesBecomeStaticObjects)
{
    for (const bool relocations : {false, true}) {
        SCOPED_TRACE(relocations ? "with relocations" : "without relocations");
        ScanImage image;
        // The constants cover a memory operand, a pushed data address, a code address and an
        // address outside the sections. ADD ESP, 8 takes off the two pushes.
        image.assemble("f: mov eax, [0x403010]\npush 0x403020\npush f\nmov ecx, 0x40f000\nadd esp, 8\nret",
                       relocations);
        Ref<MethodPE> f = image.method("f");
        MethodScan scan(f.get());
        scan.run(true);
        for (const std::uint32_t data : {0x3010u, 0x3020u}) {
            StaticObjectPE* object = image.b.file->findStaticObject(ImageBuilder::kBase + data);
            EXPECT_EQ(object != nullptr, !relocations) << std::hex << data;
            if (object) {
                // The operand gives an address but no extent, so the object starts with size 0.
                EXPECT_EQ(object->getSize(), 0u);
            }
        }
        EXPECT_FALSE(image.b.file->findStaticObject(ImageBuilder::kBase + image.at("f")))
            << "code is no data";
        EXPECT_FALSE(image.b.file->findStaticObject(ImageBuilder::kBase + 0xF000)) << "outside every section";
    }
}

TEST_F(PeMethodScan, RegisteredCallData)
{
    // Comparing addresses shows that the name leads to the very class object MethodCallData uses,
    // not to another one of that name.
    EXPECT_EQ(globalRuntime().findClass("MethodCallData"), &MethodCallData::staticClass());
}

} // namespace
} // namespace olv::native
