// The resource commands over resources that the cross tools made: a script with a 24-bit and an
// 8-bit bitmap (drawn by ImageMagick), two dialogs, a menu with nested pop-ups, a string table
// and a message table, compiled by windres into a .res and linked into an x86-64 program. From
// both, "Save As BMP..." gives a file that ImageMagick reads with no pixel apart from the
// source, and "Save Data..." gives exactly the bytes windres stored (read back from the .res by
// Python). "Show..." of the dialogs, the menu and a bitmap is saved as screenshots under
// out/<preset>/screens/res-*.png.
#include "resources/ParseRES.h"
#include "resources/ResourceModel.h"
#include "resources/tests/PeerResources.h"
#include "resources/ui/ResourceCommands.h"
#include "resources/ui/tests/ResourceActionsSupport.h"

#include "platform/runtime/FileBytes.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QMenu>

#include <filesystem>
#include <map>
#include <memory>

namespace olv::resources {
namespace {

using olv::testing::runPeer;
using olv::testing::TempDir;
using testing::FileAnswers;

// The text is a raw string, so C++ leaves \t alone and windres reads it as its own escape. The
// tests depend on several values in it: the ids become names in the split files, such as
// 5_101.bin, and the two dialog captions are the window titles looked for. String ids are stored
// 16 to a block, block = id / 16 + 1, so 1 and 2 fall in block 1 and 17 in block 2.
constexpr const char* kScript = R"(LANGUAGE 9, 1
1 BITMAP "true.bmp"
2 BITMAP "palette.bmp"

101 DIALOG 0, 0, 186, 90
STYLE 0x80C80040
CAPTION "Find Text"
FONT 8, "MS Shell Dlg"
BEGIN
  LTEXT "Find what:", -1, 7, 9, 40, 8
  EDITTEXT 1000, 50, 7, 80, 12, 0x80
  AUTOCHECKBOX "Match case", 1001, 7, 28, 80, 10
  GROUPBOX "Direction", -1, 7, 44, 120, 38
  AUTORADIOBUTTON "Up", 1002, 15, 58, 40, 10
  AUTORADIOBUTTON "Down", 1003, 60, 58, 40, 10
  DEFPUSHBUTTON "Find Next", 1, 136, 7, 44, 14
  PUSHBUTTON "Cancel", 2, 136, 24, 44, 14
END

102 DIALOGEX 0, 0, 160, 70
STYLE 0x80C80040
CAPTION "Choose Colour"
FONT 9, "Segoe UI", 400, 0, 1
BEGIN
  LTEXT "Colour:", -1, 7, 9, 30, 8
  COMBOBOX 1100, 40, 7, 80, 60, 0x0003
  CONTROL "", 1101, "msctls_progress32", 0x0, 7, 30, 146, 10
  DEFPUSHBUTTON "OK", 1, 50, 48, 50, 14
  PUSHBUTTON "Cancel", 2, 103, 48, 50, 14
END

200 MENU
BEGIN
  POPUP "&File"
  BEGIN
    MENUITEM "&Open...\tCtrl+O", 300
    POPUP "&Recent"
    BEGIN
      MENUITEM "First", 310
      MENUITEM "Second", 311
    END
    MENUITEM SEPARATOR
    MENUITEM "E&xit", 301
  END
  POPUP "&Help"
  BEGIN
    MENUITEM "&About", 302
  END
END

STRINGTABLE
BEGIN
  1 "Ready"
  2 "Line\tColumn"
  17 "Second block"
END

1 MESSAGETABLE "messages.bin"
)";

// A message table of one block with two messages, laid out as message compilers write it.
std::vector<std::uint8_t> messageTable()
{
    std::vector<std::uint8_t> b;
    // Both helpers write the low byte first, as the resource formats do: 16 becomes 10 00, and u32
    // builds on u16 by sending the low half first.
    auto u16 = [&](unsigned v) {
        b.push_back(static_cast<std::uint8_t>(v));
        b.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto u32 = [&](unsigned v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    u32(1);
    // The block covers message ids 1 to 2, and its entries begin at byte 16: 4 bytes of block
    // count plus 12 for this block record. Adding a block would move that offset.
    u32(1), u32(2), u32(16);
    for (const std::string text : {"Started\r\n", "Stopped.\r\n"}) {
        std::string padded = text + '\0';
        // Entries start on 4-byte boundaries, so the text is filled with zeros after its
        // terminator. "Started\r\n" is 9 characters, 10 with the zero, and is padded to 12;
        // "Stopped.\r\n" goes from 11 to 12.
        while ((padded.size() + 4) % 4)
            padded += '\0';
        // The length of an entry counts its own 4-byte head, so both messages store 12 + 4 = 16. A
        // reader adds this length to reach the next entry.
        u16(static_cast<unsigned>(padded.size() + 4));
        // Flag 0 marks the text as single-byte characters; UTF-16 text would need 1 here.
        u16(0);
        b.insert(b.end(), padded.begin(), padded.end());
    }
    return b;
}

// Writes each resource's data of the .res as "<type>_<name>.bin" beside it.
constexpr const char* kSplitRes = R"(import struct, sys
data = open(sys.argv[1], 'rb').read()
at = 0
while at + 8 <= len(data):
    size, header = struct.unpack_from('<II', data, at)
    def ident(p):
        if struct.unpack_from('<H', data, p)[0] == 0xFFFF:
            return str(struct.unpack_from('<H', data, p + 2)[0]), p + 4
        end = p
        while struct.unpack_from('<H', data, end)[0] != 0:
            end += 2
        return data[p:end].decode('utf-16-le'), end + 2
    kind, p = ident(at + 8)
    name, p = ident(p)
    open('%s_%s.bin' % (kind, name), 'wb').write(data[at + header:at + header + size])
    at = (at + header + size + 3) & ~3
)";

// The folder is held by pointer, so moving the struct hands over ownership while the directory
// stays where it is. It has to live as long as the tests run, since they read the source bitmaps
// and the split .bin files from it.
struct Made {
    std::unique_ptr<TempDir> dir = std::make_unique<TempDir>();
    std::vector<std::uint8_t> res;
    testing::ImageSection section;
};

const Made& made()
{
    // The static is filled on the first call and shared by every later one, so the external tools
    // run once per process and not once per test. If the lambda throws, the static stays unset and
    // the next call starts again with a new folder.
    static const Made m = [] {
        Made m;
        TempDir& d = *m.dir;
        const std::string folder = d.path().str();
        // BMP3 asks for the Windows version 3 header. A width of 37 pixels at 3 bytes each is 111
        // bytes, which is no multiple of 4, so each row needs a padding byte and an error in the
        // row stride would show up in the pixel comparison.
        runPeer({"convert", "-size", "37x21", "gradient:red-blue", "-type", "TrueColor", "BMP3:true.bmp"},
                folder);
        runPeer({"convert", "-size", "23x17", "gradient:yellow-green", "-colors", "40", "-type", "Palette",
                 "BMP3:palette.bmp"},
                folder);
        // The script names messages.bin and both bitmaps, so all three must be in the folder
        // before windres runs.
        const std::vector<std::uint8_t> messages = messageTable();
        writeFileAtomically(d.path("messages.bin"), messages);
        d.write("resources.rc", kScript);
        d.write("main.c", "int main(void) { return 0; }\n");
        d.write("split.py", kSplitRes);
        // The script is compiled twice: here into a .res file, and next into an object file that
        // gcc links into the program. Both trees therefore come from the same source and can be
        // held against the same expected bytes.
        runPeer({"x86_64-w64-mingw32-windres", "-O", "res", "-i", "resources.rc", "-o", "resources.res"},
                folder);
        runPeer({"x86_64-w64-mingw32-windres", "-i", "resources.rc", "-o", "resources.o"}, folder);
        runPeer({"x86_64-w64-mingw32-gcc", "main.c", "resources.o", "-o", "program.exe"}, folder);
        // The script writes its .bin files into the working directory, which is this folder, so
        // the tests find them through made().dir.
        runPeer({olv::testing::kPython, "split.py", "resources.res"}, folder);
        m.res = readFileBytes(d.path("resources.res"));
        testing::PeerResources peer;
        peer.folder = folder;
        peer.exe = d.path("program.exe").str();
        // The peer description needs both the folder and the program's path before objdump is
        // asked for the resource section.
        m.section = testing::resourceSection(peer, "x86_64-w64-mingw32-objdump");
        return m;
    }();
    return m;
}

// The resource tree of the .res or of the program's resource section.
Ref<Object> parseTree(bool fromProgram)
{
    const Made& m = made();
    auto root = make<ObjectVector>("Resources");
    ParseRES parser;
    if (fromProgram) {
        // The parser is given a bare pointer and a size. The bytes belong to the static in made(),
        // so they outlast the parser and the tree.
        parser.setData(m.section.image.data(), static_cast<int>(m.section.image.size()));
        // Data entries in a program's resource directory hold addresses relative to the image, not
        // offsets into the section, so the section's own address has to go along with its bytes.
        parser.parseResourceSection(root.get(), static_cast<int>(m.section.address));
        return root;
    }
    // The parser gets a plain pointer to the stream, so this reference has to stay in scope until
    // the parse has returned.
    auto source = make<MemoryInputStream>(m.res);
    parser.setSource(source.get());
    return parser.parseResFile("resources.res");
}

// Every object of the tree of that class, in tree order.
template <class T>
void collect(Object* object, std::vector<T*>& out, int depth = 0)
{
    // The cast also accepts subclasses, and an object is added before its children are visited. A
    // menu therefore precedes its own pop-ups, which are MenuResource objects too; the tests that
    // take the first menu rely on this.
    if (auto* t = dynamic_cast<T*>(object))
        out.push_back(t);
    // The limit bounds the recursion even if the tree loops back on itself. Objects at depth 17
    // are still collected, but nothing below them is.
    if (depth > 16)
        return;
    if (auto* collection = dynamic_cast<ObjectCollection*>(object); collection && collection->hasChildren())
        if (const Ref<VectorObject> children = collection->getChildren())
            for (const Ref<Object>& child : *children)
                collect(child.get(), out, depth + 1);
    // This check is separate from the one above because a plain vector, such as the root, holds
    // its elements directly.
    if (auto* vector = dynamic_cast<VectorObject*>(object))
        for (const Ref<Object>& child : *vector)
            collect(child.get(), out, depth + 1);
}

// The pointers are borrowed from the tree, so they are valid only while the caller keeps the root
// alive.
template <class T>
std::vector<T*> all(Object* root)
{
    std::vector<T*> out;
    collect(root, out);
    return out;
}

// The parameter selects where the tree comes from: false for the .res file, true for the linked
// program.
class ResourceActionsPeer : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        testing::registerCommandViewers();
        registerResourceObjectUI(m_actions.get());
        m_tree = parseTree(GetParam());
        // A fatal failure in SetUp keeps the test body from running, so the tests can use m_tree
        // without checking it.
        ASSERT_TRUE(m_tree);
    }
    // Tests look for windows among all top-level widgets, so one left open could be taken for the
    // window of a later test.
    void TearDown() override { testing::closeAllWindows(); }

    // Each command gets a fresh context, so nothing is carried from one command to the next.
    std::uint8_t run(Object* object, int command)
    {
        app::ActionContext context = m_actions->makeContext(object);
        return m_actions->doCommand(context, command);
    }

    Ref<app::ObjectActions> m_actions = make<app::ObjectActions>();
    Ref<Object> m_tree;
    TempDir m_out;
};

TEST_P(ResourceActionsPeer, SaveAsBmpGivesTheSourcePixels)
{
    const std::vector<BitmapResource*> bitmaps = all<BitmapResource>(m_tree.get());
    ASSERT_EQ(bitmaps.size(), 2u);
    const char* sources[] = {"true.bmp", "palette.bmp"};
    for (std::size_t i = 0; i < bitmaps.size(); ++i) {
        SCOPED_TRACE(sources[i]);
        const std::string path = m_out.path(String::format("saved%zu.bmp", i)).str();
        // The answers live for one pass of the loop, so each bitmap meets a new list with its own
        // path and an empty record of proposals.
        FileAnswers answers({path});
        EXPECT_EQ(run(bitmaps[i], kResSaveAsBmp), app::ActionContext::HANDLED);
        // The name without " (load)" after it also shows that the dialog was in save mode.
        EXPECT_THAT(answers.proposed, ::testing::ElementsAre("Bitmap.bmp"));
        runPeer({"/usr/bin/identify", path});
        // The raw variant is used because the result is in the exit code and on the error stream,
        // where compare prints its metric; "null:" drops the difference image.
        const auto compared = olv::testing::runPeerRaw(
            {"/usr/bin/compare", "-metric", "AE", made().dir->path(sources[i]).str(), path, "null:"});
        EXPECT_EQ(compared.exitCode, 0) << compared.err;
        // Some ImageMagick releases add a second figure, as in "0 (0)", so only the text before
        // the first blank or line end is compared.
        EXPECT_EQ(compared.err.substr(0, compared.err.find_first_of(" \n")), "0") << compared.err;
    }
    EXPECT_TRUE(testing::logLines(*m_actions).empty());
}

// "Convert To GIF..." says in the log why neither a 24-bit bitmap nor ImageMagick's run-length
// coded 8-bit one has a GIF (their pixels are checked against ImageMagick where the converter's
// own tests are); "Test Save Image..." writes the bitmap's icon from the program's image list.
TEST_P(ResourceActionsPeer, GifCommandsRefuseWhatGifCannotHoldAndWriteTheIcon)
{
    m_actions->loadResources(-1, 1005);
    const std::vector<BitmapResource*> bitmaps = all<BitmapResource>(m_tree.get());
    ASSERT_EQ(bitmaps.size(), 2u);
    const std::string truecolor = m_out.path("true.gif").str();
    const std::string palette = m_out.path("palette.gif").str();
    const std::string icon = m_out.path("icon.gif").str();
    // The answers are used up in order. A refused conversion still takes one, because the dialog
    // comes before the conversion; the three proposals expected below confirm it, and the icon
    // command gets the third path.
    FileAnswers answers({truecolor, palette, icon});
    for (BitmapResource* bitmap : bitmaps)
        run(bitmap, kResConvertToGif);
    EXPECT_EQ(run(bitmaps[1], kResTestSaveImage), app::ActionContext::HANDLED);
    EXPECT_THAT(answers.proposed, ::testing::ElementsAre("Bitmap.gif", "Bitmap.gif", "Bitmap.gif"));
    // A refused conversion must not leave an empty or partial file at the chosen path.
    EXPECT_FALSE(std::filesystem::exists(truecolor));
    EXPECT_FALSE(std::filesystem::exists(palette));
    EXPECT_THAT(testing::logLines(*m_actions),
                ::testing::ElementsAre(::testing::HasSubstr("24 bits per pixel"),
                                       ::testing::HasSubstr("compressed")));
    app::ActionContext context = m_actions->makeContext(bitmaps[1]);
    const QImage shown = m_actions->getIcon(context, 0);
    ASSERT_FALSE(shown.isNull());
    // The icon's size is taken from the image the framework returns, not written down here: a 16
    // by 16 icon would have to read back as "GIF 16x16".
    EXPECT_EQ(runPeer({"/usr/bin/identify", "-format", "%m %wx%h", icon}).out,
              String::format("GIF %dx%d", shown.width(), shown.height()).str());
}

TEST_P(ResourceActionsPeer, SaveDataGivesTheBytesWindresStored)
{
    std::vector<std::pair<ResourceObject*, std::string>> cases;
    const auto bitmaps = all<BitmapResource>(m_tree.get());
    const auto dialogs = all<DialogResource>(m_tree.get());
    const auto strings = all<StringTableResource>(m_tree.get());
    const auto messages = all<MessageTableResource>(m_tree.get());
    // The counts are asserted first because the table below indexes these vectors.
    ASSERT_EQ(bitmaps.size(), 2u);
    ASSERT_EQ(dialogs.size(), 2u);
    ASSERT_EQ(strings.size(), 2u); // blocks 1 and 2
    ASSERT_EQ(messages.size(), 1u);
    // Each file is named by the numeric type and then the id: 2 is a bitmap, 5 a dialog, 6 a
    // string block and 11 a message table. A string block is named by its block number, not by a
    // string id.
    cases = {{bitmaps[0], "2_1.bin"},   {bitmaps[1], "2_2.bin"}, {dialogs[0], "5_101.bin"},
             {dialogs[1], "5_102.bin"}, {strings[0], "6_1.bin"}, {strings[1], "6_2.bin"},
             {messages[0], "11_1.bin"}};
    MenuResource* whole = nullptr;
    for (MenuResource* menu : all<MenuResource>(m_tree.get()))
        if (!whole)
            whole = menu; // the menu of the whole template comes before its pop-ups
    ASSERT_NE(whole, nullptr);
    cases.emplace_back(whole, "4_200.bin");
    for (const auto& [resource, stored] : cases) {
        SCOPED_TRACE(stored);
        // Every pass saves to the same path, so from the second one on the command has to replace
        // an existing file. If it wrote nothing, the previous resource's bytes would still be
        // there and the comparison would fail.
        const std::string path = m_out.path("data.bin").str();
        FileAnswers answers({path});
        EXPECT_EQ(run(resource, kResSaveData), app::ActionContext::HANDLED);
        // The expected bytes come from the .res even when the tree was read from the program, so
        // that run also checks that linking left the data unchanged.
        EXPECT_EQ(readFileBytes(path), readFileBytes(made().dir->path(String(stored))));
    }
    EXPECT_TRUE(testing::logLines(*m_actions).empty());
}

// The generator turns the parameter into the end of the test name, so a failure reads /res or
// /program instead of /0 or /1.
INSTANTIATE_TEST_SUITE_P(FromResAndProgram, ResourceActionsPeer, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "program" : "res"; });

// "Show..." as the user sees it: each dialog as a window, the menu as a popup, a bitmap in the
// image viewer.
class ResourceActionsShow : public ResourceActionsPeer {};

TEST_P(ResourceActionsShow, DialogsMenuAndBitmap)
{
    const auto dialogs = all<DialogResource>(m_tree.get());
    ASSERT_EQ(dialogs.size(), 2u);
    const char* titles[] = {"Find Text", "Choose Colour"};
    const char* screens[] = {"res-dialog", "res-dialog-2"};
    for (std::size_t i = 0; i < dialogs.size(); ++i) {
        EXPECT_EQ(run(dialogs[i], kResShow), app::ActionContext::HANDLED);
        // Pending events are handled first, so that the window is up before the search and the
        // screenshot.
        ui::testing::processEvents();
        QWidget* shown = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == titles[i])
                shown = w;
        ASSERT_NE(shown, nullptr) << titles[i];
        ui::testing::screenshot(shown, screens[i]);
    }

    ui::ScopedModalHooks hooks;
    std::vector<std::string> entries;
    // The hook receives the menu in place of a user. It records the top-level actions, which is
    // why only the two pop-up captions are expected and none of the entries inside them.
    hooks->popupMenu = [&](ui::Menu& menu) {
        QMenu* q = menu.getQMenu();
        for (QAction* action : q->actions())
            entries.push_back(action->isSeparator() ? "-" : action->text().toStdString());
        // The menu has not been laid out on screen, so it is given its natural size before it is
        // drawn.
        q->adjustSize();
        ui::testing::screenshot(q, "res-menu");
        return 0;
    };
    const auto menus = all<MenuResource>(m_tree.get());
    ASSERT_FALSE(menus.empty());
    // The first menu is the whole template, since the walk adds a menu before its pop-ups.
    EXPECT_EQ(run(menus.front(), kResShow), app::ActionContext::HANDLED);
    EXPECT_THAT(entries, ::testing::ElementsAre("&File", "&Help"));

    const auto bitmaps = all<BitmapResource>(m_tree.get());
    ASSERT_EQ(bitmaps.size(), 2u);
    EXPECT_EQ(run(bitmaps[0], kResShow), app::ActionContext::HANDLED);
    ui::testing::processEvents();
    ui::JFrame* frame = testing::lastFrame();
    ASSERT_NE(frame, nullptr);
    auto* viewer = testing::viewerIn<ui::ImageViewer>(frame);
    ASSERT_NE(viewer, nullptr);
    // The size is that of true.bmp, which has id 1 and so comes first.
    EXPECT_EQ(viewer->getImage().size(), QSize(37, 21));
    ui::testing::screenshot(frame->window(), "res-bitmap");
    EXPECT_TRUE(testing::logLines(*m_actions).empty());
}

// The screenshots have fixed names, so adding the program as a second source would write over the
// same files.
INSTANTIATE_TEST_SUITE_P(FromRes, ResourceActionsShow, ::testing::Values(false));

} // namespace
} // namespace olv::resources
