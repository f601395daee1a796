// Archives our engine writes, read by GNU RCS, and archives GNU ci makes, changed by us.
#include "rcs/DeltaArchive.h"

#include "rcs/tests/RcsDiskSupport.h"
#include "rcs/tests/RcsPeerSupport.h"

#include "testing/StreamText.h"

#include <gtest/gtest.h>

#include <random>

namespace olv::rcs {
namespace {

using testing::Disk;
using testing::kAlice;
using testing::kBob;
using testing::streamOf;
using testing::thrown;

// The engine's operations on the archive of a Disk, each committed, or rolled back when it
// throws.
class Engine {
public:
    // Keeps a reference, not a copy, so the Disk has to outlive the Engine.
    explicit Engine(const Disk& disk) : m_disk(disk) {}

    // Opens the storage and makes a fresh DeltaArchive for every call, so nothing an earlier
    // operation left in memory can hide a mistake in the file. The commit comes after op has
    // returned. The result is kept in a variable first, so op has to return a value, and one that
    // stays valid once the archive is gone.
    template <class F>
    auto run(int mode, F&& op) const
    {
        Ref<RevisionStorage> storage = m_disk.open(mode);
        auto archive = make<DeltaArchive>();
        try {
            auto result = op(*archive, storage.get());
            storage->commit();
            return result;
        } catch (...) {
            storage->rollback();
            throw;
        }
    }
    std::string initNew(const std::string& text, const std::string& log, const std::string& symbol = "") const
    {
        return run(kCreateArchive, [&](DeltaArchive& a, RevisionStorage* s) {
            return a.initNew("alice", s, "", symbol, streamOf(text).get(), log)->toString().str();
        });
    }
    // Takes the lock without fetching the text, since no output stream is passed. The result
    // becomes a bool inside the lambda because run needs a value and its archive ends with the
    // call.
    void checkOut(const std::string& user, const std::string& revision) const
    {
        run(kRewriteArchive, [&](DeltaArchive& a, RevisionStorage* s) {
            return a.checkOut(user, s, revision, nullptr) != nullptr;
        });
    }
    std::string get(const std::string& revision) const
    {
        return run(kReadArchive, [&](DeltaArchive& a, RevisionStorage* s) {
            const auto out = newByteArrayStream();
            a.get(s, revision, out.get());
            return olv::testing::readText(*out->getInputStream());
        });
    }
    // Returns the number the engine gave the new revision. An empty revision leaves it to the
    // engine to find the one the user has locked, so a checkOut by the same user has to come
    // first.
    std::string checkIn(const std::string& user, const std::string& revision, const std::string& text,
                        const std::string& log, const std::string& symbol = "") const
    {
        return run(kRewriteArchive, [&](DeltaArchive& a, RevisionStorage* s) {
            return a.checkIn(user, s, revision, symbol, streamOf(text).get(), log)->toString().str();
        });
    }

private:
    const Disk& m_disk;
};

// Runs the command in the disk's folder, which is why the tests can name the archive simply
// "f.c,v". The environment decides which user GNU RCS takes the caller for, alice unless told
// otherwise.
olv::testing::PeerResult gnu(const Disk& disk, const std::vector<std::string>& argv,
                             const olv::testing::PeerEnv& env = kAlice)
{
    return olv::testing::runPeerRaw(argv, disk.folder().str(), env);
}

std::string gnuText(const Disk& disk, const std::string& revision)
{
    // With -p the text goes to standard output and no work file is touched; -ko keeps keywords as
    // they are stored, so the bytes can be compared exactly. A failed co is reported with its
    // error text, and the caller still gets whatever was printed.
    const auto result = gnu(disk, {"co", "-q", "-p", "-ko", "-r" + revision, "f.c,v"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result.out;
}

TEST(RcsCheckInPeer, GnuReadsOurArchives)
{
    Disk disk(nullptr);
    const Engine engine(disk);
    // The texts carry what an archive can easily damage: at signs, which RCS doubles inside its
    // strings, CR LF line ends, a missing final line end and a NUL. The NUL text needs an explicit
    // length, as a plain literal would end at the zero byte.
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"1.1", "line one\r\nat @ sign\r\n"},
        {"1.2", "line one\r\nat @ sign\r\nmore\n"},
        {"1.3", "line one\r\nat @@ sign\r\nno end"},
        {"1.2.1.1", std::string("line one\r\nnul \0 byte\n", 22)},
    };
    EXPECT_EQ(engine.initNew(texts[0].second, "first @ log", "START"), "1.1");
    engine.checkOut("alice", "");
    EXPECT_EQ(engine.checkIn("alice", "", texts[1].second, "second\nof two lines"), "1.2");
    engine.checkOut("alice", "");
    EXPECT_EQ(engine.checkIn("alice", "", texts[2].second, "third", "REL"), "1.3");
    engine.checkOut("alice", "1.2");
    EXPECT_EQ(engine.checkIn("alice", "1.2", texts[3].second, "branch"), "1.2.1.1");
    // Leaves a lock in the archive, so that rlog below has one to list.
    engine.checkOut("bob", "1.3");

    for (const auto& [revision, text] : texts)
        EXPECT_EQ(gnuText(disk, revision), text) << revision;

    const auto log = gnu(disk, {"rlog", "f.c,v"});
    ASSERT_EQ(log.exitCode, 0) << log.err;
    // The count "+2 -2" for 1.3 follows from the texts: against 1.2 the at-sign line and the last
    // line are replaced and "line one" stays, so two lines go and two come.
    for (const char* expected :
         {"head: 1.3\n", "locks: strict\n\tbob: 1.3\n", "symbolic names:\n\tREL: 1.3\n\tSTART: 1.1\n",
          "total revisions: 4;", "revision 1.3\tlocked by: bob;\n",
          "author: alice;  state: Exp;  lines: +2 -2\nthird\n", "branches:  1.2.1;\nsecond\nof two lines\n",
          "revision 1.2.1.1\n", "branch\n", "first @ log\n"})
        EXPECT_NE(log.out.find(expected), std::string::npos) << expected << "\n" << log.out;

    // rcsdiff shows what diff shows of the two texts.
    olv::testing::TempDir texts2;
    // The numbers index texts, so the pairs are 1.1 with 1.2, 1.2 with 1.3, and 1.1 with 1.3, a
    // step over two revisions.
    for (const auto& [a, b] : {std::pair{0, 1}, {1, 2}, {0, 2}}) {
        texts2.write("a", texts[a].second);
        texts2.write("b", texts[b].second);
        const auto expected = olv::testing::runPeerRaw({"diff", "a", "b"}, texts2.path().str());
        const auto shown =
            gnu(disk, {"rcsdiff", "-q", "-ko", "-r" + texts[a].first, "-r" + texts[b].first, "f.c,v"});
        // diff and rcsdiff exit with 1 when the texts differ, so 1 is the success value here; 0
        // would mean no difference was seen.
        EXPECT_EQ(shown.exitCode, 1) << shown.err;
        EXPECT_EQ(shown.out, expected.out) << texts[a].first << " " << texts[b].first;
    }
}

TEST(RcsCheckInPeer, WeChangeGnuArchivesAndLocksHoldBothWays)
{
    Disk disk(nullptr);
    const Engine engine(disk);
    const std::string t1 = "first\r\nat @ sign\n", t2 = std::string("second\0\r\nat @ sign\n", 20),
                      t3 = "third\nno end";
    disk.writeWork("f.c", t1);
    // ci without -l or -u removes the work file and leaves no lock. Hence the co -l before the
    // next ci, and the work file written anew each time.
    ASSERT_EQ(gnu(disk, {"ci", "-q", "-i", "-t-made by ci", "-mfirst", "f.c"}).exitCode, 0);
    ASSERT_EQ(gnu(disk, {"co", "-q", "-l", "f.c"}).exitCode, 0);
    disk.writeWork("f.c", t2);
    ASSERT_EQ(gnu(disk, {"ci", "-q", "-msecond", "f.c"}).exitCode, 0);
    // Taken after the second ci has released its lock, so no "locked by" note gets into the
    // entries compared later.
    const std::string before = gnu(disk, {"rlog", "f.c,v"}).out;

    engine.checkOut("alice", "");
    EXPECT_EQ(engine.checkIn("alice", "", t3, "third by us"), "1.3");
    EXPECT_EQ(gnuText(disk, "1.1"), t1);
    EXPECT_EQ(gnuText(disk, "1.2"), t2);
    EXPECT_EQ(gnuText(disk, "1.3"), t3);
    const auto after = gnu(disk, {"rlog", "f.c,v"});
    // Runs from the entry of 1.2 to the end of the listing. The header is left out because the
    // head and the revision count change with 1.3, whose own entry comes before this part.
    ASSERT_EQ(after.exitCode, 0) << after.err;
    // The older revisions' entries are as GNU wrote them.
    const std::string older = before.substr(before.find("----------------------------\nrevision 1.2"));
    EXPECT_NE(after.out.find(older), std::string::npos) << after.out;
    EXPECT_NE(after.out.find("third by us\n"), std::string::npos);

    // bob locks through GNU: we refuse alice.
    ASSERT_EQ(gnu(disk, {"co", "-q", "-l", "f.c"}, kBob).exitCode, 0);
    EXPECT_EQ(thrown<ERcsArchive>([&] { engine.checkOut("alice", ""); }).getMessage(),
              "File already checked out by bob");
    // alice holds no lock at this point and names no revision, which is the case for code 5.
    EXPECT_EQ(thrown<ERcsArchive>([&] { engine.checkIn("alice", "", "x\n", ""); }).getErrorCode(), 5);
    // alice locks through us: GNU refuses bob.
    engine.checkOut("alice", "1.1");
    // The f.c from bob's earlier co -l is still there and writable. With -f co may replace it, so
    // the lock is what is left to refuse him.
    const auto refused = gnu(disk, {"co", "-q", "-f", "-l1.1", "f.c"}, kBob);
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_NE(refused.err.find("locked by alice"), std::string::npos) << refused.err;
    // And GNU's ci honours our lock for alice.
    disk.writeWork("f.c", "branch by ci\n");
    // No revision is named, so ci takes the one alice has locked, 1.1. That has the successor 1.2,
    // and the new text becomes 1.1.1.1.
    const auto ci = gnu(disk, {"ci", "-q", "-f", "-mbranch", "f.c"});
    ASSERT_EQ(ci.exitCode, 0) << ci.err;
    EXPECT_EQ(gnuText(disk, "1.1.1.1"), "branch by ci\n");
}

TEST(RcsCheckInPeer, RandomEditsComeBackExact)
{
    Disk disk(nullptr);
    const Engine engine(disk);
    // A fixed seed makes the same edits on every run, so a failure can be repeated.
    std::mt19937 random(27028);
    const std::vector<std::string> pieces = {"alpha", "@",           "@@ beta", std::string(1, '\0'),
                                             "\r",    "gamma delta", ""};
    std::vector<std::string> lines;
    // Draws a random number for each non-empty text, so two calls on the same lines may differ in
    // the final line end.
    const auto text = [&] {
        std::string out;
        for (const std::string& line : lines)
            out += line + "\n";
        // Now and then without its final line end.
        if (!out.empty() && random() % 5 == 0)
            out.pop_back();
        return out;
    };
    // stored[i] is the text of revision 1.(i+1); the final loop relies on this order.
    std::vector<std::string> stored;
    for (int i = 0; i < 8; ++i)
        lines.push_back(pieces[random() % pieces.size()] + std::to_string(i));
    stored.push_back(text());
    engine.initNew(stored.back(), "r1");
    for (int n = 2; n <= 200; ++n) {
        std::string next;
        // Repeats until the text differs from the last one, because the engine refuses an
        // unchanged text. The lines are not set back between tries, so edits add up.
        do {
            // May equal lines.size(), which means appending for an insertion. Deleting and
            // changing skip that value, and the round may then leave the text as it was.
            const std::size_t at = lines.empty() ? 0 : random() % (lines.size() + 1);
            switch (random() % 3) {
            case 0:
                if (at < lines.size())
                    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
                break;
            case 1:
                if (at < lines.size())
                    lines[at] += pieces[random() % pieces.size()];
                break;
            default:
                lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at),
                             pieces[random() % pieces.size()] + std::to_string(n));
            }
            next = text();
        } while (next == stored.back());
        // Each check-in gives up the lock, so the head is locked again before the next one.
        engine.checkOut("alice", "");
        ASSERT_EQ(engine.checkIn("alice", "", next, std::string("r").append(std::to_string(n))),
                  std::string("1.").append(std::to_string(n)));
        stored.push_back(next);
    }
    // Every revision through the engine; through GNU co a fixed sample, since each co run is a
    // process of its own.
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const std::string revision = "1." + std::to_string(i + 1);
        ASSERT_EQ(engine.get(revision), stored[i]) << revision;
        // Of the 200 revisions this picks 30: indexes 0, 7 and so on to 196, which are 1.1, 1.8 up
        // to 1.197, and the last, 1.200.
        if (i % 7 == 0 || i + 1 == stored.size()) {
            ASSERT_EQ(gnuText(disk, revision), stored[i]) << revision;
        }
    }
}

} // namespace
} // namespace olv::rcs
