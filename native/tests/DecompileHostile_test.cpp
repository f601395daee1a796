// The decompiler's decoding pass over bytes that are no sensible code: random bytes as one
// function of 64 KB, frames of nearly 2 GB, RET with the largest immediate, functions that end
// inside an instruction or whose section's bytes end there. Each gives statements or plain
// instructions, lists every byte once, and keeps per-slot state small.
#include "native/IntelVMConverter.h"
#include "native/ParserIntelVM.h"
#include "native/tests/PeModelFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace olv::native {
namespace {

using testing::ImageBuilder;

class PeDecompileHostile : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing::registerModel(); }
};

// An image whose .text at 0x1000 holds `code` (and `held` bytes of it when smaller), with one
// function over `size` bytes that a second function calls.
struct HostileImage {
    ImageBuilder b;
    Ref<MethodPE> method;
    Ref<MethodPE> caller;

    HostileImage(const std::vector<std::uint8_t>& code, std::uint32_t size, std::size_t held = SIZE_MAX)
        : b(0x1000 + std::min(held, code.size()), 0x1000 + static_cast<std::uint32_t>(code.size()) + 0x1000)
    {
        std::copy(code.begin(), code.begin() + static_cast<std::ptrdiff_t>(b.bytes.size() - 0x1000),
                  b.bytes.begin() + 0x1000);
        b.file->setTextSection(b.section(0x1000, static_cast<std::uint32_t>(code.size()), 0x1000));
        method = b.file->newMethod("f", 0x1000);
        method->setSize(size);
        b.file->addMethod(method.get());
        caller = b.file->newMethod("g", 0x1000);
        caller->addCall(method.get());
    }
};

// Every listed instruction follows the one before it without a gap or an overlap.
int checkListing(const Parser_IntelVM& parser)
{
    int position = 0;
    codemodel::AsmBlockC* block = parser.getAsmBlock();
    for (int i = 0; i < block->getChildCount(); ++i) {
        Object* child = block->getChild(i);
        if (auto* instruction = asKindOf<x86::Instruction>(child)) {
            EXPECT_EQ(instruction->getOffset(), position);
            position += instruction->getLength();
        } else if (auto* data = asKindOf<ObjectBinaryVector>(child)) {
            position += static_cast<int>(data->getLength());
        } else {
            ADD_FAILURE() << "unexpected listing entry " << child->toString().str();
        }
    }
    return position;
}

TEST_F(PeDecompileHostile, RandomBytesAsOneLargeFunction)
{
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        std::vector<std::uint8_t> code(0x10000);
        for (auto& byte : code)
            byte = static_cast<std::uint8_t>(random());
        HostileImage image(code, 0x10000);
        for (std::uint32_t at = 16; at < 0x10000; at += 97)
            image.method->labels().add(at);
        Parser_IntelVM parser(image.method.get());
        parser.beginBody();
        EXPECT_GE(checkListing(parser), 0x10000);
        EXPECT_GT(parser.getStatements()->size(), 1000);
        EXPECT_LE(image.method->getParamCount(), IntelVMMachine::kMaxGrownParameters);
        // The function's own children: the listing, the statements and their C.
        Ref<VectorObject> children = image.method->getChildren();
        ASSERT_GE(children->size(), 3);
        EXPECT_EQ(children->get(children->size() - 1)->toString(), "C++");
    }
}

TEST_F(PeDecompileHostile, HugeFramesAndReturnsStaySmall)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> code;
        std::size_t locals;
        int parameters;
    };
    const std::vector<Case> cases = {
        // sub esp, 0x7FFFFFF0; mov eax, [esp]: one local far down the frame.
        {"large sub", {0x81, 0xEC, 0xF0, 0xFF, 0xFF, 0x7F, 0x8B, 0x04, 0x24, 0xC3}, 1, 0},
        // The same sub many times over: the frame position is kept without overflow.
        {"repeated sub",
         {0x81, 0xEC, 0xF0, 0xFF, 0xFF, 0x7F, 0x81, 0xEC, 0xF0, 0xFF, 0xFF,
          0x7F, 0x81, 0xEC, 0xF0, 0xFF, 0xFF, 0x7F, 0x8B, 0x04, 0x24},
         1,
         0},
        // mov eax, [esp+0x7FFFFFF0]: a parameter far beyond any the function can have.
        {"far parameter", {0x8B, 0x84, 0x24, 0xF0, 0xFF, 0xFF, 0x7F}, 0, 0},
        // push ebp; mov ebp, esp; mov eax, [ebp+0x7FFFFFF0]; mov ecx, [ebp-0x7FFFFFF0].
        {"far frame operands",
         {0x55, 0x89, 0xE5, 0x8B, 0x85, 0xF0, 0xFF, 0xFF, 0x7F, 0x8B, 0x8D, 0x10, 0x00, 0x00, 0x80},
         0,
         0},
        // ret 0xFFFF and ret 0xFFFC.
        {"ret 0xFFFF", {0xC2, 0xFF, 0xFF}, 0, 0},
        {"ret 0xFFFC", {0xC2, 0xFC, 0xFF}, 0, 0},
        // add esp, 0x80000000 and sub esp, 0x80000000: the most negative adjustment.
        {"most negative adjustment",
         {0x81, 0xC4, 0x00, 0x00, 0x00, 0x80, 0x81, 0xEC, 0x00, 0x00, 0x00, 0x80},
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostileImage image(c.code, static_cast<std::uint32_t>(c.code.size()));
        Parser_IntelVM parser(image.method.get());
        parser.beginBody();
        EXPECT_EQ(checkListing(parser), static_cast<int>(c.code.size()));
        EXPECT_EQ(parser.state().m_locals.size(), c.locals);
        EXPECT_LE(parser.state().m_localValues.size() + parser.state().m_argumentValues.size(), 4u);
        EXPECT_EQ(image.method->getParamCount(), c.parameters);
    }
}

TEST_F(PeDecompileHostile, FunctionsEndingInsideAnInstruction)
{
    // mov eax, 0x04030201; ret.
    const std::vector<std::uint8_t> code = {0xB8, 0x01, 0x02, 0x03, 0x04, 0xC3};
    {
        SCOPED_TRACE("the function's size cuts the move");
        HostileImage image(code, 3);
        Parser_IntelVM parser(image.method.get());
        parser.beginBody();
        ASSERT_EQ(parser.getAsmBlock()->getChildCount(), 1);
        EXPECT_NE(asKindOf<x86::Move>(parser.getAsmBlock()->getChild(0)), nullptr);
        EXPECT_EQ(parser.getStatements()->size(), 2) << "the cut move and the goto past the function";
    }
    {
        SCOPED_TRACE("the section's bytes end inside the move");
        HostileImage image(code, 0x10, 3);
        Parser_IntelVM parser(image.method.get());
        parser.beginBody();
        ASSERT_EQ(parser.getAsmBlock()->getChildCount(), 1);
        auto* cut = asKindOf<x86::Instruction>(parser.getAsmBlock()->getChild(0));
        ASSERT_NE(cut, nullptr);
        EXPECT_EQ(cut->getClass(), &x86::Instruction::staticClass()) << "an unknown instruction";
        EXPECT_EQ(parser.getPosition(), parser.getLength());
        EXPECT_EQ(parser.getLength(), 3);
    }
    {
        SCOPED_TRACE("a function outside the section's bytes");
        HostileImage image(code, 0x10, 0);
        Parser_IntelVM parser(image.method.get());
        parser.beginBody();
        EXPECT_EQ(parser.getAsmBlock()->getChildCount(), 0);
    }
}

// Statements no decoding pass makes as they stand: ifs nested far deeper than any body is
// converted, pops of an empty stack, calls of the function itself with more parameters than
// there are pushed values, and a body two ifs share that is nested in itself once.
TEST_F(PeDecompileHostile, ConversionOfCraftedStatements)
{
    HostileImage image({0xC3}, 1);
    MethodPE* f = image.method.get();
    f->setReturnType(TypeBase::getBasicType("int").get());
    f->ensureParameterCount(codemodel::MethodC::kMaxEnsuredParameters);
    f->setFlagsPE(f->getFlagsPE() | MethodPE::kParametersFinal);
    Parser_IntelVM parser(f);
    auto statements = make<VectorObject>();

    Ref<IntelIfConditionalC> outer = parser.made<IntelIfConditionalC>();
    IntelIfConditionalC* inner = outer.get();
    for (int depth = 0; depth < 100000; ++depth) {
        Ref<IntelIfConditionalC> next = parser.made<IntelIfConditionalC>();
        inner->addChild(next.get());
        inner = next.get();
    }
    statements->add(outer);

    auto pop = parser.made<PopAsm>();
    pop->setObject(parser.makeRegisterExpression(16));
    for (int i = 0; i < 3; ++i)
        statements->add(pop);
    for (int callType : {0, 1}) {
        auto call = parser.made<codemodel::GlobalCallC>();
        call->setMethod(f);
        f->setCallType(callType);
        auto result = parser.made<codemodel::AssignmentExpressionC>();
        result->setLeft(parser.makeRegisterExpression(16).get());
        result->setOperator(Token(39, Token::kOperator));
        result->setRight(call.get());
        statements->add(result);
    }
    auto shared = parser.made<codemodel::BlockC>();
    for (int i = 0; i < 2; ++i) {
        auto branch = parser.made<IntelIfConditionalC>();
        branch->setCode(shared.get());
        statements->add(branch);
        if (i == 0)
            shared->addChild(branch.get());
    }
    statements->add(parser.made<codemodel::ReturnStatementC>());

    IntelVMConverter converter(f);
    auto block = make<codemodel::BlockC>();
    converter.convertMethod(*statements, *block);
    ASSERT_GE(block->getChildCount(), 5);
    EXPECT_EQ(block->getChild(block->getChildCount() - 1)->toString(), "return ret_1");
    auto* call = asKindOf<codemodel::AssignmentExpressionC>(block->getChild(block->getChildCount() - 4));
    ASSERT_NE(call, nullptr);
    auto* bound = asKindOf<codemodel::CallExpressionC>(call->getRight());
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->getParamCount(), codemodel::MethodC::kMaxEnsuredParameters);
    // The converted body of the self-nested one holds no if on itself.
    auto* first = asKindOf<codemodel::ConditionalC>(block->getChild(block->getChildCount() - 3));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->getCode(), nullptr);
    ASSERT_EQ(first->getCode()->getChildCount(), 1);
    auto* nested = asKindOf<codemodel::ConditionalC>(first->getCode()->getChild(0));
    ASSERT_NE(nested, nullptr);
    EXPECT_NE(nested->getCode(), first->getCode());
    shared->removeChild(shared->getChild(0));
}

// The nesting of if and else blocks, of the conditional's inline block, and of blocks below.
int depthOf(Object* statement)
{
    auto* block = asKindOf<codemodel::ObjectBlock>(statement);
    if (!block)
        return 0;
    int deepest = 0;
    for (int i = 0; i < block->getChildCount(); ++i)
        deepest = std::max(deepest, depthOf(block->getChild(i)));
    if (auto* conditional = asKindOf<codemodel::ConditionalC>(statement);
        conditional && conditional->getCode())
        deepest = std::max(deepest, depthOf(conditional->getCode()));
    return deepest + 1;
}

int deepestStatement(const Parser_IntelVM& parser)
{
    int deepest = 0;
    for (const Ref<Object>& statement : parser.getStatements()->items())
        deepest = std::max(deepest, depthOf(statement.get()));
    return deepest;
}

void append32(std::vector<std::uint8_t>& code, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        code.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

TEST_F(PeDecompileHostile, NestingIsBounded)
{
    constexpr int kBranches = 100000;
    struct Case {
        const char* name;
        std::function<std::vector<std::uint8_t>()> code;
    };
    const std::vector<Case> cases = {
        // JZ rel32 to the final RET, a hundred thousand times: each body holds all later ones.
        {"nested forward branches",
         [] {
             std::vector<std::uint8_t> code;
             for (int i = 0; i < kBranches; ++i) {
                 code.insert(code.end(), {0x0F, 0x84});
                 append32(code, static_cast<std::uint32_t>(6 * (kBranches - i - 1)));
             }
             code.push_back(0xC3);
             return code;
         }},
        // JZ over a body that ends in a JMP past the next one: else inside else.
        {"nested else blocks",
         [] {
             std::vector<std::uint8_t> code;
             const int n = kBranches / 10;
             for (int i = 0; i < n; ++i) {
                 code.insert(code.end(), {0x74, 0x05, 0xE9});
                 append32(code, static_cast<std::uint32_t>(7 * (n - i - 1)));
             }
             code.push_back(0xC3);
             return code;
         }},
        // JZ rel32 back to the start, over and over: gotos at one level.
        {"backward branches",
         [] {
             std::vector<std::uint8_t> code;
             for (int i = 0; i < kBranches; ++i) {
                 code.insert(code.end(), {0x0F, 0x84});
                 append32(code, static_cast<std::uint32_t>(-6 * (i + 1)));
             }
             code.push_back(0xC3);
             return code;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> code = c.code();
        HostileImage image(code, static_cast<std::uint32_t>(code.size()));
        image.method->labels().add(0);
        Parser_IntelVM parser(image.method.get());
        parser.beginBody();
        EXPECT_EQ(checkListing(parser), static_cast<int>(code.size()));
        EXPECT_LE(deepestStatement(parser), Parser_IntelVM::kMaxNesting + 2);
    }
}

TEST_F(PeDecompileHostile, SwitchTablesPointingAnywhere)
{
    // jmp [0x401008 + eax*4]; nop; then three relocated entries and a RET at 0x14.
    std::vector<std::uint8_t> code = {0xFF, 0x24, 0x85, 0x08, 0x10, 0x40, 0x00, 0x90};
    for (std::uint32_t entry : {0xFFFFFFF0u, 0x00001000u, 0x00401014u})
        append32(code, entry);
    code.push_back(0xC3);
    HostileImage image(code, static_cast<std::uint32_t>(code.size()));
    image.b.file->setRelocSection(image.b.section(0x5000, 0x10, 0));
    const std::vector<std::uint16_t> entries = {0x3008, 0x300C, 0x3010};
    image.b.file->addRelocationBlock(0x1000, entries);
    image.method->labels().add(0x14);
    Parser_IntelVM parser(image.method.get());
    parser.beginBody();
    EXPECT_EQ(checkListing(parser), static_cast<int>(code.size()));
    auto* select = asKindOf<codemodel::SwitchC>(parser.getStatements()->get(0));
    ASSERT_NE(select, nullptr);
    ASSERT_EQ(select->getChildCount(), 1) << "entries outside the image are no cases";
    EXPECT_EQ(select->getChild(0)->toString().str(), "case 2 :");

    // A table far outside the image measures empty: the jump stays.
    const std::vector<std::uint8_t> far = {0xFF, 0x24, 0x85, 0xF0, 0xFF, 0xFF, 0xFF, 0xC3};
    HostileImage outside(far, static_cast<std::uint32_t>(far.size()));
    Parser_IntelVM farParser(outside.method.get());
    farParser.beginBody();
    EXPECT_NE(asKindOf<x86::Jump>(farParser.getStatements()->get(0)), nullptr);
}

TEST_F(PeDecompileHostile, CallsAndJumpsIntoThemselves)
{
    // call f; call [esp]; jmp f (relative, to the first byte).
    const std::vector<std::uint8_t> code = {0xE8, 0xFB, 0xFF, 0xFF, 0xFF, 0xFF, 0x14, 0x24, 0xEB, 0xF6};
    HostileImage image(code, static_cast<std::uint32_t>(code.size()));
    image.method->setFlagsPE(MethodPE::kParametersFinal);
    image.method->setCallType(0);
    Parser_IntelVM parser(image.method.get());
    parser.beginBody();
    EXPECT_EQ(checkListing(parser), static_cast<int>(code.size()));
    ASSERT_EQ(parser.getStatements()->size(), 3);
    EXPECT_NE(asKindOf<codemodel::CallExpressionC>(parser.getStatements()->get(0)), nullptr);
    EXPECT_NE(asKindOf<codemodel::GotoStatementC>(parser.getStatements()->get(2)), nullptr);
}

TEST_F(PeDecompileHostile, HandlersJumpingIntoEachOther)
{
    // f: jz h1; ret. h1: jz h2; jmp h1. h2: jz h1; jmp h2. Each handler starts 16 bytes apart.
    std::vector<std::uint8_t> code(0x30, 0x90);
    const std::vector<std::uint8_t> f = {0x0F, 0x84, 0x0A, 0x00, 0x00, 0x00, 0xC3};
    const std::vector<std::uint8_t> h1 = {0x0F, 0x84, 0x0A, 0x00, 0x00, 0x00, 0xEB, 0xF8};
    const std::vector<std::uint8_t> h2 = {0x0F, 0x84, 0xEA, 0xFF, 0xFF, 0xFF, 0xEB, 0xF8};
    std::copy(f.begin(), f.end(), code.begin());
    std::copy(h1.begin(), h1.end(), code.begin() + 0x10);
    std::copy(h2.begin(), h2.end(), code.begin() + 0x20);
    HostileImage image(code, 0x10);
    std::vector<Ref<MethodPE>> handlers;
    for (std::uint32_t at : {0x1010u, 0x1020u}) {
        Ref<MethodPE> handler = image.b.file->newMethod(String(), at);
        handler->setSize(8);
        handler->setCallType(MethodPE::kCallHandler);
        image.b.file->addMethod(handler.get());
        handlers.push_back(handler);
    }
    Parser_IntelVM parser(image.method.get());
    parser.beginBody();
    EXPECT_EQ(checkListing(parser), 0x10);
    auto* jump = asKindOf<codemodel::ConditionalC>(parser.getStatements()->get(0));
    ASSERT_NE(jump, nullptr);
    codemodel::ObjectBlock* first = jump->getCode();
    ASSERT_NE(first, nullptr) << "the handler is decoded inline";
    // h1's jump into h2 holds h2's block; h2's jump back into h1 stays a goto.
    auto* inner = asKindOf<codemodel::ConditionalC>(first->getChild(0));
    ASSERT_NE(inner, nullptr);
    ASSERT_NE(inner->getCode(), nullptr);
    auto* back = asKindOf<codemodel::ConditionalC>(inner->getCode()->getChild(0));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getCode(), nullptr);
    EXPECT_LE(deepestStatement(parser), 8);
}

} // namespace
} // namespace olv::native
