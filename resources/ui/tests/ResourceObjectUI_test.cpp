// The handlers of resource objects on Qt's offscreen platform, over hand-made resources: the
// menus item by item with their states, the icon of every class, Enter, and the commands that
// write files (answered by the file-dialog hook) or open viewers.
#include "resources/ParseRES.h"
#include "resources/ResourceModel.h"
#include "resources/tests/ResourceBytes.h"
#include "resources/tests/TemplateBytes.h"
#include "resources/ui/ResourceCommands.h"
#include "resources/ui/ResourceObjectUI.h"
#include "resources/ui/tests/ResourceActionsSupport.h"

#include "platform/runtime/FileBytes.h"
#include "platform/ui/DialogLayout.h"
#include "testing/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>
#include <QWidget>

#include <filesystem>

namespace olv::resources {
namespace {

using ::testing::ElementsAre;
using testing::FileAnswers;
using ::testing::HasSubstr;
using testing::lastFrame;
using testing::ResourceBytes;
using testing::viewerIn;

// A 2 x 2 bitmap of 8 bits per pixel with a colour table of two entries.
std::vector<std::uint8_t> smallDib()
{
    ResourceBytes b;
    // These are the 40 bytes of a bitmap header: its size, width 2, height 2, one plane, 8 bits,
    // no compression, 8 bytes of pixels, no resolution, 2 colours used. With 8 bytes of colours
    // and 8 of pixels the whole is 56 bytes, which the tests below count on.
    b.u32(40).u32(2).u32(2).u16(1).u16(8).u32(0).u32(8).u32(0).u32(0).u32(2).u32(0);
    // A colour table entry is stored as blue, green, red, zero. Written low byte first, 0x00FF0000
    // gives 00 00 FF 00, which is pure red.
    b.u32(0x00FF0000).u32(0x0000FF00);                 // red, green
    // A positive height means that the bottom row is stored first. The bottom row is therefore
    // red, green (0, 1) and the top row green, red (1, 0); the pixel checks further down use this
    // to detect a flipped image.
    b.u8(0).u8(1).u8(0).u8(0).u8(1).u8(0).u8(0).u8(0); // two rows, padded to 4
    return b.get();
}

std::vector<std::uint8_t> smallMenu()
{
    ResourceBytes b;
    // Version 0 and no extra header bytes: the items follow at once.
    b.u16(0).u16(0);
    // A pop-up has no id, so its text comes right after the flags. The end flag 0x80 is not set on
    // it, because "&Help" still follows on the same level.
    b.u16(0x10).text("&File"); // a pop-up
    b.u16(0).u16(100).text("&Open");
    b.u16(0x80).u16(101).text("E&xit"); // last of the pop-up
    b.u16(0x80).u16(102).text("&Help"); // last of the menu
    return b.get();
}

std::vector<std::uint8_t> stringTable()
{
    ResourceBytes b;
    // A string block has 16 slots, each a length followed by that many UTF-16 units, and an empty
    // slot is a bare zero length. Only slot 1 is filled, so the block takes 15 * 2 + 12 = 42
    // bytes; in block 1 that slot is string id 1.
    for (int i = 0; i < 16; ++i)
        i == 1 ? b.u16(5).u16('H').u16('e').u16('l').u16('l').u16('o') : b.u16(0);
    return b.get();
}

// One object of each kind, over bytes the fixture keeps.
struct Sample {
    // When the outer vector grows, the inner vectors are moved and their buffers stay at the same
    // address, so adding a sample does not disturb the bytes of earlier ones. Being declared
    // before the root, the bytes are also destroyed after the fixture's reference to it.
    std::vector<std::vector<std::uint8_t>> bytes;
    Ref<ObjectVector> root = make<ObjectVector>("test");

    // The exact type is compared because the specific resources derive from ResourceObject:
    // first<ResourceObject>() has to pass over the bitmap and the dialog and return the raw data.
    // The result is null if there is no such object.
    template <class T>
    T* first() const
    {
        for (const Ref<Object>& o : *root)
            if (auto* t = dynamic_cast<T*>(o.get()); t && typeid(*t) == typeid(T))
                return t;
        return nullptr;
    }
    void add(int type, std::vector<std::uint8_t> data, int nameId = 1)
    {
        // The data is stored before the resource is made, so that the resource is created over the
        // kept buffer and not over the argument, which ends with this call.
        bytes.push_back(std::move(data));
        ParseRES::createResource(root.get(), type, 0, nameId, bytes.back());
    }
};

class ResourceObjectUI : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::registerCommandViewers();
        registerResourceObjectUI(m_actions.get());
        // The numbers are the standard resource types: 2 bitmap, 5 dialog, 4 menu, 6 string table
        // and 10 raw data. The last has no class of its own here and becomes a plain
        // ResourceObject.
        m_sample.add(2, smallDib());
        m_sample.add(5, testing::templateBytes(testing::checkInOptionsDialog()));
        m_sample.add(4, smallMenu());
        m_sample.add(6, stringTable(), 1);
        m_sample.add(10, {1, 2, 3, 4, 5});
    }
    void TearDown() override { testing::closeAllWindows(); }

    app::ActionContext context(Object* object) { return m_actions->makeContext(object); }

    // The menu as "caption" lines, "-" for a separator and " (off)" after a disabled item.
    std::vector<std::string> menuOf(Object* object)
    {
        // No menu at all gives an empty list, which differs from a menu whose items are all
        // disabled.
        app::ActionContext c = context(object);
        const Ref<ui::Menu> menu = m_actions->getPopupMenu(c);
        std::vector<std::string> out;
        if (!menu)
            return out;
        for (int i = 0; i < ui::MenuHelper::getItemCount(menu.get()); ++i) {
            const Ref<ui::MenuItem> item = ui::MenuHelper::getItem(menu.get(), i);
            // A null item stands for a separator, so it has to be tested before the label is read.
            out.push_back(!item ? "-" : item->getLabel().str() + (item->isEnabled() ? "" : " (off)"));
        }
        return out;
    }

    std::vector<std::string> logLines() const { return testing::logLines(*m_actions); }

    // Each test has its own actions object, so its log starts empty and the handlers are
    // registered anew.
    Ref<app::ObjectActions> m_actions = make<app::ObjectActions>();
    Sample m_sample;
    olv::testing::TempDir m_dir;
};

const std::vector<std::string> kStandardItems = {"Copy\t(Ctrl+C)", "View As Text", "View Detached"};

std::vector<std::string> withStandard(std::vector<std::string> items)
{
    for (const std::string& s : kStandardItems)
        items.push_back(s);
    return items;
}

TEST_F(ResourceObjectUI, MenusItemByItemWithTheirStates)
{
    auto* strings = m_sample.first<StringTableResource>();
    auto message = make<MessageTableResource>();
    auto set = make<ResourceSet>("Bitmap");
    auto property = make<ResourceProperty>("Size", "5");
    // The expected menus are put together from groups, each ending in its separator: the items of
    // the kind, then the raw data items, on or off, then the standard ones that withStandard adds.
    const std::vector<std::string> raw = {"Save Data...", "View Data", "-"};
    const std::vector<std::string> none = {"Save Data... (off)", "View Data (off)", "-"};
    const std::vector<std::string> javaKinds = {"Show...", "View As Java Class", "Save As Java Class...",
                                                "-"};
    auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return withStandard(a);
    };
    const struct {
        const char* name;
        Object* object;
        std::vector<std::string> items;
    } cases[] = {
        {"bitmap", m_sample.first<BitmapResource>(),
         join({"Show...", "Save As BMP...", "Convert To GIF...", "Test Save Image...", "-"}, raw)},
        {"dialog", m_sample.first<DialogResource>(), join(javaKinds, raw)},
        {"menu", m_sample.first<MenuResource>(), join(javaKinds, raw)},
        {"string table", strings, join(javaKinds, raw)},
        // A message table without bytes: its own "Show..." still works, the raw items do not.
        {"message table", message.get(), join(javaKinds, none)},
        {"raw data", m_sample.first<ResourceObject>(), join({}, raw)},
        {"set", set.get(), join({}, none)},
        {"property", property.get(), join({}, none)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.object, nullptr);
        // The list is a copy that can be changed: the loop below replaces an entry that begins
        // with a standard caption by the bare caption, so "View As Text (off)" compares equal to
        // "View As Text". The state of the resource items is still compared.
        std::vector<std::string> items = menuOf(c.object);
        // The standard items' states belong to the framework's own handlers.
        for (std::string& item : items)
            for (const std::string& standard : kStandardItems)
                if (item.rfind(standard, 0) == 0)
                    item = standard;
        EXPECT_EQ(items, c.items);
    }
}

TEST_F(ResourceObjectUI, CommandStatesOfEveryKind)
{
    auto set = make<ResourceSet>("Bitmap");
    auto property = make<ResourceProperty>("Size", "5");
    // The digit at position n is the state of command n. A dialog has five ones, as many as its
    // menu above has resource items, and a bitmap has six; raw data keeps just the two that need
    // nothing but bytes.
    const struct {
        const char* name;
        Object* object;
        std::string enabled; // the commands 0 to 7 as 0 or 1
    } cases[] = {
        {"bitmap", m_sample.first<BitmapResource>(), "01111110"},
        {"dialog", m_sample.first<DialogResource>(), "01110110"},
        {"menu", m_sample.first<MenuResource>(), "01110110"},
        {"string table", m_sample.first<StringTableResource>(), "01110110"},
        {"raw data", m_sample.first<ResourceObject>(), "00000110"},
        {"set", set.get(), "00000000"},
        {"property", property.get(), "00000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string states;
        // The command number is passed as text, so the conversion to a number is covered too.
        for (int id = 0; id < 8; ++id)
            states += std::to_string(resourceCommandState(c.object, String::valueOf(id)));
        EXPECT_EQ(states, c.enabled);
        // Text that is no valid command has to give 0 for every kind. "5x" matters most: command 5
        // is enabled for a bitmap, so a parser that stopped at the first bad character would
        // return 1.
        for (const char* text : {"7", "", "x", "-1", "5x"})
            EXPECT_EQ(resourceCommandState(c.object, text), 0) << text;
    }
}

TEST_F(ResourceObjectUI, IconOfEveryClassInOrder)
{
    // The fixture's five samples do not cover every class, so the missing kinds are added here.
    m_sample.add(12, {0, 0, 1, 0});
    m_sample.add(14, {0, 0, 1, 0});
    m_sample.add(16, std::vector<std::uint8_t>(64));
    m_sample.add(1, std::vector<std::uint8_t>(48)); // the hot spot, then the image
    m_sample.add(376, {1, 2});
    m_sample.add(11, {0, 0, 0, 0});
    auto* menu = m_sample.first<MenuResource>();
    ASSERT_TRUE(menu && menu->hasChildren());
    // The first child of the menu is the "&File" pop-up, which is a MenuResource itself; its first
    // child is the plain item "&Open". The two have different icons, 100 and 20.
    auto* popup = dynamic_cast<MenuResource*>(menu->getChildren()->get(0));
    ASSERT_TRUE(popup && popup->hasChildren());
    Object* item = popup->getChildren()->get(0);
    ASSERT_NE(dynamic_cast<MenuItemResource*>(item), nullptr);
    ResourceObjectEx* version = nullptr;
    ResourceObjectEx* hotSpot = nullptr;
    // Both objects have the class ResourceObjectEx, so first() could not tell them apart; the name
    // of their record does.
    for (const Ref<Object>& o : *m_sample.root)
        if (auto* ex = dynamic_cast<ResourceObjectEx*>(o.get()); ex && ex->getRecord()) {
            if (ex->getRecord()->getName() == "Version")
                version = ex;
            if (ex->getRecord()->getName() == "HotSpot")
                hotSpot = ex;
        }
    ASSERT_TRUE(version && hotSpot);
    ResourceObject* custom = nullptr;
    // This object cannot be found by its class either, as it shares the class with the raw data
    // sample. The display kind separates them.
    for (const Ref<Object>& o : *m_sample.root)
        if (auto* r = dynamic_cast<ResourceObject*>(o.get()); r && r->getDisplayKind() == 32)
            custom = r;
    ASSERT_NE(custom, nullptr);
    // A kind without an icon is made by hand, to reach the -1 answer for an object that is a
    // resource.
    auto otherKind = make<ResourceObject>();
    otherKind->setDisplayKind(7);
    auto set = make<ResourceSet>("Bitmap");
    auto types = make<ResourceTypes>();
    auto plainEx = make<ResourceObjectEx>();
    auto property = make<ResourceProperty>("Size", "5");
    auto unrelated = make<ObjectVector>("x");
    // Sets and other containers have one icon for the closed state and another for the open one, 0
    // and 1, while the remaining kinds give the same index twice. The answer -1 means that the
    // handler has no icon to offer.
    const struct {
        const char* name;
        Object* object;
        int closed, open;
    } cases[] = {
        {"set", set.get(), 0, 1},
        {"set subclass", types.get(), 0, 1},
        {"menu item", item, 20, 20},
        {"bitmap", m_sample.first<BitmapResource>(), 76, 76},
        {"dialog", m_sample.first<DialogResource>(), 101, 101},
        {"menu", menu, 100, 100},
        {"menu pop-up", popup, 100, 100},
        {"string table", m_sample.first<StringTableResource>(), 105, 105},
        {"message table", m_sample.first<MessageTableResource>(), 105, 105},
        {"cursor", m_sample.first<CursorResource>(), 107, 107},
        {"icon", m_sample.first<IconResource>(), 102, 102},
        {"version", version, 104, 104},
        {"hot spot", hotSpot, 107, 107},
        {"other record", plainEx.get(), 0, 1},
        {"display kind 0", m_sample.first<ResourceObject>(), 0, 1},
        {"display kind 32", custom, 98, 98},
        {"display kind 7", otherKind.get(), -1, -1},
        {"property", property.get(), 20, 20},
        {"anything else", unrelated.get(), -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.object, nullptr);
        // The second argument is the state: 0 asks for the closed icon, 1 for the open one.
        EXPECT_EQ(resourceIconIndex(c.object, 0), c.closed);
        EXPECT_EQ(resourceIconIndex(c.object, 1), c.open);
    }
    // Through the framework, which asks the handlers along the class chain.
    app::ActionContext kind32 = context(custom);
    EXPECT_EQ(m_actions->getIconIndex(kind32, 0), 98);
    app::ActionContext kind7 = context(otherKind.get());
    // The handler's -1 must not reach the caller: the framework replaces it by its default index.
    EXPECT_EQ(m_actions->getIconIndex(kind7, 0), app::ObjectActions::kDefaultIconIndex);
}

TEST_F(ResourceObjectUI, SaveDataWritesExactlyTheBytes)
{
    auto* strings = m_sample.first<StringTableResource>();
    const std::string path = m_dir.path("table.bin").str();
    FileAnswers answers({path});
    app::ActionContext c = context(strings);
    EXPECT_EQ(m_actions->doCommand(c, kResSaveData), app::ActionContext::HANDLED);
    // The command proposes no file name, and the missing " (load)" shows that the dialog was in
    // save mode.
    EXPECT_THAT(answers.proposed, ElementsAre(""));
    // The expected bytes are built afresh and not taken from the sample, so a command that changed
    // the resource's own buffer would be noticed as well.
    EXPECT_EQ(readFileBytes(path), stringTable());
    EXPECT_TRUE(logLines().empty());
}

TEST_F(ResourceObjectUI, ACancelledDialogWritesNothing)
{
    // The one answer serves the first command; after that the list is used up and the hook returns
    // an empty name by itself. Both count as Cancel, so all four commands are cancelled.
    FileAnswers answers({""});
    for (int command : {kResSaveData, kResSaveAsBmp, kResConvertToGif, kResTestSaveImage}) {
        app::ActionContext c = context(m_sample.first<BitmapResource>());
        m_actions->doCommand(c, command);
    }
    // Every command did ask, so the empty folder is the result of the cancelled dialogs and not of
    // commands that never ran.
    EXPECT_THAT(answers.proposed, ElementsAre("", "Bitmap.bmp", "Bitmap.gif", "Bitmap.gif"));
    EXPECT_TRUE(std::filesystem::is_empty(m_dir.path().str()));
    // Cancelling is the user's choice and not a failure, so it leaves no line in the log.
    EXPECT_TRUE(logLines().empty());
}

TEST_F(ResourceObjectUI, SaveAsBmpPutsTheFileHeaderBeforeTheBytes)
{
    const std::string path = m_dir.path("b.bmp").str();
    FileAnswers answers({path});
    app::ActionContext c = context(m_sample.first<BitmapResource>());
    EXPECT_EQ(m_actions->doCommand(c, kResSaveAsBmp), app::ActionContext::HANDLED);
    const std::vector<std::uint8_t> file = readFileBytes(path);
    const std::vector<std::uint8_t> dib = smallDib();
    // The file header is 14 bytes, so the file has 14 + 56 = 70. The size is asserted because the
    // reads and the comparison below index into the file.
    ASSERT_EQ(file.size(), 14 + dib.size());
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    // The file size is stored low byte first in four bytes; for 70 the lower two are enough.
    EXPECT_EQ(file[2] | file[3] << 8, static_cast<int>(14 + dib.size()));
    // The offset of the pixels is 14 + 40 + 8 = 62. It has to count the colour table, or a reader
    // would take the colours for pixels.
    EXPECT_EQ(file[10], 14 + 40 + 2 * 4); // the pixels after the two colours
    EXPECT_TRUE(std::equal(dib.begin(), dib.end(), file.begin() + 14));
    // Row 1 is the bottom row of the image, and its first pixel has index 0, which is red. Qt adds
    // the opaque alpha FF in front.
    EXPECT_EQ(ui::readBmpImage(file).pixel(0, 1), 0xFFFF0000u); // the bottom row comes first
}

TEST_F(ResourceObjectUI, ConvertToGifWritesTheBitmapAsGif87a)
{
    const std::string path = m_dir.path("b.gif").str();
    FileAnswers answers({path});
    app::ActionContext c = context(m_sample.first<BitmapResource>());
    EXPECT_EQ(m_actions->doCommand(c, kResConvertToGif), app::ActionContext::HANDLED);
    const std::vector<std::uint8_t> file = readFileBytes(path);
    // A GIF begins with a 6-byte signature and a 7-byte screen descriptor, 13 bytes together, so
    // the reads below stay inside the file.
    ASSERT_GE(file.size(), 13u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 6), "GIF87a");
    const std::vector<std::uint8_t> dib = smallDib();
    // Both formats store the width low byte first, the GIF at byte 6 and the bitmap header at byte
    // 4, so the two can be compared directly; here both give 2.
    EXPECT_EQ(file[6] | file[7] << 8, dib[4] | dib[5] << 8); // the bitmap's width
    EXPECT_TRUE(logLines().empty());
}

// Nothing half-made takes the place of a good file: a failure leaves it whole and says where
// and why in the log.
TEST_F(ResourceObjectUI, FailuresLeaveTheChosenFileAndAreLogged)
{
    const std::string good = m_dir.path("good.bmp").str();
    m_dir.write("good.bmp", "a good file");
    std::vector<std::uint8_t> cut = smallDib();
    // 30 bytes end inside the 40-byte header, so the bitmap cannot be read although the resource
    // itself exists.
    cut.resize(30); // the header is cut
    m_sample.add(2, cut);
    BitmapResource* damaged = nullptr;
    // The loop keeps the last match, which is the bitmap just added; first() would return the
    // intact one from the fixture.
    for (const Ref<Object>& o : *m_sample.root)
        if (auto* b = dynamic_cast<BitmapResource*>(o.get()))
            damaged = b;
    // The parent folders do not exist, so this failure comes from writing the file, while the
    // first comes from the resource's data.
    const std::string missing = m_dir.path("no/such/folder/x.bin").str();
    FileAnswers answers({good, missing});
    app::ActionContext c = context(damaged);
    m_actions->doCommand(c, kResSaveAsBmp);
    // The old content must survive, so the bitmap has to be found unusable before the chosen file
    // is replaced.
    EXPECT_EQ(m_dir.read("good.bmp").str(), "a good file");
    app::ActionContext d = context(m_sample.first<StringTableResource>());
    m_actions->doCommand(d, kResSaveData);
    EXPECT_FALSE(std::filesystem::exists(missing));
    const std::vector<std::string> log = logLines();
    // The count is asserted before the lines are indexed. They come in the order of the commands,
    // and each names the chosen path.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_THAT(log[0], HasSubstr("cannot save " + good + ": bitmap resource"));
    // The reason after the colon is left open here, as it depends on the error met while writing.
    EXPECT_THAT(log[1], HasSubstr("cannot save " + missing + ": "));
}

TEST_F(ResourceObjectUI, SetsAndPropertiesNeitherSaveNorShowData)
{
    // A usable answer is ready on purpose: if a command did open the dialog, a name would be
    // recorded and a file could appear.
    FileAnswers answers({m_dir.path("x").str()});
    auto set = make<ResourceSet>("Bitmap");
    auto property = make<ResourceProperty>("Size", "5");
    const int frames = ui::JAppContext::get().getFrameCount();
    // The casts give both pointers one type, which the braced list needs to be deduced.
    for (Object* object : {static_cast<Object*>(set.get()), static_cast<Object*>(property.get())})
        for (int command : {kResSaveData, kResViewData}) {
            app::ActionContext c = context(object);
            // 0 means that no handler took the command, in contrast to HANDLED.
            EXPECT_EQ(m_actions->doCommand(c, command), 0);
        }
    EXPECT_TRUE(answers.proposed.empty());
    EXPECT_TRUE(std::filesystem::is_empty(m_dir.path().str()));
    EXPECT_EQ(ui::JAppContext::get().getFrameCount(), frames);
}

TEST_F(ResourceObjectUI, ViewDataOpensTheByteViewer)
{
    auto* raw = m_sample.first<ResourceObject>();
    // The frames are counted before the command, so the test asks for exactly one more and does
    // not depend on how many were open.
    const int frames = ui::JAppContext::get().getFrameCount();
    app::ActionContext c = context(raw);
    EXPECT_EQ(m_actions->doCommand(c, kResViewData), app::ActionContext::HANDLED);
    ui::testing::processEvents();
    ASSERT_EQ(ui::JAppContext::get().getFrameCount(), frames + 1);
    ui::JFrame* frame = lastFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getTitle(), raw->toString());
    bool binary = false;
    // The widgets of the frame include plain Qt ones that belong to no component, for which
    // fromWidget gives null; they are skipped. The viewer is recognised by its class name.
    for (QWidget* widget : frame->window()->findChildren<QWidget*>())
        if (auto* component = ui::JComponent::fromWidget(widget))
            binary = binary || component->getClass()->getClassName() == "BinaryFileViewer";
    EXPECT_TRUE(binary);
}

TEST_F(ResourceObjectUI, ShowOfABitmapOpensTheImageViewer)
{
    auto* bitmap = m_sample.first<BitmapResource>();
    app::ActionContext c = context(bitmap);
    EXPECT_EQ(m_actions->doCommand(c, kResShow), app::ActionContext::HANDLED);
    ui::testing::processEvents();
    ui::JFrame* frame = lastFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getTitle(), bitmap->toString());
    auto* viewer = viewerIn<ui::ImageViewer>(frame);
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->getImage().size(), QSize(2, 2));
    // The top row is stored second as 1, 0, so its left pixel is colour 1, green. Red here would
    // mean that the rows were not turned over.
    EXPECT_EQ(viewer->getImage().pixel(0, 0), 0xFF00FF00u); // the top row is the second stored
}

TEST_F(ResourceObjectUI, EnterShowsTheDialogAndOnlyWhereThereIsAShow)
{
    auto countDialogs = [] {
        int n = 0;
        // Each comparison yields 0 or 1, so the sum counts the visible windows with the dialog's
        // caption. Hidden windows are left out.
        for (QWidget* w : QApplication::topLevelWidgets())
            n += w->isVisible() && w->windowTitle() == "Check In Options";
        return n;
    };
    ui::KeyEvent enter(nullptr, ui::KeyEvent::KEY_PRESSED, 0, 0, ui::KeyEvent::VK_ENTER);
    app::ActionContext c = context(m_sample.first<DialogResource>());
    EXPECT_EQ(m_actions->dispatchKeyEvent(c, enter), app::ActionContext::HANDLED);
    ui::testing::processEvents();
    EXPECT_EQ(countDialogs(), 1);
    ui::KeyEvent other(nullptr, ui::KeyEvent::KEY_PRESSED, 0, 0, ui::KeyEvent::VK_SPACE);
    app::ActionContext d = context(m_sample.first<DialogResource>());
    // Another key on the same kind of object is not taken, so the handler looks at the key and not
    // just at the object.
    EXPECT_EQ(m_actions->dispatchKeyEvent(d, other), 0);
    app::ActionContext raw = context(m_sample.first<ResourceObject>());
    // Raw data has no "Show...", so Enter is left to others.
    EXPECT_EQ(m_actions->dispatchKeyEvent(raw, enter), 0);
    // The count is still one, so neither of the two refused keys opened a second dialog.
    EXPECT_EQ(countDialogs(), 1);
}

TEST_F(ResourceObjectUI, ShowOfAStringTableOpensTheObjectViewer)
{
    auto* strings = m_sample.first<StringTableResource>();
    const int frames = ui::JAppContext::get().getFrameCount();
    app::ActionContext c = context(strings);
    EXPECT_EQ(m_actions->doCommand(c, kResShow), app::ActionContext::HANDLED);
    ui::testing::processEvents();
    ASSERT_EQ(ui::JAppContext::get().getFrameCount(), frames + 1);
    // The title is the object's own text, which ties the new frame to the string table.
    EXPECT_EQ(lastFrame()->getTitle(), strings->toString());
}

TEST_F(ResourceObjectUI, ShowOfAMenuPopsItUpAtThePointer)
{
    ui::ScopedModalHooks hooks;
    std::vector<std::string> shown;
    hooks->popupMenu = [&](ui::Menu& menu) {
        // A pop-up is asked for before a plain item, so that it is listed with the number of its
        // entries. A separator is neither and adds nothing.
        for (int i = 0; i < ui::MenuHelper::getItemCount(&menu); ++i)
            if (const Ref<ui::Menu> sub = ui::MenuHelper::getPopup(&menu, i))
                shown.push_back(sub->getLabel().str() + " > " +
                                std::to_string(ui::MenuHelper::getItemCount(sub.get())));
            else if (const Ref<ui::MenuItem> item = ui::MenuHelper::getItem(&menu, i))
                shown.push_back(item->getLabel().str());
        return 0;
    };
    app::ActionContext c = context(m_sample.first<MenuResource>());
    EXPECT_EQ(m_actions->doCommand(c, kResShow), app::ActionContext::HANDLED);
    // "File" holds "&Open" and "E&xit", hence the 2, while "Help" is a plain item without a count.
    // The substrings leave open whether the label still has its "&".
    EXPECT_THAT(shown, ElementsAre(HasSubstr("File > 2"), HasSubstr("Help")));
}

TEST_F(ResourceObjectUI, TheDialogsFormIsItsViewerOnTheControlColour)
{
    // The reference keeps the viewer alive while the plain form pointer below is in use.
    const Ref<Object> viewer = m_actions->createViewer(m_sample.first<DialogResource>());
    auto* form = dynamic_cast<ui::JFormContainer*>(viewer.get());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->getWidget()->palette().color(QPalette::Window), QColor(240, 240, 240));
    // A template whose header is cut gives no form.
    m_sample.add(5, {0, 0, 0x80});
    // The cut template was added last, so the loop ends on it, where first() would return the
    // intact dialog.
    DialogResource* cut = nullptr;
    for (const Ref<Object>& o : *m_sample.root)
        if (auto* d = dynamic_cast<DialogResource*>(o.get()))
            cut = d;
    // The cast gives null both for no viewer and for a viewer of another kind, so the test
    // requires just that no form is made from the cut template.
    EXPECT_EQ(dynamic_cast<ui::JFormContainer*>(m_actions->createViewer(cut).get()), nullptr);
}

} // namespace
} // namespace olv::resources
