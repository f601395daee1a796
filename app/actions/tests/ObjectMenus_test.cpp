// The common object popup items, menu state refresh through the command states of the object's
// handlers, and commands and state questions handed from an object up to its parent.
#include "app/actions/ui/ObjectActions.h"
#include "app/actions/ui/ObjectMenus.h"

#include "platform/ui/tests/UiTestSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace olv::app {
namespace {

// Child and Holder differ only in their class, which is what decides the handler that answers.
class Child : public Extends<Child, Object> {
public:
    static constexpr const char* s_className = "MenusTestChild";
};
class Holder : public Extends<Holder, Object> {
public:
    static constexpr const char* s_className = "MenusTestHolder";
};

// Answers states from a table and records the commands it runs with the context they came in.
class StateUI : public ObjectUI {
public:
    // A command missing from the table gives 0, so a test lists just the states it cares about.
    int getCommandState(ActionContext&, const String& command) override
    {
        const auto it = states.find(command.str());
        return it == states.end() ? 0 : it->second;
    }
    // Sets two different flags, so a test can check that the complete set comes back to the
    // context that started the command. The parent is recorded to show how far up the context
    // reaches.
    void doCommand(ActionContext& context, int id) override
    {
        ran.push_back(id);
        lastExtra = context.extra;
        lastParent = context.parent;
        context.flags |= ActionContext::HANDLED | ActionContext::CHILDREN_CHANGED;
    }
    std::map<std::string, int> states;
    std::vector<int> ran;
    Object* lastExtra = nullptr;
    // Starts as a non-null marker that is never dereferenced. A later null therefore proves that a
    // command ran and stored it.
    Object* lastParent = reinterpret_cast<Object*>(1);
};

// Puts the command number before the label, so a right label on a wrong command fails too.
std::vector<std::string> captions(ui::Menu* menu)
{
    std::vector<std::string> out;
    for (int i = 0; i < ui::MenuHelper::getItemCount(menu); ++i)
        if (const Ref<ui::MenuItem> item = ui::MenuHelper::getItem(menu, i))
            out.push_back(std::to_string(item->getCommandId()) + " " + item->getLabel().str());
    return out;
}

// One row of the flag table; name becomes the last part of the test's name.
struct FlagsCase {
    const char* name;
    int flags;
    std::vector<std::string> items;
};

// Bit 1 adds Properties and bit 2 adds Delete. With both, value 3, Delete comes before Properties,
// and the three leading items stay the same in all rows.
const FlagsCase kFlagsCases[] = {
    {"None", 0, {"57634 Copy\t(Ctrl+C)", "1101 View As Text", "1102 View Detached"}},
    {"Properties",
     1,
     {"57634 Copy\t(Ctrl+C)", "1101 View As Text", "1102 View Detached", "1100 Properties..."}},
    {"Delete", 2, {"57634 Copy\t(Ctrl+C)", "1101 View As Text", "1102 View Detached", "1103 Delete"}},
    {"Both",
     3,
     {"57634 Copy\t(Ctrl+C)", "1101 View As Text", "1102 View Detached", "1103 Delete",
      "1100 Properties..."}},
};

class ObjectMenuItems : public ::testing::TestWithParam<FlagsCase> {};

TEST_P(ObjectMenuItems, FlagsChooseDeleteAndProperties)
{
    ui::testing::app();
    const Ref<ui::Menu> menu = ui::MenuHelper::newPopup();
    addObjectMenuItems(menu.get(), GetParam().flags);
    EXPECT_EQ(captions(menu.get()), GetParam().items);
}

// The generator replaces the default numeric suffix, so a failing row is reported as None,
// Properties, Delete or Both.
INSTANTIATE_TEST_SUITE_P(ObjectContextMenus, ObjectMenuItems, ::testing::ValuesIn(kFlagsCases),
                         [](const auto& info) { return std::string(info.param.name); });

class ObjectContextMenus : public ::testing::Test {
protected:
    // Each class gets its own recording handler, so a test can tell whether the child or its
    // parent was asked.
    void SetUp() override
    {
        ui::testing::app();
        actions->registerObjectUI(&Child::staticClass(), &childUI);
        actions->registerObjectUI(&Holder::staticClass(), &holderUI);
    }
    Ref<ObjectActions> actions = make<ObjectActions>();
    StateUI childUI, holderUI;
    Ref<Child> child = make<Child>();
    Ref<Holder> holder = make<Holder>();
};

TEST_F(ObjectContextMenus, FormatItemsFollow)
{
    const Ref<ui::Menu> menu = ui::MenuHelper::newPopup();
    addFormatMenuItems(menu.get());
    EXPECT_EQ(captions(menu.get()),
              (std::vector<std::string>{"1110 View Formatted", "1115 Save Formatted..."}));
}

TEST_F(ObjectContextMenus, StatesEnableAndCheckOnlyCheckboxes)
{
    // 1101 plain and checked state, 1102 a checkbox checked, 1103 a checkbox enabled only,
    // 1100 state 3 (disabled), 57634 no answer; 1110 inside a sub-menu.
    childUI.states = {{"1101", 2}, {"1102", 2}, {"1103", 1}, {"1100", 3}, {"1110", 1}};
    const Ref<ui::Menu> menu = ui::MenuHelper::newPopup();
    // With flag 1 this fills positions 0 to 3 with Copy, View As Text, View Detached and
    // Properties. The two checkboxes added next take positions 4 and 5.
    addObjectMenuItems(menu.get(), 1);
    ui::MenuHelper::addCheckItem(menu.get(), 1102, "checkbox");
    ui::MenuHelper::addCheckItem(menu.get(), 1103, "other checkbox");
    ui::MenuHelper::addSeparator(menu.get());
    const Ref<ui::Menu> sub = ui::MenuHelper::newPopup();
    addFormatMenuItems(sub.get());
    ui::MenuHelper::addMenu(menu.get(), "Format", sub.get());

    ActionContext context = actions->makeContext(child.get());
    // Asks for the state of every item through the child's handler and changes the menu in place.
    updateMenuState(menu.get(), context);

    struct Expect {
        int index;
        bool enabled, checked;
    };
    // State 2 enables the plain items at 1 and 2 without a check mark, but checks the box at 4,
    // although 2 and 4 share command 1102. State 1 enables the box at 5 unchecked. No answer at 0
    // and state 3 at 3 both disable.
    const Expect expected[] = {{0, false, false}, {1, true, false}, {2, true, false},
                               {3, false, false}, {4, true, true},  {5, true, false}};
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.index);
        const Ref<ui::MenuItem> item = ui::MenuHelper::getItem(menu.get(), e.index);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->isEnabled(), e.enabled);
        EXPECT_EQ(item->isChecked(), e.checked);
    }
    // The refresh has to reach into sub-menus: 1110 has state 1 and is enabled, while 1115 has no
    // answer and is disabled.
    EXPECT_TRUE(ui::MenuHelper::getItem(sub.get(), 0)->isEnabled());
    EXPECT_FALSE(ui::MenuHelper::getItem(sub.get(), 1)->isEnabled());
}

TEST_F(ObjectContextMenus, CommandGoesUpOneLevelWithTheObjectAsExtra)
{
    holderUI.states = {{"1103", 1}};
    ActionContext context = actions->makeContext(child.get());
    context.parent = holder.get();
    // The answers come from the holder's table. The child's handler has no states in this test, so
    // 1 cannot come from there.
    EXPECT_EQ(getParentCommandState(context, "1103"), 1);
    EXPECT_EQ(getParentCommandState(context, "1101"), 0);

    doCommandOnParent(context, 1103);
    EXPECT_EQ(holderUI.ran, std::vector<int>{1103});
    EXPECT_EQ(holderUI.lastExtra, child.get());
    // The context built for the parent has no parent of its own, so the command cannot climb a
    // second level.
    EXPECT_EQ(holderUI.lastParent, nullptr);
    // Flags set in the parent's context are carried back to the child's, so the original caller
    // sees the change, while its object stays the child.
    EXPECT_EQ(context.flags, ActionContext::HANDLED | ActionContext::CHILDREN_CHANGED);
    EXPECT_EQ(context.object, child.get());
}

TEST_F(ObjectContextMenus, NothingGoesUpWithoutParentOrWithExtra)
{
    holderUI.states = {{"1103", 1}};
    ActionContext orphan = actions->makeContext(child.get());
    doCommandOnParent(orphan, 1103);
    EXPECT_EQ(getParentCommandState(orphan, "1103"), 0);

    ActionContext handedUp = actions->makeContext(child.get());
    handedUp.parent = holder.get();
    // A filled extra marks a context that has already been handed up. Neither the command nor the
    // state question goes further, although the parent would answer 1.
    handedUp.extra = child.get();
    doCommandOnParent(handedUp, 1103);
    EXPECT_EQ(getParentCommandState(handedUp, "1103"), 0);
    EXPECT_TRUE(holderUI.ran.empty());
    EXPECT_EQ(handedUp.flags, 0);
}

} // namespace
} // namespace olv::app
