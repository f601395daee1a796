// Tool output that no tool prints: random bytes, NUL bytes, lines ended by CR alone, bytes that
// are no UTF-8 and one line of ten megabytes. Every rule set reads it into items without a
// crash, and a line is never kept longer than its bound.
#include "build/tests/DspTestSupport.h"

#include "build/tests/EveryRuleSet.h"

#include <gtest/gtest.h>

#include <random>

namespace olv::build {
namespace {

// Reads the bytes with both rule sets, as compile and as link output; answers the longest item text.
std::size_t readEveryWay(const std::string& bytes)
{
    std::size_t longest = 0;
    testing::readWithEveryRuleSet(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                                  [&](const CppOutputParser& parser, const app::ProjectLog& log, int count) {
                                      EXPECT_GE(count, 0);
                                      EXPECT_LE(parser.m_errors + parser.m_warnings, count);
                                      for (const Ref<app::LogItem>& item : log.getItems()) {
                                          longest = std::max(longest, item->toString().size());
                                          for (const Ref<app::LogItem>& child : item->getChildren())
                                              longest = std::max(longest, child->toString().size());
                                      }
                                  });
    return longest;
}

TEST(CppOutputHostile, RandomBytes)
{
    testing::registerClasses();
    std::mt19937 random(107);
    const std::string alphabet = "ac.:(0123456789) \t\r\nerrorwarningfatalLINK\x1b[m";
    for (int round = 0; round < 300; ++round) {
        std::string bytes(static_cast<std::size_t>(random() % 2000), '\0');
        for (char& c : bytes)
            c = random() % 3 ? alphabet[random() % alphabet.size()] : static_cast<char>(random() % 256);
        readEveryWay(bytes);
    }
}

TEST(CppOutputHostile, OddBytesAndLineEnds)
{
    testing::registerClasses();
    readEveryWay(std::string("a.c:1:2: error: \0nul\0\n\0\0\0\n", 26));
    readEveryWay("a.c:1: warning: one\ra.c:2: warning: two\ra.c(3) : error C1: three\r");
    readEveryWay("a\xff\xfe.c:1:1: error: \xc3\x28 bad \xed\xa0\x80 utf-8\n\xf0\x9f\x98\n");
    readEveryWay("\x1b[\x1b]\x1b\x1b[999999999999999m:1:\x1b]8;;a\x1b\\\n\x1b");
    readEveryWay(std::string(1000, ':') + "\n" + std::string(1000, '(') + ":1) : error x: y\n");
}

TEST(CppOutputHostile, TenMegabyteLine)
{
    testing::registerClasses();
    std::string line = "a.c:12:3: warning: ";
    line.append(10u << 20, 'w');
    const std::size_t longest = readEveryWay(line + "\nnext.c:1: error: after\n");
    EXPECT_LE(longest, CppOutputParser::kMaxLineBytes + 200);
    EXPECT_GT(longest, CppOutputParser::kMaxLineBytes - 100);
}

} // namespace
} // namespace olv::build
