// The process viewer on the offscreen platform over the process's own runtime: what the detail
// pane shows for each kind of node, the class table and its filter, a code module's bytes, and
// a class saved as a table archive that loads back.
#include "inspector/MemoryRange.h"
#include "inspector/ProcessObjects.h"
#include "inspector/ui/ClassTableViewer.h"
#include "inspector/ui/DlgClassFilter.h"
#include "inspector/ui/ObjectClassUI.h"
#include "inspector/ui/ProcessViewer.h"

#include "database/ArchivedTable.h"
#include "database/DatabaseClasses.h"
#include "workspace/MemFileSet.h"

#include "platform/runtime/Archive.h"
#include "platform/runtime/FileBytes.h"
#include "platform/runtime/ModuleRegistry.h"
#include "platform/runtime/ObjectFields.h"
#include "platform/runtime/ObjectProps.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "testing/TempDir.h"

#include <gmock/gmock.h>

#include <cstring>
#include <set>
#include <sys/mman.h>
#include <unistd.h>

namespace olv::inspector {
namespace {

using ::testing::ElementsAre;

// Objects of a pool of their own, so that their live instances can be walked.
class Part : public Extends<Part, DataObject> {
public:
    static constexpr const char* s_className = "InspectorTestPart";
    static constexpr ClassAllocator s_allocator = ClassAllocator::Own;
    Part() = default;
    Part(int id, String name) : m_id(id), m_name(std::move(name)) {}
    static void declareFields(ObjectFields& fields)
    {
        fields.addInteger("m_id", &Part::m_id);
        fields.addString("m_name", &Part::m_name);
    }
    int m_id = 0;
    String m_name;
};

class ProcessViewerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ui::testing::app();
        registerInspectorViews();
        database::registerDatabaseClasses();
        registerClass<Part>();
        // The program module, as the program's start registers it.
        globalCodeModule().init();
        globalModuleRegistry().registerModule(globalCodeModule());
    }
    void SetUp() override
    {
        viewer = make<ProcessViewer>();
        tree = viewer->getTree();
        table = dynamic_cast<ClassTableViewer*>(viewer->getClassTable());
        ASSERT_TRUE(tree && table);
    }
    ui::TreeItem root(const std::string& prefix) const
    {
        ui::ITree* model = tree->getTree();
        for (int i = 0; i < model->getChildCount(nullptr); ++i)
            if (model->getItemObject(model->getChild(nullptr, i))->toString().str().starts_with(prefix))
                return model->getChild(nullptr, i);
        ADD_FAILURE() << "no root " << prefix;
        return nullptr;
    }
    // Selects the item in the tree control, as a click does.
    void select(ui::TreeItem item) const { tree->getTreeControl()->selectItem(item); }
    std::vector<std::string> rowNames() const
    {
        std::vector<std::string> names;
        for (int row = 0; row < table->getTable()->getRowCount(); ++row)
            names.push_back(table->getTable()->getRowObject(row)->toString().str());
        return names;
    }
    // Runs "Filter..." with the dialog answered by `answer`.
    void filter(std::function<void(ui::DialogLayout&)> answer) const
    {
        ui::ScopedModalHooks hooks;
        hooks->dialog = std::move(answer);
        EXPECT_TRUE(table->doViewerCommand(ClassTableViewer::kFilterCommand));
    }
    static std::function<void(ui::DialogLayout&)> typing(const char* name)
    {
        return [name](ui::DialogLayout& dialog) {
            EXPECT_EQ(dialog.getTitle(), "Filter");
            dialog.setText(DlgClassFilter::ITEM_NAME, name);
            dialog.pressButton(ui::DialogLayout::IDOK_ITEM);
        };
    }

    Ref<ProcessViewer> viewer;
    ProcessTree* tree = nullptr;
    ClassTableViewer* table = nullptr;
};

TEST_F(ProcessViewerTest, TheDetailPaneFollowsTheSelection)
{
    EXPECT_FALSE(viewer->getDetail());
    select(root("Classes"));
    EXPECT_EQ(viewer->getDetail(), viewer->getClassTable());
    EXPECT_EQ(table->getObject(), tree->getClassList());
    EXPECT_EQ(table->getTable()->getRowCount(), tree->getClassList()->size());
    EXPECT_GT(tree->getClassList()->size(), 100);
    // Again: the table keeps what it shows.
    select(root("Inheritance"));
    EXPECT_FALSE(viewer->getDetail());
    select(root("Classes"));
    EXPECT_EQ(viewer->getDetail(), viewer->getClassTable());

    // A heading is plain text: the pane empties.
    tree->addChildItems(root("Classes"));
    const ui::TreeItem first = tree->getTree()->getChild(root("Classes"), 0);
    tree->addChildItems(first);
    for (int i = 0; i < tree->getTree()->getChildCount(first); ++i)
        if (auto* text = dynamic_cast<ObjectString*>(
                tree->getTree()->getItemObject(tree->getTree()->getChild(first, i)))) {
            viewer->showSelection(viewer->getClassTable());
            select(tree->getTree()->getChild(first, i));
            EXPECT_FALSE(viewer->getDetail()) << text->getString().str();
        }
    viewer->showSelection(nullptr);
    EXPECT_FALSE(viewer->getDetail());
}

// Closing a collection in the control drops what it read, so that opening it reads anew; a
// group keeps its items.
TEST_F(ProcessViewerTest, ClosingACollectionDropsItsChildren)
{
    ui::ITreeControl* control = tree->getTreeControl();
    ui::ITree* model = tree->getTree();
    const ui::TreeItem allocated = root("Allocated Objects");
    const ui::TreeItem modules = root("Code Modules");
    for (ui::TreeItem item : {allocated, modules})
        control->expandItem(item);
    EXPECT_TRUE(model->areChildrenLoaded(allocated));
    const int count = model->getChildCount(modules);
    for (ui::TreeItem item : {allocated, modules})
        control->collapseItem(item);
    EXPECT_FALSE(model->areChildrenLoaded(allocated));
    EXPECT_EQ(model->getChildCount(modules), count);
    control->expandItem(allocated);
    EXPECT_TRUE(model->areChildrenLoaded(allocated));
}

// A code module's detail is the first 64 KiB of its image, in a memory file named by its
// address: the program's ELF header.
TEST_F(ProcessViewerTest, ACodeModuleOpensItsImage)
{
    const ui::TreeItem modules = root("Code Modules");
    ASSERT_GE(tree->getTree()->getChildCount(modules), 1);
    Object* program = tree->getTree()->getItemObject(tree->getTree()->getChild(modules, 0));
    auto* module = dynamic_cast<ObjectCodeModule*>(program);
    ASSERT_TRUE(module);
    const Ref<workspace::DataFile> file = viewer->openMemoryRange(program);
    auto* memory = dynamic_cast<workspace::MemDataFile*>(file.get());
    ASSERT_TRUE(memory);
    EXPECT_EQ(memory->getFileName(), pointerText(module->getModule()->getId()));
    EXPECT_GT(memory->getDataSize(), 4u);
    EXPECT_LE(memory->getDataSize(), 0x10000u);
    const Ref<InputStream> in = memory->openDataStream();
    char magic[4] = {};
    ASSERT_EQ(in->read(magic, 4), 4);
    EXPECT_EQ(std::memcmp(magic,
                          "\x7f"
                          "ELF",
                          4),
              0);
    // The same start again is the same file.
    EXPECT_EQ(viewer->openMemoryRange(program).get(), file.get());
    EXPECT_FALSE(viewer->openMemoryRange(make<ObjectString>("Root").get()));
}

// Live memory is copied up to the first page that cannot be read, never read in place.
TEST(LiveMemory, ACopyStopsAtTheFirstUnreadablePage)
{
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* map = mmap(nullptr, 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    auto* bytes = static_cast<std::uint8_t*>(map);
    std::memset(bytes, 0x5a, 3 * page);
    ASSERT_EQ(mprotect(bytes + page, page, PROT_NONE), 0);
    const auto start = reinterpret_cast<std::uintptr_t>(bytes);
    EXPECT_EQ(readOwnMemory({start + 16, 3 * page - 16}), std::vector<std::uint8_t>(page - 16, 0x5a));
    EXPECT_TRUE(readOwnMemory({start + page, page}).empty());
    ASSERT_EQ(munmap(bytes + 2 * page, page), 0);
    EXPECT_TRUE(readOwnMemory({start + 2 * page, 10}).empty());
    EXPECT_TRUE(readOwnMemory({0, 16}).empty());
    munmap(bytes, 2 * page);
}

TEST_F(ProcessViewerTest, TheFilterKeepsTheClassesDerivedFromOne)
{
    viewer->showSelection(tree->getTree()->getItemObject(root("Classes")));
    const int all = table->getTable()->getRowCount();
    const Ref<ui::Menu> menu = table->getViewerPopupMenu();
    ASSERT_EQ(ui::MenuHelper::getItemCount(menu.get()), 1);
    EXPECT_EQ(ui::MenuHelper::getItem(menu.get(), 0)->getCommandId(), ClassTableViewer::kFilterCommand);

    filter(typing("ObjectProp"));
    ASSERT_TRUE(table->getFilterClass());
    std::vector<std::string> expected;
    for (const Ref<Object>& node : *tree->getClassList())
        if (static_cast<ObjectClass*>(node.get())->getClassHelper()->isKindOf("ObjectProp"))
            expected.push_back(node->toString().str());
    EXPECT_EQ(rowNames(), expected);
    EXPECT_THAT(rowNames(), ::testing::IsSupersetOf({"ObjectProp", "ObjectPropInt", "ObjectPropString"}));
    EXPECT_FALSE(table->acceptsObject(make<ObjectString>("ObjectPropInt").get()));

    // Cancel changes nothing; the dialog shows the filter's name.
    filter([](ui::DialogLayout& dialog) {
        EXPECT_EQ(dialog.getText(DlgClassFilter::ITEM_NAME), "ObjectProp");
        dialog.setText(DlgClassFilter::ITEM_NAME, "Object");
        dialog.pressButton(ui::DialogLayout::IDCANCEL_ITEM);
    });
    EXPECT_EQ(rowNames(), expected);

    filter(typing("Object"));
    EXPECT_EQ(table->getFilterClass(), &Object::staticClass());
    filter(typing("NoSuchClassAnywhere"));
    EXPECT_FALSE(table->getFilterClass());
    EXPECT_EQ(table->getTable()->getRowCount(), all);
    filter(typing("ObjectProp"));
    filter(typing(""));
    EXPECT_FALSE(table->getFilterClass());
    EXPECT_EQ(table->getTable()->getRowCount(), all);
}

// "Save As Archive..." writes the class's fields and live instances; the file loads back with
// the same rows. "Save As XML..." stays disabled.
TEST_F(ProcessViewerTest, AClassSavesAsATableArchive)
{
    std::vector<Ref<Part>> parts;
    for (int i = 1; i <= 3; ++i)
        parts.push_back(make<Part>(i, "part " + String::valueOf(i)));
    auto node = make<ObjectClass>(&Part::staticClass());
    app::ActionContext context(node.get(), viewer->getActions());
    EXPECT_EQ(context.getCommandState("1"), ui::STATE_ENABLED);
    EXPECT_EQ(context.getCommandState("2"), ui::STATE_ENABLED);
    EXPECT_EQ(context.getCommandState("3"), ui::STATE_DISABLED);

    olv::testing::TempDir dir;
    const String path = dir.path("parts.arc");
    ui::ScopedModalHooks hooks;
    hooks->fileDialog = [&](ui::FileDialog&) {
        return path;
    };
    EXPECT_TRUE(viewer->getActions()->doCommand(context, ObjectClassUI::kSaveAsArchive) &
                app::ActionContext::HANDLED);

    const std::vector<std::uint8_t> bytes = readFileBytes(path);
    Archive ar("InspectorTestPart", std::span<const std::uint8_t>(bytes));
    const Ref<database::ArchivedTable> loaded =
        ref_cast<database::ArchivedTable>(ar.readObject("ArchivedTable"));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->getFields()->getName(), "InspectorTestPart");
    std::set<std::string> rows;
    for (int i = 0; i < loaded->getRowCount(); ++i)
        rows.insert(loaded->getRow(i)->toString().str());
    EXPECT_EQ(rows, (std::set<std::string>{"1, part 1", "2, part 2", "3, part 3"}));

    // Cancelled: nothing is written.
    hooks->fileDialog = [](ui::FileDialog&) {
        return String();
    };
    viewer->getActions()->doCommand(context, ObjectClassUI::kSaveAsArchive);
    EXPECT_EQ(readFileBytes(path), bytes);
}

} // namespace
} // namespace olv::inspector
