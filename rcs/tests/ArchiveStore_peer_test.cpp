// The archive store beside GNU RCS: archives GNU made are listed, read and locked as rlog
// shows them, changes made through the store are read by co and rlog, and RCS's lock file
// keeps a ci and a change of ours from losing each other's work. The same over sftp, to an
// sshd of the test's own.
#include "rcs/ArchiveProtocols.h"
#include "rcs/ArchiveStore.h"
#include "rcs/SftpFileAccess.h"

#include "rcs/tests/ArchiveStoreSupport.h"
#include "rcs/tests/RcsPeerSupport.h"
#include "rcs/tests/RcsTestSupport.h"
#include "rcs/tests/SshServerSupport.h"

#include "platform/runtime/FileBytes.h"
#include "testing/StreamText.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>

namespace olv::rcs {
namespace {

using testing::archiveAt;
using ::testing::HasSubstr;
using testing::kAlice;
using testing::kBob;
using ::testing::Not;
using testing::RcsWork;
using testing::streamOf;
using testing::thrown;

// Lets GNU RCS and the archive store work on the same archives in turn and compares what each
// sees. gnuCheckIn makes the archives, change puts a store operation through open, operation and
// commit, and gnu runs a tool in the work folder, as alice unless told otherwise, and hands back
// its exit code and output. lockedArchives and gnuLocked bring both views of the locks to the same
// path names, so the sets compare directly. The SftpStorePeer tests repeat the work through a
// server of their own and add refused host keys and logins.
olv::testing::PeerResult gnu(const RcsWork& work, const std::vector<std::string>& argv,
                             const olv::testing::PeerEnv& env = kAlice)
{
    return olv::testing::runPeerRaw(argv, work.path(), env);
}

// Checks in a new file of the work folder ("p1/f.c" into "p1/RCS/f.c,v") as GNU does it.
void gnuCheckIn(const RcsWork& work, const std::string& file, const std::string& text)
{
    // "p1/f.c" gives "p1" and "top.c" gives an empty folder. The RCS folder must exist before ci
    // runs, or ci would put the archive beside the work file.
    const std::string folder = file.find('/') == std::string::npos ? "" : file.substr(0, file.rfind('/'));
    std::filesystem::create_directories(work.path() + "/" + (folder.empty() ? "" : folder + "/") + "RCS");
    work.write(file, text);
    // The description and the log message are given as arguments, so ci has nothing to ask for.
    // Without -l or -u it also removes the work file, so later steps check it out or write it
    // again.
    work.run({"ci", "-q", "-i", "-t-made by ci", "-mfirst", file});
}

// A change through a store: the storage opened for rewriting, the operation, the commit.
template <class F>
void change(FileArchive* archive, int mode, F&& op)
{
    // The operation gets a DeltaArchive that nothing has filled yet, and works from the storage.
    // An exception from it skips the commit.
    Ref<RevisionStorage> storage = archive->getStore()->openStorage(archive, mode);
    auto read = make<DeltaArchive>();
    op(*read, storage.get());
    storage->commit();
}

std::string revisionOf(FileArchive* archive, const String& revision)
{
    return olv::testing::readText(*archive->getStore()->getRevision(archive, revision, nullptr));
}

// The archives of a tree that the user holds a lock on (anybody, for an empty user), as rlog
// -L -R names them.
std::set<std::string> lockedArchives(workspace::FileSet* set, const String& user)
{
    std::set<std::string> out;
    // The folder is listed before its children are counted.
    set->loadChildren();
    for (int i = 0; i < set->getFileCount(); ++i) {
        // The cast is unchecked, so the set must be a folder of an archive tree, whose files are
        // FileArchive objects.
        auto* archive = static_cast<FileArchive*>(set->getFile(i));
        // "/p1/RCS/f1.c" loses its slash and gains ",v", which gives "p1/RCS/f1.c,v", the name
        // handed to rlog.
        if (archive->isLockedBy(user))
            out.insert(archive->getRelativePath().str().substr(1) + ",v");
    }
    // The paths found below are already relative to the root, so they are merged without a prefix.
    for (int i = 0; i < set->getFileSetCount(); ++i)
        for (const std::string& path : lockedArchives(set->getFileSet(i), user))
            out.insert(path);
    return out;
}

// The archives GNU shows locked by the user (by anybody, for an empty user): those whose
// revisions rlog -L -l<user> selects.
std::set<std::string> gnuLocked(const RcsWork& work, const std::vector<std::string>& archives,
                                const std::string& user)
{
    // -L leaves out archives without locks. -l with a name selects the revisions that user has
    // locked, and a bare -l those locked by anybody.
    std::vector<std::string> argv = {"rlog", "-L", "-l" + user};
    argv.insert(argv.end(), archives.begin(), archives.end());
    std::set<std::string> out;
    std::istringstream in(gnu(work, argv).out);
    std::string file;
    // The name of an archive comes before its counts, so it is kept until the count line decides
    // about it.
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("RCS file: ", 0) == 0)
            file = line.substr(10);
        else if (const std::size_t at = line.find("selected revisions: "); at != std::string::npos)
            if (std::stoi(line.substr(at + 20)) > 0)
                out.insert(file);
    }
    return out;
}

TEST(ArchiveStorePeer, GnuArchivesAreListedOpenedAndLockedAsRlogShows)
{
    RcsWork work;
    // Archives at the root, one folder down and two folders down, so the listing has to descend.
    const std::vector<std::string> files = {"top.c",   "p1/f1.c",     "p1/f2.c",    "p1/f3.c",
                                            "p1/f4.c", "p2/sub/g1.c", "p2/sub/g2.c"};
    for (const std::string& file : files)
        gnuCheckIn(work, file, "text of " + file + "\n");
    work.run({"co", "-q", "-l", "p1/f1.c"});
    work.run({"co", "-q", "-l", "p1/f3.c"}, kBob);
    work.run({"co", "-q", "-l", "p2/sub/g2.c"});
    // alice holds two locks of f4.
    work.run({"co", "-q", "-l", "p1/f4.c"});
    // The check-in makes revision 1.2 and gives up the lock, so f4 has two revisions that can be
    // locked one after the other.
    work.write("p1/f4.c", "second text\n");
    work.run({"ci", "-q", "-u", "-msecond", "p1/f4.c"});
    work.run({"co", "-q", "-f", "-l1.1", "p1/f4.c"});
    // The check-out of 1.1 left a writable work file; -f replaces it where co would otherwise ask.
    work.run({"co", "-q", "-f", "-l1.2", "p1/f4.c"});

    std::vector<std::string> archives;
    for (const std::string& file : files) {
        const std::size_t slash = file.rfind('/');
        // "p1/f1.c" becomes "p1/RCS/f1.c,v", and "top.c" becomes "RCS/top.c,v".
        archives.push_back(slash == std::string::npos
                               ? "RCS/" + file + ",v"
                               : file.substr(0, slash) + "/RCS/" + file.substr(slash + 1) + ",v");
    }
    const std::set<std::string> lockedByAnybody = gnuLocked(work, archives, "");
    const std::set<std::string> lockedByAlice = gnuLocked(work, archives, "alice");
    // f1, f3, f4 and g2 are locked, f3 by bob. f4 counts once in spite of its two locks. Fixed
    // numbers keep two empty sets from passing as equal further down.
    ASSERT_EQ(lockedByAnybody.size(), 4u);
    ASSERT_EQ(lockedByAlice.size(), 3u);

    registerRcsClasses();
    const Ref<RootArchiveSet> root =
        makeServerObject(make<ArchiveStore>(make<LocalFileAccess>()), String(work.path()))->m_rootArchive;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // The tree shows archives without ",v": "RCS/top.c,v" is looked up as "/RCS/top.c".
        const std::string tree = "/" + archives[i].substr(0, archives[i].size() - 2);
        FileArchive* archive = archiveAt(root.get(), String(tree));
        ASSERT_TRUE(archive) << tree;
        // What the store reads is what GNU checks out.
        EXPECT_EQ(revisionOf(archive, "1.1"), gnu(work, {"co", "-q", "-p", "-r1.1", archives[i]}).out)
            << tree;
    }
    EXPECT_EQ(lockedArchives(root.get(), ""), lockedByAnybody);
    EXPECT_EQ(lockedArchives(root.get(), "alice"), lockedByAlice);
    EXPECT_EQ(lockedArchives(root.get(), "bob"), std::set<std::string>{"p1/RCS/f3.c,v"});
}

TEST(ArchiveStorePeer, ChangesThroughTheStoreAreReadByGnu)
{
    RcsWork work;
    // RCS quotes its strings with @ and doubles one inside them, so this text shows whether both
    // sides agree on the quoting.
    gnuCheckIn(work, "f.c", "first\nat @ sign\n");
    registerRcsClasses();
    const Ref<RootArchiveSet> root =
        makeServerObject(make<ArchiveStore>(make<LocalFileAccess>()), String(work.path()))->m_rootArchive;
    FileArchive* f = archiveAt(root.get(), "/RCS/f.c");
    ASSERT_TRUE(f);
    // Locking is strict, so alice needs this lock on 1.1 before she can check in its successor.
    change(f, kRewriteArchive,
           [](DeltaArchive& a, RevisionStorage* s) { a.checkOut("alice", s, "", nullptr); });
    EXPECT_THAT(gnu(work, {"rlog", "-h", "RCS/f.c,v"}).out, HasSubstr("locks: strict\n\talice: 1.1\n"));
    // The empty version lets the archive number the revision, which becomes 1.2, and REL_2 is
    // bound to it.
    change(f, kRewriteArchive, [](DeltaArchive& a, RevisionStorage* s) {
        a.checkIn("alice", s, "", "REL_2", streamOf("second\nat @ sign\n").get(), "checked in by the store");
    });
    EXPECT_EQ(gnu(work, {"co", "-q", "-p", "RCS/f.c,v"}).out, "second\nat @ sign\n");
    // RCS keeps the newest trunk revision whole and older ones as differences back from it, so co
    // now has to apply the delta the store wrote.
    EXPECT_EQ(gnu(work, {"co", "-q", "-p", "-r1.1", "RCS/f.c,v"}).out, "first\nat @ sign\n");
    const auto log = gnu(work, {"rlog", "RCS/f.c,v"});
    ASSERT_EQ(log.exitCode, 0) << log.err;
    // The final "first" is the log message of 1.1, which must survive the rewrite.
    for (const char* expected : {"head: 1.2\n", "locks: strict\n", "REL_2: 1.2\n", "revision 1.2\n",
                                 "author: alice;", "checked in by the store\n", "first\n"})
        EXPECT_THAT(log.out, HasSubstr(expected));

    // A new archive made through the store, beside GNU's.
    const Ref<workspace::DataFile> node = f->getParent()->getOrCreateDataFile("new.c");
    // The node was added to the tree without a file behind it; committing the storage opened for
    // creation makes RCS/new.c,v.
    change(static_cast<FileArchive*>(node.get()), kCreateArchive, [](DeltaArchive& a, RevisionStorage* s) {
        a.initNew("alice", s, "", "", streamOf("made by the store\n").get(), "new file");
    });
    EXPECT_EQ(gnu(work, {"co", "-q", "-p", "RCS/new.c,v"}).out, "made by the store\n");
    EXPECT_THAT(gnu(work, {"rlog", "RCS/new.c,v"}).out, HasSubstr("new file\n"));
    // GNU keeps working on it: co -l and ci in the work folder.
    work.run({"co", "-q", "-l", "new.c"});
    work.write("new.c", "changed by ci\n");
    work.run({"ci", "-q", "-u", "-mby ci", "new.c"});
    // ci has replaced the archive behind the store's back, so the tree that is already open must
    // give the new content.
    EXPECT_EQ(revisionOf(archiveAt(root.get(), "/RCS/new.c"), "1.2"), "changed by ci\n");
}

TEST(ArchiveStorePeer, RcsLockFileKeepsCiAndTheStoreApart)
{
    RcsWork work;
    gnuCheckIn(work, "f.c", "first\n");
    work.run({"co", "-q", "-l", "f.c"});
    registerRcsClasses();
    const Ref<RootArchiveSet> root =
        makeServerObject(make<ArchiveStore>(make<LocalFileAccess>()), String(work.path()))->m_rootArchive;
    FileArchive* f = archiveAt(root.get(), "/RCS/f.c");
    ASSERT_TRUE(f);

    // Our change holds the lock file: a ci meanwhile fails, and our change goes in whole.
    {
        // Opening for rewriting takes RCS/,f.c, and holds it until the storage is done. The block
        // ends the storage's life before the next part puts a lock file there itself.
        Ref<RevisionStorage> storage = f->getStore()->openStorage(f, kRewriteArchive);
        auto archive = make<DeltaArchive>();
        archive->checkIn("alice", storage.get(), "", "", streamOf("ours\n").get(), "ours");
        // The work file differs from 1.1, so ci has something to check in and is stopped by the
        // lock file alone.
        work.write("f.c", "theirs\n");
        const auto ci = gnu(work, {"ci", "-q", "-l", "-mtheirs", "f.c"});
        EXPECT_NE(ci.exitCode, 0);
        EXPECT_THAT(ci.err, HasSubstr("in use"));
        // The commit comes after the refused ci, so a ci that had got through would show in the
        // text read next.
        storage->commit();
    }
    EXPECT_EQ(gnu(work, {"co", "-q", "-p", "RCS/f.c,v"}).out, "ours\n");

    // A ci holding its lock file (as ci does while it writes): our change fails and names it.
    const std::string before = work.archive("f.c");
    work.write("RCS/,f.c,", "");
    // Opening for rewriting already throws, before any operation has run, and the message names
    // the file in the way.
    const ERcsArchive refused = thrown<ERcsArchive>([&] { f->getStore()->openStorage(f, kRewriteArchive); });
    EXPECT_THAT(refused.getMessage().str(), HasSubstr(work.path() + "/RCS/,f.c,"));
    // The whole archive is compared, so even a change outside the revision texts would be noticed.
    EXPECT_EQ(work.archive("f.c"), before);
    std::filesystem::remove(work.path() + "/RCS/,f.c,");
    // With it gone both go on: ci of GNU, then a check-out of ours.
    work.run({"co", "-q", "-f", "-l", "f.c"});
    // co -f has just put the text of 1.2 over the work file, so theirs is written once more.
    work.write("f.c", "theirs\n");
    // 1.1 came from ci and 1.2 from the store, so this makes 1.3, the revision the lock below must
    // name. Without -l the check-in gives up alice's lock.
    work.run({"ci", "-q", "-mtheirs", "f.c"});
    change(f, kRewriteArchive,
           [](DeltaArchive& a, RevisionStorage* s) { a.checkOut("alice", s, "", nullptr); });
    EXPECT_THAT(gnu(work, {"rlog", "-h", "RCS/f.c,v"}).out, HasSubstr("alice: 1.3"));
}

// ---- over sftp ----

class SftpStorePeer : public ::testing::Test {
protected:
    // bob's lock is set by GNU on b.c, so the tests can see a lock they did not take through sftp;
    // a.c stays free for changes.
    void SetUp() override
    {
        registerRcsClasses();
        gnuCheckIn(m_work, "proj/a.c", "alpha\nbeta\n");
        gnuCheckIn(m_work, "proj/b.c", "bee\n");
        m_work.run({"co", "-q", "-l", "proj/b.c"}, kBob);
    }
    // The work folder's absolute path follows the port directly, so its leading slash separates
    // the two.
    String location() const
    {
        return String("sftp://" + m_server.user() + "@127.0.0.1:" + std::to_string(m_server.port()) +
                      m_work.path());
    }
    Ref<ServerObject> open(const std::string& sshFolder, const String& password = String())
    {
        // The handler is given a client folder of the test, so each test decides which keys and
        // known hosts the login starts from.
        auto handler = make<SftpProtocolHandler>(String(sshFolder));
        auto info = make<ServerInfo>("team", location());
        // The user name in the location takes precedence over the one passed here; a login under
        // this one would fail.
        return handler->openWithLogin(info.get(), "ignored-as-the-location-names-one", password);
    }

    testing::SshServer m_server;
    RcsWork m_work;
};

TEST_F(SftpStorePeer, ListsReadsAndChecksInOverSftp)
{
    const Ref<ServerObject> server = open(m_server.clientFolder());
    ASSERT_TRUE(server);
    RootArchiveSet* root = server->m_rootArchive.get();
    // The root carries the path on the server, without scheme, user or port.
    EXPECT_EQ(root->getPath(), String(m_work.path()));
    FileArchive* a = archiveAt(root, "/proj/RCS/a.c");
    FileArchive* b = archiveAt(root, "/proj/RCS/b.c");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(revisionOf(a, "1.1"), gnu(m_work, {"co", "-q", "-p", "-r1.1", "proj/RCS/a.c,v"}).out);
    EXPECT_TRUE(b->isLockedBy("bob"));
    // An empty user asks about a lock of anybody, so this shows that a.c is free before the change
    // below.
    EXPECT_FALSE(a->isLockedBy(""));

    change(a, kRewriteArchive,
           [](DeltaArchive& d, RevisionStorage* s) { d.checkOut("alice", s, "", nullptr); });
    // A second opening of the storage: the lock written over sftp by the first must be found there
    // for this check-in to go through.
    change(a, kRewriteArchive, [](DeltaArchive& d, RevisionStorage* s) {
        d.checkIn("alice", s, "", "OVER_SFTP", streamOf("alpha\nbeta\ngamma\n").get(),
                  "checked in over sftp");
    });
    EXPECT_EQ(gnu(m_work, {"co", "-q", "-p", "proj/RCS/a.c,v"}).out, "alpha\nbeta\ngamma\n");
    EXPECT_EQ(gnu(m_work, {"co", "-q", "-p", "-r1.1", "proj/RCS/a.c,v"}).out, "alpha\nbeta\n");
    const auto log = gnu(m_work, {"rlog", "proj/RCS/a.c,v"});
    ASSERT_EQ(log.exitCode, 0) << log.err;
    for (const char* expected : {"head: 1.2\n", "OVER_SFTP: 1.2\n", "checked in over sftp\n"})
        EXPECT_THAT(log.out, HasSubstr(expected));
    // After two commits neither name may remain on the server; a leftover ,a.c, would stop the
    // next ci.
    for (const char* left : {"/proj/RCS/,a.c,", "/proj/RCS/a.c,v_lock"})
        EXPECT_FALSE(std::filesystem::exists(m_work.path() + left)) << left;

    // A ci's lock file on the server stops a change there too.
    m_work.write("proj/RCS/,b.c,", "");
    // The file is placed on the server's side by hand, so the store has to look for it over sftp.
    EXPECT_THAT(
        thrown<ERcsArchive>([&] { b->getStore()->openStorage(b, kRewriteArchive); }).getMessage().str(),
        HasSubstr("/proj/RCS/,b.c, exists"));
}

TEST_F(SftpStorePeer, UnknownOrChangedHostKeysAreRefusedWithTheirFingerprint)
{
    const std::string fingerprint = m_server.hostKeyFingerprint();
    // An empty fingerprint would be found in any message, so its form is checked before the
    // searches rely on it.
    ASSERT_EQ(fingerprint.rfind("SHA256:", 0), 0u) << fingerprint;
    const std::string client = m_server.clientFolder();

    // Missing from known_hosts.
    const std::string lines = testing::SshServer::text(client + "/known_hosts");
    // The file stays in place but holds no line, so the host is unknown and the file can still be
    // read.
    writeFileAtomically(String(client + "/known_hosts"), std::vector<std::uint8_t>());
    const ESystem unknown = thrown<ESystem>([&] { open(client); });
    EXPECT_THAT(unknown.getMessage().str(), HasSubstr(fingerprint));
    EXPECT_THAT(unknown.getMessage().str(), HasSubstr("is not in " + client + "/known_hosts"));

    // Known with another key.
    m_server.keygen(m_server.path("other_key"));
    // The line names the right host with a foreign key, which makes this a changed key and not an
    // unknown host.
    const std::string other = m_server.knownHostsLine(m_server.path("other_key.pub"));
    writeFileAtomically(String(client + "/known_hosts"),
                        std::vector<std::uint8_t>(other.begin(), other.end()));
    const ESystem changed = thrown<ESystem>([&] { open(client); });
    // The fingerprint shown is that of the key the server offered, not of the one in known_hosts.
    EXPECT_THAT(changed.getMessage().str(), HasSubstr("has changed (" + fingerprint + ")"));

    // Through the server list: none, and the reason in the log.
    const testing::ScopedSettings settings;
    auto registry = make<ProtocolRegistry>();
    registry->registerHandler("sftp", make<SftpProtocolHandler>(String(client)));
    std::vector<std::string> reported;
    registry->setReporter([&](const String& line) { reported.push_back(line.str()); });
    registry->getServerRegistry()->addServer("team", location());
    // The registry turns the exception of the handler into a null result and one reported line.
    // known_hosts still holds the other key, so the refusal is the same as above.
    EXPECT_EQ(registry->open("team"), nullptr);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_THAT(reported[0], HasSubstr("Archive server team: The host key of 127.0.0.1:"));
    EXPECT_THAT(reported[0], HasSubstr(fingerprint));
}

TEST_F(SftpStorePeer, WrongPasswordFailsAndIsNotLogged)
{
    const std::string password = "Wrong-Pass-7731";
    // A client the server knows no key of: only the password is left.
    const std::string client = m_server.path("keyless");
    std::filesystem::create_directories(client);
    // With the host known, the connection gets past the host key check and the failure belongs to
    // the login.
    std::filesystem::copy_file(m_server.clientFolder() + "/known_hosts", client + "/known_hosts");
    // Called on the handler directly, so the exception's own message is searched before a registry
    // wraps it.
    const ESystem refused = thrown<ESystem>([&] { open(client, String(password)); });
    EXPECT_THAT(refused.getMessage().str(), HasSubstr("was refused"));
    EXPECT_THAT(refused.getMessage().str(), Not(HasSubstr(password)));

    const testing::ScopedSettings settings;
    auto registry = make<ProtocolRegistry>();
    registry->registerHandler("sftp", make<SftpProtocolHandler>(String(client)));
    std::vector<std::string> reported;
    registry->setReporter([&](const String& line) { reported.push_back(line.str()); });
    registry->getServerRegistry()->addServer("team", location());
    // "jim" gives way to the user in the location, and the reported line names that one.
    EXPECT_EQ(registry->open("team", "jim", String(password)), nullptr);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_THAT(reported[0],
                HasSubstr("Archive server team: The login of " + m_server.user() + "@127.0.0.1:"));
    EXPECT_THAT(reported[0], Not(HasSubstr(password)));
    // Nor does the saved server list hold it.
    globalModuleRegistry().saveRecords();
    const auto saved = readFileBytes(globalModuleRegistry().getRecordFile("ServerRegistry"));
    EXPECT_EQ(std::search(saved.begin(), saved.end(), password.begin(), password.end()), saved.end());
    // The server's log is searched too, since the password was sent there to be tried.
    EXPECT_THAT(m_server.log(), Not(HasSubstr(password)));
}

} // namespace
} // namespace olv::rcs
