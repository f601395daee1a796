// The compound-document browser over files this engine writes: captions, dump lines, the
// expansion rules, a stream that cannot be read, a locked file, and the viewer registry's
// fall-through for other files.
#include "archives/StgLayout.h"
#include "archives/tests/StgTestFiles.h"
#include "archives/ui/StgDocViewer.h"

#include "app/actions/ui/DocViewerRegistry.h"

#include "testing/TempDir.h"

#include "platform/runtime/CodeModule.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace olv::archives {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Writes a small compound file, loads it in the viewer and reads the resulting tree as a user
// would see it. SetUp prepares the file and collects message box texts in `messages`; a test may
// alter the file first, then calls load() and opens items from the root downwards. captions() and
// child() take their text from `viewer`, so load() has to come before them. The last test uses
// viewers of its own to check which files are accepted, first directly and then through the viewer
// registry.
class StgDocBrowser : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::testing::app();
        registerRuntimeClasses();
        registerStgDocViewer(nullptr);
        hooks->messageBox = [this](const String& text, const String&, int) {
            messages.push_back(text.str());
            return ui::IDOK;
        };
        path = dir.path("b.stg");
        // The reference ends with SetUp, so the fixture itself does not keep the file open when a
        // test loads it.
        Ref<ObjectStg> stg = createStgFile(path);
        stg->setWritable(true);
        RootStgFileSet* root = testing::rootOf(stg);
        // The sizes are picked around the 16-byte dump line: 40 bytes fill two lines and half of a
        // third, 17 spill one byte into a second line, and the empty stream gives none.
        testing::writeStream(root, "forty", testing::pattern(40));
        testing::writeStream(root, "none", {});
        Ref<workspace::FileSet> folder = root->getOrCreateFileSet("Folder");
        testing::writeStream(folder.get(), "inner", testing::pattern(17, 2));
        root->getOrCreateFileSet("Hollow");
    }

    // A failed load is recorded but does not stop the test; without a document tree the result is
    // null.
    ui::ITree* load()
    {
        viewer = make<StgDocViewer>();
        EXPECT_TRUE(viewer->loadDocument(path));
        return viewer->getDocTree() ? viewer->getDocTree()->getTree() : nullptr;
    }

    // Lists only the children already in the tree and does not open the parent, so tests call
    // openPath first.
    std::vector<std::string> captions(ui::ITree* tree, ui::TreeItem parent)
    {
        std::vector<std::string> out;
        for (int i = 0; i < tree->getChildCount(parent); ++i)
            out.push_back(
                viewer->getItemText(tree->getChild(parent, i), tree->getItemObject(tree->getChild(parent, i)))
                    .str());
        return out;
    }

    // Matches by prefix because a caption also carries the size: "forty" finds "forty (40 bytes)".
    // The first match wins. A miss fails the test and returns null, which the tree takes as the
    // parent of the top item.
    ui::TreeItem child(ui::ITree* tree, ui::TreeItem parent, const std::string& caption)
    {
        for (int i = 0; i < tree->getChildCount(parent); ++i)
            if (viewer->getItemText(tree->getChild(parent, i), tree->getItemObject(tree->getChild(parent, i)))
                    .str()
                    .starts_with(caption))
                return tree->getChild(parent, i);
        ADD_FAILURE() << "no item " << caption;
        return nullptr;
    }

    olv::testing::TempDir dir;
    String path;
    Ref<StgDocViewer> viewer;
    ui::ScopedModalHooks hooks;
    std::vector<std::string> messages;
};

TEST_F(StgDocBrowser, ShowsTheFileItsStoragesAndStreamsWithTheirSizes)
{
    {
        // Files of 512-byte sectors keep sizes in 32 bits; the word above may hold anything.
        Ref<ObjectStg> stg = testing::openStg(path, true);
        // Read as the upper half of a 64-bit size, this 7 would turn 40 bytes into 7 * 2^32 + 40 =
        // 30064771112. The caption below must still say 40.
        stg->setEntryInt(stg->findChild(0, "forty"), stg::kReserved, 7);
    }
    ui::ITree* tree = load();
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->getChildCount(nullptr), 1);
    ui::TreeItem root = tree->getChild(nullptr, 0);
    EXPECT_EQ(captions(tree, nullptr), std::vector<std::string>{path.str() + " (0 bytes)"});
    // The root can always be opened; the file's name order puts shorter names first.
    EXPECT_TRUE(tree->canExpand(root));
    EXPECT_TRUE(tree->openPath(root));
    // Lengths 4, 5, 6 and 6 give this order; Folder and Hollow are equally long, so their letters
    // decide.
    EXPECT_THAT(captions(tree, root),
                ElementsAre("none (0 bytes)", "forty (40 bytes)", "Folder (0 bytes)", "Hollow (0 bytes)"));
    // A storage with elements can be opened, an empty one cannot; opening twice adds once.
    ui::TreeItem folder = child(tree, root, "Folder");
    EXPECT_TRUE(tree->canExpand(folder));
    EXPECT_FALSE(tree->canExpand(child(tree, root, "Hollow")));
    tree->openPath(folder);
    tree->openPath(folder);
    EXPECT_THAT(captions(tree, folder), ElementsAre("inner (17 bytes)"));
    EXPECT_TRUE(tree->openPath(child(tree, folder, "inner")));
    // 17 bytes make one full line of 16 and one line with the last byte.
    EXPECT_EQ(tree->getChildCount(child(tree, folder, "inner")), 2);
}

TEST_F(StgDocBrowser, DumpsAStreamSixteenBytesALine)
{
    ui::ITree* tree = load();
    ui::TreeItem root = tree->getChild(nullptr, 0);
    tree->openPath(root);
    ui::TreeItem forty = child(tree, root, "forty");
    tree->openPath(forty);
    const std::vector<std::string> lines = captions(tree, forty);
    ASSERT_EQ(lines.size(), 3u);
    // Offsets are hexadecimal: the third line starts at 00000020, which is byte 32, and holds the
    // remaining 8 of the 40 bytes.
    EXPECT_THAT(lines[0], StartsWith("00000000 "));
    EXPECT_THAT(lines[2], StartsWith("00000020 "));
    // A dump line is never opened; a stream of no bytes has no lines.
    EXPECT_FALSE(tree->canExpand(tree->getChild(forty, 0)));
    ui::TreeItem none = child(tree, root, "none");
    EXPECT_FALSE(tree->openPath(none));
    EXPECT_EQ(tree->getChildCount(none), 0);
    EXPECT_EQ(viewer->getItemIconIndex(tree->getItemObject(tree->getChild(forty, 0)), 0), 49);
    EXPECT_EQ(viewer->getItemIconIndex(tree->getItemObject(root), 1), 3);
    EXPECT_EQ(viewer->getItemIconIndex(tree->getItemObject(forty), 0), 3);
    // Opening the empty stream returned false above, yet that is no read error, so no message was
    // shown.
    EXPECT_TRUE(messages.empty());
}

TEST_F(StgDocBrowser, ALongDumpEndsWithTheCountOfBytesNotShown)
{
    ui::ITree* tree = load();
    // Set before the stream is opened, since that is when its lines are added. With 32 of 40 bytes
    // allowed, two full lines appear and the closing line counts the other 8.
    viewer->getDocTree()->setMaxDumpBytes(32);
    ui::TreeItem root = tree->getChild(nullptr, 0);
    tree->openPath(root);
    ui::TreeItem forty = child(tree, root, "forty");
    tree->openPath(forty);
    EXPECT_THAT(captions(tree, forty),
                ElementsAre(StartsWith("00000000 "), StartsWith("00000010 "), "8 more bytes not shown"));
}

TEST_F(StgDocBrowser, AStreamThatCannotBeReadSaysSo)
{
    {
        // Marked deflated, but its bytes are plain: inflating them fails.
        Ref<ObjectStg> stg = testing::openStg(path, true);
        stg->setCompressed(true);
        stg->setEntryInt(stg->findChild(0, "forty"), stg::kUserFlags,
                         static_cast<std::int32_t>(stg::kDeflatedFlag));
    }
    ui::ITree* tree = load();
    ui::TreeItem root = tree->getChild(nullptr, 0);
    tree->openPath(root);
    ui::TreeItem forty = child(tree, root, "forty");
    tree->openPath(forty);
    EXPECT_EQ(tree->getChildCount(forty), 0);
    // The failed read is reported exactly once and leaves the item without children, not with a
    // partial dump.
    EXPECT_THAT(messages, ElementsAre("Unable to read from stream."));
}

TEST_F(StgDocBrowser, AFileLockedForWritingOrOfAnotherKindDoesNotLoad)
{
    const int fd = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    // A flock lock belongs to the open file description, so it also conflicts with a separate open
    // in the same process. That lets one test play both the writer and the viewer.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    auto locked = make<StgDocViewer>();
    EXPECT_FALSE(locked->loadDocument(path));
    ::close(fd);
    // Closing the descriptor released the lock. The same viewer object loads now, so a failed
    // attempt does not spoil it for a later one.
    EXPECT_TRUE(locked->loadDocument(path));

    // A file of another kind, or none, is an expected miss of the probe: nothing is traced.
    std::vector<std::string> traced;
    // The hook captures the local `traced` by reference, so the old hook must be back before this
    // test ends. The checks in between are EXPECT, not ASSERT, so a failure cannot skip the
    // restoring call.
    const CodeModule::TraceHook oldTrace =
        CodeModule::setTraceHook([&](const String& text) { traced.push_back(text.str()); });
    dir.write("plain.txt", "not a compound file");
    EXPECT_FALSE(locked->loadDocument(dir.path("plain.txt")));
    EXPECT_FALSE(locked->loadDocument(dir.path("missing.doc")));
    CodeModule::setTraceHook(oldTrace);
    EXPECT_THAT(traced, ::testing::IsEmpty());

    // Through the generic file viewers: a compound file opens in the browser, others go on.
    app::registerDocViewerRegistryClasses();
    // The registry is created by class name, which is why its classes are registered just before.
    auto registry =
        queryInterface<app::IDocViewerRegistry>(globalRuntime().createObject("DocViewerRegistryImpl"));
    ASSERT_TRUE(registry);
    // Unlike the call in SetUp, which passes null, this one hands over the registry's
    // configuration interface, so the browser is entered in this registry.
    registerStgDocViewer(queryInterface<ui::IDocViewerRegistryConfig>(registry.get()).get());
    EXPECT_TRUE(dynamic_cast<StgDocViewer*>(registry->createViewerForFile(path).get()));
    // The cast gives null both for a different viewer and for no viewer, so this only shows that
    // the browser did not take the file.
    EXPECT_FALSE(dynamic_cast<StgDocViewer*>(registry->createViewerForFile(dir.path("plain.txt")).get()));
}

} // namespace
} // namespace olv::archives
