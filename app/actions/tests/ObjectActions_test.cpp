// ObjectActions over a three-level class chain: which handler answers each question, how
// commands, named actions and listeners take their turns, where failures end up, and the
// coalesced refresh of command states.
#include "app/actions/ui/DocViewerRegistry.h"
#include "app/actions/ui/KeptActionContext.h"
#include "app/actions/ui/ObjectActions.h"

#include "platform/runtime/Throwable.h"
#include "platform/ui/Component.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <optional>
#include <stdexcept>
#include <thread>

namespace olv::app {
namespace {

using ui::testing::CommandRecorder;

// The base of the chain Named, Middle, Leaf. The text passed in is what toString gives, and that
// is the caption wherever no handler supplies one.
class Named : public Extends<Named, Object> {
public:
    static constexpr const char* s_className = "ActionsTestNamed";
    explicit Named(String text = "leaf object") : m_text(std::move(text)) {}
    String toString() const override { return m_text; }

private:
    String m_text;
};
// Inherits the constructors, so an object made without a text still reads "leaf object".
class Middle : public Extends<Middle, Named> {
public:
    static constexpr const char* s_className = "ActionsTestMiddle";
    using Extends::Extends;
};
class Leaf : public Extends<Leaf, Middle> {
public:
    static constexpr const char* s_className = "ActionsTestLeaf";
    using Extends::Extends;
};

// What one handler of the chain answers; a null caption or children text means the default.
struct Answers {
    // Null and "" differ here: null hands the question to ObjectUI::getCaption, while "" is
    // returned as an empty answer.
    const char* caption = nullptr;
    // With -1 the handler has no icon to offer and the search goes on to the next class.
    int icon = -1;
    const char* children = nullptr; // comma-separated texts
    // In the cases below, 0 passes the question on, 1 lets the handler run the command, and 2 is
    // reported as the state but does not make it the runner.
    int state = 0;                  // for command 1100
    bool menu = false;
};

// A handler that answers from its table and writes what it runs into a shared journal.
class ScriptedUI : public ObjectUI {
public:
    // The journal is kept by reference and shared between handlers, so it shows their order and
    // must exist whenever a command runs.
    ScriptedUI(std::string name, Answers answers, std::vector<std::string>& journal)
        : m_name(std::move(name)), m_answers(answers), m_journal(journal)
    {
        // The menu is made once and handed out each time, which lets a test tell by its address
        // which handler answered.
        if (answers.menu)
            m_menu = ui::MenuHelper::newPopup();
    }
    String getCaption(ActionContext& context) override
    {
        return m_answers.caption ? String(m_answers.caption) : ObjectUI::getCaption(context);
    }
    // Guards getChildren, which builds a string from the pointer and so must not be called while
    // it is null.
    bool hasChildren(ActionContext&) override { return m_answers.children != nullptr; }
    Ref<VectorObject> getChildren(ActionContext&) override
    {
        auto children = make<VectorObject>();
        std::string texts = m_answers.children;
        // Splits at the commas. For "b1,b2" the first comma is at 2, giving "b1", and the next
        // start is 3. No comma follows, so min takes the size 5, giving "b2", and the start 6 ends
        // the loop. An empty text would still give one child with an empty name.
        for (std::size_t at = 0; at <= texts.size();) {
            const std::size_t comma = std::min(texts.find(',', at), texts.size());
            children->add(make<Named>(String(texts.substr(at, comma - at))));
            at = comma + 1;
        }
        return children;
    }
    Ref<ui::Menu> getPopupMenu(ActionContext&) override { return m_menu; }
    int getIconIndex(ActionContext&, int) override { return m_answers.icon; }
    int getCommandState(ActionContext&, const String& command) override
    {
        return command == "1100" ? m_answers.state : 0;
    }
    void doCommand(ActionContext& context, int id) override
    {
        // Writing the journal and marking the context handled go together: the mark is what keeps
        // handlers further up the chain from running the same command.
        m_journal.push_back(m_name + " runs " + std::to_string(id));
        context.setHandled();
    }
    ui::Menu* menu() const { return m_menu.get(); }

private:
    std::string m_name;
    Answers m_answers;
    std::vector<std::string>& m_journal;
    Ref<ui::Menu> m_menu;
};

// One row of the table: the handlers on the three classes, then the answers expected for a Leaf
// object. A class whose optional is empty gets no handler at all, which is not the same as a
// handler with default Answers.
struct ChainCase {
    const char* name;
    std::optional<Answers> leaf, middle, base;
    const char* caption;
    int icon;
    const char* children; // "" for none
    const char* menuFrom; // "" for none
    int state;
    const char* runner; // the handler that runs 1100, "" for none
};

// Test names show the case's name rather than its bytes.
void PrintTo(const ChainCase& c, std::ostream* os)
{
    *os << c.name;
}

// The columns after the name are leaf, middle and base handlers, then caption, icon, children,
// menu owner, state and runner. Each question is settled separately, so one row can mix sources:
// in EmptyCaptionShowsTheText the leaf settles the caption while icon 5, child b1 and the menu
// come from the base. Icon 9 is the result when no handler has one.
const ChainCase kChainCases[] = {
    {"NoHandlerGivesTheDefaults", {}, {}, {}, "leaf object", 9, "", "", 0, ""},
    {"BaseServesEveryQuestion",
     {},
     {},
     Answers{"base", 5, "b1,b2", 1, true},
     "base",
     5,
     "b1,b2",
     "base",
     1,
     "base"},
    {"NearestClassWins",
     Answers{"leaf", 3, "l1", 1, true},
     {},
     Answers{"base", 5, "b1", 1, true},
     "leaf",
     3,
     "l1",
     "leaf",
     1,
     "leaf"},
    // Only the nearest handler is asked for the caption; its empty answer means the text.
    {"EmptyCaptionShowsTheText",
     Answers{""},
     {},
     Answers{"base", 5, "b1", 1, true},
     "leaf object",
     5,
     "b1",
     "base",
     1,
     "base"},
    // State 0 passes the question on; the checked handler is passed over for the command.
    {"CheckedHandlerIsSkippedForTheCommand",
     Answers{nullptr, -1, nullptr, 2},
     Answers{nullptr, -1, nullptr, 1},
     {},
     "leaf object",
     9,
     "",
     "",
     2,
     "middle"},
    {"IconOnlyHandlerKeepsTheOtherDefaults", {}, Answers{nullptr, 7}, {}, "leaf object", 7, "", "", 0, ""},
};

class ObjectActionsChain : public ::testing::TestWithParam<ChainCase> {
protected:
    void SetUp() override
    {
        // Comes before the handlers are built, as those with a menu create a popup in their
        // constructor.
        ui::testing::app();
        const ChainCase& c = GetParam();
        add("leaf", c.leaf, Leaf::staticClass());
        add("middle", c.middle, Middle::staticClass());
        add("base", c.base, Named::staticClass());
    }
    void add(const std::string& name, const std::optional<Answers>& answers, ClassHelper& cls)
    {
        if (!answers)
            return;
        // The map owns the handler and the actions get a plain pointer to it, so the entry has to
        // stay while questions are asked.
        handlers[name] = std::make_unique<ScriptedUI>(name, *answers, journal);
        actions->registerObjectUI(&cls, handlers[name].get());
    }

    Ref<ObjectActions> actions = make<ObjectActions>();
    std::map<std::string, std::unique_ptr<ScriptedUI>> handlers;
    std::vector<std::string> journal;
};

TEST_P(ObjectActionsChain, AnswersComeFromTheNearestClassThatAnswers)
{
    const ChainCase& c = GetParam();
    auto leaf = make<Leaf>();
    // One context serves all the questions below, so an answer must not depend on which was asked
    // before it.
    ActionContext context = actions->makeContext(leaf.get());

    EXPECT_EQ(actions->getCaption(context), c.caption);
    EXPECT_EQ(actions->getIconIndex(context, 0), c.icon);

    std::string children;
    if (actions->hasChildren(context)) {
        const Ref<VectorObject> all = actions->getChildren(context);
        // Joins the texts with commas into the form of the table's column, so that order and count
        // are checked in one comparison. Without children the string stays empty and matches "".
        for (const Ref<Object>& child : *all)
            children += (children.empty() ? "" : ",") + child->toString().str();
    }
    EXPECT_EQ(children, c.children);

    const Ref<ui::Menu> menu = actions->getPopupMenu(context);
    // Compares the menu itself, not its contents. at() throws if a row names a handler it did not
    // register.
    if (*c.menuFrom)
        EXPECT_EQ(menu.get(), handlers.at(c.menuFrom)->menu());
    else
        EXPECT_FALSE(menu);

    EXPECT_EQ(actions->getObjectCommandState(context, "1100"), c.state);
    // The context has to give the same state when asked directly as the actions give for it.
    EXPECT_EQ(context.getCommandState("1100"), c.state);

    // HANDLED must be set exactly when the row names a runner. In
    // CheckedHandlerIsSkippedForTheCommand the leaf reports state 2, yet the journal holds "middle
    // runs 1100" and nothing from the leaf.
    const std::uint8_t flags = actions->doCommand(context, 1100);
    EXPECT_EQ((flags & ActionContext::HANDLED) != 0, *c.runner != 0);
    EXPECT_EQ(journal, *c.runner ? std::vector<std::string>{std::string(c.runner) + " runs 1100"}
                                 : std::vector<std::string>{});
}

// The case's name becomes part of the test's name, so it has to be unique in the table and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(ObjectActions, ObjectActionsChain, ::testing::ValuesIn(kChainCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A named action with scripted answers.
class TestAction : public Extends<TestAction, CodeObject, IObjectAction> {
public:
    static constexpr const char* s_className = "ActionsTestAction";
    // The answer of canHandle is fixed at construction: 1 accepts fully, while 2 is not enough for
    // performAction to run it.
    explicit TestAction(String name, int canHandleAnswer = 1)
        : m_name(std::move(name)), m_can(canHandleAnswer)
    {}
    String getName() override { return m_name; }
    Ref<Object> getGlobalOptions() override { return options; }
    bool isCacheable(ActionContext&) override { return false; }
    int canHandle(ActionContext&) override { return m_can; }
    Ref<Object> perform(ActionContext& context) override
    {
        // Counted before the failure is raised, so a run that throws counts too.
        ++runs;
        if (fail)
            fail();
        if (handles)
            context.setHandled();
        return make<Named>("result of " + m_name);
    }
    int runs = 0;
    // When false the action still runs and gives its result but leaves the context unhandled, so
    // the command goes on to the object's handlers.
    bool handles = true;
    // Called if set, and expected to throw. Being a function, it can throw any type, even one that
    // is no exception class.
    std::function<void()> fail;
    Ref<Object> options;

private:
    String m_name;
    int m_can;
};

class ObjectActionsTest : public ::testing::Test {
protected:
    void SetUp() override { ui::testing::app(); }
    // Lists the top level of the log only; items nested under another one are not followed.
    std::vector<std::string> logLines() const
    {
        std::vector<std::string> lines;
        for (const Ref<LogItem>& item : actions->getLog()->getItems())
            lines.push_back(item->toString().str());
        return lines;
    }
    Ref<ObjectActions> actions = make<ObjectActions>();
    std::vector<std::string> journal;
    Ref<Leaf> leaf = make<Leaf>();
};

TEST_F(ObjectActionsTest, ANamedActionUnderTheCommandIdRunsFirst)
{
    ScriptedUI handler("leaf", Answers{nullptr, -1, nullptr, 1}, journal);
    actions->registerObjectUI(&Leaf::staticClass(), &handler);
    auto action = make<TestAction>("viewDetached");
    // The second argument is an additional key. The action is then found under both its own name
    // and "1100", and the key is what ties it to the command.
    actions->addAction(action.get(), "1100");
    EXPECT_EQ(actions->findNamedAction("viewDetached"), action);
    EXPECT_EQ(actions->findNamedAction("1100"), action);

    ActionContext context = actions->makeContext(leaf.get());
    // Compared for equality, not by a bit test, so the run may leave no flag besides HANDLED.
    EXPECT_EQ(actions->doCommand(context, 1100), ActionContext::HANDLED);
    EXPECT_EQ(action->runs, 1);
    EXPECT_TRUE(journal.empty()); // handled by the action: no handler runs

    action->handles = false;
    // A fresh context, since the first one still carries HANDLED from the earlier run.
    ActionContext again = actions->makeContext(leaf.get());
    actions->doCommand(again, 1100);
    EXPECT_EQ(action->runs, 2);
    EXPECT_EQ(journal, std::vector<std::string>{"leaf runs 1100"});

    // The action's own state stands in for the handler's.
    EXPECT_EQ(actions->getActionState(again, "viewDetached"), 1);
    // An unknown name is no error; its state is 0, the same as for a command nobody answers.
    EXPECT_EQ(actions->getActionState(again, "unknown"), 0);
}

TEST_F(ObjectActionsTest, RunNamedActionTakesOnlyAnActionThatFullyAccepts)
{
    // The action answers 2, so performAction gives no result, and the run count of 0 shows that it
    // was turned down before perform and not after it.
    auto maybe = make<TestAction>("parse", 2);
    actions->addAction(maybe.get());
    EXPECT_FALSE(actions->performAction("parse", leaf.get(), false));
    EXPECT_EQ(maybe->runs, 0);

    auto sure = make<TestAction>("parse");
    actions->addAction(sure.get()); // replaces the earlier one under the same name
    const Ref<Object> result = actions->performAction("parse", leaf.get(), true);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->toString(), "result of parse");
}

TEST_F(ObjectActionsTest, FailuresBecomeLogLinesAndNeverReachTheCaller)
{
    auto action = make<TestAction>("parse");
    actions->addAction(action.get());
    // First a standard exception, then a Throwable of the runtime. performAction turns both into
    // the same line, built from the action's name and the object's text, and returns null.
    action->fail = [] {
        throw std::runtime_error("not a runtime failure");
    };
    EXPECT_FALSE(actions->performAction("parse", leaf.get(), false));
    action->fail = [] {
        throw IOException("disk gone");
    };
    EXPECT_FALSE(actions->performAction("parse", leaf.get(), false));
    EXPECT_EQ(logLines(),
              (std::vector<std::string>{"Error : Action [parse] on object [leaf object] failed",
                                        "Error : Action [parse] on object [leaf object] failed"}));

    // A command: a Throwable leaves its own text, anything else the fixed line.
    actions->addAction(action.get(), "1100");
    ActionContext context = actions->makeContext(leaf.get());
    actions->doCommand(context, 1100);
    // An int has no text to report, so this reaches the branch that catches everything else.
    action->fail = [] {
        throw 42;
    };
    // A context without an object, tied to the actions by hand so that the failure finds its log.
    // The line therefore names the action alone, with no "on object" part.
    ActionContext bare;
    bare.objectActions = actions.get();
    actions->doCommand(bare, 1100);
    const auto lines = logLines();
    // Two lines from performAction come first, so the command failures are at 2 and 3.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], "IOException: disk gone");
    EXPECT_EQ(lines[3], "Error : Action [1100] failed");
}

TEST_F(ObjectActionsTest, AFailingHandlerWhileANodeOpensLeavesOneLine)
{
    // Throws on the first question asked while a node opens, before a child can be added.
    struct Failing : ObjectUI {
        bool hasChildren(ActionContext&) override { throw std::logic_error("broken handler"); }
    } failing;
    actions->registerObjectUI(&Leaf::staticClass(), &failing);
    auto tree = make<ui::Tree>();
    ui::TreeItem node = tree->addItem(nullptr, leaf.get());
    // The failure shows in three ways: flags of 0, one log line naming the object, and a node that
    // stays without children.
    EXPECT_EQ(actions->addChildNodes(leaf.get(), tree.get(), node, nullptr), 0);
    EXPECT_EQ(logLines(), std::vector<std::string>{"Error : Opening [leaf object] failed"});
    EXPECT_EQ(tree->getChildCount(node), 0);
}

TEST_F(ObjectActionsTest, ChildNodesComeFromPropertiesAndChildrenThroughTheFilter)
{
    // Offers properties from the nearest class and notes the parent given in the context, which
    // the test compares with the object of the tree node above.
    struct WithProperties : ObjectUI {
        bool hasProperties(ActionContext&) override { return true; }
        Ref<VectorObject> getProperties(ActionContext& context) override
        {
            seenParent = context.parent;
            auto v = make<VectorObject>();
            v->add(make<Named>("size"));
            v->add(make<Named>("hidden"));
            return v;
        }
        Object* seenParent = nullptr;
    } properties;
    ScriptedUI children("base", Answers{nullptr, -1, "c1,c2"}, journal);
    actions->registerObjectUI(&Leaf::staticClass(), &properties);
    actions->registerObjectUI(&Named::staticClass(), &children);

    // Lives on the stack, so the reference counts are fixed at 1 and letting go of a reference can
    // never delete it.
    struct NotHidden : CodeObject, IObjectFilter {
        bool accept(Object* e) override { return e->toString() != "hidden"; }
        Interface* QueryInterface(const Guid& iid) override { return CodeObject::QueryInterface(iid); }
        long AddRef() override { return 1; }
        long Release() override { return 1; }
    } filter;
    auto tree = make<ui::Tree>();
    auto holder = make<Named>("folder");
    ui::TreeItem top = tree->addItem(nullptr, holder.get());
    // The leaf sits below the folder's node because the context's parent is taken from the tree; a
    // top-level node would have no parent object to check.
    ui::TreeItem node = tree->addItem(top, leaf.get());

    // The leaf's handler gives the properties and marks the node handled: the base's
    // children are not added.
    EXPECT_EQ(actions->addChildNodes(leaf.get(), tree.get(), node, &filter), ActionContext::HANDLED);
    // Two properties were offered and the filter refused "hidden", so one node remains.
    ASSERT_EQ(tree->getChildCount(node), 1);
    EXPECT_EQ(tree->getItemObject(tree->getChild(node, 0))->toString(), "size");
    EXPECT_EQ(properties.seenParent, holder.get());

    // Middle has no handler of its own and the leaf's does not apply to it, so the walk reaches
    // the base handler, which adds c1 and c2. No filter is given this time.
    auto middle = make<Middle>("middle object");
    ui::TreeItem other = tree->addItem(nullptr, middle.get());
    EXPECT_EQ(actions->addChildNodes(middle.get(), tree.get(), other, nullptr), ActionContext::HANDLED);
    EXPECT_EQ(tree->getChildCount(other), 2);
}

TEST_F(ObjectActionsTest, AnImageOfItsOwnGoesBeforeAnIndex)
{
    // Gives a picture instead of an index. Its size of 4 by 4 is what the test recognizes it by.
    struct Imaged : ObjectUI {
        QImage getIconImage(ActionContext&, int) override
        {
            QImage image(4, 4, QImage::Format_ARGB32);
            image.fill(Qt::red);
            return image;
        }
    } imaged;
    ScriptedUI indexed("leaf", Answers{nullptr, 2}, journal);
    actions->loadResources(-1, 1005);
    ASSERT_TRUE(actions->getImageList());
    // Image 9 is read below as the default icon, so the list must hold at least ten.
    ASSERT_GT(actions->getImageList()->getImageCount(), 9);
    ActionContext context = actions->makeContext(leaf.get());
    EXPECT_EQ(actions->getIcon(context, 0), actions->getImageList()->getImage(9));

    // The handler sits on the base class, so its picture is found only after Leaf and Middle had
    // nothing to offer, and it still goes before the default image 9.
    actions->registerObjectUI(&Named::staticClass(), &imaged);
    EXPECT_EQ(actions->getIcon(context, 0).size(), QSize(4, 4));
    actions->registerObjectUI(&Leaf::staticClass(), &indexed); // nearer: its index ends the walk
    EXPECT_EQ(actions->getIcon(context, 0), actions->getImageList()->getImage(2));
}

TEST_F(ObjectActionsTest, CommandsWithoutAnObjectGoToTheListeners)
{
    auto listener = make<CommandRecorder>();
    // The first recorder is registered for 57634 alone, while the second is the default for
    // whatever has no listener of its own. Command 99 is known to neither and its state is 0.
    listener->states["57634"] = 1;
    actions->addActionListener(listener.get(), "57634");
    auto fallback = make<CommandRecorder>();
    fallback->states["57635"] = 2;
    actions->setDefaultListener(fallback.get());

    EXPECT_EQ(actions->getCommandState("57634"), 1);
    EXPECT_EQ(actions->getCommandState("57635"), 2);
    EXPECT_EQ(actions->getCommandState("99"), 0);
    // With no object there is no handler chain to walk, so the object question falls through to
    // the listeners and the default one answers 2.
    ActionContext none = actions->makeContext(nullptr);
    EXPECT_EQ(actions->getObjectCommandState(none, "57635"), 2);

    ActionContext context = actions->makeContext(leaf.get());
    // This context does have an object, but no handler is registered for its class, so the events
    // still end at the listeners.
    EXPECT_TRUE(actions->actionPerformed(context, *ui::ActionEvent::command(nullptr, 57634)));
    EXPECT_TRUE(actions->actionPerformed(context, *ui::ActionEvent::command(nullptr, 57635)));
    // A command text that is no number cannot be a command id. It goes to the default listener
    // with the text unchanged.
    ui::ActionEvent text(nullptr, ui::ActionEvent::ACTION_PERFORMED, "not a number");
    EXPECT_TRUE(actions->actionPerformed(context, text));
    // Checked before the default listener is let go below, because its record ends with it.
    EXPECT_EQ(listener->commands, std::vector<std::string>{"57634"});
    EXPECT_EQ(fallback->commands, (std::vector<std::string>{"57635", "not a number"}));

    fallback = nullptr; // listeners are not held
    // With the default listener gone the event is reported as not taken and the state falls back
    // to 0, where a stale pointer would have been called.
    EXPECT_FALSE(actions->dispatchActionEvent(*ui::ActionEvent::command(nullptr, 57635)));
    EXPECT_EQ(actions->getCommandState("57635"), 0);
}

// Sends every event and state question straight back to the ObjectActions it serves.
class Echo : public Extends<Echo, CodeObject, ui::ActionListenerEx> {
public:
    static constexpr const char* s_className = "ActionsTestEcho";
    void actionPerformed(ui::ActionEvent& event) override
    {
        ++entered;
        // Dispatches the same event from inside its own handling and keeps the answer, so the test
        // can see that the inner attempt was refused.
        innerAnswer = actions->dispatchActionEvent(event);
        // Throws after the inner dispatch, so the failure happens while the guard against re-entry
        // is set.
        if (fail)
            throw std::runtime_error("listener broke");
    }
    int getActionState(const String& command) override
    {
        ++asked;
        // Adds 1 to the inner answer, which tells the levels apart: an inner 0 gives 1, and a
        // second entry would give a higher number.
        return actions->getCommandState(command) + 1;
    }
    ObjectActions* actions = nullptr;
    int entered = 0, asked = 0;
    bool innerAnswer = true;
    bool fail = false;
};

TEST_F(ObjectActionsTest, ADefaultListenerThatSendsTheEventBackIsNotEnteredTwice)
{
    auto echo = make<Echo>();
    echo->actions = actions.get();
    actions->setDefaultListener(echo.get());
    // The outer dispatch succeeds and the inner one returns false, with one entry counted. Without
    // the guard the two objects would call each other without end.
    EXPECT_TRUE(actions->dispatchActionEvent(*ui::ActionEvent::command(nullptr, 1)));
    EXPECT_EQ(echo->entered, 1);
    EXPECT_FALSE(echo->innerAnswer);
    EXPECT_EQ(actions->getCommandState("1"), 1); // the inner question answered 0
    EXPECT_EQ(echo->asked, 1);

    // A listener that fails leaves a log line and the guard clear.
    echo->fail = true;
    EXPECT_FALSE(actions->dispatchActionEvent(*ui::ActionEvent::command(nullptr, 2)));
    EXPECT_EQ(logLines(), std::vector<std::string>{"Error : Action [2] failed"});
    echo->fail = false;
    EXPECT_TRUE(actions->dispatchActionEvent(*ui::ActionEvent::command(nullptr, 3)));
    // The events 1, 2 and 3 each entered once. Had the failure in event 2 left the guard set,
    // event 3 would have been refused and the count would be 2.
    EXPECT_EQ(echo->entered, 3);
}

TEST_F(ObjectActionsTest, KeysGoToTheHandlersUntilOneTakesIt)
{
    struct Keys : ObjectUI {
        explicit Keys(int code) : code(code) {}
        void keyPressed(ActionContext& context, ui::KeyEvent& key) override
        {
            // Counts every key offered, taken or not, so a handler that was never asked can be
            // told from one that declined.
            ++seen;
            if (key.getKeyCode() == code)
                context.flags |= ActionContext::HANDLED | ActionContext::REMOVED;
        }
        int code, seen = 0;
    } leafKeys(ui::KeyEvent::VK_DELETE), baseKeys(ui::KeyEvent::VK_ENTER);
    actions->registerObjectUI(&Leaf::staticClass(), &leafKeys);
    actions->registerObjectUI(&Named::staticClass(), &baseKeys);
    ui::KeyEvent del(nullptr, ui::KeyEvent::KEY_PRESSED, 0, 0, ui::KeyEvent::VK_DELETE);
    ActionContext context = actions->makeContext(leaf.get());
    // Both flags set by the leaf's handler come back together. HANDLED ends the walk, so the base
    // handler sees no key at all.
    EXPECT_EQ(actions->dispatchKeyEvent(context, del), ActionContext::HANDLED | ActionContext::REMOVED);
    EXPECT_EQ(baseKeys.seen, 0);
    // A context without an object has no handlers to offer the key to, and the answer is 0.
    ActionContext none;
    EXPECT_EQ(actions->dispatchKeyEvent(none, del), 0);
}

// Counts the state questions a refresh asks.
class StateCounter : public Extends<StateCounter, CodeObject, ui::ActionListenerEx> {
public:
    static constexpr const char* s_className = "ActionsTestStateCounter";
    void actionPerformed(ui::ActionEvent&) override {}
    int getActionState(const String&) override
    {
        ++asked;
        return state;
    }
    std::atomic<int> asked{0};
    // Disabled by default, so a refresh leaves a visible mark: controls that were enabled before
    // it are disabled afterwards.
    int state = ui::STATE_DISABLED;
};

TEST_F(ObjectActionsTest, TenRefreshRequestsQueueOneEvent)
{
    auto counter = make<StateCounter>();
    auto toolBar = make<ui::JToolBar>();
    toolBar->addItem(57634, 0);
    toolBar->setActionListener(counter.get());
    actions->addToolBar(toolBar.get());
    // Empties the event queue first, so that what is counted below comes from the postUpdate calls
    // alone.
    ui::testing::processEvents();

    // postUpdate returns how many requests were already waiting: 0 for the first call, 9 for the
    // tenth.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(actions->postUpdate(), i);
    EXPECT_EQ(actions->getPendingUpdates(), 10);
    EXPECT_EQ(counter->asked, 0); // nothing before the loop runs
    EXPECT_TRUE(toolBar->isItemEnabled(57634));
    ui::testing::processEvents();
    EXPECT_EQ(counter->asked, 1); // one refresh, one button
    EXPECT_EQ(actions->getPendingUpdates(), 0);
    EXPECT_FALSE(toolBar->isItemEnabled(57634));

    // From eight workers at once: still one event while the loop is busy elsewhere.
    std::vector<std::thread> workers;
    // Eight threads with 500 requests each make 4000. They are joined before the loop runs, so
    // none of the requests can be served early and the total is exact.
    for (int t = 0; t < 8; ++t)
        workers.emplace_back([&] {
            for (int i = 0; i < 500; ++i)
                actions->postUpdate();
        });
    for (std::thread& w : workers)
        w.join();
    EXPECT_EQ(actions->getPendingUpdates(), 4000);
    ui::testing::processEvents();
    // The count goes from 1 to 2, so the 4000 requests led to a single refresh of the one button.
    EXPECT_EQ(counter->asked, 2);
    EXPECT_EQ(actions->getPendingUpdates(), 0);
    // Takes the tool bar out before the local references to it and to its listener end, as the
    // actions live until the fixture does.
    actions->removeToolBar(toolBar.get());
}

TEST_F(ObjectActionsTest, RefreshAsksTheDefaultListenerForEveryMenu)
{
    actions->loadResources(129, -1);
    const Ref<ui::MenuBar> bar = actions->getMenuBar();
    ASSERT_TRUE(bar);
    ASSERT_EQ(bar->getMenuCount(), 5);
    // The item is taken from the last of the five menus, so its change shows that the refresh went
    // past the first ones.
    const Ref<ui::MenuItem> help = ui::MenuHelper::findItem(bar->getMenu(4).get(), 57670);
    ASSERT_TRUE(help);
    actions->updateState(); // no default listener: the menus stay as they are
    EXPECT_TRUE(help->isEnabled());

    auto counter = make<StateCounter>();
    actions->setDefaultListener(counter.get());
    actions->updateState();
    EXPECT_FALSE(help->isEnabled());
    // One question would be enough to disable the help item; more than ten show that the other
    // items were asked about too.
    EXPECT_GT(counter->asked, 10);
}

TEST_F(ObjectActionsTest, PrivateCopiesStartFromTheGlobalRegistrations)
{
    ObjectActions* global = ObjectActions::getGlobal();
    EXPECT_EQ(global, ObjectActions::getGlobal());
    EXPECT_TRUE(globalRuntime().findClass("ObjectActions"));
    EXPECT_TRUE(globalRuntime().findClass("ObjectWithUI"));

    ScriptedUI handler("base", Answers{"from global"}, journal);
    // The handler goes on the base class of the global, so that a Leaf question put to the copy
    // finds it through the whole chain.
    global->registerObjectUI(&Named::staticClass(), &handler);
    auto action = make<TestAction>("global action");
    global->addAction(action.get(), "2300");
    auto listener = make<CommandRecorder>();
    listener->states["2301"] = 1;
    global->addActionListener(listener.get(), "2301");
    auto settings = make<Named>("global settings");
    global->addSettingsObject(settings.get());

    // The copy is taken after the registrations above, so a handler, a named action, a listener
    // and a settings object must each turn up in it.
    actions->copyFromGlobal();
    ActionContext context = actions->makeContext(leaf.get());
    EXPECT_EQ(actions->getCaption(context), "from global");
    EXPECT_EQ(actions->findNamedAction("2300"), action);
    EXPECT_EQ(actions->getCommandState("2301"), 1);
    // The global keeps what other tests (or an earlier run of this one) gave it: the copy has
    // the same settings, these among them.
    const Ref<VectorObject> copied = actions->getGlobalOptions();
    EXPECT_EQ(copied->size(), global->getGlobalOptions()->size());
    // Looks for the very same object, as an equal text could come from an earlier run's settings.
    EXPECT_TRUE(
        std::any_of(copied->begin(), copied->end(), [&](const Ref<Object>& o) { return o == settings; }));
    // One log: runs without a writer of their own (the registry's) land where copies log.
    EXPECT_EQ(global->getLog(), ActionRegistryImpl::getGlobal()->getLog());
    EXPECT_EQ(actions->getLog(), global->getLog());

    // What the copy registers stays its own.
    ScriptedUI own("leaf", Answers{"private"}, journal);
    // Registered on Leaf, nearer than the copied base handler. The copy now answers "private",
    // while the global, which never saw it, still answers "from global".
    actions->registerObjectUI(&Leaf::staticClass(), &own);
    ActionContext globalContext = global->makeContext(leaf.get());
    EXPECT_EQ(global->getCaption(globalContext), "from global");
    EXPECT_EQ(actions->getCaption(context), "private");

    // The global outlives this test while the handler is a local, so null takes its place before
    // it ends. Leaving it there would give later tests a dangling pointer.
    global->registerObjectUI(&Named::staticClass(), nullptr);
}

// A viewer registry that makes a frame of every component it is given.
class FrameMaker : public Extends<FrameMaker, CodeObject, IDocViewerRegistry> {
public:
    static constexpr const char* s_className = "ActionsTestFrameMaker";
    void setObjectActions(ObjectActions* a) override { told = a; }
    Ref<Object> createViewerForFile(const String&) override { return nullptr; }
    Ref<Object> createViewerForObject(Object*) override { return nullptr; }
    Ref<Object> createViewerForClass(ClassHelper*, bool) override { return nullptr; }
    Ref<Object> createDefaultViewer(InputStream*) override { return nullptr; }
    Ref<Object> createTextViewer(InputStream*) override { return make<ui::JContainer>(); }
    Ref<Object> createBinaryViewer(InputStream*) override { return nullptr; }
    Ref<Object> createViewer(Object*) override { return make<ui::JContainer>(); }
    Ref<Object> openViewerFrame(Object*, const String&) override { return nullptr; }
    Ref<Object> createViewerFrame(ui::Component* component, const String& title) override
    {
        // No component means no frame and no title, so a viewer that could not be made ends here
        // as null.
        if (!component)
            return nullptr;
        titles.push_back(title.str());
        return make<ui::JContainer>();
    }
    void getGlobalOptions(VectorObject& options) override { options.add(make<Named>("viewer settings")); }
    ObjectActions* told = nullptr;
    std::vector<std::string> titles;
};

TEST_F(ObjectActionsTest, ViewersAndSettingsGoThroughTheViewerRegistry)
{
    // Without a registry given, the actions make their own of the registry class, whichever
    // tests ran before; one given is used as it is.
    registerDocViewerRegistryClasses();
    actions->setDocViewerRegistry(nullptr);
    // The registry the actions make themselves offers the configuration interface, which
    // FrameMaker does not, so the two cannot be mistaken for each other.
    EXPECT_TRUE(dynamic_cast<IDocViewerRegistryConfig*>(actions->getViewerRegistry().get()));
    auto registry = make<FrameMaker>();
    actions->setDocViewerRegistry(registry.get());
    // Being set tells the registry which actions it serves.
    EXPECT_EQ(registry->told, actions.get());
    EXPECT_EQ(actions->getViewerRegistry(), registry);

    // A handler can also choose the font. It is read back from the widget of the frame, which
    // shows that it was applied and not merely asked for.
    struct Fonted : ObjectUI {
        ui::Font getFont(ActionContext&) override { return ui::Font("Courier New", ui::Font::PLAIN, 10); }
    } fonted;
    actions->registerObjectUI(&Leaf::staticClass(), &fonted);
    const Ref<Object> frame = actions->openViewer(leaf.get(), "Detached");
    ASSERT_TRUE(frame);
    EXPECT_EQ(ui::componentOf(frame.get())->getWidget()->font(),
              ui::Font("Courier New", ui::Font::PLAIN, 10).toQFont());

    ActionContext context = actions->makeContext(leaf.get());
    // True leads to a text viewer, which FrameMaker provides. False leads to the binary one, which
    // it answers with null, so createViewerFrame gets no component.
    EXPECT_TRUE(context.openViewer(nullptr, true));
    EXPECT_FALSE(context.openViewer(nullptr, false)); // no byte viewer: no frame
    // Two titles for three attempts: the failed one left none. The frame opened through the
    // context is titled with the object's text.
    EXPECT_EQ(registry->titles, (std::vector<std::string>{"Detached", "leaf object"}));

    // The temporary reference ends with this statement, yet the object is listed below, so the
    // settings list has to hold it itself.
    actions->addSettingsObject(make<Named>("own settings").get());
    auto action = make<TestAction>("format");
    action->options = make<Named>("action settings");
    std::vector<std::string> options;
    const Ref<VectorObject> all = actions->getGlobalOptions();
    for (const Ref<Object>& o : *all)
        options.push_back(o->toString().str());
    // The registry of named actions is not in the program yet, so no action adds settings.
    EXPECT_EQ(options, (std::vector<std::string>{"own settings", "viewer settings"}));
}

TEST(ActionContext, KeptContextHoldsWhatTheWorkUses)
{
    ui::testing::app();
    auto actions = make<ObjectActions>();
    auto object = make<Named>("file");
    auto parent = make<Named>("folder");
    auto log = make<ProjectLog>();
    auto step = make<TimeLogItem>("find");
    LogWriter writer(log.get(), step.get());
    // Weak references watch the four objects without keeping them alive, so they show who still
    // holds them.
    const Weak<Named> watchObject(object), watchParent(parent);
    const Weak<ObjectActions> watchActions(actions);
    const Weak<ProjectLog> watchLog(log);

    ActionContext context(object.get(), actions.get());
    context.parent = parent.get();
    context.logWriter = &writer;
    // The plain context only points at its objects. From here on the kept one has to hold them, as
    // every other owner lets go in the lines that follow.
    auto kept = std::make_unique<KeptActionContext>(context);
    object = nullptr;
    parent = nullptr;
    actions = nullptr;
    log = nullptr;
    step = nullptr;
    // The local writer is emptied too. If the kept context still pointed at this one, the worker
    // would have no log to write to.
    writer = LogWriter();

    std::thread worker([&] {
        ActionContext& c = kept->get();
        // Uses the object, the parent, the writer and, in the next line, the actions, so a part
        // that was not held would fail here.
        c.logWriter->addText(c.object->toString() + " in " + c.parent->toString());
        c.objectActions->getLog()->addText("done");
    });
    worker.join();
    ASSERT_TRUE(watchLog);
    // The writer was made with a step, so the text is not at the top of the log but the first
    // child of its first item.
    EXPECT_EQ(watchLog->getItems().at(0)->getChildren().at(0)->toString(), "file in folder");
    // Once the kept context is gone all four watches must be empty, which proves that nothing
    // holds on to them for longer than the work.
    kept.reset();
    EXPECT_FALSE(watchObject);
    EXPECT_FALSE(watchParent);
    EXPECT_FALSE(watchActions);
    EXPECT_FALSE(watchLog);
}

// A component whose end is watched: the thread it ends on.
class WatchedComponent : public Extends<WatchedComponent, ui::JComponent> {
public:
    // The result is written to a variable outside the object, because it is read after the object
    // has ended.
    explicit WatchedComponent(std::optional<std::thread::id>& endedOn) : m_endedOn(endedOn)
    {
        setWidget(new QWidget());
    }
    // Notes the thread that runs the destructor. Qt allows widgets to be used and destroyed on the
    // application's main thread only, so this is the point to watch.
    ~WatchedComponent() override { m_endedOn = std::this_thread::get_id(); }

private:
    std::optional<std::thread::id>& m_endedOn;
};

TEST(ActionContext, KeptComponentEndsOnTheMessageLoopThread)
{
    ui::testing::app();
    std::optional<std::thread::id> endedOn;
    auto component = make<WatchedComponent>(endedOn);
    ActionContext context(nullptr, nullptr);
    context.component = component.get();
    auto kept = std::make_unique<KeptActionContext>(context);
    // Leaves the kept context as the sole owner, so that its end decides when and where the
    // component ends.
    component = nullptr;

    // The work ends on its thread and lets go of the context there.
    std::thread worker([&] { kept.reset(); });
    // Joining first makes the check below reliable: the worker has let go of the context by then,
    // and the variable is not read while another thread might write it.
    worker.join();
    EXPECT_FALSE(endedOn) << "not on the worker";
    // Delivers what the worker's release posted to this thread. Until then the component has to
    // stay alive, as the check above shows.
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(endedOn);
    EXPECT_EQ(*endedOn, std::this_thread::get_id());
}

} // namespace
} // namespace olv::app
