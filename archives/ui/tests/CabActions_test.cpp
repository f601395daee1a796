// The cabinet actions on a registry of their own, registered after ZIP's as at start-up:
// "decompress" of cabinet files into the global memory set, and "compress", which leaves the
// folder to ZIP's writer and writes no cabinet.
#include "archives/ArchiveLog.h"
#include "archives/CabFileSet.h"
#include "archives/ObjectCab.h"
#include "archives/tests/CabFixtures.h"
#include "archives/ui/CabActions.h"
#include "archives/ui/ZipActions.h"
#include "archives/ui/tests/SaveDialogTest.h"

#include "workspace/MemFileSet.h"

#include "platform/runtime/FileBytes.h"

#include <gmock/gmock.h>

#include <filesystem>

namespace olv::archives {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Parses cabinets built in memory and runs registry actions on their entries, and on a disk folder
// and file with the save dialog answered. SetUp makes a fresh registry for each test and sends
// archive log lines to `logged`; TearDown hands the earlier sink back. One test follows an entry
// from the cabinet to a memory file, the other checks the log and a directory listing to show that
// no cabinet is written.
class CabActions : public testing::SaveDialogTest {
protected:
    void SetUp() override
    {
        SaveDialogTest::SetUp();
        registry = make<app::ActionRegistryImpl>(dir.path("cache"));
        registerZipActions(registry.get());
        registerCabActions(registry.get());
        // The sink captures this fixture, so TearDown must put the old one back before `logged` is
        // destroyed.
        previous = setArchiveLogSink([this](const String& line) { logged.push_back(line.str()); });
    }
    void TearDown() override { setArchiveLogSink(std::move(previous)); }

    Ref<ObjectCab> cabinet(const testing::CabSpec& spec)
    {
        ParserCab parser;
        parser.setSource(make<MemoryInputStream>(testing::makeCabinet(spec)).get());
        return ref_cast<ObjectCab>(parser.parse("set.cab"));
    }

    Ref<app::ActionRegistryImpl> registry;
    std::vector<std::string> logged;
    ArchiveLogSink previous;
};

TEST_F(CabActions, DecompressGivesAMemoryFileNamedWithTheEntrysPath)
{
    testing::CabSpec spec;
    // The backslash path is looked up below as "/docs/readme.txt"; lzx.bin is the entry that
    // cannot be read.
    spec.files = {testing::CabFileSpec("docs\\readme.txt", testing::bytesOf("read me")),
                  testing::CabFileSpec("lzx.bin", testing::bytesOf("x"), 1)};
    spec.folders = {testing::CabFolderSpec{1}, testing::CabFolderSpec{3}};
    Ref<ObjectCab> cab = cabinet(spec);
    workspace::DataFile* entry = cab->getRootFileSet()->findDataFileByPath("/docs/readme.txt");
    ASSERT_TRUE(entry);
    app::ActionContext onEntry(entry, nullptr);
    EXPECT_EQ(registry->canPerform("decompress", onEntry), 1);
    auto file = ref_cast<workspace::MemDataFile>(registry->performAction("decompress", onEntry));
    ASSERT_TRUE(file);
    // The file name is the entry's whole path, not just its last part.
    EXPECT_EQ(file->getFileName(), entry->getPath());
    EXPECT_EQ(file->getParent(), workspace::RootMemFileSet::getGlobal());
    EXPECT_EQ(readAll(*file->openInputStream()), testing::bytesOf("read me"));

    // An entry that cannot be read gives no file; a disk file is not a cabinet's entry.
    app::ActionContext onLzx(cab->getRootFileSet()->findDataFile("lzx.bin"), nullptr);
    EXPECT_FALSE(registry->performAction("decompress", onLzx));
    app::ActionContext onDisk(root->findDataFile("notes.txt"), nullptr);
    EXPECT_EQ(registry->canPerform("decompress", onDisk), 0);
}

TEST_F(CabActions, CompressLeavesTheFolderToZipAndWritesNoCabinet)
{
    chosen = dir.path("f.zip");
    app::ActionContext onFolder(root.get(), nullptr);
    onFolder.recurse = 1;
    registry->performAction("compress", onFolder);
    EXPECT_TRUE(globalFileSystem().exists(dir.path("f.zip"))) << "ZIP's writer kept the folder's name";
    app::ActionContext onFile(root->findDataFile("notes.txt"), nullptr);
    EXPECT_EQ(registry->performAction("compress", onFile)->toString(), "-1");

    // Asked directly, past the registry, the cabinet action declines the folder, and its folder
    // action logs one line. `logged` covers the whole test, so the exact match also shows that the
    // two registry runs above logged nothing there.
    auto compress = make<CompressCabAction>(registry.get());
    app::ActionContext context(root.get(), nullptr);
    EXPECT_EQ(compress->canHandle(context), 0);
    EXPECT_EQ(compress->getFolderAction()->perform(context), 0);
    EXPECT_THAT(logged, ElementsAre("Writing cabinet files is not supported; use Compress... to make a ZIP"));
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir.path().str()))
        files.push_back(e.path().filename().string());
    // A directory iterator gives no fixed order, so the names are sorted before the exact
    // comparison.
    std::sort(files.begin(), files.end());
    EXPECT_THAT(files, ElementsAre("f", "f.zip"));
}

} // namespace
} // namespace olv::archives
