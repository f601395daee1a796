// Compound files of the commands and the browser checked against olefile and gsf: a "Save As
// ..." copy and a backup of a three-level folder read there with the tree and bytes of the
// original, and files `gsf createole` writes show in the browser as `gsf list` and `gsf cat`
// show them.
#include "archives/ArchivesClasses.h"
#include "archives/tests/StgPeerReaders.h"
#include "archives/tests/StgTestFiles.h"
#include "archives/ui/StgActions.h"
#include "archives/ui/StgDocViewer.h"

#include "workspace/FileSetType.h"
#include "workspace/RootFileSets.h"
#include "workspace/WorkspaceClasses.h"

#include "testing/Peer.h"
#include "testing/TempDir.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/ObjectProps.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include <zlib.h>

namespace olv::archives {
namespace {

using olv::testing::runPeer;
using olv::testing::TempDir;
using testing::Bytes;
using testing::Tree;

// A three-level folder, as the tree the readers should find.
Tree writeFolder(const TempDir& dir, const std::string& top)
{
    Tree tree;
    const auto put = [&](const std::string& name, Bytes data) {
        dir.writeBytes(String(top + "/" + name), data);
        tree[name] = std::move(data);
    };
    put("readme", testing::pattern(23, 1));
    put("docs/guide", testing::pattern(5000, 2));
    put("docs/readme", testing::pattern(70, 3));
    put("docs/deep/edge", testing::pattern(4096, 4));
    put("docs/deep/below", testing::pattern(4095, 5));
    put("empty", {});
    tree["docs/"] = {};
    tree["docs/deep/"] = {};
    return tree;
}

// The streams of a backup are stored deflated (zlib); the readers give the stored bytes.
Tree inflated(Tree tree)
{
    for (auto& [name, bytes] : tree) {
        if (bytes.empty() || name.back() == '/')
            continue;
        Bytes out(1 << 20);
        uLongf length = out.size();
        EXPECT_EQ(uncompress(out.data(), &length, bytes.data(), bytes.size()), Z_OK) << name;
        out.resize(length);
        bytes = std::move(out);
    }
    return tree;
}

// Names, and whether the bytes match, without printing megabytes when they do not.
std::vector<std::string> differences(const Tree& a, const Tree& b)
{
    std::vector<std::string> out;
    for (const auto& [name, bytes] : a)
        if (!b.contains(name) || b.at(name) != bytes)
            out.push_back(name);
    for (const auto& [name, bytes] : b)
        if (!a.contains(name))
            out.push_back(name);
    return out;
}

class StgUiPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::testing::app();
        registerRuntimeClasses();
        workspace::registerWorkspaceClasses();
        registerArchivesClasses();
        registerStgDocViewer(nullptr);
    }
    TempDir dir;
};

TEST_F(StgUiPeer, SaveAsCopiesAndBackupsReadBackInOlefileAndGsf)
{
    const Tree expected = writeFolder(dir, "src");
    auto src = make<workspace::RootFileSet>(dir.path("src"), make<workspace::DirFileSetType>());
    const String backup = dir.path("src.stg");
    EXPECT_EQ(writeStgBackup(src.get(), backup), 0);
    EXPECT_THAT(differences(inflated(testing::readWithGsf(backup)), expected), ::testing::IsEmpty());
    EXPECT_THAT(differences(inflated(testing::readWithOlefile(dir, backup)), expected), ::testing::IsEmpty());

    // The copy of an open file, with a change made after it was opened.
    Ref<ObjectStg> open = testing::openStg(backup, true);
    testing::writeStream(testing::rootOf(open), "later", testing::pattern(300, 9));
    const String copy = dir.path("copy.stg");
    writeStgCopy(open.get(), copy);
    Tree withChange = expected;
    withChange["later"] = testing::pattern(300, 9);
    EXPECT_THAT(differences(inflated(testing::readWithGsf(copy)), withChange), ::testing::IsEmpty());
    TempDir other;
    EXPECT_THAT(differences(inflated(testing::readWithOlefile(other, copy)), withChange),
                ::testing::IsEmpty());
}

// Every storage and stream the browser shows, expanding everything, with the bytes of the
// streams' dump lines read back from their hexadecimal text.
void browse(StgDocViewer& viewer, ui::ITree* tree, ui::TreeItem parent, const std::string& prefix, Tree& out,
            std::map<std::string, std::int64_t>& sizes)
{
    StgDocTree* model = viewer.getDocTree();
    model->openPath(parent);
    for (int i = 0; i < tree->getChildCount(parent); ++i) {
        ui::TreeItem item = tree->getChild(parent, i);
        auto* data = StgDocTree::itemOf(tree, item);
        const std::string path = prefix + data->m_name.str();
        if (data->m_kind == StgDocItem::kStorage) {
            out[path + "/"] = {};
            browse(viewer, tree, item, path + "/", out, sizes);
            continue;
        }
        sizes[path] = data->m_size;
        Bytes& bytes = out[path];
        model->openPath(item);
        for (int k = 0; k < tree->getChildCount(item); ++k) {
            // "offset " then " xx" per byte, blanks after the last one.
            const std::string line = StgDocTree::itemOf(tree, tree->getChild(item, k))->m_name.str();
            for (std::size_t b = 0; b < 16 && line.size() >= 12 + 3 * b && line[10 + 3 * b] != ' '; ++b)
                bytes.push_back(
                    static_cast<std::uint8_t>(std::stoi(line.substr(10 + 3 * b, 2), nullptr, 16)));
        }
    }
}

TEST_F(StgUiPeer, FilesGsfWritesShowInTheBrowserAsGsfShowsThem)
{
    Tree expected = writeFolder(dir, "in");
    const String file = dir.path("made.msg");
    runPeer({"gsf", "createole", file.str(), "readme", "docs", "empty"}, dir.path("in").str());
    auto viewer = make<StgDocViewer>();
    ASSERT_TRUE(viewer->loadDocument(file));
    ui::ITree* tree = viewer->getDocTree()->getTree();
    Tree shown;
    std::map<std::string, std::int64_t> sizes;
    browse(*viewer, tree, tree->getChild(nullptr, 0), "", shown, sizes);
    const Tree gsf = testing::readWithGsf(file);
    EXPECT_EQ(shown, gsf);
    EXPECT_EQ(gsf, expected);
    std::istringstream list(runPeer({"gsf", "list", file.str()}).out);
    for (std::string line; std::getline(list, line);)
        if (!line.empty() && line[0] == 'f') {
            std::istringstream fields(line);
            std::string kind, date, time, size, path;
            fields >> kind >> date >> time >> size >> path;
            EXPECT_EQ(sizes[path], std::stoll(size)) << path;
        }
}

} // namespace
} // namespace olv::archives
