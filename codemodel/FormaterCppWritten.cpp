// The C++ printer's rules for a model read from C or C++ source. Such a model prints what the
// source wrote, in its order: moving a member's body out of its class, adding access labels or
// a return type, or dropping a specifier would change the program (an inline function would no
// longer be inline, a struct's members would no longer be public, C would not compile).
#include "codemodel/Classes.h"
#include "codemodel/DataTypes.h"
#include "codemodel/Declarations.h"
#include "codemodel/Expressions.h"
#include "codemodel/FormaterCpp.h"
#include "codemodel/Identifiers.h"
#include "codemodel/KeywordExpressionStatements.h"
#include "codemodel/LambdaExpressions.h"
#include "codemodel/Methods.h"
#include "codemodel/PreprocessorStatements.h"
#include "codemodel/WrittenTokens.h"

#include "parsing/CodeKeywordTables.h"

#include "platform/runtime/RecordTypes.h"
#include "platform/runtime/SourceTypes.h"

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <utility>

namespace olv::codemodel {

using namespace parsing;

namespace {

String trimmed(const String& text)
{
    std::string s = text.str();
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return String();
    return String(s.substr(first, s.find_last_not_of(' ') - first + 1));
}

// The keyword a class was written with. A class whose methods are all pure virtual is held as
// an interface: it was a struct when its first member takes public access without a label.
String classKeyword(const ClassC* c)
{
    if (!asKindOf<InterfaceC>(c))
        return c->getKindKeyword();
    const ObjectGroup* members = c->getMembers();
    for (const Ref<Object>& member : members ? members->items() : std::vector<Ref<Object>>()) {
        if (asKindOf<ScopeStatementC>(member.get()))
            break;
        if (const auto* method = asKindOf<MethodC>(member.get()))
            return getKeywordText(method->getScope() == kScopePublic ? kKwStruct : kKwClass);
    }
    return getKeywordText(kKwClass);
}

// "template <class T>", as the C-family parser groups it (group kind 24, from the keyword).
bool isTemplateHead(const TokenDictionary* d, Token token)
{
    constexpr int kTemplateGroup = 24;
    if (!d || !token.isGroup() || d->getGroupType(token) != kTemplateGroup)
        return false;
    const std::span<const Token> inner = d->getGroupTokens(token);
    return !inner.empty() && inner.front().isKeyword(kKwTemplate);
}

// A preprocessor line among a group's words, as the C-family parser groups it (kind 30).
bool isDirectiveLineGroup(const TokenDictionary* d, Token token)
{
    constexpr int kDirectiveGroup = 30;
    return d && token.isGroup() && d->getGroupType(token) == kDirectiveGroup;
}

// A directive's words as written. A block comment opened on its line and going on below keeps
// its opening row there ("/* a") where the rows after it print as they were and need their
// "/*": among statements and declarations, not among an expression's values, which print no
// comments.
String directiveWords(const TokenDictionary* d, Token tokens, bool commentRowsFollow)
{
    String text = writtenText(d, tokens);
    if (!commentRowsFollow)
        return text;
    std::vector<Token> open{tokens};
    while (!open.empty() && d) {
        const Token token = open.back();
        open.pop_back();
        if (token.isGroup())
            for (const Token inner : d->getGroupTokens(token))
                open.push_back(inner);
        else if (token.getType() == Token::kCommentFirst)
            return text.isEmpty() ? d->toString(token) : text + " " + d->toString(token);
    }
    return text;
}

// "int (*f(int a))(void)": the parser holds the returned type as the words written,
// "int ( * ) ( void )". The words before the "( * )" and those after it; false for any other.
bool splitReturnedFunction(const TypeBase* type, std::vector<Token>& before, std::vector<Token>& after)
{
    const auto* written = asKindOf<DataTypeC>(type);
    const TokenDictionary* d = written ? written->getDictionary() : nullptr;
    if (!d || !written->getTypeToken().isGroup() || d->getGroupType(written->getTypeToken()) != 0)
        return false;
    const std::span<const Token> words = d->getGroupTokens(written->getTypeToken());
    for (std::size_t i = 0; i + 3 < words.size(); ++i) {
        if (words[i].isOperator(kOpOpenParen) && words[i + 1].isOperator(kOpMultiply) &&
            words[i + 2].isOperator(kOpCloseParen)) {
            before.assign(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(i));
            after.assign(words.begin() + static_cast<std::ptrdiff_t>(i) + 3, words.end());
            return !before.empty();
        }
    }
    return false;
}

} // namespace

bool FormaterCpp::isWritten(const ObjectBlock* block)
{
    return block && block->getLineFirst() >= 0 && !isJavaDictionary(block->getDictionary());
}

void FormaterCpp::writeSpecifier(bool on, const char* word)
{
    if (on)
        m_writer.writeSpaced(word);
}

void FormaterCpp::formatWrittenTemplateHead(const TemplateArgumentsC* arguments,
                                            const TokenDictionary* dictionary)
{
    m_writer.writeSpaced(getKeywordText(kKwTemplate));
    m_writer.append("<");
    int depth = 0; // "<" less ">" written so far
    for (int i = 0; arguments && i < arguments->getCount(); ++i) {
        const TemplateArgumentC* argument = arguments->get(i);
        const TokenArray* tokens = argument ? argument->getTokens() : nullptr;
        if (i > 0)
            m_writer.append(",", getOption(spaceBeforeTemplateComma));
        writeWordsAndLines(dictionary, tokens ? tokens->tokens() : std::span<const Token>(),
                           [&](const String& text, bool first) {
                               m_writer.append(text, i == 0 && first
                                                         ? getOption(spaceBeforeFirstTemplateArgument)
                                                         : getOption(spaceBeforeTemplateArgument));
                               for (const char c : text.view())
                                   depth += c == '<' ? 1 : c == '>' ? -1 : 0;
                           });
    }
    // "class T = A<B>>": a ">>" read as one token already closed the head. Else an argument
    // ending in its own ">" was written "A<B> >": joined, the two would read as one ">>".
    const bool closes = m_writer.getLine().ends_with('>');
    if (depth >= 0)
        m_writer.append(">", closes || getOption(spaceBeforeTemplateClose));
    if (getOption(breakAfterTemplateHeader))
        m_writer.newLine();
}

// --- Classes ------------------------------------------------------------------------------

namespace {

// The variable a member or statement declares with no more than an initial value; none else.
const VariableC* declaredVariable(const Object* object)
{
    if (const auto* variable = asKindOf<VariableC>(object))
        return variable;
    const auto* statement = asKindOf<VariableStatementC>(object);
    if (!statement || (statement->getClass() != &classOf<VariableStatementC>() &&
                       statement->getClass() != &classOf<VariableInitializerC>() &&
                       statement->getClass() != &classOf<VariableConstructorC>()))
        return nullptr;
    return statement->getVariable();
}

// A runtime type's name as the printer writes it ("char" of the runtime's one-byte character).
using RuntimeNames = std::function<String(const String&)>;

// The type without its declarator's stars, references and lengths: what declarators share.
String baseTypeText(const TypeBase* type, const RuntimeNames& runtimeName = {})
{
    if (const auto* written = asKindOf<DataTypeC>(type))
        return written->getDictionary() ? written->getDictionary()->toString(written->getTypeToken()) +
                                              written->getDictionary()->toString(written->getQualifiers())
                                        : String();
    if (const auto* pointer = asKindOf<TypePointer>(type))
        return baseTypeText(pointer->getType(), runtimeName);
    if (const auto* array = asKindOf<TypeArray>(type))
        return baseTypeText(array->getElementType(), runtimeName);
    if (!type)
        return String();
    return runtimeName ? runtimeName(type->getName()) : type->getName();
}

// "int a = 1, *b;": the next variable is a further declarator of the previous one's declaration
// and can print after it: it shares the words before the declarator.
bool sharesDeclaration(const VariableC* previous, const VariableC* next, const RuntimeNames& runtimeName)
{
    return previous && next && previous != next && next->isDeclaredWithPrevious() && previous->getType() &&
           next->getType() &&
           baseTypeText(previous->getType(), runtimeName) == baseTypeText(next->getType(), runtimeName) &&
           previous->getModifiers() == next->getModifiers() && previous->isExtern() == next->isExtern() &&
           next->getDeclarator().isEmpty();
}

} // namespace

void FormaterCpp::formatWrittenClass(ClassC* c)
{
    const TokenDictionary* d = c->getDictionary();
    const auto* tagged = asKindOf<StructC>(c);
    const bool typedefs = tagged && c->hasFlagExtra(ClassC::kTypedef);
    // "struct { ... } u;": the model names the struct after its declarator ("u_Struct") and
    // declares u of it next; both print as the one declaration they were.
    const VariableC* declared = declaredVariable(getNextSibling());
    const bool unnamed = tagged && !typedefs && tagged->getTag().isEmpty() && !c->isDeclarationOnly() &&
                         c->getName().str().ends_with("_Struct") && declared &&
                         baseTypeText(declared->getType()) == c->getName();
    // "struct S { ... } s;": the declarator the parser marks as written after the body.
    const bool joined =
        unnamed || (!typedefs && !c->isDeclarationOnly() && declared && declared->isDeclaredWithPrevious() &&
                    baseTypeText(declared->getType()) == c->getName());
    // "typedef struct { ... } A, *PA;": the further names follow the first.
    const bool furtherNames = typedefs && furtherTypedefName(getNextSibling());
    if (!c->isDeclarationOnly())
        m_writer.newLine();
    if (const auto* templated = asKindOf<TemplateClassC>(c))
        formatWrittenTemplateHead(templated->getTemplateArguments(), d);
    // A struct's or union's template head is among the words before its keyword.
    std::vector<Token> other;
    if (c->getOther().isGroup() && d && d->getGroupType(c->getOther()) == 0) {
        const std::span<const Token> words = d->getGroupTokens(c->getOther());
        other.assign(words.begin(), words.end());
    } else if (!c->getOther().isEmpty()) {
        other.push_back(c->getOther());
    }
    if (!other.empty() && isTemplateHead(d, other.front())) {
        // "template <class T\n#if X\n, class U>\n#else\n>\n#endif": its lines as written.
        writeWordsAndLines(d, d->getGroupTokens(other.front()),
                           [this](const String& text, bool) { m_writer.writeSpaced(text); });
        if (getOption(breakAfterTemplateHeader) && !m_writer.getLine().empty())
            m_writer.newLine();
        other.erase(other.begin());
    }
    if (typedefs)
        m_writer.writeSpaced(getKeywordText(kKwTypedef));
    if (joined) {
        // "static struct { ... } s;": the declarator's storage words, read from the struct's.
        writeStorageWords(declared);
        other.erase(std::remove_if(other.begin(), other.end(),
                                   [](Token t) {
                                       const CodeKeyword* keyword =
                                           t.isKeyword() ? getCodeKeyword(t.getId()) : nullptr;
                                       return t.isKeyword(kKwConst) || t.isKeyword(kKwVolatile) ||
                                              (keyword && keyword->hasFlag(kKeywordStorageModifier));
                                   }),
                    other.end());
    }
    writeSpecifier(c->hasClassFlag(ClassC::kFriend), "friend");
    m_writer.writeSpaced(writtenText(d, other));
    m_writer.writeSpaced(classKeyword(c));
    // The words between the keyword and the name: "class LLVM_NODISCARD APInt".
    m_writer.writeSpaced(writtenText(d, c->getQualifiers()));
    if (!unnamed)
        m_writer.writeSpaced(typedefs ? writtenText(d, tagged->getTag()) : writtenText(d, c->getNameToken()));
    if (c->hasClassFlag(ClassC::kFinal))
        m_writer.writeSpaced("final");
    if (c->isDeclarationOnly()) {
        m_writer.append(";");
        m_writer.newLine();
        return;
    }
    bool first = true;
    if (!c->getBaseClass().isEmpty()) {
        m_writer.append(" :");
        first = false;
        writeBaseSpecifiers(c->getBaseAccess(), c->isBaseVirtual(), c->isBaseAccessBeforeVirtual());
        m_writer.writeSpaced(writtenText(d, c->getBaseClass()));
    }
    writeFurtherBases(c, first);
    if (getOption(classBraceOnNewLine))
        m_writer.newLine();
    m_writer.append("{", getOption(spaceBeforeClassBrace));
    m_writer.newLine();
    m_writer.indent();
    m_scopes.push_back(c);
    const std::vector<Ref<Object>> members =
        c->getMembers() ? c->getMembers()->items() : std::vector<Ref<Object>>();
    for (std::size_t i = 0; i < members.size(); ++i) {
        Object* member = members[i].get();
        Object* next = i + 1 < members.size() ? members[i + 1].get() : nullptr;
        then([this, member, next] { formatWrittenMember(member, next); });
    }
    then([this, c, typedefs, joined, furtherNames, d] {
        m_scopes.pop_back();
        m_writer.outdent();
        m_writer.write("}");
        if (openDeclarators(joined))
            return;
        if (typedefs)
            m_writer.writeSpaced(writtenText(d, c->getNameToken()));
        endDeclaration(furtherNames);
    });
}

void FormaterCpp::endDeclaration(bool furtherDeclarators)
{
    if (furtherDeclarators) {
        m_writer.append(", ");
        m_declarationOpen = true;
        return;
    }
    m_writer.append(";");
    m_writer.newLine();
}

bool FormaterCpp::furtherTypedefName(const Object* next)
{
    const auto* further = asKindOf<TypedefStatementC>(next);
    return further && further->isDeclaredWithPrevious() && further->getLineFirst() >= 0 &&
           !further->isAlias();
}

bool FormaterCpp::openDeclarators(bool joined)
{
    if (!joined)
        return false;
    m_writer.append(" ");
    m_declarationOpen = true; // the declarators follow
    return true;
}

void FormaterCpp::formatWrittenMember(Object* member, Object* next)
{
    if (formatAsWritten(member))
        return;
    if (const auto* label = asKindOf<ScopeStatementC>(member)) {
        m_writer.outdent();
        m_writer.write(trimmed(label->toString()));
        m_writer.append(":");
        m_writer.newLine();
        m_writer.indent();
        return;
    }
    if (auto* method = asKindOf<MethodC>(member))
        return formatWrittenMethod(method);
    if (auto* befriended = asKindOf<FriendStatementC>(member)) {
        // "friend X;": what it names, as written.
        m_writer.write(getKeywordText(kKwFriend));
        m_writer.ensureSpace();
        thenExpression(befriended->getExpression(), false);
        then([this] {
            m_writer.append(";");
            m_writer.newLine();
        });
        return;
    }
    if (const auto* field = asKindOf<VariableC>(member))
        return formatWrittenDeclaration(field, nullptr, next);
    if (auto* initializer = asKindOf<VariableInitializerC>(member);
        initializer && initializer->getVariable() &&
        initializer->getClass() == &classOf<VariableInitializerC>())
        return formatWrittenDeclaration(initializer->getVariable(), initializer->getExpression(), next);
    thenObject(member, next);
}

void FormaterCpp::writeDeclaratorStars(const TypeBase* type)
{
    if (const auto* written = asKindOf<DataTypeC>(type)) {
        if (!written->getPointerWords().isEmpty())
            m_writer.append(writtenText(written->getDictionary(), written->getPointerWords()));
        else
            m_writer.append(String(std::string(static_cast<std::size_t>(written->getPointer()), '*')));
        m_writer.append(written->isReference() ? "&" : written->isRvalueReference() ? "&&" : "");
    } else if (const auto* pointer = asKindOf<TypePointer>(type)) {
        m_writer.append(String(std::string(static_cast<std::size_t>(std::max(pointer->getDepth(), 0)), '*')));
    }
}

void FormaterCpp::writeFurtherDeclarator(const VariableC* variable)
{
    if (!m_readFromText)
        return FormaterJava::writeFurtherDeclarator(variable);
    // Its own stars, its name and its array lengths.
    const TypeBase* type = variable->getType();
    writeDeclaratorStars(type);
    m_writer.append(declaratorOf(variable));
    if (const auto* array = asKindOf<TypeArray>(type))
        m_writer.append(array->getCount() > 0 ? "[" + String::valueOf(array->getCount()) + "]"
                                              : String("[]"));
    writeArraySuffixes(type);
}

void FormaterCpp::formatWrittenDeclaration(const VariableC* variable, ExpressionC* value, Object* next)
{
    if (std::exchange(m_declarationOpen, false)) {
        writeFurtherDeclarator(variable);
    } else {
        formatField(variable);
    }
    if (value) {
        const auto* list = asKindOf<InitStructC>(value);
        m_writer.write(list && list->isDirect() ? " " : " = ");
        thenExpression(value, false);
    }
    const bool joined = sharesDeclaration(variable, declaredVariable(next),
                                          [this](const String& name) { return runtimeTypeName(name); });
    then([this, joined] { endDeclaration(joined); });
}

void FormaterCpp::formatWrittenConstructed(VariableConstructorC* constructed)
{
    // "T a(1), b(2);": its storage words, the declarator and the arguments; a further
    // declarator of the declaration before it has its own declarator alone.
    const VariableC* variable = constructed->getVariable();
    if (std::exchange(m_declarationOpen, false))
        writeFurtherDeclarator(variable);
    else
        formatField(variable);
    m_writer.append("(");
    thenArguments(constructed->getParams());
    const bool joined = sharesDeclaration(variable, declaredVariable(getNextSibling()),
                                          [this](const String& name) { return runtimeTypeName(name); });
    then([this, joined] { endDeclaration(joined); });
}

// --- Methods ------------------------------------------------------------------------------

String FormaterCpp::writtenMethodName(const MethodC* method) const
{
    const NamespaceC* ns = method->getNamespace();
    if (!ns || getNonPreprocessorParent(*method) == ns)
        return method->getName();
    // The enclosing blocks down from the outermost one that does not hold the method.
    std::vector<String> names{ns->getName()};
    for (const ObjectTokenized* up = getNonPreprocessorParent(*ns); up; up = getNonPreprocessorParent(*up)) {
        const auto* outer = asKindOf<NamespaceC>(up);
        if (!outer || asKindOf<ObjectFileBlock>(up))
            break;
        bool holds = false;
        for (const ObjectTokenized* at = method->getParent(); at && !holds; at = at->getParent())
            holds = at == outer;
        if (holds)
            break;
        names.push_back(outer->getName());
    }
    String text;
    for (auto name = names.rbegin(); name != names.rend(); ++name)
        text += *name + getOperatorText(kOpScope);
    return text + method->getName();
}

void FormaterCpp::formatWrittenSignature(const MethodC* method)
{
    const TokenDictionary* d = method->getDictionary();
    if (const auto* templated = asKindOf<TemplateMethodC>(method))
        formatWrittenTemplateHead(templated->getTemplateArguments(), d);
    // The words before the type keep their order ("static BOOST_FORCEINLINE", "inline static");
    // a specifier among them is not written again. "friend" read before the declaration leads.
    const auto unwritten = [&](bool on, std::string_view word) {
        return on && !holdsWord(d, method->getOther(), word);
    };
    writeSpecifier(unwritten(method->hasFlag(MethodC::kFriend), "friend"), "friend");
    m_writer.writeSpaced(writtenText(d, method->getOther()));
    writeSpecifier(unwritten(method->hasFlag(MethodC::kExtern), "extern"), "extern");
    writeSpecifier(unwritten(method->hasStaticFlag(), "static"), "static");
    writeSpecifier(unwritten(method->hasFlag(MethodC::kInline), "inline"), "inline");
    // "= 0" alone makes no "virtual": "f() BOOST_OVERRIDE = 0" overrides a virtual method.
    writeSpecifier(unwritten(method->isVirtual(), "virtual"), "virtual");
    writeSpecifier(unwritten(method->hasFlag(MethodC::kExplicit), "explicit"), "explicit");
    writeSpecifier(unwritten(method->hasFlag(MethodC::kConstexpr), "constexpr") &&
                       unwritten(true, "consteval"),
                   "constexpr");
    const bool trailing = method->hasFlag(MethodC::kTrailingReturn);
    std::vector<Token> before;
    std::vector<Token> after;
    const bool returnsFunction = !trailing && splitReturnedFunction(method->getReturnType(), before, after);
    if (trailing)
        m_writer.writeSpaced("auto");
    else if (returnsFunction)
        m_writer.writeSpaced(writtenText(d, before) + " (*"); // the name and parameters inside
    else if (method->getReturnType())
        formatType(method->getReturnType());
    if (returnsFunction)
        m_writer.append(writtenMethodName(method));
    else
        m_writer.writeSpaced(writtenMethodName(method));
    if (method->hasFlag(MethodC::kVoidParameters) && method->getParamCount() == 0)
        m_writer.append("(void)", getOption(spaceBeforeParamList));
    else if (const ParametersC* params = method->getParams(); params && params->getWritten())
        formatWrittenParameters(params->getWritten());
    else
        formatParameters(method);
    if (returnsFunction)
        m_writer.append(")" + writtenText(d, after));
    writeSpecifier(method->isConst(), "const");
    writeSpecifier(method->hasFlag(MethodC::kLvalueRef), "&");
    writeSpecifier(method->hasFlag(MethodC::kRvalueRef), "&&");
    // Attribute words stand before noexcept and a trailing return type, where macros such as
    // "LLVM_LVALUE_FUNCTION" are written.
    m_writer.writeSpaced(spacedText(d, method->getTrailing()));
    if (method->hasFlag(MethodC::kNoexcept)) {
        m_writer.writeSpaced("noexcept");
        m_writer.append(writtenText(d, method->getExceptions()));
    } else if (!method->getExceptions().isEmpty()) {
        m_writer.writeSpaced(getKeywordText(kKwThrow));
        m_writer.append("(");
        m_writer.append(writtenText(d, method->getExceptions()));
        m_writer.append(")");
    }
    if (trailing && method->getReturnType()) {
        m_writer.writeSpaced("->");
        formatType(method->getReturnType());
    }
    writeSpecifier(method->hasFlag(MethodC::kOverride), "override");
    writeSpecifier(method->hasFlag(MethodC::kFinal), "final");
    if (method->isAbstract())
        m_writer.append(" = 0");
    else if (method->hasFlag(MethodC::kDefaulted))
        m_writer.append(" = default");
    else if (method->hasFlag(MethodC::kDeleted))
        m_writer.append(" = delete");
}

void FormaterCpp::writeWordsAndLines(const TokenDictionary* d, std::span<const Token> tokens,
                                     const std::function<void(const String&, bool)>& words, bool spaced)
{
    std::size_t from = 0;
    const auto wordsUpTo = [&](std::size_t to) {
        const std::span<const Token> run = tokens.subspan(from, to - from);
        words(spaced ? spacedText(d, run) : writtenText(d, run), from == 0);
    };
    for (std::size_t at = 0; at < tokens.size(); ++at) {
        if (!isDirectiveLineGroup(d, tokens[at]))
            continue;
        wordsUpTo(at);
        from = at + 1;
        if (!m_writer.getLine().empty())
            m_writer.newLine();
        writeDirectiveLine(writtenText(d, tokens[at]), String());
    }
    wordsUpTo(tokens.size());
}

void FormaterCpp::formatWrittenParameters(const UnknownExpressionC* list)
{
    const TokenDictionary* d = list->getDictionary();
    const std::span<const Token> all =
        d && list->getTokens().isGroup() ? d->getGroupTokens(list->getTokens()) : std::span<const Token>();
    m_writer.append("(", getOption(spaceBeforeParamList));
    writeWordsAndLines(
        d, all, [this](const String& text, bool first) { m_writer.append(text, !first); }, true);
    // Closed in each branch of a conditional, the list has its ")" there.
    if (!closesInBranches(d, all))
        m_writer.append(")");
}

void FormaterCpp::formatWrittenMethod(MethodC* method)
{
    // A declaration whose body was written outside its class prints here as a declaration.
    const bool body = !method->isDeclarationOnly() && !method->hasFlag(MethodC::kDefinedOutside);
    if (body && getOption(blankLineBeforeMethod))
        m_writer.newLine();
    formatWrittenSignature(method);
    if (!body) {
        if (!method->headEndsBranch())
            m_writer.append(";");
        m_writer.newLine();
        return;
    }
    formatInitializers(method);
    m_scopes.push_back(method->getNamespace());
    formatMethodBody(method);
    then([this] { m_scopes.pop_back(); });
}

void FormaterCpp::formatExpressionNow(ExpressionC* expression, bool parenthesize, bool inlineLists)
{
    // "*get<Ns>(t)...", "a == b...": the pack expands the whole operand; in parentheses it
    // would expand the inner one alone.
    if (const auto* expansion = asKindOf<PostUnaryExpressionC>(expression);
        expansion && m_readFromText && expansion->getOperator().isOperator(kOpEllipsis))
        parenthesize = false;
    const auto* field = asKindOf<FieldIdentifierC>(expression);
    const VariableC* variable = field ? field->getVariable() : nullptr;
    const NamespaceC* owner = variable ? variable->getNamespace() : nullptr;
    // Within the class or one that names it as a base, the member's name alone.
    const auto within = [owner](const NamespaceC* scope) {
        if (scope == owner)
            return true;
        const auto* c = asKindOf<ClassC>(scope);
        if (!c || !owner)
            return false;
        if (c->getBaseClassName() == owner->getName())
            return true;
        for (const Ref<Object>& entry :
             c->getInterfaces() ? c->getInterfaces()->items() : std::vector<Ref<Object>>())
            if (const auto* base = asKindOf<ClassInterfaceC>(entry.get());
                base && base->getNameText(c->getDictionary()) == owner->getName())
                return true;
        return false;
    };
    if (owner && m_readFromText && std::any_of(m_scopes.begin(), m_scopes.end(), within)) {
        m_writer.write(variable->getName());
        return;
    }
    if (auto* lambda = asKindOf<LambdaC>(expression); lambda && !lambda->getHead().isEmpty()) {
        // "[&](int x) -> bool {", the body's statements, "}".
        m_writer.write(writtenText(m_dictionary.get(), lambda->getHead()));
        LambdaBodyC* body = lambda->getBody();
        return formatInlineBody([this, body] {
            if (body && body->getObjects())
                thenObjects(body->getObjects()->items());
        });
    }
    if (auto* lined = asKindOf<ExpressionLinesC>(expression))
        return formatExpressionLines(lined, parenthesize, inlineLists);
    if (auto* size = asKindOf<SizeofExpressionC>(expression); size && m_readFromText) {
        // "sizeof(**p)": the operand as written, with no parentheses of the printer's own.
        m_writer.write(size->isBare() ? "sizeof " : "sizeof(");
        thenExpression(size->getExpression(), false);
        if (!size->isBare())
            then([this] { m_writer.append(")"); });
        return;
    }
    // Tokens the parser kept unread print as written, parentheses and all.
    if (const auto* unknown = asKindOf<UnknownExpressionC>(expression);
        unknown && m_readFromText && unknown->getTokens().isGroup()) {
        m_writer.write(writtenText(m_dictionary.get(), unknown->getTokens()));
        return;
    }
    // A brace list stays within its statement, as C and C++ write it: "return {a, b};".
    if (auto* list = asKindOf<InitStructC>(expression); list && m_readFromText) {
        const std::vector<Ref<Object>> items =
            list->getValues() ? list->getValues()->items() : std::vector<Ref<Object>>();
        if (std::any_of(items.begin(), items.end(), [](const Ref<Object>& item) {
                return asKindOf<PreprocessorC>(item.get()) != nullptr;
            }))
            return formatWrittenListWithLines(list);
        inlineLists = true;
    }
    FormaterJava::formatExpressionNow(expression, parenthesize, inlineLists);
}

void FormaterCpp::formatExpressionLines(ExpressionLinesC* lined, bool parenthesize, bool inlineLists)
{
    // "(a\n#if X\n + b)\n#endif": the conditional opened inside the operand closes after it,
    // so its parentheses go around the lines; else around the operand alone, so that
    // "(a * b)\n#if X\n + c\n#endif" keeps them out of the conditional.
    ExpressionC* inner = lined->getExpression();
    const bool outside = parenthesize && !m_asWritten && !lined->getLinesBefore() &&
                         needsParentheses(inner) && holdsLines(inner);
    if (outside)
        m_writer.append("(");
    thenLines(lined->getLinesBefore());
    thenExpression(inner, parenthesize && !outside, inlineLists);
    thenLines(lined->getLinesAfter());
    if (outside)
        then([this] { m_writer.append(")"); });
}

void FormaterCpp::thenLines(const ObjectGroup* lines)
{
    for (const Ref<Object>& line : lines ? lines->items() : std::vector<Ref<Object>>()) {
        then([this] {
            if (!m_writer.getLine().empty())
                m_writer.newLine();
        });
        thenLineAmongValues(line.get());
    }
}

void FormaterCpp::thenLineAmongValues(Object* line)
{
    then([this] { ++m_linesAmongValues; });
    thenObject(line);
    then([this] { --m_linesAmongValues; });
}

bool FormaterCpp::holdsLines(const ExpressionC* expression)
{
    // Operands of operators, looked at without recursion: a model loaded from a file may nest
    // deeper than any stack.
    const auto operands = [](const ExpressionC* e) -> std::array<const ExpressionC*, 3> {
        if (const auto* binary = asKindOf<BinaryExpressionC>(e))
            return {binary->getLeft(), binary->getRight(), nullptr};
        if (const auto* unary = asKindOf<UnaryExpressionC>(e))
            return {unary->getExpression(), nullptr, nullptr};
        if (const auto* question = asKindOf<QuestionExpressionC>(e))
            return {question->getCondition(), question->getValueTrue(), question->getValueFalse()};
        return {nullptr, nullptr, nullptr};
    };
    std::vector<std::pair<const ExpressionC*, bool>> open{{expression, false}};
    while (!open.empty()) {
        auto& [e, expanded] = open.back();
        if (!e || m_holdsLines.count(e)) {
            open.pop_back();
            continue;
        }
        if (asKindOf<ExpressionLinesC>(e)) {
            m_holdsLines.emplace(e, true);
            open.pop_back();
            continue;
        }
        const std::array<const ExpressionC*, 3> inner = operands(e);
        if (!expanded) {
            expanded = true;
            for (const ExpressionC* operand : inner)
                if (operand && !m_holdsLines.count(operand))
                    open.emplace_back(operand, false);
            continue;
        }
        bool holds = false;
        for (const ExpressionC* operand : inner)
            holds = holds || (operand && m_holdsLines[operand]);
        m_holdsLines.emplace(e, holds);
        open.pop_back();
    }
    return expression && m_holdsLines[expression];
}

void FormaterCpp::formatWrittenListWithLines(InitStructC* list)
{
    const std::vector<Ref<Object>> items = list->getValues()->items();
    std::size_t last = items.size();
    for (std::size_t i = 0; i < items.size(); ++i)
        if (asKindOf<ExpressionC>(items[i].get()))
            last = i;
    m_writer.append("{");
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Read from text, each comma where it was written: a branch's last value may have none.
        const bool written = list->knowsCommas() && list->isCommaAfter(static_cast<int>(i));
        if (auto* line = asKindOf<PreprocessorC>(items[i].get())) {
            then([this] {
                if (!m_writer.getLine().empty())
                    m_writer.newLine();
            });
            thenLineAmongValues(line);
            if (written)
                then([this] { m_writer.append(", "); });
            continue;
        }
        thenExpression(asKindOf<ExpressionC>(items[i].get()), false, true);
        const bool comma = list->knowsCommas() ? written : i != last || list->hasLastComma();
        then([this, comma] {
            if (comma)
                m_writer.append(", ");
        });
    }
    then([this] { m_writer.append("}"); });
}

void FormaterCpp::formatWrittenVariable(VariableStatementC* statement)
{
    const VariableC* variable = statement->getVariable();
    if (!variable)
        return writeStatementLine(statement);
    auto* initialized = asKindOf<VariableInitializerC>(statement);
    // "int A::n = 2;": a member defined outside its class keeps the class's name before its own.
    const NamespaceC* owner = variable->getNamespace();
    m_qualifyDeclarator = owner && getNonPreprocessorParent(*statement) != owner &&
                          !asKindOf<ClassC>(getNonPreprocessorParent(*statement));
    formatWrittenDeclaration(variable, initialized ? initialized->getExpression() : nullptr,
                             getNextSibling());
    m_qualifyDeclarator = false;
}

void FormaterCpp::formatWrittenBitfield(VariableBitfieldC* bits)
{
    // "unsigned n : sizeof(unsigned) * CHAR_BIT - 1;": the width as written, with no
    // parentheses of the printer's own; "long : 32" names no field.
    std::string head = bits->VariableStatementC::toString().str();
    while (!head.empty() && head.back() == ' ')
        head.pop_back();
    m_writer.write(String(head) + " : ");
    thenExpression(bits->getWidth(), false);
    then([this] {
        m_writer.append(";");
        m_writer.newLine();
    });
}

void FormaterCpp::formatWrittenEnum(const EnumC* enumeration)
{
    const TokenDictionary* d = enumeration->getDictionary();
    // "enum { A, B } e;": the model names the enum after its declarator ("e_Enum") and declares
    // e of it next; both print as the one declaration they were.
    const VariableC* declared = declaredVariable(getNextSibling());
    const String name = enumeration->getName();
    const bool unnamed = !enumeration->isTypedef() && name.str().ends_with("_Enum") && declared &&
                         baseTypeText(declared->getType()).str().ends_with(" " + name.str());
    const bool joined =
        unnamed || (!enumeration->isTypedef() && declared && declared->isDeclaredWithPrevious() &&
                    baseTypeText(declared->getType()).str().ends_with(" " + name.str()));
    if (enumeration->isTypedef())
        m_writer.writeSpaced(getKeywordText(kKwTypedef));
    if (joined)
        writeStorageWords(declared);
    m_writer.writeSpaced(getKeywordText(kKwEnum));
    if (!unnamed)
        m_writer.writeSpaced(writtenText(d, enumeration->getHead()));
    m_writer.newLine();
    m_writer.writeLine("{");
    m_writer.indent();
    const int count = enumeration->getValueCount();
    int last = -1; // the last name: conditional lines are values without one
    for (int i = 0; i < count; ++i)
        if (!enumeration->isLine(i))
            last = i;
    // Whether the comma after the name at the index was written after a line that follows it.
    const auto commaAfterLine = [enumeration, count](int index) {
        for (int i = index + 1; i < count && enumeration->isLine(i); ++i)
            if (enumeration->isCommaAfterLine(i))
                return true;
        return false;
    };
    for (int i = 0; i < count; ++i) {
        const Token name = enumeration->getValueName(i);
        if (enumeration->isLine(i)) {
            thenLineAmongValues(enumeration->getValue(i));
            if (enumeration->isCommaAfterLine(i))
                then([this] { m_writer.write(","); });
            continue;
        }
        auto* value = asKindOf<ExpressionC>(enumeration->getValue(i));
        then([this, d, name, value] {
            m_writer.write(writtenText(d, name));
            if (value)
                m_writer.append(" = ");
        });
        thenExpression(value, false);
        // A comma after the last name only where the source wrote one.
        const bool comma = (i < last || enumeration->hasLastComma()) && !commaAfterLine(i);
        then([this, comma] {
            if (comma)
                m_writer.append(",");
            m_writer.newLine();
        });
    }
    const bool furtherNames = enumeration->isTypedef() && furtherTypedefName(getNextSibling());
    then([this, enumeration, d, joined, furtherNames] {
        m_writer.outdent();
        m_writer.write("}");
        if (openDeclarators(joined))
            return;
        if (enumeration->isTypedef())
            m_writer.writeSpaced(writtenText(d, enumeration->getNameToken()));
        endDeclaration(furtherNames);
    });
}

// --- Preprocessor lines and typedefs --------------------------------------------------------

void FormaterCpp::writeDirectiveLine(const String& head, const String& rest)
{
    const int level = m_writer.setIndent(0);
    m_writer.setLineSuffix(String());
    m_writer.append(head);
    if (!rest.isEmpty()) {
        m_writer.append(" ");
        m_writer.append(rest);
    }
    m_writer.newLine();
    m_writer.setIndent(level);
}

void FormaterCpp::formatWrittenDefine(const DefinePre* define)
{
    // A macro is one line, however long.
    const TokenDictionary* d = define->getDictionary();
    writeDirectiveLine(define->toString(), directiveWords(d, define->getBody(), m_linesAmongValues == 0));
}

void FormaterCpp::formatWrittenDirective(const PreprocessorC* directive)
{
    const TokenDictionary* d = directive->getDictionary();
    const auto* line = asKindOf<UnknownPre>(directive);
    writeDirectiveLine(writtenText(d, directive->getPreKeyword()),
                       line ? directiveWords(d, line->getTokens(), m_linesAmongValues == 0) : String());
}

void FormaterCpp::formatWrittenTypedef(const TypedefStatementC* statement)
{
    const TokenDictionary* d = statement->getDictionary();
    if (!statement->getTemplateHead().isEmpty()) {
        m_writer.writeSpaced(writtenText(d, statement->getTemplateHead()));
        if (getOption(breakAfterTemplateHeader))
            m_writer.newLine();
    }
    const String name = writtenText(d, statement->getNameToken());
    if (statement->isAlias()) {
        m_writer.writeSpaced("using");
        m_writer.writeSpaced(name);
        m_writer.append(" =");
        formatType(statement->getDataType());
        m_writer.append(";");
        m_writer.newLine();
        return;
    }
    const bool further = std::exchange(m_declarationOpen, false) && statement->isDeclaredWithPrevious();
    if (further) {
        // "*PA" after "typedef struct { ... } A, ": the words before it are the first's.
        writeDeclaratorStars(statement->getDataType());
    } else {
        m_writer.writeSpaced(getKeywordText(kKwTypedef));
        formatType(statement->getDataType());
    }
    // "(&name)", "(WINAPI *name)": the declarator as written; else the name alone, as in a
    // function type's "typedef void F(int);".
    const String declarator =
        statement->getDeclaratorToken().isEmpty() ? name : writtenText(d, statement->getDeclaratorToken());
    if (statement->getParamsToken().isEmpty()) {
        m_writer.writeSpaced(declarator);
        const String after = writtenText(d, statement->getLengthsToken());
        if (after.view().starts_with('['))
            m_writer.append(after);
        else
            m_writer.writeSpaced(after); // "__attribute__ ((mode (SI)))"
    } else {
        m_writer.writeSpaced(declarator);
        m_writer.append(writtenText(d, statement->getParamsToken()));
    }
    endDeclaration(furtherTypedefName(getNextSibling()));
}

} // namespace olv::codemodel
