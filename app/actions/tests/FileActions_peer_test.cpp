// Compound files written by gsf, read through the registry's "parse": the tree of storages and
// streams matches what `gsf list` shows.
#include "app/actions/FileActions.h"
#include "app/actions/tests/FileActionsTestSupport.h"

#include "archives/ArchivesClasses.h"
#include "archives/ObjectStg.h"
#include "archives/StgFileSet.h"
#include "binformats/BinformatsClasses.h"
#include "workspace/WorkspaceClasses.h"

#include "platform/runtime/RuntimeClasses.h"
#include "testing/Peer.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace olv::app {
namespace {

using Names = std::set<std::string>;

// Checks the compound-file reader against an independent tool: gsf packs a small input tree, the
// registry's "parse" reads the result, and both sides are reduced to a set of path names that must
// be equal. One helper builds that set from the printed listing, the other by walking the parsed
// file set recursively. Both end a storage's name with a slash, so a storage cannot pass for a
// stream. Order and stream sizes are not compared.
Names listedByGsf(const String& file)
{
    Names names;
    std::istringstream lines(olv::testing::runPeer({"gsf", "list", file.str()}).out);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line.back() == ':')
            continue;
        // The path is what follows the last space, so names in the input tree must not contain
        // spaces.
        const std::string path = line.substr(line.find_last_of(' ') + 1);
        // The root is left out because walk() starts with the root's children and never names the
        // root itself.
        if (path != "*root*")
            names.insert(line[0] == 'd' ? path + "/" : path);
    }
    return names;
}

Names walk(workspace::FileSet* set, const std::string& prefix)
{
    Names names;
    // Children are loaded before the counts below are read.
    set->loadChildren();
    for (int i = 0; i < set->getFileSetCount(); ++i) {
        const std::string path = prefix + set->getFileSet(i)->getDirName().str();
        names.insert(path + "/");
        names.merge(walk(set->getFileSet(i), path + "/"));
    }
    for (int i = 0; i < set->getFileCount(); ++i)
        names.insert(prefix + set->getFile(i)->getFileName().str());
    return names;
}

TEST(FileActionsPeer, CompoundFilesFromGsfParseIntoTheSameTree)
{
    registerRuntimeClasses();
    workspace::registerWorkspaceClasses();
    binformats::registerBinformatsClasses();
    archives::registerArchivesClasses();
    testing::DiskTree tree;
    const auto& dir = tree.dir();
    dir.write("in/readme.txt", "hello\n");
    // Compound files normally keep streams under 4096 bytes in a shared mini stream. The 5000 and
    // 70000 byte files lie above that limit, the 6 and 10 byte ones below it, so both storage
    // paths are read.
    dir.write("in/docs/chapter_one.txt", std::string(5000, 'x'));
    dir.write("in/docs/deeper/small.bin", "0123456789");
    dir.write("in/Big", std::string(70000, 'b'));
    auto registry = make<ActionRegistryImpl>(dir.path("cache"));
    registry->registerAction(make<BinaryParseAction>(registry.get()).get());
    auto log = make<ProjectLog>();
    LogWriter writer(log.get());

    for (const char* name : {"made.stg", "made.doc", "made.xls"}) {
        SCOPED_TRACE(name);
        const String path = dir.path("ws/") + name;
        olv::testing::runPeer({"gsf", "createole", path.str(), dir.path("in/readme.txt").str(),
                               dir.path("in/docs").str(), dir.path("in/Big").str()});
        workspace::DataFile* file = tree.root()->getOrCreateDataFile(name).get();
        const Ref<archives::ObjectStg> stg =
            ref_cast<archives::ObjectStg>(testing::runAction(*registry, "parse", file, writer));
        ASSERT_TRUE(stg) << "log: " << ::testing::PrintToString(testing::logLines(*log));
        ASSERT_TRUE(stg->getRootFileSet());
        EXPECT_EQ(walk(stg->getRootFileSet(), ""), listedByGsf(path));
    }
}

} // namespace
} // namespace olv::app
