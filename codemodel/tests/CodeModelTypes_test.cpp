/*
 * Checks the data types, typedefs and variable statements of the code model, from single nodes up
 * to a whole sample file. The fixture keeps a C++ and a Java builder, each with its own
 * dictionary, which lets tests show where the dictionary decides equality or text. Rendering is
 * checked row by row on freshly built nodes; further tests cover queries and limits, equality and
 * hashing, and how setParent carries parents and the dictionary down. The last two render a full
 * sample model, once across a save and load and once with the Java builder.
 */
#include "codemodel/tests/SampleModel.h"
#include "codemodel/tests/SavedTree.h"

#include "platform/runtime/Throwable.h"

#include <gtest/gtest.h>

#include <functional>

namespace olv::codemodel {
namespace {

using testing::ModelBuilder;

class CodeModelTypes : public ::testing::Test {
protected:
    void SetUp() override { testing::registerAll(); }
    ModelBuilder cpp = testing::cppModel();
    ModelBuilder java = testing::javaModel();
};

TEST_F(CodeModelTypes, DataTypesRenderAsWritten)
{
    struct Case {
        const char* name;
        std::function<Ref<DataTypeC>()> build;
        const char* text;
    };
    const Case cases[] = {
        {"Plain", [&] { return cpp.type("int"); }, "int"},
        {"PointerToPointer", [&] { return cpp.type(cpp.word("char"), 2); }, "char**"},
        {"PointerReference", [&] { return cpp.type(cpp.word("char"), 2, true); }, "char**&"},
        {"Reference", [&] { return cpp.type(cpp.word("String"), 0, true); }, "String&"},
        {"MultiWord",
         [&] {
             return cpp.type(cpp.group({"unsigned", "long"}));
         },
         "unsigned long"},
        {"SizeThenOpen",
         [&] {
             auto t = cpp.type("int");
             t->addArray(cpp.word("10"));
             // addArray adds a dimension with its size and addArrayDimensions(1) adds an open one
             // after it, so the order of the calls is the order of the brackets: "[10][]".
             t->addArrayDimensions(1);
             return t;
         },
         "int[10][]"},
        {"OpenThenSize",
         [&] {
             auto t = cpp.type("int");
             // The bracket operator token in place of a size means an open dimension, which lets
             // it stand before a sized one.
             t->addArray(Token(parsing::kOpBrackets, Token::kOperator));
             t->addArray(cpp.word("N"));
             return t;
         },
         "int[][N]"},
        {"NoDictionary",
         [&] {
             // The token is set but no dictionary is there to turn it into text, so the result is
             // empty instead of a failure.
             auto t = make<DataTypeC>();
             t->setTypeToken(cpp.word("int"));
             return t;
         },
         ""},
        {"Empty", [&] { return cpp.type(Token(), 1); }, "*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.build()->toString(), c.text);
    }
}

TEST_F(CodeModelTypes, DataTypeQueries)
{
    EXPECT_TRUE(cpp.type("int")->isBuiltInType());
    EXPECT_FALSE(cpp.type("String")->isBuiltInType());
    EXPECT_TRUE(cpp.type(cpp.group({"unsigned", "long"}))->isBuiltInType());
    // One word that is not built in is enough to make the whole group fail, even after "unsigned".
    EXPECT_FALSE(cpp.type(cpp.group({"unsigned", "Word"}))->isBuiltInType());
    EXPECT_FALSE(cpp.type(Token())->isBuiltInType());

    EXPECT_TRUE(cpp.type("void")->isVoid());
    // void counts as void only on its own; one pointer level or, as below, array dimensions make
    // it something else.
    EXPECT_FALSE(cpp.type(cpp.word("void"), 1)->isVoid());
    auto voids = cpp.type("void");
    voids->addArrayDimensions(2);
    EXPECT_FALSE(voids->isVoid());
    EXPECT_EQ(voids->getArrayCount(), 2);
    EXPECT_EQ(cpp.type("int")->getArrayCount(), 0);

    auto t = cpp.type("int");
    // 63 is the highest level accepted. 64 and -1 throw and leave the stored level alone, so it is
    // still 63 afterwards.
    t->setPointer(63);
    EXPECT_EQ(t->getPointer(), 63);
    EXPECT_THROW(t->setPointer(64), IllegalArgumentException);
    EXPECT_THROW(t->setPointer(-1), IllegalArgumentException);
    EXPECT_EQ(t->getPointer(), 63);
    EXPECT_FALSE(t->isReference());
    EXPECT_EQ(t->getBasicKind(), static_cast<BasicType>(DataTypeC::kTypeCode));
    // Adding a dimension needs the dictionary first, while setTypeToken works without one.
    EXPECT_THROW(make<DataTypeC>()->addArray(cpp.word("1")), IllegalStateException);
}

TEST_F(CodeModelTypes, DataTypesCompareThroughTheirDictionary)
{
    // Array dimensions do not take part in equality, so int equals int[4]; pointer level and
    // reference do, and each alone breaks it.
    auto sized = cpp.type("int");
    sized->addArray(cpp.word("4"));
    EXPECT_TRUE(cpp.type("int")->equals(sized.get()));
    EXPECT_FALSE(cpp.type("int")->equals(cpp.type(cpp.word("int"), 1).get()));
    EXPECT_FALSE(cpp.type("int")->equals(cpp.type(cpp.word("int"), 0, true).get()));
    // Same word, other dictionary: the two types differ, as does the runtime's basic int from the
    // model's.
    EXPECT_FALSE(cpp.type("int")->equals(java.type("int").get()));
    EXPECT_FALSE(cpp.type("int")->equals(TypeBase::getBasicType("int").get()));

    auto a = cpp.type(cpp.group({"unsigned", "long"}));
    auto b = cpp.type(cpp.group({"unsigned", "long"}));
    // The two group() calls give different tokens though the words match. equals must therefore
    // look at the words, and hashCode must agree with it, so that getUnique can return one shared
    // object for both.
    ASSERT_NE(a->getTypeToken(), b->getTypeToken());
    EXPECT_TRUE(a->equals(b.get()));
    EXPECT_EQ(a->hashCode(), b->hashCode());
    EXPECT_EQ(DataObject::getUnique(a.get()).get(), DataObject::getUnique(b.get()).get());
}

TEST_F(CodeModelTypes, TypedefsAndVariableStatementsRender)
{
    const auto var = [&](const char* type, const char* name) {
        return cpp.variable(name, cpp.type(type));
    };
    struct Case {
        const char* name;
        std::function<Ref<StatementC>()> build;
        const char* text;
    };
    const Case cases[] = {
        {"Typedef",
         [&] {
             auto t = cpp.made<TypedefStatementC>();
             t->setNameToken(cpp.word("DWORD"));
             t->setDataType(cpp.type(cpp.group({"unsigned", "long"})).get());
             return Ref<StatementC>(t);
         },
         "typedef DWORD : unsigned long"},
        {"TypedefNameOnly",
         [&] {
             auto t = cpp.made<TypedefStatementC>();
             // Without a data type the " : " part is left out.
             t->setNameToken(cpp.word("Handle"));
             return Ref<StatementC>(t);
         },
         "typedef Handle"},
        {"TypedefFunction",
         [&] {
             auto t = cpp.made<TypedefStatementC>();
             t->setNameToken(cpp.word("Callback"));
             t->setDataType(cpp.type("int").get());
             // The parameter text is stored as one string token, parentheses included, and is
             // written behind the word "function" after the return type.
             t->setParamsToken(cpp.d->getStringToken("(int, char*)"));
             return Ref<StatementC>(t);
         },
         "typedef Callback : int function(int, char*)"},
        {"TypedefEmpty", [&] { return Ref<StatementC>(cpp.made<TypedefStatementC>()); }, "typedef "},
        {"Variable",
         [&] {
             auto s = cpp.made<VariableStatementC>();
             s->setVariable(var("int", "x").get());
             return Ref<StatementC>(s);
         },
         "int x"},
        {"VariableNone", [&] { return Ref<StatementC>(cpp.made<VariableStatementC>()); }, ""},
        {"Initializer",
         [&] {
             auto s = cpp.made<VariableInitializerC>();
             s->setVariable(var("int", "x").get());
             s->setExpression(cpp.identifier("y").get());
             return Ref<StatementC>(s);
         },
         "int x = y"},
        {"InitializerWithoutValue",
         [&] {
             auto s = cpp.made<VariableInitializerC>();
             s->setVariable(var("int", "x").get());
             return Ref<StatementC>(s);
         },
         "int x"},
        {"Constructor",
         [&] {
             auto s = cpp.made<VariableConstructorC>();
             s->setVariable(var("Point", "p").get());
             s->addParam(cpp.identifier("a").get());
             s->addParam(cpp.identifier("b").get());
             return Ref<StatementC>(s);
         },
         "Point p(a, b)"},
        {"ConstructorWithoutArguments",
         [&] {
             // The parentheses stay even without arguments, which tells this form from a plain
             // "Point p".
             auto s = cpp.made<VariableConstructorC>();
             s->setVariable(var("Point", "p").get());
             return Ref<StatementC>(s);
         },
         "Point p()"},
        {"Bitfield",
         [&] {
             auto s = cpp.made<VariableBitfieldC>();
             s->setVariable(var("int", "b").get());
             // The width is an expression node, not a number, so it can also be an identifier, as
             // the parent test uses.
             auto three = make<ConstantIntegerC>();
             three->setValue(3);
             s->setWidth(three.get());
             return Ref<StatementC>(s);
         },
         "int b : 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Ref<StatementC> s = c.build();
        EXPECT_EQ(s->toString(), c.text);
        // The statement's own name is empty even where it declares one: DWORD and x belong to the
        // token or variable inside.
        EXPECT_EQ(s->getName(), "");
    }
}

TEST_F(CodeModelTypes, SetParentReachesValuesAndTypes)
{
    auto block = make<StatementsBlockC>();
    auto init = cpp.made<VariableInitializerC>();
    auto type = make<DataTypeC>();
    type->setTypeToken(cpp.word("int"));
    init->setVariable(cpp.variable("x", type).get());
    auto value = cpp.identifier("y");
    init->setExpression(value.get());
    auto ctor = cpp.made<VariableConstructorC>();
    auto arg = cpp.identifier("a");
    ctor->addParam(arg.get());
    auto bits = cpp.made<VariableBitfieldC>();
    auto width = cpp.identifier("W");
    bits->setWidth(width.get());
    auto typedefs = cpp.made<TypedefStatementC>();
    auto named = make<DataTypeC>();
    named->setTypeToken(cpp.word("long"));
    typedefs->setDataType(named.get());
    for (ObjectTokenized* s :
         std::initializer_list<ObjectTokenized*>{init.get(), ctor.get(), bits.get(), typedefs.get()})
        block->addChild(s);
    // One call at the root has to reach nodes held by setters: values get their statement as
    // parent, and types get the dictionary.
    block->setParent(nullptr, cpp.d.get());

    EXPECT_EQ(value->getParent(), init.get());
    EXPECT_EQ(arg->getParent(), ctor.get());
    EXPECT_EQ(width->getParent(), bits.get());
    EXPECT_EQ(type->getDictionary(), cpp.d.get());
    EXPECT_EQ(named->getDictionary(), cpp.d.get());
    EXPECT_EQ(init->toString(), "int x = y");

    // A namespace's variables are given the dictionary too.
    auto ns = cpp.made<NamespaceC>();
    auto member = make<DataTypeC>();
    member->setTypeToken(cpp.word("char"));
    ns->addChild(cpp.variable("c", member).get());
    // The Java dictionary is passed to a namespace built with the C++ one, so the check shows that
    // the argument is what travels down.
    ns->setParent(nullptr, java.d.get());
    EXPECT_EQ(member->getDictionary(), java.d.get());
}

// Everything saved through the runtime's archive renders the same after loading, the bit
// field's width, the keyword constant and the variables' types included, and is freed.
TEST_F(CodeModelTypes, ModelLoadsBackWithTheSameTexts)
{
    // Weak references outlive the block below without keeping its objects alive, so they can tell
    // afterwards whether the loaded tree was freed.
    Weak<ObjectFileBlock> loadedFile;
    Weak<NamespaceC> loadedNamespace;
    {
        const auto file = testing::sampleFile(cpp);
        const std::string before = testing::renderTree(file.get());
        EXPECT_NE(before.find("int[10][] table = f(Util::count, Util, m[i][::j], -5, 2.0E23, true)"),
                  std::string::npos)
            << before;
        EXPECT_NE(before.find("unsigned flags : 3"), std::string::npos);
        EXPECT_NE(before.find("char**& name"), std::string::npos);
        EXPECT_NE(before.find("Util ::g(this->x, super->y, &p, \"s\")"), std::string::npos);
        EXPECT_NE(before.find("Point point(a, (*fp)(-5))"), std::string::npos) << before;

        const auto loaded = testing::saveAndLoad(file.get(), "model");
        EXPECT_EQ(testing::renderTree(loaded.get()), before);
        loadedFile = loaded.get();
        loadedNamespace = asKindOf<NamespaceC>(loaded->getChild(0));
        ASSERT_NE(loadedNamespace.get(), nullptr);
        const VariableC* count = findVariable(*loadedNamespace.get(), "count");
        ASSERT_NE(count, nullptr);
        // The variable points back to the loaded namespace, not to the one that was saved.
        EXPECT_EQ(count->getNamespace(), loadedNamespace.get());
        EXPECT_EQ(count->getModifiersText(), "static final");
        const auto* base = asKindOf<ClassInterfaceC>(loadedNamespace->getChild(3));
        ASSERT_NE(base, nullptr);
        EXPECT_EQ(base->getFlags(), 0x0A);
    }
    // Both trees are gone here. Back links that owned their targets, such as the one from variable
    // to namespace, would form a cycle and keep these alive.
    EXPECT_EQ(loadedFile.get(), nullptr);
    EXPECT_EQ(loadedNamespace.get(), nullptr);
}

TEST_F(CodeModelTypes, JavaModelUsesTheDot)
{
    // The same sample with a Java dictionary: member access changes from "->" to ".", while "::"
    // and "&" stay as in C++.
    const std::string text = testing::renderTree(testing::sampleFile(java).get());
    EXPECT_NE(text.find("Util ::g(this.x, super.y, &p, \"s\")"), std::string::npos) << text;
}

} // namespace
} // namespace olv::codemodel
