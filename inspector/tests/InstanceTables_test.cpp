// The inspector's memory views over the running runtime, on the offscreen platform: a class
// with a tracked pool of its own after 1,000 allocations (its object count, blocks, pool row and
// instance table agree with what was made), the instance table of a class without a pool, an
// enumeration field by name, and a field cell that selects the object it holds.
#include "inspector/MemoryMapNodes.h"
#include "inspector/ProcessObjects.h"
#include "inspector/VirtualMemoryNodes.h"
#include "inspector/ui/DataObjectTableViewer.h"
#include "inspector/ui/FixedMemoryTableViewer.h"
#include "inspector/ui/ProcessTree.h"
#include "inspector/ui/ProcessViewer.h"

#include "app/actions/ui/DataObjectUI.h"
#include "app/actions/ui/ObjectActions.h"
#include "app/actions/ui/RuntimeTypeUI.h"
#include "workspace/MemFileSet.h"

#include "platform/runtime/FixedMemory.h"
#include "platform/runtime/ObjectFields.h"
#include "platform/runtime/ObjectProps.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <gmock/gmock.h>

#include <set>

#include <sys/mman.h>

namespace olv::inspector {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

// Exercises the views on the running process. The suite's set-up starts the UI application, files
// the handlers and registers TrackedShape; each test then makes real objects or pages, hands a
// node to a viewer or tree, and reads back texts, rows or the selection. The enumeration built
// here reaches the tables through declareFields, which ties it to m_kind. TrackedShape's single
// pool is shared by the tests, so they release their shapes on return, and the first test asserts
// that none exist when it begins.
Enum* shapeKinds()
{
    // Built once and held by a static Ref, so the raw pointer given to setEnum stays valid after
    // the call and each caller gets the same enumeration. The value 0 is left without a name on
    // purpose of the tables: it must show as a number.
    static Ref<Enum> kinds = [] {
        auto e = make<Enum>("ShapeKind");
        e->addValue("Circle", 1);
        e->addValue("Square", 2);
        return e;
    }();
    return kinds.get();
}

// A class whose pool records where each object was made.
class TrackedShape : public Extends<TrackedShape, DataObject> {
public:
    // The tree test looks the class up by this text under "Allocated Objects".
    static constexpr const char* s_className = "TestTrackedShape";
    // Gives the class a pool of its own that records file and line. Without it getAllocator and
    // isTracking would fail the first test's assertions, and the "File Name", "Line" and "Pointer"
    // columns would be missing.
    static constexpr ClassAllocator s_allocator = ClassAllocator::OwnTracked;
    int m_id = 0;
    int m_kind = 0;
    String m_name;
    Ref<Object> m_label;
    // The order of these calls is the order of the columns after "Object", which the tests address
    // by position: m_id is cell 1 and m_label the fifth column of the grid.
    static void declareFields(ObjectFields& fields)
    {
        fields.addInteger("m_id", &TrackedShape::m_id);
        fields.addInteger("m_kind", &TrackedShape::m_kind);
        // Applies to the field added last, so it has to follow m_kind directly; after m_name it
        // would attach to the wrong field.
        fields.last().setEnum("ShapeKind", shapeKinds());
        fields.addString("m_name", &TrackedShape::m_name);
        fields.addObject("m_label", "Object", &TrackedShape::m_label);
    }
};

class InstanceTables : public ::testing::Test {
protected:
    // Runs once for the whole suite, so the handlers, views and class are filed a single time and
    // are in place before the first test.
    static void SetUpTestSuite()
    {
        ui::testing::app();
        // The handlers the program files with its actions at start-up: collections open into
        // their children through them.
        app::registerRuntimeTypeUI(app::ObjectActions::getGlobal());
        app::registerDataObjectUI(app::ObjectActions::getGlobal());
        registerInspectorViews();
        registerClass<TrackedShape>();
    }
    // Creates the viewer by class name through the runtime rather than with make, so the name
    // lookup is covered too. Callers keep the node in a Ref of their own while they use the table.
    static Ref<DataObjectTableViewer> instanceTable(Object* node)
    {
        auto viewer = ref_cast<DataObjectTableViewer>(globalRuntime().createObject("DataObjectTableViewer"));
        viewer->setObject(node);
        return viewer;
    }
    // A table without a title list gives an empty vector, which then fails the caller's comparison
    // instead of crashing here.
    static std::vector<std::string> titles(app::ObjectTableViewer& viewer)
    {
        std::vector<std::string> out;
        if (VectorString* list = viewer.getTable()->getColumnTitles())
            for (int i = 0; i < list->size(); ++i)
                out.push_back(list->get(i).str());
        return out;
    }
    // Record fields are numbered from 1 while the result starts at 0, so cells[2] is field 3. An
    // index without a record gives an empty vector, which the callers' size assertions catch.
    static std::vector<std::string> row(app::ObjectTableViewer& viewer, int index)
    {
        std::vector<std::string> out;
        ui::IBrowseRecord* record = viewer.getTable()->getRecord(index);
        for (int field = 1; record && field <= record->getFieldCount(); ++field)
            out.push_back(record->getFieldText(field).str());
        return out;
    }
};

// Compares one population of objects as seen by the class's count, its blocks, its pool row and
// its instance table. No row order is assumed in either table: the pool is found by pointer and
// each instance by its own m_id.
TEST_F(InstanceTables, AThousandTrackedObjectsAgreeEverywhere)
{
    ClassHelper& cls = TrackedShape::staticClass();
    FixedMemory* pool = cls.getAllocator();
    ASSERT_TRUE(pool);
    ASSERT_TRUE(pool->isTracking());
    const long before = cls.getObjectCount();
    std::vector<Ref<TrackedShape>> shapes;
    // The number of the line holding OLV_MAKE_TRACKED, two below this one. The "Line" column is
    // compared with it, so nothing may be inserted between the two.
    const int line = __LINE__ + 2;
    for (int i = 0; i < 1000; ++i)
        shapes.push_back(OLV_MAKE_TRACKED(TrackedShape));
    for (int i = 0; i < 1000; ++i) {
        shapes[i]->m_id = i;
        // Cycles through 0, 1 and 2, so the table has to show both named values and the unnamed 0.
        shapes[i]->m_kind = i % 3;
        shapes[i]->m_name = "shape " + String::valueOf(i);
    }
    ASSERT_EQ(cls.getObjectCount(), before + 1000);
    // The checks below expect exactly 1000 in the blocks and in the table, which holds only if no
    // shape was alive beforehand.
    ASSERT_EQ(before, 0) << "the test's class has no other objects";

    // The class's own blocks under "Blocks", with the dynamic totals first.
    auto classes = make<VectorObject>();
    classes->add(make<ObjectClass>(&cls));
    // The list holds this one class, so every block that comes back belongs to its pool. Entry 0
    // is the totals line, which is why the loops over blocks start at 1.
    const Ref<VectorObject> blocks = dynamicBlocks(*classes);
    ASSERT_GE(blocks->size(), 2);
    EXPECT_THAT(blocks->get(0)->toString().str(), StartsWith("DYNAMIC Object count = 1000, Alloc "));
    int inBlocks = 0;
    // A set, so a block listed twice makes it smaller than the list. Its size is compared with the
    // pool's own block count.
    std::set<std::uintptr_t> addresses;
    for (int i = 1; i < blocks->size(); ++i) {
        auto* block = blocks->getAs<ObjectMemoryBlock>(i);
        inBlocks += static_cast<int>(block->getElements()->size());
        addresses.insert(reinterpret_cast<std::uintptr_t>(block->getBlock()));
        // Blocks must rise strictly by address. The first one has only the totals line before it,
        // so comparing starts with the second.
        if (i > 1)
            EXPECT_LT(reinterpret_cast<std::uintptr_t>(blocks->getAs<ObjectMemoryBlock>(i - 1)->getBlock()),
                      reinterpret_cast<std::uintptr_t>(block->getBlock()));
    }
    EXPECT_EQ(inBlocks, 1000);
    EXPECT_EQ(static_cast<int>(addresses.size()), pool->getBlockCount());

    // The pool's row of the pool table.
    auto pools = make<VectorObject>();
    collectFixedPools(*pools);
    auto poolTable = ref_cast<FixedMemoryTableViewer>(globalRuntime().createObject("FixedMemoryTableViewer"));
    poolTable->setObject(pools.get());
    EXPECT_THAT(titles(*poolTable),
                ElementsAre("Name", "Element Size", "Object Count", "Alloc Calls", "Free Calls",
                            "Block Count", "Block Size", "Free Count", "Tracking"));
    // Stays -1 if no row carries this pool, and the assertion after the loop then stops the test
    // before the row is read.
    int poolRow = -1;
    for (int i = 0; i < poolTable->getTable()->getRowCount(); ++i)
        if (auto* node = dynamic_cast<ObjectFixedMemory*>(poolTable->getTable()->getRowObject(i)))
            if (node->getPool() == pool)
                poolRow = i;
    ASSERT_GE(poolRow, 0);
    const std::vector<std::string> cells = row(*poolTable, poolRow);
    ASSERT_EQ(cells.size(), 9u);
    // This table groups digits, unlike the "DYNAMIC Object count = 1000" line above. Cells 2, 5
    // and 8 are "Object Count", "Block Count" and "Tracking".
    EXPECT_EQ(cells[2], "1,000");
    EXPECT_EQ(cells[5], std::to_string(pool->getBlockCount()));
    EXPECT_EQ(cells[8], "1");

    // The instance table: one row per object, its fields as written and where it was made.
    const auto node = make<ObjectClass>(&cls);
    const Ref<DataObjectTableViewer> table = instanceTable(node.get());
    EXPECT_THAT(titles(*table),
                ElementsAre("Object", "m_id", "m_kind", "m_name", "m_label", "File Name", "Line", "Pointer"));
    ASSERT_EQ(table->getTable()->getRowCount(), 1000);
    // With 1000 rows, 1000 different ids mean that each shape has one row and none is repeated or
    // left out.
    std::set<int> ids;
    for (int i = 0; i < 1000; ++i) {
        const std::vector<std::string> r = row(*table, i);
        ASSERT_EQ(r.size(), 8u);
        const int id = std::stoi(r[1]);
        ids.insert(id);
        // Indexed by id % 3, the rule that filled m_kind. Id 5 gives 2 and so "Square"; id 3 gives
        // 0, which has no name and shows as "0".
        const char* kinds[] = {"0", "Circle", "Square"};
        EXPECT_EQ(r[2], kinds[id % 3]) << id;
        EXPECT_EQ(r[3], "shape " + std::to_string(id));
        // Only the file's name is expected, without its directories.
        EXPECT_EQ(r[5], "InstanceTables_test.cpp");
        EXPECT_EQ(r[6], std::to_string(line));
        EXPECT_EQ(r[7], ObjectReference(table->getTable()->getRowObject(i)).toString().str());
    }
    EXPECT_EQ(ids.size(), 1000u);
}

// The titles come from the class's fields and need no instance. The rows need a pool to walk, so
// there are none, and no allocation columns follow the fields.
TEST_F(InstanceTables, AClassWithoutAPoolShowsOnlyItsTitles)
{
    const auto node = make<ObjectClass>(&ObjectPropInt::staticClass());
    const Ref<DataObjectTableViewer> table = instanceTable(node.get());
    EXPECT_THAT(titles(*table), ElementsAre("Object", "m_value", "m_name"));
    EXPECT_EQ(table->getTable()->getRowCount(), 0);
}

TEST_F(InstanceTables, AFieldCellSelectsTheObjectItHolds)
{
    auto shape = OLV_MAKE_TRACKED(TrackedShape);
    shape->m_label = make<ObjectString>("label");
    const auto node = make<ObjectClass>(&TrackedShape::staticClass());
    const Ref<DataObjectTableViewer> table = instanceTable(node.get());
    // The row is found by object identity, since the position of a shape in its pool is not known
    // here.
    int index = -1;
    for (int i = 0; i < table->getTable()->getRowCount(); ++i)
        if (table->getTable()->getRowObject(i) == shape.get())
            index = i;
    ASSERT_GE(index, 0);
    // Column 1 is the object's text; m_label is the fifth column.
    table->getGrid()->setCurrentCell(index + 1, 5);
    EXPECT_EQ(table->getSelectedObject(), shape->m_label.get());
    // Column 2 is m_id, a plain number with no object behind it, so the selection falls back to
    // the row's own object. Grid rows are one higher than table rows, hence index + 1.
    table->getGrid()->setCurrentCell(index + 1, 2);
    EXPECT_EQ(table->getSelectedObject(), shape.get());
}

// The inspector's own columns of any object add where a tracked object was made.
TEST_F(InstanceTables, TheObjectColumnsOfATrackedObjectNameItsAllocation)
{
    // The number of the next line, where the shape is made; the two must stay adjacent.
    const int line = __LINE__ + 1;
    auto shape = OLV_MAKE_TRACKED(TrackedShape);
    shape->m_id = 7;
    app::DataObjectUI handler;
    app::ActionContext context(shape.get(), app::ObjectActions::getGlobal());
    const Ref<VectorString> names = handler.getColumnNames(context);
    const Ref<VectorObject> values = app::fieldValuesOf(shape.get());
    // Names and values are matched by position, so their counts must agree. The allocation columns
    // come last and are addressed from the end, whatever number of columns precedes them.
    ASSERT_EQ(names->size(), values->size());
    ASSERT_GE(names->size(), 3);
    const int n = names->size();
    EXPECT_EQ(names->get(n - 3), "File Name");
    EXPECT_EQ(names->get(n - 1), "Pointer");
    EXPECT_EQ(values->get(n - 3)->toString(), "InstanceTables_test.cpp");
    EXPECT_EQ(values->get(n - 2)->toString(), String::valueOf(line));
    EXPECT_EQ(values->get(n - 1)->toString(), ObjectReference(shape.get()).toString());
    // A class whose pool records nothing has no such columns.
    auto plain = make<ObjectPropInt>("n", 1);
    app::ActionContext plainContext(plain.get(), app::ObjectActions::getGlobal());
    EXPECT_EQ(handler.getColumnNames(plainContext)->size(), app::fieldValuesOf(plain.get())->size());
    EXPECT_EQ(handler.getColumnNames(plainContext)->indexOf("File Name"), -1);
}

// A region unmapped after it was listed, and a guard page's region, show why they cannot be
// shown; a readable region opens as bytes.
TEST_F(InstanceTables, AGoneRegionSaysSoInTheDetailPane)
{
    // Two pages in one mapping: the first stays readable, the second is unmapped later to become
    // the region that is gone.
    auto* pages = static_cast<std::uint8_t*>(
        mmap(nullptr, 2 * 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(pages, MAP_FAILED);
    auto viewer = make<ProcessViewer>();
    const auto readable = make<ObjectVirtualMemoryBlock>("readable", reinterpret_cast<std::uintptr_t>(pages), 4096);
    const Ref<workspace::DataFile> file = viewer->openMemoryRange(readable.get());
    ASSERT_TRUE(file);
    // The path is made from the address, not from the name "readable" given to the node.
    EXPECT_EQ(file->getPath(), "Memory/" + ObjectReference(pages).toString());

    // The node is made while its page is still mapped and the page is removed before the
    // selection, as when a region disappears after the map was listed.
    const auto gone = make<ObjectVirtualMemoryBlock>("gone", reinterpret_cast<std::uintptr_t>(pages + 4096), 4096);
    ASSERT_EQ(munmap(pages + 4096, 4096), 0);
    viewer->showSelection(gone.get());
    // The failure appears in the detail pane as a table with a single row, the message itself.
    auto* message = dynamic_cast<app::ObjectTableViewer*>(viewer->getDetail());
    ASSERT_TRUE(message);
    ASSERT_EQ(message->getTable()->getRowCount(), 1);
    EXPECT_THAT(message->getTable()->getRowObject(0)->toString().str(),
                StartsWith("Cannot read 4096 bytes at " + ObjectReference(pages + 4096).toString().str()));
    // Only the first page is left to release.
    munmap(pages, 4096);
}

// The tree: "Memory Map" opens into its lines and nodes, "Allocated Objects" into the classes
// with a pool of their own, "Virtual Memory" > "All" into the regions.
TEST_F(InstanceTables, TheMemoryRootsOpenInTheTree)
{
    // Kept alive to the end so that the pool has a block, which is expected below as the last
    // child of the class's node.
    auto shape = OLV_MAKE_TRACKED(TrackedShape);
    auto viewer = make<ProcessViewer>();
    ProcessTree* tree = viewer->getTree();
    ui::ITree* model = tree->getTree();
    // Opens the parent before searching it, because children are added on demand; a null parent
    // stands for the roots. Captions are matched by their beginning, as the numbers after it
    // differ from run to run. If nothing matches, the test fails with a list of the captions found
    // and gets a null item.
    const auto child = [&](ui::TreeItem parent, const std::string& caption) -> ui::TreeItem {
        tree->addChildItems(parent);
        for (int i = 0; i < model->getChildCount(parent); ++i) {
            const ui::TreeItem item = model->getChild(parent, i);
            if (tree->getItemText(item, model->getItemObject(item)).str().starts_with(caption))
                return item;
        }
        std::string there;
        for (int i = 0; i < model->getChildCount(parent); ++i) {
            const ui::TreeItem item = model->getChild(parent, i);
            there += tree->getItemText(item, model->getItemObject(item)).str() + "; ";
        }
        ADD_FAILURE() << "no " << caption << "; there: " << there;
        return nullptr;
    };
    const ui::TreeItem map = child(nullptr, "Memory Map");
    ASSERT_TRUE(map);
    EXPECT_TRUE(child(map, "Total Allocated = "));
    const ui::TreeItem blocks = child(map, "Blocks");
    ASSERT_TRUE(blocks);
    EXPECT_TRUE(child(blocks, "DYNAMIC Object count = "));
    const ui::TreeItem global = child(map, "Global Memory");
    ASSERT_TRUE(global);
    EXPECT_TRUE(child(global, "Total count = "));
    EXPECT_TRUE(child(map, "Memory Test"));
    // The runtime's own section heap, read from a copy taken under its lock.
    const ui::TreeItem heap = child(map, "Heap Memory");
    ASSERT_TRUE(heap);
    EXPECT_TRUE(child(heap, "Commited = 0x"));
    EXPECT_TRUE(child(heap, "Sections = "));
    const ui::TreeItem fixed = child(map, "Fixed Memory");
    ASSERT_TRUE(fixed);
    EXPECT_TRUE(child(fixed, "Fixed Memory Count = "));
    const ui::TreeItem tracked = child(child(nullptr, "Allocated Objects"), "TestTrackedShape");
    ASSERT_TRUE(tracked);
    // The class's details end with the blocks of its pool.
    tree->addChildItems(tracked);
    const ui::TreeItem last = model->getChild(tracked, model->getChildCount(tracked) - 1);
    ASSERT_TRUE(dynamic_cast<ObjectMemoryBlock*>(model->getItemObject(last)));
    EXPECT_THAT(tree->getItemText(last, model->getItemObject(last)).str(), ::testing::HasSubstr(" bytes"));
    const ui::TreeItem all = child(child(nullptr, "Virtual Memory"), "All");
    ASSERT_TRUE(all);
    EXPECT_TRUE(tree->nodeHasChildren(all));
    // The walk starts at address 0, whose text is "null" rather than "0x0".
    EXPECT_TRUE(child(all, "null, Size = "));
}

} // namespace
} // namespace olv::inspector
