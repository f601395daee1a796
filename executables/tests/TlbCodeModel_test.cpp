// The code model of type libraries written byte by byte: the descriptor of every VARTYPE,
// classes pooled before their members (a coclass naming an interface defined later, a base of
// another library, a method taking its own interface), enumeration values from constants of
// every integer type, members without names, modules and odd kinds only in the record tree,
// aliases of themselves, and damaged copies through "parse".
#include "executables/ParserTlb.h"
#include "executables/TlbCodeModelBuilder.h"
#include "executables/TlbTypes.h"

#include "codemodel/Methods.h"
#include "platform/os/tests/TlbWriter.h"
#include "platform/runtime/RecordTypes.h"
#include "platform/runtime/RuntimeClasses.h"

#include <gtest/gtest.h>

#include <random>

namespace olv::executables {
namespace {

using namespace olv::os::tlbtest;
using codemodel::ClassC;
using codemodel::EnumC;
using codemodel::InterfaceC;
using codemodel::MethodC;
using codemodel::ObjectFileC;
using codemodel::TypedefStatementC;
using os::TKIND_ALIAS;
using os::TKIND_COCLASS;
using os::TKIND_ENUM;
using os::TKIND_INTERFACE;
using os::TKIND_MODULE;
using os::VAR_CONST;
using os::VAR_PERINSTANCE;

os::TypeDesc desc(std::uint16_t vt)
{
    os::TypeDesc d;
    d.vt = vt;
    return d;
}

std::vector<std::uint8_t> valueBytes(std::int64_t v, int size)
{
    std::vector<std::uint8_t> out;
    for (int i = 0; i < size; ++i)
        out.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) >> (8 * i)));
    return out;
}

// index 0 coclass Thing : IFoo (index 2); 1 module M; 2 interface IFoo : IDispatch of another
// library; 3 enum Values; 4 a type of kind 8; 5 alias SelfRef of itself; 6 and 7 aliases A and
// B of each other; 8 alias Handle of a pointer to Values.
struct Library {
    TlbWriter w;
    std::vector<std::uint8_t> bytes;
    static constexpr std::uint32_t kFoo = 200, kValues = 300, kSelfRef = 500, kA = 600, kB = 700;

    Library()
    {
        const auto dispatch = w.import();
        w.importedName(dispatch, "IDispatch");
        TlbWriter::Type thing{TKIND_COCLASS, w.name("Thing")};
        thing.dataType1 = w.ref(kFoo, 1, -1);
        thing.implTypes = 1;
        w.add(thing);

        TlbWriter::Type m{TKIND_MODULE, w.name("M")};
        m.funcs = {TlbWriter::func(base(os::VT_I4), 3, {{base(os::VT_I4), w.name("a"), 1}})};
        m.ids = {0x60000000};
        m.names = {w.name("F")};
        w.add(m);

        TlbWriter::Type foo{TKIND_INTERFACE, w.name("IFoo"), -1, static_cast<std::int32_t>(dispatch)};
        const auto self = w.typeDesc(os::VT_PTR, w.typeDesc(os::VT_USERDEFINED, kFoo));
        foo.funcs = {
            TlbWriter::func(base(os::VT_HRESULT), 1, {{self, w.name("me"), 1}}),
            TlbWriter::func(base(os::VT_HRESULT), 1, {}), // no names at all
            TlbWriter::func(base(os::VT_HRESULT), 1,
                            {{base(os::VT_BSTR), w.name("s"), 1}, {base(os::VT_BSTR), -1, 1}}),
            TlbWriter::func(base(os::VT_VOID), 1,
                            {{base(os::VT_FILETIME), w.name("t"), 1},
                             {base(os::VT_CLSID), w.name("c"), 1},
                             {base(40), w.name("x"), 1},
                             {base(73), w.name("y"), 1},
                             {w.typeDesc(os::VT_USERDEFINED, kValues), w.name("v"), 1},
                             {w.typeDesc(os::VT_USERDEFINED, kSelfRef), w.name("r"), 1}}),
        };
        foo.ids = {1, 2, 3, 4};
        foo.names = {w.name("Self"), -1, w.name("Two"), w.name("Kinds")};
        w.add(foo);

        TlbWriter::Type values{TKIND_ENUM, w.name("Values")};
        const std::int32_t inlineOne = static_cast<std::int32_t>(0x80000000u | (os::VT_I4 << 26) | 1);
        values.vars = {
            TlbWriter::var(base(os::VT_I4), VAR_CONST, inlineOne),
            TlbWriter::var(base(os::VT_I4), VAR_CONST, w.value(os::VT_I4, valueBytes(-1, 4))),
            TlbWriter::var(base(os::VT_UI1), VAR_CONST, w.value(os::VT_UI1, valueBytes(200, 1))),
            TlbWriter::var(base(os::VT_I8), VAR_CONST, w.value(os::VT_I8, valueBytes(1LL << 40, 8))),
            TlbWriter::var(base(os::VT_UINT), VAR_CONST, w.value(os::VT_UINT, valueBytes(7, 4))),
            TlbWriter::var(base(os::VT_I4), VAR_PERINSTANCE, 0),
            TlbWriter::var(base(os::VT_I4), VAR_CONST, inlineOne)};
        values.ids = {10, 11, 12, 13, 14, 15, 16};
        values.names = {w.name("One"),
                        w.name("Minus"),
                        w.name("Byte"),
                        w.name("Wide"),
                        w.name("Plain"),
                        w.name("Bare"),
                        -1};
        // The last constant has no name: skipped alone, so "Bare" before it stays.
        w.add(values);

        w.add({8, w.name("Odd")});
        w.add({TKIND_ALIAS, w.name("SelfRef"), -1, w.typeDesc(os::VT_USERDEFINED, kSelfRef)});
        w.add({TKIND_ALIAS, w.name("A"), -1, w.typeDesc(os::VT_USERDEFINED, kB)});
        w.add({TKIND_ALIAS, w.name("B"), -1, w.typeDesc(os::VT_USERDEFINED, kA)});
        w.add({TKIND_ALIAS, w.name("Handle"), -1,
               w.typeDesc(os::VT_PTR, w.typeDesc(os::VT_USERDEFINED, kValues))});
        bytes = w.bytes(w.name("Hand"));
    }
};

class TlbCodeModel : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerRuntimeClasses(); }

    static Ref<ObjectVector> parse(std::span<const std::uint8_t> bytes)
    {
        auto parser = make<ParserTlb>();
        parser->setPath("hand.tlb");
        return parser->parse(bytes);
    }
    static ObjectFileC* modelOf(const ObjectVector& root)
    {
        return root.size() > 0 ? asKindOf<ObjectFileC>(root.get(0)) : nullptr;
    }
    static std::string nameOf(Object* object)
    {
        if (auto* cls = asKindOf<ClassC>(object))
            return cls->getName().str();
        if (auto* alias = asKindOf<TypedefStatementC>(object))
            return alias->tokenToString(alias->getNameToken()).str();
        if (auto* statement = asKindOf<codemodel::StatementC>(object))
            return statement->getName().str();
        return "?";
    }
    // The file's listed objects by their names (the pool, first, is none of them).
    static std::vector<std::string> listed(const ObjectFileC& file)
    {
        std::vector<std::string> names;
        for (int i = 1; i < file.getChildCount(); ++i)
            names.push_back(nameOf(file.getChild(i)));
        return names;
    }
    template <class T>
    static T* child(const ObjectFileC& file, const std::string& name)
    {
        for (int i = 1; i < file.getChildCount(); ++i)
            if (auto* t = asKindOf<T>(file.getChild(i)); t && nameOf(t) == name)
                return t;
        return nullptr;
    }
    static std::string typeText(const TypeBase* type) { return type ? type->toString().str() : "(none)"; }
};

TEST_F(TlbCodeModel, TypesOfEveryVarType)
{
    TlbWriter w;
    w.add({TKIND_ALIAS, w.name("Owner"), -1, base(os::VT_I4)});
    auto lib = os::loadTypeLib(w.bytes(), "vt.tlb");
    auto owner = lib->getTypeInfo(0);
    TlbCodeModelBuilder builder;
    const struct {
        std::uint16_t vt;
        const char* text;
        const char* className;
    } cases[] = {
        {os::VT_I2, "short", "TypeBase"},
        {os::VT_I4, "int", "TypeBase"},
        {os::VT_R4, "float", "TypeBase"},
        {os::VT_R8, "double", "TypeBase"},
        {os::VT_CY, "Currency", "TypeCurrency"},
        {os::VT_DATE, "Date", "TypeBase"},
        {os::VT_BSTR, "String", "TypeBase"},
        {os::VT_DISPATCH, "IDispatch", "TypeIDispatch"},
        {os::VT_ERROR, "SCODE", "TypeSCODE"},
        {os::VT_BOOL, "boolean", "TypeBase"},
        {os::VT_VARIANT, "Variant", "TypeVariant"},
        {os::VT_UNKNOWN, "IUnknown", "TypeIUnknown"},
        {os::VT_DECIMAL, "Decimal", "TypeBase"},
        {os::VT_I1, "char", "TypeBase"},
        {os::VT_UI1, "byte", "TypeBase"},
        {os::VT_UI2, "word", "TypeBase"},
        {os::VT_UI4, "dword", "TypeBase"},
        {os::VT_I8, "long", "TypeBase"},
        {os::VT_UI8, "long", "TypeBase"},
        {os::VT_INT, "int", "TypeBase"},
        {os::VT_UINT, "dword", "TypeBase"},
        {os::VT_VOID, "void", "TypeBase"},
        {os::VT_HRESULT, "HRESULT", "TypeHRESULT"},
        {os::VT_SAFEARRAY, "SafeArray", "TypeSafeArray"},
        {os::VT_LPSTR, "String", "TypeBase"},
        {os::VT_LPWSTR, "String", "TypeBase"},
        {os::VT_RECORD, "Record", "TypeVarRecord"},
        {os::VT_FILETIME, "filetime", "TypeWinNTFiletime"},
        {65, "binary", "TypeBinary"},
        {66, "", "TypeInterface"},
        {os::VT_CLSID, "binary", "TypeBinary"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vt);
        const os::TypeDesc d = desc(c.vt);
        auto type = builder.convertType(d, *owner);
        ASSERT_TRUE(type);
        EXPECT_EQ(type->toString().str(), c.text);
        EXPECT_EQ(type->getClass()->getClassName().str(), c.className);
        // One descriptor per type within the library.
        EXPECT_EQ(builder.convertType(d, *owner).get(), type.get());
    }
    EXPECT_EQ(builder.convertType(desc(os::VT_BSTR), *owner), TypeBase::getBasicType("String"));
    for (std::uint16_t vt : {0, 1, 15, 32, 35, 37, 50, 63, 73, 0xFFF})
        EXPECT_FALSE(builder.convertType(desc(vt), *owner)) << vt;

    // Pointers are shared like the types they point at; placeholders of types that cannot be
    // opened are never shared.
    os::TypeDesc pointer = desc(os::VT_PTR);
    pointer.lptdesc = std::make_shared<os::TypeDesc>(desc(os::VT_I4));
    EXPECT_EQ(builder.convertType(pointer, *owner).get(), builder.convertType(pointer, *owner).get());
    EXPECT_EQ(typeText(builder.convertType(pointer, *owner).get()), "int*");
    os::TypeDesc missing = desc(os::VT_USERDEFINED);
    missing.hreftype = 0x7700;
    auto first = builder.convertType(missing, *owner), second = builder.convertType(missing, *owner);
    EXPECT_EQ(first->getClass()->getClassName().str(), "TypeUserDefined");
    EXPECT_EQ(first->toString().str(), "UserDefined");
    EXPECT_NE(first.get(), second.get());
    // A fixed array counts the first bound's elements.
    os::TypeDesc array = desc(os::VT_CARRAY);
    auto bounds = std::make_shared<os::ArrayDesc>();
    bounds->tdescElem.vt = os::VT_I2;
    bounds->rgbounds = {{2, 0}, {3, 0}};
    array.lpadesc = bounds;
    const Ref<TypeBase> arrayType = builder.convertType(array, *owner);
    auto* made = asKindOf<TypeArray>(arrayType.get());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->getCount(), 2);
    EXPECT_EQ(typeText(made->getElementType()), "short");
}

TEST_F(TlbCodeModel, ClassesInterfacesEnumsAndAliases)
{
    Library l;
    auto root = parse(l.bytes);
    ObjectFileC* file = modelOf(*root);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->getName().str(), "Hand");
    // No module, no kind 8; the interface named by the coclass before its own index is
    // listed once, at that index.
    EXPECT_EQ(listed(*file),
              (std::vector<std::string>{"Thing", "IFoo", "Values", "SelfRef", "A", "B", "Handle"}));

    auto* thing = child<ClassC>(*file, "Thing");
    ASSERT_TRUE(thing);
    EXPECT_EQ(thing->getInterfacesText().str(), "IFoo");

    // The base of another library is pooled for its name and never listed.
    auto* foo = child<InterfaceC>(*file, "IFoo");
    ASSERT_TRUE(foo);
    EXPECT_EQ(foo->getBaseClassName().str(), "IDispatch");
    EXPECT_TRUE(asKindOf<InterfaceC>(
        file->getObjectPool()->findNamespace(file->getDictionary()->getIdentifierToken("IDispatch"))));

    std::vector<MethodC*> methods;
    for (int i = 0; i < foo->getChildCount(); ++i)
        if (auto* m = asKindOf<MethodC>(foo->getChild(i)))
            methods.push_back(m);
    // The function without names is skipped alone.
    ASSERT_EQ(methods.size(), 3u);
    EXPECT_EQ(methods[0]->getName().str(), "Self");
    EXPECT_EQ(typeText(methods[0]->getReturnType()), "HRESULT");
    ASSERT_EQ(methods[0]->getParamCount(), 1);
    auto* self = asKindOf<TypePointer>(methods[0]->getParams()->get(0)->getType());
    ASSERT_TRUE(self);
    ASSERT_TRUE(asKindOf<TypeBinary>(self->getType()));
    EXPECT_EQ(self->getType()->toString().str(), "IFoo");

    MethodC* two = methods[1];
    EXPECT_EQ(two->getName().str(), "Two");
    ASSERT_EQ(two->getParamCount(), 2);
    EXPECT_EQ(two->getParams()->get(0)->getName().str(), "s");
    EXPECT_EQ(two->getParams()->get(1)->getName().str(), "arg2");
    EXPECT_EQ(two->getParams()->get(0)->getType(), two->getParams()->get(1)->getType());
    EXPECT_EQ(two->getParams()->get(0)->getType(), TypeBase::getBasicType("String").get());

    MethodC* kinds = methods[2];
    ASSERT_EQ(kinds->getParamCount(), 6);
    const char* const expected[] = {"filetime", "binary", "(none)", "(none)", "Values", "SelfRef"};
    for (int j = 0; j < 6; ++j)
        EXPECT_EQ(typeText(kinds->getParams()->get(j)->getType()), expected[j]) << j;
    EXPECT_TRUE(asKindOf<TypeWinNTFiletime>(kinds->getParams()->get(0)->getType()));
    EXPECT_EQ(typeText(kinds->getReturnType()), "void");

    // Values from constants of any integer type; none for a variable that is no constant.
    auto* values = child<EnumC>(*file, "Values");
    ASSERT_TRUE(values);
    const std::vector<std::pair<std::string, std::string>> constants = {
        {"One", "1"},   {"Minus", "-1"}, {"Byte", "200"}, {"Wide", "1099511627776"},
        {"Plain", "7"}, {"Bare", ""}};
    ASSERT_EQ(values->getValueCount(), static_cast<int>(constants.size()));
    for (int i = 0; i < values->getValueCount(); ++i) {
        EXPECT_EQ(values->tokenToString(values->getValueName(i)).str(), constants[i].first);
        Object* value = values->getValue(i);
        EXPECT_EQ(value ? value->toString().str() : "", constants[i].second) << constants[i].first;
    }

    // Aliases of themselves, directly or through each other, stop at the type on the path.
    EXPECT_EQ(typeText(child<TypedefStatementC>(*file, "SelfRef")->getDataType()), "Unresolved");
    EXPECT_EQ(typeText(child<TypedefStatementC>(*file, "A")->getDataType()), "B");
    EXPECT_EQ(typeText(child<TypedefStatementC>(*file, "B")->getDataType()), "Unresolved");
    EXPECT_EQ(typeText(child<TypedefStatementC>(*file, "Handle")->getDataType()), "Values*");

    // The record tree shows what the model leaves out.
    std::vector<std::string> kinds2;
    for (int i = 1; i < root->size(); ++i)
        if (auto* node = asKindOf<ObjectVector>(root->get(i)))
            kinds2.push_back(node->getName().str());
    EXPECT_EQ(kinds2, (std::vector<std::string>{"TlibAttr", "CoClass", "module", "interface", "enum", "max",
                                                "alias", "alias", "alias", "alias"}));
}

TEST_F(TlbCodeModel, LibraryWithoutTypes)
{
    TlbWriter w;
    auto root = parse(w.bytes(w.name("Empty")));
    ObjectFileC* file = modelOf(*root);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->getName().str(), "Empty");
    EXPECT_TRUE(listed(*file).empty());
    ASSERT_EQ(root->size(), 3); // the model, "Name" and "TlibAttr"
    EXPECT_EQ(asKindOf<ObjectVector>(root->get(2))->getName().str(), "TlibAttr");
}

// Every truncation and random byte changes of the hand-written library: an "Error" node or
// a partial tree, and a model of what could be read.
TEST_F(TlbCodeModel, DamagedCopiesGiveAnErrorOrAPartialModel)
{
    const Library l;
    for (std::size_t n = 0; n < l.bytes.size(); n += 3)
        EXPECT_GT(parse(std::span(l.bytes.data(), n))->size(), 0);
    std::mt19937 rng(114);
    for (int round = 0; round < 400; ++round) {
        auto damaged = l.bytes;
        for (int k = 0; k < 3; ++k)
            damaged[rng() % damaged.size()] = static_cast<std::uint8_t>(rng());
        EXPECT_GT(parse(damaged)->size(), 0);
    }
}

} // namespace
} // namespace olv::executables
