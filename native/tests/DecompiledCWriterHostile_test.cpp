// The C writer over converted blocks no sensible function gives: conditionals nested a hundred
// thousand deep, a body that holds the conditional it belongs to (handlers that jump into each
// other), and bodies shared down a long chain, which would print twice as long at each level.
#include "native/tests/CWriterFixture.h"

namespace olv::native {
namespace {

using namespace codemodel;

class DecompiledCWriterHostile : public testing::CWriterFixture {};

TEST_F(DecompiledCWriterHostile, HundredThousandNestedConditionals)
{
    ObjectBlock* inner = block.get();
    for (int i = 0; i < 100'000; ++i) {
        auto next = branch("c");
        inner->addChild(next.get());
        inner = next.get();
    }
    inner->addChild(ret().get());
    // The indentation alone would take gigabytes: the text stops at the bound, and says so.
    const std::string out = text();
    EXPECT_NE(out.find("/* the function is too large to show whole */"), std::string::npos);
    EXPECT_TRUE(out.ends_with("}\n"));
    EXPECT_LT(out.size(), std::size_t(64) << 20);
}

TEST_F(DecompiledCWriterHostile, BodyHoldingItsOwnConditional)
{
    auto body = m.made<BlockC>();
    auto c = branch("c");
    c->setCode(body.get());
    body->addChild(ret().get());
    body->addChild(c.get());
    block->addChild(c.get());
    const std::string out = text();
    EXPECT_NE(out.find("/* repeats an enclosing body */"), std::string::npos) << out;
    c->setCode(nullptr); // lets the cycle go
}

TEST_F(DecompiledCWriterHostile, BodiesSharedDownALongChainStopAtTheBound)
{
    // Each body holds two conditionals that share the next body: 2^60 copies unbounded.
    Ref<BlockC> next = m.made<BlockC>();
    next->addChild(ret().get());
    for (int i = 0; i < 60; ++i) {
        auto body = m.made<BlockC>();
        for (const char* condition : {"a", "b"}) {
            auto c = branch(condition);
            c->setCode(next.get());
            body->addChild(c.get());
        }
        next = body;
    }
    block->addChild(next.get());
    const std::string out = text();
    EXPECT_NE(out.find("/* the function is too large to show whole */"), std::string::npos);
    EXPECT_LT(out.size(), std::size_t(64) << 20);
}

} // namespace
} // namespace olv::native
