// The directory: entry allocation, the name rule and order, and the tree operations with
// their failures.
#include "archives/StgLayout.h"
#include "archives/tests/StgTestFiles.h"

#include <gtest/gtest.h>

namespace olv::archives {
namespace {

using namespace stg;

class StgDirectoryTest : public testing::NewStgFileTest {
protected:
    StgDirectoryTest() : NewStgFileTest(true) {}
    // Names of the root's children in tree order.
    std::vector<String> childNames(int parent = 0)
    {
        // The walk follows the sibling links in order, so the result shows the sort order as
        // stored and not the order of creation. The parent is an entry number, with 0 for the
        // root.
        std::vector<String> names;
        for (int entry : m_stg->flattenEntryTree(parent))
            names.push_back(m_stg->getEntryName(entry));
        return names;
    }
    // Returns the message, so that one comparison checks both that the call failed and why. A call
    // that succeeds gives "no exception", which then shows up in the failure output.
    std::string exceptionOf(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const Exception& e) {
            return e.getMessage().str();
        }
        return "no exception";
    }
    // Opens the same file again, which drops what the engine kept in memory and makes it read the
    // directory from the file.
    void reopen() { reopenStg(true); }
};

TEST_F(StgDirectoryTest, ShorterNamesSortFirstThenWithoutCase)
{
    for (const char* name : {"ab", "b", "AA"})
        m_stg->createStream(name, 0, 0);
    // "b" comes first for its length alone; "AA" and "ab" are equally long and are then ordered by
    // their letters.
    EXPECT_EQ(childNames(), (std::vector<String>{"b", "AA", "ab"}));
    EXPECT_EQ(m_stg->findChild(0, "aB"), m_stg->findChild(0, "ab"));
    EXPECT_EQ(m_stg->findChild(0, "B"), m_stg->findChild(0, "b"));
    EXPECT_EQ(m_stg->findChild(0, "c"), -1);
}

// Names are given in UTF-8, while the limit counts UTF-16 units. The error is compared as a whole,
// not as a part.
struct NameCase {
    const char* label;
    std::string name;
    const char* error; // null: accepted
};

// The limit is 31 units: with the terminator they take 2 * 31 + 2 = 64 bytes.
const NameCase kNameCases[] = {
    {"ThirtyOneCharacters", std::string(31, 'n'), nullptr},
    {"ThirtyTwoCharacters", std::string(32, 'n'), "Name too long"},
    {"ThirtyOneNonAscii",
     [] {
         std::string s;
         // Gives 62 bytes of UTF-8 but 31 units, so a limit that counted bytes would wrongly
         // refuse it.
         for (int i = 0; i < 31; ++i)
             s += "\xC3\xA9"; // é: one unit, two bytes of UTF-8
         return s;
     }(),
     nullptr},
    {"SurrogatePairsCountTwice",
     [] {
         std::string s;
         // Gives 16 characters but 32 units, one more than fits, so a limit that counted
         // characters would wrongly accept it.
         for (int i = 0; i < 16; ++i)
             s += "\xF0\x9F\x98\x80"; // one character beyond U+FFFF: two units
         return s;
     }(),
     "Name too long"},
    {"SameNameOtherCase", "DATA", "File already exists."},
    {"SameName", "Data", "File already exists."},
};

class StgNameRule : public StgDirectoryTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(StgNameRule, CreateAcceptsOrRefuses)
{
    m_stg->createStream("Data", 0, 0);
    // The number the next new entry will get; the refused create below must not use it up.
    const int before = m_stg->getEntryCount();
    const NameCase& c = GetParam();
    if (!c.error) {
        const int entry = m_stg->createStream(c.name, 0, 0);
        EXPECT_EQ(m_stg->getEntryName(entry).str(), c.name);
        const int units = static_cast<int>(UnicodeString::fromUtf8(String(c.name)).length());
        // The length is a 16-bit field, but getEntryInt reads 32 bits, so the bytes of the fields
        // after it are masked off.
        EXPECT_EQ(m_stg->getEntryInt(entry, kNameLength) & 0xFFFF, 2 * units + 2);
        EXPECT_EQ(units, 31);
        return;
    }
    EXPECT_EQ(exceptionOf([&] { m_stg->createStream(c.name, 0, 0); }), c.error);
    // The failed create gave its entry back: the next one takes it.
    EXPECT_EQ(m_stg->createStream("Next", 0, 0), before);
    EXPECT_EQ(childNames(), (std::vector<String>{"Data", "Next"}));
    // Renaming must check the new name before it unlinks the entry, or a refused rename would lose
    // "Next" from the tree.
    EXPECT_EQ(exceptionOf([&] { m_stg->renameEntry(m_stg->findChild(0, "Next"), c.name, 0); }), c.error);
    EXPECT_EQ(childNames(), (std::vector<String>{"Data", "Next"}));
}

INSTANTIATE_TEST_SUITE_P(Names, StgNameRule, ::testing::ValuesIn(kNameCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(StgDirectoryTest, UnlinkFailuresLeaveTheTreeAsItWas)
{
    const int a = m_stg->createStream("a", 0, 0);
    const int sub = m_stg->createStorage("sub", 0);
    const int inner = m_stg->createStream("inner", sub, 0);
    // An entry that is not in the tree it is removed from.
    EXPECT_EQ(exceptionOf([&] { m_stg->removeEntry(inner, 0); }), "Node not found");
    EXPECT_EQ(exceptionOf([&] { m_stg->removeEntry(a, sub); }), "Node not found");
    // Two siblings with equal names, written behind the engine's back.
    const int b = m_stg->createStream("b", 0, 0);
    std::uint8_t* entry = m_stg->writableBytesAt(m_stg->getDirectory()->getEntry(b), stg::kEntrySize);
    // Changes the low byte of the first UTF-16 unit, turning "b" into "A", which equals its
    // sibling "a" when case is ignored. The links stay as they were.
    entry[0] = 'A';
    // The search for the entry by name meets another entry with an equal name, so the position is
    // in doubt and nothing is unlinked.
    EXPECT_EQ(exceptionOf([&] { m_stg->removeEntry(b, 0); }), "Duplicate nodes");
    EXPECT_EQ(m_stg->flattenEntryTree(0), (std::vector<int>{a, b, sub}));
}

TEST_F(StgDirectoryTest, RemovingANodeWithTwoSubtreesHangsTheRightOneBelowTheLeft)
{
    // Names of one length, so that the tree follows the letters: d with b (a, c) and f (e, g).
    for (const char* name : {"d", "b", "f", "a", "c", "e", "g"})
        m_stg->createStream(name, 0, 0);
    const int d = m_stg->findChild(0, "d");
    // Entries are hung in without rebalancing, so the first name created stays at the top. The
    // checks below rely on this shape.
    ASSERT_EQ(m_stg->getEntryInt(0, kChild), d);
    m_stg->removeEntry(d, 0);
    const int b = m_stg->findChild(0, "b");
    const int c = m_stg->findChild(0, "c");
    EXPECT_EQ(m_stg->getEntryInt(0, kChild), b);
    // b takes d's place, and f goes below c, the last node of the left subtree. All names under f
    // sort after c, so the order holds without moving other nodes.
    EXPECT_EQ(m_stg->getEntryInt(c, kRightSibling), m_stg->findChild(0, "f"));
    EXPECT_EQ(childNames(), (std::vector<String>{"a", "b", "c", "e", "f", "g"}));
    // The removed entry is marked unused by a name length of 0, and its start no longer refers to
    // a sector.
    EXPECT_EQ(m_stg->getEntryInt(d, kNameLength) & 0xFFFF, 0);
    EXPECT_EQ(m_stg->getEntryInt(d, kSectorStart), kFree);
}

TEST_F(StgDirectoryTest, RenamingMovesTheEntryInItsTree)
{
    for (const char* name : {"m", "c", "x"})
        m_stg->createStream(name, 0, 0);
    const int c = m_stg->findChild(0, "c");
    // The new name sorts after "x", so the entry must be unlinked and hung in again. Its number
    // stays the same, and so does the stream reached through it.
    m_stg->renameEntry(c, "z", 0);
    EXPECT_EQ(childNames(), (std::vector<String>{"m", "x", "z"}));
    EXPECT_EQ(m_stg->getStream(c)->getName(), "z");
    // Changing only the case must not be refused as a clash with the entry's own old name.
    m_stg->renameEntry(c, "Z", 0);
    EXPECT_EQ(m_stg->findChild(0, "z"), c);
    EXPECT_EQ(m_stg->getEntryName(c), "Z");
    // Thirteen characters sort last although the name begins with "a", because length is compared
    // before letters.
    m_stg->renameEntry(c, "a longer name", 0);
    EXPECT_EQ(childNames(), (std::vector<String>{"m", "x", "a longer name"}));
}

TEST_F(StgDirectoryTest, RemovedEntryIsReusedAfterReopening)
{
    std::vector<int> entries;
    for (const char* name : {"one", "two", "three", "four", "five", "six", "seven"})
        entries.push_back(m_stg->createStream(name, 0, 0));
    EXPECT_EQ(entries, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    // The root and seven streams are eight entries of 128 bytes, which fill two sectors exactly.
    EXPECT_EQ(m_stg->getDirectory()->getLength(), 2);
    m_stg->removeEntry(4, 0);
    // Until the file is opened again the removed entry stays taken.
    EXPECT_EQ(m_stg->createStream("eight", 0, 0), 8);
    m_stg->removeEntry(8, 0);
    reopen();
    // Entries 4 and 8 are both free by now, and the lower one is taken.
    EXPECT_EQ(m_stg->createStream("nine", 0, 0), 4);
    // Entries behind the reused place must keep their numbers and names.
    EXPECT_EQ(m_stg->getEntryName(5), "five");
    EXPECT_EQ(m_stg->getEntryName(6), "six");
    EXPECT_EQ(m_stg->getEntryName(7), "seven");
}

TEST_F(StgDirectoryTest, FifthEntryAddsAClearedDirectorySector)
{
    // Dirty the sector the directory will get next, as a freed stream sector would be.
    const std::int32_t next = m_stg->getFat()->allocate(-1);
    std::uint8_t* p = m_stg->writableBytesAt(m_stg->sectorOffset(next), 512);
    std::fill(p, p + 512, 0x5A);
    // The sector freed last is handed out first, so the directory's next sector will be this one,
    // still full of 0x5A.
    m_stg->getFat()->freeUnits({next}, 0);
    for (const char* name : {"a", "b", "c"})
        m_stg->createStream(name, 0, 0);
    // The root and three streams fill the first sector; the empty streams take no sector of their
    // own.
    EXPECT_EQ(m_stg->getDirectory()->getLength(), 1);
    EXPECT_EQ(m_stg->createStream("d", 0, 0), 4);
    ASSERT_EQ(m_stg->getDirectory()->getLength(), 2);
    EXPECT_EQ(m_stg->getDirectory()->getUnits()[1], next);
    // Slot 0 holds the new entry "d". The other three must be all zero, since leftover 0x5A bytes
    // would look like a name length and links when the directory is read again.
    for (int slot = 1; slot < 4; ++slot) {
        const std::uint8_t* e = m_stg->bytesAt(m_stg->sectorOffset(next) + 128 * slot, 128, "test");
        EXPECT_TRUE(std::all_of(e, e + 128, [](std::uint8_t b) { return b == 0; }));
    }
    reopen();
    // The unused slots of the second sector are not counted: the root and four streams make five.
    EXPECT_EQ(m_stg->getEntryCount(), 5);
    EXPECT_EQ(childNames(), (std::vector<String>{"a", "b", "c", "d"}));
}

TEST_F(StgDirectoryTest, MovingAnEntryChecksTheTargetFirst)
{
    const int a = m_stg->createStream("a", 0, 0);
    const int sub = m_stg->createStorage("sub", 0);
    m_stg->createStream("A", sub, 0);
    // "A" in the target clashes with "a". The check comes before the entry is unlinked, so after
    // the failure it is still found under the root.
    EXPECT_EQ(exceptionOf([&] { m_stg->moveEntry(a, 0, sub); }), "File already exists.");
    EXPECT_EQ(m_stg->findChild(0, "a"), a);
    const int b = m_stg->createStream("b", 0, 0);
    m_stg->moveEntry(b, 0, sub);
    EXPECT_EQ(childNames(sub), (std::vector<String>{"A", "b"}));
    EXPECT_EQ(childNames(0), (std::vector<String>{"a", "sub"}));
    // Being below holds at any depth: b is under the root by way of sub.
    EXPECT_TRUE(m_stg->isBelow(b, 0));
    EXPECT_TRUE(m_stg->isBelow(b, sub));
    EXPECT_FALSE(m_stg->isBelow(a, sub));
}

} // namespace
} // namespace olv::archives
