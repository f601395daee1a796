// How the debugger's records look in the debug window: frame and thread captions, the thread's
// table row, icon and menu, and variables with their one-time expansion.
#include "build/debugger/tests/DebugWindowSupport.h"

#include "platform/runtime/ObjectProps.h"
#include "platform/ui/Menu.h"

#include <gmock/gmock.h>

namespace olv::build {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Checks what the registered actions answer for debugger records by asking through an
// ObjectActions filled from the global one. SetUp installs a fake debugger in the process-wide
// ObjectDebugger, and the helpers build a fresh action context for an object and turn the answer
// into plain strings or numbers. The tests then change the fake's active thread, suspended state
// or flags between two questions, so the same record can give different answers. What reached the
// debugger is read back with takeCalls, which also empties the record for the next check.
class DebuggerItemViews : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::testing::app();
        app::registerPlatformClasses();
        app::registerActionProviders();
        actions = make<app::ObjectActions>();
        actions->copyFromGlobal();
        ObjectDebugger::getGlobal()->setDebugger(debugger.get());
    }
    // The global model outlives each test while the fake belongs to the fixture, so it is taken
    // out before the fixture goes.
    void TearDown() override { ObjectDebugger::getGlobal()->clearDebugger(debugger.get()); }

    String caption(Object* object)
    {
        app::ActionContext context = actions->makeContext(object);
        return actions->getCaption(context);
    }
    int icon(Object* object)
    {
        app::ActionContext context = actions->makeContext(object);
        return actions->getIconIndex(context, 0);
    }
    std::vector<std::string> children(Object* object)
    {
        app::ActionContext context = actions->makeContext(object);
        std::vector<std::string> out;
        // A null list and an empty one both end as an empty vector, so IsEmpty in the tests
        // accepts either.
        if (const Ref<VectorObject> list = actions->getChildren(context))
            for (const Ref<Object>& child : *list)
                out.push_back(caption(child.get()).str());
        return out;
    }
    // The popup's command items as "id caption".
    std::vector<std::string> popup(Object* object)
    {
        app::ActionContext context = actions->makeContext(object);
        const Ref<ui::Menu> menu = actions->getPopupMenu(context);
        std::vector<std::string> out;
        // No menu at all counts as no items. The id range keeps other entries of the popup out of
        // the comparison.
        for (int i = 0; menu && i < ui::MenuHelper::getItemCount(menu.get()); ++i)
            if (const Ref<ui::MenuItem> item = ui::MenuHelper::getItem(menu.get(), i);
                item && item->getCommandId() >= 1063 && item->getCommandId() <= 1065)
                out.push_back(std::to_string(item->getCommandId()) + " " + item->getLabel().str());
        return out;
    }
    // The suspend count 1 and the function "run" are fixed here; they return as the last two cells
    // of the row expected below.
    static Ref<ThreadData> thread(int id, int priority)
    {
        auto t = make<ThreadData>();
        t->m_id = id;
        t->m_priority = priority;
        t->m_suspendCount = 1;
        t->m_strFunctionName = "run";
        return t;
    }

    Ref<app::ObjectActions> actions;
    Ref<testing::FakeDebugger> debugger = make<testing::FakeDebugger>();
};

TEST_F(DebuggerItemViews, FrameCaptions)
{
    struct Case {
        const char* module;
        const char* file;
        const char* cls;
        const char* method;
        int line;
        std::uint32_t address;
        const char* caption;
    };
    // The module shows in the first row, which has no file or line, but not in the third, which
    // has both. A zero line or address drops its part, and a class is joined to the method by a
    // dot. With every name empty the separator stays, hence the leading space in " 0x10".
    const Case cases[] = {
        {"mod", "", "", "f", 0, 4096, "mod f 0x1000"},
        {"", "C.java", "C", "run", 12, 0, "C.run line 12"},
        {"mod", "a.c", "", "main", 3, 0x401000, "main line 3 0x401000"},
        {"", "", "", "", 0, 0x10, " 0x10"},
    };
    for (const Case& c : cases) {
        const Ref<CallStackItem> frame = testing::FakeDebugger::frame(c.cls, c.method, c.file, c.line);
        frame->m_strModuleName = c.module;
        frame->m_address = c.address;
        EXPECT_EQ(caption(frame.get()), c.caption);
        EXPECT_EQ(icon(frame.get()), 9);
    }
}

TEST_F(DebuggerItemViews, ThreadsTheirRowIconAndMenu)
{
    const Ref<ThreadData> t = thread(3, 5);
    EXPECT_EQ(caption(t.get()), "[3] 5");
    app::ActionContext context = actions->makeContext(t.get());
    const Ref<VectorObject> properties = actions->getProperties(context);
    ASSERT_TRUE(properties);
    std::vector<std::string> titles;
    for (const Ref<Object>& p : *properties)
        if (auto* prop = dynamic_cast<ObjectProp*>(p.get()))
            titles.push_back(prop->getName().str());
    EXPECT_THAT(titles, ElementsAre("Id", "Priority", "Suspend", "Function"));
    const Ref<VectorObject> values = actions->getColumnValues(context);
    ASSERT_TRUE(values);
    std::vector<std::string> row;
    // A missing value becomes the text "null" rather than being skipped, so the cells keep their
    // places under the four titles.
    for (const Ref<Object>& v : *values)
        row.push_back(v ? v->toString().str() : "null");
    EXPECT_THAT(row, ElementsAre("3", "5", "1", "run"));

    // Icon 42 only for the active thread of a suspended debuggee.
    debugger->active = t;
    EXPECT_EQ(icon(t.get()), 42);
    // Same priority but another id and another object: being suspended alone does not give a
    // thread icon 42.
    EXPECT_EQ(icon(thread(4, 5).get()), 9);
    debugger->suspended = false;
    EXPECT_EQ(icon(t.get()), 9);

    // The menu only while suspended and with the thread-menu capability.
    EXPECT_THAT(popup(t.get()), IsEmpty());
    debugger->suspended = true;
    EXPECT_THAT(popup(t.get()), ElementsAre("1063 Suspend", "1064 Resume", "1065 Set Active"));
    // 0x1E sets bits 1 to 4 and leaves bit 0 clear, while the fake's default 0x13 has bit 0 set.
    // The menu therefore hangs on bit 0.
    debugger->flags = 0x1E;
    EXPECT_THAT(popup(t.get()), IsEmpty());
    debugger->flags = 0x01;
    // The fake only records these calls and stays suspended, so the first command does not block
    // the next two.
    for (const int id : {1063, 1064, 1065}) {
        app::ActionContext on = actions->makeContext(t.get());
        actions->doCommand(on, id);
    }
    EXPECT_THAT(debugger->takeCalls(), ElementsAre("suspendThread", "resumeThread", "setActiveThread"));
    debugger->suspended = false;
    app::ActionContext late = actions->makeContext(t.get());
    // The command is sent directly, without the popup, so hiding the menu items is not enough to
    // pass: the command must check the state too.
    actions->doCommand(late, 1063);
    EXPECT_THAT(debugger->takeCalls(), IsEmpty()) << "a thread command while the debuggee runs does nothing";
}

TEST_F(DebuggerItemViews, VariablesAndTheirOneTimeExpansion)
{
    auto v = make<VarDataObject>();
    v->m_varName = make<VarName>();
    v->m_varName->m_strName = "v";
    v->m_strTypePackage = "p";
    v->m_strTypeClassName = "C";
    v->m_id = 7;
    EXPECT_EQ(caption(v.get()), "v p. : C id = 7");
    EXPECT_EQ(icon(v.get()), 24);

    // Opened while the debuggee runs: nothing is asked.
    debugger->suspended = false;
    EXPECT_THAT(children(v.get()), IsEmpty());
    EXPECT_THAT(debugger->takeCalls(), IsEmpty());
    // Opened while suspended: asked once, then listed from what came.
    debugger->suspended = true;
    EXPECT_THAT(children(v.get()), ElementsAre("field = 1"));
    // The fake appends a field on each expand, so a second request would show up here as two
    // entries and below as a second "expand v".
    EXPECT_THAT(children(v.get()), ElementsAre("field = 1"));
    EXPECT_THAT(debugger->takeCalls(), ElementsAre("expand v"));

    // A field of another object, a plain value with its type's entries as children.
    const Ref<VarDataOther> x = testing::FakeDebugger::other("x", "7");
    // The parent name is what marks a field. The object "next" below gets icon 20 as well, whereas
    // v, an object without a parent, has 24.
    x->m_varName->m_parent = v->m_varName;
    EXPECT_EQ(caption(x.get()), "x = 7");
    EXPECT_EQ(icon(x.get()), 20);
    auto field = make<VarDataObject>();
    field->m_varName = make<VarName>();
    field->m_varName->m_strName = "next";
    field->m_varName->m_parent = v->m_varName;
    EXPECT_EQ(icon(field.get()), 20);
    EXPECT_THAT(children(x.get()), IsEmpty());
    // Until now m_type was unset and x had no children; its entries are listed without a call to
    // expand.
    x->m_type = make<VectorObject>();
    x->m_type->add(testing::FakeDebugger::other("int", "4 bytes"));
    EXPECT_THAT(children(x.get()), ElementsAre("int = 4 bytes"));
}

} // namespace
} // namespace olv::build
