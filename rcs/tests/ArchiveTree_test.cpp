// The archive tree's nodes: archive files read once through their store, locks, the texts of
// revisions and of labels, and what they keep in the runtime's archives.
#include "rcs/ArchiveSets.h"

#include "rcs/tests/ArchiveStoreSupport.h"
#include "rcs/tests/RcsTestSupport.h"

#include "platform/runtime/Archive.h"

#include <gtest/gtest.h>

#include <random>

namespace olv::rcs {
namespace {

using testing::archiveAt;
using testing::ArchiveFolder;
using testing::CountingAccess;
using testing::twoRevisionArchive;

// The storage form of a date, as an archive keeps it, for Date::toString.
String shown(std::int64_t year, int month, int day)
{
    // tm counts years from 1900 and months from 0, so 2003, 6, 15 becomes 103, 5, 15. The hour 10
    // matches the "10.00.00" of the test archives. timegm reads the fields as UTC, and the factor
    // 1000 turns seconds into milliseconds.
    std::tm t{};
    t.tm_year = static_cast<int>(year) - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = 10;
    return Date(static_cast<std::int64_t>(timegm(&t)) * 1000).toString();
}

TEST(ArchiveTree, MissingArchiveIsNotAskedAgainAndDamagedOneIs)
{
    ArchiveFolder folder;
    folder.writeArchive("damaged.c,v",
                        "head\t1.1;\naccess;\nsymbols;\nlocks; strict;\n\n\n1.1\ndate\t@@@;\n");
    folder.writeArchive("sound.c,v", twoRevisionArchive());
    auto access = make<CountingAccess>();
    const Ref<RootArchiveSet> root = folder.open(access);
    // The node is added by hand, since a listing of the folder would not find a file that is not
    // there.
    auto missing = make<FileArchive>("missing.c");
    root->addDataFile(missing);
    FileArchive* damaged = archiveAt(root.get(), "/damaged.c");
    FileArchive* sound = archiveAt(root.get(), "/sound.c");
    ASSERT_TRUE(damaged && sound);

    // The first load asks the store and throws; the status it leaves makes later calls answer
    // false without asking again.
    EXPECT_EQ(testing::thrown<ERcsArchive>([&] { missing->load(); }).getErrorCode(), 8);
    EXPECT_EQ(missing->getStatus(), FileArchive::kNoArchive);
    // Counted after the first failure, so the checks do not depend on whether that failure itself
    // counted as a read.
    const int afterMissing = access->reads;
    EXPECT_FALSE(missing->load());
    // The lock test takes the same short way: no archive means no lock, and no read.
    EXPECT_FALSE(missing->isLockedBy(""));
    EXPECT_EQ(access->reads, afterMissing);

    EXPECT_THROW(damaged->load(), ERcsLex);
    EXPECT_EQ(damaged->getStatus(), FileArchive::kCorrupt);
    // A damaged archive is read again on each load, so these two loads add two reads. A file
    // mended on disk can thus be picked up without a new tree.
    EXPECT_THROW(damaged->load(), ERcsLex);
    EXPECT_EQ(access->reads, afterMissing + 2);

    EXPECT_TRUE(sound->load());
    EXPECT_TRUE(sound->load());
    // Two loads add only one read, 2 + 1 = 3: a loaded archive is kept.
    EXPECT_EQ(access->reads, afterMissing + 3);
    EXPECT_EQ(sound->getDeltaArchive()->getTree()->getHeadDelta()->toString(), "1.2");

    // Outside a tree there is no store to read from.
    auto loose = make<FileArchive>("loose.c");
    EXPECT_THROW(loose->load(), ERcsArchive);
}

TEST(ArchiveTree, StoreStatusTellsMissingFromDamaged)
{
    ArchiveFolder folder;
    folder.writeArchive("damaged.c,v",
                        "head\t1.1;\naccess;\nsymbols;\nlocks; strict;\n\n\n1.1\ndate\t@@@;\n");
    folder.writeArchive("sound.c,v", twoRevisionArchive());
    // Text that does not start like an archive gives 2, the same status as a missing file. Only
    // one that breaks further on, as damaged.c does, gives 4.
    folder.writeArchive("plain.c,v", "not an archive at all\n");
    const Ref<RootArchiveSet> root = folder.open();
    root->addDataFile(make<FileArchive>("missing.c"));
    const Ref<IArchiveStore> store = root->getStore();
    for (const auto& [name, status] : std::vector<std::pair<String, int>>{
             {"/sound.c", 0}, {"/missing.c", 2}, {"/damaged.c", 4}, {"/plain.c", 2}}) {
        FileArchive* archive = archiveAt(root.get(), name);
        ASSERT_TRUE(archive) << name.str();
        // The store's answer comes first, and the node's own status must then agree with it.
        EXPECT_EQ(store->getArchiveStatus(archive), status) << name.str();
        EXPECT_EQ(archive->getStatus(), status) << name.str();
    }
}

TEST(ArchiveTree, LockTests)
{
    struct Case {
        const char* locks;
        const char* user;
        bool locked;
    };
    // An empty user asks whether anybody holds a lock; a name asks about that user only.
    const Case cases[] = {
        {"", "", false},
        {"\n\tjim:1.2", "", true},
        {"\n\tjim:1.2", "jim", true},
        {"\n\tjim:1.2", "bob", false},
        // Two locks of one user still mean the user holds a lock.
        {"\n\tjim:1.2\n\tjim:1.1", "jim", true},
        {"\n\tjim:1.2\n\tjim:1.1", "", true},
        {"\n\tbob:1.1", "jim", false},
    };
    for (const Case& c : cases) {
        // A new folder and tree for each case, so no archive loaded for one case can answer for
        // the next.
        ArchiveFolder folder;
        folder.writeArchive("a.c,v", twoRevisionArchive("2003.05.01.10.00.00", "", c.locks));
        const Ref<RootArchiveSet> root = folder.open();
        // No load comes before this call: the lock test reads the archive itself.
        EXPECT_EQ(archiveAt(root.get(), "/a.c")->isLockedBy(c.user), c.locked)
            << "locks \"" << c.locks << "\" user \"" << c.user << "\"";
    }
}

TEST(ArchiveTree, RevisionTextsNameArchiveRevisionDateAuthorAndHolder)
{
    ArchiveFolder folder;
    folder.writeArchive("a.c,v", twoRevisionArchive("2003.05.01.10.00.00", "\n\tREL:1.2", "\n\tjim:1.2"));
    const Ref<RootArchiveSet> root = folder.open();
    const Ref<FileArchive> a(archiveAt(root.get(), "/a.c"));
    ASSERT_TRUE(a);
    ASSERT_TRUE(a->load());
    // Dates are taken from the loaded archive, so the expected texts do not repeat how a date is
    // written.
    const String date2 = a->getDeltaArchive()->findDelta("1.2")->getDateString();
    const String date1 = a->getDeltaArchive()->findDelta("1.1")->getDateString();

    struct Case {
        Ref<ArchiveDelta> delta;
        String text;
    };
    // A label is shown as the revision it stands for, so "REL" gives the same text as "1.2". The
    // lock is on 1.2 alone, so 1.1 has no "Locked by" part. When the revision cannot be found, the
    // text falls back to the file name and the revision as given.
    const Case cases[] = {
        {make<ArchiveDelta>(a, "1.2"), "a.c 1.2 " + date2 + " bob Locked by : jim"},
        {make<ArchiveDelta>(a, "REL"), "a.c 1.2 " + date2 + " bob Locked by : jim"},
        {make<ArchiveDelta>(a, "1.1"), "a.c 1.1 " + date1 + " alice"},
        // A revision the archive does not hold, and an archive that cannot be read.
        {make<ArchiveDelta>(a, "1.7"), "a.c 1.7"},
        {make<ArchiveDelta>(make<FileArchive>("/w/x.c"), "1.1"), "/w/x.c 1.1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.delta->toString(), c.text);
}

TEST(ArchiveTree, LabelGroupsShowTheirNewestDateOnce)
{
    ArchiveFolder folder;
    // A date with a two-digit year, here 1999, must still count as older than one of 2003.
    folder.writeArchive("old.c,v", twoRevisionArchive("99.12.31.23.59.59"));
    folder.writeArchive("new.c,v", twoRevisionArchive("2003.06.15.10.00.00"));
    folder.writeArchive("newer.c,v", twoRevisionArchive("2005.01.01.10.00.00"));
    const Ref<RootArchiveSet> root = folder.open();
    auto change = make<ArchiveChange>("REL_1");
    change->addDelta(make<ArchiveDelta>(Ref<FileArchive>(archiveAt(root.get(), "/old.c")), "1.2"));
    change->addDelta(make<ArchiveDelta>(Ref<FileArchive>(archiveAt(root.get(), "/new.c")), "1.2"));
    EXPECT_TRUE(change->hasChildren());
    EXPECT_EQ(change->getChildren()->size(), 2);
    // The newest date wins wherever it stands: of 1999-12-31 and 2003-06-15 the second is shown.
    EXPECT_EQ(change->toString(), "REL_1 (2) " + shown(2003, 6, 15));
    // The date stays what it was found to be.
    change->addDelta(make<ArchiveDelta>(Ref<FileArchive>(archiveAt(root.get(), "/newer.c")), "1.2"));
    // The count rises to 3, but the date of 2005 is not taken up, because the first toString
    // already settled the date.
    EXPECT_EQ(change->toString(), "REL_1 (3) " + shown(2003, 6, 15));

    auto empty = make<ArchiveChange>("EMPTY");
    EXPECT_FALSE(empty->hasChildren());
    // With no member to ask, the date is that of time zero.
    EXPECT_EQ(empty->toString(), "EMPTY (0) " + Date(0).toString());

    // A revision that cannot be found fails the date; the text shows what was found before it.
    auto broken = make<ArchiveChange>("BROKEN");
    // The order matters: new.c gives its date before the unknown 1.9 of old.c fails, so there is a
    // date for toString to show.
    broken->addDelta(make<ArchiveDelta>(Ref<FileArchive>(archiveAt(root.get(), "/new.c")), "1.2"));
    broken->addDelta(make<ArchiveDelta>(Ref<FileArchive>(archiveAt(root.get(), "/old.c")), "1.9"));
    EXPECT_THROW(broken->getDate(), ERcs);
    // toString does not pass the failure on as getDate does; both members are still counted.
    EXPECT_EQ(broken->toString(), "BROKEN (2) " + shown(2003, 6, 15));
}

TEST(ArchiveTree, LabelViewGroupsEveryArchiveOfTheFolderByLabel)
{
    ArchiveFolder folder;
    // REL_2 stands first in the archive, yet REL_1 is expected first in the view.
    folder.writeArchive("a.c,v", twoRevisionArchive("2003.05.01.10.00.00", "\n\tREL_2:1.2\n\tREL_1:1.1"));
    folder.writeArchive("sub/b.c,v", twoRevisionArchive("2004.05.01.10.00.00", "\n\tREL_1:1.2"));
    // An archive that cannot be parsed must neither stop the view nor add a label to it.
    folder.writeArchive("bad.c,v", "head\t@@;\n");
    const Ref<RootArchiveSet> root = folder.open();
    // Cuts each text after the closing bracket, so "REL_1 (2) " with its date becomes "REL_1 (2)"
    // and the lists below need no dates.
    const auto names = [](Object* labels) {
        std::vector<std::string> out;
        for (const Ref<Object>& change : *static_cast<ObjectCollection*>(labels)->getChildren())
            out.push_back(change->toString().str().substr(0, change->toString().indexOf(')') + 1));
        return out;
    };
    const Ref<Object> flat = root->getStore()->getLabels("jim", root.get(), false);
    EXPECT_EQ(names(flat.get()), (std::vector<std::string>{"REL_1 (1)", "REL_2 (1)"}));
    const Ref<Object> deep = root->getStore()->getLabels("jim", root.get(), true);
    EXPECT_EQ(names(deep.get()), (std::vector<std::string>{"REL_1 (2)", "REL_2 (1)"}));
    // The first group is known to be REL_1 from the check above. The pointer is borrowed from
    // deep, which must stay alive.
    auto* rel1 =
        static_cast<ArchiveChange*>(static_cast<ObjectCollection*>(deep.get())->getChildren()->get(0));
    std::vector<std::string> members;
    for (const Ref<Object>& delta : *rel1->getChildren())
        members.push_back(static_cast<ArchiveDelta*>(delta.get())->getArchive()->getRelativePath().str() +
                          " " + static_cast<ArchiveDelta*>(delta.get())->getRevision().str());
    // One label may mark different revisions in different archives, so each member keeps its own.
    EXPECT_EQ(members, (std::vector<std::string>{"/a.c 1.1", "/sub/b.c 1.2"}));
}

// Writes one object and returns the bytes. An Archive made with only a name is written to; one
// made with bytes is read from.
std::vector<std::uint8_t> stored(Object* object)
{
    Archive ar("labels");
    ar.writeObject(object);
    return ar.takeBytes();
}

TEST(ArchiveTree, RevisionsAndLabelsComeBackFromTheRuntimesArchive)
{
    ArchiveFolder folder;
    folder.writeArchive("w/a.c,v", twoRevisionArchive());
    const Ref<RootArchiveSet> root = folder.open();
    auto change = make<ArchiveChange>("REL");
    change->m_strText = "second text";
    change->addDelta(make<ArchiveDelta>(Ref<FileArchive>(archiveAt(root.get(), "/w/a.c")), "1.2"));
    // The date is worked out before storing, while the archive can still be read. The group that
    // comes back has archives in no tree and could not find it, so an equal date below shows that
    // the date itself was stored.
    change->getDate();

    const std::vector<std::uint8_t> bytes = stored(change.get());
    Archive in("labels", bytes);
    const Ref<ArchiveChange> back = ref_cast<ArchiveChange>(in.readObject("ArchiveChange"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getName(), "REL");
    EXPECT_EQ(back->m_strText, "second text");
    EXPECT_EQ(back->getDate()->getTime(), change->getDate()->getTime());
    // Stops the test here if the list is not of one member, since get(0) follows.
    ASSERT_EQ(back->getChildren()->size(), 1);
    auto* delta = static_cast<ArchiveDelta*>(back->getChildren()->get(0));
    EXPECT_EQ(delta->getRevision(), "1.2");
    // The archive comes back by its tree path, in no tree: it shows its name and revision.
    EXPECT_EQ(delta->getArchive()->getFileName(), "/w/a.c");
    EXPECT_EQ(delta->getArchive()->getParent(), nullptr);
    EXPECT_EQ(delta->toString(), "/w/a.c 1.2");

    // A stored archive file starts unknown again.
    auto archive = make<FileArchive>("gone.c");
    // Set to something other than 0, so that the 0 after reading shows the status was not carried
    // over.
    archive->setStatus(FileArchive::kNoArchive);
    const std::vector<std::uint8_t> archiveBytes = stored(archive.get());
    Archive files("files", archiveBytes);
    EXPECT_EQ(ref_cast<FileArchive>(files.readObject("FileArchive"))->getStatus(), 0);
}

TEST(ArchiveTree, DamagedStoredLabelsLoadOrFailCleanly)
{
    ArchiveFolder folder;
    folder.writeArchive("w/a.c,v", twoRevisionArchive("2003.05.01.10.00.00", "\n\tREL:1.2"));
    folder.writeArchive("w/b.c,v", twoRevisionArchive());
    const Ref<RootArchiveSet> root = folder.open();
    auto change = make<ArchiveChange>("REL");
    for (const char* name : {"/w/a.c", "/w/b.c"})
        change->addDelta(make<ArchiveDelta>(Ref<FileArchive>(archiveAt(root.get(), name)), "1.2"));
    change->getDate();
    const std::vector<std::uint8_t> bytes = stored(change.get());

    // A fixed seed gives the same damage on every run, so a failing round can be repeated.
    std::mt19937 random(56);
    for (int round = 0; round < 3000; ++round) {
        std::vector<std::uint8_t> damaged = bytes;
        // One to four changes, each either a cut or an overwritten byte.
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < changes; ++i) {
            const std::size_t at = random() % damaged.size();
            // About one change in five cuts the data at a random place, which may be its very
            // start.
            if (random() % 5 == 0)
                damaged.resize(at);
            else if (!damaged.empty())
                damaged[at % damaged.size()] = static_cast<std::uint8_t>(random());
            // Stops before the next change would take a remainder by a size of 0.
            if (damaged.empty())
                break;
        }
        // Failing with a Throwable is a good outcome for damaged bytes. Any other exception leaves
        // the loop and fails the test.
        try {
            Archive in("labels", damaged);
            const Ref<Object> read = in.readObject("ArchiveChange");
            // Damaged bytes may give no object or one of another class; the cast turns both into
            // null and the round ends there.
            if (auto* back = dynamic_cast<ArchiveChange*>(read.get())) {
                // Whatever came back shows itself without reading past anything.
                (void)back->toString();
                // The members are shown one by one as well, since the group's own text does not
                // include theirs.
                for (const Ref<Object>& delta : *back->getChildren())
                    (void)delta->toString();
            }
        } catch (const Throwable&) {
        }
    }
}

TEST(ArchiveTree, TreePathsWithEmptyDotOrNulSegmentsAreRefused)
{
    // Dots only count when they are the whole segment, so "..a" and "b.." pass. The leading slash
    // is optional, but a doubled or trailing one leaves an empty segment. The paths are
    // std::string so that the last can hold its NUL: its ten characters are "/src/a", the NUL and
    // "b.c".
    const std::pair<std::string, bool> cases[] = {
        {"/src/RCS/a.c", true},
        {"src/rcs/a.c", true},
        {"a.c", true},
        {"/..a/b..", true},
        {"", false},
        {"/", false},
        {"//a", false},
        {"/src//a.c", false},
        {"/src/", false},
        {"/src/./a.c", false},
        {"/src/../a.c", false},
        {"..", false},
        {".", false},
        {"/lib/..", false},
        {std::string("/src/a\0b.c", 10), false},
    };
    for (const auto& [path, allowed] : cases)
        EXPECT_EQ(isArchiveTreePath(String(path)), allowed) << path;
}

} // namespace
} // namespace olv::rcs
