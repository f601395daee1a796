// The decoding pass over calls and control flow in fragments nasm assembles (package nasm):
// which call node a CALL becomes and what it takes from the simulated stack, and the ifs,
// elses, gotos, labels, switches and SETcc assignments the jumps become.
#include "native/tests/DecompileFixture.h"

#include "native/X86Registers.h"

#include "codemodel/Classes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace olv::native {
namespace {

using testing::DecodedFragment;
using ::testing::ElementsAreArray;

// Relative to the image base. The fragments name the same place by its absolute address 0x401800,
// the base being 0x400000.
constexpr std::uint32_t kCallee = 0x1800;

class PeDecompileCalls : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing::registerModel(); }
};

class PeDecompileFlow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing::registerModel(); }
};

// A function of the image at `at` with `params` settled parameters.
MethodPE* addFunction(DecodedFragment& f, const char* name, std::uint32_t at, int params, int callType,
                      const char* returnType = "int", std::uint32_t flags = MethodPE::kParametersFinal)
{
    Ref<MethodPE> m = f.image.b.file->newMethod(name, at);
    m->setSize(16);
    f.image.b.file->addMethod(m.get());
    // The parameters exist in either case; the flags decide whether calls may rely on their
    // number. Passing 0 for the flags gives a function whose count is still open.
    m->ensureParameterCount(params);
    m->setCallType(callType);
    m->setFlagsPE(flags);
    // With a null name the method keeps the return type it was created with.
    if (returnType)
        m->setReturnType(TypeBase::getBasicType(returnType).get());
    // The local reference ends here, so the returned pointer does not own the method and depends
    // on the file keeping what was added to it.
    return m.get();
}

// The token must come from the file's own dictionary, because the class is looked up by token.
// Asking twice for a name is meant to give one class.
codemodel::ClassC* classNamed(DecodedFragment& f, const char* name)
{
    Token token = f.image.b.file->getDictionary()->getToken(name);
    return f.image.b.file->findOrCreateClass(token).get();
}

// The fragment's labels at the named symbols, as code discovery records branch targets.
std::function<void(DecodedFragment&)> labels(std::vector<std::string> names,
                                             std::function<void(DecodedFragment&)> more = nullptr)
{
    // Both arguments are captured by value, since the callback runs only later, when a fragment is
    // built from it.
    return [names, more](DecodedFragment& f) {
        // Labels are offsets from the start of the function, which is why a label five bytes in
        // prints as "5 :".
        for (const std::string& name : names)
            f.method->labels().add(f.image.at(name) - f.image.at("f"));
        // Runs after the labels are in place, so a further step, such as a method scan, already
        // finds them.
        if (more)
            more(f);
    };
}

std::string endGoto(const DecodedFragment& f)
{
    // The address is relative to the image, not to f as labels are, because the end lies outside
    // the function. Code that runs off its end is expected to finish with this goto.
    return "goto " + Integer::toHexString(static_cast<int>(f.image.at("f_end"))).str();
}

struct Case {
    const char* name;
    std::string fragment;
    // The line "<end>" stands for the goto at the end of the fragment; its address depends on the
    // length of the assembled code and is filled in later.
    std::vector<std::string> expected;
    // Prepares the image and the method, for instance by adding the functions that the fragment
    // calls.
    std::function<void(DecodedFragment&)> setup = nullptr;
};

void expectCases(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecodedFragment f(c.fragment, c.setup);
        std::vector<std::string> expected = c.expected;
        for (std::string& line : expected)
            if (line == "<end>")
                line = endGoto(f);
        // The lines must match in number and order, so an additional statement fails the case as
        // well.
        EXPECT_THAT(f.lines, ElementsAreArray(expected));
    }
}

// --- Calls --------------------------------------------------------------------------------------

TEST_F(PeDecompileCalls, CallsBecomeTheirNodes)
{
    // Call type 1 is cdecl and 0, used by the next setups, stdcall. The text of the call is the
    // same for both; they differ in who removes the arguments.
    auto cdecl2 = [](DecodedFragment& f) {
        addFunction(f, "add2", kCallee, 2, 1);
    };
    auto stdcall2 = [](DecodedFragment& f) {
        addFunction(f, "add2", kCallee, 2, 0);
    };
    auto three = [](DecodedFragment& f) {
        addFunction(f, "sum3", kCallee, 3, 0);
    };
    // Flags of 0 leave the parameter count open. The call then shows no arguments, although two
    // parameters exist and a value was pushed.
    auto unsettled = [](DecodedFragment& f) {
        addFunction(f, "later", kCallee, 2, 0, "int", 0);
    };
    auto voidCall = [](DecodedFragment& f) {
        addFunction(f, "quit", kCallee, 1, 0, "void");
    };
    // Call type 3 takes its object from ECX, so the one pushed value is the argument and not the
    // object.
    auto member = [](DecodedFragment& f) {
        f.method->setCallType(3);
        MethodPE* m = addFunction(f, "draw", kCallee, 1, 3, "void");
        classNamed(f, "Widget")->addChild(m);
    };
    auto staticMember = [](DecodedFragment& f) {
        MethodPE* m = addFunction(f, "create", kCallee, 0, 0);
        classNamed(f, "Widget")->addChild(m);
        m->setStatic(true);
    };
    // A class member with call type 0 expects its object on the stack above the arguments. With
    // one parameter it uses two pushes: EBX, pushed last, is the object and 4 the argument.
    auto stackMember = [](DecodedFragment& f) {
        MethodPE* m = addFunction(f, "size", kCallee, 1, 0);
        classNamed(f, "Widget")->addChild(m);
    };
    // The added flag 1 marks a hidden slot for the result. The last push, ESI, is that slot: it
    // receives the result and does not show up among the arguments.
    auto hiddenSlot = [](DecodedFragment& f) {
        addFunction(f, "make", kCallee, 1, 0, "int", MethodPE::kParametersFinal | 1);
    };
    // A four-byte variable at 0x3000, which the fragments address as 0x403000. The call through it
    // prints as a call of the dereferenced variable.
    auto pointer = [](DecodedFragment& f) {
        Ref<StaticObjectPE> slot = f.image.b.file->createStaticObject(0x3000, 4);
        slot->setDescriptor(f.image.b.file->createStaticVariable(slot.get()));
    };
    // Import slots are four bytes wide and start at 0x402100, so 0x402104 is the second one,
    // KERNEL32_2.
    auto import = [](DecodedFragment& f) {
        f.image.imports(2);
    };
    // The last push is the first argument: after push 2 and push 1 the call reads add2(1, 2). A
    // register whose value is known is replaced by that value, so EAX becomes 5 while ECX stays
    // ECX. Parameters without a push read Uninitialized. In the last row no function is found, and
    // the call stays as assembly with its distance: 0x1f80 minus the end of the call at 0x1005 is
    // 0xf7b.
    const std::vector<Case> cases = {
        {"cdecl leaves its arguments",
         "push 2\npush 1\ncall 0x401800\nadd esp, 8",
         {"PUSH 2", "PUSH 1", "EAX = ::add2(1, 2)", "ESP += 8", "<end>"},
         cdecl2},
        {"stdcall",
         "push 2\npush 1\ncall 0x401800",
         {"PUSH 2", "PUSH 1", "EAX = ::add2(1, 2)", "<end>"},
         stdcall2},
        {"missing arguments",
         "push 7\ncall 0x401800",
         {"PUSH 7", "EAX = ::sum3(7, Uninitialized, Uninitialized)", "<end>"},
         three},
        {"a register's value as argument",
         "mov eax, 5\npush eax\npush ecx\ncall 0x401800",
         {"EAX = 5", "PUSH EAX", "PUSH ECX", "EAX = ::add2(ECX, 5)", "<end>"},
         stdcall2},
        {"unsettled parameters bind nothing",
         "push 1\ncall 0x401800",
         {"PUSH 1", "EAX = ::later()", "<end>"},
         unsettled},
        {"void result", "push 1\ncall 0x401800", {"PUSH 1", "::quit(1)", "<end>"}, voidCall},
        {"member on ECX", "push 3\ncall 0x401800", {"PUSH 3", "ECX -> draw(3)", "<end>"}, member},
        {"static member", "call 0x401800", {"EAX = Widget ::create()", "<end>"}, staticMember},
        {"member with the object pushed",
         "push 4\npush ebx\ncall 0x401800",
         {"PUSH 4", "PUSH EBX", "EAX = EBX -> size(4)", "<end>"},
         stackMember},
        {"hidden return slot",
         "push 9\npush esi\ncall 0x401800",
         {"PUSH 9", "PUSH ESI", "ESI = ::make(9)", "<end>"},
         hiddenSlot},
        {"call through a register holding a method",
         "mov eax, 0x401800\nD_1:\ncall eax",
         {"EAX = &add2", "EAX = ::add2(Uninitialized, Uninitialized)", "<end>"},
         stdcall2},
        {"call through an unknown register", "call esi", {"ESI()", "<end>"}},
        {"call through a pointer variable", "call [0x403000]", {"(*static_1)()", "<end>"}, pointer},
        {"call through an import slot", "call [0x402104]", {"::KERNEL32_2()", "<end>"}, import},
        {"call through a pointer variable in a register",
         "mov eax, [0x403000]\ncall eax",
         {"EAX = static_1", "(*static_1)()", "<end>"},
         pointer},
        {"virtual call without a table", "call [eax+8]", {"ECX -> EAX[8]()", "<end>"}},
        {"call to no function", "call 0x401f80", {"asm CALL rel 0x00000f7b", "<end>"}},
    };
    expectCases(cases);
}

TEST_F(PeDecompileCalls, CallsChangeTheMachine)
{
    // These checks look at the simulated stack and registers after the call, which the printed
    // lines do not show. Without the ADD ESP both arguments are still there.
    DecodedFragment cdecl("push 2\npush 1\ncall 0x401800",
                          [](DecodedFragment& f) { addFunction(f, "add2", kCallee, 2, 1); });
    EXPECT_EQ(cdecl.parser->stack().size(), 2) << "the caller removes cdecl arguments";
    EXPECT_FALSE(cdecl.parser->isEspLost());
    EXPECT_EQ(cdecl.value(reg::kEAX), "<cleared>") << "EAX holds the result now";

    DecodedFragment stdcall("push 2\npush 1\ncall 0x401800",
                            [](DecodedFragment& f) { addFunction(f, "add2", kCallee, 2, 0); });
    // A stdcall callee removes its two arguments itself, so nothing is left for the caller to
    // clean up.
    EXPECT_EQ(stdcall.parser->stack().size(), 0);

    DecodedFragment hidden("push 9\npush esi\ncall 0x401800", [](DecodedFragment& f) {
        addFunction(f, "make", kCallee, 1, 0, "int", MethodPE::kParametersFinal | 1);
    });
    EXPECT_EQ(hidden.parser->stack().size(), 0) << "the hidden slot and the argument are popped";

    // Nothing is known about the function in ESI, and nothing after the call adjusts ESP, so the
    // value pushed before it must remain.
    DecodedFragment unknown("push 1\ncall esi\nmov eax, [esp+4]");
    EXPECT_FALSE(unknown.parser->isEspLost());
    EXPECT_EQ(unknown.parser->stack().size(), 1) << "the pushed argument stays: cdecl";

    DecodedFragment import("call [0x402104]", [](DecodedFragment& f) { f.image.imports(2); });
    EXPECT_FALSE(import.parser->isEspLost()) << "an import without parameters is cdecl";

    DecodedFragment pointer("call [0x403000]", [](DecodedFragment& f) {
        Ref<StaticObjectPE> slot = f.image.b.file->createStaticObject(0x3000, 4);
        slot->setDescriptor(f.image.b.file->createStaticVariable(slot.get()));
    });
    EXPECT_FALSE(pointer.parser->isEspLost());
    // The variable is looked up by absolute address, though its object was created with the
    // relative one.
    auto* variable = asKindOf<VariablePE>(pointer.image.b.file->getStaticVariable(0x403000));
    ASSERT_NE(variable, nullptr);
    // The call teaches the variable its type. The pointers are compared, so it has to be the one
    // shared function pointer type and not an equal copy.
    EXPECT_EQ(variable->getType(), ObjectFilePE::getFunctionPointerType().get());
}

// Arguments stored with MOV into the space the frame set aside: a callee that pops them leaves
// ESP that much higher, and the caller's SUB ESP after the call sets the space aside again. The
// frame depth after the call is the one before it, so [ESP+12] is the first parameter again.
TEST_F(PeDecompileCalls, TheAdjustAfterACallTellsWhatTheCalleePopped)
{
    // With S for ESP at entry, the first parameter is at S+4. SUB moves ESP to S-8, so [ESP+12]
    // reaches it. A callee that pops 8 brings ESP back to S, and the second SUB to S-8 again.
    // Taking such a callee for cdecl would give S-16, and [ESP+12] would then read S-4, a local.
    const std::string before = "sub esp, 8\nmov [esp], eax\nmov [esp+4], ebx\n";
    struct Row {
        const char* name;
        std::string call;
        std::function<void(DecodedFragment&)> setup;
        std::string result;
        // Reads the first parameter unless a row says otherwise; only the row with the label has
        // its own read.
        std::string after = "\nmov eax, [esp+12]";
    };
    // The 12 in the last row is the offset of the second SUB: three instructions of 3, 3 and 4
    // bytes, then two bytes for CALL ESI. Changing the code before it means changing this number.
    // There ESP ends at S-16, so [ESP+8] is S-8.
    const std::vector<Row> rows = {
        {"stdcall callee", "call 0x401800\nsub esp, 8",
         [](DecodedFragment& f) { addFunction(f, "add2", kCallee, 2, 0); }, "EAX = param_1"},
        {"through a register", "call esi\nsub esp, 8", nullptr, "EAX = param_1"},
        {"with a move between", "call esi\nmov ecx, eax\nsub esp, 8", nullptr, "EAX = param_1"},
        {"through a pointer variable", "call [0x403000]\nsub esp, 8",
         [](DecodedFragment& f) {
             Ref<StaticObjectPE> slot = f.image.b.file->createStaticObject(0x3000, 4);
             slot->setDescriptor(f.image.b.file->createStaticVariable(slot.get()));
         },
         "EAX = param_1"},
        {"an import without parameters", "call [0x402104]\nsub esp, 8",
         [](DecodedFragment& f) { f.image.imports(2); }, "EAX = param_1"},
        {"unsettled callee", "call 0x401800\nsub esp, 8",
         [](DecodedFragment& f) { addFunction(f, "later", kCallee, 2, 0, "int", 0); }, "EAX = param_1"},
        {"cdecl through a register", "call esi", nullptr, "EAX = param_1"},
        // A SUB ESP that other paths reach as well tells nothing of the call: cdecl, and the
        // SUB sets aside two slots more, so [ESP+8] is the first local.
        {"past a label", "call esi\nsub esp, 8",
         [](DecodedFragment& f) { f.method->addJumpFrom(nullptr, 12); }, "EAX = var_1", "\nmov eax, [esp+8]"},
    };
    for (const Row& row : rows) {
        DecodedFragment f(before + row.call + row.after, row.setup);
        EXPECT_FALSE(f.parser->isEspLost()) << row.name;
        // Keeps the last assignment to EAX, because a call with a result also prints as one, for
        // example "EAX = ::add2(...)", before the read.
        std::string read;
        for (const std::string& line : f.lines)
            if (line.rfind("EAX = ", 0) == 0)
                read = line;
        EXPECT_EQ(read, row.result) << row.name;
    }
}

TEST_F(PeDecompileCalls, MemberCallOnOwnThisJoinsTheClass)
{
    // Call type 3 for the calling method as well: its own object is then in ECX on entry, and a
    // member call on that ECX tells which class the caller belongs to.
    auto member = [](DecodedFragment& f) {
        f.method->setCallType(3);
        MethodPE* m = addFunction(f, "draw", kCallee, 0, 3, "void");
        classNamed(f, "Widget")->addChild(m);
    };
    DecodedFragment own("call 0x401800", member);
    // ECX is untouched before the call, so draw is called on the caller's own object and the
    // caller moves into Widget.
    ASSERT_NE(own.method->getNamespace(), nullptr);
    EXPECT_EQ(own.method->getNamespace()->getName().str(), "Widget");

    DecodedFragment other("mov ecx, eax\ncall 0x401800", member);
    EXPECT_EQ(other.method->getNamespace(), nullptr) << "ECX holds another object";

    // `this` stored into a local and loaded back into ECX is still `this`.
    DecodedFragment stored("sub esp, 4\nmov [esp], ecx\nmov ecx, [esp+4]\nmov ecx, [esp]\ncall 0x401800",
                           member);
    // ECX is first overwritten from another stack slot, so this holds only if the object is
    // followed through the local and not merely assumed to stay in ECX.
    EXPECT_NE(stored.method->getNamespace(), nullptr);
}

TEST_F(PeDecompileCalls, ResolvedRegisterCallLeavesTheUnresolvedCalls)
{
    DecodedFragment f("mov eax, 0x401800\nD_1:\ncall eax", [](DecodedFragment& d) {
        addFunction(d, "add2", kCallee, 0, 0);
        // The call instruction as the method scan records one it could not resolve.
        auto code = std::span<const std::uint8_t>(d.image.b.bytes).subspan(testing::ScanImage::kText);
        // Offset 5 is the CALL EAX, right after the five-byte MOV.
        d.method->addCall(x86::createInstruction(code, 5).get());
    });
    // The list itself remains once its entry has been removed, so it must be empty and not null.
    ASSERT_NE(f.method->getCalls(), nullptr);
    EXPECT_EQ(f.method->getCalls()->size(), 0);
}

TEST_F(PeDecompileCalls, VirtualCallThroughAKnownTable)
{
    // The slots are four bytes wide, so offset 8 selects index 2 and the call has to name
    // virtual_2.
    DecodedFragment f("push 1\nmov eax, 0x403000\nD_1:\ncall [eax+8]", [](DecodedFragment& d) {
        ObjectFilePE& file = *d.image.b.file;
        auto interface = make<codemodel::InterfaceC>();
        for (int i = 0; i < 3; ++i) {
            // The functions start 16 bytes apart, which is the size addFunction gives them, so
            // they do not overlap: 0x1800, 0x1810 and 0x1820.
            MethodPE* m = addFunction(d, ("virtual_" + std::to_string(i)).c_str(), kCallee + 16 * i, 1, 0);
            interface->addChild(m);
        }
        // Twelve bytes hold three slots, one for each method added to the interface.
        Ref<StaticObjectPE> table = file.createStaticObject(0x3100, 12);
        auto vftable = make<VariablePEVftable>();
        vftable->setInterface(interface);
        table->setDescriptor(vftable.get());
        file.createStaticObject(0x3000, 4);
        // The offset into the image is relative, but the value stored there is an absolute
        // address, as it would be in a loaded image.
        d.image.b.put32(0x3000, 0x403100);
    });
    const std::vector<std::string> expected = {"PUSH 1", "EAX = 0x403000", "EAX = ECX -> virtual_2(1)",
                                               endGoto(f)};
    EXPECT_THAT(f.lines, ElementsAreArray(expected));
}

// --- Control flow -------------------------------------------------------------------------------

TEST_F(PeDecompileFlow, JumpsBecomeBlocksAndGotos)
{
    // A second function starts right where the fragment ends. Running or jumping into a known
    // function prints its name in the goto instead of an address.
    auto noReturn = [](DecodedFragment& f) {
        addFunction(f, "quit", kCallee, 1, 0, "void");
        Ref<MethodPE> next = f.image.b.file->newMethod("next", f.image.at("f_end"));
        next->setSize(4);
        f.image.b.file->addMethod(next.get());
    };
    // The size of 6 covers the five-byte MOV and the RET copied in below. A jump to such a block
    // prints the goto together with the block's own statements.
    auto handler = [](DecodedFragment& f) {
        Ref<MethodPE> h = f.image.b.file->newMethod("handler", kCallee);
        h->setSize(6);
        h->setCallType(MethodPE::kCallHandler);
        f.image.b.file->addMethod(h.get());
        // mov eax, 1; ret.
        const std::vector<std::uint8_t> code = {0xB8, 0x01, 0x00, 0x00, 0x00, 0xC3};
        // The image bytes are indexed by relative address, so the code lands where the method was
        // declared.
        std::copy(code.begin(), code.end(), f.image.b.bytes.begin() + kCallee);
    };
    // A forward jump skips the code after it, so the condition is turned round: jl x over a body
    // becomes "if ( EAX >= 5 )" around it. A backward jump keeps its condition and holds a goto.
    // Label lines appear only for offsets recorded by labels. In the else case, CMP, JLE, MOV and
    // JMP take 2, 2, 5 and 2 bytes, so e is at 11, printed as b, and y five bytes later at 16,
    // printed as 10.
    const std::vector<Case> cases = {
        {"jump into an exception handler",
         "cmp eax, 1\nje 0x401800\nret",
         {"if ( EAX == 1 ) {goto handler} inline{EAX = 1; return}", "return"},
         handler},
        {"two jumps into one handler",
         "cmp eax, 1\nje 0x401800\ncmp eax, 2\nje 0x401800\nret",
         {"if ( EAX == 1 ) {goto handler} inline{EAX = 1; return}",
          "if ( EAX == 2 ) {goto handler} inline{EAX = 1; return}", "return"},
         handler},
        {"cmp and jl", "cmp eax, 5\njl x\nmov ecx, 1\nx: ret", {"if ( EAX >= 5 ) {ECX = 1}", "return"}},
        {"test of a register with itself",
         "test eax, eax\nje x\nmov ecx, 1\nx: ret",
         {"if ( EAX != 0 ) {ECX = 1}", "return"}},
        {"test of two registers",
         "test eax, ecx\nje x\nmov ecx, 1\nx: ret",
         {"if ( (ECX & EAX) != 0 ) {ECX = 1}", "return"}},
        {"dec and jne stays",
         "dec ecx\njne x\nmov eax, 1\nx: ret",
         {"--ECX", "if ( ECX == 0 ) {EAX = 1}", "return"}},
        {"subtraction and jump",
         "sub eax, 3\njb x\nmov ecx, 1\nx: ret",
         {"EAX -= 3", "if ( EAX >= 0 ) {ECX = 1}", "return"}},
        {"two jumps after one cmp",
         "cmp eax, 5\njl a\njg b\nmov ecx, 1\nb: mov edx, 2\na: ret",
         {"if ( EAX >= 5 ) {if ( EAX <= 5 ) {ECX = 1}; EDX = 2}", "return"}},
        {"two jumps side by side",
         "cmp eax, 5\nje a\na: jne b\nmov ecx, 1\nb: ret",
         {"if ( EAX != 5 )", "if ( EAX == 5 ) {ECX = 1}", "return"}},
        {"else from jmp past the body",
         "cmp eax, ecx\njle e\nmov eax, 1\njmp y\ne: mov eax, 2\ny: ret",
         {"if ( EAX > ECX ) {EAX = 1}", "else {b :; EAX = 2}", "10 :", "return"},
         labels({"e", "y"})},
        {"jmp to the end of the body",
         "cmp eax, ecx\njle e\nmov eax, 1\njmp e\ne: ret",
         {"if ( EAX > ECX ) {EAX = 1}", "return"}},
        {"jmp out of the function is no else",
         "cmp eax, 1\njle e\nmov eax, 1\njmp 0x400800\ne: times 0x900 nop\nret",
         {"if ( EAX > 1 ) {EAX = 1; goto 800}", "return"}},
        {"backward jne",
         "mov eax, 1\ntop: dec ecx\njnz top\nret",
         {"EAX = 1", "5 :", "--ECX", "if ( ECX != 0 ) {goto 5}", "return"},
         labels({"top"})},
        {"jump out of the function",
         "cmp eax, 1\nje 0x401f00\nret",
         {"if ( EAX == 1 ) {goto 1f00}", "return"}},
        {"jo has no condition",
         "add eax, ecx\njo x\nmov edx, 1\nx: ret",
         {"EAX += ECX", "branch JO rel 0x5 {EDX = 1}", "return"}},
        {"a call between changes the flags",
         "cmp eax, 1\ncall esi\njl x\nmov edx, 1\nx: ret",
         {"EAX - 1", "ESI()", "branch JNGE rel 0x5 {EDX = 1}", "return"}},
        {"sete after sub", "sub eax, 1\nsete al", {"EAX -= 1", "AL = EAX == 0", "<end>"}},
        {"setl after cmp", "cmp eax, ecx\nsetl al", {"AL = EAX < ECX", "<end>"}},
        {"setb after cmp", "cmp eax, ecx\nsetb al", {"AL = EAX < ECX", "<end>"}},
        {"seta without a setter", "seta al", {"asm SETNBE AL", "<end>"}},
        {"unoptimised loop entered at its test",
         "push ebp\nmov ebp, esp\nsub esp, 4\nmov dword [ebp-4], 0\njmp c\nb: add dword [ebp-4], 1\n"
         "c: cmp dword [ebp-4], 9\njle b\nmov eax, [ebp-4]\nleave\nret",
         {"Save ESP{PUSH EBP; EBP = ESP}", "ESP -= 4", "decl var_1", "var_1 = 0", "goto 13",
          "f :", "var_1 += 1", "13 :", "if ( var_1 <= 9 ) {goto f}", "EAX = var_1", "Restore ESP{asm LEAVE}",
          "return"},
         labels({"b", "c"}, [](DecodedFragment& f) { MethodScan(f.method.get()).run(false); })},
        {"jmp forward", "jmp x\nnop\nx: ret", {"goto 3", "3 :", "return"}, labels({"x"})},
        {"jmp through an import slot",
         "jmp [0x402100]",
         {"goto KERNEL32_1"},
         [](DecodedFragment& f) {
             // A single import is enough here, since the jump uses the first slot, 0x402100.
             f.image.imports(1);
         }},
        {"jmp to another function", "jmp 0x401800", {"goto quit"}, noReturn},
        {"no-return call runs into the next function",
         "push 1\ncall 0x401800",
         {"PUSH 1", "::quit(1)", "goto next"},
         noReturn},
    };
    expectCases(cases);
}

TEST_F(PeDecompileFlow, HandlerBlockIsDecodedOnce)
{
    // Both jumps go to the same one-byte block, which holds just a RET.
    DecodedFragment f("je 0x401800\njne 0x401800\nret", [](DecodedFragment& d) {
        Ref<MethodPE> h = d.image.b.file->newMethod("handler", kCallee);
        h->setSize(1);
        h->setCallType(MethodPE::kCallIrregular);
        d.image.b.file->addMethod(h.get());
        d.image.b.bytes[kCallee] = 0xC3;
    });
    // Two conditionals and the final return; the shared block adds no statement at this level.
    ASSERT_EQ(f.parser->getStatements()->size(), 3);
    auto* first = asKindOf<codemodel::ConditionalC>(f.parser->getStatements()->get(0));
    auto* second = asKindOf<codemodel::ConditionalC>(f.parser->getStatements()->get(1));
    ASSERT_TRUE(first && second);
    // Two missing blocks would compare equal as well, so the first must be shown to exist.
    ASSERT_NE(first->getCode(), nullptr);
    // Compares the objects themselves: both conditionals must share one block, and an equal second
    // copy would not do.
    EXPECT_EQ(first->getCode(), second->getCode());
}

TEST_F(PeDecompileFlow, ConditionsKeepTheirSignedness)
{
    // Three jumps and a SETG all use the flags of one CMP. Each jump skips to the same place, so
    // each conditional lies inside the one before it.
    DecodedFragment f("cmp eax, ecx\njb a\njl a\nje a\nsetg dl\na: ret");
    auto* unsignedIf = asKindOf<codemodel::ConditionalC>(f.parser->getStatements()->get(0));
    ASSERT_NE(unsignedIf, nullptr);
    auto* below = asKindOf<FlagConditionC>(unsignedIf->getCondition());
    ASSERT_NE(below, nullptr);
    // The printed condition is the same for signed and unsigned jumps, as with setl and setb
    // above, so the kind has to be asked from the condition itself.
    EXPECT_TRUE(below->isUnsignedComparison());
    EXPECT_FALSE(below->isSignedComparison());
    // The next conditional is the first statement in the body of the one around it.
    auto* signedIf = asKindOf<codemodel::ConditionalC>(unsignedIf->getChild(0));
    ASSERT_NE(signedIf, nullptr);
    auto* less = asKindOf<FlagConditionC>(signedIf->getCondition());
    ASSERT_NE(less, nullptr);
    EXPECT_TRUE(less->isSignedComparison());
    auto* equalIf = asKindOf<codemodel::ConditionalC>(signedIf->getChild(0));
    ASSERT_NE(equalIf, nullptr);
    auto* equal = asKindOf<FlagConditionC>(equalIf->getCondition());
    ASSERT_NE(equal, nullptr);
    // Equality does not depend on the sign, so je must claim neither kind.
    EXPECT_FALSE(equal->isSignedComparison() || equal->isUnsignedComparison());

    // A backward jump negates the condition and keeps the code.
    DecodedFragment back("top: cmp eax, ecx\nja top\nret", labels({"top"}));
    // Index 0 is the label line for top, at offset 0; the conditional follows it.
    auto* backIf = asKindOf<codemodel::ConditionalC>(back.parser->getStatements()->get(1));
    ASSERT_NE(backIf, nullptr);
    auto* above = asKindOf<FlagConditionC>(backIf->getCondition());
    ASSERT_NE(above, nullptr);
    EXPECT_EQ(above->toString().str(), "EAX > ECX");
    EXPECT_TRUE(above->isUnsignedComparison());
}

TEST_F(PeDecompileFlow, SwitchOverAJumpTable)
{
    // The ja lets only the values 0 to 4 reach the table, which matches its five entries. The
    // bodies have no jumps between them, so each one runs on into the next.
    const std::string fragment = "cmp eax, 4\nja done\njmp [tab+eax*4]\nalign 4\ntab:\n"
                                 "R_0: dd c0\nR_1: dd c1\nR_2: dd c2\nR_3: dd c3\nR_4: dd c4\n"
                                 "c0: mov ecx, 0\nc1: mov ecx, 1\nc2: mov ecx, 2\nc3: mov ecx, 3\n"
                                 "c4: mov ecx, 4\ndone: ret";
    DecodedFragment f(fragment, labels({"c0", "c1", "c2", "c3", "c4", "done"}));
    // Case targets print as offsets from f. They are worked out from the symbols because the
    // alignment before the table changes with the length of the code.
    auto hex = [&](const char* name) {
        return Integer::toHexString(static_cast<int>(f.image.at(name) - f.image.at("f"))).str();
    };
    // Builds the expected cases, beginning "case 0 : {goto ...}; case 1 : {goto ...}", with a
    // separator before each one but the first.
    std::string cases;
    for (int i = 0; i < 5; ++i)
        cases += std::string(i ? "; " : "") + "case " + std::to_string(i) + " : {goto " +
                 hex((std::string("c").append(std::to_string(i))).c_str()) + "}";
    // The first line is read next, so an empty result must stop the test here.
    ASSERT_FALSE(f.lines.empty());
    // The whole switch sits inside the if made from the range check, with the bodies after it
    // under their labels. No default case appears, since larger values skip the block.
    EXPECT_EQ(f.lines[0], "if ( EAX <= 4 ) {switch ( EAX ) {" + cases + "}; " + hex("c0") + " :; ECX = 0; " +
                              hex("c1") + " :; ECX = 1; " + hex("c2") + " :; ECX = 2; " + hex("c3") +
                              " :; ECX = 3; " + hex("c4") + " :; ECX = 4}");
}

} // namespace
} // namespace olv::native
