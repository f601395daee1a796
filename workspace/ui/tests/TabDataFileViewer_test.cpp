// The tabbed file viewer on the offscreen platform, over files in a temporary folder: which
// tabs a file gets and in what order, the remembered tab, unsaved text kept across files,
// saving (also where it cannot be written), Save As, the revision comparison's script, the
// editor's keys and popup, and a tab builder that fails.
#include "workspace/FileLists.h"
#include "workspace/NamedNodes.h"
#include "workspace/RootFileSets.h"
#include "workspace/WorkspaceClasses.h"
#include "workspace/ui/CppJavaTreeViewer.h"
#include "workspace/ui/EditedText.h"
#include "workspace/ui/TabDataFileViewer.h"
#include "workspace/ui/tests/ViewerTestSupport.h"

#include "app/actions/FileActions.h"
#include "app/actions/tests/ActionTestSupport.h"
#include "app/actions/ui/DocViewerHelper.h"
#include "app/actions/ui/EditorOptions.h"
#include "app/actions/ui/ObjectTreeViewer.h"
#include "parsing/ParsingClasses.h"

#include "platform/runtime/FileBytes.h"
#include "platform/ui/DlgFind.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Splitter.h"
#include "platform/ui/TabSheet.h"
#include "testing/Peer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QPlainTextEdit>

#include <filesystem>
#include <functional>

#include <csignal>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace olv::workspace {
namespace {

using app::testing::TestAction;
using ::testing::HasSubstr;

// A workspace file whose difference script against its archived revision the test writes.
class RevisedFile : public Extends<RevisedFile, NamedDataFile> {
public:
    static constexpr const char* s_className = "TabViewerTestRevisedFile";
    using Extends::Extends;
    // The requested revision is ignored: whichever one is asked for, the answer is the script the
    // test has set. The stream gets its own copy of the bytes, so the test may change or drop the
    // script afterwards.
    Ref<InputStream> openRevision(const String&) override
    {
        // No script is not the same as an empty one: null makes the viewer report "File has not
        // changed".
        if (!script)
            return nullptr;
        return make<MemoryInputStream>(
            std::make_shared<const std::vector<std::uint8_t>>(script->begin(), script->end()));
    }
    std::optional<std::string> script;
};

// The viewer of the test's own extension ".tst", for the "Custom" tab.
class CustomViewer : public Extends<CustomViewer, CodeObject, ui::IDocViewer> {
public:
    static constexpr const char* s_className = "TabViewerTestCustomViewer";
    String getViewerClass() override { return s_className; }
    Ref<Object> getGlobalOptions() override { return nullptr; }
    Ref<Object> createViewer(Interface*) override { return nullptr; }
    Ref<Object> createViewerForObject(Object*, Interface*) override { return nullptr; }
    // Of the create methods only this one answers with something, an empty container, so a
    // "Custom" tab shows that the viewer was asked for by file.
    Ref<Object> createViewerForFile(const String&, Interface*) override { return make<ui::JContainer>(); }
    Ref<Object> createViewerForName(const String&, const String&, const String&) override { return nullptr; }
};

// The result of "view" on a file named "broken...": its viewer cannot be made.
class BrokenView : public Extends<BrokenView, Object> {
public:
    static constexpr const char* s_className = "TabViewerTestBrokenView";
};

// Stands for a viewer that fails while it is being made. The exception's text is what the tests
// expect to find in the message box.
class BrokenViewUI : public app::ObjectUI {
public:
    Ref<Object> createViewer(app::ActionContext&) override { throw IOException("no viewer for this"); }
};

// A file under revision control, as its class name says.
class ArchivedFile : public Extends<ArchivedFile, NamedDataFile> {
public:
    static constexpr const char* s_className = "SourceFile";
    using Extends::Extends;
};

// A handler of plain files that adds a tab of its own.
class ExtraTabUI : public app::ObjectUI {
public:
    bool addViewerTabs(app::ActionContext& context, ui::ITabSheet* tabs) override
    {
        // The handler is registered for DataFile, the base of the test's file classes, so it
        // limits itself to names that begin with "extra" and leaves the tabs of other tests alone.
        if (!context.object->toString().startsWith("extra"))
            return false;
        tabs->addTab(ui::componentOf(make<ui::JContainer>().get()).get(), "Extra", 7);
        return true;
    }
};

// The members are public: the table-driven scenarios below work on the fixture.
class TabView : public ::testing::Test {
public:
    void SetUp() override
    {
        ui::testing::app();
        registerWorkspaceClasses();
        parsing::registerParsingClasses();
        app::registerFileActionClasses();
        app::registerDocViewerRegistryClasses();
        ui::IDocViewerRegistryConfig* viewers = app::globalDocViewerRegistry();
        app::registerObjectTreeViewer(viewers);
        app::registerTextFileEditorViewer(viewers);
        app::registerBinaryFileViewer(viewers);
        CppJavaTreeViewer::registerClass();
        registerDataFileViewer(nullptr);
        registerClass<RevisedFile>();
        // The global registry outlives the test, so TearDown takes this entry out again.
        viewers->registerExtension("tst", custom.get());

        // Real tokens for the C-family texts; a "parse" (its results cached, as the real ones
        // are) and a "view" whose results each test chooses; "clean" is the registry's own.
        app::IActionRegistry* registry = app::globalActionRegistry();
        // Each make() result is a temporary that lives to the end of this statement, by which time
        // the vector's own references hold the actions. The lambdas read the members parse and
        // view at call time, so a test may replace them whenever it likes.
        registered = {
            make<app::TokenizeAction>(registry).get(),
            make<TestAction>(
                "parse", [this](app::ActionContext& c) { return answer(parse, c); }, true)
                .get(),
            make<TestAction>("view", [this](app::ActionContext& c) { return answer(view, c); }).get()};
        for (const Ref<app::IObjectAction>& action : registered)
            registry->registerAction(action.get());

        actions = make<app::ObjectActions>();
        actions->copyFromGlobal();
        actions->setDocViewerRegistry(nullptr);
        actions->registerObjectUI(&BrokenView::staticClass(), &brokenUI);
        actions->registerObjectUI(&DataFile::staticClass(), &extraUI);
        viewer = ref_cast<TabDataFileViewer>(globalRuntime().createObject("TabDataFileViewer"));
        ASSERT_TRUE(viewer);
        viewer->setObjectActions(actions.get());
        frame = viewertest::showInFrame(viewer.get(), 700, 500);

        // Answers every message box at once and records its text. A real modal box would leave the
        // test waiting for a user.
        hooks->messageBox = [this](const String& text, const String&, int) {
            messages.push_back(text.str());
            return ui::IDOK;
        };
        // Records the folder and file name that the dialog was opened with, then answers with the
        // path chosen by the test.
        hooks->fileDialog = [this](ui::FileDialog& dialog) {
            dialogs.push_back(dialog.getDirectory().str() + " | " + dialog.getFile().str());
            return fileAnswer;
        };
        root = make<RootNamedFileSet>();
        root->setDirName(dir.path());
    }
    void TearDown() override
    {
        // The registry is global and the "parse" and "view" lambdas hold a pointer to this
        // fixture, so they must go before the fixture does.
        for (const Ref<app::IObjectAction>& action : registered)
            app::globalActionRegistry()->unregisterAction(action.get());
        app::globalDocViewerRegistry()->unregisterExtension("tst", custom.get());
        if (frame)
            frame->close();
        // Serves what closing the frame has queued while the fixture's members still exist.
        ui::testing::processEvents();
    }

    using Answer = std::function<Ref<Object>(DataFile&)>;
    // An unset body and an object that is not a data file both give null, which the viewer treats
    // as no result and so adds no tab.
    static Ref<Object> answer(const Answer& body, app::ActionContext& context)
    {
        auto* file = dynamic_cast<DataFile*>(context.object);
        return body && file ? body(*file) : nullptr;
    }

    // A file of the workspace, written to the folder.
    Ref<RevisedFile> file(const String& name, const std::string& content)
    {
        dir.write(name, String(content));
        auto made = make<RevisedFile>(dir.path(name));
        // The root keeps a reference, which is why callers may pass file(...).get() straight to
        // show() and drop their own.
        root->addDataFile(made);
        return made;
    }
    bool show(DataFile* shown)
    {
        // The answer is taken before the events run, so it is that of setFile itself.
        const bool answer = viewer->setFile(shown);
        ui::testing::processEvents();
        return answer;
    }
    ui::JTabSheet& sheet() { return *dynamic_cast<ui::JTabSheet*>(viewer->getTabSheet()); }
    std::vector<std::string> tabs()
    {
        std::vector<std::string> out;
        // Title and image number share one string, so "View/3" checks both at once.
        for (int i = 0; i < sheet().getTabCount(); ++i)
            out.push_back(sheet().getTabTitle(i).str() + "/" + std::to_string(sheet().getTabImage(i)));
        return out;
    }
    std::string selectedTab() { return sheet().getTabTitle(sheet().getSelectedIndex()).str(); }
    ui::TextFileEditor& editor() { return *viewer->getEditor(); }
    void type(const char* text)
    {
        editor().editor()->setFocus();
        // Text always goes to the end of the document, whatever an earlier step selected. For a
        // text that ends in a line break, it therefore starts a new last line.
        editor().editor()->moveCursor(QTextCursor::End);
        editor().editor()->insertPlainText(QString::fromUtf8(text));
        ui::testing::processEvents();
    }
    // Sends the command straight to the viewer with no source component, as though it had been
    // chosen from a menu.
    void command(int id) { viewer->actionPerformed(*ui::ActionEvent::command(nullptr, id)); }
    // Empties the modified-files list between scenarios.
    void forgetEdits()
    {
        // Removing the first entry until the size is 0 avoids indexes that shift during removal.
        for (ModifiedFiles* list = actions->getModifiedFiles(); list->size() > 0;)
            list->removeAt(0);
    }
    // The file's bytes on disk.
    std::string onDisk(const DataFile& f) { return readFileText(f.getPath()); }
    static std::string readFileText(const String& path)
    {
        // Reads raw bytes with no text conversion, so comparisons with the expected content are
        // exact.
        const std::vector<std::uint8_t> bytes = readFileBytes(path);
        return std::string(bytes.begin(), bytes.end());
    }
    // Two parse results a tree can show.
    static Ref<Object> twoItems()
    {
        auto items = make<VectorObject>();
        items->add(make<ObjectString>("first"));
        items->add(make<ObjectString>("second"));
        return items;
    }

    testing::TempDir dir;
    ui::ScopedModalHooks hooks;
    std::vector<Ref<app::IObjectAction>> registered;
    // One for the process: a registry keeps a factory by its viewer class for good.
    inline static const Ref<CustomViewer> custom = make<CustomViewer>();
    // Both handlers are passed to the actions by address. They are declared before the actions
    // member and are therefore destroyed after it.
    BrokenViewUI brokenUI;
    ExtraTabUI extraUI;
    Answer parse, view;
    Ref<app::ObjectActions> actions;
    Ref<TabDataFileViewer> viewer;
    Ref<ui::JFrame> frame;
    Ref<RootNamedFileSet> root;
    std::vector<std::string> messages;
    std::vector<std::string> dialogs;
    String fileAnswer;
};

// Ends in a line break, so text added by type() begins on a row of its own.
const char* const kJava = "class Main {\n    int x;\n}\n";

TEST_F(TabView, EachFileGetsItsTabsInOrderWithTheirImages)
{
    // Decides the second tab: a result gives "ClassView" or "Objects", and null, as for the plain
    // file, gives neither.
    parse = [](DataFile& f) {
        return f.toString().startsWith("plain") ? nullptr : twoItems();
    };
    // Only names beginning with "data" have a binary view, so the "Binary" tab appears in one row
    // of the table.
    view = [](DataFile& f) -> Ref<Object> {
        return f.toString().startsWith("data") ? make<ObjectString>("records") : nullptr;
    };
    struct Case {
        const char* name;
        const char* content;
        std::vector<std::string> tabs;
    };
    const Case cases[] = {
        // C, C++ and Java parse into the class view; their tokens have a dictionary.
        {"Main.java", kJava, {"View/3", "ClassView/24", "Token Dictionary /86"}},
        {"main.c", "int main(void) { return 0; }\n", {"View/3", "ClassView/24", "Token Dictionary /86"}},
        // Any other kind parses into "Objects"; "view" gives "Binary", a registered name "Custom".
        {"data.bin", "\x01\x02\x03", {"View/3", "Objects/24", "Binary/19"}},
        {"picture.tst", "x", {"View/3", "Objects/24", "Custom/3"}},
        // A plain file outside revision control: the handlers of its class add theirs.
        {"plain.txt", "just text\n", {"View/3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(show(file(c.name, c.content).get()));
        // Whole vectors are compared, so a missing tab, an extra one or a changed order all fail.
        EXPECT_EQ(tabs(), c.tabs);
    }
    // The text of a C-family file is the editor's, coloured by its tokens, in the splitter.
    show(file("Other.java", kJava).get());
    EXPECT_EQ(sheet().getTabComponent(0), ui::componentOf(viewer->getSplitter()).get());
    EXPECT_EQ(editor().getRowString(0), "class Main {");
    EXPECT_TRUE(editor().getTextData()->getRowTokenizer());
}

TEST_F(TabView, AFileUnderRevisionControlShowsTheRevisionViewerOfItsClass)
{
    registerClass<ArchivedFile>();
    // Without a viewer for exactly its class there is no "Revisions" tab, and the handlers of
    // its base classes add none of theirs.
    dir.write("extra.c", "int x;\n");
    // The name begins with "extra" on purpose. The handler registered for the base class would add
    // its tab if it were asked, so the missing "Extra" shows that it was not.
    auto first = make<ArchivedFile>(dir.path("extra.c"));
    root->addDataFile(first);
    show(first.get());
    EXPECT_EQ(tabs(), (std::vector<std::string>{"View/3", "Token Dictionary /86"}));

    // Static, so the object outlives this test body while the global registry refers to it.
    static const Ref<app::ClassDocViewer> revisions = make<app::ClassDocViewer>("ObjectTreeViewer");
    app::globalDocViewerRegistry()->registerClass(&ArchivedFile::staticClass(), revisions.get());
    actions->setDocViewerRegistry(nullptr);
    dir.write("second.c", "int y;\n");
    auto second = make<ArchivedFile>(dir.path("second.c"));
    root->addDataFile(second);
    show(second.get());
    EXPECT_EQ(tabs(), (std::vector<std::string>{"View/3", "Token Dictionary /86", "Revisions/3"}));
    // From here on this local name hides the fixture's viewer and means the one inside the
    // "Revisions" tab. show() still works on the fixture's.
    auto* viewer = findInterface<app::IObjectViewer>(ui::holderOf(sheet().getTabComponent(2)).get());
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->getObject(), second.get());
    EXPECT_EQ(viewer->getObjectActions(), actions.get());
    // The same revision viewer serves the next file.
    show(first.get());
    // The pointer is the same while the object has changed: the viewer is reused and merely given
    // the next file.
    EXPECT_EQ(findInterface<app::IObjectViewer>(ui::holderOf(sheet().getTabComponent(2)).get()), viewer);
    EXPECT_EQ(viewer->getObject(), first.get());
    // Without this, later tests in the same process would find a revision viewer for the class.
    app::globalDocViewerRegistry()->unregisterClass(&ArchivedFile::staticClass());
}

TEST_F(TabView, AHandlerAddsTabsToAFileOutsideRevisionControl)
{
    // A bare DataFile in a plain folder root, unlike file(), which adds its nodes to the fixture's
    // named root.
    auto extra = make<DataFile>("extra.txt");
    auto plain = make<RootFileSet>(dir.path(), make<DirFileSetType>());
    dir.write("extra.txt", "x\n");
    plain->addDataFile(extra);
    EXPECT_TRUE(show(extra.get()));
    EXPECT_EQ(tabs(), (std::vector<std::string>{"View/3", "Extra/7"}));
}

// The edge cases of showing files, one scenario a row.
struct ShowCase {
    const char* name;
    std::function<void(TabView&)> run;
};

TEST_F(TabView, ShowingFilesFollowsTheRules)
{
    // All rows run on one viewer, so each has to put back the parse and view it sets; the loop
    // below clears the shown file and the list of edits.
    const ShowCase cases[] = {
        {"SameFileTwiceRebuildsNothing",
         [](TabView& t) {
             int parses = 0;
             t.parse = [&](DataFile&) {
                 ++parses;
                 return twoItems();
             };
             Ref<RevisedFile> a = t.file("a.java", kJava);
             EXPECT_TRUE(t.show(a.get()));
             // Remembers the component of the second tab. Meeting the same pointer after the
             // second show proves that the tab was not built again, which its title alone could
             // not.
             ui::Component* first = t.sheet().getTabComponent(1);
             EXPECT_TRUE(t.show(a.get()));
             EXPECT_EQ(parses, 1);
             EXPECT_EQ(t.sheet().getTabComponent(1), first);
             // The lambda refers to the local counter, so it must be dropped before this scenario
             // returns.
             t.parse = nullptr;
         }},
        {"NoneClearsEveryTab",
         [](TabView& t) {
             EXPECT_TRUE(t.show(t.file("b.java", kJava).get()));
             EXPECT_FALSE(t.show(nullptr));
             EXPECT_EQ(t.sheet().getTabCount(), 0);
             EXPECT_EQ(t.viewer->getObject(), nullptr);
             // This node was never written to disk or put in a folder. It is refused just as null
             // is.
             EXPECT_FALSE(t.show(make<DataFile>("nowhere.java").get())) << "a file that does not exist";
             EXPECT_EQ(t.sheet().getTabCount(), 0);
         }},
        {"ARememberedTabBeyondTheCountTakesTheLast",
         [](TabView& t) {
             t.parse = [](DataFile&) {
                 return twoItems();
             };
             t.view = [](DataFile&) {
                 return make<ObjectString>("records");
             };
             t.show(t.file("six.tst", "x").get());
             // View, Objects, Binary and Custom make four tabs, so index 3 is the last.
             ASSERT_EQ(t.sheet().getTabCount(), 4);
             t.sheet().setSelectedIndex(3);
             EXPECT_EQ(t.viewer->getSelectedTab(), 3);
             t.view = nullptr;
             t.show(t.file("three.bin", "x").get());
             // Without "view" and the registered extension only View and Objects remain. The
             // remembered index 3 lies beyond them and becomes 1.
             EXPECT_EQ(t.sheet().getTabCount(), 2);
             EXPECT_EQ(t.sheet().getSelectedIndex(), 1);
             // The remembered index itself has moved to 1, so another file with four tabs would
             // not return to 3.
             EXPECT_EQ(t.viewer->getSelectedTab(), 1);
             t.parse = nullptr;
         }},
        {"AnUnsavedEditSurvivesAnotherFile",
         [](TabView& t) {
             Ref<RevisedFile> java = t.file("Keep.java", kJava);
             t.show(java.get());
             t.type("// edited\n");
             ModifiedFiles& modified = *t.actions->getModifiedFiles();
             ASSERT_EQ(modified.size(), 1);
             EXPECT_EQ(modified.get(0), java.get());
             t.show(t.file("other.c", "int y;\n").get());
             // The edit belongs to Keep.java and must not mark the file shown after it.
             EXPECT_FALSE(t.editor().isModified());
             // Changed on disk meanwhile: the kept text is shown, not the file read again.
             t.dir.write("Keep.java", "class Changed {}\n");
             t.show(java.get());
             // Coming back restores both the kept text and its modified state, so it can still be
             // saved.
             EXPECT_TRUE(t.editor().isModified());
             EXPECT_THAT(t.editor().getText().str(), HasSubstr("// edited"));
             EXPECT_THAT(t.editor().getText().str(), HasSubstr("class Main"));
             // Showing the edited file again must not list it a second time.
             EXPECT_EQ(modified.size(), 1);
         }},
        {"AFileOfNoKindShowsTextOrBytesByItsStart",
         [](TabView& t) {
             t.show(t.file("readme.zzz", "plain words\nand more\n").get());
             EXPECT_TRUE(dynamic_cast<ui::TextFileViewer*>(objectOf(t.sheet().getTabComponent(0))));
             // The length is given because the text begins with a zero byte, at which a plain C
             // string would end.
             t.show(t.file("blob.zzz", std::string("\x00\x01\x02\xff", 4)).get());
             EXPECT_EQ(objectOf(t.sheet().getTabComponent(0))->getClass()->getClassName(),
                       "BinaryFileViewer");
         }},
        {"SaveAsLeavesTheTextModified",
         [](TabView& t) {
             Ref<RevisedFile> java = t.file("Copy.java", kJava);
             t.show(java.get());
             t.type("// more\n");
             t.fileAnswer = t.dir.path("copy/Copy.java");
             // The target folder must exist before the command runs, because the dialog hook
             // answers at once and the copy is written there.
             t.dir.mkdir("copy");
             t.command(TabDataFileViewer::kCmdSaveAs);
             // The dialog opens in the file's own folder with its own name filled in.
             EXPECT_EQ(t.dialogs, std::vector<std::string>{t.dir.path().str() + " | Copy.java"});
             EXPECT_THAT(readFileText(t.fileAnswer), HasSubstr("// more"));
             EXPECT_EQ(t.onDisk(*java), kJava) << "the shown file is not saved";
             EXPECT_TRUE(t.editor().isModified());
             EXPECT_EQ(t.actions->getModifiedFiles()->size(), 1);
         }},
    };
    for (const ShowCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.run(*this);
        // Clears the viewer before the list, so the next row starts with neither a shown file nor
        // a leftover edit.
        show(nullptr);
        forgetEdits();
    }
}

// Difference scripts: what the comparison inserts and marks, and where it stops.
struct ScriptCase {
    const char* name;
    const char* script;
    std::vector<std::string> rows;  // the text after the comparison; "+" marks an inserted row
    std::vector<int> marked;        // rows with the difference marker
    std::vector<std::string> shown; // message boxes
};

// The last line break gives the editor a fifth, empty row, which is why the expected rows end in
// "".
const char* const kWork = "one\ntwo\nthree\nfour\n";

const ScriptCase kScripts[] = {
    {"InsertsThenMarksShiftedRows",
     "a0 2\nold one\nold two\nd3 1\n",
     {"+old one", "+old two", "one", "two", "three", "four", ""},
     {4},
     {}},
    {"EmptyLinesAreSkipped", "\n\nd1 2\n", {"one", "two", "three", "four", ""}, {0, 1}, {}},
    {"ASingleLetterIsCorrupt",
     "x\nd1 1\n",
     {"one", "two", "three", "four", ""},
     {},
     {"Corrupt diff command: x"}},
    {"BlankAtPositionOneStopsQuietly", "d 12\nd1 1\n", {"one", "two", "three", "four", ""}, {}, {}},
    {"ThreeCharactersAreCorrupt",
     "d 5\n",
     {"one", "two", "three", "four", ""},
     {},
     {"Corrupt diff command: d 5"}},
    {"AnotherLetterStopsQuietly", "c1 1\nd1 1\n", {"one", "two", "three", "four", ""}, {}, {}},
    // What came before a bad line stays on display.
    {"NotADecimalStartIsCorrupt",
     "d2 1\nd1x 1\n",
     {"one", "two", "three", "four", ""},
     {1},
     {"Corrupt diff command: d1x 1"}},
    {"NotADecimalCountIsCorrupt",
     "a1 -2\nx\n",
     {"one", "two", "three", "four", ""},
     {},
     {"Corrupt diff command: a1 -2"}},
    {"MarksPastTheLastRowAreCorrupt",
     "d4 9\n",
     {"one", "two", "three", "four", ""},
     {},
     {"Corrupt diff command: d4 9"}},
    {"InsertionPastTheEndIsCorrupt",
     "a99 1\nnew\n",
     {"one", "two", "three", "four", ""},
     {},
     {"Corrupt diff command: a99 1"}},
    {"ALineNumberBeyondAnIntIsCorrupt",
     "d99999999999 1\n",
     {"one", "two", "three", "four", ""},
     {},
     {"Corrupt diff command: d99999999999 1"}},
    // A script that ends inside an insertion inserts what it has.
    {"AShortInsertionStopsAtTheEnd", "a4 3\nlast\n", {"one", "two", "three", "four", "+last", ""}, {}, {}},
};

TEST_F(TabView, RevisionComparisonReadsTheDifferenceScript)
{
    for (const ScriptCase& c : kScripts) {
        SCOPED_TRACE(c.name);
        // A file name for each case means a fresh file, so nothing from the previous comparison is
        // left in the text.
        Ref<RevisedFile> work = file(String(c.name) + ".c", kWork);
        work->script = c.script;
        show(work.get());
        // Cleared after the file is shown, so what is recorded comes from the comparison alone.
        messages.clear();
        command(TabDataFileViewer::kCmdRevisionDiff);
        std::vector<std::string> rows;
        for (int r = 0; r < editor().getRowCount(); ++r) {
            // Inserted rows are recognised by being read-only, while the file's own rows stay
            // editable.
            const bool inserted = editor().getTextData()->isRowReadOnly(r);
            rows.push_back((inserted ? "+" : "") + editor().getRowString(r).str());
        }
        EXPECT_EQ(rows, c.rows);
        std::vector<int> marked;
        for (int r : editor().getTextData()->getMarkedRows())
            marked.push_back(r);
        EXPECT_EQ(marked, c.marked);
        EXPECT_EQ(messages, c.shown);
        EXPECT_FALSE(editor().isModified()) << "shown rows are no edit";
    }
}

TEST_F(TabView, ComparingAgainRemovesOnlyWhatTheComparisonAdded)
{
    Ref<RevisedFile> work = file("work.c", kWork);
    work->script = "a0 1\nold\nd2 1\n";
    show(work.get());
    // A breakpoint marked by another part of the system, through the viewer.
    auto breakpoint = make<ui::RowMarker>(ui::RowMarker::STYLE_DOT, 0x80);
    viewer->addRowMarker(3, breakpoint.get());
    command(TabDataFileViewer::kCmdRevisionDiff);
    // Four lines and the empty last row make 5, and the inserted row makes 6.
    EXPECT_EQ(editor().getRowCount(), 6);
    // Row 2 carries the difference marker. The breakpoint set on row 3 has moved down with its
    // line to row 4.
    EXPECT_EQ(editor().getTextData()->getMarkedRows(), (std::vector<int>{2, 4}));
    EXPECT_EQ(editor().getTextData()->getRowMarkers(2),
              std::vector<ui::RowMarker*>{TabDataFileViewer::diffMarker()});
    EXPECT_EQ(TabDataFileViewer::diffMarker()->getStyle(), ui::RowMarker::STYLE_BAR);
    EXPECT_EQ(TabDataFileViewer::diffMarker()->getColor(), ui::Color::fromColorRef(0x8000));
    // The viewer reports the state of its commands only while the text has the focus.
    editor().editor()->setFocus();
    EXPECT_EQ(viewer->getActionState(String::valueOf(TabDataFileViewer::kCmdRevisionDiff)),
              ui::STATE_ENABLED);
    frame->window()->activateWindow();
    ui::testing::screenshot(frame->window(), "tabbed-file-viewer");

    // The same command sent while a comparison is on display takes it away again.
    command(TabDataFileViewer::kCmdRevisionDiff);
    EXPECT_EQ(editor().getText(), kWork);
    EXPECT_EQ(editor().getTextData()->getMarkedRows(), std::vector<int>{3}) << "the breakpoint stays";
    EXPECT_EQ(editor().getTextData()->getRowMarkers(3), std::vector<ui::RowMarker*>{breakpoint.get()});

    // A file without a script: nothing to compare.
    work->script.reset();
    messages.clear();
    command(TabDataFileViewer::kCmdRevisionDiff);
    EXPECT_EQ(messages, std::vector<std::string>{"File has not changed"});
}

TEST_F(TabView, SavingWritesTheWorkTextAndForgetsTheEdit)
{
    // Gives the file a parse result that gets cached, so the check after saving has something that
    // can disappear.
    parse = [](DataFile&) {
        return twoItems();
    };
    Ref<RevisedFile> work = file("save.c", kWork);
    show(work.get());
    command(TabDataFileViewer::kCmdSave);
    // A save with nothing to write tells the user so.
    EXPECT_EQ(messages, std::vector<std::string>{"Work file not modified."});

    // Saved while the comparison is on display: the inserted rows stay out of the file.
    work->script = "a0 1\nold\n";
    command(TabDataFileViewer::kCmdRevisionDiff);
    // The edit is made below the inserted row, so the text on screen now holds both a row that
    // must be saved and one that must not.
    type("five\n");
    editor().editor()->setFocus();
    EXPECT_EQ(viewer->getActionState(String::valueOf(TabDataFileViewer::kCmdSave)), ui::STATE_ENABLED);
    command(TabDataFileViewer::kCmdSave);
    EXPECT_EQ(onDisk(*work), std::string(kWork) + "five\n");
    EXPECT_FALSE(editor().isModified());
    // The cached parse is looked up with the same file and the same actions that the viewer used.
    app::ActionContext context(work.get(), actions.get());
    EXPECT_FALSE(app::globalActionRegistry()->getCachedResult("parse", context)) << "the parse is cleaned";
    EXPECT_EQ(actions->getModifiedFiles()->size(), 0);
    EXPECT_EQ(viewer->getActionState(String::valueOf(TabDataFileViewer::kCmdSave)), ui::STATE_DISABLED);
    // Without the focus in the text the viewer answers nothing.
    frame->window()->setFocus();
    ui::testing::processEvents();
    // STATE_NONE differs from STATE_DISABLED above: there the viewer answers that nothing is to be
    // saved, here it gives no answer at all.
    EXPECT_EQ(viewer->getActionState(String::valueOf(TabDataFileViewer::kCmdSave)), ui::STATE_NONE);
}

// Makes the folder refuse new files, also to root where the file system lets it (an immutable
// folder); false when the folder still takes them.
bool lockFolder(const String& folder)
{
    ::chmod(folder.c_str(), 0555);
    // Root is not held back by permission bits, so the immutable flag is tried as well. Its
    // outcome is not read here, since the probe below decides.
    if (::geteuid() == 0)
        olv::testing::runPeerRaw({"chattr", "+i", folder.str()});
    const String probe = folder + "/probe";
    // Creating a file is the real test of the folder. When it succeeds, the probe is removed again
    // so that it does not show up in the listing.
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT, 0644);
    if (fd < 0)
        return true;
    ::close(fd);
    ::unlink(probe.c_str());
    // The permissions are already changed at this point, so the caller has to call unlockFolder
    // after a false answer too.
    return false;
}

void unlockFolder(const String& folder)
{
    // The flag comes off first, because the mode of an immutable folder cannot be changed.
    if (::geteuid() == 0)
        olv::testing::runPeerRaw({"chattr", "-i", folder.str()});
    ::chmod(folder.c_str(), 0755);
}

// Lets no process write a file longer than `bytes` while it lives, as a full disk would stop
// a write half way; whoever runs the test.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        // Going over the limit raises SIGXFSZ, which ends the process by default. Once it is
        // ignored, the write fails with an error that the program can handle.
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered. The hard limit stays as it was, so an ordinary user can
        // raise the soft one again in the destructor.
        const rlimit limit{bytes, m_old.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        // The handler comes back after the limit, so no write can meet the low limit with the
        // default handling in force.
        std::signal(SIGXFSZ, m_signal);
    }
    // A copy would restore the old limit and handler a second time, perhaps while the first object
    // still needs its own.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_signal)(int) = nullptr;
};

TEST_F(TabView, ASaveThatCannotBeWrittenChangesNothing)
{
    parse = [](DataFile&) {
        return twoItems();
    };
    // The work text has 19 bytes, so with these 200 the save needs 219 and cannot fit under the
    // limit of 64 used below.
    const std::string longer(200, 'x');
    for (const bool readOnlyFolder : {true, false}) {
        SCOPED_TRACE(readOnlyFolder ? "ReadOnlyFolder" : "WriteStopsHalfWay");
        const String folder = dir.mkdir(readOnlyFolder ? "locked" : "full");
        const String name = readOnlyFolder ? "kept.c" : "filled.c";
        // file() takes a path relative to the temporary folder, hence "locked/kept.c" and not the
        // full path.
        Ref<RevisedFile> work = file(Path::getFileName(folder) + "/" + name, kWork);
        ASSERT_TRUE(show(work.get()));
        type(longer.c_str());
        messages.clear();
        if (readOnlyFolder) {
            const bool locked = lockFolder(folder);
            if (locked)
                command(TabDataFileViewer::kCmdSave);
            // Unlocked before any check can leave the loop body, whether or not the lock worked.
            // Otherwise the temporary folder could not be cleared away.
            unlockFolder(folder);
            if (!locked) {
                ADD_FAILURE() << "the folder could not be made read-only here";
                continue;
            }
        } else {
            // The limit covers the whole process and is inherited by programs it starts, so it
            // lives only as long as this block and is gone before cmp runs.
            const FileSizeLimit limit(64);
            command(TabDataFileViewer::kCmdSave);
        }
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_THAT(messages[0], HasSubstr("Cannot save " + work->getPath().str()));
        // cmp reads the original text from its standard input, named by "-", and exits with 0 only
        // when both are identical.
        EXPECT_EQ(olv::testing::runPeerRaw({"cmp", work->getPath().str(), "-"}, {}, {}, kWork).exitCode, 0)
            << "the file is byte-identical";
        EXPECT_TRUE(editor().isModified());
        // The edit stays listed, so the user can try to save again.
        EXPECT_EQ(actions->getModifiedFiles()->size(), 1);
        app::ActionContext context(work.get(), actions.get());
        EXPECT_TRUE(app::globalActionRegistry()->getCachedResult("parse", context)) << "nothing cleaned";
        std::vector<std::string> left;
        // The listing must show the file alone. Anything written next to it during the failed save
        // has to be removed.
        for (const auto& entry : std::filesystem::directory_iterator(folder.str()))
            left.push_back(entry.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{name.str()}) << "no half-written file beside it";
        show(nullptr);
        forgetEdits();
    }
}

TEST_F(TabView, KeysAndThePopupOfEveryPane)
{
    show(file("keys.java", "class A {}\nclass B {}\nclass A2 {}\n").get());
    // A second row of panes on the same document.
    auto* splitter = findInterface<ui::ISplitter>(viewer->getSplitter());
    // Moving the horizontal split away from the edge opens the second row, whose pane is then
    // found at (1, 0).
    splitter->setPosition(1, 0);
    ui::testing::processEvents();
    auto* lower = dynamic_cast<ui::TextFileEditor*>(objectOf(splitter->getPane(1, 0)));
    ASSERT_TRUE(lower);
    // Both panes share one text but keep their own carets, so row numbers from either can be
    // compared directly.
    EXPECT_EQ(lower->getTextData(), editor().getTextData());

    // Find in the lower pane (the commands go to the pane with the focus), then F3 there finds
    // the next place.
    editor().setSelection(1, 0);
    lower->editor()->setFocus();
    lower->setSelection(0, 0);
    // Plays the user of the Find dialog: enters the text, asks for matching case and presses OK.
    hooks->dialog = [](ui::DialogLayout& find) {
        // "class A" occurs in rows 0 and 2, since "class A2" begins with it, and row 1 is "class
        // B". The search from the start stops at 0 and F3 goes on to 2.
        find.setText(ui::DlgFind::ITEM_TEXT, "class A");
        find.setBoolean(ui::DlgFind::ITEM_CASE, true);
        find.pressButton(ui::DialogLayout::IDOK_ITEM);
    };
    command(ui::TextFileViewer::CMD_FIND);
    EXPECT_EQ(lower->getCaretPos().y, 0);
    ui::KeyEvent f3(lower, ui::KeyEvent::KEY_PRESSED, 0, 0, ui::KeyEvent::VK_F3);
    viewer->keyPressed(f3);
    // Consuming the key keeps the editor from handling F3 a second time.
    EXPECT_TRUE(f3.isConsumed());
    EXPECT_EQ(lower->getCaretPos().y, 2);
    EXPECT_EQ(editor().getCaretPos().y, 1) << "the upper pane keeps its own place";
    ui::KeyEvent other(lower, ui::KeyEvent::KEY_PRESSED, 0, 0, ui::KeyEvent::VK_F4);
    viewer->keyPressed(other);
    EXPECT_FALSE(other.isConsumed()) << "every other key is the editor's";

    // The popup of a pane: the editor's own items and the viewer's; the choice comes back.
    std::vector<std::string> items;
    hooks->popupMenu = [&](ui::Menu& menu) {
        // Entries for which getItem answers null have no label and are left out of the list.
        for (int i = 0; i < ui::MenuHelper::getItemCount(&menu); ++i)
            if (const Ref<ui::MenuItem> item = ui::MenuHelper::getItem(&menu, i))
                items.push_back(item->getLabel().str());
        // The hook's result stands for the item the user picks, so Save As runs as part of
        // showPopupMenu.
        return TabDataFileViewer::kCmdSaveAs;
    };
    // Set before the popup is shown, because the file dialog is answered while that call is still
    // running.
    fileAnswer = dir.path("popup-copy.java");
    viewer->showPopupMenu(lower);
    // A superset check leaves room for further items and does not depend on their order.
    EXPECT_THAT(items, ::testing::IsSupersetOf({"&Copy\tCtrl+C", "Find &Next\tF3", "Save", "Save As...",
                                                "Revision Differences"}));
    EXPECT_EQ(readFileText(fileAnswer), "class A {}\nclass B {}\nclass A2 {}\n");
}

TEST_F(TabView, AFailingTabKeepsTheTabsBuiltBefore)
{
    parse = [](DataFile&) {
        return twoItems();
    };
    view = [](DataFile&) {
        return make<BrokenView>();
    };
    EXPECT_FALSE(show(file("broken.java", kJava).get()));
    // "Binary" would have been the next tab. The three built before it stay usable.
    EXPECT_EQ(tabs(), (std::vector<std::string>{"View/3", "ClassView/24", "Token Dictionary /86"}));
    EXPECT_EQ(messages, std::vector<std::string>{"no viewer for this"});
    // The tabs remain but the viewer holds no object, which goes with the false answer above.
    EXPECT_EQ(viewer->getObject(), nullptr);
}

TEST_F(TabView, AShownLineIsSelectedOnTheFirstTab)
{
    std::string text;
    // Eighty rows are more than the pane should show at once, so reaching row 39 has to scroll.
    for (int i = 1; i <= 80; ++i)
        text += "int v" + std::to_string(i) + ";\n";
    parse = [](DataFile&) {
        return twoItems();
    };
    show(file("lines.c", text).get());
    // Leaves the text tab first, so that the call below has to bring it back.
    sheet().setSelectedIndex(1);
    viewer->showLocation(make<Integer>(40).get());
    EXPECT_EQ(sheet().getSelectedIndex(), 0);
    EXPECT_EQ(editor().getCaretPos().y, 39);
    EXPECT_LE(editor().getTopRow(), 39);
    // Together with the line above, this says that row 39 lies within the visible page: top <= 39
    // < top + rows per page.
    EXPECT_GT(editor().getTopRow() + editor().getRowsPerPage(), 39);
}

// A large file's structure view is read only when its tab is first shown, and is then the view
// a small file gets at once; one that gives nothing, or no viewer, takes its tab away.
TEST_F(TabView, ALargeFileReadsItsBinaryViewWhenTheTabIsShown)
{
    int views = 0;
    view = [&views](DataFile& f) -> Ref<Object> {
        ++views;
        if (f.toString().startsWith("broken"))
            return make<BrokenView>();
        return f.toString().startsWith("empty") ? nullptr : make<ObjectString>("records");
    };
    // Exactly the threshold length, so a file of that very size already counts as large.
    const std::string large(TabDataFileViewer::kBinaryViewReadWhenShown, '\x01');
    // Names the class of whatever fills the "Binary" tab, or "none" for a tab without a component,
    // so the late view can be compared with the one a small file gets.
    const auto binaryTabClass = [this] {
        ui::Component* tab = sheet().getTabComponent(viewer->findTab("Binary"));
        return tab ? objectOf(tab)->getClass()->getClassName().str() : std::string("none");
    };
    show(file("small.bin", "\x01\x02").get());
    EXPECT_EQ(views, 1);
    const std::string eager = binaryTabClass();

    EXPECT_TRUE(show(file("large.bin", large).get()));
    // The tab is there with its title and image although its content has not been read. No parse
    // is set, so there is no "Objects" tab and "Binary" has index 1.
    EXPECT_EQ(tabs(), (std::vector<std::string>{"View/3", "Binary/19"}));
    EXPECT_EQ(views, 1) << "not read before its tab is shown";
    sheet().setSelectedIndex(1);
    ui::testing::processEvents();
    // The first read came from the small file and the second from selecting this tab.
    EXPECT_EQ(views, 2);
    EXPECT_EQ(selectedTab(), "Binary");
    EXPECT_EQ(viewer->getSelectedTab(), 1);
    EXPECT_EQ(binaryTabClass(), eager);
    // The next large file opens on the remembered tab and so reads its view at once.
    EXPECT_TRUE(show(file("large2.bin", large).get()));
    // Tab 1 is remembered from the previous file, so it is on display as soon as this one is
    // shown.
    EXPECT_EQ(views, 3);
    EXPECT_EQ(selectedTab(), "Binary");

    for (const char* name : {"empty.bin", "broken.bin"}) {
        SCOPED_TRACE(name);
        messages.clear();
        EXPECT_TRUE(show(file(name, large).get()));
        // The remembered tab may already have opened "Binary", and a view that failed may already
        // have taken it away. The tab is selected only when something else is in front.
        if (selectedTab() != "Binary")
            sheet().setSelectedIndex(1);
        ui::testing::processEvents();
        EXPECT_EQ(tabs(), std::vector<std::string>{"View/3"});
        EXPECT_EQ(selectedTab(), "View");
        // A view that gives nothing removes its tab silently; one whose viewer fails also reports
        // the exception's text.
        EXPECT_EQ(messages, name == std::string("broken.bin") ? std::vector<std::string>{"no viewer for this"}
                                                              : std::vector<std::string>{});
    }
    // Asked for before it is shown, the tab is read then too.
    show(file("large3.bin", large).get());
    EXPECT_EQ(binaryTabClass(), eager);
}

} // namespace
} // namespace olv::workspace
