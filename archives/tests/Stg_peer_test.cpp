// Compound files checked against two readers and a writer nobody here wrote: olefile
// (python3-olefile) and gsf (libgsf-bin). Files this engine writes read back there with the
// same tree and bytes, and files gsf writes read back here.
#include "archives/StgLayout.h"
#include "archives/tests/StgPeerReaders.h"
#include "archives/tests/StgSharedChains.h"
#include "archives/tests/StgTestFiles.h"

#include "testing/Peer.h"
#include "testing/TempDir.h"

#include "platform/runtime/FileBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

namespace olv::archives {
namespace {

using olv::testing::runPeer;
using olv::testing::TempDir;
using testing::Bytes;
using testing::readWithGsf;
using testing::readWithOlefile;
using testing::Tree;

// The same through this engine.
Tree readWithUs(const String& file)
{
    Tree tree;
    Ref<ObjectStg> stg = testing::openStg(file, false);
    std::vector<std::pair<workspace::FileSet*, std::string>> pending{{testing::rootOf(stg), ""}};
    while (!pending.empty()) {
        auto [set, prefix] = pending.back();
        pending.pop_back();
        for (int i = 0; i < set->getFileSetCount(); ++i) {
            const std::string path = prefix + set->getFileSet(i)->getDirName().str();
            tree[path + "/"] = {};
            pending.emplace_back(set->getFileSet(i), path + "/");
        }
        for (int i = 0; i < set->getFileCount(); ++i)
            tree[prefix + set->getFile(i)->getFileName().str()] = testing::readStream(set->getFile(i));
    }
    return tree;
}

std::vector<std::string> namesOf(const Tree& tree)
{
    std::vector<std::string> names;
    for (const auto& [name, bytes] : tree)
        names.push_back(name + " " + std::to_string(bytes.size()));
    return names;
}

void expectSameTree(const Tree& actual, const Tree& expected)
{
    EXPECT_EQ(namesOf(actual), namesOf(expected));
    for (const auto& [name, bytes] : expected) {
        auto it = actual.find(name);
        if (it != actual.end()) {
            EXPECT_TRUE(it->second == bytes) << name;
        }
    }
}

// Writes the tree with this engine, then renames, removes and rewrites some of it.
Tree writeWithUs(const String& path, std::size_t bigSize)
{
    Tree tree;
    Ref<ObjectStg> stg = createStgFile(path);
    stg->setWritable(true);
    RootStgFileSet* root = testing::rootOf(stg);
    const auto put = [&](workspace::FileSet* folder, const std::string& prefix, const char* name,
                         Bytes data) {
        testing::writeStream(folder, name, data);
        tree[prefix + name] = std::move(data);
    };
    put(root, "", "Small", testing::pattern(100, 1));
    put(root, "", "Cutoff", testing::pattern(4096, 2));
    put(root, "", "JustBelow", testing::pattern(4095, 3));
    put(root, "", "Empty", {});
    put(root, "", "Big", testing::pattern(bigSize, 4));
    Ref<workspace::FileSet> docs = root->getOrCreateFileSet("Docs");
    tree["Docs/"] = {};
    put(docs.get(), "Docs/", "Letter", testing::pattern(5120, 5));
    Ref<workspace::FileSet> deeper = docs->getOrCreateFileSet("Deeper");
    tree["Docs/Deeper/"] = {};
    put(deeper.get(), "Docs/Deeper/", "Note", testing::pattern(33, 6));
    put(deeper.get(), "Docs/Deeper/", "Old", testing::pattern(7000, 7));
    deeper->findDataFile("Old")->rename("Renamed");
    tree["Docs/Deeper/Renamed"] = tree["Docs/Deeper/Old"];
    tree.erase("Docs/Deeper/Old");
    put(root, "", "Gone", testing::pattern(6000, 8));
    root->findDataFile("Gone")->deleteFile();
    tree.erase("Gone");
    put(docs.get(), "Docs/", "Letter", testing::pattern(300, 9)); // rewritten shorter, into the mini stream
    Ref<workspace::FileSet> spare = root->getOrCreateFileSet("Spare");
    spare->rename("Moved");
    tree["Moved/"] = {};
    // gsf lists an empty storage as an empty stream: this one holds something.
    put(spare.get(), "Moved/", "Inside", testing::pattern(10, 10));
    return tree;
}

TEST(StgPeer, FilesWeWriteReadBackWithOlefileAndGsf)
{
    TempDir dir;
    const String path = dir.path("ours.stg");
    const Tree expected = writeWithUs(path, 20000);
    expectSameTree(readWithUs(path), expected);
    expectSameTree(readWithOlefile(dir, path), expected);
    expectSameTree(readWithGsf(path), expected);
}

TEST(StgPeer, LargeFilesWeWriteUseFatExtensionSectorsOthersRead)
{
    TempDir dir;
    const String path = dir.path("large.stg");
    const Tree expected = writeWithUs(path, 9u << 20);
    {
        Ref<ObjectStg> stg = testing::openStg(path, false);
        EXPECT_GT(stg->getFat()->getFatSectorCount(), 109);
    }
    expectSameTree(readWithOlefile(dir, path), expected);
    expectSameTree(readWithGsf(path), expected);
}

// A folder tree given to `gsf createole`; folders become storages.
Tree writeWithGsf(const TempDir& dir, const String& path, std::size_t hugeSize)
{
    Tree tree;
    const auto put = [&](const std::string& name, Bytes data) {
        dir.writeBytes("src/" + String(name), data);
        tree[name] = std::move(data);
    };
    put("Stream1", testing::pattern(23, 1));
    put("Storage1/Small", testing::pattern(4, 2));
    put("Storage1/BigStream", testing::pattern(8893, 3));
    put("Storage1/Deeper/Edge", testing::pattern(4096, 4));
    put("Storage1/Deeper/Below", testing::pattern(4095, 5));
    put("Empty", {});
    put("Huge", testing::pattern(hugeSize, 6));
    tree["Storage1/"] = {};
    tree["Storage1/Deeper/"] = {};
    runPeer({"gsf", "createole", path.str(), "Stream1", "Storage1", "Empty", "Huge"}, dir.path("src").str());
    return tree;
}

TEST(StgPeer, FilesGsfWritesReadBackHere)
{
    TempDir dir;
    const String path = dir.path("gsf.ole");
    const Tree expected = writeWithGsf(dir, path, 9u << 20);
    {
        Ref<ObjectStg> stg = testing::openStg(path, false);
        EXPECT_GT(stg->getFat()->getExtensionSectors().size(), 0u);
    }
    expectSameTree(readWithUs(path), expected);
}

TEST(StgPeer, FilesGsfWroteStayReadableAfterWeChangeThem)
{
    TempDir dir;
    const String path = dir.path("gsf.ole");
    Tree expected = writeWithGsf(dir, path, 20000);
    {
        Ref<ObjectStg> stg = testing::openStg(path, true);
        RootStgFileSet* root = testing::rootOf(stg);
        testing::writeStream(root, "Added", testing::pattern(3000, 10));
        expected["Added"] = testing::pattern(3000, 10);
        testing::writeStream(root, "Huge", testing::pattern(70000, 11));
        expected["Huge"] = testing::pattern(70000, 11);
        root->findFileSetByPath("/Storage1")->findDataFile("BigStream")->rename("Renamed");
        expected["Storage1/Renamed"] = expected["Storage1/BigStream"];
        expected.erase("Storage1/BigStream");
        root->findDataFile("Stream1")->deleteFile();
        expected.erase("Stream1");
    }
    expectSameTree(readWithUs(path), expected);
    expectSameTree(readWithOlefile(dir, path), expected);
    expectSameTree(readWithGsf(path), expected);
}

// Some writers' chains run into each other: here the mini stream's chain goes on into the
// chain of "Huge", as in files a common spreadsheet writer makes. olefile and gsf read every
// stream; so do we, each along its own chain, and we name the shared sectors and refuse to
// write.
TEST(StgPeer, ChainsThatRunIntoEachOtherReadAsOlefileAndGsfReadThem)
{
    TempDir dir;
    const String path = dir.path("gsf.ole");
    const Tree expected = writeWithGsf(dir, path, 20000);
    const testing::SharedChains joined = testing::runMiniStreamInto(path, "Huge");
    ASSERT_FALSE(joined.shared.empty());
    const std::vector<std::int32_t>& huge = joined.shared;
    const String shared = dir.writeBytes("shared.ole", joined.bytes);
    expectSameTree(readWithOlefile(dir, shared), expected);
    expectSameTree(readWithGsf(shared), expected);
    expectSameTree(readWithUs(shared), expected);

    Ref<ObjectStg> stg = testing::openStg(shared, true);
    ASSERT_TRUE(stg);
    EXPECT_EQ(stg->getSharedUnits(),
              String::format("sectors %d-%d are shared by stream Root Entry and stream Huge", huge.front(),
                             huge.back()));
    EXPECT_THROW(testing::writeStream(testing::rootOf(stg), "Added", testing::pattern(10)), Exception);
    stg = nullptr;
    EXPECT_TRUE(readFileBytes(shared) == joined.bytes);
}

// The Perl writer (package libole-storage-lite-perl) puts every large stream on one chain that
// runs on from the mini stream to the end of the file: each stream reads along its own chain as
// far as its bytes reach, the run-on parts are named as shared, and nothing is written.
TEST(StgPeer, FilesThePerlWriterMakesReadAsOlefileAndGsfReadThem)
{
    TempDir dir;
    dir.write("write.pl", R"(use OLE::Storage_Lite;
my @children;
for my $i (0 .. 42) {
    my $size = $i % 5 == 0 ? 20000 + $i * 100 : 300 + $i * 37;
    my $data = join("", map { chr(($i * 7 + $_) % 256) } 0 .. $size);
    push @children, OLE::Storage_Lite::PPS::File->new(OLE::Storage_Lite::Asc2Ucs("S$i"), $data);
}
OLE::Storage_Lite::PPS::Root->new(undef, undef, \@children)->save($ARGV[0]);
)");
    runPeer({"perl", "write.pl", "perl.ole"}, dir.path().str());
    const String path = dir.path("perl.ole");
    const Bytes before = readFileBytes(path);
    const Tree expected = readWithOlefile(dir, path);
    ASSERT_EQ(expected.size(), 43u);
    expectSameTree(readWithGsf(path), expected);
    expectSameTree(readWithUs(path), expected);

    Ref<ObjectStg> stg = testing::openStg(path, true);
    ASSERT_TRUE(stg);
    EXPECT_NE(stg->getSharedUnits().indexOf("shared by stream Root Entry and stream S"), -1)
        << stg->getSharedUnits().str();
    EXPECT_THROW(testing::writeStream(testing::rootOf(stg), "Added", testing::pattern(10)), Exception);
    stg = nullptr;
    EXPECT_TRUE(readFileBytes(path) == before);
}

} // namespace
} // namespace olv::archives
