// The class-file reader on small class files built here: the pool's objects and groups, the
// class with its members and attributes, and the descriptors as types of the code model.
#include "javaclass/JavaModelClasses.h"
#include "javaclass/ObjectPropIndex.h"
#include "javaclass/tests/ClassFileReader.h"
#include "javaclass/tests/ClassFileTree.h"

#include "platform/runtime/ObjectStringLiteral.h"
#include "platform/runtime/RecordTypes.h"
#include "platform/runtime/SourceTypes.h"
#include "platform/runtime/Throwable.h"
#include "platform/runtime/Values.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace olv::javaclass {
namespace {

using codemodel::ClassC;
using codemodel::MethodC;
using codemodel::ObjectFileC;
using codemodel::VariableC;
using testing::Bytes;
using testing::ClassFileBytes;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::ReaderRun;

// Both suites build a class file in memory, parse it through a ReaderRun and look at the resulting
// objects, so no test depends on a file on disk.
class ClassFileReader : public ::testing::Test {
protected:
    // ClassFileDescriptors inherits this, so it runs once for each of the two suites and
    // registration has to bear being repeated in one process.
    static void SetUpTestSuite() { testing::registerReaderClasses(); }

    // A class demo/Sample extending java/lang/Object, the pool built by `fill` first.
    template <class Fill>
    static Bytes sample(Fill fill)
    {
        ClassFileBytes c;
        // Running `fill` before the class references gives its first entry pool index 1.
        // PoolEntriesBecomeObjectsGroupedByKind relies on that when it looks up indexes 1 and 2
        // directly.
        fill(c);
        c.setClass(0x21, c.classRef("demo/Sample"), c.classRef("java/lang/Object"));
        return c.build();
    }
    static Bytes sample()
    {
        return sample([](ClassFileBytes&) {});
    }

    // A missing group throws instead of returning null, so callers can use the reference at once
    // and the test fails with the group's name.
    static const ObjectVector& group(const ObjectFileC& file, const char* name)
    {
        auto* g = testing::childNamed<ObjectVector>(file, name);
        if (!g)
            throw std::runtime_error(std::string("no group ") + name);
        return *g;
    }
    // Gives the pool index of each entry in a group, in group order. Entries are dereferenced
    // without a null check, and a different class makes the reference cast throw, so use it on the
    // groups by kind and not on ConstantPool, which keeps empty slots.
    static std::vector<int> indexes(const ObjectVector& group)
    {
        std::vector<int> out;
        for (const Ref<Object>& o : group)
            out.push_back(dynamic_cast<ObjectPropIndex&>(*o).getIndex());
        return out;
    }
};

TEST_F(ClassFileReader, FileHoldsHeaderGroupsImportsAndClassInOrder)
{
    ReaderRun run(testing::sampleClass());
    Ref<ObjectFileC> file = run.parse();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->getName(), "Sample.class");
    std::vector<std::string> names;
    // Collects one label per child so that the order can be compared as a whole. A child of none
    // of these kinds adds no label, so the list below would not reveal it.
    for (int i = 0; i < file->getChildCount(); ++i) {
        Object* child = file->getChild(i);
        if (auto* v = dynamic_cast<ObjectVector*>(child))
            names.push_back(v->getName().str());
        else if (dynamic_cast<codemodel::ImportStatementC*>(child))
            names.push_back("import");
        else if (dynamic_cast<codemodel::PackageStatementC*>(child))
            names.push_back("package");
        else if (dynamic_cast<ClassC*>(child))
            names.push_back("class");
    }
    // The source's package line; Runnable, of java.lang, needs no import.
    EXPECT_THAT(names, ElementsAre("FileHeader", "ConstantPool", "Uft8", "Constants", "Methods", "Fields",
                                   "Classes", "package", "class"));
    EXPECT_THAT(testing::importsOf(*file), ::testing::IsEmpty());
    EXPECT_EQ(testing::valueOf(group(*file, "FileHeader"), "major_version"), 52);
    ClassC* cls = testing::classOf(*file);
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->getName(), "Sample");
    EXPECT_EQ(cls->getBaseClassName(), "Object");
    EXPECT_EQ(cls->getInterfacesText(), "Runnable");
    EXPECT_FALSE(cls->isDeclarationOnly());
    auto* package = dynamic_cast<codemodel::NamespaceC*>(cls->getParent());
    ASSERT_NE(package, nullptr);
    EXPECT_EQ(package->getName(), "demo");
    // The namespace above the class must be the very object that the file's object pool finds by
    // name, not an equal copy.
    EXPECT_EQ(file->getObjectPool()->findNamespace(package->getNameToken()), package);
}

TEST_F(ClassFileReader, PoolEntriesBecomeObjectsGroupedByKind)
{
    // The indexes are filled in by the lambda while the pool is being built, so they are valid
    // only after sample() has returned.
    int longIndex = 0, floatIndex = 0, bigIndex = 0, minusOne = 0, text = 0, dynamic = 0, handle = 0;
    const Bytes bytes = sample([&](ClassFileBytes& c) {
        longIndex = c.longConstant(7);
        floatIndex = c.floating(1.0f);
        // Tag 5 is a long, its eight bytes high word first: 1 * 2^32 + 0 = 4294967296. A reader
        // that kept just the low word would give 0. The 2 is the number of pool slots the entry
        // takes.
        bigIndex = c.raw({5, 0, 0, 0, 1, 0, 0, 0, 0}, 2);
        // Tag 3 is an int, and four 0xff bytes must come back signed, as -1 and not 4294967295.
        minusOne = c.raw({3, 0xff, 0xff, 0xff, 0xff});
        text = c.string("text");
        // Tag 15 is a method handle: a kind byte, then a two-byte pool index. No object is
        // expected for it, so its slot stays null like the second slot of a long.
        handle = c.raw({15, 6, 0, 1});
        // Tag 18 is an invokedynamic entry. Its name-and-type argument is added to the pool first,
        // so it sits at dynamic - 1, which the check of the Methods group uses.
        dynamic = c.pair(18, 0, c.nameAndType("apply", "(Ljava/util/List;I)Ljava/lang/Runnable;"));
    });
    ReaderRun run(bytes);
    Ref<ObjectFileC> file = run.parse();
    ASSERT_NE(file, nullptr);
    ParserCLASS& reader = run.reader();
    // Fatal on purpose, since the next lines use the literal indexes 1 and 2.
    ASSERT_EQ(longIndex, 1);
    EXPECT_EQ(dynamic_cast<Long&>(*reader.getConstant(1)).longValue(), 7);
    EXPECT_EQ(reader.getConstant(2), nullptr); // the long's second slot
    EXPECT_EQ(dynamic_cast<Float&>(*reader.getConstant(floatIndex)).floatValue(), 1.0f);
    EXPECT_EQ(dynamic_cast<Long&>(*reader.getConstant(bigIndex)).longValue(), 4294967296LL);
    EXPECT_EQ(dynamic_cast<Integer&>(*reader.getConstant(minusOne)).intValue(), -1);
    auto* literal = dynamic_cast<ObjectStringLiteral*>(reader.getConstant(text));
    ASSERT_NE(literal, nullptr);
    EXPECT_EQ(literal->getString(), "text");
    EXPECT_EQ(reader.getConstant(handle), nullptr);
    auto* site = dynamic_cast<MethodC*>(reader.getConstant(dynamic));
    ASSERT_NE(site, nullptr);
    // The call site becomes a method with the descriptor's parameters: a List and an int make two.
    EXPECT_EQ(site->getParamCount(), 2);
    EXPECT_EQ(reader.getConstant(0), nullptr);
    // Pool indexes start at 1, so size() is itself the last index and size() + 1 the first one
    // past the end. Both that and index 0 give null instead of an error.
    EXPECT_EQ(reader.getConstant(reader.getConstants()->size() + 1), nullptr);

    // One slot per index in ConstantPool, the empty ones included; the others only objects.
    const ObjectVector& pool = group(*file, "ConstantPool");
    ASSERT_EQ(pool.size(), reader.getConstants()->size());
    // The vector counts from 0 and the pool from 1, so element 1 is index 2, the empty second slot
    // of the long.
    EXPECT_EQ(pool.get(1), nullptr);
    const std::vector<int> constants = indexes(group(*file, "Constants"));
    // The string constant is listed here under its own index; the characters it refers to are a
    // separate entry in the Uft8 group.
    EXPECT_THAT(constants, ElementsAre(longIndex, floatIndex, bigIndex, minusOne, text));
    // Name-and-type entries with a method descriptor count as methods too, so the call site brings
    // two entries into this group.
    EXPECT_THAT(indexes(group(*file, "Methods")), ElementsAre(dynamic - 1, dynamic));
    EXPECT_TRUE(indexes(group(*file, "Fields")).empty());
    // The two classes are demo/Sample and java/lang/Object, which sample() adds after the lambda's
    // entries.
    EXPECT_EQ(indexes(group(*file, "Classes")).size(), 2u);
    for (int i : indexes(group(*file, "Uft8"))) {
        const Object& constant = *reader.getConstant(i);
        // typeid compares the exact class, where a dynamic_cast would also accept an object of a
        // derived class.
        EXPECT_EQ(typeid(constant), typeid(ObjectString)) << i;
    }
    EXPECT_EQ(dynamic_cast<ObjectPropIndex&>(*group(*file, "Constants").get(0)).toString(), "1    7");
    // An entry that isn't text yields its own index as text: "1" here, not the long's value 7.
    // classNameText does the same for an entry that isn't a class.
    EXPECT_EQ(reader.constantText(longIndex), "1");
    EXPECT_EQ(reader.classNameText(text), String::valueOf(text));
}

TEST_F(ClassFileReader, LongUtf8AndModifiedUtf8NamesAreReadWhole)
{
    // The length field is an unsigned 16-bit number. 40000 is above 32767, so reading it as signed
    // would give -25536.
    const std::string big(40000, 'x');
    int bigIndex = 0, accented = 0, nul = 0, astral = 0;
    const Bytes bytes = sample([&](ClassFileBytes& c) {
        bigIndex = c.utf8(big);
        accented = c.utf8("caf\xc3\xa9");
        // Modified UTF-8 writes the NUL character as C0 80. The literal is split because "\x80b"
        // would be read as one longer hex escape, b being a hex digit.
        nul = c.utf8("a\xc0\x80"
                     "b");
        astral = c.utf8("\xed\xa0\xbd\xed\xb8\x80"); // U+1F600 as two encoded surrogates
    });
    ReaderRun run(bytes);
    ASSERT_NE(run.parse(), nullptr);
    EXPECT_EQ(run.reader().constantText(bigIndex).length(), 40000);
    EXPECT_EQ(run.reader().constantText(accented), "caf\xc3\xa9");
    // The explicit length 3 keeps the part after the NUL, at which a plain C string would end.
    EXPECT_EQ(run.reader().constantText(nul).str(), std::string("a\0b", 3));
    // The surrogates D83D and DE00 must be joined into one character and come out as standard
    // four-byte UTF-8, not as two three-byte sequences.
    EXPECT_EQ(run.reader().constantText(astral), "\xf0\x9f\x98\x80");
}

TEST_F(ClassFileReader, PackagesAndBaseClasses)
{
    struct Case {
        const char* name;
        int super; // 0: none, else a class entry
        const char* simple;
        const char* package; // none: the default package
    };
    // The rows cover a class without package or base, a package of two parts that stays a single
    // namespace named "a/b", and java/lang/Object, which has no superclass.
    const Case cases[] = {
        {"Foo", 0, "Foo", nullptr},
        {"a/b/C", 1, "C", "a/b"},
        {"java/lang/Object", 0, "Object", "java/lang"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ClassFileBytes c;
        const int self = c.classRef(k.name);
        // A superclass index of 0 means none. Any non-zero value in the table stands for
        // java/lang/Object; it is not used as an index.
        c.setClass(0x21, self, k.super ? c.classRef("java/lang/Object") : 0);
        ReaderRun run(c.build());
        Ref<ObjectFileC> file = run.parse();
        ASSERT_NE(file, nullptr);
        ClassC* cls = testing::classOf(*file);
        ASSERT_NE(cls, nullptr);
        EXPECT_EQ(cls->getName(), k.simple);
        EXPECT_EQ(cls->getBaseClassName(), k.super ? "Object" : "");
        auto* package = dynamic_cast<codemodel::NamespaceC*>(cls->getParent());
        if (k.package) {
            ASSERT_NE(package, nullptr);
            EXPECT_EQ(package->getName(), k.package);
        } else {
            // Without a package there is no namespace in between, and the class hangs directly
            // from the file.
            EXPECT_EQ(cls->getParent(), file.get());
        }
    }
}

TEST_F(ClassFileReader, MethodOfAPoolReferenceIsTheClassMethod)
{
    int reference = 0;
    ClassFileBytes c;
    const int self = c.classRef("demo/Sample");
    // Two methods are named run, so the reference has to be matched by descriptor as well as by
    // name: "(I)V" must lead to the second method added, not to the third.
    reference = c.methodref(self, c.nameAndType("run", "(I)V"));
    const int init = c.methodref(self, c.nameAndType("<init>", "()V"));
    c.setClass(0x21, self, c.classRef("java/lang/Object"));
    c.addField(0x02, c.utf8("count"), c.utf8("I"));
    c.addMethod(0x01, c.utf8("<init>"), c.utf8("()V"));
    c.addMethod(0x21, c.utf8("run"), c.utf8("(I)V"));
    // 0x1a is 0x02 private, 0x08 static and 0x10 final.
    c.addMethod(0x1a, c.utf8("run"), c.utf8("()V"));
    ReaderRun run(c.build());
    Ref<ObjectFileC> file = run.parse();
    ASSERT_NE(file, nullptr);
    ClassC* cls = testing::classOf(*file);
    const std::vector<MethodC*> methods = testing::methodsOf(*cls);
    ASSERT_EQ(methods.size(), 3u);
    // These compare object identity: a reference in the pool and the method declared in the class
    // must be one MethodC, so that what is learned through either is seen through both.
    EXPECT_EQ(methods[0], run.reader().getConstant(init));
    EXPECT_EQ(methods[1], run.reader().getConstant(reference));
    EXPECT_TRUE(methods[0]->isConstructor());
    // A constructor belonging to a class takes the class's simple name. One made from a descriptor
    // alone has an empty name, as MethodDescriptors checks.
    EXPECT_EQ(methods[0]->getName(), "Sample");
    for (MethodC* m : methods) {
        EXPECT_FALSE(m->isDeclarationOnly()) << m->toString().str();
        EXPECT_EQ(m->getNamespace(), cls);
    }
    EXPECT_EQ(methods[1]->getScope(), codemodel::kScopePublic);
    EXPECT_TRUE(methods[1]->hasFlag(MethodC::kSynchronized));
    EXPECT_EQ(methods[2]->getScope(), codemodel::kScopePrivate);
    EXPECT_TRUE(methods[2]->hasStaticFlag());
    EXPECT_TRUE(methods[2]->hasFlag(MethodC::kFinal));
    ASSERT_NE(cls->getField(run.reader().getDictionary()->getIdentifierToken("count")), nullptr);
}

TEST_F(ClassFileReader, AccessFlagsOfFieldsAndMethods)
{
    // The scope is expected of both the field and the method built from the flags; methodFlags is
    // checked on the method alone.
    struct Case {
        unsigned flags;
        int scope;
        std::vector<std::uint32_t> methodFlags;
    };
    // Contradictory access bits are resolved in a fixed order: public wins over protected, and
    // protected over private. With no access bit the scope is kScopeNone.
    const Case cases[] = {
        {0x0000, codemodel::kScopeNone, {}},
        {0x0001 | 0x0004 | 0x0002, codemodel::kScopePublic, {}},
        {0x0004 | 0x0002, codemodel::kScopeProtected, {}},
        {0x0002 | 0x0008 | 0x0010, codemodel::kScopePrivate, {MethodC::kStatic, MethodC::kFinal}},
        {0x0020 | 0x0100 | 0x0400 | 0x0800,
         codemodel::kScopeNone,
         {MethodC::kSynchronized, MethodC::kNative, MethodC::kAbstract, MethodC::kStrict}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.flags);
        ClassFileBytes c;
        const int self = c.classRef("S");
        c.setClass(0x21, self, 0);
        // 0x0040 is volatile and 0x0080 transient. They are added to the field alone, because on a
        // method the same bits mean bridge and varargs.
        c.addField(k.flags | 0x0040 | 0x0080, c.utf8("f"), c.utf8("J"));
        c.addMethod(k.flags, c.utf8("m"), c.utf8("()V"));
        ReaderRun run(c.build());
        Ref<ObjectFileC> file = run.parse();
        ClassC* cls = testing::classOf(*file);
        VariableC* field = cls->getField(run.reader().getDictionary()->getIdentifierToken("f"));
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->getScope(), k.scope);
        EXPECT_EQ(field->hasStaticFlag(), (k.flags & 0x0008) != 0);
        EXPECT_EQ(field->isFinal(), (k.flags & 0x0010) != 0);
        EXPECT_TRUE(field->isVolatile());
        EXPECT_TRUE(field->isTransient());
        MethodC* method = testing::methodsOf(*cls).at(0);
        EXPECT_EQ(method->getScope(), k.scope);
        std::uint32_t expected = 0;
        for (std::uint32_t f : k.methodFlags)
            expected |= f;
        // Masking leaves out flags the model may set for its own purposes. Comparing the whole
        // masked value also catches a flag that should not be set: the private row must give
        // static and final and none of the other four.
        const std::uint32_t all = MethodC::kStatic | MethodC::kFinal | MethodC::kSynchronized |
                                  MethodC::kNative | MethodC::kAbstract | MethodC::kStrict;
        EXPECT_EQ(method->getFlags() & all, expected);
    }
}

TEST_F(ClassFileReader, AttributesOfFieldsMethodsAndClass)
{
    // Pool indexes of richClass().
    const int thrown = 5, foo = 9;
    // The two indexes above are positions in the pool that richClass() builds, so adding an entry
    // ahead of them there means changing them here.
    ReaderRun run(testing::richClass());
    Ref<ObjectFileC> file = run.parse();
    ASSERT_NE(file, nullptr);
    ClassC* cls = testing::classOf(*file);

    // The field's ConstantValue hangs from the class; the class's own attributes come last.
    std::vector<ObjectVector*> classAttributes;
    // Child order matters: the checks below take element 0 as the field's attributes and element 1
    // as the class's own.
    for (int k = 0; k < cls->getChildCount(); ++k)
        if (auto* v = dynamic_cast<ObjectVector*>(cls->getChild(k)))
            classAttributes.push_back(v);
    ASSERT_EQ(classAttributes.size(), 2u);
    EXPECT_EQ(classAttributes[0]->getName(), "Attributes");
    EXPECT_EQ(dynamic_cast<Integer&>(*classAttributes[0]->get(1)).intValue(), 42);
    const ObjectVector& own = *classAttributes[1];
    const ObjectVector& fooVector = testing::vectorOf(own, "Foo");
    EXPECT_EQ(testing::valueOf(fooVector, "attribute_name_index"), foo);
    EXPECT_EQ(testing::valueOf(fooVector, "attribute_length"), 3);
    // The class's own code is shown with its instructions; it is the body of no method.
    EXPECT_NE(testing::childOf(own, "Code"), nullptr);
    bool ownInstructions = false;
    for (const Ref<Object>& o : own)
        ownInstructions |= dynamic_cast<JavaAsmBlockC*>(o.get()) != nullptr;
    EXPECT_TRUE(ownInstructions);

    MethodC* method = testing::methodsOf(*cls).at(0);
    // Basic types are shared objects, so comparing pointers is enough.
    EXPECT_EQ(method->getReturnType(), TypeBase::getBasicType("int").get());
    auto* attributes = testing::childNamed<ObjectVector>(*method, "Attributes");
    ASSERT_NE(attributes, nullptr);
    const ObjectVector& codeVector = testing::vectorOf(*attributes, "Code");
    EXPECT_EQ(testing::valueOf(codeVector, "code_length"), 2);
    EXPECT_NE(testing::childOf(codeVector, "ByteCode"), nullptr);
    // This is the table of handlers inside the code. The exceptions the method declares are a
    // separate attribute, checked at the end of the test.
    const ObjectVector& table = testing::vectorOf(codeVector, "Exceptions");
    EXPECT_NE(testing::childOf(table, "Exception"), nullptr);
    EXPECT_NE(testing::childOf(table, "java/io/IOException"), nullptr);
    const ObjectVector& inner = testing::vectorOf(codeVector, "Attributes");
    const ObjectVector& lineVector = testing::vectorOf(inner, "LineNumberTable");
    EXPECT_EQ(testing::valueOf(lineVector, "line_number"), 7);
    // The locals' names and descriptors go to the enclosing vector, before the table itself.
    std::vector<std::string> strings;
    // Each local gives its name and then its descriptor: a of type I, then b of type J. Only exact
    // ObjectString objects are collected, so other nodes in the vector don't disturb the order
    // check.
    for (const Ref<Object>& o : inner)
        if (const Object& entry = *o; typeid(entry) == typeid(ObjectString))
            strings.push_back(o->toString().str());
        else if (testing::nodeName(o.get()) == "LocalVariableTable")
            strings.push_back("table");
    EXPECT_THAT(strings, ElementsAre("a", "I", "b", "J", "table"));
    JavaAsmBlockC* block = nullptr;
    // The instruction block is looked for beside the Code vector, in the method's own attributes,
    // not inside it.
    for (const Ref<Object>& o : *attributes)
        if (auto* asmBlock = dynamic_cast<JavaAsmBlockC*>(o.get()))
            block = asmBlock;
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->toString(), "Java asm");
    EXPECT_EQ(block->getChildCount(), 2);
    // Exceptions of the method: a link to the thrown class's object.
    bool thrownShown = false;
    // The link is recognised by identity: it must point at the object the pool holds at that
    // index, not at another class object of the same name.
    for (const Ref<Object>& o : *attributes)
        if (const auto* link = dynamic_cast<ObjectAggregate*>(o.get()))
            thrownShown |= link->getAggregate() == run.reader().getConstant(thrown);
    EXPECT_TRUE(thrownShown);
}

TEST_F(ClassFileReader, ModelNodesPrintTheirObjects)
{
    // An expression without an object prints "null" instead of failing.
    EXPECT_EQ(JavaExpressionC().toString(), "null");
    EXPECT_EQ(JavaExpressionC(make<Integer>(5)).toString(), "5");
    EXPECT_NE(globalRuntime().createObject("JavaAsmBlockC"), nullptr);
    EXPECT_NE(globalRuntime().createObject("JavaExpressionC"), nullptr);
}

TEST_F(ClassFileReader, NotAClassFileGivesNothing)
{
    // The inputs are an empty file, a magic number cut off after three bytes, and one of full
    // length whose last byte is BF instead of BE. Each must end in a null file, not in an
    // exception.
    for (const Bytes& bytes : {Bytes{}, Bytes{0xCA, 0xFE, 0xBA}, Bytes{0xCA, 0xFE, 0xBA, 0xBF, 0, 0, 0, 0}}) {
        ReaderRun run(bytes);
        EXPECT_EQ(run.parse(), nullptr);
    }
}

// --- descriptors ---------------------------------------------------------------------------

class ClassFileDescriptors : public ClassFileReader {
protected:
    // A failed ASSERT here keeps the test body from running, so the tests can use m_file without
    // checking it. The parse comes first because types made afterwards add their imports to this
    // file.
    void SetUp() override
    {
        m_file = m_run.parse();
        ASSERT_NE(m_file, nullptr);
    }

    // Describes a type together with the model class that represents it, so a test can tell apart
    // types that print alike. One array dimension is a TypeArray, so "[I" gives "int[]"; two or
    // more are a DataTypeC, so "[[I" gives "written int[][]". A null type, as for void, gives
    // "none".
    std::string typeText(const TypeBase* type)
    {
        if (!type)
            return "none";
        if (auto* array = dynamic_cast<const TypeArray*>(type))
            return typeText(array->getElementType()) + "[]";
        if (auto* written = dynamic_cast<const codemodel::DataTypeC*>(type))
            return "written " + written->toString().str();
        if (dynamic_cast<const TypeReference*>(type))
            return "class " + type->getName().str();
        return type->getName().str();
    }
    // Writes a method as name(parameters) return type, each parameter as its name followed by
    // typeText(). The constructor's name is put in by hand, since one made without a class has
    // none.
    std::string signature(const MethodC& method)
    {
        std::string out = method.isConstructor() ? "<init>" : method.getName().str();
        out += "(";
        for (int i = 0; i < method.getParamCount(); ++i) {
            const VariableC* p = method.getParams()->get(i);
            out += (i ? ", " : "") + p->getName().str() + " " + typeText(p->getType());
            EXPECT_EQ(p->getScope(), codemodel::kScopeParameter);
        }
        return out + ") " + typeText(method.getReturnType());
    }

    // Each test gets its own fixture, so imports gathered in one test can't show up in another.
    // Members are destroyed in reverse order, so m_file is released before the run that produced
    // it.
    ReaderRun m_run{ClassFileReader::sample()};
    Ref<ObjectFileC> m_file;
};

TEST_F(ClassFileDescriptors, FieldDescriptors)
{
    // V is accepted on its own and gives no type at all, while an array of V is an error, as
    // BadDescriptorsAreFormatErrors shows. Class names lose their package in the result.
    const std::pair<const char*, const char*> cases[] = {
        {"I", "int"},
        {"Z", "boolean"},
        {"[I", "int[]"},
        {"[[I", "written int[][]"},
        {"V", "none"},
        {"Ljava/lang/String;", "class String"},
        {"[Ljava/lang/String;", "class String[]"},
        {"[[Ljava/util/Map;", "written Map[][]"},
        {"[[[J", "written long[][][]"},
        {"LFoo;", "class Foo"},
        {"[[LFoo;", "written Foo[][]"},
    };
    for (const auto& [descriptor, expected] : cases)
        EXPECT_EQ(typeText(m_run.reader().makeFieldType(descriptor).get()), expected) << descriptor;
}

TEST_F(ClassFileDescriptors, ImportsOncePerClassNamed)
{
    ParserCLASS& reader = m_run.reader();
    for (const char* d :
         {"Ljava/lang/String;", "[Ljava/lang/String;", "[[Ljava/util/Map;", "LFoo;", "[[LBar;"})
        reader.makeFieldType(d);
    // Parameters are handled before the return type, so List is imported ahead of File. String was
    // already met above and adds nothing.
    reader.makeMethod("f", "(Ljava/util/List;Ljava/lang/String;)Ljava/io/File;");
    // One import per class, in the order met; none for the default package.
    EXPECT_THAT(testing::importsOf(*m_file),
                ElementsAre("java/lang/String", "java/util/Map", "java/util/List", "java/io/File"));
    // The same from the descriptors of a pool.
    ReaderRun fresh(ClassFileReader::sample([](ClassFileBytes& c) {
        c.nameAndType("a", "Ljava/lang/String;");
        c.nameAndType("b", "[Ljava/lang/String;");
        c.nameAndType("c", "[[Ljava/util/Map;");
        c.nameAndType("d", "LFoo;");
        c.nameAndType("e", "(Ljava/util/List;Ljava/lang/String;)Ljava/io/File;");
    }));
    // Unlike the direct calls above, parsing a file whose pool merely contains these descriptors
    // must add no import.
    Ref<ObjectFileC> file = fresh.parse();
    ASSERT_NE(file, nullptr);
    // A parse's imports are the decompiled source's: what its declarations and code use.
    EXPECT_THAT(testing::importsOf(*file), ::testing::IsEmpty());
    // The same type is one shared object.
    EXPECT_EQ(reader.makeFieldType("Ljava/lang/String;"), reader.makeFieldType("Ljava/lang/String;"));
    // Basic types come from the same shared set that TypeBase hands out, so they too can be
    // compared by pointer.
    EXPECT_EQ(reader.makeFieldType("I"), TypeBase::getBasicType("int"));
}

TEST_F(ClassFileDescriptors, MethodDescriptors)
{
    // Parameters are named param_1, param_2 and so on in order. In "(I[II)V" the bracket applies
    // just to the type after it, which gives int, int[] and int.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"m", "(I[II)V", "m(param_1 int, param_2 int[], param_3 int) none"},
        {"m", "(Ljava/lang/Object;J)Z", "m(param_1 class Object, param_2 long) boolean"},
        {"<init>", "()V", "<init>() none"},
        {"m", "([[Ljava/lang/String;D)[J", "m(param_1 written String[][], param_2 double) long[]"},
        {"m", "()LFoo;", "m() class Foo"},
    };
    for (const auto& [name, descriptor, expected] : cases) {
        const Ref<MethodC> method = m_run.reader().makeMethod(name, descriptor);
        EXPECT_EQ(signature(*method), expected) << descriptor;
    }
    const Ref<MethodC> constructor = m_run.reader().makeMethod("<init>", "()V");
    EXPECT_TRUE(constructor->isConstructor());
    EXPECT_TRUE(constructor->getNameToken().isEmpty());
}

TEST_F(ClassFileDescriptors, BadDescriptorsAreFormatErrors)
{
    // In order: nothing at all, a class name without its semicolon, an unknown letter, an array of
    // void, an array without element type, text after a complete type, an empty class name, and a
    // lower-case letter.
    const char* const fields[] = {"", "Ljava/lang/String", "Q", "[V", "[", "II", "L;", "i"};
    for (const char* d : fields) {
        try {
            m_run.reader().makeFieldType(d);
            // Reached only if no exception was thrown. An exception of another type isn't caught
            // here and fails the test as well.
            ADD_FAILURE() << d;
        } catch (const EFormat& e) {
            // The message must quote the whole descriptor, so for "II" it has to show "II" and not
            // just the leftover "I".
            EXPECT_THAT(e.getMessage().str(), HasSubstr("\"" + std::string(d) + "\"")) << d;
        }
    }
    // In order: a parameter list that isn't closed, a class name without its semicolon, a void
    // parameter, a missing return type, text after the return type, and an unknown letter.
    for (const char* d : {"(I", "(Ljava/lang/String)V", "(V)V", "(I)", "(I)VV", "(X)V"})
        EXPECT_THROW(m_run.reader().makeMethod("m", d), EFormat) << d;
}

} // namespace
} // namespace olv::javaclass
