// The source-control dialogs built from the program's dialog templates: every control of the
// seven templates as compiled and as a live form, the values each dialog moves, its checks,
// buttons and shortened layouts, answered through the modal hooks and saved as screenshots.
#include "rcs/ui/tests/ProjectUiSupport.h"

#include "resources/DialogTemplateReader.h"
#include "workspace/ui/DlgBrowseFileSet.h"

#include "platform/runtime/FileSystem.h"
#include "platform/ui/MessageBox.h"

#include <QLabel>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace olv::rcs {
namespace {

using Kind = ui::JFormContainer::Kind;
using ::testing::ElementsAre;
using testing::ProjectFixture;

struct Row {
    int index;
    const char* control; // DEFPUSHBUTTON, PUSHBUTTON, LTEXT, EDIT, AREA, CHECK, COMBO, BITMAP
    int id;
    const char* text;
    int x, y, cx, cy;
};

struct TemplateCase {
    int id;
    const char* caption;
    int cx, cy;
    std::vector<Row> rows;
};

const std::vector<TemplateCase>& templateCases()
{
    static const std::vector<TemplateCase> cases = {
        {129,
         "Folder Properties",
         237,
         146,
         {{0, "DEFPUSHBUTTON", 1, "OK", 180, 7, 50, 14},
          {1, "PUSHBUTTON", 2, "Cancel", 180, 24, 50, 14},
          {2, "LTEXT", -1, "Name", 8, 9, 29, 9},
          {3, "EDIT", 1000, "", 39, 7, 133, 13},
          {4, "LTEXT", -1, "Path", 7, 26, 29, 9},
          {5, "EDIT", 1002, "", 39, 24, 133, 13},
          {6, "PUSHBUTTON", 3, "Path...", 180, 42, 50, 14},
          {7, "LTEXT", -1, "Description", 8, 54, 70, 8},
          {8, "AREA", 1001, "", 7, 66, 223, 46},
          {9, "LTEXT", -1, "Default directory for archive files", 7, 117, 133, 8},
          {10, "EDIT", 1008, "", 7, 126, 165, 13},
          {11, "PUSHBUTTON", 1005, "&Browse...", 180, 125, 50, 14}}},
        {131,
         "File Link Properties",
         258,
         202,
         {{0, "DEFPUSHBUTTON", 1, "OK", 201, 7, 50, 14},
          {1, "PUSHBUTTON", 2, "Cancel", 201, 24, 50, 14},
          {2, "LTEXT", -1, "Name", 8, 9, 42, 9},
          {3, "EDIT", 1000, "", 56, 7, 135, 13},
          {4, "LTEXT", -1, "Path", 7, 26, 42, 8},
          {5, "EDIT", 1007, "", 56, 25, 135, 12},
          {6, "PUSHBUTTON", 1027, "Browse...", 201, 42, 50, 14},
          {7, "LTEXT", -1, "Modified:", 9, 46, 42, 8},
          {8, "LTEXT", -1, "Last Modified Date", 56, 46, 135, 8},
          {9, "LTEXT", -1, "Created:", 9, 57, 42, 8},
          {10, "LTEXT", -1, "Created Date", 56, 57, 135, 8},
          {11, "LTEXT", -1, "Size:", 9, 68, 42, 8},
          {12, "LTEXT", -1, "Size", 56, 68, 135, 8},
          {13, "LTEXT", -1, "Attributes", 7, 85, 42, 8},
          {14, "CHECK", 1028, "Read-only", 56, 85, 46, 8},
          {15, "CHECK", 1029, "Hidden", 112, 85, 46, 8},
          {16, "CHECK", 1030, "Archive", 168, 85, 46, 8},
          {17, "LTEXT", -1, "Description", 8, 108, 70, 8},
          {18, "AREA", 1001, "", 7, 117, 244, 46},
          {19, "LTEXT", -1, "Source Archive", 7, 171, 59, 9},
          {20, "LTEXT", -1, "Status:", 74, 171, 36, 8},
          {21, "LTEXT", -1, "Status Value", 123, 171, 65, 8},
          {22, "EDIT", 1006, "", 7, 182, 183, 13},
          {23, "PUSHBUTTON", 1005, "Browse...", 201, 181, 50, 14}}},
        {136,
         "Source Delta",
         250,
         73,
         {{0, "PUSHBUTTON", 1, "&Yes", 7, 52, 40, 14},
          {1, "PUSHBUTTON", 2, "&No", 56, 52, 40, 14},
          {2, "PUSHBUTTON", 3, "Yes &All", 105, 52, 40, 14},
          {3, "PUSHBUTTON", 4, "N&o All", 154, 52, 40, 14},
          {4, "PUSHBUTTON", 5, "&Cancel", 203, 52, 40, 14},
          {5, "BITMAP", -1, "", 10, 10, 17, 17},
          {6, "LTEXT", 1010, nullptr, 36, 9, 204, 32}}},
        {139,
         "Check In Options",
         206,
         165,
         {{0, "DEFPUSHBUTTON", 1, "OK", 149, 7, 50, 14},
          {1, "PUSHBUTTON", 2, "Cancel", 149, 24, 50, 14},
          {2, "CHECK", 1013, "&Recursive", 7, 7, 104, 10},
          {3, "CHECK", 1014, "&Keep checked out", 7, 22, 104, 10},
          {4, "CHECK", 1015, "Remove &local copy", 7, 37, 104, 10},
          {5, "LTEXT", -1, "Version", 7, 59, 33, 9},
          {6, "EDIT", 1031, "", 45, 57, 70, 12},
          {7, "LTEXT", -1, "Label", 7, 80, 33, 9},
          {8, "EDIT", 1032, "", 45, 78, 70, 12},
          {9, "LTEXT", -1, "Comment", 7, 99, 87, 8},
          {10, "AREA", 1016, "", 7, 108, 192, 50},
          {11, "CHECK", 1022, "&Skip this dialog", 137, 95, 62, 10}}},
        {140,
         "Get Options",
         222,
         97,
         {{0, "DEFPUSHBUTTON", 1, "OK", 165, 7, 50, 14},
          {1, "PUSHBUTTON", 2, "Cancel", 165, 24, 50, 14},
          {2, "CHECK", 1013, "&Recursive", 7, 7, 79, 8},
          {3, "CHECK", 1018, "&Make Writable", 7, 21, 79, 8},
          {4, "LTEXT", -1, "Version", 7, 38, 33, 9},
          {5, "EDIT", 1030, "", 45, 36, 70, 12},
          {6, "LTEXT", -1, "Replace Writable:", 7, 81, 55, 8},
          {7, "COMBO", 1020, "", 70, 78, 55, 49},
          {8, "CHECK", 1022, "&Skip this dialog", 153, 80, 62, 10},
          {9, "PUSHBUTTON", 1019, "&Advanced <<", 165, 43, 50, 15}}},
        {141,
         "Check Out Options",
         222,
         93,
         {{0, "DEFPUSHBUTTON", 1, "OK", 165, 7, 50, 14},
          {1, "PUSHBUTTON", 2, "Cancel", 165, 24, 50, 14},
          {2, "CHECK", 1013, "&Recursive", 7, 7, 79, 8},
          {3, "CHECK", 1023, "&Don't get local copy", 7, 21, 79, 8},
          {4, "LTEXT", -1, "Version", 7, 38, 33, 9},
          {5, "EDIT", 1030, "", 45, 36, 70, 12},
          {6, "LTEXT", -1, "Replace Writable:", 7, 77, 55, 8},
          {7, "COMBO", 1020, "", 70, 73, 55, 48},
          {8, "CHECK", 1022, "&Skip this dialog", 153, 75, 62, 10},
          {9, "PUSHBUTTON", 1019, "&Advanced <<", 165, 43, 50, 15}}},
        {142,
         "Undo Check Out Options",
         187,
         68,
         {{0, "DEFPUSHBUTTON", 1, "OK", 130, 7, 50, 14},
          {1, "PUSHBUTTON", 2, "Cancel", 130, 24, 50, 14},
          {2, "CHECK", 1013, "&Recursive", 7, 7, 47, 10},
          {3, "LTEXT", -1, "&Local copy", 7, 37, 54, 8},
          {4, "COMBO", 1025, "", 7, 49, 63, 54},
          {5, "CHECK", 1022, "Skip this dialog", 118, 51, 62, 10}}},
    };
    return cases;
}

// The class bits and style a control of the row must carry in the template.
void expectTemplateStyle(const Row& row, std::uint32_t style, const String& className)
{
    const std::string control = row.control;
    std::string wantClass = "Button";
    std::uint32_t mask = 0xF, want = 0;
    if (control == "DEFPUSHBUTTON")
        want = 1;
    else if (control == "CHECK")
        want = 3; // BS_AUTOCHECKBOX
    else if (control == "LTEXT" || control == "BITMAP") {
        wantClass = "Static";
        mask = 0x1F;
        want = control == "BITMAP" ? 0xE : 0;
    } else if (control == "EDIT" || control == "AREA") {
        wantClass = "Edit";
        mask = 0x84;
        want = control == "AREA" ? 0x84 : 0x80;
    } else if (control == "COMBO") {
        wantClass = "Combo box";
        mask = 0x3;
        want = 0x3;
    }
    EXPECT_TRUE(className.equalsIgnoreCase(wantClass)) << row.index << " " << className.str();
    EXPECT_EQ(style & mask, want) << row.index;
}

Kind formKind(const Row& row)
{
    const std::string control = row.control;
    if (control == "DEFPUSHBUTTON" || control == "PUSHBUTTON")
        return Kind::Button;
    if (control == "CHECK")
        return Kind::Checkbox;
    if (control == "EDIT")
        return Kind::TextField;
    if (control == "AREA")
        return Kind::TextArea;
    if (control == "COMBO")
        return Kind::Choice;
    return Kind::Label;
}

Ref<resources::Win32DialogLayout> makeDialog(int id)
{
    static const std::map<int, const char*> classes = {
        {129, "DlgProject"}, {131, "DlgSourceFile"}, {136, "DlgMultiYesNo"},  {139, "DlgCheckIn"},
        {140, "DlgGet"},     {141, "DlgCheckOut"},   {142, "DlgUndoCheckOut"}};
    return ref_cast<resources::Win32DialogLayout>(globalRuntime().createObject(classes.at(id)));
}

class DialogBuilder : public ::testing::Test {
protected:
    void SetUp() override { testing::startUi(); }
};

TEST_F(DialogBuilder, EachTemplateHoldsTheControlsOfItsTable)
{
    for (const TemplateCase& t : templateCases()) {
        SCOPED_TRACE(t.caption);
        const SharedBytes bytes = globalCodeModule().findResource(5, t.id);
        ASSERT_TRUE(bytes);
        auto reader = make<resources::DialogTemplateReader>(*bytes, 0, &globalCodeModule());
        EXPECT_EQ(reader->getTitle(), t.caption);
        EXPECT_EQ(reader->getStyle(), 0x80c800c0u);
        EXPECT_EQ(reader->getRect().cx, t.cx);
        EXPECT_EQ(reader->getRect().cy, t.cy);
        ASSERT_TRUE(reader->getFont());
        EXPECT_EQ(reader->getFont()->pointSize, 8);
        EXPECT_EQ(reader->getFont()->typeface, "MS Sans Serif");
        ASSERT_EQ(reader->getItemCount(), static_cast<int>(t.rows.size()));
        for (const Row& row : t.rows) {
            const Ref<resources::DialogItemReader> item = reader->getItem(row.index);
            EXPECT_EQ(static_cast<std::uint16_t>(item->getId()), static_cast<std::uint16_t>(row.id))
                << row.index;
            if (row.text && std::string(row.control) != "BITMAP") {
                EXPECT_EQ(item->getText(), row.text) << row.index;
            }
            const resources::DialogRect rect = item->getRect();
            EXPECT_EQ((std::vector<int>{rect.x, rect.y, rect.cx, rect.cy}),
                      (std::vector<int>{row.x, row.y, row.cx, row.cy}))
                << row.index;
            expectTemplateStyle(row, item->getStyle(), item->getClassName());
        }
    }
    // The path of the folder dialog is shown, not edited; the picture names bitmap 138.
    auto folder = make<resources::DialogTemplateReader>(*globalCodeModule().findResource(5, 129));
    EXPECT_NE(folder->getItem(5)->getStyle() & 0x08000000u, 0u);
    auto question = make<resources::DialogTemplateReader>(*globalCodeModule().findResource(5, 136));
    EXPECT_EQ(question->getItem(5)->getTextOrdinal(), std::optional<std::uint16_t>(138));
}

TEST_F(DialogBuilder, EachDialogIsALiveFormOfItsTemplate)
{
    for (const TemplateCase& t : templateCases()) {
        SCOPED_TRACE(t.caption);
        const Ref<resources::Win32DialogLayout> dialog = makeDialog(t.id);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->getResourceId(), t.id);
        EXPECT_TRUE(dialog->getClass()->isKindOf("Win32DialogLayout"));
        ui::JFormContainer* form = dialog->getContainer();
        EXPECT_EQ(dialog->getTitle(), t.caption);
        ASSERT_EQ(form->getItemCount(), static_cast<int>(t.rows.size()));
        for (const Row& row : t.rows) {
            EXPECT_EQ(form->getItemKind(row.index), formKind(row)) << row.index;
            const ui::Rectangle bounds = form->getItemBounds(row.index);
            EXPECT_EQ((std::vector<int>{bounds.x, bounds.y, bounds.width, bounds.height}),
                      (std::vector<int>{row.x, row.y, row.cx, row.cy}))
                << row.index;
            if (formKind(row) == Kind::Button) {
                EXPECT_EQ(form->getActionId(row.index), row.id) << row.index;
                EXPECT_EQ(form->getText(row.index), row.text) << row.index;
            } else if (formKind(row) == Kind::Checkbox) {
                EXPECT_EQ(form->getText(row.index), row.text) << row.index;
            }
        }
    }
}

class SourceControlDialogs : public ::testing::Test, public ProjectFixture {
protected:
    void SetUp() override { testing::startUi(); }
    void TearDown() override { setSourceControlEnabled(false); }

    // Shows the dialog, lets `act` work on it, saves a screenshot and presses `button` (none
    // when act ends it); answers doModal's result.
    template <class D>
    int show(D& dialog, const char* screen, const std::function<void(D&)>& act, int button = -1)
    {
        ui::ScopedModalHooks hooks;
        hooks->messageBox = [this](const String& text, const String&, int) {
            boxes.push_back(text.str());
            return ui::IDOK;
        };
        hooks->dialog = [&](ui::DialogLayout& shown) {
            auto& d = dynamic_cast<D&>(shown);
            if (act)
                act(d);
            if (screen)
                ui::testing::screenshot(d.dialog(), screen);
            if (button >= 0 && d.isShown())
                d.pressButton(button);
        };
        return dialog.doModal();
    }
    std::vector<std::string> boxes;
};

TEST_F(SourceControlDialogs, FolderDialogTakesTheFolderAndChecksItsName)
{
    setSourceControlEnabled(true);
    const Ref<RootProject> root = boundRoot();
    Project* src = folder(root.get(), work().path("src"));
    folder(root.get(), work().path("lib"));
    src->setDescription("the sources");
    auto dialog = make<DlgProject>();
    dialog->setProject(src);
    EXPECT_EQ(dialog->m_name, "src");
    EXPECT_EQ(dialog->m_path, work().path("src"));
    EXPECT_EQ(dialog->m_archivePath, "/src/rcs");
    // Empty and sibling names keep it open; its own name is taken.
    EXPECT_EQ(show<DlgProject>(
                  *dialog, "source-control-folder-properties",
                  [](DlgProject& d) {
                      EXPECT_EQ(d.getText(DlgProject::ITEM_DESCRIPTION), "the sources");
                      d.setText(DlgProject::ITEM_NAME, "");
                      d.pressButton(0);
                      d.setText(DlgProject::ITEM_NAME, "LIB");
                      d.pressButton(0);
                      d.setText(DlgProject::ITEM_NAME, "src");
                  },
                  0),
              1);
    EXPECT_THAT(boxes,
                ElementsAre("You must specify a unique name", "Folder with the same name already exists"));
    // A folder without a name opens as "New Folder"; without a parent any name is taken.
    auto fresh = make<DlgProject>();
    fresh->setProject(make<Project>().get());
    EXPECT_EQ(fresh->m_name, "New Folder");
}

TEST_F(SourceControlDialogs, ShortenedLayoutsWithTheSwitchOff)
{
    for (const bool on : {false, true}) {
        setSourceControlEnabled(on);
        auto folderDialog = make<DlgProject>();
        auto linkDialog = make<DlgSourceFile>();
        int folderHeight = 0, linkHeight = 0;
        show<DlgProject>(
            *folderDialog, on ? nullptr : "source-control-folder-short",
            [&](DlgProject& d) { folderHeight = d.getDialogHeight(); }, 1);
        show<DlgSourceFile>(
            *linkDialog, on ? nullptr : "source-control-link-short",
            [&](DlgSourceFile& d) { linkHeight = d.getDialogHeight(); }, 1);
        const ui::Rectangle path = folderDialog->getContainer()->getItemBounds(DlgProject::ITEM_PATH_BUTTON);
        const ui::Rectangle attributes =
            linkDialog->getContainer()->getItemBounds(DlgSourceFile::ITEM_ARCHIVE_ATTRIBUTE);
        if (on) {
            EXPECT_EQ(folderHeight, 146);
            EXPECT_EQ(linkHeight, 202);
            EXPECT_TRUE(folderDialog->getContainer()->isItemVisible(DlgProject::ITEM_DESCRIPTION_LABEL));
        } else {
            EXPECT_LT(folderHeight, 66);
            EXPECT_GE(folderHeight, path.y + path.height);
            EXPECT_LT(linkHeight, 108);
            EXPECT_GE(linkHeight, attributes.y + attributes.height);
            EXPECT_FALSE(folderDialog->getContainer()->isItemVisible(DlgProject::ITEM_DESCRIPTION_LABEL));
        }
    }
}

TEST_F(SourceControlDialogs, LinkDialogShowsTheWorkFileAsLinuxHasIt)
{
    setSourceControlEnabled(true);
    const Ref<RootProject> root = boundRoot();
    Project* src = folder(root.get(), work().path("src"));
    SourceFile* a = link(src, "a.c");
    SourceFile* hidden = link(src, ".hidden.c");
    ::chmod(hidden->getPath().c_str(), 0444);
    SourceFile* missing = dynamic_cast<SourceFile*>(src->getOrCreateDataFile("gone.c").get());
    ASSERT_TRUE(a && hidden && missing);
    missing->setStatus(SourceFile::kNoArchive);

    struct Case {
        SourceFile* file;
        bool info, readOnly, hidden;
        const char* status;
    };
    // The superuser may write any file.
    const bool mayWriteAny = ::geteuid() == 0;
    for (const Case& c :
         {Case{a, true, false, false, "unknown"}, Case{hidden, true, !mayWriteAny, true, "unknown"},
          Case{missing, false, false, false, "no archive"}}) {
        SCOPED_TRACE(c.file->getFileName().str());
        if (c.file != missing)
            c.file->setStatus(0);
        auto dialog = make<DlgSourceFile>();
        dialog->setSourceFile(c.file);
        EXPECT_EQ(dialog->m_displayName, c.file->getName());
        EXPECT_EQ(dialog->m_directory, work().path("src"));
        show<DlgSourceFile>(
            *dialog, c.file == a ? "source-control-link-properties" : nullptr,
            [&](DlgSourceFile& d) {
                EXPECT_EQ(d.getText(DlgSourceFile::ITEM_STATUS), c.status);
                EXPECT_EQ(d.getText(DlgSourceFile::ITEM_SIZE).isEmpty(), !c.info);
                EXPECT_EQ(d.getText(DlgSourceFile::ITEM_MODIFIED).isEmpty(), !c.info);
                EXPECT_EQ(d.getBoolean(DlgSourceFile::ITEM_READ_ONLY), c.readOnly);
                EXPECT_EQ(d.getBoolean(DlgSourceFile::ITEM_HIDDEN), c.hidden);
                auto* box = d.getContainer()->getItemWidget(DlgSourceFile::ITEM_READ_ONLY);
                EXPECT_EQ(box->isEnabled(), c.info);
                EXPECT_FALSE(
                    d.getContainer()->getItemWidget(DlgSourceFile::ITEM_ARCHIVE_ATTRIBUTE)->isEnabled());
            },
            1);
        if (c.info) {
            EXPECT_EQ(dialog->m_size,
                      static_cast<int>(("work text of " + c.file->getFileName().str() + "\n").size()));
            // The birth time where the file system keeps one, else nothing.
            const Ref<IFileInfo> info = globalFileSystem().getFileInfo(c.file->getPath());
            EXPECT_EQ(dialog->m_created != nullptr, info && info->getCreated() != nullptr);
        }
    }
    // A link named like another file of the folder is refused; its own name is taken.
    auto dialog = make<DlgSourceFile>();
    dialog->setSourceFile(a);
    EXPECT_EQ(show<DlgSourceFile>(
                  *dialog, nullptr,
                  [](DlgSourceFile& d) {
                      d.setText(DlgSourceFile::ITEM_NAME, ".HIDDEN.c");
                      d.pressButton(0);
                      d.setText(DlgSourceFile::ITEM_NAME, "");
                      d.pressButton(0);
                      d.setText(DlgSourceFile::ITEM_NAME, "a.c");
                  },
                  0),
              1);
    EXPECT_THAT(boxes,
                ElementsAre("File with the same name already exists", "You must specify a unique name"));
    EXPECT_EQ(statusName(7), "no archive");
    EXPECT_EQ(statusName(8), "");
    EXPECT_EQ(statusName(-1), "");
}

TEST_F(SourceControlDialogs, FolderBrowseButtonsChooseAPathAndAnArchiveFolder)
{
    setSourceControlEnabled(true);
    archives().mkdir("other/RCS");
    const Ref<RootProject> root = boundRoot();
    Project* src = folder(root.get(), work().path("src"));
    ASSERT_TRUE(src->getArchiveSet(true));
    auto dialog = make<DlgProject>();
    dialog->setProject(src);
    ui::ScopedModalHooks hooks;
    hooks->dirDialog = [&](const String& start) {
        EXPECT_EQ(start, work().path("src"));
        return work().path("elsewhere");
    };
    String preselected;
    hooks->dialog = [&](ui::DialogLayout& shown) {
        if (auto* browse = dynamic_cast<workspace::DlgBrowseFileSet*>(&shown)) {
            auto* selected = dynamic_cast<FileSet*>(browse->getTreeViewer()->getSelectedObject());
            preselected = selected ? selected->getRelativePath() : String();
            ui::testing::screenshot(browse->dialog(), "source-control-browse-archives");
            // Select /other/RCS: open "other" below the root and take its child.
            ui::ITree* tree = browse->getTreeViewer()->getTree();
            ui::ITreeControl* control = browse->getTreeViewer()->getTreeControl();
            ui::TreeItem top = tree->getChild(nullptr, 0);
            for (int i = 0; i < tree->getChildCount(top); ++i)
                if (tree->getItemObject(tree->getChild(top, i))->toString() == "other") {
                    control->expandItem(tree->getChild(top, i));
                    control->selectItem(tree->getChild(tree->getChild(top, i), 0));
                }
            browse->pressButton(0);
            return;
        }
        auto& d = dynamic_cast<DlgProject&>(shown);
        d.pressButton(DlgProject::ITEM_PATH_BUTTON);
        d.pressButton(DlgProject::ITEM_BROWSE);
        d.pressButton(0);
    };
    ASSERT_EQ(dialog->doModal(), 1);
    EXPECT_EQ(preselected, "/src/RCS");
    EXPECT_EQ(dialog->m_path, work().path("elsewhere"));
    EXPECT_EQ(dialog->m_archivePath, "/other/RCS");
}

TEST_F(SourceControlDialogs, QuestionAndOptionDialogs)
{
    // Each button of the question ends it with its id; "&Cancel" answers as "&No".
    for (const auto& [item, answer] :
         std::vector<std::pair<int, int>>{{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 2}}) {
        auto question = make<DlgMultiYesNo>();
        question->m_message = "Replace a.c?";
        EXPECT_EQ(show<DlgMultiYesNo>(*question, item == 0 ? "source-control-question" : nullptr,
                                      [&, item = item](DlgMultiYesNo& d) {
                                          EXPECT_EQ(d.getText(DlgMultiYesNo::ITEM_MESSAGE), "Replace a.c?");
                                          auto* picture = qobject_cast<QLabel*>(
                                              d.getContainer()->getItemWidget(DlgMultiYesNo::ITEM_PICTURE));
                                          ASSERT_TRUE(picture);
                                          EXPECT_FALSE(picture->pixmap().isNull());
                                          d.pressButton(item);
                                      }),
                  answer)
            << item;
    }

    auto checkIn = make<DlgCheckIn>();
    checkIn->m_comment = "first";
    EXPECT_EQ(show<DlgCheckIn>(
                  *checkIn, "source-control-check-in",
                  [](DlgCheckIn& d) {
                      EXPECT_EQ(d.getText(10), "first");
                      d.setBoolean(2, true);
                      d.setText(8, "REL");
                      d.setBoolean(11, true);
                  },
                  0),
              1);
    EXPECT_TRUE(checkIn->m_recursive && checkIn->m_skipDialog);
    EXPECT_FALSE(checkIn->m_keepCheckedOut);
    EXPECT_EQ(checkIn->m_label, "REL");

    // Get: "Advanced" shortens and restores the dialog; the choice is kept by position.
    auto get = make<DlgGet>();
    get->m_replaceWritable = 3;
    std::vector<std::string> texts;
    std::vector<int> heights;
    EXPECT_EQ(show<DlgGet>(
                  *get, "source-control-get",
                  [&](DlgGet& d) {
                      EXPECT_EQ(d.getText(DlgGet::ITEM_REPLACE), "Merge");
                      heights.push_back(d.getDialogHeight());
                      for (int i = 0; i < 2; ++i) {
                          d.pressButton(DlgGet::ITEM_ADVANCED);
                          texts.push_back(d.getText(DlgGet::ITEM_ADVANCED).str());
                          heights.push_back(d.getDialogHeight());
                          if (i == 0)
                              ui::testing::screenshot(d.dialog(), "source-control-get-short");
                      }
                      d.setSel(DlgGet::ITEM_REPLACE, 2);
                  },
                  0),
              1);
    EXPECT_THAT(texts, ElementsAre("Advanced>>", "Advanced<<"));
    ASSERT_EQ(heights.size(), 3u);
    EXPECT_EQ(heights[0], 97);
    EXPECT_LT(heights[1], 78);
    EXPECT_GE(heights[1], 43 + 15);
    EXPECT_EQ(heights[2], 97);
    EXPECT_EQ(get->m_replaceWritable, 2);

    auto checkOut = make<DlgCheckOut>();
    EXPECT_EQ(show<DlgCheckOut>(
                  *checkOut, "source-control-check-out",
                  [](DlgCheckOut& d) {
                      EXPECT_EQ(d.getText(DlgCheckOut::ITEM_REPLACE), "Ask");
                      d.setBoolean(DlgCheckOut::ITEM_SECOND, true);
                      d.setText(DlgCheckOut::ITEM_VERSION, "1.2");
                  },
                  0),
              1);
    EXPECT_TRUE(checkOut->m_secondOption);
    EXPECT_EQ(checkOut->m_version, "1.2");

    auto undo = make<DlgUndoCheckOut>();
    EXPECT_EQ(show<DlgUndoCheckOut>(
                  *undo, "source-control-undo-check-out",
                  [](DlgUndoCheckOut& d) {
                      EXPECT_EQ(d.getText(DlgUndoCheckOut::ITEM_LOCAL_COPY), "Default");
                      d.setText(DlgUndoCheckOut::ITEM_LOCAL_COPY, "Leave");
                  },
                  1),
              2);
    EXPECT_EQ(undo->m_localCopy, 0) << "Cancel takes nothing back";
}

} // namespace
} // namespace olv::rcs
