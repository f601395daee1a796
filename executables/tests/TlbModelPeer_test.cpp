// "parse" of the widl-compiled IDL corpus: every interface, coclass, enumeration (with its
// values), alias and structure of the IDL is in the code model with its methods, parameter
// names and types, base and implemented interfaces; and each type genidl writes back from a
// DLL wrapping the library has, in the record tree and the model, its GUID and its counts of
// functions, variables and implemented types, and its members by name.
#include "executables/ParserTlb.h"
#include "executables/tests/PeTree.h"

#include "codemodel/Classes.h"
#include "codemodel/Methods.h"
#include "codemodel/ObjectPool.h"
#include "platform/os/tests/TypeLibCorpus.h"
#include "platform/runtime/ByteOrder.h"
#include "platform/runtime/ObjectByteArray.h"
#include "platform/runtime/RuntimeClasses.h"

#include <gmock/gmock.h>

#include <map>
#include <regex>
#include <sstream>

namespace olv::executables {
namespace {

using codemodel::ClassC;
using codemodel::EnumC;
using codemodel::InterfaceC;
using codemodel::MethodC;
using codemodel::ObjectFileC;
using codemodel::TypedefStatementC;

// The class branch also takes interfaces, since InterfaceC derives from ClassC. An object of none
// of the three kinds gets "?", so in a map keyed by this name several such objects would share one
// entry.
std::string nameOf(Object* object)
{
    if (auto* cls = asKindOf<ClassC>(object))
        return cls->getName().str();
    if (auto* e = asKindOf<EnumC>(object))
        return e->getName().str();
    if (auto* alias = asKindOf<TypedefStatementC>(object))
        return alias->tokenToString(alias->getNameToken()).str();
    return "?";
}

// A null type gives the text "(none)", so a missing type shows up as a readable mismatch instead
// of a dereference of null.
std::string typeText(const TypeBase* type)
{
    return type ? type->toString().str() : "(none)";
}

std::vector<MethodC*> methodsOf(const ClassC& cls)
{
    std::vector<MethodC*> methods;
    // Children that are not methods are passed over and the order of the rest is kept, so the
    // tests can index the result by the order in which the methods stand in the class.
    for (int i = 0; i < cls.getChildCount(); ++i)
        if (auto* m = asKindOf<MethodC>(cls.getChild(i)))
            methods.push_back(m);
    return methods;
}

// "name type" of each parameter.
std::vector<std::string> paramsOf(const MethodC& method)
{
    std::vector<std::string> params;
    for (int j = 0; j < method.getParamCount(); ++j) {
        const auto* p = method.getParams()->get(j);
        // The text is the name, one space, then the type, for example "pp int**".
        params.push_back(p->getName().str() + " " + typeText(p->getType()));
    }
    return params;
}

std::vector<std::string> fieldsOf(const ClassC& cls)
{
    std::vector<std::string> fields;
    // A class without a field list gives an empty vector, which compares equal to a type with no
    // variables. Each entry starts with the field's name and a space, and the genidl test cuts it
    // there to get the name back.
    if (const ObjectFields* list = cls.getFieldList())
        for (int i = 0; i < list->getFieldCount(); ++i)
            fields.push_back(list->getField(i)->getName().str() + " " +
                             typeText(list->getField(i)->getType()));
    return fields;
}

std::vector<std::string> interfacesOf(const ClassC& cls)
{
    std::vector<std::string> names;
    // A class without an interface list gives an empty vector. The order of the list is kept, and
    // the tests compare it.
    if (const auto* list = cls.getInterfaces())
        for (const auto& entry : *list)
            names.push_back(asKindOf<codemodel::ClassInterfaceC>(entry.get())->getName().str());
    return names;
}

// The parsed corpus, shared by the tests. The root reference keeps the tree in being, while the
// file and the map hold plain pointers into it, so they may be used only as long as the root is
// held.
struct Parsed {
    Ref<ObjectVector> root;
    ObjectFileC* file = nullptr;
    std::map<std::string, Object*> objects;
};

const Parsed& parsed()
{
    // The lambda runs once, on the first call, and its result is never deleted, so the pointers
    // handed out stay valid until the process ends. The runtime classes must be registered before
    // the parser builds its objects.
    static Parsed* p = [] {
        registerRuntimeClasses();
        auto* made = new Parsed;
        auto parser = make<ParserTlb>();
        parser->setPath(os::tlbtest::corpus().tlb);
        made->root = parser->parse();
        // The code model is child 0 of the root. If it is of another kind, the file stays null and
        // the map empty, and the first test stops at its opening assertion.
        made->file = asKindOf<ObjectFileC>(made->root->get(0));
        if (made->file)
            for (int i = 1; i < made->file->getChildCount(); ++i)
                made->objects[nameOf(made->file->getChild(i))] = made->file->getChild(i);
        return made;
    }();
    return *p;
}

// Finds a model object by name and casts it to the wanted kind. A missing name and a wrong kind
// both record a failure and return null. ADD_FAILURE lets the test go on, so it takes an
// ASSERT_TRUE on the result to stop before it is used.
template <class T>
T* object(const std::string& name)
{
    auto it = parsed().objects.find(name);
    T* found = it == parsed().objects.end() ? nullptr : asKindOf<T>(it->second);
    if (!found)
        ADD_FAILURE() << "no " << T::s_className << " " << name;
    return found;
}

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// Checks the model against values written out by hand, so it needs no other tool's reading of the
// library. The test after next compares the same corpus with genidl's text.
TEST(TlbModelPeer, EveryTypeOfTheIdlWithItsMembers)
{
    ASSERT_TRUE(parsed().file);
    EXPECT_EQ(parsed().file->getName().str(), "Corpus");
    // The map hands its names out sorted. The unordered matcher spares the expected list that
    // order, yet still fails on a missing or an additional name.
    std::vector<std::string> names;
    for (const auto& [name, object] : parsed().objects)
        names.push_back(name);
    // The module is in the record tree alone.
    EXPECT_THAT(names, UnorderedElementsAre("Colors", "Pt", "Un", "Handle", "IBase", "IDual", "DEvents",
                                            "Thing", "IUnknown", "IDispatch"));

    auto* colors = object<EnumC>("Colors");
    ASSERT_TRUE(colors);
    std::vector<std::string> constants;
    // Each constant becomes "name = value", with "none" where the model has no value. The four
    // values cover zero, a negative number, 2147483647 as the top of a signed 32-bit integer, and
    // 67108864, which is 2 to the power 26.
    for (int i = 0; i < colors->getValueCount(); ++i)
        constants.push_back(colors->tokenToString(colors->getValueName(i)).str() + " = " +
                            (colors->getValue(i) ? colors->getValue(i)->toString().str() : "none"));
    EXPECT_THAT(constants, ElementsAre("Zero = 0", "Minus = -1", "Most = 2147483647", "Big = 67108864"));

    auto* pt = object<ClassC>("Pt");
    ASSERT_TRUE(pt);
    // A structure is a plain ClassC in the model. The negative check matters because the lookup
    // above would accept an interface just as well.
    EXPECT_FALSE(asKindOf<InterfaceC>(pt));
    EXPECT_THAT(fieldsOf(*pt), ElementsAre("x int", "y int", "grid short[2]"));
    EXPECT_THAT(fieldsOf(*object<ClassC>("Un")), ElementsAre("l int", "d double"));
    // The alias is resolved to the model's own type name: genidl writes "long" for a type that the
    // model shows as "int".
    EXPECT_EQ(typeText(object<TypedefStatementC>("Handle")->getDataType()), "int");

    auto* ibase = object<InterfaceC>("IBase");
    ASSERT_TRUE(ibase);
    EXPECT_EQ(ibase->getBaseClassName().str(), "IUnknown");
    auto methods = methodsOf(*ibase);
    // The size check is fatal because the lines below index the vector, and an index past its end
    // is undefined.
    ASSERT_EQ(methods.size(), 2u);
    EXPECT_EQ(methods[0]->getName().str(), "Types");
    EXPECT_EQ(typeText(methods[0]->getReturnType()), "HRESULT");
    // Fifteen parameters, each with a type of its own place in the IDL, checked in order. Some
    // types fall together in the model: both "e" and "g" come out as "int", both "f" and "h" as
    // "dword".
    EXPECT_THAT(paramsOf(*methods[0]),
                ElementsAre("a char", "b byte", "c short", "d word", "e int", "f dword", "g int", "h dword",
                            "i long", "j float", "k double", "l String", "m Variant", "n IUnknown",
                            "o IDispatch"));
    EXPECT_EQ(methods[1]->getName().str(), "Ptrs");
    // The parameter "pt" shares its entry of the name table with the structure "Pt".
    EXPECT_THAT(paramsOf(*methods[1]), ElementsAre("pp int**", "sa SafeArray", "Pt Pt*", "h Handle"));

    auto* dual = object<InterfaceC>("IDual");
    ASSERT_TRUE(dual);
    EXPECT_EQ(dual->getBaseClassName().str(), "IDispatch");
    methods = methodsOf(*dual);
    // The property counts as two methods, its get at index 0 and its put at index 1, and the
    // method with five parameters follows at index 2.
    ASSERT_EQ(methods.size(), 3u);
    EXPECT_EQ(methods[0]->getName().str(), "Value");
    // Each of the property's get and put has its own parameters: widl keeps no name for the
    // put's, which is not borrowed from the get.
    EXPECT_THAT(paramsOf(*methods[0]), ElementsAre("v int*"));
    // A parameter without a name is called "arg" and its position counted from one, so the put's
    // single parameter is "arg1".
    EXPECT_THAT(paramsOf(*methods[1]), ElementsAre("arg1 int"));
    EXPECT_THAT(paramsOf(*methods[2]), ElementsAre("a Variant*", "b int", "c int", "d int", "s String"));

    // A plain dispinterface names the IDispatch of the automation library, by its GUID.
    auto* events = object<InterfaceC>("DEvents");
    ASSERT_TRUE(events);
    EXPECT_EQ(events->getBaseClassName().str(), "IDispatch");
    methods = methodsOf(*events);
    ASSERT_EQ(methods.size(), 1u);
    EXPECT_EQ(methods[0]->getName().str(), "Fired");
    EXPECT_EQ(typeText(methods[0]->getReturnType()), "void");
    // The dispinterface's property is a field of the model class and not a get or put method,
    // which is why the method count above is one.
    EXPECT_THAT(fieldsOf(*events), ElementsAre("Count int"));

    auto* thing = object<ClassC>("Thing");
    ASSERT_TRUE(thing);
    // The matcher is ordered, so the coclass must list its interfaces in exactly this sequence,
    // the dispinterface between the two others.
    EXPECT_THAT(interfacesOf(*thing), ElementsAre("IDual", "DEvents", "IBase"));
    EXPECT_EQ(object<InterfaceC>("IDispatch")->getBaseClassName().str(), "IUnknown");
    // The three methods of IUnknown are QueryInterface, AddRef and Release.
    EXPECT_EQ(methodsOf(*object<InterfaceC>("IUnknown")).size(), 3u);
}

// A library whose bases come from other libraries and whose properties come in both orders:
// the model's interfaces take the automation library's names for its types and the file and
// GUID of another library's; the record tree shows the same, with the library and GUID, and
// each of a property's get and put its own parameters.
TEST(TlbModelPeer, ImportedBasesAndPropertiesInBothOrders)
{
    // This test parses a library of its own and does not go through parsed(), so it registers the
    // runtime classes itself and does not depend on another test having run first.
    registerRuntimeClasses();
    auto parser = make<ParserTlb>();
    parser->setPath(os::tlbtest::importing().tlb);
    Ref<ObjectVector> root = parser->parse();
    auto* file = asKindOf<ObjectFileC>(root->get(0));
    ASSERT_TRUE(file);
    // The map borrows its pointers from the tree that the local root holds, and both live to the
    // end of the test.
    std::map<std::string, Object*> objects;
    for (int i = 1; i < file->getChildCount(); ++i)
        objects[nameOf(file->getChild(i))] = file->getChild(i);
    auto interface = [&](const char* name) {
        return asKindOf<InterfaceC>(objects[name]);
    };
    // A type of another library is named by that library's file, a colon and the GUID in braces.
    // The same text serves below as a base, as an implemented interface's origin in the record
    // tree and, with "*" behind it, as a parameter type.
    const std::string other = "other.tlb:{BBBBBBBB-2222-3333-4444-555555555556}";
    // The first element spells out the pair type because the list takes its element type from it;
    // the bare braces after it are converted to that type.
    for (const auto& [name, base] : {std::pair<std::string, std::string>{"IShape", "IDispatch"},
                                     {"IPlain", "IUnknown"},
                                     {"IDerived", other}}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(interface(name.c_str()));
        EXPECT_EQ(interface(name.c_str())->getBaseClassName().str(), base);
    }
    // The expected lists show both orders: Width has its put first and then its get, Height its
    // get first and then its put. A name carried over from one accessor to the other would replace
    // an "arg1" here.
    std::vector<std::vector<std::string>> shape;
    for (MethodC* m : methodsOf(*interface("IShape")))
        shape.push_back(paramsOf(*m));
    // widl names a get's value after its property and keeps no name for a put's.
    EXPECT_EQ(shape, (std::vector<std::vector<std::string>>{
                         {"arg1 int"}, {"Width int*"}, {"Height int*"}, {"arg1 int"}}));
    const std::vector<MethodC*> more = methodsOf(*interface("IDerived"));
    ASSERT_EQ(more.size(), 1u);
    EXPECT_THAT(paramsOf(*more[0]), ElementsAre("much int", "with " + other + "*"));
    EXPECT_THAT(interfacesOf(*asKindOf<ClassC>(objects["Shape"])), ElementsAre("IShape", "IDerived"));

    // The record tree: IDerived's base, a type of another library.
    ObjectVector* derived = nullptr;
    // A node at the top of the record tree is named after the kind of its type, so the type's own
    // name has to be looked up in the node's "Name" field.
    for (const auto& child : *root)
        if (auto* node = asKindOf<ObjectVector>(child.get());
            node && node->getName().str() == "interface" && testing::field(node, "Name") == "IDerived")
            derived = node;
    ASSERT_TRUE(derived);
    VectorObject& base = testing::vectorChild(testing::vectorChild(*derived, "Interfaces"), "interface");
    EXPECT_EQ(testing::field(&base, "Name"), other);
    EXPECT_EQ(testing::field(&base, "Library"), "other.tlb");
    EXPECT_EQ(testing::field(&base, "GUID"), "{BBBBBBBB-2222-3333-4444-555555555556}");
}

// A type as genidl writes it: its kind, GUID, base, and member names in order.
struct GenidlType {
    // The GUID is the 36 characters without braces, and stays empty where none was read for the
    // type.
    std::string kind, guid, base;                    // an alias's base is its type
    std::vector<std::vector<std::string>> functions; // the name, then the parameters' names
    std::vector<std::string> variables;              // fields, properties, constants
    std::vector<std::string> implemented;
};

// Reads the IDL line by line with three pieces of state: the type whose body is open, the function
// whose parameters are being listed, and the last GUID seen, which waits for its type. Outside a
// body only aliases and type headers count; inside one, each line is sorted by the open function
// and the kind of the type. The result is keyed by type name.
std::map<std::string, GenidlType> readGenidl(const std::string& idl)
{
    std::map<std::string, GenidlType> types;
    std::istringstream in(idl);
    // The pattern must fit the whole line, so a declaration ending in a semicolon is no header.
    // "interface IBase : IUnknown" gives the kind in group 1, the name in group 2 and the base in
    // group 4; group 3 is the optional part with its colon.
    const std::regex header(
        R"(^\s*(interface|dispinterface|coclass|enum|struct|union|module)\s+(\w+)(\s*:\s*(\w+))?\s*$)");
    // Only an alias of one word for another fits: "typedef long Handle;" gives "long" and
    // "Handle".
    const std::regex alias(R"(^\s*typedef\s+(\w+)\s+(\w+);\s*$)");
    const std::regex uuid(R"(uuid\(([0-9A-Fa-f-]{36})\))");
    const std::regex function(R"(__stdcall\s+(\w+)\s*\()");
    // A parameter line starts with its attributes in brackets. The type is skipped lazily so that
    // the group takes the whole last word: "[in] long much," gives "much", where a greedy skip
    // would leave just "h". An empty pair of brackets, a default value and a comma may follow the
    // name.
    const std::regex parameter(R"(^\s*\[[^\]]*\]\s*.*?(\w+)(\[\])?(\s*=.*)?,?\s*$)");
    std::string line, guid;
    GenidlType* current = nullptr;
    std::vector<std::string>* openFunction = nullptr;
    std::smatch m;
    while (std::getline(in, line)) {
        if (std::regex_search(line, m, uuid))
            guid = m[1];
        if (!current) {
            if (std::regex_match(line, m, alias)) {
                // The GUID is left empty on purpose of the comparison below, which then skips it;
                // the aliased type goes into the base.
                types[m[2]] = {"typedef", "", m[1], {}, {}, {}};
            } else if (std::regex_match(line, m, header)) {
                // The match results point into the line, so the three texts are copied before the
                // next getline overwrites it. A header without a base gives an empty string.
                const std::string kind = m[1], name = m[2], base = m[4];
                // The header opens a body only if the next line has the brace. That line is
                // consumed in either case.
                if (std::getline(in, line) && line.find('{') != std::string::npos) {
                    current = &types[name];
                    current->kind = kind;
                    current->base = base;
                    current->guid = guid;
                }
            }
            // A closing "];" or "};" outside a body drops the waiting GUID, so that it does not
            // pass to a later type.
            if (line.find("];") != std::string::npos || line.find("};") != std::string::npos)
                guid.clear();
            continue;
        }
        // A closing brace ends the type only while no parameter list is open.
        if (line.find("};") != std::string::npos && !openFunction) {
            current = nullptr;
            guid.clear();
        } else if (std::regex_search(line, m, function)) {
            current->functions.push_back({m[1]});
            // The pointer refers to the last element of a vector that can move its elements when
            // it grows. The vector grows only in the line above, and the pointer is set anew right
            // after it. A function closed on its own line has no parameter lines to wait for, so
            // the pointer becomes null.
            openFunction = line.find(");") == std::string::npos ? &current->functions.back() : nullptr;
        } else if (openFunction) {
            // The line with ");" ends the list and adds no parameter. Lines before it that do not
            // fit the parameter pattern are passed over.
            if (line.find(");") != std::string::npos)
                openFunction = nullptr;
            else if (std::regex_match(line, m, parameter))
                openFunction->push_back(m[1]);
        } else if (current->kind == "coclass" && line.find(';') != std::string::npos) {
            // The name is the second word, cut at the semicolon: "interface IDual;" gives "IDual".
            std::istringstream words(line);
            std::string kind, name;
            words >> kind >> name;
            current->implemented.push_back(name.substr(0, name.find(';')));
        } else if (current->kind == "enum" && line.find('=') != std::string::npos) {
            // The constant's name is the text up to the first blank, so "Zero = 0," gives "Zero".
            std::istringstream words(line);
            std::string name;
            words >> name;
            current->variables.push_back(name);
        } else if (line.find(';') != std::string::npos && line[line.find_first_not_of(' ')] != '[') {
            // The declaration is cut at the first semicolon or bracket, and the name is what
            // follows the last space: "short grid[2];" becomes "short grid" and then "grid".
            const std::string decl = line.substr(0, line.find_first_of(";["));
            current->variables.push_back(decl.substr(decl.find_last_of(' ') + 1));
        }
    }
    return types;
}

// The method's name and its parameters' names, a parameter the library keeps no name for as
// genidl writes it ("argNoK" where the model says "argK").
std::vector<std::string> functionNames(const MethodC& method)
{
    std::vector<std::string> names = {method.getName().str()};
    for (int j = 0; j < method.getParamCount(); ++j) {
        const std::string name = method.getParams()->get(j)->getName().str();
        // The number must match the position: at index 0 "arg1" becomes "argNo1", while a
        // parameter called "arg2" there keeps its name.
        names.push_back(name == "arg" + std::to_string(j + 1) ? "argNo" + std::to_string(j + 1) : name);
    }
    return names;
}

// Compares three readings of one corpus: genidl's text, the record tree and the code model. Every
// type that genidl writes must have a tree node with the same GUID and counts, and all but the
// module must also agree with the model by member names and order.
TEST(TlbModelPeer, RecordTreeAndModelAgreeWithGenidl)
{
    const auto types = readGenidl(os::tlbtest::genidl(os::tlbtest::corpus()));
    // What genidl writes is read whole: types, parameters, constants, implemented types.
    ASSERT_EQ(types.size(), 11u);
    ASSERT_EQ(types.at("IBase").functions.size(), 2u);
    // Sixteen entries: the method's name and its fifteen parameters.
    EXPECT_EQ(types.at("IBase").functions[0].size(), 16u);
    EXPECT_EQ(types.at("Colors").variables.size(), 4u);
    EXPECT_EQ(types.at("Thing").implemented.size(), 3u);
    // Indexes the tree's type nodes by name. The code-model file is no ObjectVector node and the
    // library's attributes are no type, so both are left out.
    std::map<std::string, ObjectVector*> nodes;
    for (const auto& child : *parsed().root)
        if (auto* node = asKindOf<ObjectVector>(child.get()); node && node->getName().str() != "TlibAttr")
            nodes[testing::field(node, "Name")] = node;
    for (const auto& [name, type] : types) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(nodes.count(name));
        ObjectVector* node = nodes[name];
        auto* attr = asKindOf<ObjectVector>(testing::child(*node, "TypeAttr"));
        ASSERT_TRUE(attr);
        // The GUID is compared only where genidl wrote one.
        if (!type.guid.empty()) {
            auto* guid = asKindOf<ObjectBinaryVector>(testing::child(*attr, "guid"));
            ASSERT_TRUE(guid);
            // Fatal, because the loads and the copy below read all sixteen bytes.
            ASSERT_EQ(guid->getLength(), 16u);
            const std::uint8_t* b = guid->getBytes().data();
            // The first three fields are stored little-endian, so the bytes 04 03 02 01 give
            // 0x01020304; the last eight bytes are taken in the order they stand.
            Guid read;
            read.data1 = loadLE32(b);
            read.data2 = loadLE16(b + 4);
            read.data3 = loadLE16(b + 6);
            std::copy(b + 8, b + 16, read.data4.begin());
            EXPECT_EQ(read, Guid::parse(type.guid));
        }
        // A node without the list counts as zero, which is what genidl's reading gives for a type
        // with no such members.
        auto countOf = [&](const char* list) {
            auto* found = asKindOf<ObjectVector>(testing::child(*node, list));
            return found ? found->size() : 0;
        };
        EXPECT_EQ(countOf("Functions"), static_cast<int>(type.functions.size()));
        EXPECT_EQ(countOf("Variables"), static_cast<int>(type.variables.size()));
        if (type.kind == "coclass") {
            // The list can hold entries other than types, so just its ObjectVector children are
            // counted; each comparison adds one or zero.
            auto* impls = asKindOf<ObjectVector>(testing::child(*node, "Interfaces"));
            ASSERT_TRUE(impls);
            int count = 0;
            for (const auto& c : *impls)
                count += asKindOf<ObjectVector>(c.get()) != nullptr;
            EXPECT_EQ(count, static_cast<int>(type.implemented.size()));
        }
        // The model has no module, so for it the checks end with the tree's GUID and counts.
        if (type.kind == "module")
            continue;
        if (type.kind == "typedef") {
            auto* alias = asKindOf<TypedefStatementC>(parsed().objects.at(name));
            ASSERT_TRUE(alias);
            // genidl writes "long" where the model says "int"; other type names must be the same
            // in both.
            EXPECT_EQ(typeText(alias->getDataType()), type.base == "long" ? "int" : type.base);
            continue;
        }

        auto it = parsed().objects.find(name);
        ASSERT_NE(it, parsed().objects.end());
        if (type.kind == "enum") {
            auto* e = asKindOf<EnumC>(it->second);
            ASSERT_TRUE(e);
            std::vector<std::string> constants;
            for (int i = 0; i < e->getValueCount(); ++i)
                constants.push_back(e->tokenToString(e->getValueName(i)).str());
            EXPECT_EQ(constants, type.variables);
            continue;
        }
        auto* cls = asKindOf<ClassC>(it->second);
        ASSERT_TRUE(cls);
        // Both kinds of interface must be InterfaceC in the model, and a structure, union or
        // coclass must not be.
        EXPECT_EQ(asKindOf<InterfaceC>(cls) != nullptr,
                  type.kind == "interface" || type.kind == "dispinterface");
        std::vector<std::vector<std::string>> functions;
        std::vector<std::string> variables;
        for (MethodC* m : methodsOf(*cls))
            functions.push_back(functionNames(*m));
        // Cuts "name type" at its first space: "grid short[2]" gives "grid".
        for (const std::string& f : fieldsOf(*cls))
            variables.push_back(f.substr(0, f.find(' ')));
        EXPECT_EQ(functions, type.functions);
        EXPECT_EQ(variables, type.variables);
        // For a type that is no coclass genidl's list is empty, so this also checks that the model
        // gives it no implemented interfaces.
        EXPECT_EQ(interfacesOf(*cls), type.implemented);
        // genidl writes no base for a plain dispinterface, whose base is the automation
        // library's IDispatch.
        EXPECT_EQ(cls->getBaseClassName().str(),
                  type.base.empty() && type.kind == "dispinterface" ? "IDispatch" : type.base);
    }
}

} // namespace
} // namespace olv::executables
