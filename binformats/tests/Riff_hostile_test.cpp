// The RIFF walk on hostile files: sizes past the end, LIST sizes too small for their type,
// deep nesting, a last odd chunk without its pad byte, every truncation and random changes of
// a small file. Each gives a finite tree whose views stay inside the bytes.
#include "RiffTiffTestFiles.h"

#include "binformats/BinformatsClasses.h"

#include "platform/runtime/RuntimeClasses.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

namespace olv::binformats {
namespace {

using namespace rifftiff;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Feeds the RIFF parser damaged files and checks the tree that comes back. The tests build a file
// in memory, parse it with parseRiff and compare the tree's text lines, or walk the nodes with
// checkInside, which holds each chunk's view against the bytes the root keeps. The fixture runs
// the three registration functions before each test, ahead of the first parse. A null root is an
// accepted answer for a file cut too short, so the truncation test walks only the trees it gets.
class RiffHostile : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        registerBinformatsClasses();
        registerRiffClasses();
    }
};

// Every chunk's view lies inside the parsed bytes; answers the depth of the deepest node.
int checkInside(const Object* node, const std::uint8_t* data, std::size_t size, int depth = 0)
{
    if (const auto* chunk = dynamic_cast<const ObjectChunk*>(node)) {
        // The cast makes this a size_t sum, so on a 64-bit build an offset and a length near 4 GiB
        // cannot wrap and pass as small.
        EXPECT_LE(std::size_t(chunk->getOffset()) + chunk->getLength(), size);
        // Offsets count from the start of the file, and the view must point into the root's own
        // bytes, not at a copy.
        EXPECT_EQ(chunk->getBytes().data(), data + chunk->getOffset());
    }
    int deepest = depth;
    if (const auto* vector = dynamic_cast<const VectorObject*>(node))
        for (const auto& child : *vector)
            deepest = std::max(deepest, checkInside(child.get(), data, size, depth + 1));
    return deepest;
}

// Ten nodes in 154 bytes, with lists two deep and two odd chunks (strh of 5, 00dc of 7) that carry
// pad bytes, so cuts and changes can fall on sizes, types, pads and data alike.
Bytes sample()
{
    return riff("AVI ", list("hdrl", chunk("avih", Bytes(8, 1)) + list("strl", chunk("strh", Bytes(5, 2)))) +
                            list("INFO", chunk("ISFT", {'o', 'l', 'v', 0})) +
                            list("movi", chunk("00dc", Bytes(7, 3)) + chunk("01wb", Bytes(4, 4))) +
                            chunk("idx1", Bytes(16, 5)));
}

TEST_F(RiffHostile, SizesPastTheEndCoverWhatIsThere)
{
    const struct {
        const char* what;
        Bytes file;
        // A line shows the declared size, not the bytes present: data says 4294967295 though ten
        // bytes follow its header. A list shows its size less the four bytes of its type, so 1000
        // becomes movi 996.
        std::vector<std::string> tree;
    } cases[] = {
        {"a chunk of 0xFFFFFFFF bytes",
         riff("WAVE", header("data", 0xFFFFFFFF) + Bytes(10)),
         {"data 4294967295"}},
        {"a RIFF of 0xFFFFFFFF bytes",
         header("RIFF", 0xFFFFFFFF) + Bytes{'W', 'A', 'V', 'E'} + chunk("fmt ", {1, 2}),
         {"fmt  2"}},
        {"a LIST past the end",
         riff("AVI ", header("LIST", 1000) + Bytes{'m', 'o', 'v', 'i'} + chunk("00dc", {1})),
         {"movi 996", "  00dc 1"}},
        {"an odd last chunk without its pad byte", riff("WAVE", chunk("data", {1, 2, 3}, false)), {"data 3"}},
        {"a chunk header cut short",
         riff("WAVE", chunk("fmt ", {1, 2})) + Bytes{'d', 'a', 't', 'a', 4},
         {"fmt  2"}},
        {"a LIST cut before its type",
         riff("WAVE", chunk("fmt ", {1, 2}) + header("LIST", 4)),
         {"fmt  2", "LIST 4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Ref<ObjectRiff> root = parseRiff(c.file);
        ASSERT_TRUE(root);
        EXPECT_THAT(treeLines(root.get()), ElementsAreArray(c.tree));
        // The text shows declared sizes only, so an overlong view would go unseen without this
        // walk.
        checkInside(root.get(), root->getData(), c.file.size());
    }
}

TEST_F(RiffHostile, ListSizesBelowFourNeverMoveTheWalkBack)
{
    for (std::uint32_t size = 0; size < 4; ++size) {
        SCOPED_TRACE(size);
        // The type is read even when the size does not cover it, and the walk goes on right behind
        // it: with size 0 the list shows as INFO -4, and next is its sibling, not its child.
        const Bytes file =
            riff("AVI ", header("LIST", size) + Bytes{'I', 'N', 'F', 'O'} + chunk("next", {1, 2}));
        const Ref<ObjectRiff> root = parseRiff(file);
        // Widened to a signed type first: as std::uint32_t, 0 - 4 would be 4294967292.
        EXPECT_THAT(treeLines(root.get()),
                    ElementsAre("INFO " + std::to_string(std::int64_t(size) - 4), "next 2"));
    }
}

TEST_F(RiffHostile, DeepNestingStopsAtItsLimit)
{
    constexpr int kLists = 100000;
    Bytes file = header("RIFF", 0xFFFFFFF0) + Bytes{'A', 'V', 'I', ' '};
    for (int i = 0; i < kLists; ++i) {
        // A list's header and type take 12 bytes, so the sizes fall by 12 a level, from 1199996,
        // and each list encloses those after it.
        const Bytes list = header("LIST", static_cast<std::uint32_t>(12 * (kLists - i) - 4));
        file.insert(file.end(), list.begin(), list.end());
        putId(file, "deep");
    }
    const Ref<ObjectRiff> root = parseRiff(file);
    ASSERT_TRUE(root);
    // The root, 64 lists, and the plain chunk the next LIST shows as.
    EXPECT_EQ(checkInside(root.get(), root->getData(), file.size()), ParserRIFF::kMaxDepth);
}

TEST_F(RiffHostile, EveryTruncationAndRandomChangeGivesAFiniteTreeInsideTheBytes)
{
    const Bytes whole = sample();
    // Proves that the intact sample is read in full. The loops below skip null roots and could
    // otherwise pass without seeing one tree.
    ASSERT_EQ(treeLines(parseRiff(whole).get()).size(), 10u);
    for (std::size_t n = 0; n <= whole.size(); ++n) {
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
        if (const Ref<ObjectRiff> root = parseRiff(cut))
            checkInside(root.get(), root->getData(), cut.size());
    }
    // The fixed seed repeats the same changes on each run, so a failing round can be reproduced.
    std::mt19937 random(73);
    for (int round = 0; round < 3000; ++round) {
        Bytes changed = whole;
        // Indices start at 4 to keep the RIFF identifier, without which the parser gives no tree.
        // The size field behind it may change.
        for (int k = 0; k < 4; ++k)
            changed[4 + random() % (changed.size() - 4)] = static_cast<std::uint8_t>(random());
        if (const Ref<ObjectRiff> root = parseRiff(changed))
            checkInside(root.get(), root->getData(), changed.size());
    }
}

} // namespace
} // namespace olv::binformats
