// A parsed JPEG in the object tree, on Qt's offscreen platform: a 4:2:0 restart-marked file
// opens as its segments, its "Data" node as rows of MCUs and each row as its tiles; the file's
// popup offers "Show" and "Save As ...", which writes the
// file's bytes where the file dialog says.
#include "JpegTestFiles.h"

#include "binformats/ui/JpegObjectUI.h"

#include "app/actions/ui/ObjectActions.h"
#include "app/actions/ui/ObjectTreeViewer.h"
#include "app/actions/ui/RuntimeTypeUI.h"

#include "platform/runtime/FileBytes.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Frame.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/TreeControl.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <QMainWindow>
#include <gtest/gtest.h>

namespace olv::binformats {
namespace {

using namespace jpegtest;

// Both tests start from a fresh temporary folder and a new ObjectActions that the JPEG commands
// are registered with. One test shows a parsed file in a real viewer and frame, opening nodes and
// checking the tree against the file's bytes. The other asks the same actions object for the popup
// and runs a command, with no viewer or frame.
class JpegTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This goes first because Qt needs its application object before any widget is created.
        ui::testing::app();
        registerAll();
        app::registerObjectTreeViewer(nullptr);
        actions = make<app::ObjectActions>();
        app::registerRuntimeTypeUI(actions.get());
        registerJpegObjectUI(actions.get());
    }
    void TearDown() override { ui::testing::closeFrames(); }
    // A 4:2:0 file with a restart marker after every MCU row, from cjpeg.
    Bytes restartMarkedFile()
    {
        const std::string at = m_dir.path().str();
        // The fixed seed keeps the picture the same from run to run. The height of 40 is no
        // multiple of 16, so the last MCU row is a partial one.
        olv::testing::runPeer({"convert", "-size", "96x40", "-seed", "5", "plasma:fractal", "src.ppm"}, at);
        // A plain -restart number counts MCU rows, where a B suffix would count MCUs, so here the
        // interval is six MCUs.
        olv::testing::runPeer(
            {"cjpeg", "-restart", "1", "-sample", "2x2", "-outfile", "tiles.jpg", "src.ppm"}, at);
        return readFileBytes(m_dir.path("tiles.jpg"));
    }

    olv::testing::TempDir m_dir;
    Ref<app::ObjectActions> actions;
};

// Searches direct children only and returns the first whose object prints exactly this text. A
// null parent stands for the top level, and null is also the result for no match, so check a
// result before using it as a parent.
ui::TreeItem childNamed(ui::ITree& tree, ui::TreeItem parent, const std::string& text)
{
    for (int i = 0; i < tree.getChildCount(parent); ++i) {
        const ui::TreeItem item = tree.getChild(parent, i);
        if (tree.getItemObject(item)->toString().str() == text)
            return item;
    }
    return nullptr;
}

TEST_F(JpegTree, RowsAndTilesOfARestartMarkedFile)
{
    const Bytes bytes = restartMarkedFile();
    Ref<ObjectJpeg> jpeg = parseJpeg(bytes);
    ASSERT_TRUE(jpeg);
    // Creation by name relies on the registration done in SetUp.
    auto viewer = ref_cast<app::ObjectTreeViewer>(globalRuntime().createObject("ObjectTreeViewer"));
    viewer->setObjectActions(actions.get());
    viewer->setObject(jpeg.get());
    auto frame = ref_cast<ui::JFrame>(ui::createComponent("JFrameAutoClose"));
    frame->setLayout(make<ui::JBorderLayout>().get());
    frame->add(ui::componentOf(viewer.get()).get(), ui::JBorderLayout::CENTER);
    frame->setBounds({100, 50, 520, 640});
    frame->show();
    ui::testing::processEvents();

    ui::ITree* tree = viewer->getTree();
    ASSERT_NE(tree, nullptr);
    auto* control = dynamic_cast<ui::JTreeControl*>(viewer->getInnerControl());
    ASSERT_NE(control, nullptr);
    const ui::TreeItem data = childNamed(*tree, nullptr, "Data");
    ASSERT_NE(data, nullptr);
    control->expandItem(data);
    // Pending events run after an expansion, so that the counts below are taken from the opened
    // node.
    ui::testing::processEvents();
    // 96 x 40 at 2 x 2: six MCUs a row, three rows.
    ASSERT_EQ(tree->getChildCount(data), 3);
    // Rows count from 0 and the label ends with the number of the row's first tile: with six tiles
    // a row, row 1 starts at tile 6 and row 2 at tile 12.
    const ui::TreeItem row = childNamed(*tree, data, "Row = 1 - Tile =6");
    ASSERT_NE(row, nullptr);
    control->expandItem(row);
    control->expandItem(childNamed(*tree, data, "Row = 2 - Tile =12"));
    ui::testing::processEvents();
    ASSERT_EQ(tree->getChildCount(row), 6);
    // The row's first tile starts right after its restart marker.
    auto* tile = dynamic_cast<JpegTile*>(tree->getItemObject(tree->getChild(row, 0)));
    ASSERT_NE(tile, nullptr);
    // Tile offsets index the whole file, so the two bytes before the tile are the marker. Tile 6
    // follows the first interval, hence RST0 (0xD0); tile 12 would follow 0xD1.
    EXPECT_EQ(bytes[tile->getOffset() - 2], 0xFF);
    EXPECT_EQ(bytes[tile->getOffset() - 1], 0xD0);
    control->selectItem(tree->getChild(row, 0));
    ui::testing::processEvents();
    ui::testing::screenshot(frame->window(), "jpeg-tree");
}

TEST_F(JpegTree, PopupOffersShowAndSaveAs)
{
    const Bytes bytes = join({kSoi, segment(0xFE, {'h', 'i'}), kEoi});
    // Parsed here and not through parseJpeg, which names every file "test.jpg": the name given
    // here is the one the dialog must propose at the end.
    auto parser = make<ParserJpeg>();
    auto source = make<MemoryInputStream>(bytes);
    parser->setSource(source.get());
    Ref<ObjectJpeg> jpeg = ref_cast<ObjectJpeg>(parser->parse("hi.jpg"));
    app::ActionContext context = actions->makeContext(jpeg.get());
    Ref<ui::Menu> menu = actions->getPopupMenu(context);
    ASSERT_TRUE(menu);
    EXPECT_EQ(ui::MenuHelper::findItem(menu.get(), kJpegShowCommand)->getLabel(), "Show");
    EXPECT_EQ(ui::MenuHelper::findItem(menu.get(), kJpegSaveAsCommand)->getLabel(), "Save As ...");
    // The first element spells out std::pair because the list's type is deduced from it alone; the
    // second pair of braces then converts to that type.
    for (const auto& [command, state] : {std::pair{"1", 1}, {"2", 1}})
        EXPECT_EQ(actions->getObjectCommandState(context, command), state) << command;

    // The target already exists with other content, so the comparison below also proves that
    // saving replaces an old file.
    const String target = m_dir.write("old.jpg", "before");
    ui::ScopedModalHooks hooks;
    std::vector<std::string> proposed;
    // Answers in place of the user: it notes the proposed name and returns the target as the
    // chosen path.
    hooks->fileDialog = [&](ui::FileDialog& dialog) {
        proposed.push_back(dialog.getFile().str());
        return target;
    };
    EXPECT_EQ(actions->doCommand(context, kJpegSaveAsCommand), app::ActionContext::HANDLED);
    EXPECT_EQ(readFileBytes(target), bytes);
    // Comparing the whole list also checks that the dialog was asked exactly once.
    EXPECT_EQ(proposed, std::vector<std::string>{"hi.jpg"});
}

} // namespace
} // namespace olv::binformats
