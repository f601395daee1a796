// The action context record and the handlers' command maps.
#include "app/actions/ActionContext.h"
#include "app/actions/CommandMap.h"
#include "app/actions/ProjectLog.h"
#include "app/actions/ui/ObjectActions.h"

#include "platform/runtime/CodeObject.h"

#include <gtest/gtest.h>

namespace olv::app {
namespace {

// An action context is checked as a record of borrowed pointers and flags, and a command map as a
// table from command numbers to member functions. The first test fills a context and looks at what
// survives each way of copying and a reset. The second takes one map through its states: no
// target, a target, an unknown number and a replaced entry. A map marks the context handled by
// itself, without help from the member it calls.
class Filter : public Extends<Filter, CodeObject, IObjectFilter> {
public:
    static constexpr const char* s_className = "TestFilter";
    bool accept(Object*) override { return true; }
};

TEST(ActionContext, CopiesStartWithClearFlagsAndResetKeepsObjectAndFramework)
{
    auto object = make<CodeObject>();
    auto other = make<CodeObject>();
    auto parent = make<CodeObject>();
    Filter filter;
    LogWriter writer;
    auto framework = make<ObjectActions>();
    ObjectActions* actions = framework.get();

    ActionContext context(object.get(), actions);
    context.parent = parent.get();
    context.extra = other.get();
    context.logWriter = &writer;
    context.filter = &filter;
    context.recurse = 1;
    context.flags = ActionContext::HANDLED | ActionContext::REMOVED;

    // Only the object is replaced; the other fields come from the source. The flags start at zero,
    // so a run on another object does not begin as already handled.
    const ActionContext forOther(other.get(), context);
    EXPECT_EQ(forOther.object, other.get());
    EXPECT_EQ(forOther.parent, parent.get());
    EXPECT_EQ(forOther.extra, other.get());
    EXPECT_EQ(forOther.objectActions, actions);
    EXPECT_EQ(forOther.logWriter, &writer);
    EXPECT_EQ(forOther.filter, &filter);
    EXPECT_EQ(forOther.recurse, 1);
    EXPECT_EQ(forOther.flags, 0);

    ActionContext copied;
    // A flag is set first to show that copying clears the receiver's own flags as well as leaving
    // out those of the source.
    copied.flags = ActionContext::STOP;
    copied.copy(context);
    EXPECT_EQ(copied.object, object.get());
    EXPECT_EQ(copied.flags, 0);
    const ActionContext constructed(context);
    EXPECT_EQ(constructed.flags, 0);
    EXPECT_EQ(constructed.parent, parent.get());

    context.reset();
    EXPECT_EQ(context.object, object.get());
    EXPECT_EQ(context.objectActions, actions);
    EXPECT_EQ(context.parent, nullptr);
    EXPECT_EQ(context.extra, nullptr);
    EXPECT_EQ(context.logWriter, nullptr);
    EXPECT_EQ(context.options, nullptr);
    EXPECT_EQ(context.filter, nullptr);
    EXPECT_EQ(context.recurse, 0);
    EXPECT_EQ(context.flags, 0);
}

struct Handler {
    void copy(ActionContext&) { ++copies; }
    // An empty member shows that the handled mark comes from the map.
    void nothing(ActionContext&) {}
    int copies = 0;
};

TEST(ActionContext, CommandMapRunsTheEntryAndMarksItHandled)
{
    Handler handler;
    CommandMap<Handler> map;
    map.put(57634, &Handler::copy);
    map.put(1100, &Handler::nothing);

    ActionContext context;
    EXPECT_TRUE(map.invoke(57634, context)); // no target yet: nothing runs, still handled
    EXPECT_EQ(handler.copies, 0);
    EXPECT_TRUE(context.isHandled());

    // Entries hold member pointers without an object, so the target can be set after they were
    // added.
    map.setTarget(&handler);
    ActionContext second;
    EXPECT_TRUE(map.invoke(57634, second));
    EXPECT_EQ(handler.copies, 1);
    ActionContext idle;
    EXPECT_TRUE(map.invoke(1100, idle)); // the member does nothing, the command counts as handled
    EXPECT_TRUE(idle.isHandled());

    ActionContext unknown;
    EXPECT_FALSE(map.contains(1101));
    // The false answer together with untouched flags lets a caller tell an unknown command from
    // one that ran and did nothing.
    EXPECT_FALSE(map.invoke(1101, unknown));
    EXPECT_EQ(unknown.flags, 0);

    map.put(57634, &Handler::nothing); // a later entry replaces the earlier
    // The context was already handled by the earlier call, and the map does not look at that. The
    // unchanged count therefore comes from the replaced entry alone.
    map.invoke(57634, second);
    EXPECT_EQ(handler.copies, 1);
}

} // namespace
} // namespace olv::app
