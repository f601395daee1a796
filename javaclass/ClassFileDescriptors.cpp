// Field and method descriptors of class files as types of the code model: basic types for the
// primitive letters, a class reference named by the simple name (the class imported once), a
// runtime array for one dimension and a written data type for more.
#include "javaclass/ClassFileRecords.h"
#include "javaclass/ParserCLASS.h"

#include "codemodel/Methods.h"
#include "codemodel/ObjectPool.h"
#include "codemodel/SimpleStatements.h"
#include "platform/runtime/RecordTypes.h"
#include "platform/runtime/SourceTypes.h"
#include "platform/runtime/Throwable.h"

namespace olv::javaclass {

using codemodel::MethodC;
using codemodel::VariableC;

namespace {

// The most dimensions a descriptor may have.
constexpr int kMaxDimensions = 255;
constexpr const char* kPrimitiveNames[] = {"int",  "boolean", "short", "char",
                                           "byte", "long",    "float", "double"};

bool isPrimitive(std::string_view name)
{
    for (const char* primitive : kPrimitiveNames)
        if (name == primitive)
            return true;
    return false;
}

[[noreturn]] void badDescriptor(std::string_view descriptor, const char* why)
{
    throw EFormat(String::format("descriptor \"%.*s\": %s",
                                 static_cast<int>(std::min<std::size_t>(descriptor.size(), 200)),
                                 descriptor.data(), why));
}

// One field type at `at` of the descriptor: its dimensions and its name (a class name with
// its slashes, or a primitive's keyword); `at` moves past it.
struct FieldType {
    int dimensions = 0;
    std::string_view name;
};

FieldType scanFieldType(std::string_view descriptor, std::size_t& at, bool voidAllowed)
{
    FieldType type;
    while (at < descriptor.size() && descriptor[at] == '[') {
        if (++type.dimensions > kMaxDimensions)
            badDescriptor(descriptor, "more than 255 dimensions");
        ++at;
    }
    if (at >= descriptor.size())
        badDescriptor(descriptor, "a type is missing");
    const char letter = descriptor[at];
    if (letter == 'L') {
        const std::size_t semicolon = descriptor.find(';', at);
        if (semicolon == std::string_view::npos)
            badDescriptor(descriptor, "a class name without ';'");
        type.name = descriptor.substr(at + 1, semicolon - at - 1);
        if (type.name.empty())
            badDescriptor(descriptor, "an empty class name");
        at = semicolon + 1;
        return type;
    }
    const String name = descriptorTypeName(letter);
    if (name.isEmpty() || letter < 'A' || letter > 'Z' || letter == 'L' ||
        (letter == 'V' && (type.dimensions > 0 || !voidAllowed)))
        badDescriptor(descriptor, "an unknown type letter");
    // The names are literals of the letter table: a view of our own copy would dangle.
    for (const char* primitive : kPrimitiveNames)
        if (name.view() == primitive)
            type.name = primitive;
    if (letter == 'V')
        type.name = "void";
    ++at;
    return type;
}

std::string_view simpleName(std::string_view className)
{
    const std::size_t slash = className.rfind('/');
    return slash == std::string_view::npos || slash == 0 ? className : className.substr(slash + 1);
}

bool hasPackage(std::string_view className)
{
    const std::size_t slash = className.rfind('/');
    return slash != std::string_view::npos && slash > 0;
}

} // namespace

Ref<TypeBase> ParserCLASS::makeFieldType(std::string_view descriptor)
{
    std::size_t at = 0;
    // A lone V is the return type of a method: no type.
    const FieldType type = scanFieldType(descriptor, at, true);
    if (at != descriptor.size())
        badDescriptor(descriptor, "text after the type");
    const Ref<TypeBase> made = makeType(type.name, type.dimensions);
    // A written data type is not shared: its equality ignores the dimensions.
    if (!made || asKindOf<codemodel::DataTypeC>(made.get()))
        return made;
    return ref_cast<TypeBase>(DataObject::getUnique(made.get()));
}

Ref<TypeBase> ParserCLASS::makeType(std::string_view name, int dimensions)
{
    if (dimensions <= 0)
        return makeBaseType(name);
    if (dimensions == 1) {
        Ref<TypeBase> element = makeBaseType(name);
        if (!element)
            throw EFormat(String::format("array of %.*s", static_cast<int>(name.size()), name.data()));
        return make<TypeArray>(std::move(element), 0);
    }
    auto written = make<codemodel::DataTypeC>();
    written->setType(m_dictionary.get());
    if (isPrimitive(name)) {
        written->setTypeToken(m_dictionary->getToken(name));
    } else {
        if (hasPackage(name))
            addImport(name);
        written->setTypeToken(tokenOf(simpleName(name)));
    }
    written->addArrayDimensions(dimensions);
    return written;
}

Ref<TypeBase> ParserCLASS::makeBaseType(std::string_view name)
{
    if (name == "void")
        return nullptr;
    if (isPrimitive(name))
        return TypeBase::getBasicType(name);
    if (hasPackage(name))
        addImport(name);
    return make<TypeReference>(String(simpleName(name)));
}

void ParserCLASS::addImport(std::string_view className)
{
    const String name(className);
    if (m_imports->containsKey(name))
        return;
    auto import = make<codemodel::ImportStatementC>();
    import->setDictionary(m_dictionary.get());
    import->setNameToken(tokenOf(className));
    m_imports->put(name, import);
    if (m_file)
        m_file->addChild(import.get());
}

Ref<VariableC> ParserCLASS::newVariable(String name, Ref<TypeBase> type)
{
    auto variable = make<VariableC>();
    variable->setName(std::move(name));
    variable->setType(std::move(type));
    return variable;
}

Ref<MethodC> ParserCLASS::makeMethod(std::string_view name, std::string_view descriptor)
{
    auto method = make<MethodC>();
    method->setDictionary(m_dictionary.get());
    if (name == "<init>")
        method->setConstructor(true);
    else
        method->setNameToken(tokenOf(name));
    if (descriptor.empty() || descriptor[0] != '(') {
        method->setReturnType(makeFieldType(descriptor).get());
        return method;
    }
    const std::size_t close = descriptor.find(')');
    if (close == std::string_view::npos)
        badDescriptor(descriptor, "a parameter list without ')'");
    std::size_t at = 1;
    while (at < close) {
        const FieldType type = scanFieldType(descriptor.substr(0, close), at, false);
        const Ref<TypeBase> made = makeType(type.name, type.dimensions);
        Ref<TypeBase> shared = made;
        if (made && !asKindOf<codemodel::DataTypeC>(made.get()))
            shared = ref_cast<TypeBase>(DataObject::getUnique(made.get()));
        m_nameBuffer.setLength(0);
        m_nameBuffer.append("param_").append(method->getParamCount() + 1);
        auto param = newVariable(m_nameBuffer.toString(), shared);
        method->addParam(param.get());
    }
    method->setReturnType(makeFieldType(descriptor.substr(close + 1)).get());
    return method;
}

} // namespace olv::javaclass
