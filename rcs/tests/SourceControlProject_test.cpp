// Workspace folders and file links bound to the folders and archives of a "file" archive
// server: the names they keep, the archive paths they compute, statuses, moves, failures,
// names read from hostile workspace files, and a bound workspace saved and read back.
#include "rcs/Project.h"
#include "rcs/tests/ProjectTestSupport.h"
#include "rcs/tests/RcsTestSupport.h"

#include "platform/runtime/Archive.h"
#include "platform/runtime/DataObject.h"
#include "platform/runtime/FileBytes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace olv::rcs {
namespace {

using testing::CapturedModule;
using ::testing::Contains;
using ::testing::HasSubstr;
using testing::ProjectFixture;
using testing::twoRevisionArchive;

class SourceControlProject : public ::testing::Test, public ProjectFixture {
protected:
    void SetUp() override { registerRcsClasses(); }

    // The work folder "src" below the root, with the link a.c.
    Project* src(RootProject* root) { return folder(root, work().path("src")); }
};

TEST_F(SourceControlProject, UnboundNamesGiveArchivePathsAndNoFolders)
{
    auto root = make<RootProject>("$/", nullptr);
    Project* source = src(root.get());
    Project* lib = folder(source, work().path("src/lib"));
    SourceFile* a = link(source, "a.c");
    SourceFile* x = link(lib, "x.c");
    ASSERT_TRUE(source && lib && a && x);
    struct Case {
        String got;
        const char* want;
    };
    for (const Case& c :
         {Case{root->getArchivePath(), ""}, Case{source->getArchivePath(), "/src/rcs"},
          Case{a->getArchivePath(), "/src/rcs/a.c"}, Case{lib->getArchivePath(), "/src/rcs/lib"},
          Case{x->getArchivePath(), "/src/rcs/lib/x.c"}})
        EXPECT_EQ(c.got, c.want);
    // While the root has no server, no folder finds or makes an archive folder.
    for (Project* p : {static_cast<Project*>(root.get()), source, lib}) {
        EXPECT_EQ(p->getArchiveSet(true), nullptr);
        EXPECT_EQ(p->getArchiveSet(false), nullptr);
    }
    EXPECT_FALSE(a->resolveArchive(true));
    a->refreshStatus();
    EXPECT_EQ(a->getStatus(), SourceFile::kNoArchive);
    // A root shows "$/" whatever it was named.
    for (const char* name : {"", "$/", "anything", "/src"})
        EXPECT_EQ(make<RootProject>(name, nullptr)->toString(), "$/");
}

TEST_F(SourceControlProject, FoldersAndLinksBindOneAndTwoLevelsDown)
{
    archives().mkdir("other/RCS");
    const Ref<RootProject> root = boundRoot();
    ASSERT_TRUE(root->getRootArchive());
    EXPECT_EQ(root->getArchiveSet(false), root->getRootArchive());
    Project* source = src(root.get());
    Project* lib = folder(source, work().path("src/lib"));
    SourceFile* a = link(source, "a.c");
    SourceFile* x = link(lib, "x.c");

    ArchiveSet* sourceSet = source->getArchiveSet(true);
    ASSERT_TRUE(sourceSet);
    EXPECT_EQ(sourceSet->getRelativePath(), "/src/RCS");
    EXPECT_TRUE(archives().exists("src/RCS"));
    EXPECT_EQ(source->getArchiveSetName(), "/src/RCS") << "its parent is not the root's archive folder";
    ArchiveSet* libSet = lib->getArchiveSet(true);
    ASSERT_TRUE(libSet);
    EXPECT_EQ(libSet->getRelativePath(), "/src/RCS/lib");
    EXPECT_EQ(lib->getArchiveSetName(), "") << "the child named like the folder";

    ASSERT_TRUE(a->resolveArchive(true));
    ASSERT_TRUE(x->resolveArchive(true));
    EXPECT_EQ(a->getArchive()->getRelativePath(), "/src/RCS/a.c");
    EXPECT_EQ(x->getArchive()->getRelativePath(), "/src/RCS/lib/x.c");
    EXPECT_EQ(a->getArchiveName(), "");
    EXPECT_EQ(a->getArchivePath(), "/src/RCS/a.c");

    // Bound elsewhere, a folder keeps the other folder's full tree path.
    EXPECT_TRUE(lib->findArchiveSet("/other/RCS", false));
    EXPECT_EQ(lib->getArchiveSetName(), "/other/RCS");
    EXPECT_EQ(lib->getArchivePath(), "/other/RCS");
    // A path that is not there binds nothing without create and is made with it.
    EXPECT_EQ(lib->findArchiveSet("/made/here", false), nullptr);
    EXPECT_EQ(lib->getArchiveSetName(), "/other/RCS") << "the name stays for the next look-up";
    ASSERT_TRUE(lib->findArchiveSet("/made/here", true));
    EXPECT_TRUE(archives().exists("made/here"));
}

TEST_F(SourceControlProject, ArchiveNamesAreEmptiedAndKept)
{
    archives().writeArchive("src/RCS/a.c,v", twoRevisionArchive());
    archives().writeArchive("lib/RCS/x.c,v", twoRevisionArchive());
    const Ref<RootProject> root = boundRoot();
    Project* source = src(root.get());
    SourceFile* a = link(source, "a.c");
    ASSERT_TRUE(a->resolveArchive(false));
    EXPECT_EQ(a->getArchiveName(), "") << "named like its link";
    // The link renamed keeps the archive's old name.
    a->setFileName("b.c");
    a->updateArchiveName();
    EXPECT_EQ(a->getArchiveName(), "a.c");
    EXPECT_EQ(a->getArchivePath(), "/src/RCS/a.c");

    // A tree path resolves through the archive root, whatever the folder is bound to.
    SourceFile* y = link(source, "y.c");
    y->setArchivePath("/lib/RCS/x.c");
    ASSERT_TRUE(y->getArchive());
    EXPECT_EQ(y->getArchiveName(), "/lib/RCS/x.c");
    EXPECT_EQ(y->getArchivePath(), "/lib/RCS/x.c");
    // A path to nothing binds none: no archive.
    y->setArchivePath("/lib/RCS/none.c");
    EXPECT_EQ(y->getArchive(), nullptr);
    EXPECT_EQ(y->getStatus(), SourceFile::kNoArchive);
}

TEST_F(SourceControlProject, StatusFollowsTheBinding)
{
    archives().writeArchive("src/RCS/a.c,v", twoRevisionArchive());
    const Ref<RootProject> root = boundRoot();
    SourceFile* a = link(src(root.get()), "a.c");
    ASSERT_TRUE(a->resolveArchive(false));
    const Ref<FileArchive> archive(a->getArchive());
    struct Case {
        int before;
        bool bind;
        int after;
    };
    for (const Case& c : {Case{0, false, 7}, Case{7, true, 0}, Case{4, true, 4}, Case{6, true, 6},
                          Case{2, false, 7}, Case{1, true, 1}}) {
        a->setStatus(c.before);
        a->setArchive(c.bind ? archive.get() : nullptr);
        EXPECT_EQ(a->getStatus(), c.after) << c.before << (c.bind ? " bound" : " unbound");
    }
}

TEST_F(SourceControlProject, ArchiveFailuresTakeTheirOwnStatus)
{
    archives().writeArchive("src/RCS/a.c,v", twoRevisionArchive());
    const Ref<RootProject> root = boundRoot();
    Project* source = src(root.get());
    SourceFile* a = link(source, "a.c");
    struct Case {
        int code;
        int before;
        int after;
        size_t boxes;
        size_t traces;
    };
    // 7 shows its message; 8 leaves no archive; any other makes the state unknown, never
    // "up to date", and leaves a line naming the work file.
    for (const Case& c : {Case{7, 4, 4, 1, 0}, Case{1, 4, 0, 0, 1}, Case{5, 6, 0, 0, 1}, Case{0, 2, 0, 0, 1},
                          Case{8, 0, 7, 0, 0}}) {
        ASSERT_TRUE(a->resolveArchive(false)) << c.code;
        a->setStatus(c.before);
        CapturedModule module;
        const ERcsArchive e = c.code == 0 ? ERcsArchive(String("the server went away")) : ERcsArchive(c.code);
        a->reportArchiveError(e);
        EXPECT_EQ(a->getStatus(), c.after) << c.code;
        EXPECT_EQ(module.boxes.size(), c.boxes) << c.code;
        EXPECT_EQ(module.traces.size(), c.traces) << c.code;
        for (const std::string& line : module.boxes)
            EXPECT_THAT(line, HasSubstr(a->getPath().str() + " : "));
        for (const std::string& line : module.traces)
            EXPECT_THAT(line, HasSubstr(a->getPath().str() + " : "));
    }
    EXPECT_EQ(a->getArchive(), nullptr);
    EXPECT_EQ(source->getArchiveSet(false)->findDataFile("a.c"), nullptr) << "the node is gone";
    EXPECT_TRUE(archives().exists("src/RCS/a.c,v")) << "and the file stays";
}

TEST_F(SourceControlProject, UserNameComesFromTheSystemOnceAndIsKept)
{
    auto fresh = make<RootProject>("$/", nullptr);
    EXPECT_EQ(fresh->getUserName(), systemUserName());
    EXPECT_FALSE(systemUserName().isEmpty());

    auto stored = make<RootProject>("$/", nullptr);
    stored->setServer("", "alice", String());
    Archive out("workspace");
    out.writeObject(stored.get());
    const std::vector<std::uint8_t> bytes = out.takeBytes();
    Archive in("workspace", bytes);
    const auto back = ref_cast<RootProject>(in.readObject("RootProject"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getUserName(), "alice");
    SourceFile* a = link(src(back.get()), "a.c");
    EXPECT_EQ(a->getUserName(), "alice");
}

TEST_F(SourceControlProject, MovesNeverReplaceAnExistingArchiveOrFolder)
{
    archives().writeArchive("src/RCS/a.c,v", twoRevisionArchive());
    archives().writeArchive("elsewhere/a.c,v", twoRevisionArchive("2004.01.01.00.00.00"));
    archives().writeArchive("elsewhere/b.c,v", twoRevisionArchive("2005.01.01.00.00.00"));
    archives().writeArchive("src/RCS/old.c,v", twoRevisionArchive());
    archives().writeArchive("src/RCS/d.c,v", twoRevisionArchive());
    archives().mkdir("src/RCS/lib");
    archives().mkdir("away/lib");
    archives().mkdir("away/util");
    const Ref<RootProject> root = boundRoot();
    Project* source = src(root.get());
    SourceFile* a = link(source, "a.c");
    SourceFile* b = link(source, "b.c");
    ASSERT_TRUE(source->getArchiveSet(true));

    // a.c bound to the archive elsewhere: the folder's archive folder has one of that name.
    a->setArchivePath("/elsewhere/a.c");
    ASSERT_TRUE(a->getArchive());
    {
        CapturedModule module;
        a->moveArchiveToProject();
        ASSERT_EQ(module.boxes.size(), 1u);
        EXPECT_THAT(module.boxes[0], HasSubstr(archives().path("elsewhere/a.c").str()));
        EXPECT_THAT(module.boxes[0], HasSubstr(archives().path("src/RCS/a.c").str()));
    }
    EXPECT_EQ(a->getArchive()->getRelativePath(), "/elsewhere/a.c");
    EXPECT_EQ(archives().read("src/RCS/a.c,v"), twoRevisionArchive());
    EXPECT_EQ(archives().read("elsewhere/a.c,v"), twoRevisionArchive("2004.01.01.00.00.00"));

    // b.c's archive moves in, and an archive of another name gets the link's.
    b->setArchivePath("/elsewhere/b.c");
    b->moveArchiveToProject();
    EXPECT_EQ(b->getArchive()->getRelativePath(), "/src/RCS/b.c");
    EXPECT_EQ(b->getArchiveName(), "");
    EXPECT_FALSE(archives().exists("elsewhere/b.c,v"));
    SourceFile* c = link(source, "c.c");
    c->setArchivePath("/src/RCS/old.c");
    EXPECT_EQ(c->getArchiveName(), "old.c");
    c->moveArchiveToProject();
    EXPECT_EQ(c->getArchive()->getRelativePath(), "/src/RCS/c.c");
    EXPECT_EQ(c->getArchiveName(), "");
    EXPECT_TRUE(archives().exists("src/RCS/c.c,v"));
    // Renamed onto an existing archive, nothing happens but the message.
    SourceFile* d = link(source, "a.c.bak");
    d->setFileName("a.c");
    d->setArchivePath("/src/RCS/d.c");
    {
        CapturedModule module;
        d->moveArchiveToProject();
        EXPECT_EQ(module.boxes.size(), 1u);
    }
    EXPECT_TRUE(archives().exists("src/RCS/d.c,v"));

    // A folder's archive folder moves under its parent's and takes the folder's name, unless
    // one of that name is there.
    Project* lib = folder(source, work().path("src/lib"));
    ASSERT_TRUE(lib->findArchiveSet("/away/lib", false));
    {
        CapturedModule module;
        lib->moveArchivesToFolder();
        ASSERT_EQ(module.boxes.size(), 1u);
        EXPECT_THAT(module.boxes[0], HasSubstr(archives().path("away/lib").str()));
    }
    EXPECT_EQ(lib->getArchiveSet(false)->getRelativePath(), "/away/lib");
    Project* util = folder(source, work().path("src/util"));
    ASSERT_TRUE(util->findArchiveSet("/away/util", false));
    util->moveArchivesToFolder();
    EXPECT_EQ(util->getArchiveSet(false)->getRelativePath(), "/src/RCS/util");
    EXPECT_EQ(util->getArchiveSetName(), "");
    EXPECT_TRUE(archives().exists("src/RCS/util"));
    EXPECT_FALSE(archives().exists("away/util"));
}

// Bytes of a saved workspace with one name put in place of another of the same length.
std::vector<std::uint8_t> replaced(std::vector<std::uint8_t> bytes, const std::string& from,
                                   const std::string& to)
{
    EXPECT_EQ(from.size(), to.size());
    const auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
    EXPECT_NE(at, bytes.end()) << from;
    if (at != bytes.end())
        std::copy(to.begin(), to.end(), at);
    return bytes;
}

TEST_F(SourceControlProject, HostileNamesFromAWorkspaceBindNothing)
{
    archives().writeArchive("zz/RCS/q.c,v", twoRevisionArchive());
    archives().writeArchive("src/RCS/a.c,v", twoRevisionArchive());
    archives().mkdir("yy/RCS");
    const Ref<RootProject> root = boundRoot();
    Project* source = src(root.get());
    Project* lib = folder(source, work().path("src/lib"));
    SourceFile* a = link(source, "a.c");
    a->setArchivePath("/zz/RCS/q.c");
    ASSERT_TRUE(lib->findArchiveSet("/yy/RCS", false));
    Archive out("workspace");
    out.writeObject(root.get());
    const std::vector<std::uint8_t> saved = out.takeBytes();

    for (const auto& [link, folder] :
         std::vector<std::pair<std::string, std::string>>{{"/../RCS/q.c", "/yy/../"},
                                                          {"/zz//RCS/qc", "//yy/RC"},
                                                          {"/zz/./RCS/q", "/./yRCS"},
                                                          {"..\\..\\x.c..", "yy\\..\\R"}}) {
        SCOPED_TRACE(link + " " + folder);
        auto bytes = replaced(replaced(saved, "/zz/RCS/q.c", link), "/yy/RCS", folder);
        CapturedModule module;
        Archive in("workspace", bytes);
        const auto back = ref_cast<RootProject>(in.readObject("RootProject"));
        ASSERT_TRUE(back);
        EXPECT_THAT(module.traces, Contains(HasSubstr(link + " refused")));
        EXPECT_THAT(module.traces, Contains(HasSubstr(folder + " refused")));
        ASSERT_TRUE(back->getRootArchive());
        auto* backSource = dynamic_cast<Project*>(back->getFileSet(0));
        auto* backLink = dynamic_cast<SourceFile*>(backSource->findDataFile("a.c"));
        auto* backLib = dynamic_cast<Project*>(backSource->findFileSet("lib"));
        ASSERT_TRUE(backLink && backLib);
        backLink->refreshStatus();
        EXPECT_EQ(backLink->getStatus(), SourceFile::kNoArchive);
        EXPECT_EQ(backLink->getArchive(), nullptr);
        EXPECT_FALSE(backLink->resolveArchive(false));
        EXPECT_EQ(backLib->getArchiveSet(false), nullptr);
        EXPECT_EQ(backLib->getArchiveSet(true), nullptr);
        EXPECT_EQ(backLib->findArchiveSet(String(folder), true), nullptr);
    }
    EXPECT_FALSE(archives().exists("x.c,v"));
}

TEST_F(SourceControlProject, BoundWorkspaceComesBackWithTheSameBindings)
{
    archives().writeArchive("src/RCS/a.c,v", twoRevisionArchive());
    archives().writeArchive("src/RCS/old.c,v", twoRevisionArchive());
    archives().writeArchive("far/RCS/f.c,v", twoRevisionArchive());
    archives().mkdir("other/RCS");
    const Ref<RootProject> root = boundRoot();
    Project* source = src(root.get());
    Project* lib = folder(source, work().path("src/lib"));
    std::vector<SourceFile*> links = {link(source, "a.c"), link(source, "b.c"), link(lib, "f.c")};
    ASSERT_TRUE(links[0]->resolveArchive(false));
    links[1]->setArchivePath("/src/RCS/old.c");
    links[2]->setArchivePath("/far/RCS/f.c");
    ASSERT_TRUE(lib->findArchiveSet("/other/RCS", false));

    const String file = work().path("bound.olw");
    root->saveObject(file);
    const auto back = ref_cast<RootProject>(DataObject::loadObject(file, "RootProject"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getArchiveSet(false), nullptr) << "bindings are not read";
    ASSERT_TRUE(back->getRootArchive());
    auto* backSource = dynamic_cast<Project*>(back->getFileSet(0));
    ASSERT_TRUE(backSource);
    auto* backLib = dynamic_cast<Project*>(backSource->findFileSet("lib"));
    ASSERT_TRUE(backLib);
    EXPECT_EQ(backLib->getArchiveSet(false)->getRelativePath(), "/other/RCS");
    EXPECT_EQ(backSource->getArchiveSet(false)->getRelativePath(), "/src/RCS");
    for (SourceFile* was : links) {
        FileSet* parent = was->getParent() == source ? static_cast<FileSet*>(backSource) : backLib;
        auto* now = dynamic_cast<SourceFile*>(parent->findDataFile(was->getFileName()));
        ASSERT_TRUE(now);
        now->refreshStatus();
        ASSERT_TRUE(now->getArchive()) << was->getFileName().str();
        EXPECT_EQ(now->getArchive()->getRelativePath(), was->getArchive()->getRelativePath());
        EXPECT_EQ(now->getArchiveName(), was->getArchiveName());
        EXPECT_EQ(now->getUserName(), "jim");
    }
}

TEST_F(SourceControlProject, FileTypesFillTheFilter)
{
    auto root = make<RootProject>("$/", nullptr);
    root->addFileTypes(false);
    EXPECT_TRUE(root->getType()->acceptsFile("a.c"));
    EXPECT_TRUE(root->getType()->acceptsFile("A.JAVA"));
    EXPECT_FALSE(root->getType()->acceptsFile("a.exe"));
    EXPECT_FALSE(root->getType()->acceptsFile("a.plg")) << "excluded";
    auto all = make<RootProject>("$/", nullptr);
    all->addFileTypes(true);
    EXPECT_TRUE(all->getType()->acceptsFile("a.exe"));
    EXPECT_FALSE(all->getType()->acceptsFile("a.clw"));
}

} // namespace
} // namespace olv::rcs
