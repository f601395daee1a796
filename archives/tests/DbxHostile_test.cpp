// Damaged and hostile mailboxes: loops in the index trees and block chains, links outside
// the file, counts that do not fit. Every reader answers with what it can read and a log
// line or an error line for the rest, never a read outside the bytes, a crash or a hang
// (run under the asan preset).
#include "archives/tests/DbxTestSupport.h"
#include "testing/TruncationCuts.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <random>

namespace olv::archives {
namespace {

using namespace testing;
using ::testing::Contains;
using ::testing::HasSubstr;

class DbxHostile : public ArchivesTest {
protected:
    LogCapture log;
};

void showAll(Object* node, int depth = 0)
{
    ASSERT_LT(depth, 400);
    if (auto* collection = dynamic_cast<ObjectCollection*>(node); collection && collection->hasProperties())
        collection->getProperties();
    if (auto* vector = dynamic_cast<VectorObject*>(node))
        for (int i = 0; i < vector->size(); ++i)
            showAll(vector->get(i), depth + 1);
}

// Parses, reads every message and shows every node; answers the message count (-1: none).
int readEverything(const DbxFileBytes& bytes)
{
    int count = -1;
    if (Ref<ObjectDbx> mailbox = parseDbx(bytes)) {
        count = mailbox->getRootFileSet()->getFileCount();
        for (int i = 0; i < count; ++i) {
            workspace::DataFile* file = mailbox->getRootFileSet()->getFile(i);
            file->exists();
            file->getSize();
            readAll(*file->openInputStream());
        }
    }
    if (Ref<ObjectByteArray> root = viewDbx(bytes))
        showAll(root.get());
    return count;
}

std::vector<std::string> viewLines(const DbxFileBytes& bytes)
{
    std::vector<std::string> lines;
    linesBelow(viewDbx(bytes).get(), lines);
    return lines;
}

DbxSpec smallSpec()
{
    DbxSpec spec = dbxSampleSpec(4, 2);
    spec.fanout = 1;
    spec.messages[1].text = dbxSampleMessage(1, 12);
    return spec;
}

// Which cuts of the file the truncation test reads: all but those in the middle of a stretch of
// zeros (the header's and the file information's unused space, the tails of index nodes and of
// message blocks), away from the bounds the reader reads to there (the header's tree roots end
// at 240, its record at 640, the file information starts at kHeader). A one-off check found that
// each cut left out reads as the kept cut before it: the same messages, view lines and log lines
// but for the length they name. The first and last three cuts of each stretch stay.
std::vector<bool> cutsToRead(const DbxFileBytes& whole)
{
    const std::size_t bounds[] = {240, 640, dbxfixture::kHeader};
    return olv::testing::cutsOutsideZeroStretches(whole, [&](std::size_t n) {
        return std::any_of(std::begin(bounds), std::end(bounds),
                           [n](std::size_t b) { return n + 3 >= b && n <= b + 3; });
    });
}

TEST_F(DbxHostile, EveryTruncationReadsWithoutFault)
{
    const DbxFileBytes whole = writeDbxFixture(smallSpec()).bytes;
    const std::vector<bool> read = cutsToRead(whole);
    for (std::size_t size = 0; size < whole.size(); ++size) {
        if (!read[size])
            continue;
        const DbxFileBytes cut(whole.begin(), whole.begin() + static_cast<long>(size));
        const int count = readEverything(cut);
        EXPECT_LE(count, 4);
    }
}

TEST_F(DbxHostile, RandomChangesReadWithoutFault)
{
    const DbxFixture fixture = writeDbxFixture(smallSpec());
    std::mt19937 random(76);
    const auto structures = static_cast<std::uint32_t>(dbxfixture::kHeader + dbxfixture::kFileInfo);
    for (int round = 0; round < 3000; ++round) {
        DbxFileBytes bytes = fixture.bytes;
        const int changes = 1 + static_cast<int>(random() % 8);
        for (int c = 0; c < changes; ++c) {
            // Mostly the trees, records and blocks; now and then the header's offsets and counts.
            const std::uint32_t at =
                random() % 4 == 0 ? 196 + random() % 48 : structures + random() % (bytes.size() - structures);
            bytes[at] = static_cast<std::uint8_t>(random() % 3 == 0 ? 0xFF : random());
        }
        readEverything(bytes);
    }
}

TEST_F(DbxHostile, ATreeRootPastTheEndIsLogged)
{
    DbxFixture fixture = writeDbxFixture(smallSpec());
    dbxfixture::put32(fixture.bytes, 228, 0xFFFFFFF0);
    EXPECT_EQ(readEverything(fixture.bytes), 0);
    EXPECT_THAT(log.lines, Contains(HasSubstr("index node at 0xfffffff0 lies outside the file")));
    EXPECT_THAT(viewLines(fixture.bytes), Contains(HasSubstr("lies outside the file")));
}

// Loops in a tree: a node linking itself, two nodes linking each other. Each node is read
// once; the messages already met stay.
TEST_F(DbxHostile, LoopsInATreeEnd)
{
    const DbxFixture sound = writeDbxFixture(smallSpec());
    ASSERT_GE(sound.nodes.size(), 2u);
    const std::uint32_t root = sound.roots[0];
    const std::uint32_t child = sound.nodes[1];
    struct Case {
        const char* name;
        std::uint32_t at;
        std::uint32_t link;
    };
    for (const Case& c : {Case{"the root's child is itself", root + 8, root},
                          Case{"an entry's child is the root", root + 24 + 4, root},
                          Case{"the child links back to the root", child + 8, root}}) {
        SCOPED_TRACE(c.name);
        log.lines.clear();
        DbxFileBytes bytes = sound.bytes;
        dbxfixture::put32(bytes, c.at, c.link);
        const int count = readEverything(bytes);
        EXPECT_GE(count, 1);
        EXPECT_LE(count, 4);
        EXPECT_THAT(log.lines, Contains(HasSubstr("is linked a second time")));
        EXPECT_THAT(viewLines(bytes), Contains(HasSubstr("is linked a second time")));
    }
}

TEST_F(DbxHostile, ADeepTreeStopsAtSixtyFourLevels)
{
    DbxSpec spec = dbxSampleSpec(80);
    spec.fanout = 1;
    DbxFixture fixture = writeDbxFixture(spec);
    // A chain of nodes, each the child of the one before it.
    for (std::size_t i = 0; i + 1 < fixture.nodes.size(); ++i) {
        const std::uint32_t node = fixture.nodes[i];
        dbxfixture::put32(fixture.bytes, node + 8, fixture.nodes[i + 1]);
        dbxfixture::put32(fixture.bytes, node + 24 + 4, 0);
    }
    const int count = readEverything(fixture.bytes);
    EXPECT_EQ(count, 65);
    EXPECT_THAT(log.lines, Contains(HasSubstr("lies deeper than 64 levels")));
}

TEST_F(DbxHostile, CountsThatDoNotFitTheirRecordAreBounded)
{
    DbxFixture fixture = writeDbxFixture(smallSpec());
    // 255 entries in a 12-byte record: its body length says nothing follows.
    dbxfixture::put32(fixture.bytes, fixture.infos[0] + 4, 0);
    fixture.bytes[fixture.infos[0] + 10] = 255;
    // A node claiming 255 entries holds 51 at most.
    fixture.bytes[fixture.roots[0] + 17] = 255;
    EXPECT_GE(readEverything(fixture.bytes), 4);
    EXPECT_THAT(log.lines, Contains(HasSubstr("255 entries do not fit its length")));
}

TEST_F(DbxHostile, BlockChainsThatLoopOrLeaveTheFileStop)
{
    const DbxSpec spec = smallSpec();
    const DbxFixture sound = writeDbxFixture(spec);
    const std::vector<std::uint32_t>& blocks = sound.blocks[1];
    ASSERT_GE(blocks.size(), 2u);
    struct Case {
        const char* name;
        std::uint32_t at;
        std::uint32_t value;
        const char* logged;
        std::size_t kept; // text bytes still read
    };
    for (const Case& c : {
             Case{"the last block links the first", blocks.back() + 12, blocks[0], "is met twice",
                  std::string::npos},
             Case{"a block links itself", blocks[0] + 12, blocks[0], "is met twice", 512},
             Case{"a link past the end", blocks[0] + 12, 0x7FFFFFF0, "lies outside the file", 512},
             Case{"a text longer than the file", blocks[0] + 8, 0xFFFFFF00, "runs past the end", 0},
             Case{"a wrong marker", blocks[1], 7, "has a wrong marker", 512},
         }) {
        SCOPED_TRACE(c.name);
        log.lines.clear();
        DbxFileBytes bytes = sound.bytes;
        dbxfixture::put32(bytes, c.at, c.value);
        Ref<ObjectDbx> mailbox = parseDbx(bytes);
        EXPECT_EQ(readMessage(messageFile(*mailbox, 1)), spec.messages[1].text.substr(0, c.kept));
        EXPECT_THAT(log.lines, Contains(HasSubstr(c.logged)));
        EXPECT_THAT(viewLines(bytes), Contains(HasSubstr(c.logged)));
        readEverything(bytes);
    }
}

} // namespace
} // namespace olv::archives
