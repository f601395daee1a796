#include "codemodel/FormaterCpp.h"

#include "codemodel/Calls.h"
#include "codemodel/Classes.h"
#include "codemodel/Conditionals.h"
#include "codemodel/DataTypes.h"
#include "codemodel/PreprocessorStatements.h"

#include "parsing/CodeKeywordTables.h"

#include "platform/runtime/ObjectProps.h"
#include "platform/runtime/RecordTypes.h"
#include "platform/runtime/SourceTypes.h"

#include <memory>
#include <unordered_map>

namespace olv::codemodel {

using namespace parsing;

namespace {

String basicTypeName(const char* name)
{
    const Ref<TypeBase> type = TypeBase::getBasicType(name);
    return type ? type->getName() : String(name);
}

std::vector<Ref<Object>> objectsOf(const ObjectBlock* block)
{
    if (!block || !block->getObjects())
        return {};
    return block->getObjects()->items();
}

bool isJavaOrigin(const ObjectTokenized* object)
{
    return object && FormaterCpp::isJavaDictionary(object->getDictionary());
}

// The array suffixes of a written type, "[]" or "[n]" each.
String arraySuffixes(const DataTypeC* type)
{
    String text;
    const TokenDictionary* dictionary = type->getDictionary();
    const Token arrays = type->getArrays();
    if (arrays.isEmpty() || !dictionary)
        return text;
    std::vector<Token> tokens{arrays};
    if (arrays.isGroup() && dictionary->getGroupType(arrays) == 0) {
        const std::span<const Token> group = dictionary->getGroupTokens(arrays);
        tokens.assign(group.begin(), group.end());
    }
    for (const Token size : tokens)
        text += size.isOperator(kOpBrackets) ? String("[]") : "[" + dictionary->toString(size) + "]";
    return text;
}

// Constructors, destructors and conversion operators have no return type in C++.
bool takesNoReturnType(const MethodC* method)
{
    return method->isConstructor() || method->isDestructor() ||
           (method->isOperator() && !method->getReturnType());
}

bool isPlainVoid(const TypeBase* type)
{
    const auto* written = asKindOf<DataTypeC>(type);
    return written && written->isVoid();
}

} // namespace

bool FormaterCpp::isJavaDictionary(const TokenDictionary* dictionary)
{
    const KeywordDictionary* keywords = dictionary ? dictionary->getKeywords() : nullptr;
    return keywords && keywords->find("super") != nullptr;
}

String FormaterCpp::mapTypeName(const String& name)
{
    static const std::unordered_map<std::string, std::string> table = [] {
        std::unordered_map<std::string, std::string> names;
        names["Rectangle"] = "RectangleOb";
        names[basicTypeName("long").str()] = "jlong";
        names[basicTypeName("char").str()] = "jchar";
        return names;
    }();
    const auto found = table.find(name.str());
    return found == table.end() ? name : String(found->second);
}

bool FormaterCpp::isObjectTypeName(const String& name)
{
    static const String voidName = basicTypeName("void");
    return name != "Color" && name != "SystemColor" && name != voidName;
}

int FormaterCpp::constKeyword() const
{
    return kKwConst;
}

String FormaterCpp::qualifiedName(const NamespaceC* ns)
{
    if (!ns)
        return String();
    std::vector<String> names{ns->getName()};
    for (const ObjectTokenized* up = ns->getParent(); up; up = up->getParent())
        if (const auto* outer = asKindOf<ClassC>(up))
            names.push_back(outer->getName());
        else if (!asKindOf<ObjectBlockPre>(up) && !asKindOf<BlockPre>(up))
            break;
    String text;
    for (auto name = names.rbegin(); name != names.rend(); ++name)
        text += (text.isEmpty() ? String() : String("::")) + *name;
    return text;
}

// --- Dispatch -----------------------------------------------------------------------------

bool FormaterCpp::format(Object* object, OutputStream* out)
{
    const auto* tokenized = asKindOf<ObjectTokenized>(object);
    const TokenDictionary* dictionary = tokenized ? tokenized->getDictionary() : nullptr;
    m_sourceTypeNames = dictionary && !isJavaDictionary(dictionary);
    return FormaterJava::format(object, out);
}

String FormaterCpp::runtimeTypeName(const String& name) const
{
    return m_sourceTypeNames ? name : mapTypeName(name);
}

void FormaterCpp::formatObject(Object* object)
{
    if (auto* directive = asKindOf<BlockPre>(object); directive && !asKindOf<DefinePre>(directive)) {
        // A conditional directive and the lines it governs start in column 0; the directive is
        // a line of its own, or the first governed line would join it.
        const int level = m_writer.setIndent(0);
        m_writer.writeLine(directive->toString());
        thenObject(directive->getDefBlock());
        then([this, level] { m_writer.setIndent(level); });
        return;
    }
    if (const auto* import = asKindOf<ImportStatementC>(object)) {
        m_writer.write("#include \"");
        m_writer.write(import->getName());
        m_writer.write("\"");
        m_writer.newLine();
        return;
    }
    if (const auto* typedefs = asKindOf<TypedefStatementC>(object))
        return formatTypedef(typedefs);
    if (const auto* aggregate = asKindOf<ObjectAggregate>(object))
        return writeObjectLine(aggregate->getAggregate());
    FormaterJava::formatObject(object);
}

void FormaterCpp::formatTypedef(const TypedefStatementC* statement)
{
    m_writer.write(getKeywordText(kKwTypedef));
    m_writer.write(" ");
    if (const TypeBase* type = statement->getDataType())
        m_writer.writeSpaced(type->toString());
    if (!statement->getParamsToken().isEmpty())
        m_writer.write(statement->tokenToString(statement->getParamsToken()));
    if (!statement->getNameToken().isEmpty())
        m_writer.writeSpaced(statement->tokenToString(statement->getNameToken()));
    m_writer.append(";");
    m_writer.newLine();
}

void FormaterCpp::formatCall(CallExpressionC* call)
{
    // The call's own text holds its object, this, super or namespace prefix.
    m_writer.write(call->toString());
}

std::vector<Ref<Object>> FormaterCpp::conditionalBody(ConditionalC* conditional)
{
    ObjectBlock* code = conditional->getCode();
    if (!code)
        return objectsOf(conditional);
    if (!m_printedBlocks)
        m_printedBlocks = make<HashTable>();
    if (m_printedBlocks->containsKey(code))
        return objectsOf(conditional);
    m_printedBlocks->put(Ref<Object>(code), Ref<Object>(code));
    return objectsOf(code);
}

// --- Types and declarations ---------------------------------------------------------------

void FormaterCpp::formatTypeName(const TypeBase* type)
{
    if (const auto* written = asKindOf<DataTypeC>(type)) {
        const TokenDictionary* dictionary = written->getDictionary();
        if (written->getTypeToken().isEmpty() || !dictionary)
            return;
        const String text = dictionary->toString(written->getTypeToken());
        if (isJavaDictionary(dictionary)) {
            // A Java object is held by pointer; Java's own value types are not objects.
            const String name = mapTypeName(text);
            m_writer.writeSpaced(name);
            if (isObjectTypeName(name) && !written->isBuiltInType())
                m_writer.write("*");
            return;
        }
        m_writer.writeSpaced(text);
        if (written->getPointer() > 0)
            m_writer.writeSpaced(String(std::string(static_cast<std::size_t>(written->getPointer()), '*')));
        if (written->isReference())
            m_writer.writeSpaced("&");
    } else if (asKindOf<TypeReference>(type)) {
        const String name = runtimeTypeName(type->toString());
        m_writer.writeSpaced(name);
        if (isObjectTypeName(name))
            m_writer.write("*");
    } else if (const auto* pointer = asKindOf<TypePointer>(type)) {
        m_writer.writeSpaced(runtimeTypeName(pointer->getType() ? pointer->getType()->toString() : String()));
        m_writer.write("*");
    } else if (asKindOf<TypeBinary>(type)) {
        m_writer.write(type->getName());
    } else {
        m_writer.write(runtimeTypeName(type->getName()));
    }
}

void FormaterCpp::writeArraySuffixes(const TypeBase* type)
{
    if (const auto* written = asKindOf<DataTypeC>(type))
        m_writer.append(arraySuffixes(written));
}

void FormaterCpp::formatType(const TypeBase* type)
{
    if (!type)
        return;
    m_writer.ensureSpace();
    formatTypeName(type);
    writeArraySuffixes(type);
}

void FormaterCpp::formatDeclarator(const TypeBase* type, const String& name)
{
    if (type) {
        m_writer.ensureSpace();
        formatTypeName(type);
    }
    m_writer.writeSpaced(name);
    writeArraySuffixes(type);
}

void FormaterCpp::writeTypedName(const TypeBase* type, const String& name)
{
    formatDeclarator(type, name);
}

void FormaterCpp::writeVariableTypeAndName(const VariableC* variable)
{
    writeTypedName(variable->getType(), variable->getName());
}

void FormaterCpp::writeDeclaration(const VariableC* variable)
{
    formatDeclarator(variable->getType(), variable->getName());
}

void FormaterCpp::formatField(const VariableC* field)
{
    if (field->hasStaticFlag())
        m_writer.writeSpaced(getKeywordText(kKwStatic));
    if (field->isConst() || field->isFinal())
        m_writer.writeSpaced(getKeywordText(kKwConst));
    if (field->isVolatile())
        m_writer.writeSpaced(getKeywordText(kKwVolatile));
    formatDeclarator(field->getType(), field->getName());
}

void FormaterCpp::formatParameter(const VariableC* parameter)
{
    if (parameter->isConst())
        m_writer.writeSpaced(getKeywordText(kKwConst));
    if (parameter->getType()) {
        m_writer.ensureSpace();
        formatTypeName(parameter->getType());
    }
    m_writer.append(parameter->getName(), true);
    writeArraySuffixes(parameter->getType());
}

void FormaterCpp::formatStaticDefinition(const VariableC* variable, ExpressionC* value)
{
    if (variable->isConst() || variable->isFinal())
        m_writer.writeSpaced(getKeywordText(kKwConst));
    const TypeBase* type = variable->getType();
    if (type) {
        m_writer.ensureSpace();
        formatTypeName(type);
    }
    m_writer.ensureSpace();
    if (const NamespaceC* ns = variable->getNamespace()) {
        m_writer.write(qualifiedName(ns));
        m_writer.write("::");
    }
    m_writer.write(variable->getName());
    writeArraySuffixes(type);
    if (value) {
        m_writer.write(" = ");
        thenExpression(value, false);
    }
    then([this] {
        m_writer.append(";");
        m_writer.newLine();
    });
}

// --- Methods ------------------------------------------------------------------------------

void FormaterCpp::formatMethodSignature(const MethodC* method)
{
    m_writer.ensureSpace();
    if (method->getReturnType())
        formatType(method->getReturnType());
    else if (!takesNoReturnType(method))
        m_writer.writeSpaced(basicTypeName("void"));
    m_writer.writeSpaced(method->getName());
    formatParameters(method);
    if (method->isConst())
        m_writer.writeSpaced(getKeywordText(kKwConst));
}

void FormaterCpp::formatMethodDeclaration(const MethodC* method)
{
    if (method->hasStaticFlag())
        m_writer.write(getKeywordText(kKwStatic));
    if (method->isVirtual() || method->isAbstract())
        m_writer.writeSpaced(getKeywordText(kKwVirtual));
    if (method->hasFlag(MethodC::kInline))
        m_writer.writeSpaced(getKeywordText(kKwInline));
    formatMethodSignature(method);
    if (!method->getExceptions().isEmpty()) {
        m_writer.writeSpaced(getKeywordText(kKwThrow));
        m_writer.write("(");
        m_writer.writeSpaced(method->tokenToString(method->getExceptions()));
        m_writer.write(")");
    }
    if (method->isAbstract())
        m_writer.append("=0");
    m_writer.append(";");
    m_writer.newLine();
}

void FormaterCpp::formatMethod(MethodC* method)
{
    if (getOption(blankLineBeforeMethod))
        m_writer.newLine();
    if (method->getReturnType())
        formatType(method->getReturnType());
    else if (!takesNoReturnType(method))
        m_writer.writeSpaced(basicTypeName("void"));
    if (const NamespaceC* ns = method->getNamespace())
        m_writer.writeSpaced(qualifiedName(ns) + getOperatorText(kOpScope) + method->getName());
    else
        m_writer.writeSpaced(method->getName());
    formatParameters(method);
    if (method->isConst())
        m_writer.writeSpaced(getKeywordText(kKwConst));
    formatInitializers(method);
    formatMethodBody(method);
}

void FormaterCpp::formatForwardingCall(const MethodC* method, bool terminate)
{
    if (method->hasStaticFlag() && method->getNamespace()) {
        m_writer.write(method->getNamespace()->getName());
        m_writer.write("::");
    }
    m_writer.write(method->getName());
    const ParametersC* params = method->getParams();
    if (params && params->getCount() > 0) {
        m_writer.append(getOption(spaceAfterParamOpen) ? "( " : "(", getOption(spaceBeforeParamList));
        for (int i = 0; i < params->getCount(); ++i) {
            const VariableC* parameter = params->get(i);
            m_writer.write(parameter ? parameter->getName() : String());
            if (i + 1 < params->getCount())
                m_writer.append(getOption(spaceAfterParamComma) ? ", " : ",");
            else
                m_writer.append(")");
        }
    } else {
        m_writer.append("()", getOption(spaceBeforeParamList));
    }
    if (terminate) {
        m_writer.append(";");
        m_writer.newLine();
    }
}

// --- Classes ------------------------------------------------------------------------------

void FormaterCpp::writeScopeLabel(int scope, int& running)
{
    if (scope == running)
        return;
    running = scope;
    // A scope C++ has no word for (internal) gets no label: ":" alone is no C++.
    const String keyword = scopeKeyword(scope);
    if (keyword.isEmpty())
        return;
    m_writer.outdent();
    m_writer.writeSpaced(keyword);
    m_writer.writeLine(":");
    m_writer.indent();
}

void FormaterCpp::formatClassHead(ClassC* c, bool javaOrigin)
{
    m_writer.writeSpaced(c->getQualifiersText());
    m_writer.writeSpaced(c->getKindKeyword());
    m_writer.writeSpaced(c->getOtherText());
    m_writer.writeSpaced(c->getName());
    bool first = true;
    if (!c->getBaseClassName().isEmpty()) {
        m_writer.writeSpaced(": public");
        m_writer.writeSpaced(c->getBaseClassName());
        first = false;
    }
    // A class of C++ source names its further bases, each with its access; a class read from
    // Java lists its interfaces in the runtime's interface map instead.
    const ObjectGroup* interfaces = c->getInterfaces();
    if (javaOrigin || !interfaces)
        return;
    for (const Ref<Object>& entry : interfaces->items()) {
        const auto* base = asKindOf<ClassInterfaceC>(entry.get());
        if (!base)
            continue;
        m_writer.append(first ? String(" :") : String(","));
        first = false;
        if (base->isVirtualBase())
            m_writer.writeSpaced(getKeywordText(kKwVirtual));
        if (base->getScope() >= kScopePublic && base->getScope() <= kScopePrivate)
            m_writer.writeSpaced(scopeKeyword(base->getScope()));
        m_writer.writeSpaced(base->getName());
    }
}

void FormaterCpp::formatClassBody(ClassC* c, bool javaOrigin)
{
    const ObjectGroup* interfaces = c->getInterfaces();
    if (javaOrigin && interfaces && interfaces->size() > 0) {
        m_writer.write("Declare_Interface_Object(");
        m_writer.writeSpaced(c->getName());
        m_writer.write(");");
        m_writer.newLine();
        for (const Ref<Object>& entry : interfaces->items()) {
            const auto* named = asKindOf<ClassInterfaceC>(entry.get());
            const bool isPublic = named && named->getScope() == kScopePublic;
            m_writer.write(isPublic ? "Public_Interface(" : "Private_Interface(");
            m_writer.write(c->getName());
            m_writer.write(",");
            m_writer.writeSpaced(named ? named->getName() : String());
            m_writer.write(");");
            m_writer.newLine();
        }
    }
    const auto initializers = fieldInitializers(*c);
    // The running scopes outlive this call: the steps that read them may be queued.
    auto fieldScope = std::make_shared<int>(-1);
    if (const ObjectFields* fields = c->getFieldList())
        for (int i = 0; i < fields->getFieldCount(); ++i) {
            const auto* field = asKindOf<VariableC>(fields->getField(i));
            if (!field)
                continue;
            then([this, field, fieldScope] {
                writeScopeLabel(field->getScope(), *fieldScope);
                formatField(field);
            });
            // A member keeps its initial value in its declaration; a static member in its
            // definition after the class.
            const auto found = initializers.find(field);
            if (found != initializers.end() && found->second->getExpression() && !field->hasStaticFlag()) {
                then([this] { m_writer.write(" = "); });
                thenExpression(found->second->getExpression(), false);
            }
            then([this] {
                m_writer.append(";");
                m_writer.newLine();
            });
        }
    auto methodScope = std::make_shared<int>(-1);
    const std::vector<Ref<Object>> objects = objectsOf(c);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        Object* child = objects[i].get();
        if (auto* initializer = asKindOf<VariableInitializerC>(child);
            initializer && initializers.count(initializer->getVariable()))
            continue;
        if (auto* method = asKindOf<MethodC>(child)) {
            then([this, method, methodScope] {
                writeScopeLabel(method->getScope(), *methodScope);
                formatMethodDeclaration(method);
            });
            continue;
        }
        thenObject(child, i + 1 < objects.size() ? objects[i + 1].get() : nullptr);
    }
}

void FormaterCpp::formatClass(ClassC* c)
{
    if (c->isDeclarationOnly()) {
        m_writer.writeSpaced(c->getKindKeyword());
        m_writer.writeSpaced(c->getName());
        m_writer.append(";");
        m_writer.newLine();
        return;
    }
    const bool javaOrigin = isJavaOrigin(c);
    m_writer.newLine();
    if (const auto* templated = asKindOf<TemplateClassC>(c))
        formatTemplateHeader(templated->getTemplateArguments(), c->getDictionary());
    formatClassHead(c, javaOrigin);
    if (getOption(classBraceOnNewLine))
        m_writer.newLine();
    m_writer.append("{", getOption(spaceBeforeClassBrace));
    m_writer.newLine();
    m_writer.indent();
    ++m_classDepth;
    formatClassBody(c, javaOrigin);
    then([this, c] {
        m_writer.outdent();
        m_writer.writeLine("};");
        m_writer.newLine();
        // A nested class's definitions follow the outermost class, never inside a body.
        if (--m_classDepth == 0)
            formatDefinitions(c);
    });
}

void FormaterCpp::formatDefinitions(ClassC* outermost)
{
    // The classes nested in the outermost one, in document order, without recursion.
    std::vector<ClassC*> classes;
    std::vector<ClassC*> pending{outermost};
    while (!pending.empty()) {
        ClassC* c = pending.back();
        pending.pop_back();
        classes.push_back(c);
        const std::vector<Ref<Object>> objects = objectsOf(c);
        for (auto child = objects.rbegin(); child != objects.rend(); ++child)
            if (auto* nested = asKindOf<ClassC>(child->get()); nested && !nested->isDeclarationOnly())
                pending.push_back(nested);
    }
    for (ClassC* c : classes)
        for (const Ref<Object>& child : objectsOf(c)) {
            if (auto* method = asKindOf<MethodC>(child.get()); method && !method->isDeclarationOnly())
                queue([this, method] { formatMethod(method); });
            else if (auto* initializer = asKindOf<VariableInitializerC>(child.get());
                     initializer && initializer->getVariable() && initializer->getVariable()->hasStaticFlag())
                queue([this, initializer] {
                    formatStaticDefinition(initializer->getVariable(), initializer->getExpression());
                });
            else if (auto* variable = asKindOf<VariableC>(child.get()); variable && variable->hasStaticFlag())
                queue([this, variable] { formatStaticDefinition(variable, nullptr); });
        }
    queue([this, classes] {
        m_writer.newLine();
        for (const ClassC* c : classes)
            formatInterfaceMap(c);
    });
}

void FormaterCpp::formatInterfaceMap(const ClassC* c)
{
    const ObjectGroup* interfaces = c->getInterfaces();
    if (!interfaces || interfaces->size() == 0 || !isJavaOrigin(c))
        return;
    m_writer.write("Begin_Interface_Map(");
    m_writer.writeSpaced(c->getName());
    m_writer.writeSpaced(")");
    m_writer.newLine();
    m_writer.indent();
    for (const Ref<Object>& entry : interfaces->items()) {
        const auto* named = asKindOf<ClassInterfaceC>(entry.get());
        if (!named || named->getScope() != kScopePublic)
            continue;
        m_writer.write("Interface(");
        m_writer.write(c->getName());
        m_writer.write(",");
        m_writer.writeSpaced(named->getName());
        m_writer.write(")");
        m_writer.newLine();
    }
    m_writer.outdent();
    m_writer.writeLine("End_Interface_Map();");
}

void FormaterCpp::formatInterface(InterfaceC* interface)
{
    if (interface->isDeclarationOnly()) {
        m_writer.write(getKeywordText(kKwClass));
        m_writer.writeSpaced(interface->getName());
        m_writer.append(";");
        return;
    }
    m_writer.newLine();
    m_writer.writeSpaced(interface->getQualifiersText());
    m_writer.writeSpaced(getKeywordText(kKwClass));
    m_writer.writeSpaced(interface->getOtherText());
    m_writer.writeSpaced(interface->getName());
    if (!interface->getBaseClassName().isEmpty()) {
        m_writer.writeSpaced(": public ");
        m_writer.write(interface->getBaseClassName());
    }
    if (getOption(classBraceOnNewLine))
        m_writer.newLine();
    m_writer.append("{", getOption(spaceBeforeClassBrace));
    m_writer.newLine();
    m_writer.indent();
    auto methodScope = std::make_shared<int>(-1);
    const std::vector<Ref<Object>> objects = objectsOf(interface);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (auto* method = asKindOf<MethodC>(objects[i].get())) {
            then([this, method, methodScope] {
                writeScopeLabel(method->getScope(), *methodScope);
                formatMethodDeclaration(method);
            });
            continue;
        }
        thenObject(objects[i].get(), i + 1 < objects.size() ? objects[i + 1].get() : nullptr);
    }
    then([this, interface] {
        m_writer.outdent();
        m_writer.writeLine("};");
        m_writer.newLine();
        if (getWriteInterfaceMacros())
            formatInterfaceMacros(interface);
    });
}

void FormaterCpp::formatInterfaceMacros(const InterfaceC* interface)
{
    const String name = interface->getName();
    const String base = interface->getBaseClassName();
    m_writer.write("Declare_Interface_Ref(");
    m_writer.write(name);
    m_writer.write(");");
    m_writer.newLine();
    m_writer.newLine();
    m_writer.write("#define Interface_");
    m_writer.write(name);
    m_writer.write("(theObject) \\");
    m_writer.newLine();
    if (!base.isEmpty() && base != "IUnknown") {
        m_writer.write("Interface_");
        m_writer.write(base);
        m_writer.write("(##theObject) \\");
        m_writer.newLine();
    }
    m_writer.writeLine("public: \\");
    for (const Ref<Object>& child : objectsOf(interface)) {
        const auto* method = asKindOf<MethodC>(child.get());
        if (!method)
            continue;
        formatMethodSignature(method);
        m_writer.writeLineSpaced("\\");
        m_writer.indent();
        m_writer.append("{");
        const TypeBase* type = method->getReturnType();
        if (type && !isPlainVoid(type)) {
            m_writer.write(getKeywordText(kKwReturn));
            m_writer.ensureSpace();
        }
        m_writer.write("theObject->");
        formatForwardingCall(method, false);
        m_writer.write(";} \\");
        m_writer.newLine();
        m_writer.outdent();
    }
    m_writer.newLine();
}

} // namespace olv::codemodel

template class olv::ClassRecord<olv::codemodel::FormaterCpp>;
