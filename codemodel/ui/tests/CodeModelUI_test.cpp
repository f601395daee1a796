// The code-model handlers' answers through ObjectActions, as a tree asks them: icons with
// access overlays, captions that depend on the node above, children lists and the pool's
// categories; damaged models (members missing) answer the plain cases.
#include "codemodel/ui/CodeBrowserUI.h"
#include "codemodel/ui/CodeModelUI.h"
#include "codemodel/ui/ObjectHashTable.h"

#include "codemodel/Conditionals.h"
#include "codemodel/PreprocessorStatements.h"
#include "codemodel/ui/tests/BrowserModel.h"
#include "codemodel/ui/tests/CodeTreeActions.h"

#include "app/actions/ui/ObjectActions.h"

#include "platform/runtime/ObjectProps.h"
#include "platform/runtime/TokenizeObject.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <gtest/gtest.h>

namespace olv::codemodel {
namespace {

using testing::BrowserModel;

// GoogleTest builds a new fixture object for each test, so a test may change the model freely (set
// qualifiers, add an interface, fill the pool) and the next one starts from an unchanged model.
// The helpers make a new ActionContext for each question, so no answer depends on a context left
// by an earlier one.
class CodeModelUI : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::testing::app(); // menus are widgets
        actions = testing::codeTreeActions();
    }

    // Sets no parent in the context, so the icons checked here come from the object and the flags.
    int icon(Object* object, int flags = 0)
    {
        app::ActionContext context(object, actions.get());
        return actions->getIconIndex(context, flags);
    }
    // Without a parent, variables and methods answer in their full form, such as "int
    // Demo::count"; pass the node above to get the short one.
    std::string caption(Object* object, Object* parent = nullptr)
    {
        app::ActionContext context(object, actions.get());
        context.parent = parent;
        return actions->getCaption(context).str();
    }
    bool expands(Object* object, Object* parent = nullptr)
    {
        app::ActionContext context(object, actions.get());
        context.parent = parent;
        return actions->hasChildren(context);
    }
    // The children's captions as the tree shows them under the object.
    std::vector<std::string> children(Object* object, Object* parent = nullptr)
    {
        app::ActionContext context(object, actions.get());
        context.parent = parent;
        std::vector<std::string> texts;
        // The list is fetched without asking hasChildren first, so expands() and children() check
        // two separate answers. A null list counts as no rows. Each child is captioned with the
        // object as its parent, which is why a class's methods come out in their short form.
        const Ref<VectorObject> list = actions->getChildren(context);
        if (list)
            for (const Ref<Object>& child : list->items())
                texts.push_back(caption(child.get(), object));
        return texts;
    }

    Ref<app::ObjectActions> actions;
    BrowserModel model;
    // Refers into model, so it has to stay declared after it: members are initialised in
    // declaration order.
    const testing::ModelBuilder& m = model.m;
};

TEST_F(CodeModelUI, IconsByKindWithAccessOverlays)
{
    // inClass matters as much as isStatic: a method without a namespace gets the static icon 23
    // even when isStatic is false, and only a non-static method inside a class gets 21.
    auto method = [&](int scope, bool isStatic, bool inClass) {
        auto made = model.method("f");
        made->setScope(scope);
        made->setStatic(isStatic);
        if (inClass)
            made->setNamespace(model.demo.get());
        return Ref<Object>(made);
    };
    // The namespace is set for locals and parameters too, so in the cases below only the scope and
    // the static flag make the difference.
    auto field = [&](int scope, bool isStatic) {
        auto made = m.variable("v", m.type("int"));
        made->setScope(scope);
        made->setStatic(isStatic);
        made->setNamespace(model.demo.get());
        return Ref<Object>(made);
    };
    // Has no method set, so the cases that use it show that icon 42 does not wait for the call to
    // be resolved.
    auto call = m.made<CallExpressionC>();
    // The right operand decides the icon: a call there gives 42, while a name, a further reference
    // ending in a name, or null gives 9.
    auto reference = [&](Ref<ExpressionC> right) {
        return Ref<Object>(m.binary<ReferenceExpressionC>(m.name("a"), 0, right));
    };
    auto label = m.made<LabelStatementC>();
    // Holds a Ref because many of the objects are made inside the table itself and nothing else
    // would keep them alive until the loop reads them.
    struct Case {
        const char* what;
        Ref<Object> object;
        int icon;
    };
    // The overlay sits above the low 16 bits and the icon in them: 2031639 is 31 * 65536 + 23, the
    // static method icon under overlay 31, and 2424852 is 37 * 65536 + 20, the instance field icon
    // under overlay 37. Public members carry no overlay. A scope code without a case of its own,
    // such as 7, gets overlay 32 like internal, and a local gets plain 20 even when it is static.
    const Case cases[] = {
        {"protected static method", method(kScopeProtected, true, true), 2031639},
        {"public instance method", method(kScopePublic, false, true), 21},
        {"free function: static", method(kScopePublic, false, false), 23},
        {"private method", method(kScopePrivate, false, true), withOverlay(21, 37)},
        {"method without access", method(kScopeNone, false, true), withOverlay(21, 36)},
        {"internal method", method(kScopeInternal, false, true), withOverlay(21, 32)},
        {"method of code 7", method(7, false, true), withOverlay(21, 32)},
        {"private instance field", field(kScopePrivate, false), 2424852},
        {"public static field", field(kScopePublic, true), 22},
        {"local, static or not", field(kScopeLocal, true), 20},
        {"parameter", field(kScopeParameter, false), withOverlay(20, 32)},
        {"class", model.demo, 24},
        {"struct", m.made<StructC>(), 25},
        {"union", m.made<UnionC>(), 27},
        {"interface", m.made<InterfaceC>(), 26},
        {"enum", model.colour, 40},
        {"call", call, 42},
        {"assignment from a call", m.binary<AssignmentExpressionC>(m.name("x"), 0, call), 42},
        {"assignment from a name", m.binary<AssignmentExpressionC>(m.name("x"), 0, m.name("y")), 41},
        {"member call a.f()", reference(call), 42},
        {"member a.b.c", reference(m.binary<ReferenceExpressionC>(m.name("b"), 0, m.name("c"))), 9},
        {"member without right operand", reference(nullptr), 9},
        {"constant", m.made<ConstantIntegerC>(), 49},
        {"comment", m.made<ObjectComment>(), 49},
        {"if", m.made<IfConditionalC>(), 28},
        {"statement block", m.made<StatementsBlockC>(), 28},
        {"base-class entry", m.made<ClassInterfaceC>(), 26},
        {"file", model.file, 0},
        {"include", m.made<IncludePre>(), 3},
        {"typedef", m.made<TypedefStatementC>(), 45},
        {"label", label, 46},
        {"goto", m.made<GotoStatementC>(), 40},
        {"empty statement", m.made<EmptyStatementC>(), 40},
        {"name = value", m.made<ObjectTokenProp>(), 20},
        {"pool", Ref<Object>(model.file->getObjectPool()), 0},
        {"initializer", m.made<VariableInitializerC>(), 40},
        {"no handler at all", make<ObjectString>("x"), 9},
    };
    for (const Case& c : cases)
        EXPECT_EQ(icon(c.object.get()), c.icon) << c.what;
    // An opened folder-like node shows the open icon; a tokenized document its flag itself.
    EXPECT_EQ(icon(model.file.get(), 1), 1);
    EXPECT_EQ(icon(model.file->getObjectPool(), 1), 1);
    EXPECT_EQ(icon(make<TokenizeObject>().get(), 1), 1);
}

TEST_F(CodeModelUI, CaptionsDependOnTheNodeAbove)
{
    ObjectFields* fields = model.demo->getFieldList();
    // Stops the test here, since a null parent is a valid question with another answer: the first
    // case would then get the full caption instead of "count".
    ASSERT_TRUE(fields);
    // A plain namespace with the same name as the class, to show that the "Demo::" prefix does not
    // need the owner to be a class.
    auto demoNs = m.made<NamespaceC>();
    demoNs->setName("Demo");
    auto counter = m.variable("count", m.type("int"));
    counter->setNamespace(demoNs.get());
    auto local = m.variable("n", m.type("int"));
    // The local scope goes with a caption of type and name alone, "int n", although no parent is
    // given.
    local->setScope(kScopeLocal);
    MethodC* destructor = asKindOf<MethodC>(model.demo->getChild(1));
    MethodC* plus = asKindOf<MethodC>(model.demo->getChild(2));
    // Raw pointers suffice here, as the model or the local Refs above own every object for the
    // whole test.
    struct Case {
        const char* what;
        Object* object;
        Object* parent;
        std::string caption;
    };
    const Case cases[] = {
        {"field under its fields node", model.count.get(), fields, "count"},
        {"the same field elsewhere", model.count.get(), model.file.get(), "int Demo::count"},
        {"a variable of namespace Demo", counter.get(), nullptr, "int Demo::count"},
        {"a local", local.get(), nullptr, "int n"},
        {"method under its class", model.factory.get(), model.demo.get(), "make(int x)"},
        {"method elsewhere", model.factory.get(), model.file->getObjectPool(), "Demo::make(int x)"},
        {"destructor", destructor, model.demo.get(), "~Demo()"},
        {"operator", plus, model.demo.get(), "operator +(Demo a)"},
        {"free function", model.file->getChild(3), model.file.get(), "main()"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(caption(c.object, c.parent), c.caption) << c.what;
}

TEST_F(CodeModelUI, ChildrenOfClassesMethodsVariablesAndEnums)
{
    // The qualifiers and the base class are added first because their rows appear only for a class
    // that has them. Both rows have a fixed place: qualifiers before the fields node, interfaces
    // after it, and the methods last.
    model.demo->setQualifiers(m.word("__declspec"));
    auto base = m.made<ClassInterfaceC>();
    base->setName("Base");
    model.demo->addInterface(base.get());
    EXPECT_EQ(children(model.demo.get(), model.file.get()),
              (std::vector<std::string>{"Qualifiers = __declspec", "Fields", "Interfaces", "make(int x)",
                                        "~Demo()", "operator +(Demo a)"}));
    ObjectFields* fields = model.demo->getFieldList();
    // The class shows its fields as one node, and the variables are listed one level down, under
    // that node.
    EXPECT_EQ(children(fields, model.demo.get()), (std::vector<std::string>{"count"}));

    EXPECT_EQ(children(model.factory.get(), model.demo.get()),
              (std::vector<std::string>{"Return Type = Demo", "Modifiers = static", "return x"}));
    // A field lists its type under its fields node; a plain local none. The modifiers read as
    // the model writes them.
    EXPECT_TRUE(expands(model.count.get(), fields));
    EXPECT_EQ(children(model.count.get(), fields), (std::vector<std::string>{"Data Type = int"}));
    auto local = m.variable("n", m.type("int"));
    // With local scope and no modifiers the variable has nothing to expand. Setting const below
    // brings in both rows, the data type as well as the modifiers, so the type row of a local
    // depends on there being modifiers.
    local->setScope(kScopeLocal);
    EXPECT_FALSE(expands(local.get()));
    local->setConst(true);
    EXPECT_TRUE(expands(local.get()));
    EXPECT_EQ(children(local.get()), (std::vector<std::string>{"Data Type = int", "Modifiers =  const"}));

    // An enumerator with a value shows it even when it is 0; one without shows its name alone.
    EXPECT_EQ(children(model.colour.get()), (std::vector<std::string>{"red", "green = 0"}));
}

TEST_F(CodeModelUI, CallsExpandOnceResolved)
{
    // A name token alone does not resolve a call; only setMethod makes it expandable. The
    // assignment takes its answer from its right operand, so setting the method once on the shared
    // call changes both nodes. The method is listed under a call and not under its class, hence
    // the full "Demo::make(int x)".
    auto call = m.made<CallExpressionC>();
    call->setNameToken(m.word("make"));
    auto assignment = m.binary<AssignmentExpressionC>(m.name("x"), 0, call);
    EXPECT_FALSE(expands(call.get()));
    EXPECT_FALSE(expands(assignment.get()));
    call->setMethod(model.factory.get());
    EXPECT_TRUE(expands(call.get()));
    EXPECT_EQ(children(call.get()), (std::vector<std::string>{"Demo::make(int x)"}));
    EXPECT_TRUE(expands(assignment.get()));
    EXPECT_EQ(children(assignment.get()), (std::vector<std::string>{"Demo::make(int x)"}));
}

TEST_F(CodeModelUI, InitializersAndConditionals)
{
    auto values = m.made<InitStructC>();
    values->addValue(m.name("a").get());
    values->addValue(m.name("b").get());
    auto initializer = m.made<VariableInitializerC>();
    // The variable alone gives no children; they come from the expression. For a braced list the
    // values are listed directly, with no row for the list itself.
    initializer->setVariable(m.variable("v", m.type("int")).get());
    EXPECT_FALSE(expands(initializer.get()));
    initializer->setExpression(values.get());
    EXPECT_EQ(children(initializer.get()), (std::vector<std::string>{"a", "b"}));

    auto conditional = m.made<IfConditionalC>();
    // Without a code block the conditional lists its own children. Once setCode has been called,
    // the statements of the block take their place, so the empty statement added here is not among
    // the rows "y" and "z".
    conditional->addChild(m.made<EmptyStatementC>().get());
    EXPECT_EQ(children(conditional.get()).size(), 1u);
    auto code = m.made<StatementsBlockC>();
    conditional->setCode(code.get());
    code->addChild(m.name("y").get());
    code->addChild(m.name("z").get());
    EXPECT_EQ(children(conditional.get()), (std::vector<std::string>{"y", "z"}));
}

TEST_F(CodeModelUI, ThePoolListsItsCategoriesWithCounts)
{
    ObjectPoolC* pool = model.file->getObjectPool();
    EXPECT_TRUE(expands(pool));
    // Only what the pool has: three of its lists, the twelve names and the unresolved group.
    EXPECT_EQ(children(pool), (std::vector<std::string>{"Namespaces", "Methods", "Fields", "Identifiers (12)",
                                                        "Unresolved"}));
    // The results are dropped because the calls matter for what they leave in the pool. Three
    // calls give two new rows with a count of 1 each, placed between the identifiers and the
    // unresolved group, and the identifier count stays 12.
    pool->getConstantInteger(3);
    pool->getIntegerExpression(7);
    pool->getConstant(m.word("\"text\""));
    EXPECT_EQ(children(pool), (std::vector<std::string>{"Namespaces", "Methods", "Fields", "Identifiers (12)",
                                                        "Constants (1)", "Integers (1)", "Unresolved"}));
    // A count of zero is left out of the caption, so an empty table reads "Identifiers" and not
    // "Identifiers (0)".
    auto empty = make<ObjectHashTable>("Identifiers", make<HashTableString>());
    EXPECT_EQ(empty->toString(), "Identifiers");
    EXPECT_FALSE(expands(empty.get()));

    // A table keyed by objects lists each key before its value; number keys are not listed.
    auto table = make<HashTable>();
    table->put(Ref<Object>(make<ObjectString>("key")), make<ObjectString>("value"));
    table->put(5, make<ObjectString>("five"));
    auto node = make<ObjectHashTable>("Expressions", table);
    // The caption counts entries, not rows: two entries give "(2)" but three rows, as the object
    // key takes a row of its own.
    EXPECT_EQ(node->toString(), "Expressions (2)");
    std::vector<std::string> listed = children(node.get());
    // Sorted so that the expected list does not depend on which entry the table yields first.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"five", "key", "value"}));
}

TEST_F(CodeModelUI, PopupsAndCommandStates)
{
    app::ActionContext method(model.factory.get(), actions.get());
    const Ref<ui::Menu> menu = actions->getPopupMenu(method);
    // Ends the test on a null menu, before the lookups below use it.
    ASSERT_TRUE(menu);
    EXPECT_TRUE(ui::MenuHelper::findItem(menu.get(), 1110));
    EXPECT_TRUE(ui::MenuHelper::findItem(menu.get(), 1115));
    app::ActionContext variable(model.count.get(), actions.get());
    EXPECT_FALSE(actions->getPopupMenu(variable));
    app::ActionContext colour(model.colour.get(), actions.get());
    EXPECT_TRUE(actions->getPopupMenu(colour));
    // Commands reach the handlers as text, so 1110 is asked for as "1110". The two commands found
    // in the menu above answer 1, the other two 3.
    for (const auto& [command, state] :
         std::vector<std::pair<int, int>>{{1110, 1}, {1115, 1}, {1111, 3}, {1112, 3}})
        EXPECT_EQ(actions->getObjectCommandState(method, String::valueOf(command)), state) << command;
    // The code tree's font: a fixed-pitch face asked for as "Courier New" 10.
    const ui::Font font = actions->getFont(method);
    EXPECT_EQ(font.getName().str(), "Courier New");
    EXPECT_EQ(font.getSize(), 10);
}

// Models come from damaged archives too: every member the handlers read may be missing.
TEST_F(CodeModelUI, MissingMembersGiveThePlainAnswers)
{
    // Made with make and not through the model builder, which would supply what this test leaves
    // out. The caption keeps its parentheses around nothing. With no namespace the icon is the
    // static 23, and the untouched scope gives overlay 36, the same as a method without access.
    auto bare = make<MethodC>(); // no dictionary, name, parameters, return type or namespace
    EXPECT_EQ(caption(bare.get()), "()");
    EXPECT_EQ(icon(bare.get()), withOverlay(23, 36));
    EXPECT_FALSE(expands(bare.get()));
    auto call = make<CallExpressionC>();
    EXPECT_FALSE(expands(call.get()));
    auto assignment = make<AssignmentExpressionC>();
    // A missing right operand counts as one that is not a call, so the icon is 41 and there is
    // nothing to expand.
    EXPECT_EQ(icon(assignment.get()), 41);
    EXPECT_FALSE(expands(assignment.get()));
    auto c = make<ClassC>();
    EXPECT_FALSE(expands(c.get()));
    auto e = make<EnumC>();
    EXPECT_FALSE(expands(e.get()));
    EXPECT_TRUE(children(e.get()).empty());
    auto variable = make<VariableC>();
    // The placeholder stands where the type would be, and no name follows the trailing space.
    EXPECT_EQ(caption(variable.get()), "-- Empty Data Type -- ");
    auto pool = make<ObjectPoolC>();
    // The unresolved group is listed even for a pool that holds nothing, while the other
    // categories need content.
    EXPECT_EQ(children(pool.get()), (std::vector<std::string>{"Unresolved"}));
    auto initializer = make<VariableInitializerC>();
    EXPECT_FALSE(expands(initializer.get()));
    auto document = make<TokenizeObject>();
    EXPECT_TRUE(children(document.get()).empty());
}

} // namespace
} // namespace olv::codemodel
