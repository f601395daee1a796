/*
 * These tests pin down how a file's object pool shares, registers and saves what the code model
 * builds. A builder makes tokens and tree objects, each file brings its own pool, and the checks
 * compare object identity, not only text, because sharing is the point. The first tests cover
 * constants, expressions and identifiers, the next ones the registration lists and their handling
 * of duplicates. The later tests save a sample file and load it back, then check the class
 * registry that loading relies on: the order of classes, their bases and the fields declared for
 * the pool and the file.
 */
#include "codemodel/Classes.h"
#include "codemodel/ObjectPool.h"
#include "codemodel/tests/CodeModelFixture.h"
#include "codemodel/tests/SampleModel.h"
#include "codemodel/tests/SampleObjectFile.h"
#include "codemodel/tests/SavedTree.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace olv::codemodel {
namespace {

using testing::ModelBuilder;

// GoogleTest builds a new fixture object for each test, so dictionary and builder start afresh
// every time, while the class registry and the process-wide constants outlive a single test.
class CodeModelPool : public ::testing::Test {
protected:
    void SetUp() override { testing::registerAll(); }

    // Setting the dictionary on the file is enough for its pool as well:
    // NewFileHoldsItsPoolAsOnlyChild expects the pool to report the same one. The caller owns the
    // file through the returned Ref, and the pool reference taken from it is valid only as long as
    // that file lives.
    Ref<ObjectFileC> newFile() const
    {
        auto file = make<ObjectFileC>();
        file->setDictionary(m.d.get());
        return file;
    }
    Token number(const char* text) const { return m.d->getNumberToken(text); }
    // Makes a namespace that no pool knows yet. The declarationOnly flag is what addNamespace()
    // goes by when two objects carry the same name, and the name given here as text is matched
    // later by a lookup with a word token.
    Ref<NamespaceC> ns(const char* name, bool declarationOnly) const
    {
        auto n = m.made<NamespaceC>();
        n->setName(name);
        n->setDeclarationOnly(declarationOnly);
        return n;
    }

    // Initialized while the fixture is constructed, which is before SetUp() calls registerAll(),
    // so cppModel() cannot count on that call having happened for this test.
    ModelBuilder m = testing::cppModel();
};

TEST_F(CodeModelPool, NewFileHoldsItsPoolAsOnlyChild)
{
    auto file = newFile();
    // Fatal on failure, because the next line reads child 0.
    ASSERT_EQ(file->getChildCount(), 1);
    EXPECT_EQ(file->getChild(0), file->getObjectPool());
    EXPECT_EQ(file->getObjectPool()->getParent(), file.get());
    EXPECT_EQ(file->getObjectPool()->getDictionary(), m.d.get());
    // The two lists start out differently: the unresolved list exists from the beginning and is
    // empty, while the namespace list is null until something is added. Code that reads
    // getNamespaces() on a new pool therefore has to allow for null.
    EXPECT_EQ(file->getObjectPool()->getUnresolved()->size(), 0);
    EXPECT_EQ(file->getObjectPool()->getNamespaces(), nullptr);
}

// Integers, decimals and keywords are one object in every file; texts only within one pool.
TEST_F(CodeModelPool, ConstantsAreSharedAsFarAsTheirKind)
{
    // Both files stay in locals for the whole test, since a and b below are plain references into
    // them and hold nothing alive.
    auto one = newFile();
    auto two = newFile();
    ObjectPoolC& a = *one->getObjectPool();
    ObjectPoolC& b = *two->getObjectPool();
    // One row gives a token, the class its constant must have, the text it must render to, and
    // whether a second file's pool hands out the very same object.
    struct Case {
        Token token;
        const char* className;
        const char* text;
        bool sharedAcrossFiles;
    };
    // The spelling of a number decides its class. Plain digits such as 42 become an integer and
    // 1.5 becomes a double. A hex prefix, a suffix, a second point, or a value like 99999999999
    // that exceeds a 32-bit int makes the constant keep its text instead, as quoted strings and
    // characters do.
    const Case cases[] = {
        {number("42"), "ConstantIntegerC", "42", true},
        {number("100000"), "ConstantIntegerC", "100000", true},
        {number("20"), "ConstantIntegerC", "20", true},
        {number("21"), "ConstantIntegerC", "21", true},
        {number("1.5"), "ConstantDoubleC", "1.5", true},
        {number("0x1F"), "ConstantIdentifierC", "0x1F", false},
        {number("10L"), "ConstantIdentifierC", "10L", false},
        {number("99999999999"), "ConstantIdentifierC", "99999999999", false},
        {number("1.2.3"), "ConstantIdentifierC", "1.2.3", false},
        {m.d->getStringToken("\"hello\""), "ConstantIdentifierC", "\"hello\"", false},
        {m.d->getStringToken("'c'"), "ConstantIdentifierC", "'c'", false},
        {m.word("this"), "ConstantKeywordC", "this", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The Ref keeps the first object alive through the row, so the later comparisons cannot be
        // met by a new object that happens to reuse its address.
        const Ref<ConstantC> first = a.getConstant(c.token);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->getClass()->getClassName(), c.className);
        // The text has to come back as it was written: 0x1F stays 0x1F and is not turned into 31.
        EXPECT_EQ(renderText(first.get()), c.text);
        EXPECT_EQ(a.getConstant(c.token), first);
        // Compares a yes or no with the expected one, so the row fails in both directions. For 42
        // pool b must return the same object; for 0x1F it must return a different one, even though
        // the token is identical.
        EXPECT_EQ(b.getConstant(c.token) == first, c.sharedAcrossFiles);
    }
    // Decimals are shared by spelling, not by value: 1.50 and 1.5 are equal numbers but remain two
    // constants, so each can be written back with its own digits.
    EXPECT_NE(a.getConstant(number("1.50")), a.getConstant(number("1.5")));
    // Asking by value and asking by token must lead to the same object, otherwise identity
    // comparison would depend on which call made the constant.
    EXPECT_EQ(a.getConstantInteger(42), a.getConstant(number("42")));
    EXPECT_EQ(a.getConstantDouble("1.5")->getValue(), 1.5);
    // A number written as several tokens by the C-family reader.
    Token spread =
        m.d->addTokenGroup(std::vector<Token>{number("12"), number("34")}, ObjectPoolC::kNumberGroupType);
    // The group of 12 and 34 is rendered with a space between its parts, so it is not mistaken for
    // the number 1234.
    EXPECT_EQ(renderText(a.getConstant(spread).get()), "12 34");
}

TEST_F(CodeModelPool, ExpressionsAndIdentifiersAreSharedPerPool)
{
    auto one = newFile();
    auto two = newFile();
    ObjectPoolC& a = *one->getObjectPool();
    ObjectPoolC& b = *two->getObjectPool();
    // Expressions are shared less widely than the integer constants above: the same number gives
    // one expression within a pool, but a second pool makes its own.
    EXPECT_EQ(a.getIntegerExpression(7), a.getIntegerExpression(7));
    EXPECT_NE(a.getIntegerExpression(7), b.getIntegerExpression(7));
    EXPECT_EQ(renderText(a.getIntegerExpression(7).get()), "7");
    EXPECT_EQ(a.getDwordExpression(31), a.getDwordExpression(31));
    // Integer and dword expressions are kept apart even where the number is the same, because they
    // print differently: 31 as a dword reads 1f in hexadecimal (1 * 16 + 15), as an integer it
    // would read 31.
    EXPECT_NE(a.getDwordExpression(7), a.getIntegerExpression(7));
    EXPECT_EQ(a.getDwordExpression(31)->getConstant()->toString(), "1f");

    // Two separate objects with the same text. The first one handed to the pool becomes the shared
    // one, and offering the second returns the first, so a caller must go on with the returned
    // object and not with the one it passed in.
    const auto firstX = m.name("x");
    const auto secondX = m.name("x");
    EXPECT_EQ(a.getExpression(firstX.get()), firstX);
    EXPECT_EQ(a.internExpression(secondX.get()), firstX);
    EXPECT_EQ(a.getExpression(m.name("y").get())->toString(), "y");

    EXPECT_EQ(a.getIdentifier(m.word("count")), a.getIdentifier(m.word("count")));
    EXPECT_NE(a.getIdentifier(m.word("count")), b.getIdentifier(m.word("count")));
    EXPECT_EQ(a.getIdentifier(m.word("count"))->toString(), "count");

    // Field and namespace identifiers are looked up by the object they refer to. Asking twice for
    // the same variable gives one identifier, which leads back to that variable.
    auto field = m.variable("size", m.type("int"));
    const auto fieldId = a.getFieldIdentifier(field.get());
    EXPECT_EQ(a.getFieldIdentifier(field.get()), fieldId);
    EXPECT_EQ(fieldId->getVariable(), field.get());
    auto util = ns("util", false);
    EXPECT_EQ(a.getNamespaceIdentifier(util.get()), a.getNamespaceIdentifier(util.get()));
    EXPECT_EQ(a.getNamespaceIdentifier(util.get())->getNamespace(), util.get());
}

TEST_F(CodeModelPool, NamespacesDefinitionsReplaceDeclarations)
{
    // One row adds two namespaces of the same name in the given order; kept is an index into the
    // added array below.
    struct Case {
        const char* name;
        bool firstDeclarationOnly;
        bool secondDeclarationOnly;
        int kept; // 0 the first, 1 the second
    };
    // Only a definition that follows a declaration takes the place of the earlier entry. In the
    // other three orders the first one stays, so a later declaration cannot hide a known
    // definition, and of two equals the earlier wins.
    const Case cases[] = {
        {"DefinitionAfterDeclaration", true, false, 1},
        {"DeclarationAfterDefinition", false, true, 0},
        {"TwoDeclarations", true, true, 0},
        {"TwoDefinitions", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = newFile();
        ObjectPoolC& pool = *file->getObjectPool();
        // findNamespace() only looks and returns null for an unknown name. getNamespace() would
        // create an entry here and spoil the row.
        EXPECT_EQ(pool.findNamespace(m.word("util")), nullptr);
        const Ref<NamespaceC> added[] = {ns("util", c.firstDeclarationOnly),
                                         ns("util", c.secondDeclarationOnly)};
        pool.addNamespace(added[0].get());
        pool.addNamespace(added[1].get());
        // Fatal on failure because entry 0 is read next. The size also shows that a replacement
        // takes over the old entry: in the first row the list holds the second object alone, not
        // both.
        ASSERT_EQ(pool.getNamespaces()->size(), 1);
        EXPECT_EQ(pool.getNamespaces()->get(0), added[c.kept].get());
        EXPECT_EQ(pool.findNamespace(m.word("util")), added[c.kept].get());
        // Once a namespace is known, getNamespace() returns that object and makes nothing, in
        // agreement with findNamespace().
        EXPECT_EQ(pool.getNamespace(m.word("util")), added[c.kept]);
    }

    auto file = newFile();
    ObjectPoolC& pool = *file->getObjectPool();
    // For an unknown name getNamespace() creates a namespace and marks it declaration-only, so
    // that a definition added later can replace it by the rule tested above. Asking again returns
    // the same object, which shows that the first call registered it.
    const Ref<NamespaceC> made = pool.getNamespace(m.word("std"));
    EXPECT_TRUE(made->isDeclarationOnly());
    EXPECT_EQ(made->getName(), "std");
    EXPECT_EQ(pool.getNamespace(m.word("std")), made);
}

TEST_F(CodeModelPool, RegistrationListsHoldEachOnce)
{
    auto file = newFile();
    ObjectPoolC& pool = *file->getObjectPool();
    // Both methods are made the same way and given no name, so the list can tell them apart only
    // as objects. The size goes 1, 1, 2: the repeated add changes nothing, the new object counts.
    auto run = m.made<MethodC>();
    pool.addMethod(run.get());
    pool.addMethod(run.get());
    pool.addMethod(m.made<MethodC>().get());
    EXPECT_EQ(pool.getMethods()->size(), 2);
    auto x = m.variable("x");
    pool.addField(x.get());
    pool.addField(x.get());
    EXPECT_EQ(pool.getFields()->size(), 1);

    auto named = make<TypeBase>("Widget", BasicType::Object, 4);
    pool.addDataType(named.get());
    pool.addDataType(named.get());
    // This type differs from Widget in its name alone, yet it must be left out because int is a
    // keyword. The size of 1 below therefore covers two rules at once: no duplicates and no
    // keyword types.
    auto keyword = make<TypeBase>("int", BasicType::Object, 4);
    pool.addDataType(keyword.get());
    ASSERT_TRUE(pool.getDataTypes());
    EXPECT_EQ(pool.getDataTypes()->size(), 1);
    // Adding a data type also makes its name findable as a namespace; for the rejected keyword
    // type no such entry may appear.
    EXPECT_NE(pool.findNamespace(m.word("Widget")), nullptr);
    EXPECT_EQ(pool.findNamespace(m.word("int")), nullptr);

    auto oldBlock = m.made<ClassC>();
    auto newBlock = m.made<InterfaceC>();
    auto call = m.name("later");
    // The returned entry is kept so that the test can watch it change: replaceUnresolvedBlock()
    // has to update the existing entry, not add another.
    const auto entry = pool.addUnresolved(call.get(), oldBlock.get());
    pool.addUnresolved(m.name("other").get(), newBlock.get());
    EXPECT_EQ(entry->getExpression(), call.get());
    EXPECT_EQ(entry->getHolder(), nullptr);
    // Every entry waiting on oldBlock moves to newBlock. The second entry names newBlock already,
    // so afterwards both point there and the count is still 2.
    pool.replaceUnresolvedBlock(oldBlock.get(), newBlock.get());
    EXPECT_EQ(entry->getBlock(), newBlock.get());
    EXPECT_EQ(pool.getUnresolved()->size(), 2);
}

// The texts of the file's objects after its pool, whose text is the runtime's default.
std::string renderFile(const ObjectFileC& file)
{
    std::string out;
    // Starts at 1 because child 0 is the pool, as NewFileHoldsItsPoolAsOnlyChild checks.
    for (int i = 1; i < file.getChildCount(); ++i)
        out += testing::renderTree(file.getChild(i));
    return out;
}

TEST_F(CodeModelPool, CodeFileLoadsBackWithItsPool)
{
    const auto file = testing::sampleObjectFile(m);
    const ObjectPoolC& saved = *file->getObjectPool();
    // Loading builds new objects, so from here on the two files can be compared only by text and
    // by counts, and tokens for lookups are taken from the loaded file's own dictionary.
    const auto loaded = ref_cast<ObjectFileC>(testing::saveAndLoad(file.get()));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(renderFile(*loaded), renderFile(*file));
    // Two texts that are both empty or both cut short would also be equal. These searches make
    // sure that the sample really renders a class with its bases and a template.
    EXPECT_NE(renderFile(*file).find("class Shape : Base - Drawable, Printable"), std::string::npos);
    EXPECT_NE(renderFile(*file).find("Pair template<T, U>"), std::string::npos);
    EXPECT_EQ(loaded->toString(), "shapes.cpp");

    ObjectPoolC* pool = loaded->getObjectPool();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(loaded->getChild(0), pool);
    EXPECT_EQ(pool->getParent(), loaded.get());
    ASSERT_TRUE(pool->getNamespaces());
    EXPECT_EQ(pool->getNamespaces()->size(), saved.getNamespaces()->size());
    EXPECT_EQ(pool->getMethods()->size(), 1);
    EXPECT_EQ(pool->getFields()->size(), 1);
    EXPECT_EQ(pool->getDataTypes(), nullptr); // not stored

    // The saved namespaces are found again, and asking for one makes no second.
    const Token shapesName = loaded->getDictionary()->getToken("shapes");
    // Finding the namespace by name shows that lookup works after loading, although the name map
    // itself is not saved.
    NamespaceC* shapes = pool->findNamespace(shapesName);
    ASSERT_NE(shapes, nullptr);
    // Checks identity: the pool's list has to point to the namespace in the loaded tree, at child
    // 3 of the file, and not to a second copy.
    EXPECT_EQ(shapes, loaded->getChild(3));
    EXPECT_EQ(pool->getNamespace(shapesName).get(), shapes);
    // The size is compared again because getNamespace() adds an entry when its lookup fails; an
    // unchanged count rules that out.
    EXPECT_EQ(pool->getNamespaces()->size(), saved.getNamespaces()->size());
    NamespaceC* std = pool->findNamespace(loaded->getDictionary()->getToken("std"));
    ASSERT_NE(std, nullptr);
    EXPECT_EQ(std->getParent(), loaded.get());

    // The nested class keeps its holder, and the unresolved call still points into the tree.
    auto* shape = dynamic_cast<ClassC*>(shapes->getChild(0));
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->getParent(), shapes);
    EXPECT_NE(shape->getField(loaded->getDictionary()->getToken("count")), nullptr);
    // Fatal on failure, since entry 0 is read and cast on the next line.
    ASSERT_EQ(pool->getUnresolved()->size(), 1);
    auto* unresolved = dynamic_cast<UnresolvedObjectC*>(pool->getUnresolved()->get(0));
    ASSERT_NE(unresolved, nullptr);
    EXPECT_EQ(unresolved->toString(), "compute()");
    // Compares pointers, so the entry's block must be the very method object inside the loaded
    // class. A separate copy of the method with equal text would fail.
    EXPECT_EQ(unresolved->getBlock(), shape->findMethod(loaded->getDictionary()->getToken("area")));
}

// Every class of the code model is registered once, in an order that puts each base first, so
// that any saved tree loads back; the pool and the file declare their own fields in order.
TEST_F(CodeModelPool, RegistersEveryClassOnItsBase)
{
    // The names stand in the order of registration, not sorted. A class that is added or moved has
    // to be entered at its matching place, and the count checked below changes with it.
    const std::vector<std::string_view> expected = {"StatementC",
                                                    "ExpressionC",
                                                    "UnknownExpressionC",
                                                    "BlockC",
                                                    "UnnamedBlockC",
                                                    "NamespaceC",
                                                    "EmptyStatementC",
                                                    "BlockStartC",
                                                    "BlockEndC",
                                                    "KeywordStatementC",
                                                    "BreakStatementC",
                                                    "BreakLabelStatementC",
                                                    "ContinueStatementC",
                                                    "ContinueLabelStatementC",
                                                    "ScopeStatementC",
                                                    "LabelStatementC",
                                                    "GotoStatementC",
                                                    "PackageStatementC",
                                                    "ImportStatementC",
                                                    "StatementsBlockC",
                                                    "StaticBlockC",
                                                    "ExternCBlockC",
                                                    "AsmBlockC",
                                                    "StatementAsm",
                                                    "MethodC",
                                                    "OperatorMethodC",
                                                    "TemplateMethodC",
                                                    "EnumC",
                                                    "ClassC",
                                                    "InterfaceC",
                                                    "StructC",
                                                    "UnionC",
                                                    "TemplateClassC",
                                                    "SynchronizedBlockC",
                                                    "UnknownAsm",
                                                    "VariableC",
                                                    "ParametersC",
                                                    "TemplateArgumentC",
                                                    "TemplateArgumentsC",
                                                    "ClassInterfaceC",
                                                    "InitStructC",
                                                    "FieldIdentifierC",
                                                    "MethodIdentifierC",
                                                    "NamespaceIdentifierC",
                                                    "IdentifierExpressionC",
                                                    "ArrayIdentifierC",
                                                    "GlobalIdentifierC",
                                                    "PointerIdentifierC",
                                                    "ThisIdentifierC",
                                                    "SuperIdentifierC",
                                                    "ConstantC",
                                                    "ConstantIntegerC",
                                                    "ConstantDoubleC",
                                                    "ConstantIdentifierC",
                                                    "ConstantKeywordC",
                                                    "CallExpressionC",
                                                    "IndirectCallC",
                                                    "ThisCallC",
                                                    "SuperCallC",
                                                    "GlobalCallC",
                                                    "MacroC",
                                                    "NamespaceCallC",
                                                    "DataTypeC",
                                                    "TypedefStatementC",
                                                    "VariableStatementC",
                                                    "VariableInitializerC",
                                                    "VariableConstructorC",
                                                    "VariableBitfieldC",
                                                    "ConstantExpressionC",
                                                    "ArrayElementC",
                                                    "ObjectIdentifierC",
                                                    "ClassExpressionC",
                                                    "UnaryExpressionC",
                                                    "OperatorExpressionC",
                                                    "PreUnaryExpressionC",
                                                    "PostUnaryExpressionC",
                                                    "DataTypeExpressionC",
                                                    "InstanceofC",
                                                    "CastExpressionC",
                                                    "SizeofExpressionC",
                                                    "BinaryExpressionC",
                                                    "ReferenceExpressionC",
                                                    "LogicalExpressionC",
                                                    "ArithmeticExpressionC",
                                                    "AssignmentExpressionC",
                                                    "QuestionExpressionC",
                                                    "ObjectCallC",
                                                    "UnknownKeywordExpressionC",
                                                    "NewExpressionC",
                                                    "NewObjectExpressionC",
                                                    "NewClassExpressionC",
                                                    "NewArrayExpressionC",
                                                    "KeywordExpressionStatementC",
                                                    "ReturnStatementC",
                                                    "DeleteStatementC",
                                                    "DeleteArrayStatementC",
                                                    "ThrowStatementC",
                                                    "FriendStatementC",
                                                    "ConditionalC",
                                                    "IfConditionalC",
                                                    "ElseConditionalC",
                                                    "ElseIfConditionalC",
                                                    "ForLoopC",
                                                    "WhileLoopC",
                                                    "DoLoopC",
                                                    "SwitchC",
                                                    "SwitchCaseC",
                                                    "DefaultCaseC",
                                                    "TryC",
                                                    "FinallyC",
                                                    "CatchC",
                                                    "UnresolvedObjectC",
                                                    "ObjectPoolC",
                                                    "ObjectFileC",
                                                    "PreprocessorC",
                                                    "UnknownPre",
                                                    "IncludePre",
                                                    "ObjectBlockPre",
                                                    "DefineBlockPre",
                                                    "BlockPre",
                                                    "DefinePre",
                                                    "ConditionalPre",
                                                    "IfPre",
                                                    "ElsePre",
                                                    "EndifPre",
                                                    "BlockIfPre"};
    ASSERT_EQ(expected.size(), 126u);
    // The registry may hold classes besides those listed here, so this set picks out the ones to
    // compare.
    const std::set<std::string_view> ours(expected.begin(), expected.end());
    std::map<std::string_view, std::size_t> position;
    std::vector<std::string_view> registered;
    const std::vector<ClassHelper*> classes = globalRuntime().getClasses();
    for (std::size_t i = 0; i < classes.size(); ++i) {
        const std::string_view name = classes[i]->getClassName().view();
        // Recorded for every registered class, before the filter, because a base may lie outside
        // the list. StatementC comes first in the list, so its base must be such a class.
        position[name] = i;
        if (ours.count(name))
            registered.push_back(name);
    }
    // Comparing the whole vectors catches a missing, repeated or misplaced name in one check.
    EXPECT_EQ(registered, expected);
    for (const std::string_view name : expected) {
        SCOPED_TRACE(name);
        const ClassHelper* c = globalRuntime().findClass(name);
        ASSERT_NE(c, nullptr);
        const String base = c->getBaseClassName();
        // Has to come before the comparison: operator[] on a map inserts 0 for an unknown key, so
        // a base that was never registered would seem to stand at position 0 and pass as earlier
        // than almost any class.
        ASSERT_TRUE(position.count(base.view()));
        EXPECT_LT(position[base.view()], position[name]);
        // Each listed class must be creatable from its name alone, with no arguments.
        EXPECT_TRUE(globalRuntime().createObject(name));
    }

    // The expected field names in order of declaration, twelve for the pool and one for the file.
    // A field that is added, dropped or moved must be changed here too.
    const std::pair<const char*, std::vector<const char*>> fieldLists[] = {
        {"ObjectPoolC",
         {"m_namespaces", "m_methods", "m_fields", "m_dataTypes", "m_identifiers", "m_nsMap", "m_constants",
          "m_constantsInt", "m_constantsDword", "m_expressions", "m_unresolved", "m_autoDataType"}},
        {"ObjectFileC", {"m_objectPool"}},
    };
    for (const auto& [name, fields] : fieldLists) {
        // Used without a null check because both names are in the list above, where a class that
        // is not found already ends the test.
        const ObjectFields& declared = globalRuntime().findClass(name)->getFields();
        // Fatal on failure, because the loop runs to the declared count and would read past the
        // end of the expected names if there were more declared fields.
        ASSERT_EQ(declared.getFieldCount(), static_cast<int>(fields.size()));
        for (int i = 0; i < declared.getFieldCount(); ++i)
            EXPECT_EQ(declared.getFieldName(i), fields[static_cast<std::size_t>(i)]);
    }
    const ObjectFields& pool = globalRuntime().findClass("ObjectPoolC")->getFields();
    // These four lists are what the pool saves, and the loading test above reads each of them
    // back.
    for (const char* stored : {"m_namespaces", "m_methods", "m_fields", "m_unresolved"})
        EXPECT_FALSE(pool.findField(stored)->isTransient()) << stored;
    // The name map is left out of the saved data, so lookup by name after loading has to be
    // recovered from the stored namespace list.
    EXPECT_TRUE(pool.findField("m_nsMap")->isTransient());
}

} // namespace
} // namespace olv::codemodel
