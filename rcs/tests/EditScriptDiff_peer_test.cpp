#include "rcs/EditScriptDiff.h"

#include "rcs/tests/RcsTestSupport.h"

#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <random>

namespace olv::rcs {
namespace {

using namespace std::string_literals;
using testing::applied;

// Our script for two texts equals GNU diff's for the same two files, and rebuilds the second.
class GnuDiff {
public:
    void check(const std::string& from, const std::string& to)
    {
        SCOPED_TRACE("from:\n" + from + "\nto:\n" + to);
        const std::vector<std::uint8_t> made = diffEditScript(from, to);
        const std::string ours(made.begin(), made.end());
        const String a = m_dir.writeBytes("a", std::vector<std::uint8_t>(from.begin(), from.end()));
        const String b = m_dir.writeBytes("b", std::vector<std::uint8_t>(to.begin(), to.end()));
        const olv::testing::PeerResult gnu = olv::testing::runPeerRaw({"diff", "-a", "-n", a.str(), b.str()});
        ASSERT_EQ(gnu.exitCode, from == to ? 0 : 1) << gnu.err;
        EXPECT_EQ(ours, gnu.out);
        EXPECT_EQ(applied(from, ours), to);
    }

private:
    olv::testing::TempDir m_dir;
};

// Texts of lines drawn from `kinds` different lines, some with CR or NUL bytes, some without a
// final line end.
std::string randomText(std::mt19937& random, int lines, int kinds)
{
    std::string text;
    for (int i = 0; i < lines; ++i) {
        text += "l" + std::to_string(random() % static_cast<unsigned>(kinds));
        if (random() % 40 == 0)
            text += random() % 2 ? "\r"s : "\0"s;
        text += '\n';
    }
    if (random() % 4 == 0 && !text.empty())
        text.pop_back();
    return text;
}

// A few lines of text inserted, removed or changed at line starts.
std::string edited(std::mt19937& random, std::string text, int kinds)
{
    for (int edits = 1 + static_cast<int>(random() % 4); edits > 0; --edits) {
        std::size_t at = text.empty() ? 0 : random() % (text.size() + 1);
        while (at > 0 && at < text.size() && text[at - 1] != '\n')
            --at;
        switch (random() % 3) {
        case 0:
            text.insert(at, randomText(random, 1 + static_cast<int>(random() % 3), kinds) + "\n");
            break;
        case 1:
            text.erase(at, text.find('\n', at) == std::string::npos ? std::string::npos
                                                                    : text.find('\n', at) - at + 1);
            break;
        default:
            text.insert(at, "x");
        }
    }
    return text;
}

TEST(EditScriptDiffPeer, EdgeCasesMatchGnuDiff)
{
    struct Case {
        std::string from, to;
    };
    const Case cases[] = {
        {"", ""},
        {"", "a\n"},
        {"a\n", ""},
        {"a", ""},
        {"", "a"},
        // Final line ends: a line with one differs from the same line without.
        {"a\nb", "a\nb\n"},
        {"a\nb\n", "a\nb"},
        {"a\nb", "a\nc"},
        {"x\nabc", "y\nabc"},
        {"abc", "abc\nd\n"},
        {"abc\n", "abc\nd"},
        // Changes among equal lines go as far down as they can.
        {"a\nx\nb\n", "a\nx\nx\nb\n"},
        {"x\nx\nx\n", "x\nx\n"},
        {"a\nb\na\nb\n", "a\nb\na\nb\na\nb\n"},
        {"a\nb\nc\n", "c\nb\na\n"},
        // A line matching more than five others, inside a run of lines matching none, is set
        // aside with them: the whole text is deleted rather than "p" kept.
        {"u1\nu2\nu3\np\nu4\nu5\nu6\n", "p\np\np\np\np\np\n"},
        // Bytes a text tool would stop at.
        {"a\0b\nc\r\n"s, "a\0c\nc\r\n"s},
        {"\n\n\n", "\n\n"},
        {"same start\nold\nsame end\n", "same start\nnew\nnewer\nsame end\n"},
    };
    GnuDiff gnu;
    for (const Case& c : cases)
        gnu.check(c.from, c.to);
}

// Seeded random pairs: small texts of few kinds of lines (lines matching many others, set
// aside or not), edited copies and unrelated texts.
TEST(EditScriptDiffPeer, RandomTextsMatchGnuDiff)
{
    std::mt19937 random(105);
    GnuDiff gnu;
    for (int i = 0; i < 150; ++i) {
        const int kinds = i % 3 == 0 ? 3 : i % 3 == 1 ? 12 : 200;
        const int lines = static_cast<int>(random() % (i % 5 == 0 ? 400 : 40));
        const std::string from = randomText(random, lines, kinds);
        gnu.check(from, i % 4 == 0 ? randomText(random, lines, kinds) : edited(random, from, kinds));
        if (HasFatalFailure() || HasFailure())
            return;
    }
}

// Unrelated texts long enough that the search gives up on the best split once (past 4096 steps)
// and takes diff's shortcut.
TEST(EditScriptDiffPeer, CostlyTextsTakeTheSameShortcut)
{
    std::mt19937 random(7);
    GnuDiff gnu;
    gnu.check(randomText(random, 5000, 1000), randomText(random, 5000, 1000));
}

} // namespace
} // namespace olv::rcs
