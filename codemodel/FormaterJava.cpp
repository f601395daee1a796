#include "codemodel/FormaterJava.h"

#include "codemodel/Calls.h"
#include "codemodel/Classes.h"
#include "codemodel/Conditionals.h"
#include "codemodel/Expressions.h"
#include "codemodel/Identifiers.h"
#include "codemodel/KeywordExpressionStatements.h"
#include "codemodel/NewExpressions.h"
#include "codemodel/ObjectPool.h"
#include "codemodel/PreprocessorStatements.h"

#include "parsing/CodeKeywordTables.h"

#include "platform/runtime/ObjectProps.h"
#include "platform/runtime/RecordTypes.h"
#include "platform/runtime/SourceTypes.h"
#include "platform/runtime/Values.h"

#include <algorithm>
#include <unordered_map>

namespace olv::codemodel {

using namespace parsing;

namespace {

constexpr std::string_view kOptionNames[FormaterJava::kOptionCount] = {
    "spaceAfterParamOpen",
    "spareOption1",
    "spaceAfterParamComma",
    "spareOption3",
    "spaceBeforeParamList",
    "breakAfterTemplateHeader",
    "spaceBeforeTemplateComma",
    "spaceBeforeTemplateArgument",
    "spaceBeforeFirstTemplateArgument",
    "spaceBeforeTemplateClose",
    "spareOption10",
    "spareOption11",
    "classBraceOnNewLine",
    "spaceBeforeClassBrace",
    "spareOption14",
    "blockBraceOnNewLine",
    "spaceBeforeBlockBrace",
    "conditionalBraceOnNewLine",
    "alwaysBraceConditional",
    "spaceAfterConditionalKeyword",
    "spareOption20",
    "spareOption21",
    "spaceBeforeConditionalBrace",
    "methodBraceOnNewLine",
    "blankLineBeforeMethod",
    "breakBeforeInitializers",
    "spaceAroundInitializerColon",
    "indentInitializers",
    "spaceBeforeMethodBrace",
    "indentDefineBody",
};

constexpr std::uint8_t kOptionDefaults[FormaterJava::kOptionCount] = {
    0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0, 1, 1, 1, 1, 1, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1, 0, 1,
};

// The tokens of a list kept as one token or a group of its own (thrown types, array suffixes).
std::vector<Token> listTokens(const TokenDictionary* dictionary, Token list)
{
    if (list.isEmpty())
        return {};
    if (list.isGroup() && dictionary && dictionary->getGroupType(list) == 0) {
        const std::span<const Token> tokens = dictionary->getGroupTokens(list);
        return {tokens.begin(), tokens.end()};
    }
    return {list};
}

// The type under pointers (dropped) and runtime arrays (counted), unwrapped in a loop: a chain
// of any length needs no recursion.
const TypeBase* unwrapType(const TypeBase* type, int& arrays)
{
    for (;;) {
        if (const auto* pointer = asKindOf<TypePointer>(type)) {
            type = pointer->getType();
        } else if (const auto* array = asKindOf<TypeArray>(type)) {
            type = array->getElementType();
            ++arrays;
        } else {
            return type;
        }
    }
}

// The objects a block lists, in order.
std::vector<Ref<Object>> objectsOf(const ObjectBlock* block)
{
    if (!block || !block->getObjects())
        return {};
    return block->getObjects()->items();
}

std::vector<Ref<Object>> childrenOf(Object* object)
{
    auto* collection = asKindOf<ObjectCollection>(object);
    if (!collection || !collection->hasChildren())
        return {};
    const Ref<VectorObject> children = collection->getChildren();
    return children ? children->items() : std::vector<Ref<Object>>();
}

bool isNothingToPrint(const Object* object)
{
    return asKindOf<ObjectString>(object) || asKindOf<ObjectProp>(object) || asKindOf<ObjectBinary>(object) ||
           asKindOf<ObjectReference>(object) || asKindOf<Integer>(object) || asKindOf<Long>(object) ||
           asKindOf<Float>(object) || asKindOf<Double>(object) || asKindOf<VectorObject>(object) ||
           asKindOf<ObjectPoolC>(object);
}

// A one-statement body that cannot stand without braces in Java: a declaration, or a nested
// conditional that would take the else meant for the one that holds it.
bool needsBracesInJava(const ConditionalC* conditional, const std::vector<Ref<Object>>& body,
                       const Object* next)
{
    if (asKindOf<TryC>(conditional) || asKindOf<CatchC>(conditional) || asKindOf<FinallyC>(conditional) ||
        asKindOf<SwitchC>(conditional))
        return true;
    if (body.size() != 1)
        return false;
    if (asKindOf<VariableStatementC>(body[0].get()))
        return true;
    const bool elseFollows = asKindOf<ElseConditionalC>(next) || asKindOf<ElseIfConditionalC>(next);
    return elseFollows && asKindOf<ConditionalC>(body[0].get());
}

} // namespace

FormaterJava::FormaterJava()
{
    std::copy(std::begin(kOptionDefaults), std::end(kOptionDefaults), m_options.begin());
}

std::string_view FormaterJava::getOptionName(int index)
{
    return index >= 0 && index < kOptionCount ? kOptionNames[index] : std::string_view();
}

int FormaterJava::findOption(std::string_view name)
{
    for (int i = 0; i < kOptionCount; ++i)
        if (kOptionNames[i] == name)
            return i;
    return -1;
}

String FormaterJava::javaScope(int scope)
{
    return scope >= kScopePublic && scope <= kScopePrivate ? scopeKeyword(scope) : String();
}

String FormaterJava::mapTypeName(const String& name)
{
    static const std::unordered_map<std::string, std::string> table = [] {
        std::unordered_map<std::string, std::string> names;
        names["RectangleOb"] = "Rectangle";
        names["jlong"] =
            TypeBase::getBasicType("long") ? TypeBase::getBasicType("long")->getName().str() : "long";
        names["jchar"] =
            TypeBase::getBasicType("char") ? TypeBase::getBasicType("char")->getName().str() : "char";
        return names;
    }();
    const auto found = table.find(name.str());
    return found == table.end() ? name : String(found->second);
}

void FormaterJava::writeModifier(bool on, int keyword)
{
    if (on)
        m_writer.writeSpaced(getKeywordText(keyword));
}

// --- Dispatch -----------------------------------------------------------------------------

void FormaterJava::formatObject(Object* object)
{
    if (!object)
        return;
    if (const auto* comment = asKindOf<ObjectComment>(object))
        return formatComment(comment);
    if (auto* statement = asKindOf<StatementC>(object)) {
        if (auto* expression = asKindOf<ExpressionC>(statement)) {
            formatExpression(expression, false);
            then([this] {
                appendOperator(kOpSemicolon);
                m_writer.newLine();
            });
            return;
        }
        if (auto* define = asKindOf<DefinePre>(statement)) {
            const int level = m_writer.setIndent(0);
            formatDefine(define);
            then([this, level] { m_writer.setIndent(level); });
            return;
        }
        if (asKindOf<PreprocessorC>(statement))
            return formatPreprocessor(statement);
        if (const auto* import = asKindOf<ImportStatementC>(statement))
            return formatImport(import);
        if (auto* keyword = asKindOf<KeywordExpressionStatementC>(statement)) {
            m_writer.write(keyword->getName());
            if (ExpressionC* expression = keyword->getExpression()) {
                m_writer.ensureSpace();
                thenExpression(expression, false);
            }
            then([this] {
                appendOperator(kOpSemicolon);
                m_writer.newLine();
            });
            return;
        }
        if (const auto* enumeration = asKindOf<EnumC>(statement))
            return formatEnum(enumeration);
        if (auto* variable = asKindOf<VariableStatementC>(statement))
            return formatLocalVariable(variable);
        return writeStatementLine(statement);
    }
    if (const auto* field = asKindOf<VariableC>(object)) {
        formatField(field);
        appendOperator(kOpSemicolon);
        m_writer.newLine();
        return;
    }
    if (auto* conditional = asKindOf<ConditionalC>(object))
        return formatConditional(conditional);
    if (auto* method = asKindOf<MethodC>(object)) {
        if (method->isDeclarationOnly())
            return formatMethodDeclaration(method);
        return formatMethod(method);
    }
    if (auto* interface = asKindOf<InterfaceC>(object))
        return formatInterface(interface);
    if (auto* c = asKindOf<ClassC>(object))
        return formatClass(c);
    if (auto* staticBlock = asKindOf<StaticBlockC>(object))
        return formatBody(staticBlock, getKeywordText(kKwStatic));
    if (asKindOf<BlockC>(object) || asKindOf<AsmBlockC>(object))
        return formatBlock(static_cast<ObjectBlock*>(object));
    if (auto* block = asKindOf<ObjectBlock>(object)) {
        const std::vector<Ref<Object>> children = childrenOf(block);
        if (children.empty())
            writeObjectLine(block);
        thenObjects(children);
        return;
    }
    if (isNothingToPrint(object))
        return;
    if (const auto* fields = asKindOf<ObjectFields>(object))
        return formatFields(fields);
    writeObjectLine(object);
}

// --- Expressions --------------------------------------------------------------------------

void FormaterJava::thenExpression(ExpressionC* expression, bool parenthesize, bool inlineLists)
{
    if (!expression)
        return;
    queue([this, expression, parenthesize, inlineLists] {
        formatExpressionNow(expression, parenthesize, inlineLists);
    });
}

void FormaterJava::formatExpression(ExpressionC* expression, bool parenthesize)
{
    thenExpression(expression, parenthesize);
}

void FormaterJava::formatExpressionNow(ExpressionC* e, bool parenthesize, bool inlineLists)
{
    const bool wrap = parenthesize && needsParentheses(e);
    if (wrap)
        m_writer.append("(");
    if (auto* reference = asKindOf<ReferenceExpressionC>(e)) {
        thenExpression(reference->getLeft(), true);
        then([this, reference] { m_writer.write(operatorText(reference->getOperator())); });
        thenExpression(reference->getRight(), true);
    } else if (auto* binary = asKindOf<BinaryExpressionC>(e)) {
        const bool operands = !asKindOf<AssignmentExpressionC>(binary);
        thenExpression(binary->getLeft(), operands);
        then([this, binary] {
            m_writer.ensureSpace();
            m_writer.write(operatorText(binary->getOperator()));
            m_writer.ensureSpace();
        });
        thenExpression(binary->getRight(), operands);
    } else if (auto* question = asKindOf<QuestionExpressionC>(e)) {
        thenExpression(question->getCondition(), true);
        then([this] { m_writer.write(" ? "); });
        thenExpression(question->getValueTrue(), true);
        then([this] { m_writer.write(" : "); });
        thenExpression(question->getValueFalse(), true);
    } else if (auto* cast = asKindOf<CastExpressionC>(e)) {
        m_writer.append("(");
        formatType(cast->getDataType());
        m_writer.append(")");
        thenExpression(cast->getExpression(), true);
    } else if (auto* instance = asKindOf<InstanceofC>(e)) {
        thenExpression(instance->getExpression(), true);
        then([this, instance] {
            m_writer.writeSpaced(getKeywordText(kKwInstanceof));
            formatType(instance->getDataType());
        });
    } else if (auto* post = asKindOf<PostUnaryExpressionC>(e)) {
        thenExpression(post->getExpression(), true);
        then([this, post] { m_writer.writeSpaced(operatorText(post->getOperator())); });
    } else if (auto* pre = asKindOf<OperatorExpressionC>(e)) {
        m_writer.write(operatorText(pre->getOperator()));
        thenExpression(pre->getExpression(), true);
    } else if (asKindOf<SizeofExpressionC>(e)) {
        m_writer.write(e->toString());
    } else if (auto* unary = asKindOf<UnaryExpressionC>(e)) {
        thenExpression(unary->getExpression(), false);
    } else if (auto* lambda = asKindOf<LambdaExpressionC>(e)) {
        formatLambda(lambda);
    } else if (auto* call = asKindOf<CallExpressionC>(e)) {
        formatCall(call);
    } else if (auto* list = asKindOf<InitStructC>(e)) {
        formatInitStruct(list, inlineLists);
    } else if (auto* creation = asKindOf<NewExpressionC>(e)) {
        formatNew(creation, inlineLists);
    } else if (auto* element = asKindOf<ArrayElementC>(e)) {
        thenExpression(element->getObject(), true);
        if (const ObjectGroup* indexes = element->getIndexes())
            for (const Ref<Object>& index : indexes->items()) {
                then([this] { m_writer.append("["); });
                thenExpression(asKindOf<ExpressionC>(index.get()), false);
                then([this] { m_writer.append("]"); });
            }
    } else if (auto* member = asKindOf<ObjectIdentifierC>(e)) {
        thenExpression(member->getNamespace(), true);
        then([this, member] {
            if (!member->getOperator().isEmpty())
                m_writer.write(member->tokenToString(member->getOperator()));
            m_writer.write(member->getName());
        });
    } else if (auto* word = asKindOf<UnknownKeywordExpressionC>(e)) {
        if (word->getExpression()) {
            m_writer.write(word->tokenToString(word->getKeyword()));
            m_writer.ensureSpace();
            thenExpression(word->getExpression(), false);
        }
    } else if (auto* field = asKindOf<FieldIdentifierC>(e); field && field->getVariable()) {
        // A static member is reached through its class's name and Java's ".".
        const VariableC* variable = field->getVariable();
        const NamespaceC* ns = variable->getNamespace();
        if (variable->hasStaticFlag() && ns)
            m_writer.write(ns->getName() + staticMemberSeparator() + variable->getName());
        else
            m_writer.write(variable->getName());
    } else {
        m_writer.write(e->toString());
    }
    if (wrap)
        then([this] { m_writer.append(")"); });
}

void FormaterJava::formatLambda(LambdaExpressionC* lambda)
{
    m_writer.append("(");
    if (const ObjectGroup* params = lambda->getParams())
        for (int i = 0; i < params->size(); ++i) {
            if (i)
                m_writer.append(", ");
            if (const auto* param = asKindOf<VariableC>(params->get(i)))
                m_writer.append(param->getName());
        }
    m_writer.append(") -> ");
    if (lambda->getExpression()) {
        // Written bare: a void lambda's body must stay a statement expression.
        thenExpression(lambda->getExpression(), false);
        return;
    }
    // A block body, its statements one level deeper; the holder goes on after the brace.
    m_writer.append("{");
    m_writer.newLine();
    m_writer.indent();
    thenObjects(objectsOf(lambda->getBody()));
    then([this] {
        m_writer.outdent();
        m_writer.write("}");
    });
}

void FormaterJava::thenArguments(const ObjectGroup* arguments)
{
    bool first = true;
    if (arguments)
        for (const Ref<Object>& argument : arguments->items()) {
            if (!first)
                then([this] { m_writer.write(", "); });
            first = false;
            thenExpression(asKindOf<ExpressionC>(argument.get()), false);
        }
    then([this] { m_writer.append(")"); });
}

void FormaterJava::formatCall(CallExpressionC* call)
{
    // The object or prefix the call is made on stays: without it another method is called.
    if (auto* onObject = asKindOf<ObjectCallC>(call); onObject && onObject->getObject()) {
        thenExpression(onObject->getObject(), true);
        then([this, onObject] {
            const Token op = onObject->getOperator();
            m_writer.write(op.isEmpty() ? String(".") : onObject->tokenToString(op));
        });
    } else if (asKindOf<ThisCallC>(call)) {
        m_writer.write(getKeywordText(kKwThis) + ".");
    } else if (asKindOf<SuperCallC>(call)) {
        m_writer.write(getKeywordText(kKwSuper) + ".");
    } else if (auto* qualified = asKindOf<NamespaceCallC>(call);
               qualified && !qualified->getNamespaceToken().isEmpty()) {
        m_writer.write(qualified->tokenToString(qualified->getNamespaceToken()) + ".");
    } else if (asKindOf<IndirectCallC>(call)) {
        m_writer.write(call->toString());
        return;
    }
    then([this, call] {
        const MethodC* method = call->getMethod();
        m_writer.write(method ? method->getName() : call->tokenToString(call->getNameToken()));
        m_writer.write("(");
    });
    thenArguments(call->getParams());
}

void FormaterJava::formatInitStruct(InitStructC* list, bool inlineLists)
{
    const std::vector<Ref<Object>> values =
        list->getValues() ? list->getValues()->items() : std::vector<Ref<Object>>();
    if (inlineLists) {
        // An array creation's initialiser stays on its line: "new int[] {1, 2}".
        m_writer.append("{");
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i)
                then([this] { m_writer.write(", "); });
            thenExpression(asKindOf<ExpressionC>(values[i].get()), false, true);
        }
        then([this] { m_writer.append("}"); });
        return;
    }
    m_writer.writeLine("{");
    m_writer.indent();
    for (const Ref<Object>& value : values) {
        thenExpression(asKindOf<ExpressionC>(value.get()), false);
        then([this] { m_writer.writeLine(", "); });
    }
    then([this] {
        m_writer.outdent();
        m_writer.writeLine("}");
    });
}

void FormaterJava::formatNew(NewExpressionC* e, bool)
{
    m_writer.write(getKeywordText(kKwNew));
    if (auto* array = asKindOf<NewArrayExpressionC>(e)) {
        // The element type, the sizes, the type's own empty dimensions, then "[]" and the
        // initialiser when there are no sizes: "new int[3][]", "new int[] {1, 2}".
        const auto* type = asKindOf<DataTypeC>(array->getDataType());
        if (type && type->getDictionary())
            m_writer.writeSpaced(creationTypeName(type->getDictionary()->toString(type->getTypeToken())));
        else {
            // A runtime element type ("int") would otherwise join the keyword: "newint[3]".
            m_writer.ensureSpace();
            formatType(array->getDataType());
        }
        if (const ObjectGroup* sizes = array->getArrays())
            for (const Ref<Object>& size : sizes->items()) {
                then([this] { m_writer.append("["); });
                thenExpression(asKindOf<ExpressionC>(size.get()), false);
                then([this] { m_writer.append("]"); });
            }
        then([this, type, array] {
            if (type && type->getDictionary())
                for (int i = 0; i < type->getArrayCount(); ++i)
                    m_writer.append("[]");
            if (array->getInitStruct() && array->getArrayCount() == 0)
                m_writer.append("[]");
        });
        if (auto* init = asKindOf<ExpressionC>(array->getInitStruct())) {
            then([this] { m_writer.ensureSpace(); });
            thenExpression(init, false, true);
        }
        return;
    }
    if (auto* anonymous = asKindOf<NewClassExpressionC>(e)) {
        if (CallExpressionC* constructor = anonymous->getConstructor()) {
            m_writer.ensureSpace();
            formatCall(constructor);
        } else {
            formatType(anonymous->getDataType());
            m_writer.append("()");
        }
        // The anonymous class's body, its members one level deeper; the statement that holds
        // the expression goes on after the closing brace.
        then([this, anonymous] {
            m_writer.append(" {");
            m_writer.newLine();
            m_writer.indent();
            thenObjects(objectsOf(anonymous->getBody()));
            then([this] {
                m_writer.outdent();
                m_writer.write("}");
            });
        });
        return;
    }
    formatType(e->getDataType());
    m_writer.append("(");
    thenArguments(e->getParams());
}

// --- Types --------------------------------------------------------------------------------

void FormaterJava::formatType(const TypeBase* type)
{
    int arrays = 0;
    type = unwrapType(type, arrays);
    if (!type)
        return;
    if (const auto* written = asKindOf<DataTypeC>(type)) {
        const TokenDictionary* dictionary = written->getDictionary();
        if (!written->getTypeToken().isEmpty() && dictionary)
            m_writer.writeSpaced(mapTypeName(dictionary->toString(written->getTypeToken())));
        for (const Token size : listTokens(dictionary, written->getArrays())) {
            if (size.isOperator(kOpBrackets))
                m_writer.append("[]");
            else if (dictionary)
                m_writer.append("[" + dictionary->toString(size) + "]");
        }
    } else if (asKindOf<TypeReference>(type)) {
        m_writer.writeSpaced(mapTypeName(type->getName()));
    } else if (asKindOf<TypeBinary>(type)) {
        m_writer.write(type->getName());
    } else {
        m_writer.write(mapTypeName(type->getName()));
    }
    for (int i = 0; i < arrays; ++i)
        m_writer.write("[]");
}

String FormaterJava::typeText(const TypeBase* type)
{
    int arrays = 0;
    type = unwrapType(type, arrays);
    if (!type)
        return String();
    String text;
    if (const auto* written = asKindOf<DataTypeC>(type)) {
        const TokenDictionary* dictionary = written->getDictionary();
        if (!dictionary)
            return String();
        text = mapTypeName(dictionary->toString(written->getTypeToken()));
        for (const Token size : listTokens(dictionary, written->getArrays()))
            text += size.isOperator(kOpBrackets) ? String("[]") : "[" + dictionary->toString(size) + "]";
    } else {
        text = asKindOf<TypeBinary>(type) ? type->getName() : mapTypeName(type->getName());
    }
    for (int i = 0; i < arrays; ++i)
        text += "[]";
    return text;
}

// --- Declarations -------------------------------------------------------------------------

void FormaterJava::formatField(const VariableC* field)
{
    m_writer.writeSpaced(javaScope(field->getScope()));
    writeModifier(field->hasStaticFlag(), kKwStatic);
    writeModifier(field->isFinal() || field->isConst(), kKwFinal);
    writeModifier(field->isTransient(), kKwTransient);
    writeModifier(field->isVolatile(), kKwVolatile);
    if (field->getType()) {
        m_writer.ensureSpace();
        formatType(field->getType());
    }
    m_writer.writeSpaced(field->getName());
}

void FormaterJava::formatLocalVariable(VariableStatementC* statement)
{
    const VariableC* variable = statement->getVariable();
    auto* initialized = asKindOf<VariableInitializerC>(statement);
    if (!variable || (!initialized && statement->getClass() != &classOf<VariableStatementC>()))
        return writeStatementLine(statement);
    writeModifier(variable->isFinal() || variable->isConst(), constKeyword());
    writeTypedName(variable->getType(), variable->getName());
    if (initialized && initialized->getExpression()) {
        m_writer.ensureSpace();
        m_writer.append("=");
        m_writer.ensureSpace();
        thenExpression(initialized->getExpression(), false);
    }
    then([this] {
        appendOperator(kOpSemicolon);
        m_writer.newLine();
    });
}

void FormaterJava::writeTypedName(const TypeBase* type, const String& name)
{
    if (type) {
        m_writer.ensureSpace();
        formatType(type);
    }
    m_writer.writeSpaced(name);
}

void FormaterJava::formatEnum(const EnumC* enumeration)
{
    m_writer.write(getKeywordText(kKwEnum));
    m_writer.writeSpaced(enumeration->getName());
    m_writer.newLine();
    m_writer.writeLine("{");
    m_writer.indent();
    for (int i = 0; i < enumeration->getValueCount(); ++i) {
        const Token name = enumeration->getValueName(i);
        auto* value = asKindOf<ExpressionC>(enumeration->getValue(i));
        then([this, enumeration, name, value] {
            m_writer.write(enumeration->tokenToString(name));
            if (value) {
                m_writer.ensureSpace();
                m_writer.append("=");
                m_writer.ensureSpace();
            }
        });
        thenExpression(value, false);
        then([this] { m_writer.writeLine(","); });
    }
    then([this] {
        m_writer.outdent();
        m_writer.write("}");
        m_writer.writeLine(";");
    });
}

void FormaterJava::formatImport(const ImportStatementC* import)
{
    m_writer.write(getKeywordText(kKwImport));
    m_writer.ensureSpace();
    m_writer.write(import->getName());
    m_writer.writeLine(";");
}

void FormaterJava::formatPreprocessor(const StatementC* directive)
{
    m_writer.writeLine(directive->toString());
}

void FormaterJava::formatDefine(DefinePre* define)
{
    m_writer.setLineSuffix(String());
    m_writer.write(define->toString());
    const std::vector<Ref<Object>> children = childrenOf(define);
    if (children.empty()) {
        m_writer.newLine();
        return;
    }
    if (children.size() == 1) {
        m_writer.write(children[0]->toString(), ' ');
        m_writer.newLine();
        return;
    }
    m_writer.setLineSuffix(" \\");
    m_writer.newLine();
    if (getOption(indentDefineBody))
        m_writer.indent();
    thenObjects(children);
    then([this] {
        if (getOption(indentDefineBody))
            m_writer.outdent();
        m_writer.setLineSuffix(String());
        m_writer.newLine();
    });
}

// --- Conditionals and blocks --------------------------------------------------------------

void FormaterJava::formatConditional(ConditionalC* conditional)
{
    Object* next = getNextSibling();
    m_writer.write(conditional->getKeyword());
    if (getOption(spaceAfterConditionalKeyword))
        m_writer.write(" ");
    m_writer.alignContinuation();

    if (const auto* label = asKindOf<SwitchCaseC>(conditional)) {
        formatCaseLabel(label);
    } else if (auto* each = asKindOf<ForEachLoopC>(conditional)) {
        m_writer.append("(");
        if (const auto* declaration = asKindOf<VariableStatementC>(each->getInitStatement());
            declaration && declaration->getVariable())
            writeDeclaration(declaration->getVariable());
        then([this] { m_writer.write(" : "); });
        thenExpression(each->getCondition(), false);
        then([this] { m_writer.append(")"); });
    } else if (auto* loop = asKindOf<ForLoopC>(conditional)) {
        m_writer.append("(");
        Object* init = loop->getInitStatement();
        if (auto* expression = asKindOf<ExpressionC>(init)) {
            thenExpression(expression, false);
        } else if (auto* declaration = asKindOf<VariableStatementC>(init);
                   declaration && declaration->getVariable()) {
            then([this, declaration] { writeDeclaration(declaration->getVariable()); });
            if (auto* initialized = asKindOf<VariableInitializerC>(declaration);
                initialized && initialized->getExpression()) {
                then([this] { m_writer.write(" = "); });
                thenExpression(initialized->getExpression(), false);
            }
        } else if (init) {
            then([this, init] { m_writer.write(init->toString()); });
        }
        then([this] { m_writer.append(";"); });
        thenExpression(loop->getCondition(), false);
        then([this] { m_writer.append(";"); });
        thenExpression(loop->getEndExpression(), false);
        then([this] { m_writer.append(")"); });
    } else if (asKindOf<DoLoopC>(conditional) || asKindOf<TryC>(conditional) ||
               asKindOf<ElseConditionalC>(conditional) || asKindOf<FinallyC>(conditional)) {
    } else if (const auto* handler = asKindOf<CatchC>(conditional)) {
        m_writer.append("(");
        m_writer.append(handler->getVariable() ? handler->getVariable()->toString() : String());
        m_writer.append(")");
    } else {
        m_writer.append("(");
        thenExpression(conditional->getCondition(), false);
        then([this] { m_writer.append(")"); });
    }

    then([this, conditional, next] {
        const std::vector<Ref<Object>> body = conditionalBody(conditional);
        if (body.empty()) {
            m_writer.writeLine("{}");
        } else {
            const bool braces = getOption(alwaysBraceConditional) || body.size() > 1 ||
                                needsBracesInJava(conditional, body, next);
            if (braces) {
                if (getOption(conditionalBraceOnNewLine))
                    m_writer.newLine();
                m_writer.append("{", getOption(spaceBeforeConditionalBrace));
            }
            m_writer.newLine();
            m_writer.indent();
            thenObjects(body);
            then([this, braces] {
                m_writer.outdent();
                if (braces)
                    m_writer.writeLine("}");
            });
        }
        if (asKindOf<DoLoopC>(conditional)) {
            then([this] {
                m_writer.write(getKeywordText(kKwWhile));
                if (getOption(spaceAfterConditionalKeyword))
                    m_writer.write(" ");
                m_writer.append("(");
            });
            thenExpression(conditional->getCondition(), false);
            then([this] {
                m_writer.append(")");
                m_writer.append(";");
                m_writer.newLine();
            });
        }
    });
}

int FormaterJava::constKeyword() const
{
    return kKwFinal;
}

void FormaterJava::writeDeclaration(const VariableC* variable)
{
    // Written as the declaration reads, without a blank after the parenthesis.
    m_writer.write(typeText(variable->getType()));
    m_writer.writeSpaced(variable->getName());
}

std::vector<Ref<Object>> FormaterJava::conditionalBody(ConditionalC* conditional)
{
    return objectsOf(conditional->getCode() ? conditional->getCode() : conditional);
}

void FormaterJava::formatBody(ObjectBlock* block, const String& head)
{
    m_writer.write(head);
    if (getOption(blockBraceOnNewLine))
        m_writer.newLine();
    m_writer.append("{", getOption(spaceBeforeBlockBrace));
    m_writer.newLine();
    m_writer.indent();
    thenObjects(objectsOf(block));
    then([this] {
        m_writer.outdent();
        m_writer.writeLine("}");
    });
}

void FormaterJava::formatBlock(ObjectBlock* block)
{
    if (auto* lock = asKindOf<SynchronizedBlockC>(block); lock && lock->getExpression()) {
        m_writer.write(getKeywordText(kKwSynchronized));
        m_writer.append("(");
        thenExpression(lock->getExpression(), false);
        then([this, block] {
            m_writer.append(")");
            formatBody(block, String());
        });
        return;
    }
    formatBody(block, block->toString());
}

// --- Methods ------------------------------------------------------------------------------

void FormaterJava::formatExceptions(const MethodC* method)
{
    const std::vector<Token> thrown = listTokens(method->getDictionary(), method->getExceptions());
    if (thrown.empty())
        return;
    m_writer.writeSpaced(getKeywordText(kKwThrows));
    for (std::size_t i = 0; i < thrown.size(); ++i) {
        if (i)
            m_writer.append(",");
        m_writer.writeSpaced(method->tokenToString(thrown[i]));
    }
}

void FormaterJava::formatMethodDeclaration(const MethodC* method)
{
    const bool native = method->hasFlag(MethodC::kNative);
    const bool inInterface = asKindOf<InterfaceC>(method->getNamespace()) != nullptr;
    m_writer.write(javaScope(method->getScope()));
    writeModifier(method->hasStaticFlag(), kKwStatic);
    if (native) {
        writeModifier(method->hasFlag(MethodC::kFinal), kKwFinal);
        writeModifier(method->hasFlag(MethodC::kSynchronized), kKwSynchronized);
        writeModifier(true, kKwNative);
    } else if (!inInterface && !method->hasStaticFlag()) {
        writeModifier(true, kKwAbstract);
    }
    m_writer.ensureSpace();
    formatMethodSignature(method);
    formatExceptions(method);
    m_writer.append(";");
    m_writer.newLine();
}

void FormaterJava::formatMethodSignature(const MethodC* method)
{
    if (method->getReturnType())
        formatType(method->getReturnType());
    else if (!method->isConstructor())
        m_writer.writeSpaced(getKeywordText(kKwVoid));
    m_writer.writeSpaced(method->getName());
    formatParameters(method);
}

void FormaterJava::formatParameters(const MethodC* method)
{
    m_writer.alignContinuation();
    const ParametersC* params = method->getParams();
    if (!params || params->getCount() == 0) {
        m_writer.append("()", getOption(spaceBeforeParamList));
        return;
    }
    m_writer.append(getOption(spaceAfterParamOpen) ? "( " : "(", getOption(spaceBeforeParamList));
    for (int i = 0; i < params->getCount(); ++i) {
        if (const VariableC* parameter = params->get(i))
            formatParameter(parameter);
        if (i + 1 < params->getCount())
            m_writer.append(getOption(spaceAfterParamComma) ? ", " : ",");
        else
            m_writer.append(")");
    }
}

void FormaterJava::formatParameter(const VariableC* parameter)
{
    if (parameter->isConst() || parameter->isFinal()) {
        m_writer.writeSpaced(getKeywordText(kKwFinal));
        m_writer.ensureSpace();
    }
    formatType(parameter->getType());
    m_writer.append(parameter->getName(), true);
}

void FormaterJava::formatMethod(MethodC* method)
{
    if (getOption(blankLineBeforeMethod))
        m_writer.newLine();
    m_writer.write(javaScope(method->getScope()));
    writeModifier(method->hasStaticFlag(), kKwStatic);
    writeModifier(!method->hasStaticFlag() && asKindOf<InterfaceC>(method->getNamespace()), kKwDefault);
    writeModifier(method->hasFlag(MethodC::kFinal), kKwFinal);
    writeModifier(method->hasFlag(MethodC::kSynchronized), kKwSynchronized);
    writeModifier(method->hasFlag(MethodC::kStrict), kKwStrictfp);
    if (method->getReturnType()) {
        m_writer.ensureSpace();
        formatType(method->getReturnType());
    } else if (!method->isConstructor()) {
        m_writer.writeSpaced(getKeywordText(kKwVoid));
    }
    m_writer.writeSpaced(method->getName());
    formatParameters(method);
    formatExceptions(method);
    formatInitializers(method);
    formatMethodBody(method);
}

void FormaterJava::formatInitializers(const MethodC* method)
{
    if (!method->getInitializers().isEmpty()) {
        if (getOption(breakBeforeInitializers))
            m_writer.newLine();
        if (getOption(indentInitializers)) {
            m_writer.indent();
            m_writer.write(":");
        } else {
            m_writer.write(":", getOption(spaceAroundInitializerColon));
        }
        m_writer.write(method->tokenToString(method->getInitializers()),
                       getOption(spaceAroundInitializerColon));
        if (getOption(indentInitializers))
            m_writer.outdent();
    }
}

void FormaterJava::formatMethodBody(MethodC* method)
{
    if (getOption(methodBraceOnNewLine))
        m_writer.newLine();
    m_writer.append("{", getOption(spaceBeforeMethodBrace));
    m_writer.newLine();
    const std::vector<Ref<Object>> children = childrenOf(method);
    if (!children.empty()) {
        m_writer.indent();
        thenObjects(children);
        then([this] { m_writer.outdent(); });
    }
    then([this] { m_writer.writeLine("}"); });
}

void FormaterJava::formatTemplateHeader(const TemplateArgumentsC* arguments,
                                        const TokenDictionary* dictionary)
{
    m_writer.writeSpaced(getKeywordText(kKwTemplate));
    m_writer.append("<");
    for (int i = 0; arguments && i < arguments->getCount(); ++i) {
        const TemplateArgumentC* argument = arguments->get(i);
        const String text = argument ? argument->getText(dictionary) : String();
        if (i == 0) {
            m_writer.write(text, getOption(spaceBeforeFirstTemplateArgument));
        } else {
            m_writer.append(",", getOption(spaceBeforeTemplateComma));
            m_writer.write(text, getOption(spaceBeforeTemplateArgument));
        }
    }
    m_writer.append(">", getOption(spaceBeforeTemplateClose));
    if (getOption(breakAfterTemplateHeader))
        m_writer.newLine();
}

// --- Classes ------------------------------------------------------------------------------

namespace {

// A Java enum is a class whose EnumC child of its own name lists the constants.
const EnumC* javaEnumConstants(const ClassC& c)
{
    for (int i = 0; i < c.getChildCount(); ++i)
        if (const auto* constants = asKindOf<EnumC>(c.getChild(i));
            constants && constants->getName() == c.getName())
            return constants;
    return nullptr;
}

String modifiersOf(const ClassC& c)
{
    String text = c.getModifiersText();
    std::string& s = text.str();
    s.erase(0, s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' '));
    return text;
}

} // namespace

std::unordered_map<const VariableC*, VariableInitializerC*> FormaterJava::fieldInitializers(const ClassC& c)
{
    std::unordered_map<const VariableC*, VariableInitializerC*> values;
    const ObjectFields* fields = c.getFieldList();
    if (!fields || !c.getObjects())
        return values;
    for (const Ref<Object>& child : c.getObjects()->items())
        if (auto* initializer = asKindOf<VariableInitializerC>(child.get()))
            if (const VariableC* variable = initializer->getVariable();
                variable && variable->getNamespace() == &c &&
                fields->findField(variable->getName().view()) == variable)
                values.emplace(variable, initializer);
    return values;
}

void FormaterJava::formatEnumConstants(const EnumC* constants)
{
    for (int i = 0; i < constants->getValueCount(); ++i) {
        const Token name = constants->getValueName(i);
        Object* value = constants->getValue(i);
        const bool last = i + 1 == constants->getValueCount();
        then([this, constants, name] { m_writer.write(constants->tokenToString(name)); });
        auto* anonymous = asKindOf<NewClassExpressionC>(value);
        auto* call = anonymous ? anonymous->getConstructor() : asKindOf<CallExpressionC>(value);
        if (call && call->getParams() && call->getParams()->size() > 0) {
            then([this] { m_writer.append("("); });
            thenArguments(call->getParams());
        }
        if (anonymous) {
            then([this, anonymous] {
                m_writer.append(" {");
                m_writer.newLine();
                m_writer.indent();
                thenObjects(objectsOf(anonymous->getBody()));
                then([this] {
                    m_writer.outdent();
                    m_writer.write("}");
                });
            });
        }
        then([this, last] { m_writer.writeLine(last ? ";" : ","); });
    }
    if (constants->getValueCount() == 0)
        then([this] { m_writer.writeLine(";"); });
}

void FormaterJava::formatClassMembers(ClassC* c)
{
    const EnumC* enumConstants = javaEnumConstants(*c);
    if (enumConstants)
        formatEnumConstants(enumConstants);
    const auto initializers = fieldInitializers(*c);
    if (const ObjectFields* fields = c->getFieldList())
        for (int i = 0; i < fields->getFieldCount(); ++i) {
            const auto* field = asKindOf<VariableC>(fields->getField(i));
            if (!field)
                continue;
            then([this, field] { formatField(field); });
            const auto found = initializers.find(field);
            if (found != initializers.end() && found->second->getExpression()) {
                then([this] {
                    m_writer.ensureSpace();
                    m_writer.append("=");
                    m_writer.ensureSpace();
                });
                thenExpression(found->second->getExpression(), false);
            }
            then([this] {
                m_writer.append(";");
                m_writer.newLine();
            });
        }
    const std::vector<Ref<Object>> objects = objectsOf(c);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        auto* initializer = asKindOf<VariableInitializerC>(objects[i].get());
        if (initializer && initializers.count(initializer->getVariable()))
            continue; // printed with its field
        if (enumConstants && objects[i].get() == enumConstants)
            continue; // printed first
        Object* next = i + 1 < objects.size() ? objects[i + 1].get() : nullptr;
        // Every method of an interface is declared, unless it brings a body (a default or
        // static method).
        if (auto* method = asKindOf<MethodC>(objects[i].get());
            method && asKindOf<InterfaceC>(c) && !method->hasChildren() && method->isDeclarationOnly()) {
            then([this, method] { formatMethodDeclaration(method); });
            continue;
        }
        thenObject(objects[i].get(), next);
    }
}

void FormaterJava::formatInterface(InterfaceC* interface)
{
    if (interface->isDeclarationOnly()) {
        m_writer.write(getKeywordText(kKwInterface));
        m_writer.writeSpaced(interface->getName());
        m_writer.append(";");
        return;
    }
    m_writer.newLine();
    m_writer.writeSpaced(modifiersOf(*interface));
    m_writer.writeSpaced(interface->getQualifiersText());
    m_writer.writeSpaced(getKeywordText(kKwInterface));
    m_writer.writeSpaced(interface->getOtherText());
    m_writer.writeSpaced(interface->getName());
    // An interface extends its base and the interfaces it lists.
    std::vector<String> bases;
    if (!interface->getBaseClassName().isEmpty())
        bases.push_back(interface->getBaseClassName());
    if (const ObjectGroup* list = interface->getInterfaces())
        for (const Ref<Object>& entry : list->items())
            if (const auto* named = asKindOf<ObjectNamedBlock>(entry.get()))
                bases.push_back(named->getName());
    for (std::size_t i = 0; i < bases.size(); ++i) {
        if (i == 0)
            m_writer.writeSpaced(getKeywordText(kKwExtends));
        else
            m_writer.append(",");
        m_writer.writeSpaced(bases[i]);
    }
    if (getOption(classBraceOnNewLine))
        m_writer.newLine();
    m_writer.append("{", getOption(spaceBeforeClassBrace));
    m_writer.newLine();
    m_writer.indent();
    formatClassMembers(interface);
    then([this] {
        m_writer.outdent();
        m_writer.writeLine("}");
        m_writer.newLine();
    });
}

void FormaterJava::formatClass(ClassC* c)
{
    if (c->isDeclarationOnly()) {
        m_writer.writeSpaced(c->getKindKeyword());
        m_writer.writeSpaced(c->getName());
        m_writer.append(";");
        m_writer.newLine();
        return;
    }
    m_writer.newLine();
    if (const auto* templated = asKindOf<TemplateClassC>(c))
        formatTemplateHeader(templated->getTemplateArguments(), c->getDictionary());
    m_writer.writeSpaced(modifiersOf(*c));
    m_writer.writeSpaced(c->getQualifiersText());
    m_writer.writeSpaced(javaEnumConstants(*c) ? getKeywordText(kKwEnum) : c->getKindKeyword());
    m_writer.writeSpaced(c->getOtherText());
    m_writer.writeSpaced(c->getName());
    if (!c->getBaseClassName().isEmpty()) {
        m_writer.writeSpaced(getKeywordText(kKwExtends));
        m_writer.writeSpaced(c->getBaseClassName());
    }
    m_writer.newLine();
    m_writer.indent();
    if (const ObjectGroup* list = c->getInterfaces(); list && list->size() > 0) {
        m_writer.write(getKeywordText(kKwImplements));
        m_writer.write(" ");
        bool first = true;
        for (const Ref<Object>& entry : list->items()) {
            if (!first)
                m_writer.write(",");
            first = false;
            const auto* named = asKindOf<ObjectNamedBlock>(entry.get());
            m_writer.writeSpaced(named ? named->getName() : String());
        }
    }
    if (getOption(classBraceOnNewLine)) {
        m_writer.newLine();
        m_writer.outdent();
    }
    m_writer.append("{", getOption(spaceBeforeClassBrace));
    m_writer.newLine();
    if (getOption(classBraceOnNewLine))
        m_writer.indent();
    formatClassMembers(c);
    then([this] {
        m_writer.outdent();
        m_writer.writeLine("}");
        m_writer.newLine();
    });
}

bool isJavaReservedWord(std::string_view name)
{
    static constexpr std::array<std::string_view, 53> kWords = {
        "abstract", "assert",       "boolean",  "break",     "byte",   "case",      "catch",    "char",
        "class",    "const",        "continue", "default",   "do",     "double",    "else",     "enum",
        "extends",  "final",        "finally",  "float",     "for",    "goto",      "if",       "implements",
        "import",   "instanceof",   "int",      "interface", "long",   "native",    "new",      "package",
        "private",  "protected",    "public",   "return",    "short",  "static",    "strictfp", "super",
        "switch",   "synchronized", "this",     "throw",     "throws", "transient", "try",      "void",
        "volatile", "while",        "true",     "false",     "null"};
    return std::find(kWords.begin(), kWords.end(), name) != kWords.end() || name == "_";
}

} // namespace olv::codemodel

template class olv::ClassRecord<olv::codemodel::FormaterJava>;
