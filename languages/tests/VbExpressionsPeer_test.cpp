// The expression parser against VB's precedence: 2,000 constant expressions from a seeded
// generator (vb_expressions.py) are parsed as "x = <expr>" and printed by the Java printer;
// python3 evaluates the printed text and the VB text, each under its own language's precedence
// and both with VB's arithmetic, and every pair must agree.
#include "languages/tests/LanguageParse.h"

#include "codemodel/FormaterJava.h"

#include "testing/Peer.h"

#include <gtest/gtest.h>

#include <sstream>

namespace olv::languages {
namespace {

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line != "\r")
            lines.push_back(line.back() == '\r' ? line.substr(0, line.size() - 1) : line);
    return lines;
}

TEST(VbExpressionsPeer, PrintedJavaKeepsTheValueOfEveryExpression)
{
    const std::string script = OLV_VB_TESTS_DIR "/vb_expressions.py";
    const std::vector<std::string> expressions =
        linesOf(olv::testing::runPeer({"python3", script, "generate", "2000", "127"}).out);
    ASSERT_EQ(expressions.size(), 2000u);
    std::string source;
    for (const std::string& e : expressions)
        source += "x = " + e + "\n";
    const testing::ParsedVB parsed = testing::parseVB(source);
    const auto out = newByteArrayStream();
    ASSERT_TRUE(make<codemodel::FormaterJava>()->format(parsed.file.get(), out.get()));
    // A long statement is wrapped over lines; each ends with its ";".
    std::vector<std::string> printed;
    std::string statement;
    for (const std::string& line : linesOf(std::string(out->bytes().begin(), out->bytes().end()))) {
        statement += statement.empty() ? line : " " + line.substr(line.find_first_not_of(' '));
        if (statement.back() == ';') {
            printed.push_back(statement);
            statement.clear();
        }
    }
    ASSERT_EQ(printed.size(), expressions.size());
    std::string pairs;
    for (std::size_t i = 0; i < printed.size(); ++i) {
        const std::string& line = printed[i];
        ASSERT_EQ(line.rfind("x = ", 0), 0u) << line;
        ASSERT_EQ(line.back(), ';') << line;
        pairs += expressions[i] + "\t" + line.substr(4, line.size() - 5) + "\n";
    }
    const std::string report = olv::testing::runPeer({"python3", script, "check"}, {}, {}, pairs).out;
    EXPECT_EQ(report, "checked 2000\n");
}

} // namespace
} // namespace olv::languages
