// Revisions rebuilt from archives that GNU RCS makes at test time, compared with what co
// gives for them, and archives rewritten here read back by rlog and co.
#include "rcs/RcsExpand.h"
#include "rcs/RcsStorage.h"

#include "rcs/RcsClasses.h"
#include "rcs/tests/RcsPeerSupport.h"
#include "rcs/tests/RcsTestSupport.h"

#include "platform/runtime/RuntimeClasses.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"
#include "workspace/FileSetType.h"
#include "workspace/RootFileSets.h"
#include "workspace/WorkspaceClasses.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>

namespace olv::rcs {
namespace {

using namespace std::string_literals;
using testing::chainTo;
using testing::RcsWork;

// Our storage over an archive of a work folder, named by the archive's full path.
struct Opened {
    // Members are destroyed in reverse order, so archive and storage let go before the file, which
    // the storage was given as a bare pointer, and the folder.
    Ref<workspace::RootFileSet> root;
    Ref<workspace::DataFile> file;
    Ref<RevisionStorage> storage;
    Ref<DeltaArchive> archive;
};

Opened openArchive(const RcsWork& w, const std::string& name, int mode)
{
    registerRuntimeClasses();
    workspace::registerWorkspaceClasses();
    registerRcsClasses();
    Opened o;
    o.root = make<workspace::RootFileSet>(String(w.path() + "/RCS"), make<workspace::DirFileSetType>());
    o.file = make<workspace::DataFile>(String(name + ",v"));
    o.root->addDataFile(o.file);
    o.storage = openArchiveFile(String(w.archivePath(name)), o.file.get(), mode);
    o.archive = make<DeltaArchive>();
    o.storage->readArchive(o.archive.get());
    return o;
}

std::string rebuilt(Opened& o, const std::string& revision, bool expand)
{
    auto out = newByteArrayStream();
    String name;
    // $Source$ and $Header$ print the archive's path, and co prints the full one, so the expander
    // takes its name from the storage, opened under the full path.
    RcsExpand(o.storage->getArchiveName(name), o.archive.get(), false)
        .buildRevision(o.storage->getRevisionText().get(), chainTo(*o.archive, revision).get(),
                       o.archive->findDelta(String(revision)), out.get(), expand);
    return out->toString().str();
}

std::vector<std::string> revisionsOf(const DeltaArchive& archive)
{
    std::vector<std::string> numbers;
    for (const Delta* delta : collectDeltas(archive.getTree()))
        numbers.push_back(delta->toString().str());
    return numbers;
}

std::string co(const RcsWork& w, const std::string& name, const std::string& revision, bool raw)
{
    std::vector<std::string> argv{"co", "-q", "-p", "-r" + revision, "RCS/" + name + ",v"};
    // Goes in before -r, giving for example co -q -p -ko -r1.2 RCS/f.c,v. With -ko the keywords
    // stay as they were checked in; without it co follows the archive's own mode.
    if (raw)
        argv.insert(argv.begin() + 3, "-ko");
    return w.run(argv);
}

// Every revision given (all when none are) rebuilt here equals co's, raw or expanded.
void expectSameAsCo(const RcsWork& w, const std::string& name, bool raw,
                    std::vector<std::string> revisions = {})
{
    // One storage serves all the revisions, so later rebuilds also have to go back behind texts
    // already passed.
    Opened o = openArchive(w, name, kReadArchive);
    if (revisions.empty())
        revisions = revisionsOf(*o.archive);
    for (const std::string& revision : revisions)
        EXPECT_EQ(rebuilt(o, revision, !raw), co(w, name, revision, raw)) << name << " " << revision;
}

TEST(RcsRevisionPeer, BranchesSymbolsAndLocks)
{
    RcsWork w;
    testing::makeBranchyArchive(w);
    // Raw only, since the trunk texts hold $Log$, which is spelt differently here and by co (see
    // kSpellings).
    expectSameAsCo(w, "f.c", true);
}

// The revisions in the order rlog lists them, with what it says of each.
TEST(RcsRevisionPeer, LogOrderIsRlogs)
{
    RcsWork w;
    testing::makeBranchyArchive(w);
    // A second branch from the trunk's oldest delta, so that two trunk deltas sprout.
    w.write("f.c", "old branch\n");
    w.run({"ci", "-q", "-f", "-r1.1.1", "-mfrom the first", "f.c"});
    Opened o = openArchive(w, "f.c", kReadArchive);
    o.archive->updateLockedBy();
    std::vector<std::string> ours;
    for (const Delta* delta : logOrder(o.archive->getTree())) {
        std::string entry = delta->toString().str() + " " + delta->getDateString().str() + " " +
                            delta->getAuthor().str() + " " + delta->getState().str();
        ours.push_back(delta->isLocked() ? entry + " " + delta->getLockedBy().str() : entry);
    }
    const std::vector<std::string> theirs = testing::rlogRevisions(w.run({"rlog", "RCS/f.c,v"}));
    // Seven revisions come from makeBranchyArchive and one is added here. Without this check, two
    // empty lists would pass as equal.
    ASSERT_GE(theirs.size(), 8u);
    EXPECT_EQ(ours, theirs);
}

TEST(RcsRevisionPeer, CrLfNulAtSignsAndNoFinalLineEnd)
{
    RcsWork w;
    w.write("crlf.txt", "one\r\ntwo @ x\r\n");
    w.run({"ci", "-q", "-l", "-i", "-t-", "-mone", "crlf.txt"});
    w.write("crlf.txt", "one\r\nTWO\r\nthree @@\r\n");
    w.run({"ci", "-q", "-mtwo", "crlf.txt"});
    // 1.2 already follows 1.1, so checking in over a lock on 1.1 starts the branch 1.1.1. Its text
    // ends in a CR with no LF.
    w.run({"co", "-q", "-l1.1", "crlf.txt"});
    w.write("crlf.txt", "one\r\nno end\r");
    w.run({"ci", "-q", "-mbranch", "crlf.txt"});
    expectSameAsCo(w, "crlf.txt", true);

    std::string binary = "a\0b\r\nc\xff\n@@ \x01\n\r"s;
    w.write("bin.dat", binary);
    w.run({"ci", "-q", "-i", "-t-", "-mone", "bin.dat"});
    w.run({"rcs", "-q", "-kb", "bin.dat"});
    w.run({"co", "-q", "-l", "bin.dat"});
    // Byte 3 is the CR of the first CR LF (a, NUL, b, CR), so that line changes but keeps its LF.
    // The s literals keep the NULs from ending the strings.
    binary[3] = '\0';
    w.write("bin.dat", binary + "\0tail"s);
    w.run({"ci", "-q", "-mtwo", "bin.dat"});
    expectSameAsCo(w, "bin.dat", true);
    expectSameAsCo(w, "bin.dat", false);

    w.write("n.txt", "first\nno end");
    w.run({"ci", "-q", "-l", "-i", "-t-", "-mone", "n.txt"});
    w.write("n.txt", "first\nsecond\nstill no end");
    w.run({"ci", "-q", "-l", "-mtwo", "n.txt"});
    // The newest text ends in LF and the older two do not, so the script back to 1.2 must end in
    // an inserted line without one.
    w.write("n.txt", "first\nsecond\nends now\n");
    w.run({"ci", "-q", "-mthree", "n.txt"});
    expectSameAsCo(w, "n.txt", true);
}

TEST(RcsRevisionPeer, FiveHundredRevisions)
{
    RcsWork w;
    const std::string last = testing::makeLongArchive(w, "big.txt", 40, 500);
    // A fixed sample keeps co's share of the test short; every revision is still rebuilt.
    std::vector<std::string> sample;
    // Gives 1, 38, 75 and so on up to 482, which is 14 revisions; the head is added by hand
    // because 500 is not among them.
    for (int r = 1; r <= 500; r += 37)
        sample.push_back("1." + std::to_string(r));
    sample.push_back("1.500");
    expectSameAsCo(w, "big.txt", true, sample);
    Opened o = openArchive(w, "big.txt", kReadArchive);
    EXPECT_EQ(rebuilt(o, "1.500", false), last);
    for (const std::string& revision : revisionsOf(*o.archive))
        EXPECT_FALSE(rebuilt(o, revision, false).empty());
}

TEST(RcsRevisionPeer, ExpandedAsCoInEveryMode)
{
    // The modes k and v are left out because their spelling differs from co's, as kSpellings
    // shows.
    for (const char* mode : {"kv", "kvl", "o", "b"}) {
        SCOPED_TRACE(mode);
        RcsWork w;
        // Where the mode substitutes, the old value 0.0 has to be replaced, while $Unknown$ and
        // the lone $ of $5 are no keywords and stay as they are.
        w.write("k.c", "$Id$ $Header$\n$Author$ $Date$ $Locker$\n$RCSfile$ $Revision: 0.0 $\n"
                       "$Source$ $State$ $Unknown$ cost $5\n");
        w.run({"ci", "-q", "-l", "-i", "-t-", "-mone", "k.c"});
        w.run({"rcs", "-q", std::string("-k") + mode, "k.c"});
        w.write("k.c", "$Id$\n$Revision$ second\n$Locker$\n");
        w.run({"ci", "-q", "-mtwo", "k.c"});
        w.run({"co", "-q", "-l1.1", "k.c"});
        w.write("k.c", "$Header$ branch\n");
        w.run({"ci", "-q", "-mthree", "k.c"});
        // 1.2 stays locked.
        w.run({"co", "-q", "-l", "k.c"});
        expectSameAsCo(w, "k.c", false);
    }
}

// One line checked in and read back under a keyword mode, with the text RcsExpand makes of it and
// the text co prints. Both are given without the LF that closes the checked-in line, which the
// test adds.
struct Spelling {
    const char* mode;
    const char* line;
    const char* ours;
    const char* gnus;
};

// Where the expansion here is spelt otherwise than GNU's, and how.
const Spelling kSpellings[] = {
    {"k", "$Revision: 9.9 $", "$Revision:$", "$Revision$"},
    {"k", "$Author$", "$Author$", "$Author$"},
    {"v", "$Revision$", "$1.1 $", "1.1"},
    {"v", "$Author: x $", "$alice $", "alice"},
    {"kv", "$Log$", "$Log: Revision 1.1 2020/01/02 03:04:05 alice initial$",
     "$Log: s.c,v $\nRevision 1.1  2020/01/02 03:04:05  alice\ninitial\n"},
};

TEST(RcsRevisionPeer, KeywordSpellingsBesideGnus)
{
    for (const Spelling& s : kSpellings) {
        SCOPED_TRACE(std::string(s.mode) + " " + s.line);
        RcsWork w;
        w.write("s.c", std::string(s.line) + "\n");
        w.run({"ci", "-q", "-i", "-t-", "-d2020/01/02 03:04:05", "-minitial", "s.c"});
        w.run({"rcs", "-q", std::string("-k") + s.mode, "s.c"});
        Opened o = openArchive(w, "s.c", kReadArchive);
        // For $Author: x $ under v the old value goes on both sides, leaving $alice $ here and
        // alice from co. Pinning both shows when either one changes.
        EXPECT_EQ(rebuilt(o, "1.1", true), std::string(s.ours) + "\n");
        EXPECT_EQ(co(w, "s.c", "1.1", false), std::string(s.gnus) + "\n");
    }
}

TEST(RcsRevisionPeer, RewriteIsReadAsWrittenByRlogAndCo)
{
    RcsWork w;
    testing::makeBranchyArchive(w);
    const std::string before = w.archive("f.c");
    const Opened old = openArchive(w, "f.c", kReadArchive);
    std::map<std::string, std::string> texts;
    for (const std::string& revision : revisionsOf(*old.archive))
        texts[revision] = co(w, "f.c", revision, true);
    const std::string rlogBefore = w.run({"rlog", "RCS/f.c,v"});

    Opened o = openArchive(w, "f.c", kRewriteArchive);
    DeltaArchive& a = *o.archive;
    // A lock changes hands, the tip of a side branch goes, and 1.1 gets a branch.
    a.removeLock(a.findDelta("1.2.2.1"), "bob");
    a.addLock(a.findDelta("1.2.2.1"), "carol");
    a.removeDelta(a.findDelta("1.2.1.2"));
    Delta* base = a.findDelta("1.1");
    // 1.1 already has a successor on the trunk, so the new delta becomes a branch. The checks
    // below ask the delta for its number instead of assuming one.
    Delta* added = a.getTree()->newDelta(base);
    added->setAuthor("carol");
    added->setLog("a branch\nwritten here");
    o.storage->addRevision(added);
    Ref<RevisionText> rt = o.storage->getRevisionText();
    auto baseText = newByteArrayStream();
    // Built raw, because the new script will be applied to 1.1 as stored, with its keywords
    // unexpanded.
    RcsExpand().buildRevision(rt.get(), chainTo(a, "1.1").get(), base, baseText.get(), false);
    const std::string newText = "line one\nbranched from 1.1\n";
    w.write("base.txt", baseText->toString().str());
    w.write("new.txt", newText);
    const auto diff = olv::testing::runPeerRaw({"diff", "-a", "-n", "base.txt", "new.txt"}, w.path());
    // diff answers 1 for files that differ, 0 for equal ones and 2 for trouble. Its -n output has
    // the d and a commands that writeRevision takes as a script.
    ASSERT_EQ(diff.exitCode, 1) << diff.err;
    rt->writeRevision(added, testing::streamOf(diff.out).get(), true);
    // The revision text is dropped before the commit and the storage after it, so the archive is
    // finished and released before rlog and co open it.
    rt = nullptr;
    o.storage->commit();
    o.storage = nullptr;

    // rlog shows the change and nothing else: the tip's entry is gone, the new one is there,
    // every other log, date and author stays.
    const std::string rlog = w.run({"rlog", "RCS/f.c,v"});
    EXPECT_NE(rlog.find("\tcarol: 1.2.2.1\n"), std::string::npos) << rlog;
    EXPECT_EQ(rlog.find("bob: 1.2.2.1"), std::string::npos);
    EXPECT_NE(rlog.find("revision " + added->toString().str() + "\n"), std::string::npos);
    EXPECT_NE(rlog.find("a branch\nwritten here\n"), std::string::npos);
    for (const char* kept :
         {"first @ log", "third\nwith a second line", "branch @@ one", "nested", "second branch"})
        EXPECT_NE(rlog.find(kept), std::string::npos) << kept;
    EXPECT_EQ(rlog.find("branch two"), std::string::npos);
    // Shows that the search above can find this message, so that its absence there means a removed
    // entry.
    EXPECT_NE(rlogBefore.find("branch two"), std::string::npos);

    texts.erase("1.2.1.2");
    for (const auto& [revision, text] : texts)
        EXPECT_EQ(co(w, "f.c", revision, true), text) << revision;
    EXPECT_EQ(co(w, "f.c", added->toString().str(), true), newText);

    // Untouched texts are the old bytes.
    auto was = testing::readArchive(before);
    auto now = testing::readArchive(w.archive("f.c"));
    for (const auto& [revision, text] : texts)
        EXPECT_EQ(*now.file->getDeltaText(now.archive->findDelta(String(revision))),
                  *was.file->getDeltaText(was.archive->findDelta(String(revision))))
            << revision;
}

TEST(RcsRevisionPeer, DiffScriptsRebuildTheirTargets)
{
    std::mt19937 random(27);
    const std::vector<std::string> pieces = {"a", "b", "@", "\r", "\0"s, "line", " ", "@@"};
    const auto randomText = [&] {
        std::string text;
        const int lines = static_cast<int>(random() % 12);
        for (int i = 0; i < lines; ++i) {
            // n starts at 0 to 2 and runs down to 0, so a line gets one to three pieces. The last
            // line goes without its LF about half the time.
            for (int n = static_cast<int>(random() % 3); n >= 0; --n)
                text += pieces[random() % pieces.size()];
            if (i + 1 < lines || random() % 2)
                text += '\n';
        }
        return text;
    };
    olv::testing::TempDir dir;
    for (int round = 0; round < 40; ++round) {
        std::string from = randomText(), to = randomText();
        // Every third round begins the target with the first half of the source, so that the
        // script has lines to keep and is not just a full replacement.
        if (round % 3 == 0)
            to = from.substr(0, from.size() / 2) + to;
        dir.writeBytes("from", std::vector<std::uint8_t>(from.begin(), from.end()));
        dir.writeBytes("to", std::vector<std::uint8_t>(to.begin(), to.end()));
        const auto diff = olv::testing::runPeerRaw({"diff", "-a", "-n", "from", "to"}, dir.path().str());
        // 0 is allowed too: two random texts may be equal, both empty for example, and the script
        // is then empty.
        ASSERT_LT(diff.exitCode, 2) << diff.err;
        TextLines base, script, out;
        splitLines(from, base);
        splitLines(diff.out, script);
        applyEditScript(base, script, out);
        std::string applied;
        for (std::string_view line : out)
            applied.append(line);
        EXPECT_EQ(applied, to) << "round " << round;

        auto written = newByteArrayStream();
        auto writer = make<OutputLineWriter>(written.get());
        auto scriptLines = make<InputLineReader>(testing::streamOf(diff.out).get());
        auto baseLines = make<InputLineReader>(testing::streamOf(from).get());
        // The same script once more through streams, with fresh ones for script and base, must
        // give the same bytes as the version working on split lines.
        EditScriptApplier(scriptLines.get()).apply(baseLines.get(), writer.get());
        EXPECT_EQ(written->toString().str(), to) << "round " << round;
    }
}

} // namespace
} // namespace olv::rcs
