// The process tree over a runtime of the test's own (FakeRuntime.h), on the offscreen platform:
// the inheritance forest with its placeholders, refreshes of the class lists, interface items,
// class details, icons, expansion and the class table's row values.
#include "inspector/tests/FakeRuntime.h"
#include "inspector/ui/ObjectClassUI.h"
#include "inspector/ui/ProcessTree.h"
#include "inspector/ui/ProcessViewer.h"

#include "platform/runtime/ObjectProps.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <gmock/gmock.h>

#include <string>

namespace olv::inspector {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::FakeRuntime;

const Guid kKnownIid = Guid::parse("6a1e0001-0000-4000-8000-000000000001");
const Guid kOtherIid = Guid::parse("6a1e0001-0000-4000-8000-000000000002");
const InterfaceMap kCodeObjectMap("TestCodeObject", nullptr,
                                  {{kKnownIid, "IKnownThing", nullptr}, {kOtherIid, "INotListed", nullptr}});
const InterfaceMap* codeObjectMap()
{
    return &kCodeObjectMap;
}

class ProcessTreeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ui::testing::app();
        registerInspectorViews();
    }
    void SetUp() override
    {
        m_actions = make<app::ObjectActions>();
        m_actions->copyFromGlobal();
        registerProcessObjectUI(m_actions.get());
    }
    // A tree over the fake runtime, its roots built.
    Ref<ProcessTree> build() { return build(runtime); }
    Ref<ProcessTree> build(InspectedRuntime& source)
    {
        auto tree = make<ProcessTree>();
        tree->setRuntime(&source);
        tree->setObjectActions(m_actions.get());
        tree->setObject(make<ObjectString>("Root").get());
        return tree;
    }
    static std::string caption(ProcessTree& tree, ui::TreeItem item)
    {
        return tree.getItemText(item, tree.getTree()->getItemObject(item)).str();
    }
    // The captions of the children of an item (none: the roots), opened first.
    static std::vector<std::string> captions(ProcessTree& tree, ui::TreeItem item)
    {
        if (item)
            tree.addChildItems(item);
        std::vector<std::string> out;
        for (int i = 0; i < tree.getTree()->getChildCount(item); ++i)
            out.push_back(caption(tree, tree.getTree()->getChild(item, i)));
        return out;
    }
    static ui::TreeItem child(ProcessTree& tree, ui::TreeItem item, const std::string& text)
    {
        for (int i = 0; i < tree.getTree()->getChildCount(item); ++i)
            if (caption(tree, tree.getTree()->getChild(item, i)) == text)
                return tree.getTree()->getChild(item, i);
        ADD_FAILURE() << "no item " << text;
        return nullptr;
    }
    // The forest under an item, a line per item, indented two blanks a level; placeholders
    // (plain text) in brackets.
    static void forest(ProcessTree& tree, ui::TreeItem item, int depth, std::vector<std::string>& out)
    {
        for (int i = 0; i < tree.getTree()->getChildCount(item); ++i) {
            const ui::TreeItem c = tree.getTree()->getChild(item, i);
            const bool text = dynamic_cast<ObjectString*>(tree.getTree()->getItemObject(c)) != nullptr;
            out.push_back(std::string(depth * 2, ' ') +
                          (text ? "[" + caption(tree, c) + "]" : caption(tree, c)));
            forest(tree, c, depth + 1, out);
        }
    }
    static std::vector<std::string> forest(ProcessTree& tree)
    {
        std::vector<std::string> out;
        forest(tree, tree.getInheritanceItem(), 0, out);
        return out;
    }

    FakeRuntime runtime;
    Ref<app::ObjectActions> m_actions;
};

TEST_F(ProcessTreeTest, RootsStandInOrderWithTheirCounts)
{
    runtime.add("Beta");
    runtime.add("Alpha");
    runtime.codeObjects.push_back(&kCodeObjectMap);
    CodeModule module("TestModule");
    module.init(0x7f0000001000);
    runtime.modules.push_back(&module);
    const Ref<ProcessTree> tree = build();
    EXPECT_THAT(captions(*tree, nullptr),
                ElementsAre("Classes(2)", "Inheritance", "Interfaces", "Code Objects (1)", "Code Modules (1)",
                            "Memory Map", "Allocated Objects", "Virtual Memory"));
    // Sorted by name whatever the registry's order.
    EXPECT_THAT(captions(*tree, tree->getClassesItem()), ElementsAre("Alpha", "Beta"));
    const ui::TreeItem modules = child(*tree, nullptr, "Code Modules (1)");
    // The whole 64-bit address.
    EXPECT_THAT(captions(*tree, modules), ElementsAre("TestModule : 0x7f0000001000"));
    ui::ITree* model = tree->getTree();
    EXPECT_EQ(tree->getItemIconIndex(model->getItemObject(model->getChild(modules, 0)), 0),
              ProcessTree::kCodeModuleIcon);
}

// The registry's classes in its enumeration order, and the forest that results.
struct ForestCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> classes; // name, base ("" none, "-x" unlisted x)
    std::vector<std::string> forest;
};

const ForestCase kForests[] = {
    {"a base that is not registered stands as text over its derived classes",
     {{"Leaf", "-Hidden"}, {"Other", "-Hidden"}, {"Root", ""}},
     {"[Hidden]", "  Leaf", "  Other", "Root"}},
    // Placed in name order: Alpha meets a placeholder for Zeta, which later becomes Zeta's own
    // item and moves under its base Mu.
    {"a base placed after its derived class takes over the placeholder",
     {{"Alpha", "Zeta"}, {"Mu", ""}, {"Zeta", "Mu"}},
     {"Mu", "  Zeta", "    Alpha"}},
    {"a placeholder whose class turns out to have an unlisted base gets a placeholder above it",
     {{"Apple", "Tree"}, {"Tree", "-Plant"}},
     {"[Plant]", "  Tree", "    Apple"}},
    {"chains and siblings keep the name order",
     {{"Dog", "Animal"}, {"Cat", "Animal"}, {"Animal", ""}, {"Puppy", "Dog"}},
     {"Animal", "  Cat", "  Dog", "    Puppy"}},
};

TEST_F(ProcessTreeTest, TheInheritanceForestPlacesEveryClassUnderItsBase)
{
    for (const ForestCase& c : kForests) {
        SCOPED_TRACE(c.name);
        FakeRuntime fake;
        std::map<std::string, ClassHelper*> byName;
        // Bases first, so that each class record can point at its base.
        std::function<ClassHelper*(const std::string&)> get = [&](const std::string& name) -> ClassHelper* {
            if (name.empty())
                return nullptr;
            const bool unlisted = name[0] == '-';
            const std::string plain = unlisted ? name.substr(1) : name;
            if (byName.count(plain))
                return byName[plain];
            const char* base = "";
            for (const auto& [n, b] : c.classes)
                if (plain == n)
                    base = b;
            ClassHelper* baseClass = get(base);
            ClassHelper& cls = fake.define(plain.c_str(), baseClass);
            return byName[plain] = &cls;
        };
        for (const auto& [name, base] : c.classes)
            fake.classes.push_back(get(name));
        const Ref<ProcessTree> tree = build(fake);
        EXPECT_THAT(forest(*tree), ElementsAreArray(c.forest));
    }
}

// Two registered classes of one name: one is listed, so every refresh finds the count changed
// and rebuilds, and still lists one.
TEST_F(ProcessTreeTest, ASharedNameIsListedOnce)
{
    runtime.add("Twin");
    ClassHelper& second = runtime.add("Twin");
    const Ref<ProcessTree> tree = build();
    EXPECT_THAT(captions(*tree, tree->getClassesItem()), ElementsAre("Twin"));
    EXPECT_NE(static_cast<ObjectClass*>(tree->getClassList()->get(0))->getClassHelper(), &second);
    tree->refreshClasses();
    EXPECT_THAT(captions(*tree, tree->getClassesItem()), ElementsAre("Twin"));
    EXPECT_EQ(caption(*tree, tree->getClassesItem()), "Classes(1)");
}

// A class registered after the tree was built is listed only once "Allocated Objects" opens
// again after a collapse; "Classes" follows without being rebuilt.
TEST_F(ProcessTreeTest, ALaterClassIsListedAfterTheNextRefresh)
{
    runtime.add("First");
    const Ref<ProcessTree> tree = build();
    const ui::TreeItem classes = tree->getClassesItem();
    const ui::TreeItem allocated = child(*tree, nullptr, "Allocated Objects");
    tree->addChildItems(allocated);
    runtime.add("Later");
    EXPECT_THAT(captions(*tree, classes), ElementsAre("First"));
    EXPECT_EQ(caption(*tree, classes), "Classes(1)");
    tree->itemCollapsed(allocated);
    tree->addChildItems(allocated);
    EXPECT_THAT(captions(*tree, classes), ElementsAre("First", "Later"));
    EXPECT_EQ(caption(*tree, classes), "Classes(2)");
    EXPECT_EQ(tree->getClassesItem(), classes);
    EXPECT_THAT(forest(*tree), ElementsAre("First", "Later"));
}

// A code object's interface names: the listed interface's shared node, else plain text.
TEST_F(ProcessTreeTest, InterfaceNamesTheRuntimeDoesNotListAreText)
{
    runtime.interfaces = {"IKnownThing", "IAnother"};
    runtime.codeObjects.push_back(&kCodeObjectMap);
    runtime.add("Any");
    const Ref<ProcessTree> tree = build();
    EXPECT_THAT(captions(*tree, tree->getInterfacesItem()), ElementsAre("IAnother", "IKnownThing"));
    const ui::TreeItem group = child(*tree, nullptr, "Code Objects (1)");
    EXPECT_THAT(captions(*tree, group), ElementsAre("TestCodeObject", "IKnownThing", "INotListed"));
    ui::ITree* model = tree->getTree();
    Object* known = model->getItemObject(model->getChild(group, 1));
    EXPECT_EQ(known, model->getItemObject(model->getChild(tree->getInterfacesItem(), 1)));
    EXPECT_TRUE(dynamic_cast<ObjectString*>(model->getItemObject(model->getChild(group, 2))));
    EXPECT_EQ(tree->getItemIconIndex(model->getItemObject(model->getChild(group, 0)), 0),
              ProcessTree::kCodeObjectIcon);
    EXPECT_EQ(tree->getItemIconIndex(known, 0), ProcessTree::kInterfaceIcon);
}

// A class opens into its base (the listed node), its interfaces and its numbers; a forest item
// opens into nothing new; a class item keeps its details when collapsed.
TEST_F(ProcessTreeTest, AClassOpensIntoItsDetails)
{
    runtime.interfaces = {"IKnownThing"};
    ClassHelper& base = runtime.add("Base", nullptr, 3);
    ClassHelper& derived = runtime.add("Derived", &base, ClassHelper::kNoSchema, &codeObjectMap);
    FakeRuntime::freeOneTooMany(derived);
    const Ref<ProcessTree> tree = build();
    const ui::TreeItem item = child(*tree, tree->getClassesItem(), "Derived");
    const std::vector<std::string> details = captions(*tree, item);
    ASSERT_EQ(details.size(), 8u);
    EXPECT_EQ(details[0], "Base");
    EXPECT_EQ(details[1], "Interfaces");
    EXPECT_THAT(captions(*tree, tree->getTree()->getChild(item, 1)),
                ElementsAre("IKnownThing", "INotListed"));
    EXPECT_EQ(details[2], "Schema = 65535");
    // The whole address of the class record (no 32-bit cut).
    const std::string pointer = "Class Pointer = " + pointerText(&derived).str();
    EXPECT_EQ(details[3], pointer);
    EXPECT_EQ(std::stoull(pointer.substr(pointer.find("0x")), nullptr, 16),
              reinterpret_cast<std::uintptr_t>(&derived));
    EXPECT_EQ(details[4], "Object Size = 8");
    EXPECT_EQ(details[5], "Object Count = -1");
    EXPECT_EQ(details[6], "Allocation Count = 0");
    EXPECT_EQ(details[7], "Free Count = 1");

    // The base node under the class is the listed one, and opens into its own details.
    ui::ITree* model = tree->getTree();
    EXPECT_EQ(model->getItemObject(model->getChild(item, 0)), tree->getClassList()->get(0));
    tree->itemCollapsed(item);
    EXPECT_EQ(model->getChildCount(item), 8);

    const ui::TreeItem forestItem = model->getChild(tree->getInheritanceItem(), 0);
    EXPECT_TRUE(dynamic_cast<ObjectClass2*>(model->getItemObject(forestItem)));
    EXPECT_TRUE(tree->nodeHasChildren(forestItem));
    const ui::TreeItem leaf = model->getChild(forestItem, 0);
    EXPECT_FALSE(tree->nodeHasChildren(leaf));
    EXPECT_FALSE(tree->addChildItems(leaf));
    EXPECT_EQ(model->getChildCount(leaf), 0);
}

// The class table's cells: a negative count empties the three counter cells and schema 65535
// the schema cell, all with the one shared empty text.
TEST_F(ProcessTreeTest, RowValuesLeaveImpossibleNumbersEmpty)
{
    ClassHelper& base = runtime.define("Base");
    ClassHelper& broken = runtime.add("Broken", &base);
    FakeRuntime::freeOneTooMany(broken);
    ClassHelper& plain = runtime.add("Plain", nullptr, 7);
    plain.freeInstance(plain.allocInstance(8), 8);
    void* live = plain.allocInstance(8);

    auto cells = [&](ClassHelper& cls) {
        auto node = make<ObjectClass>(&cls);
        app::ActionContext context(node.get(), m_actions.get());
        std::vector<std::string> out;
        const Ref<VectorObject> values = m_actions->getColumnValues(context);
        for (const Ref<Object>& value : *values)
            out.push_back(value == ObjectClassUI::emptyText() ? "<empty>" : value->toString().str());
        return out;
    };
    EXPECT_THAT(cells(broken), ElementsAre("Broken", "8", "<empty>", "<empty>", "<empty>", "Base", "<empty>",
                                           pointerText(&broken).str()));
    EXPECT_THAT(cells(plain), ElementsAre("Plain", "8", "1", "2", "1", "", "7", pointerText(&plain).str()));
    plain.freeInstance(live, 8);
    const Ref<VectorString> names = ObjectClassUI::columnNames();
    EXPECT_THAT(std::vector<String>(names->begin(), names->end()),
                ElementsAre("Class", "Size", "Count", "Allocs", "Frees", "Base Class", "Schema", "Pointer"));
}

} // namespace
} // namespace olv::inspector
