// Every kind of file the engines read, reached as a user reaches it: made by its real tool,
// selected in the workspace tree, shown on its tab, opened in the tree, and compared with
// what the tool itself lists (objdump, windres, javap, identify, unzip, tar, gzip, gsf, co).
#include "app/tests/FileKindFixtures.h"

#include "workspace/DataFile.h"
#include "workspace/FileSet.h"

#include "platform/runtime/Collections.h"
#include "platform/runtime/Path.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/ImageViewer.h"
#include "platform/ui/TextFileViewer.h"
#include "testing/TextLines.h"

#include <gmock/gmock.h>

#include <QTabWidget>

#include <algorithm>
#include <map>
#include <sstream>

namespace olv::app::kinds {
namespace {

using olv::testing::textLines;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAreArray;

// The section names `objdump -h` prints.
std::vector<std::string> objdumpSections(const TempDir& dir, const std::string& file)
{
    // A section row of the listing starts with its number, as in "0 .text 00000064", and gives
    // ".text". The title rows and the flag rows below each section start with a letter and are
    // passed over. The names keep the order of the listing, which the caller compares too.
    std::vector<std::string> names;
    for (const std::string& line :
         textLines(runPeer({"i686-w64-mingw32-objdump", "-h", file}, dir.path().str()).out)) {
        std::istringstream words(line);
        std::string index, name;
        if (words >> index >> name && !index.empty() && std::isdigit(static_cast<unsigned char>(index[0])))
            names.push_back(name);
    }
    return names;
}

// "type - name" of each resource `windres -O rc` writes back, its types as numbers.
std::vector<std::string> windresResources(const TempDir& dir)
{
    // A type name that is not in this table makes `types.at` below throw, so a resource of a new
    // type in the test file needs its entry here first.
    static const std::map<std::string, int> types = {
        {"cursor", 1},       {"bitmap", 2},      {"icon", 3},          {"menu", 4},
        {"dialog", 5},       {"stringtable", 6}, {"fontdir", 7},       {"font", 8},
        {"accelerators", 9}, {"rcdata", 10},     {"messagetable", 11}, {"group cursor", 12},
        {"group icon", 14},  {"version", 16},    {"manifest", 24}};
    std::vector<std::string> out;
    // Carried from line to line: a "Type: " line sets it, and the "Name: " lines after it use it
    // until the next type.
    int type = 0;
    for (const std::string& line : textLines(
             runPeer({"i686-w64-mingw32-windres", "-i", "hello.res", "-O", "rc"}, dir.path().str()).out)) {
        if (const std::size_t at = line.find("Type: "); at != std::string::npos)
            type = types.at(line.substr(at + 6));
        if (const std::size_t at = line.find("Name: "); at != std::string::npos) {
            // The name ends before the last '.' of the line, and its quotes go, so that it reads
            // as the tree's caption does. After "Type: dialog", the line "Name: 101." gives "5 -
            // 101".
            std::string name = line.substr(at + 6, line.rfind('.') - at - 6);
            name.erase(std::remove(name.begin(), name.end(), '"'), name.end());
            out.push_back(std::to_string(type) + " - " + name);
        }
    }
    return out;
}

// The member files a listing names, folders (names ending in '/') left out.
std::vector<std::string> memberFiles(const std::string& listing)
{
    // The empty check has to come before `back()`, which is undefined on an empty string. Order
    // and duplicates are kept as listed.
    std::vector<std::string> out;
    for (const std::string& line : textLines(listing))
        if (!line.empty() && line.back() != '/')
            out.push_back(line);
    return out;
}

// Makes the one file named by the parameter in a folder of its own, browses that folder and
// selects the file, so that each test starts with the file's view open. Message boxes are
// collected, not shown, and judged with the log at the end.
class FileKindsReachable : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        // The file is made before the folder is browsed, and the hooks are set before the
        // selection, which is the first step that reads the file and could ask something. A failed
        // assertion here skips the test body, but TearDown still runs.
        makeKindFile(dir, GetParam());
        folder.emplace(dir.path());
        hooks->messageBox = [this](const String& text, const String&, int) {
            messages.push_back(text.str());
            return ui::IDOK;
        };
        hooks->fileDialog = [this](ui::FileDialog&) {
            return saveAnswer;
        };
        item = folder->select(String(GetParam()));
        ASSERT_TRUE(item) << GetParam() << " is not in the tree";
        ASSERT_TRUE(folder->view());
    }
    void TearDown() override
    {
        // Known files raise no message; their readers' troubles would be in the log.
        EXPECT_THAT(messages, ::testing::IsEmpty());
        // A reader that fails leaves the view open and only writes a line to the log, so a test
        // that looked at the view alone could miss it.
        for (const std::string& line : folder->logLines())
            EXPECT_THAT(line, ::testing::Not(HasSubstr("Error : Action"))) << GetParam();
        // Closed here, after its log was read, while the hooks are still in place. Left to the
        // destructors, the hooks would go first, being declared after the folder.
        folder.reset();
    }

    // The member paths under a file-set item of the tree, opening the folders on the way.
    std::vector<std::string> filesBelow(ui::TreeItem set, const std::string& prefix = {})
    {
        std::vector<std::string> out;
        // The item is opened before its children are counted, since a folder's children are loaded
        // on opening.
        folder->control()->expandItem(set);
        for (int i = 0; i < folder->tree()->getChildCount(set); ++i) {
            const ui::TreeItem child = folder->tree()->getChild(set, i);
            Object* object = folder->tree()->getItemObject(child);
            if (auto* file = dynamic_cast<workspace::DataFile*>(object)) {
                out.push_back(prefix + file->getFileName().str());
            } else if (auto* sub = dynamic_cast<workspace::FileSet*>(object)) {
                // The folder's name becomes part of the prefix: x.txt inside sub inside the root
                // comes out as "sub/x.txt", the form in which the archive tools list it. The
                // root's own name is never added.
                const auto inner = filesBelow(child, prefix + sub->toString().str() + "/");
                out.insert(out.end(), inner.begin(), inner.end());
            }
        }
        return out;
    }
    // The single file set the file's node opens on (an archive's root folder).
    ui::TreeItem archiveRoot()
    {
        // Gives the first file set among the children, or null when the node has none, which the
        // callers assert on before they go below it.
        folder->control()->expandItem(item);
        for (int i = 0; i < folder->tree()->getChildCount(item); ++i)
            if (dynamic_cast<workspace::FileSet*>(
                    folder->tree()->getItemObject(folder->tree()->getChild(item, i))))
                return folder->tree()->getChild(item, i);
        return nullptr;
    }
    // The viewer a popup command opened in a frame of its own.
    workspace::TabDataFileViewer* viewerInNewFrame()
    {
        // Lets the work queued by the command finish before the frames are searched.
        ui::testing::processEvents();
        for (const Ref<Object>& frame : ui::JAppContext::get().getFrames()) {
            auto* other = dynamic_cast<ui::JFrame*>(frame.get());
            if (!other || other == folder->frame.get())
                continue;
            // Goes from the Qt widget back to its component and on to the object controlling it.
            // Either step can come up empty for a tab widget that belongs to something else, and
            // the search then goes on. The caller gets a plain pointer and does not own the
            // viewer.
            for (QTabWidget* tabs : other->window()->findChildren<QTabWidget*>())
                if (auto* sheet = ui::JComponent::fromWidget(tabs))
                    if (auto* viewer =
                            dynamic_cast<workspace::TabDataFileViewer*>(sheet->getControllingObject()))
                        return viewer;
        }
        return nullptr;
    }
    // Chooses the command of the file's popup menu whose caption is that.
    void popup(const std::string& caption)
    {
        // This only sets the answer for the next popup; the caller must still request the menu.
        // The caption is captured by value because the hook outlives this call.
        hooks->popupMenu = [caption](ui::Menu& menu) {
            for (int i = 0; i < ui::MenuHelper::getItemCount(&menu); ++i) {
                // Null for an entry without a submenu, which the inner loop's condition tests.
                // Submenus are searched one level deep, each before its own entry's label.
                const Ref<ui::Menu> sub = ui::MenuHelper::getPopup(&menu, i);
                for (int j = 0; sub && j < ui::MenuHelper::getItemCount(sub.get()); ++j)
                    if (const Ref<ui::MenuItem> entry = ui::MenuHelper::getItem(sub.get(), j);
                        entry && entry->getLabel() == caption)
                        return entry->getCommandId();
                if (const Ref<ui::MenuItem> entry = ui::MenuHelper::getItem(&menu, i);
                    entry && entry->getLabel() == caption)
                    return entry->getCommandId();
            }
            // A fatal assertion cannot be used in a lambda that returns a value, so the failure is
            // recorded and 0 is returned as no command.
            ADD_FAILURE() << "no popup item " << caption;
            return 0;
        };
    }

    // Declared first so that it is destroyed last, after everything that may still use the files
    // in it.
    TempDir dir;
    // Optional because it can only be built in SetUp, once the file is in the folder.
    std::optional<BrowsedFolder> folder;
    ui::ScopedModalHooks hooks;
    ui::TreeItem item = nullptr;
    std::vector<std::string> messages;
    String saveAnswer;
};

// Each kind has its branch, and the tool's output, taken at run time from the same file, is the
// expected value. The tools must therefore be installed where the tests run.
TEST_P(FileKindsReachable, ShowsItsStructureAsItsToolListsIt)
{
    const std::string& file = GetParam();
    const std::vector<std::string> tabs = folder->tabCaptions();
    ASSERT_FALSE(tabs.empty());
    EXPECT_EQ(tabs.front(), "View");

    if (file == "hello.exe" || file == "hello.o") {
        EXPECT_THAT(tabs, ::testing::Contains("Objects"));
        const ui::TreeItem sections = folder->child(item, "Sections");
        ASSERT_TRUE(sections);
        std::vector<std::string> names;
        // Keeps what follows " = " in the caption, which is the section's name.
        for (const std::string& caption : folder->captions(sections))
            names.push_back(caption.substr(caption.find(" = ") + 3));
        // Compares the order as well as the names, unlike the archive and resource checks, which
        // accept any order.
        EXPECT_EQ(names, objdumpSections(dir, file));
    } else if (file == "hello.res") {
        EXPECT_THAT(tabs, ::testing::Contains("Objects"));
        std::vector<std::string> resources;
        for (const std::string& caption : folder->captions(item))
            if (caption != "0 - 0") // the empty entry every .res file starts with
                resources.push_back(caption);
        EXPECT_THAT(resources, UnorderedElementsAreArray(windresResources(dir)));
    } else if (file == "H.class") {
        ASSERT_TRUE(folder->tab("Binary"));
        auto* viewer = findInterface<IObjectViewer>(folder->tab("Binary")->getControllingObject());
        auto* records = viewer ? dynamic_cast<VectorObject*>(viewer->getObject()) : nullptr;
        ASSERT_TRUE(records);
        // The Binary tab shows a vector of records, and the constant pool is the record that is
        // itself a vector under this name.
        VectorObject* constants = nullptr;
        for (const Ref<Object>& record : *records)
            if (record->toString() == "constants")
                constants = dynamic_cast<VectorObject*>(record.get());
        ASSERT_TRUE(constants);
        int peer = 0;
        // Counts the pool's rows, such as "#7 = Class", whose first character after the blanks is
        // '#'. Instructions that merely refer to "#7" start otherwise. On a blank line both
        // searches give npos and would compare equal, so the tests for " = " and '#' are needed
        // too.
        for (const std::string& line : textLines(runPeer({"javap", "-v", "H.class"}, dir.path().str()).out))
            peer += line.find(" = ") != std::string::npos && line.find('#') != std::string::npos &&
                    line.find_first_not_of(' ') == line.find('#');
        EXPECT_EQ(constants->size(), peer);
    } else if (file == "pic.png") {
        EXPECT_THAT(tabs, ::testing::IsSupersetOf({"Binary", "Custom"}));
        auto* image = dynamic_cast<ui::ImageViewer*>(objectOf(folder->tab("Custom")));
        ASSERT_TRUE(image);
        // The format holds no line end, so the output is just "16 9" for a picture 16 wide and 9
        // high and can be compared as it is.
        const std::string size = runPeer({"identify", "-format", "%w %h", file}, dir.path().str()).out;
        EXPECT_EQ(std::to_string(image->getImage().width()) + " " +
                      std::to_string(image->getImage().height()),
                  size);
    } else if (file == "a.zip" || file == "a.jar") {
        EXPECT_THAT(tabs, ::testing::Contains("Objects"));
        const ui::TreeItem members = archiveRoot();
        ASSERT_TRUE(members);
        EXPECT_THAT(filesBelow(members), UnorderedElementsAreArray(memberFiles(
                                             runPeer({"unzip", "-Z1", file}, dir.path().str()).out)));
    } else if (file == "a.tar") {
        EXPECT_THAT(tabs, ::testing::Contains("Objects"));
        const ui::TreeItem members = archiveRoot();
        ASSERT_TRUE(members);
        EXPECT_THAT(filesBelow(members), UnorderedElementsAreArray(memberFiles(
                                             runPeer({"tar", "-tf", file}, dir.path().str()).out)));
    } else if (file == "a.stg") {
        EXPECT_THAT(tabs, ::testing::Contains("Objects"));
        const ui::TreeItem storage = archiveRoot();
        ASSERT_TRUE(storage);
        std::vector<std::string> streams;
        // Only rows starting with "f " are streams. The name is what follows the last blank, so
        // the names in the test file must hold no blanks.
        for (const std::string& line : textLines(runPeer({"gsf", "list", file}, dir.path().str()).out))
            if (line.rfind("f ", 0) == 0)
                streams.push_back(line.substr(line.rfind(' ') + 1));
        EXPECT_THAT(filesBelow(storage), UnorderedElementsAreArray(streams));
    } else if (file == "a.gz" || file == "a.tar.gz") {
        EXPECT_THAT(tabs, ::testing::Contains("Objects"));
        // The answer must be set before the request on the next line, which opens the menu and
        // runs the chosen command.
        popup("View Decompressed");
        folder->browser->treePopupRequest();
        workspace::TabDataFileViewer* decompressed = viewerInNewFrame();
        ASSERT_TRUE(decompressed);
        auto* inner = dynamic_cast<workspace::DataFile*>(decompressed->getObject());
        ASSERT_TRUE(inner);
        const std::vector<std::uint8_t> bytes = readAll(*inner->openInputStream());
        if (file == "a.gz") {
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
                      runPeer({"gzip", "-dc", file}, dir.path().str()).out);
        } else {
            // The decompressed archive opens on its members.
            EXPECT_EQ(Path::getFileName(inner->getFileName()), "a.tar");
            // `findTab` gives a negative number when there is no such tab.
            EXPECT_GE(decompressed->findTab("Objects"), 0);
            const std::string listing = runPeer({"tar", "-tf", file}, dir.path().str()).out;
            // A tar archive is made of 512-byte blocks, so a remainder would mean the data was cut
            // short. Member names stand as plain text in the headers, which is why searching the
            // bytes for them works.
            EXPECT_EQ(bytes.size() % 512, 0u);
            for (const std::string& member : memberFiles(listing))
                EXPECT_NE(std::string(bytes.begin(), bytes.end()).find(member), std::string::npos) << member;
        }
    } else if (file == "hello.c,v") {
        auto* text = dynamic_cast<ui::TextFileViewer*>(objectOf(folder->tab("View")));
        ASSERT_TRUE(text);
        const std::string shown = text->getText().str();
        // Each search starts at the previous match, so the lines must appear in the order `co`
        // prints them, while the other text of the RCS file may stand between them.
        std::size_t at = 0;
        for (const std::string& line : textLines(runPeer({"co", "-p", "-q", file}, dir.path().str()).out)) {
            at = shown.find(line, at);
            EXPECT_NE(at, std::string::npos) << line;
            // Searching on from npos would fail for every later line too and bury the first line
            // that is missing.
            if (at == std::string::npos)
                break;
        }
    } else {
        // A kind added to `kindFiles()` without a branch above ends here and does not pass
        // unchecked.
        FAIL() << "no check for " << file;
    }
}

// The name function is needed because test names may hold only letters, digits and underscores,
// while the parameters are file names with dots and commas.
INSTANTIATE_TEST_SUITE_P(Kinds, FileKindsReachable, ::testing::ValuesIn(kindFiles()), kindTestName);

// A PNG's model offers Show and Save As ... on its popup: the image viewer at the size
// identify reads, and a copy with identical bytes.
TEST(FileKindsReachablePng, ShowAndSaveAsFromThePopup)
{
    TempDir dir;
    makeKindFile(dir, "pic.png");
    BrowsedFolder folder(dir.path());
    ui::ScopedModalHooks hooks;
    const String copy = dir.path("copy.png");
    hooks->fileDialog = [&](ui::FileDialog&) {
        return copy;
    };
    ASSERT_TRUE(folder.select("pic.png"));
    ui::Component* objects = folder.tab("Objects");
    ASSERT_TRUE(objects);
    auto* tree = dynamic_cast<ui::JTreeControl*>(objects);
    ASSERT_TRUE(tree);
    // The popup acts on the selected object, so the first top-level item is selected before the
    // menu is asked for.
    tree->selectItem(tree->getTree()->getChild(nullptr, 0));
    auto* viewer = dynamic_cast<app::ComponentEx*>(objects->getControllingObject());
    ASSERT_TRUE(viewer);
    ASSERT_EQ(viewer->getSelectedObject()->getClass()->getClassName(), "ObjectPng");
    for (const char* caption : {"Save As ...", "Show"}) {
        hooks->popupMenu = [&](ui::Menu& menu) {
            for (int i = 0; i < ui::MenuHelper::getItemCount(&menu); ++i)
                if (const Ref<ui::MenuItem> entry = ui::MenuHelper::getItem(&menu, i);
                    entry && entry->getLabel() == caption)
                    return entry->getCommandId();
            // A missing entry is not reported here. It shows after the loop, as a copy that does
            // not match or as no image viewer found.
            return 0;
        };
        viewer->showPopupMenu();
        ui::testing::processEvents();
    }
    EXPECT_EQ(readFileBytes(copy), readFileBytes(dir.path("pic.png")));
    ui::ImageViewer* shown = nullptr;
    // The main frame is left out because the file's own view there also has an image viewer, on
    // its Custom tab, which would pass for the one that Show opens.
    for (const Ref<Object>& frame : ui::JAppContext::get().getFrames())
        if (auto* other = dynamic_cast<ui::JFrame*>(frame.get()); other && other != folder.frame.get())
            for (QWidget* w : other->window()->findChildren<QWidget*>())
                if (auto* image = dynamic_cast<ui::ImageViewer*>(ui::JComponent::fromWidget(w)))
                    shown = image;
    ASSERT_TRUE(shown);
    const std::string size = runPeer({"identify", "-format", "%w %h", "pic.png"}, dir.path().str()).out;
    EXPECT_EQ(std::to_string(shown->getImage().width()) + " " + std::to_string(shown->getImage().height()),
              size);
}

} // namespace
} // namespace olv::app::kinds
