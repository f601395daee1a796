// The C writer over hand-made converted blocks: the head, the declarations it adds for what
// the statements use, and the C forms of the decompiler's own nodes.
#include "native/DecompilerNodes.h"
#include "native/ObjectFilePE.h"
#include "native/X86Registers.h"
#include "native/tests/CWriterFixture.h"

#include "codemodel/Calls.h"
#include "codemodel/Identifiers.h"

#include "platform/runtime/RecordTypes.h"

#include <functional>

namespace olv::native {
namespace {

using namespace codemodel;
using namespace parsing;

// Adds small node builders to the shared fixture. A test fills block with nodes, and text() then
// prints the function whose head comes from method. GoogleTest builds a new fixture object for
// every test, so a test may replace block or method, or add parameters, without disturbing the
// others.
class DecompiledCWriterTest : public testing::CWriterFixture {
protected:
    // The base version has to run first, since method and block are used here without being
    // created. The int return type and the single parameter give the head that expected texts
    // spell as "int f(... param_1)".
    void SetUp() override
    {
        CWriterFixture::SetUp();
        method->setReturnType(m.type("int").get());
        method->ensureParameterCount(1);
        block->setName("C++");
    }

    // A reference to a variable object, which carries a type. Names made with m.identifier carry
    // no variable, so the writer has to find a declaration for those by other means.
    Ref<FieldIdentifierC> field(VariableC* variable) const
    {
        auto f = m.made<FieldIdentifierC>();
        f->setVariable(variable);
        return f;
    }
    Ref<ConstantExpressionC> number(int value) const
    {
        auto c = m.made<ConstantExpressionC>();
        c->setConstant(make<Integer>(value));
        return c;
    }
    // The helper shares its name with the qualifier in reg::kECX. That compiles because C++
    // ignores functions when it looks up a name standing before "::".
    Ref<RegisterIdentifierC> reg(int id) const
    {
        auto r = m.made<RegisterIdentifierC>();
        r->setRegisterId(id);
        return r;
    }
    // The template argument lets the same code build a GotoStatementC, so a jump and its target
    // get their label text in the same way. The text goes in raw, as "1a" or "0x20"; adding the L_
    // prefix is the writer's work.
    template <class T = LabelStatementC>
    Ref<T> label(std::string_view text) const
    {
        auto l = m.made<T>();
        l->setLabel(m.word(text));
        return l;
    }
    // Names the callee by a token alone, with no method object attached. The import call in
    // WhatGccRefusedCompiles uses setMethod instead, because there the callee's kind matters.
    Ref<GlobalCallC> call(std::string_view name, std::initializer_list<Ref<ExpressionC>> args) const
    {
        auto c = m.made<GlobalCallC>();
        c->setNameToken(m.word(name));
        for (const Ref<ExpressionC>& arg : args)
            c->addParam(arg.get());
        return c;
    }
    // Relies on the parameter SetUp ensured. A test that swaps method for a bare one, as
    // UnknownAndVoidReturnTypes does, has no parameter 0 to fetch.
    VariableC* param() const { return method->getParams()->get(0); }
};

TEST_F(DecompiledCWriterTest, FunctionWithLocalsDeclaredAtTheTop)
{
    // The converter declares a local where it first made it; C sees it at the top.
    auto local = m.variable("var_1", ObjectFilePE::getDwordType());
    // The assignment goes in before the local's own node, so printing the block in order would use
    // var_1 ahead of its declaration. The expected text has the declaration first and nothing left
    // at its old place.
    block->addChild(m.binary<AssignmentExpressionC>(field(local.get()), kOpAssign,
                                                    m.binary(field(param()), kOpPlus, number(4)))
                        .get());
    block->addChild(local.get());
    block->addChild(ret(field(local.get())).get());
    const std::string type = ObjectFilePE::getDwordType()->getName().str();
    EXPECT_EQ(text(), "int f(" + type + " param_1)\n{\n\t" + type +
                          " var_1;\n\tvar_1 = param_1 + 4;\n\treturn var_1;\n}\n");
}

TEST_F(DecompiledCWriterTest, CallResultsAndRegistersAreDeclaredOnce)
{
    // Neither ret_0 nor ECX has a declaration node in the block. Both must be declared from their
    // uses as dword, in order of first use: ret_0 on the left of the first assignment, then ECX
    // among the arguments.
    auto ret0 = m.identifier("ret_0");
    block->addChild(
        m.binary<AssignmentExpressionC>(ret0, kOpAssign, call("g", {number(1), reg(reg::kECX)})).get());
    block->addChild(m.binary<AssignmentExpressionC>(m.identifier("ret_0"), kOpAssign, reg(reg::kECX)).get());
    block->addChild(ret(m.identifier("ret_0")).get());
    const std::string out = text();
    EXPECT_NE(out.find("\tdword ret_0;\n\tdword ECX;\n\tret_0 = g(1, ECX);\n"), std::string::npos) << out;
    // Searching from one character past the first match finds a second declaration if there is
    // one. ECX is read in two statements, so declaring at each use would show up here.
    EXPECT_EQ(out.find("dword ECX;", out.find("dword ECX;") + 1), std::string::npos) << out;
}

TEST_F(DecompiledCWriterTest, MachineNodesInC)
{
    // The statement is a function so that its nodes are built only when its case runs. This
    // matters for the case that adds parameter p to method: earlier cases print without it, later
    // ones with it.
    struct Case {
        const char* name;
        std::function<Ref<Object>()> statement;
        const char* line;
    };
    // A register and a byte displacement. The sign moves into the operator, so 8 prints as "+ 8"
    // and -8 as "- 8".
    auto indirect = [this](int regId, int index) {
        auto i = m.made<IndirectIdentifierC>();
        i->set(regId, index);
        return i;
    };
    // Registers and dword parameters are plain integers in the output, so memory access needs a
    // cast to char* for byte arithmetic and a cast to dword* for the read or write. A jump whose
    // label is not in the block becomes a comment, because C rejects a goto without its label.
    const Case cases[] = {
        {"register memory",
         [&] { return m.binary<AssignmentExpressionC>(reg(reg::kEAX), kOpAssign, indirect(reg::kEBX, 8)); },
         "EAX = *(dword*)((char*)EBX + 8);"},
        {"below the frame",
         [&] { return m.binary<AssignmentExpressionC>(indirect(reg::kEBP, -8), kOpAssign, number(0)); },
         "*(dword*)((char*)EBP - 8) = 0;"},
        {"absolute memory",
         [&] {
             auto a = m.made<IndirectAddressIdentifierC>();
             a->setAddress(0x402000);
             return m.binary<AssignmentExpressionC>(a, kOpAssign, number(1));
         },
         "*(dword*)0x402000 = 1;"},
        {"member of a parameter",
         [&] {
             // The offset comes from the number in the member's name: member_16 is read 16 bytes
             // past the parameter. An arrow on a dword would not compile. The outer parentheses
             // appear because the read is an operand of the addition.
             auto member =
                 m.binary<ReferenceExpressionC>(field(param()), kOpArrow, m.identifier("member_16"));
             return m.binary<AssignmentExpressionC>(reg(reg::kEAX), kOpAssign,
                                                    m.binary(member, kOpPlus, number(1)));
         },
         "EAX = (*(dword*)((char*)param_1 + 16)) + 1;"},
        {"memory by a byte index",
         [&] {
             // The index already counts bytes, as ESI * 4 shows. Printed as a C subscript on a
             // dword pointer it would be scaled by four a second time, hence the char* arithmetic.
             auto element = m.made<ArrayElementC>();
             element->setObject(field(param()).get());
             element->addIndex(m.binary(reg(reg::kESI), kOpMultiply, number(4)).get());
             return m.binary<AssignmentExpressionC>(reg(reg::kEAX), kOpAssign, element);
         },
         "EAX = *(dword*)((char*)param_1 + (ESI * 4));"},
        {"table at an address",
         [&] {
             // As the base of an element the address stands for itself, so it prints as
             // (char*)0x1000. The absolute memory case prints the same kind of node as a
             // dereference when it stands alone.
             auto table = m.made<IndirectAddressIdentifierC>();
             table->setAddress(0x1000);
             auto element = m.made<ArrayElementC>();
             element->setObject(table.get());
             element->addIndex(reg(reg::kEAX).get());
             return m.binary<AssignmentExpressionC>(reg(reg::kEAX), kOpAssign, element);
         },
         "EAX = *(dword*)((char*)0x1000 + EAX);"},
        {"address of memory",
         [&] {
             // Taking the address cancels the dereference. What remains is the pointer sum, cast
             // back to dword so that it can go into a register.
             return m.binary<AssignmentExpressionC>(reg(reg::kEAX), kOpAssign,
                                                    m.unary(kOpAnd, indirect(reg::kEBX, 8)));
         },
         "EAX = (dword)((char*)EBX + 8);"},
        {"pointer parameter in arithmetic",
         [&] {
             // C has no bitwise operators on pointers, so p is cast to dword before the mask is
             // applied.
             auto pointer = m.variable("p", m.type(m.word("int"), 1));
             method->getParams()->add(pointer.get());
             return m.binary<AssignmentExpressionC>(reg(reg::kEAX), kOpAssign,
                                                    m.binary(field(pointer.get()), kOpAnd, number(7)));
         },
         "EAX = (dword)p & 7;"},
        {"missing argument", [&] { return call("g", {m.identifier("Uninitialized")}); },
         "g(0 /* Uninitialized */);"},
        {"label", [&] { return label("1a"); }, "L_1a: ;"},
        {"goto out of the function", [&] { return label<GotoStatementC>("401000"); },
         "/* jump to 0x401000 */"},
        {"push",
         [&] {
             auto push = make<PushAsm>();
             push->setObject(reg(reg::kESI));
             return push;
         },
         "/* PUSH ESI */"},
        {"instruction note",
         [&] {
             // The note brings its own "//" and column padding. The expected line drops the
             // slashes and shrinks each run of spaces to one.
             auto note = make<ObjectComment>();
             note->setDictionary(m.d.get());
             note->addComment(m.d->getCommentToken("// 0x000a    CMOV      EAX,ECX"));
             return note;
         },
         "/* 0x000a CMOV EAX,ECX */"},
        {"named group", [&] { return make<AsmCodeVector>(String("StringMove")); }, "/* StringMove */"},
    };
    // Each case gets a fresh block but keeps the same method. The newline and tab before the line
    // and the newline after it make the match cover a whole statement at the first indent, so a
    // stray cast or parenthesis fails it.
    for (const Case& c : cases) {
        block = m.made<BlockC>();
        block->addChild(c.statement().get());
        const std::string out = text();
        EXPECT_NE(out.find(std::string("\n\t") + c.line + "\n"), std::string::npos) << c.name << "\n" << out;
    }
}

TEST_F(DecompiledCWriterTest, GotosReachTheirLabels)
{
    // Both jumps come before their labels, so the writer cannot judge a target by the labels
    // printed so far. "0x20" has to reach the label "20", which works because the prefix is
    // dropped from the name.
    block->addChild(label<GotoStatementC>("1a").get());
    block->addChild(label<GotoStatementC>("0x20").get());
    block->addChild(label("1a").get());
    block->addChild(label("20").get());
    EXPECT_EQ(text().substr(text().find('{')), "{\n\tgoto L_1a;\n\tgoto L_20;\n\tL_1a: ;\n\tL_20: ;\n}\n");
}

TEST_F(DecompiledCWriterTest, InstructionWithoutCFormIsAComment)
{
    // Only the first two bytes belong to the instruction; the third is a NOP behind it. The checks
    // ask for a comment that holds the mnemonic and leave the rest of its wording open.
    const std::uint8_t bytes[] = {0x0F, 0x31, 0x90}; // RDTSC
    Ref<x86::Instruction> instruction = x86::createInstruction(bytes, 0);
    ASSERT_NE(instruction, nullptr);
    block->addChild(instruction.get());
    const std::string out = text();
    EXPECT_NE(out.find("\t/* "), std::string::npos) << out;
    EXPECT_NE(out.find("RDTSC"), std::string::npos) << out;
}

TEST_F(DecompiledCWriterTest, BranchWithoutConditionIsNeverTaken)
{
    // No compare precedes the jump, so there is nothing to build a condition from. The writer puts
    // 0 with a comment in its place and still prints the body, which keeps the decoded statements
    // visible.
    const std::uint8_t bytes[] = {0x7C, 0x02, 0x90, 0x90}; // JL +2
    Ref<x86::Instruction> jump = x86::createInstruction(bytes, 0);
    auto* condition = asKindOf<x86::If>(jump.get());
    ASSERT_NE(condition, nullptr);
    auto branch = make<IntelIfConditionalC>(Ref<x86::If>(condition));
    branch->setDictionary(m.d.get());
    branch->addChild(ret(number(1)).get());
    block->addChild(branch.get());
    const std::string out = text();
    EXPECT_NE(out.find("\tif (0 /* "), std::string::npos) << out;
    EXPECT_NE(out.find("\t{\n\t\treturn 1;\n\t}\n"), std::string::npos) << out;
}

TEST_F(DecompiledCWriterTest, UnknownAndVoidReturnTypes)
{
    // A bare method has neither return type nor parameters: the type falls back to dword and the
    // empty list prints as void. The second text() shows that the return type is read again at
    // each printing.
    method = m.made<MethodC>();
    method->setName("h");
    EXPECT_EQ(text(), "dword h(void)\n{\n}\n");
    method->setReturnType(m.type("void").get());
    EXPECT_EQ(text(), "void h(void)\n{\n}\n");
}

TEST_F(DecompiledCWriterTest, EmptyBodyKeepsTheNextStatementOutOfTheCondition)
{
    // Without the braces, C would take the labelled statement that follows as the body of the if.
    auto c = branch("c");
    c->setCode(m.made<BlockC>().get());
    block->addChild(c.get());
    block->addChild(label("e").get());
    EXPECT_EQ(text().substr(text().find('{')), "{\n\tif (c){}\n\tL_e: ;\n}\n");
}

// Forms gcc refused: an array declared with its bounds after the name, an image's kind of
// data as a dword, the address of a variable in arithmetic, a function used as a value, an
// address called through a register, an import whose header says otherwise, an exchange of
// two registers, a body's label printed twice.
TEST_F(DecompiledCWriterTest, WhatGccRefusedCompiles)
{
    // Taken from the object file's type, so the expected strings follow the name the writer prints
    // for a dword.
    const std::string type = ObjectFilePE::getDwordType()->getName().str();
    // This local hides the fixture's text(), which is why the call further down is qualified with
    // the class name.
    auto text = make<VariablePE>();
    text->setName("string_4");
    text->setType(ObjectFilePE::getCharArrayType(true));
    auto table = make<VariablePE>();
    table->setName("ptr_fn_3");
    table->setType(make<TypeArray>(ObjectFilePE::getFunctionPointerType(), 7));
    auto local = m.variable("var_2", ObjectFilePE::getDwordType());
    block->addChild(local.get());
    auto address = m.made<PreUnaryExpressionC>();
    address->setOperator(Token(kOpAnd, Token::kOperator));
    address->setExpression(field(local.get()).get());
    // C cannot add two pointers, and both arrays would decay to pointers here. Each operand is
    // therefore cast to dword first.
    block->addChild(m.binary<AssignmentExpressionC>(reg(reg::kEAX), kOpAssign,
                                                    m.binary(field(text.get()), kOpPlus, field(table.get())))
                        .get());
    block->addChild(
        m.binary<AssignmentExpressionC>(reg(reg::kECX), kOpAssign, m.binary(address, kOpAnd, number(-16)))
            .get());
    auto callee = m.made<MethodC>();
    callee->setName("fn_26");
    auto function = m.made<MethodIdentifierC>();
    function->setMethod(callee.get());
    block->addChild(m.binary<AssignmentExpressionC>(reg(reg::kEDX), kOpAssign, function).get());
    auto through = m.made<RegisterCallC>();
    through->setAddress(reg(reg::kEAX));
    block->addChild(through.get());
    // The standard header declares exit as returning void, so assigning its result would not
    // compile. The expected output declares it inside the function with a dword result instead.
    auto exitImport = make<MethodPEImport>();
    exitImport->setDictionary(m.d.get());
    exitImport->setName("exit");
    auto exitCall = m.made<GlobalCallC>();
    exitCall->setMethod(exitImport.get());
    exitCall->addParam(number(3).get());
    block->addChild(m.binary<AssignmentExpressionC>(reg(reg::kEAX), kOpAssign, exitCall).get());
    // No operator is set on this assignment, and its two sides are registers. It must print as an
    // exchange through a temporary, since two plain assignments would lose the old ST0.
    auto exchange = m.made<AssignmentExpressionC>();
    exchange->setLeft(reg(reg::kST0).get());
    exchange->setRight(reg(reg::kST0 + 2).get());
    block->addChild(exchange.get());
    block->addChild(label("12").get());
    block->addChild(label("12").get());
    block->addChild(ret(reg(reg::kEAX)).get());
    const std::string c = DecompiledCWriterTest::text();
    const std::vector<std::string> parts = {"extern AsciiChar string_4[];",
                                            "extern " + type + " ptr_fn_3[7];",
                                            "EAX = (" + type + ")string_4 + (" + type + ")ptr_fn_3;",
                                            "ECX = (" + type + ")&var_2 & ",
                                            "EDX = (" + type + ")&fn_26;",
                                            "\t" + type + " fn_26();",
                                            "((" + type + " (*)())EAX)();",
                                            "\t" + type + " exit();",
                                            "EAX = exit(3);",
                                            "{ " + type + " swap = ST0; ST0 = ST2; ST2 = swap; }"};
    // The parts are searched for separately, so their order is not checked. The ECX part stops
    // after "& ", which leaves the spelling of -16 open.
    for (const std::string& part : parts)
        EXPECT_NE(c.find(part), std::string::npos) << part << "\n" << c;
    // The first and last positions agree when the label is not printed twice. C allows a label
    // only once in a function.
    EXPECT_EQ(c.find("L_12: ;"), c.rfind("L_12: ;")) << c;
}

TEST(DecompiledCWriterNames, NamesAndLabels)
{
    // Each character C does not allow in a name becomes one underscore, so "a::b" gets two. A
    // leading digit gets an underscore in front, and an empty name becomes a single one.
    const std::pair<const char*, const char*> names[] = {
        {"add", "add"},  {"add@8", "add_8"}, {"?f@@YAHH@Z", "_f__YAHH_Z"},
        {"7up", "_7up"}, {"", "_"},          {"a::b", "a__b"},
    };
    for (const auto& [in, out] : names)
        EXPECT_EQ(DecompiledCWriter::cName(in).str(), out) << in;
    EXPECT_EQ(DecompiledCWriter::labelName("1a").str(), "L_1a");
    EXPECT_EQ(DecompiledCWriter::labelName("0x1A").str(), "L_1A");
}

} // namespace
} // namespace olv::native
