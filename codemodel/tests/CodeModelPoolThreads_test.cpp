// The process-wide constants of the object pool under builders on several threads; also run
// under ThreadSanitizer (label threads) and AddressSanitizer (label hostile).
#include "codemodel/KeywordExpressionStatements.h"
#include "codemodel/ObjectPool.h"
#include "codemodel/tests/CodeModelFixture.h"

#include <gtest/gtest.h>

#include <thread>

namespace olv::codemodel {
namespace {

class CodeModelPool : public ::testing::Test {
protected:
    void SetUp() override { testing::registerAll(); }

    testing::ModelBuilder m = testing::cppModel();
};

// Builders on several threads intern the same constants at once.
TEST_F(CodeModelPool, ThreadsShareOneConstantPerValue)
{
    constexpr int kThreads = 8;
    constexpr int kValues = 200;
    std::vector<std::vector<const Object*>> seen(kThreads);
    std::vector<std::thread> threads;
    const Token null = m.word("null"); // the dictionary itself is not shared between threads
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 4; ++round) {
                auto file = make<ObjectFileC>();
                ObjectPoolC& pool = *file->getObjectPool();
                seen[t].clear();
                for (int v = -50; v < kValues; ++v)
                    seen[t].push_back(pool.getConstantInteger(v * 1000).get());
                seen[t].push_back(pool.getConstantDouble("2.25").get());
                seen[t].push_back(pool.getKeywordConstant(null).get());
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (int t = 1; t < kThreads; ++t)
        EXPECT_EQ(seen[t], seen[0]);
    ObjectPoolC pool;
    // The table holds one reference, this test one more.
    const Ref<ConstantIntegerC> shared = pool.getConstantInteger(7000);
    EXPECT_EQ(shared->getRefCount(), 2);
}

// The constants are in every tree at once: the statements that hold them link no parent into
// them, which builders on several threads would otherwise write at the same time (a parent
// link let go twice frees its memory twice).
TEST_F(CodeModelPool, StatementsOnThreadsLinkNoParentIntoConstants)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    const Token null = m.word("null");
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([] {
            const testing::ModelBuilder own = testing::javaModel();
            auto file = make<ObjectFileC>();
            ObjectPoolC& pool = *file->getObjectPool();
            const Ref<ConstantC> constants[] = {pool.getConstantInteger(0), pool.getConstantDouble("0.5"),
                                                pool.getKeywordConstant(own.word("true"))};
            for (int round = 0; round < kRounds; ++round) {
                auto statement = own.made<ReturnStatementC>();
                statement->setExpression(constants[round % 3].get());
            }
        });
    }
    for (std::thread& t : threads)
        t.join();

    ObjectPoolC pool;
    auto statement = m.made<ReturnStatementC>();
    for (const Ref<ConstantC>& constant :
         {Ref<ConstantC>(pool.getConstantInteger(0)), Ref<ConstantC>(pool.getConstantDouble("0.5")),
          Ref<ConstantC>(pool.getKeywordConstant(null))}) {
        statement->setExpression(constant.get());
        EXPECT_EQ(statement->getExpression(), constant.get());
        EXPECT_EQ(constant->getParent(), nullptr) << constant->toString().str();
    }
}

} // namespace
} // namespace olv::codemodel
