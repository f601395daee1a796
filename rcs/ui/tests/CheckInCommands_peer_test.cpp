// Check-in, check-out, get and undo run through the link and folder commands in a work folder
// whose RCS/ archives GNU RCS reads after every step, and GNU's own ci and co between ours.
#include "rcs/WorkFileCommands.h"
#include "rcs/tests/RcsPeerSupport.h"
#include "rcs/ui/tests/WorkFolderSupport.h"

#include "platform/ui/MessageBox.h"
#include "testing/Peer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace olv::rcs {
namespace {

using testing::Fill;
using ::testing::HasSubstr;
using ::testing::Not;
using CheckInCommandsPeer = testing::WorkFolderFixture;

// One file goes through its whole life here, and each step needs the one before: revision 1.1 from
// the first check-in is what the later diff, the second check-in and the branch all refer to. Our
// commands change the archive; GNU's tools then read it independently.
TEST_F(CheckInCommandsPeer, EveryStepReadsBackInGnuRcs)
{
    const std::string user = systemUserName().str();
    write("a.c", "one\ntwo\n");
    SourceFile* a = open("a.c");
    ASSERT_TRUE(a);
    // State 1 means the command may run. State 3, expected below once the file is archived but not
    // locked, means it may not.
    EXPECT_EQ(linkCommandState(a, kCmdCheckIn), 1) << "a new file may be checked in";
    run(a, kCmdCheckIn, checkIn("first text"));
    std::string log = gnu({"rlog", "a.c"});
    EXPECT_THAT(log, HasSubstr("revision 1.1\n"));
    EXPECT_THAT(log, HasSubstr("first text"));
    EXPECT_THAT(log, HasSubstr("locks: strict\n"));
    EXPECT_EQ(gnu({"co", "-q", "-p", "-r1.1", "a.c"}), "one\ntwo\n");
    EXPECT_FALSE(writable("a.c"));
    EXPECT_EQ(linkCommandState(a, kCmdCheckIn), 3) << "not locked";

    run(a, kCmdCheckOut);
    // With -h rlog prints only the header, where a lock appears as the user name and revision. The
    // same search under Not() further down shows that the second check-in gave the lock up.
    EXPECT_THAT(gnu({"rlog", "-h", "a.c"}), HasSubstr(user + ": 1.1"));
    EXPECT_TRUE(writable("a.c"));
    EXPECT_EQ(a->getStatus(), SourceFile::kUpToDate);
    EXPECT_TRUE(a->isLocked());

    write("a.c", "one\n2\ntwo\n");
    // The work file now differs from 1.1 while the user holds the lock, and this status word
    // stands for both facts together.
    EXPECT_EQ(WorkFileCommands().synchronize(a), SourceFile::kDiffLocked);
    // View Diff shows what rcsdiff -n shows.
    const Ref<InputStream> diff = a->openDiff();
    ASSERT_TRUE(diff);
    const std::vector<std::uint8_t> script = readAll(*diff);
    // rcsdiff exits with 1 when it finds differences, so a nonzero exit is normal here and only
    // the output is compared.
    const auto rcsdiff = olv::testing::runPeerRaw({"rcsdiff", "-q", "-n", "a.c"}, w(), m_env);
    EXPECT_EQ(std::string(script.begin(), script.end()), rcsdiff.out);

    // The arguments are the comment, a label and an explicit number. The number makes the trunk
    // jump from 1.1 to 2.1 instead of going on to 1.2.
    run(a, kCmdCheckIn, checkIn("second text", "REL_2", "2.1"));
    log = gnu({"rlog", "a.c"});
    EXPECT_THAT(log, HasSubstr("revision 2.1\n"));
    EXPECT_THAT(log, HasSubstr("REL_2: 2.1"));
    EXPECT_THAT(log, HasSubstr("second text"));
    EXPECT_THAT(gnu({"rlog", "-h", "a.c"}), Not(HasSubstr(user + ": ")));
    EXPECT_EQ(gnu({"co", "-q", "-p", "-rREL_2", "a.c"}), "one\n2\ntwo\n");
    // RCS keeps the newest trunk revision in full and older ones as reverse deltas, so reading 1.1
    // tests the delta that our check-in wrote.
    EXPECT_EQ(gnu({"co", "-q", "-p", "-r1.1", "a.c"}), "one\ntwo\n");
    EXPECT_EQ(olv::testing::runPeerRaw({"rcsdiff", "-q", "-n", "-r1.1", "-r2.1", "a.c"}, w(), m_env).out,
              "a1 1\n2\n");

    // A branch from 1.1: check out the old revision, check in there.
    run(a, kCmdCheckOut, revision("1.1", 1));
    EXPECT_EQ(read("a.c"), "one\ntwo\n");
    write("a.c", "one\ntwo\nbranch\n");
    run(a, kCmdCheckIn, checkIn("on the branch"));
    log = gnu({"rlog", "a.c"});
    // 1.1 already has 2.1 as its successor on the trunk, so the new revision opens branch 1.1.1
    // and becomes its first, 1.1.1.1.
    EXPECT_THAT(log, HasSubstr("revision 1.1.1.1\n"));
    EXPECT_EQ(gnu({"co", "-q", "-p", "-r1.1.1.1", "a.c"}), "one\ntwo\nbranch\n");
    EXPECT_TRUE(boxes.empty()) << ::testing::PrintToString(boxes);
}

TEST_F(CheckInCommandsPeer, UndoCheckOutWithEachLocalCopyChoice)
{
    const std::string user = systemUserName().str();
    write("u.c", "kept\n");
    gnu({"ci", "-q", "-u", "-t-u", "-mfirst", "u.c"});
    SourceFile* u = open("u.c");
    struct Case {
        const char* choice;
        int answer;
        bool exists;
        std::string text;
        bool writable;
        int questions;
    };
    // Replace and Leave ask nothing, while Default and Delete ask once. For Default, answer 0
    // brings back the archived text read-only, and answer 1 calls the undo off, so the edit and
    // the lock stay. Leave releases the lock but keeps the edited, writable file.
    for (const Case& c : std::vector<Case>{{"Replace", 1, true, "kept\n", false, 0},
                                           {"Default", 0, true, "kept\n", false, 1},
                                           {"Default", 1, true, "changed\n", true, 1},
                                           {"Delete", 0, false, "", false, 1},
                                           {"Leave", 1, true, "changed\n", true, 0}}) {
        SCOPED_TRACE(c.choice);
        questions = 0;
        // GNU takes the lock; ours lets it go.
        gnu({"co", "-q", "-f", "-l", "u.c"});
        write("u.c", "changed\n");
        run(u, kCmdUndoCheckOut, localCopy(c.choice), c.answer);
        EXPECT_EQ(questions, c.questions);
        // The lock goes when the question is answered with 0 or never asked. Of the five rows only
        // Default with answer 1 gives false.
        const bool released = c.answer == 0 || c.questions == 0;
        EXPECT_EQ(gnu({"rlog", "-h", "u.c"}).find(user + ": 1.1") == std::string::npos, released);
        EXPECT_EQ(::access(path("u.c").c_str(), F_OK) == 0, c.exists);
        if (c.exists) {
            EXPECT_EQ(read("u.c"), c.text);
            EXPECT_EQ(writable("u.c"), c.writable);
        }
        // The abandoned undo still holds the lock, so GNU drops it here to let the next case start
        // unlocked. The leftover writable file is no obstacle, since the next co runs with -f.
        if (!released)
            gnu({"rcs", "-q", "-u", "u.c"});
    }
}

TEST_F(CheckInCommandsPeer, GnuCheckInsAndLocksBetweenOursAreHonoured)
{
    write("g.c", "first\n");
    gnu({"ci", "-q", "-u", "-t-g", "-mgnu first", "g.c"});
    SourceFile* g = open("g.c");
    gnu({"co", "-q", "-l", "g.c"});
    // The link was opened before GNU took the lock, so state 1 shows that the command looks at the
    // archive as it is now.
    EXPECT_EQ(linkCommandState(g, kCmdCheckIn), 1);
    write("g.c", "second\n");
    // The last argument keeps the file checked out after the check-in, which leaves it writable.
    run(g, kCmdCheckIn, checkIn("ours after gnu", "", "", true));
    EXPECT_THAT(gnu({"rlog", "g.c"}), HasSubstr("ours after gnu"));
    EXPECT_TRUE(writable("g.c")) << "kept checked out";
    write("g.c", "third\n");
    // Strict locking lets ci add a revision only for a user who holds a lock, so this step also
    // depends on our check-in having left the lock on its new revision.
    gnu({"ci", "-q", "-u", "-mgnu third", "g.c"});
    EXPECT_EQ(WorkFileCommands().synchronize(g), SourceFile::kUpToDate);
    EXPECT_EQ(gnu({"co", "-q", "-p", "g.c"}), "third\n");
    // GNU's ci -u released the lock, so there is no check-out left to undo.
    EXPECT_EQ(linkCommandState(g, kCmdUndoCheckOut), 3);
}

TEST_F(CheckInCommandsPeer, GetWithMergeMatchesRcsmerge)
{
    // Revision 1.2 changes b to B. The first edit only appends d, so the merge is clean and gives
    // a, B, c, d. The second changes the same line to X and so conflicts.
    for (const std::string edit : {"a\nb\nc\nd\n", "a\nX\nc\n"}) {
        SCOPED_TRACE(edit);
        ::unlink((w() + "/RCS/m.c,v").c_str());
        write("m.c", "a\nb\nc\n");
        gnu({"ci", "-q", "-u", "-t-m", "-m1", "m.c"});
        gnu({"co", "-q", "-l", "m.c"});
        write("m.c", "a\nB\nc\n");
        gnu({"ci", "-q", "-u", "-m2", "m.c"});
        write("m.c", edit);
        // The expected text must be taken before our Get runs, because Get overwrites the work
        // file that rcsmerge reads. On a conflict the output includes the conflict markers, so
        // those have to match as well.
        const std::string expected =
            olv::testing::runPeerRaw({"rcsmerge", "-q", "-p", "-r1.1", "-r1.2", "m.c"}, w(), m_env).out;
        SourceFile* m = open("m.c");
        // In the second round the archive was deleted and made anew behind the link's back, so it
        // is read again if the link already has one.
        m->getArchive() ? m->getArchive()->refreshArchive() : void();
        // No revision is named, and choice 3 merges into the existing work file instead of
        // replacing it.
        run(m, kCmdGet, revision("", 3));
        EXPECT_EQ(read("m.c"), expected);
        EXPECT_EQ(m->getStatus() == kStatusDiffMerge, edit.find('X') != std::string::npos);
    }
}

TEST_F(CheckInCommandsPeer, AFolderRunsOnEachLinkAndGoesOnAfterAFailure)
{
    for (const char* name : {"f1.c", "f2.c", "f3.c"}) {
        write(name, std::string("text of ") + name + "\n");
        gnu({"ci", "-q", "-u", "-t-f", "-mfirst", name});
    }
    // Only f1.c is opened by name, yet the folder command below has to reach f2.c and f3.c too.
    open("f1.c");
    // Somebody else holds f2.c: its check-out fails, the others are locked.
    olv::testing::runPeer({"co", "-q", "-l", "f2.c"}, w(), testing::kBob);
    ::chmod(path("f2.c").c_str(), 0444);
    run(m_folder, kCmdCheckOut);
    EXPECT_THAT(gnu({"rlog", "-h", "f1.c"}), HasSubstr(systemUserName().str() + ": 1.1"));
    EXPECT_THAT(gnu({"rlog", "-h", "f2.c"}), HasSubstr("bob: 1.1"));
    EXPECT_THAT(gnu({"rlog", "-h", "f3.c"}), HasSubstr(systemUserName().str() + ": 1.1"));
    for (const char* name : {"f1.c", "f3.c"})
        write(name, std::string("changed ") + name + "\n");
    // One filled-in comment serves the whole run. f2.c is still locked by bob, so it must stay at
    // 1.1 while the files around it move to 1.2.
    run(m_folder, kCmdCheckIn, checkIn("all at once"));
    EXPECT_THAT(gnu({"rlog", "f1.c"}), HasSubstr("all at once"));
    EXPECT_THAT(gnu({"rlog", "f3.c"}), HasSubstr("revision 1.2"));
    EXPECT_THAT(gnu({"rlog", "f2.c"}), Not(HasSubstr("revision 1.2")));
}

} // namespace
} // namespace olv::rcs
