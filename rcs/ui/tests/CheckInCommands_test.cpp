// The status views' lists and the archive commands' options, questions and failures: damaged
// archives, another writer's lock, odd file names; nothing is lost when a command fails.
#include "rcs/StatusViews.h"
#include "rcs/ui/SourceControlDialogs.h"
#include "rcs/ui/tests/WorkFolderSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace olv::rcs {
namespace {

using ::testing::ElementsAre;
using testing::Fill;
using ::testing::HasSubstr;

// Adds a quick way to a checked-in link, and readers for the status views, to the work folder
// fixture. The CheckInCommands tests use the same class through an alias. Their usual pattern is
// to prepare links with checkedIn(), run a command with a filler for its dialog, and then look at
// the work file, the archive text, the lock and the collected message boxes.
class StatusViews : public testing::WorkFolderFixture {
protected:
    // A link checked in by our own command, left read-only and unlocked.
    SourceFile* checkedIn(const std::string& name, const std::string& text)
    {
        write(name, text);
        SourceFile* link = open(name);
        run(link, kCmdCheckIn, checkIn("first"));
        return link;
    }
    // With `expand` each list is opened before its title is read, so a title that changes once the
    // children are loaded would show. The cast is not checked, so every item of the view has to be
    // a DataFileCollection.
    std::vector<std::string> titles(StatusViewCollection& view, bool expand)
    {
        std::vector<std::string> out;
        for (const Ref<Object>& item : *view.getChildren()) {
            auto* list = dynamic_cast<workspace::DataFileCollection*>(item.get());
            if (expand)
                list->getChildren();
            out.push_back(list->toString().str());
        }
        return out;
    }
    // `index` follows the order of the titles in the first test, from 0 for locked files to 5 for
    // corrupt archives. Asking for the children is what makes the list choose its links, and that
    // can change their status words.
    std::vector<std::string> listed(StatusViewCollection& view, int index)
    {
        std::vector<std::string> out;
        auto* list = dynamic_cast<workspace::DataFileCollection*>(view.getChildren()->get(index));
        for (const Ref<Object>& item : *list->getChildren())
            out.push_back(dynamic_cast<DataFile*>(item.get())->getFileName().str());
        return out;
    }
};

TEST_F(StatusViews, AnEmptyFolderShowsSixViewsWithoutCounts)
{
    open("x"); // makes the folder
    // open() also made a link, which has to go again for the lists to be empty.
    m_folder->removeDataFile(m_folder->findDataFileExactly("x"));
    auto view = make<StatusViewCollection>(m_folder, true);
    const std::vector<std::string> expected{"Locked Files",
                                            "Files with no archive",
                                            "Files out of date",
                                            "Files that need to merge",
                                            "Files with no work file",
                                            "Files with corrupt archive"};
    EXPECT_EQ(titles(*view, false), expected);
    // Opening an empty list must not add a count such as "(0)" to its title.
    EXPECT_EQ(titles(*view, true), expected);
    // The 6 counts the views, not files: the folder has no links at this point.
    EXPECT_EQ(view->toString(), "Project (6)");
}

TEST_F(StatusViews, EachListTakesTheLinksItsStatusNames)
{
    SourceFile* locked = checkedIn("locked.c", "l\n");
    run(locked, kCmdCheckOut);
    SourceFile* stale = checkedIn("stale.c", "s\n");
    // A status word 2 from an older refresh: the archive holds no lock now.
    stale->setStatus(SourceFile::kDiffLocked);
    SourceFile* old = checkedIn("old.c", "o\n");
    // Only the status word is set; nothing on disk is out of date. The same goes for merge.c
    // below, so their two lists have to be read before anything refreshes the links.
    old->setStatus(SourceFile::kDiffOld);
    SourceFile* merge = checkedIn("merge.c", "m\n");
    merge->setStatus(kStatusDiffMerge);
    write("loose.c", "no archive\n");
    open("loose.c")->setStatus(SourceFile::kUnknown);
    SourceFile* gone = checkedIn("gone.c", "g\n");
    ::unlink(path("gone.c").c_str());
    SourceFile* broken = checkedIn("broken.c", "b\n");
    // The start looks like an archive header, but the rest does not parse. The refresh that
    // follows makes the link notice the damage.
    archives().writeArchive("w/RCS/broken.c,v", "head 1.1; this is no archive");
    broken->getArchive()->refreshArchive();
    (void)gone;

    auto view = make<StatusViewCollection>(m_folder, true);
    // The status words first: opening "Files with no archive" refreshes every link's.
    EXPECT_THAT(listed(*view, 2), ElementsAre("old.c"));
    EXPECT_THAT(listed(*view, 3), ElementsAre("merge.c"));
    // Opening this list checks the archive and not just the status word: locked.c stays, while
    // stale.c, which nobody has locked, is left out and its word is reset.
    EXPECT_THAT(listed(*view, 0), ElementsAre("locked.c"));
    EXPECT_EQ(stale->getStatus(), SourceFile::kUnknown) << "the stale word is dropped";
    EXPECT_THAT(listed(*view, 1), ElementsAre("loose.c"));
    // The link began as unknown, and opening the list settled its status.
    EXPECT_EQ(open("loose.c")->getStatus(), SourceFile::kNoArchive);
    EXPECT_THAT(listed(*view, 4), ElementsAre("gone.c"));
    EXPECT_THAT(listed(*view, 5), ElementsAre("broken.c"));
    // Numbers outside the known status words, negative ones included, give an empty name instead
    // of an error.
    EXPECT_EQ(statusName(8), "");
    EXPECT_EQ(statusName(-1), "");
    EXPECT_EQ(statusName(5), "diff merge");
}

using CheckInCommands = StatusViews;

TEST_F(CheckInCommands, YesAllAndNoAllHoldForTheRestOfTheRun)
{
    for (const char* name : {"q1.c", "q2.c", "q3.c"})
        checkedIn(name, "archived\n");
    // Answer 2 is Yes to All, so after one question all three files hold the archived text. Answer
    // 3 is No to All, so one question leaves all three as they were.
    for (const auto& [answer, text] :
         std::vector<std::pair<int, std::string>>{{2, "archived\n"}, {3, "mine\n"}}) {
        // Every file must differ from its archive again before each round; a file already equal to
        // it would prove nothing about the remembered answer.
        for (const char* name : {"q1.c", "q2.c", "q3.c"})
            write(name, "mine\n");
        questions = 0;
        // Choice 0 asks before a work file is replaced. Without the remembered answer three
        // changed files would bring three questions.
        run(m_folder, kCmdGet, revision("", 0), answer);
        EXPECT_EQ(questions, 1) << answer;
        for (const char* name : {"q1.c", "q2.c", "q3.c"})
            EXPECT_EQ(read(name), text) << name;
    }
    // Skip leaves them, Replace asks nothing.
    run(m_folder, kCmdGet, revision("", 2));
    EXPECT_EQ(read("q1.c"), "mine\n");
    questions = 0;
    // Choice 1 replaces without asking, and the third argument asks for a writable result.
    run(m_folder, kCmdGet, revision("", 1, true));
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(read("q2.c"), "archived\n");
    EXPECT_TRUE(writable("q2.c")) << "Make Writable";
}

TEST_F(CheckInCommands, SkipThisDialogIsRememberedForTheSession)
{
    SourceFile* s = checkedIn("s.c", "one\n");
    int shown = 0;
    // This filler counts how often the dialog appears and ticks its skip box on the way.
    const Fill skip = [&](ui::DialogLayout& d) {
        ++shown;
        d.setBoolean(GetOptionFields::ITEM_SKIP, true);
    };
    run(s, kCmdCheckOut, skip);
    // The undo releases the lock, so the second check-out has real work to do. It must take the
    // lock again without showing its dialog, which leaves the count at 1.
    run(s, kCmdUndoCheckOut, localCopy("Replace"));
    run(s, kCmdCheckOut, skip);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(s->isLocked());
    // The skipped dialogs are remembered beyond this fixture, so without this call later tests in
    // the same process would miss theirs.
    forgetSkippedDialogs();
}

TEST_F(CheckInCommands, AnUnchangedFileKeepsItsLockAndSaysSo)
{
    SourceFile* u = checkedIn("u.c", "same\n");
    run(u, kCmdCheckOut);
    // Cleared so that the single box counted below can only come from this check-in.
    boxes.clear();
    run(u, kCmdCheckIn, checkIn("nothing new"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_THAT(boxes[0], HasSubstr(path("u.c")));
    // Nothing was checked in, so the user keeps the lock and a writable file and can go on
    // editing.
    EXPECT_TRUE(u->isLocked());
    EXPECT_TRUE(writable("u.c"));
}

TEST_F(CheckInCommands, FailuresLeaveTheWorkFileAndTheArchive)
{
    // A damaged archive: check-out and get fail and write nothing.
    SourceFile* d = checkedIn("d.c", "text\n");
    write("d.c", "my edit\n");
    archives().writeArchive("w/RCS/d.c,v", "head 1.1;\naccess;\n@@@ broken");
    d->getArchive()->refreshArchive();
    // Choice 1 would replace the file without asking, so the edit survives because the archive
    // cannot be read and not because of an answer.
    run(d, kCmdCheckOut, revision("", 1));
    run(d, kCmdGet, revision("", 1));
    EXPECT_EQ(read("d.c"), "my edit\n");
    EXPECT_EQ(testing::fileText(String(w() + "/RCS/d.c,v")), "head 1.1;\naccess;\n@@@ broken");

    // Another writer's lock file: check-in fails, nothing changes, the lock file stays.
    SourceFile* l = checkedIn("l.c", "one\n");
    run(l, kCmdCheckOut);
    write("l.c", "two\n");
    // Taken after the check-out, so the text includes the user's lock. Equality later proves that
    // neither the lock nor the revisions changed.
    const std::string before = testing::fileText(String(w() + "/RCS/l.c,v"));
    // RCS tools create a file of this name beside the archive while they change it, so its
    // presence means that another writer is at work.
    archives().writeArchive("w/RCS/,l.c,", "");
    boxes.clear();
    run(l, kCmdCheckIn, checkIn("blocked"));
    EXPECT_FALSE(boxes.empty());
    EXPECT_EQ(read("l.c"), "two\n");
    EXPECT_EQ(testing::fileText(String(w() + "/RCS/l.c,v")), before);
    // Removing a lock file that belongs to someone else would let two writers into the archive at
    // once.
    EXPECT_EQ(::access((w() + "/RCS/,l.c,").c_str(), F_OK), 0);

    // A file the user cannot read is never replaced (unless the test runs as root).
    if (::geteuid() != 0) {
        SourceFile* r = checkedIn("r.c", "r\n");
        write("r.c", "unreadable\n");
        ::chmod(path("r.c").c_str(), 0200);
        // Mode 0200 allows the owner to write but not to read, and choice 1 asks nothing, so the
        // unreadable content alone has to stop the replacement.
        run(r, kCmdGet, revision("", 1));
        ::chmod(path("r.c").c_str(), 0600);
        EXPECT_EQ(read("r.c"), "unreadable\n");
    }
}

TEST_F(CheckInCommands, OddNamesAndPermissionBitsSurviveTheRoundTrip)
{
    // Blanks, shell characters, quotes and a leading dash would be split, expanded or taken for an
    // option if a name ever passed through a command line unquoted.
    for (const std::string name : {"a b.c", "semi;$(x).c", "quote'\"q.c", "-dash.c"}) {
        SCOPED_TRACE(name);
        SourceFile* link = checkedIn(name, "text of " + name + "\n");
        EXPECT_EQ(::access((w() + "/RCS/" + name + ",v").c_str(), F_OK), 0);
        ::chmod(path(name).c_str(), 0640);
        run(link, kCmdCheckOut);
        struct stat st {};
        ASSERT_EQ(::stat(path(name).c_str(), &st), 0);
        // The mode was set to 0640 before the check-out. A file created anew with ordinary default
        // bits would often be 0644 and open to others.
        EXPECT_EQ(st.st_mode & 0777, 0640u) << "group bits kept, owner may write";
        write(name, "changed\n");
        ::chmod(path(name).c_str(), 0660);
        run(link, kCmdCheckIn, checkIn("second"));
        ASSERT_EQ(::stat(path(name).c_str(), &st), 0);
        // Check-in takes away the write bits and keeps the read bits: 0660 without 0222 is 0440.
        EXPECT_EQ(st.st_mode & 0777, 0440u) << "read-only after check-in";
        EXPECT_EQ(read(name), "changed\n");
    }
}

// After a check-in the work file holds the new revision as a check-out writes it: a text
// whose keywords keep their values stays the same file, only made read-only; one with a
// keyword to expand is replaced by the expanded text.
TEST_F(CheckInCommands, WorkFileIsReplacedOnlyWhenKeywordsChangeIt)
{
    SourceFile* k = checkedIn("k.c", "plain\n");
    run(k, kCmdCheckOut);
    write("k.c", "plain\nmore\n");
    struct stat before {
    }, after{};
    ASSERT_EQ(::stat(path("k.c").c_str(), &before), 0);
    run(k, kCmdCheckIn, checkIn("second"));
    ASSERT_EQ(::stat(path("k.c").c_str(), &after), 0);
    // The same inode shows that the file itself was kept; writing a new file and renaming it into
    // place would change the number.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 0222, 0u);
    EXPECT_EQ(read("k.c"), "plain\nmore\n");

    run(k, kCmdCheckOut);
    write("k.c", "plain\nmore\n$Revision$\n");
    run(k, kCmdCheckIn, checkIn("third"));
    // The check-ins of this test made 1.1 and 1.2, so the third is 1.3, and the work file must
    // show that number just as a fresh check-out would.
    EXPECT_EQ(read("k.c"), "plain\nmore\n$Revision: 1.3 $\n");
    ASSERT_EQ(::stat(path("k.c").c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 0222, 0u);
}

TEST_F(CheckInCommands, AddLabelAndViewRevisionReachTheArchive)
{
    SourceFile* v = checkedIn("v.c", "labelled\n");
    run(v, kCmdCheckOut);
    write("v.c", "labelled again\n");
    run(v, kCmdCheckIn, checkIn("second", "REL_2"));
    run(v, kCmdGet);
    {
        // The label dialog needs its own answer, so the action is run directly under hooks that
        // end with this block.
        ui::ScopedModalHooks hooks;
        hooks->dialog = [](ui::DialogLayout& d) {
            // Only the label is filled in. It lands on 1.2, the newest revision and the one the
            // Get before fetched.
            d.setText(DlgAddLabel::ITEM_LABEL, "REL_1");
            d.pressButton(ui::DialogLayout::IDOK_ITEM);
        };
        m_actions.run(v, kCmdAddLabel, m_root.get());
    }
    // The archive is opened again from the store, so the check reads what was stored and not what
    // the dialog held.
    const Ref<DeltaArchive> archive = v->getArchive()->getStore()->openArchive(v->getArchive());
    ASSERT_TRUE(archive->lookupSymbol("REL_1"));
    EXPECT_EQ(*archive->lookupSymbol("REL_1"), "1.2");
    // The folder's label view holds the label with the revision it marks.
    const Ref<Object> labels = m_folder->getArchiveSet(false)->getStore()->getLabels(
        v->getUserName(), m_folder->getArchiveSet(false), false);
    auto* view = dynamic_cast<ArchiveLabels*>(labels.get());
    ASSERT_TRUE(view);
    ASSERT_EQ(view->getChildren()->size(), 2);
    EXPECT_THAT(view->getChildren()->get(0)->toString().str(), HasSubstr("REL_1 (1)"));
    EXPECT_THAT(view->getChildren()->get(1)->toString().str(), HasSubstr("REL_2 (1)"));
    // A name the archive text cannot hold is refused and nothing changes.
    const std::string before = testing::fileText(String(w() + "/RCS/v.c,v"));
    // A semicolon ends a field in the RCS format, so a label containing one would break the
    // archive's own structure.
    EXPECT_THROW(WorkFileCommands().addLabel(v, "bad name;", String()), ERcs);
    // The archive holds 1.1 and 1.2 only, so 1.9 names no revision. The refused call must not move
    // the existing REL_1 either.
    EXPECT_THROW(WorkFileCommands().addLabel(v, "REL_1", "1.9"), ERcs);
    EXPECT_EQ(testing::fileText(String(w() + "/RCS/v.c,v")), before);
    // By now 1.1 is no longer the newest revision, so its text has to be rebuilt from a delta.
    EXPECT_EQ(WorkFileCommands().revisionText(v, "1.1"),
              std::vector<std::uint8_t>({'l', 'a', 'b', 'e', 'l', 'l', 'e', 'd', '\n'}));
}

} // namespace
} // namespace olv::rcs

namespace olv::rcs {
namespace {

// A work folder apart from the server's archive folder, as a workspace usually binds one.
TEST_F(CheckInCommands, TheLabelViewOfAWorkFolderElsewhereShowsItsLabels)
{
    // Writing a placeholder file is a way to make the RCS folder exist before the first check-in.
    archives().writeArchive("elsewhere/RCS/.keep", "");
    Project* folder = ProjectFixture::folder(m_root.get(), work().path("elsewhere"));
    ASSERT_TRUE(folder);
    SourceFile* e = link(folder, "e.c");
    run(e, kCmdCheckIn, checkIn("first", "E_1"));
    run(e, kCmdCheckOut);
    ::chmod(e->getPath().c_str(), 0644);
    work().write("elsewhere/e.c", "second\n");
    run(e, kCmdCheckIn, checkIn("second", "E_2"));
    run(e, kCmdGet);
    ArchiveSet* set = folder->getArchiveSet(false);
    ASSERT_TRUE(set);
    const Ref<Object> labels = set->getStore()->getLabels(e->getUserName(), set, false);
    auto* view = dynamic_cast<ArchiveLabels*>(labels.get());
    ASSERT_TRUE(view);
    // One label for each check-in, E_1 and E_2, though both belong to the same file.
    EXPECT_EQ(view->getChildren()->size(), 2);
    // The view's tree opens the labels and their revisions.
    registerLabelViewUI(m_actions.actions.get());
    app::ActionContext top = m_actions.context(view);
    EXPECT_TRUE(m_actions.actions->hasChildren(top));
    app::ActionContext group = m_actions.context(view->getChildren()->get(0));
    const Ref<VectorObject> revisions = m_actions.actions->getChildren(group);
    ASSERT_TRUE(revisions);
    // A label marks one revision per archive, and only e.c carries this one.
    ASSERT_EQ(revisions->size(), 1);
    EXPECT_THAT(revisions->get(0)->toString().str(), HasSubstr("e.c"));
}

} // namespace
} // namespace olv::rcs

namespace olv::rcs {
namespace {

TEST_F(CheckInCommands, AFailedFirstCheckInCanBeTriedAgainAndACheckOutRepeated)
{
    write("n.c", "new\n");
    SourceFile* n = open("n.c");
    boxes.clear();
    // The bad label comes with the very first check-in, when there is no archive to fall back on,
    // so the refusal must not leave a new one behind.
    run(n, kCmdCheckIn, checkIn("first", "bad;label"));
    EXPECT_FALSE(boxes.empty()) << "the refusal is shown";
    EXPECT_EQ(read("n.c"), "new\n");
    EXPECT_TRUE(writable("n.c"));
    EXPECT_NE(::access((w() + "/RCS/n.c,v").c_str(), F_OK), 0) << "no half-made archive";
    // The link still counts as a new file. Had a trace of the failed attempt remained, the retry
    // below might find an archive without a lock and be turned down.
    EXPECT_EQ(linkCommandState(n, kCmdCheckIn), 1);
    run(n, kCmdCheckIn, checkIn("first", "GOOD"));
    EXPECT_EQ(::access((w() + "/RCS/n.c,v").c_str(), F_OK), 0);

    // Checking out what the user holds gets the file again and changes nothing else.
    run(n, kCmdCheckOut);
    // Taken while the user holds the lock, to compare after the second check-out. The work file is
    // then made read-only so that the repeat has something visible to restore.
    const std::string locked = testing::fileText(String(w() + "/RCS/n.c,v"));
    ::chmod(path("n.c").c_str(), 0444);
    boxes.clear();
    run(n, kCmdCheckOut);
    EXPECT_TRUE(boxes.empty()) << ::testing::PrintToString(boxes);
    EXPECT_TRUE(writable("n.c"));
    // An unchanged archive text means that the repeat added no second lock entry and no revision.
    EXPECT_EQ(testing::fileText(String(w() + "/RCS/n.c,v")), locked);
}

} // namespace
} // namespace olv::rcs
