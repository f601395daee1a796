/*
 * Prints an object tree as C++ source. It first settles where the tree came from: C or C++ text
 * keeps what was written, a Java tree is translated (objects held by pointer, some types renamed,
 * method bodies moved out of the class), and other models follow the printer's own rules.
 * formatObject then picks a method for each object and leaves what it does not know to the Java
 * printer. These methods share one work list, so text that follows a queued part, and the class
 * depth that depends on it, are handled in queued steps.
 */
#include "codemodel/FormaterCpp.h"

#include "codemodel/Calls.h"
#include "codemodel/Classes.h"
#include "codemodel/Conditionals.h"
#include "codemodel/DataTypes.h"
#include "codemodel/Identifiers.h"
#include "codemodel/PreprocessorStatements.h"
#include "codemodel/SimpleStatements.h"
#include "codemodel/WrittenTokens.h"

#include "parsing/CodeKeywordTables.h"

#include "platform/runtime/ObjectProps.h"
#include "platform/runtime/RecordTypes.h"
#include "platform/runtime/SourceTypes.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

namespace olv::codemodel {

using namespace parsing;

namespace {

// The C-family parser's group of what stood between "(" and ")".
constexpr int kParenthesesGroup = 22;
// The group type of an array length kept together with its brackets; arraySuffixes writes such a
// group as it is and adds no second pair.
constexpr int kBracketsGroup = 23;

// Asks the runtime for its own name of a basic type, which may differ from the word passed in. A
// type the runtime does not know keeps that word.
String basicTypeName(const char* name)
{
    const Ref<TypeBase> type = TypeBase::getBasicType(name);
    return type ? type->getName() : String(name);
}

// Answers a copy of the list, whose references keep the objects alive while a caller loops over
// it. A missing block, or one without a list, counts as empty.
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
    // A single size is treated as a list of one. A group of type 0 is opened into its members, so
    // that the sizes 2 and 3 come out as "[2][3]".
    std::vector<Token> tokens{arrays};
    if (arrays.isGroup() && dictionary->getGroupType(arrays) == 0) {
        const std::span<const Token> group = dictionary->getGroupTokens(arrays);
        tokens.assign(group.begin(), group.end());
    }
    for (const Token size : tokens) {
        if (size.isOperator(kOpBrackets))
            text += String("[]");
        else if (size.isOperator(kOpCall))
            text += String("()"); // "int (*fe[])()": a function type without parameters
        else if (size.isKeyword(kKwConst) || size.isKeyword(kKwVolatile))
            text += " " + writtenText(dictionary, size); // "int *(C::*g)() const"
        else if (size.isGroup() && (dictionary->getGroupType(size) == kParenthesesGroup ||
                                    dictionary->getGroupType(size) == kBracketsGroup))
            text += writtenText(dictionary, size); // "(int)" of a function type, "[N + 1]"
        else
            text += "[" + writtenText(dictionary, size) + "]";
    }
    return text;
}

// Constructors, destructors and conversion operators have no return type in C++.
bool takesNoReturnType(const MethodC* method)
{
    // A conversion operator is told from the other operators by its missing return type: "operator
    // bool" gets no "void" in front, as a plain method without a type would.
    return method->isConstructor() || method->isDestructor() ||
           (method->isOperator() && !method->getReturnType());
}

bool isPlainVoid(const TypeBase* type)
{
    const auto* written = asKindOf<DataTypeC>(type);
    return written && written->isVoid();
}

} // namespace

// A dictionary counts as Java's when its keywords include "super", which C++ does not reserve.
// Without a dictionary or keywords the answer is false, so callers that must tell C++ from
// "unknown" test the dictionary themselves, as format does.
bool FormaterCpp::isJavaDictionary(const TokenDictionary* dictionary)
{
    const KeywordDictionary* keywords = dictionary ? dictionary->getKeywords() : nullptr;
    return keywords && keywords->find("super") != nullptr;
}

// Gives a Java type the name it has in the printed C++. Java's long has 64 bits and its char 16,
// which C++'s own need not have, so the two become "jlong" and "jchar". A name outside the table
// passes unchanged: "Vector" stays "Vector".
String FormaterCpp::mapTypeName(const String& name)
{
    // Built on the first call and kept; the keys for long and char are the runtime's names, so
    // they match what a runtime type answers as its name.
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

// Tells whether a "*" belongs after the name. It knows just the three exceptions, so "int" passes
// as an object here; for a written Java type, formatTypeName tests for built-in types beside it.
bool FormaterCpp::isObjectTypeName(const String& name)
{
    static const String voidName = basicTypeName("void");
    return name != "Color" && name != "SystemColor" && name != voidName;
}

int FormaterCpp::constKeyword() const
{
    return kKwConst;
}

String FormaterCpp::initializersText(const MethodC* method) const
{
    return writtenText(method->getDictionary(), method->getInitializers());
}

String FormaterCpp::qualifiedName(const NamespaceC* ns)
{
    if (!ns)
        return String();
    // Collected from the inside out and joined in reverse: for Inner within Outer the list is
    // Inner, Outer and the text "Outer::Inner".
    std::vector<String> names{ns->getName()};
    // Conditional blocks between two classes are stepped over, since an "#if" around a nested
    // class is no part of its name. Any other parent that is not a class ends the climb.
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
    // True for a dictionary that is not Java's. An object without a dictionary gets false, and its
    // type names then go through mapTypeName like Java's.
    m_sourceTypeNames = dictionary && !isJavaDictionary(dictionary);
    // The tokens of variables are read through this dictionary in writeStorageWords, declaratorOf
    // and formatParameter, so it has to be set before the walk begins.
    m_dictionary = const_cast<TokenDictionary*>(dictionary);
    // Read from C or C++ text (its file keeps the source, or its blocks their lines): then the
    // print keeps what the text wrote. Models built otherwise (decompiled code) print by the
    // printer's own rules.
    const ObjectTokenized* root = tokenized;
    // Climbs to the root, since the file block is what holds the source. The bound ends the climb
    // if the parents form a ring.
    for (int steps = 0; root && root->getParent() && steps < 100000; ++steps)
        root = root->getParent();
    const auto* file = asKindOf<ObjectFileBlock>(root);
    const auto* block = asKindOf<ObjectBlock>(object);
    m_readFromText =
        m_sourceTypeNames && ((file && file->getSource()) || (block && block->getLineFirst() >= 0));
    // This way needs the source text itself. A block that knows its lines but whose file kept no
    // source prints once, from the tree.
    if (m_readFromText && file && file->getSource())
        return formatWithDeclarationsAsWritten(object, out, *file->getSource());
    return printOnce(object, out);
}

// Resets what one walk leaves behind, so that a printer can be used again. A filled
// m_printedBlocks would hold back conditional bodies that the run before had printed, and a walk
// cut at its limit can leave m_classDepth above 0, which would keep the definitions after a class
// from being printed.
bool FormaterCpp::printOnce(Object* object, OutputStream* out)
{
    m_holdsLines.clear();
    m_linesAmongValues = 0;
    m_printedBlocks = nullptr;
    m_scopes.clear();
    m_classDepth = 0;
    m_declarationOpen = false;
    m_qualifyDeclarator = false;
    const bool done = FormaterJava::format(object, out);
    m_holdsLines.clear();
    return done;
}

String FormaterCpp::runtimeTypeName(const String& name) const
{
    // C's char is the runtime's one-byte character type.
    static const String asciiChar = basicTypeName("AsciiChar");
    // Names from C or C++ source stay as they are, except that the runtime's one-byte character
    // type goes back to "char", the word the source used.
    if (m_sourceTypeNames)
        return m_readFromText && name == asciiChar ? getKeywordText(kKwChar) : name;
    return mapTypeName(name);
}

// The cases are tried in order and the first that fits ends the dispatch, so a new case has to
// stand before any wider one it overlaps. Many of them ask for m_readFromText: the same kind of
// object in a translated or built model prints by a later case or by FormaterJava.
void FormaterCpp::formatObject(Object* object)
{
    if (formatAsWritten(object))
        return;
    // A define is a block directive too, but it is left to the cases further down, which print its
    // body.
    if (auto* directive = asKindOf<BlockPre>(object); directive && !asKindOf<DefinePre>(directive)) {
        // A conditional directive and the lines it governs start in column 0; the directive is
        // a line of its own, or the first governed line would join it.
        const int level = m_writer.setIndent(0);
        const auto* branch = asKindOf<ConditionalPre>(directive);
        if (branch && branch->getCondition() && m_readFromText)
            formatWrittenDirective(branch->getCondition()); // "#if A && B" as its tokens read
        else
            m_writer.writeLine(directive->toString());
        thenObject(directive->getDefBlock());
        // The governed lines are still queued at this point, so the old level has to come back in
        // a step behind them. Without such lines nothing is pending and the step runs at once.
        then([this, level] { m_writer.setIndent(level); });
        return;
    }
    if (const auto* import = asKindOf<ImportStatementC>(object); import && m_readFromText) {
        // C++'s "using namespace N;" and "using A::b;".
        m_writer.write("using");
        m_writer.writeSpaced(writtenText(import->getDictionary(), import->getNameToken()));
        m_writer.append(";");
        m_writer.newLine();
        return;
    }
    // Outside C++ text an import is translated: its name goes between the quotes of an include, as
    // the model gives it.
    if (const auto* import = asKindOf<ImportStatementC>(object)) {
        m_writer.write("#include \"");
        m_writer.write(import->getName());
        m_writer.write("\"");
        m_writer.newLine();
        return;
    }
    // A first line of 0 or more marks a typedef read from text, which prints from its written
    // tokens; a built one is put together from its parts.
    if (const auto* typedefs = asKindOf<TypedefStatementC>(object))
        return typedefs->getLineFirst() >= 0 ? formatWrittenTypedef(typedefs) : formatTypedef(typedefs);
    if (const auto* word = asKindOf<IdentifierExpressionC>(object); word && m_readFromText) {
        // A name alone among declarations is a macro's word ("Q_OBJECT", "__BEGIN_DECLS",
        // "CP_STATIC_IF_GLIBCPP_V3"): a ";" after it would be a declaration of its own.
        // "__extension__ typedef ...": the compiler's word leads the declaration after it, anywhere.
        const ObjectTokenized* scope = getNonPreprocessorParent(*word);
        if (!scope || asKindOf<ObjectFileBlock>(scope) || asKindOf<NamespaceC>(scope) ||
            word->toString() == "__extension__") {
            m_writer.writeLine(word->toString());
            return;
        }
    }
    if (auto* constructed = asKindOf<VariableConstructorC>(object);
        constructed && m_readFromText && constructed->getVariable())
        return formatWrittenConstructed(constructed); // "static unsigned n(seed());"
    if (auto* macro = asKindOf<MacroC>(object); macro && m_readFromText && macro->endsItsLine()) {
        // "PROFILE(char)" on its line: a ";" after it would be a token of its own.
        thenExpression(macro, false);
        then([this] { m_writer.newLine(); });
        return;
    }
    if (const auto* enumeration = asKindOf<EnumC>(object);
        enumeration && m_readFromText && enumeration->getLineFirst() >= 0)
        return formatWrittenEnum(enumeration);
    if (const auto* define = asKindOf<DefinePre>(object); define && !define->getBody().isEmpty())
        return formatWrittenDefine(define);
    if (const auto* include = asKindOf<IncludePre>(object);
        include && m_readFromText && include->isMacroName()) {
        // "#include BOOST_ABI_PREFIX": a macro names the file, no quotes around it.
        return writeDirectiveLine(writtenText(include->getDictionary(), include->getPreKeyword()),
                                  writtenText(include->getDictionary(), include->getFileNameToken()));
    }
    if (const auto* directive = asKindOf<PreprocessorC>(object);
        directive && m_readFromText && !asKindOf<BlockPre>(directive) && !asKindOf<IncludePre>(directive))
        return formatWrittenDirective(directive);
    // The class is compared exactly because asKindOf would accept subclasses too, and those are
    // left to the cases below or to FormaterJava.
    if (auto* variable = asKindOf<VariableStatementC>(object);
        variable && m_readFromText &&
        (variable->getClass() == &classOf<VariableStatementC>() ||
         variable->getClass() == &classOf<VariableInitializerC>()))
        return formatWrittenVariable(variable);
    if (auto* bits = asKindOf<VariableBitfieldC>(object); bits && m_readFromText && bits->getWidth())
        return formatWrittenBitfield(bits);
    if (auto* linkage = asKindOf<ExternCBlockC>(object); linkage && m_readFromText) {
        // A block left open in this branch must not get a "}" here: the brace is printed where it
        // stands, by the BlockEndC case below, and a second one would unbalance the code. Its
        // objects are queued with no closing step behind them.
        if (linkage->getState() != ObjectBlock::kStateNotClosed)
            return formatBlock(linkage); // extern "C" { ... }
        // "#ifdef __cplusplus / extern "C" { / #endif": the "}" stands in a later branch.
        m_writer.writeLine(linkage->toString());
        m_writer.writeLine("{");
        return thenObjects(objectsOf(linkage));
    }
    if (auto* ns = asKindOf<NamespaceC>(object);
        ns && m_readFromText && !asKindOf<ClassC>(ns) && ns->getState() == ObjectBlock::kStateNotClosed) {
        // "#if A\nnamespace n\n{\n#endif": the "}" stands in a later branch or after the chain.
        m_writer.writeLine(ns->toString());
        m_writer.writeLine("{");
        return thenObjects(objectsOf(ns));
    }
    if (asKindOf<ScopeStatementC>(object) && m_readFromText)
        return formatWrittenMember(object, nullptr); // "public:" inside a conditional branch
    if (asKindOf<BlockEndC>(object) && m_readFromText)
        return m_writer.writeLine("}"); // a "}" that closes a block opened in another branch
    if (const auto* aggregate = asKindOf<ObjectAggregate>(object))
        return writeObjectLine(aggregate->getAggregate());
    FormaterJava::formatObject(object);
}

// For a typedef without source lines. Everything here is written at once and nothing is queued, so
// the ";" can follow directly without a call of then.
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
    // "(*f) (a, (T *) &b)", "dev{}()": what is called, then the arguments, each as written; the
    // call's own text would put its parentheses around them by the printer's rules, and lose
    // a type's brace list.
    if (auto* indirect = asKindOf<IndirectCallC>(call); indirect && m_readFromText && indirect->getCallee()) {
        // The callee may queue parts of its own, so the "(" waits behind it; written at once it
        // could come out before the callee.
        thenExpression(indirect->getCallee(), false);
        then([this] { m_writer.append("("); });
        return thenArguments(call->getParams());
    }
    // Read from text, a function's or a member's call prints its object and arguments as the
    // printer prints every expression ("f((const char *) p)" keeps its const). Any other
    // call's own text holds its object, this, super or namespace prefix.
    auto* onObject = asKindOf<ObjectCallC>(call);
    // Both the object and its operator, such as "." or "->", must be there to rebuild the call.
    // The class is compared exactly, so that subclasses with a prefix of their own keep their own
    // text.
    const bool member = onObject && onObject->getClass() == &classOf<ObjectCallC>() &&
                        onObject->getObject() && !onObject->getOperator().isEmpty();
    // A type given to a macro ("va_arg(ap, const char *)") reads as an operator without its
    // operand: such a call stays as its text.
    const auto incomplete = [](const Ref<Object>& argument) {
        // Searches the operands with a list rather than by recursion, so a long chain of operators
        // cannot exhaust the stack. Whatever is not a binary expression ends its branch: "a + b *
        // c" is complete, while "char *" has no right operand and answers true.
        std::vector<const ExpressionC*> open{asKindOf<ExpressionC>(argument.get())};
        while (!open.empty()) {
            const auto* binary = asKindOf<BinaryExpressionC>(open.back());
            open.pop_back();
            if (!binary)
                continue;
            if (!binary->getLeft() || !binary->getRight())
                return true;
            open.push_back(binary->getLeft());
            open.push_back(binary->getRight());
        }
        return false;
    };
    const ObjectGroup* arguments = call->getParams();
    // "::write(s, &n, sizeof(int) * 2)": a call at the global scope, its "::" before the name.
    const bool global = call->getClass() == &classOf<GlobalCallC>();
    const bool plain =
        call->getClass() == &classOf<CallExpressionC>() || call->getClass() == &classOf<MacroC>() || global;
    if (auto* macro = asKindOf<MacroC>(call); macro && macro->isWordAlone()) {
        m_writer.write(call->tokenToString(call->getNameToken())); // no parentheses were written
        return;
    }
    if (!m_readFromText || (!plain && !member) ||
        (arguments && std::any_of(arguments->items().begin(), arguments->items().end(), incomplete))) {
        m_writer.write(call->toString());
        return;
    }
    if (member) {
        thenExpression(onObject->getObject(), true);
        then([this, onObject] { m_writer.append(onObject->tokenToString(onObject->getOperator())); });
    }
    // For a member call the object and operator may still be pending, so the name is queued behind
    // them. For a plain call nothing is pending yet and the name is written at once.
    then([this, call, global] {
        // The name as written: the method it was bound to may be named otherwise ("bool(t)"
        // bound to "operator bool").
        String name = call->tokenToString(call->getNameToken());
        // The bound method's name is a fallback for a call that carries no written name.
        if (const MethodC* method = call->getMethod(); name.isEmpty() && method) {
            StringBuffer text;
            method->appendName(text);
            name = text.toString();
        }
        m_writer.append((global ? getOperatorText(kOpScope) : String()) + name + "(");
    });
    thenArguments(call->getParams());
}

// Answers the objects to print inside a conditional. When several conditionals share one code
// block, the first to ask gets the block's objects and the later ones get their own, so that the
// shared code prints once in a run. The call marks the block as printed, so it must be made once
// per conditional: a second call would give a different answer.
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
    // Writes the type up to where the name begins. Array suffixes are left out because C++ puts
    // them behind the name; formatType and formatDeclarator add them.
    if (const auto* written = asKindOf<DataTypeC>(type)) {
        const TokenDictionary* dictionary = written->getDictionary();
        // Without a type token or a dictionary nothing can be spelled, and the declaration goes on
        // with its name.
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
        m_writer.writeSpaced(writtenText(dictionary, written->getQualifiers()));
        // A type kept as its written words ("M(H, void(int))", "const T &f MACRO") is laid out
        // as a declaration is. Template closers stay as the words hold them: spaced, ">>>>>"
        // would be split where the parser did not split it.
        const bool words = written->getTypeToken().isGroup() &&
                           dictionary->getGroupType(written->getTypeToken()) == 0 && text.indexOf('>') < 0;
        m_writer.writeSpaced(words ? spacedText(dictionary, written->getTypeToken()) : text);
        // The written words come before the count because they can hold more than stars, such as a
        // const after one. A bare count of 2 gives "**".
        if (!written->getPointerWords().isEmpty())
            m_writer.writeSpaced(writtenText(dictionary, written->getPointerWords()));
        else if (written->getPointer() > 0)
            m_writer.writeSpaced(String(std::string(static_cast<std::size_t>(written->getPointer()), '*')));
        if (written->isReference())
            m_writer.writeSpaced("&");
        else if (written->isRvalueReference())
            m_writer.writeSpaced("&&");
    } else if (asKindOf<TypeReference>(type)) {
        // The type's name carries no "*" of its own, so one is added, except for the names that
        // isObjectTypeName treats as values.
        const String name = runtimeTypeName(type->toString());
        m_writer.writeSpaced(name);
        if (isObjectTypeName(name))
            m_writer.write("*");
    } else if (const auto* pointer = asKindOf<TypePointer>(type)) {
        // A pointer without a target type still writes its "*", after an empty name.
        m_writer.writeSpaced(runtimeTypeName(pointer->getType() ? pointer->getType()->toString() : String()));
        m_writer.write("*");
    } else if (asKindOf<TypeBinary>(type)) {
        m_writer.write(type->getName());
    } else {
        m_writer.write(runtimeTypeName(type->getName()));
    }
}

// Covers written types, which carry their suffixes as tokens. The length of a TypeArray comes from
// formatDeclarator instead.
void FormaterCpp::writeArraySuffixes(const TypeBase* type)
{
    if (const auto* written = asKindOf<DataTypeC>(type))
        m_writer.append(arraySuffixes(written));
}

// For a type with no name behind it, such as a return type, so the suffixes follow the type
// directly.
void FormaterCpp::formatType(const TypeBase* type)
{
    if (!type)
        return;
    m_writer.ensureSpace();
    formatTypeName(type);
    writeArraySuffixes(type);
}

// Writes the type in two parts around the name, as C++ wants it: for an array of 4 ints named
// grid, "int", then "grid", then "[4]". Without a type the name stands alone.
void FormaterCpp::formatDeclarator(const TypeBase* type, const String& name)
{
    if (const auto* array = asKindOf<TypeArray>(type); array && m_readFromText) {
        // "char buf[64]": the element type, the name, then the length.
        formatDeclarator(array->getElementType(), name);
        // A count of 0 or less stands for a length that is not given and prints as "[]"; 64 prints
        // as "[64]".
        m_writer.append(array->getCount() > 0 ? "[" + String::valueOf(array->getCount()) + "]"
                                              : String("[]"));
        return;
    }
    if (type) {
        m_writer.ensureSpace();
        formatTypeName(type);
    }
    m_writer.writeSpaced(name);
    writeArraySuffixes(type);
}

// Goes through formatDeclarator so that an array's suffixes land behind the name here too.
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

// Leaves out the ";", because an initial value may have to come first; formatClassBody queues both
// behind the field.
void FormaterCpp::formatField(const VariableC* field)
{
    writeStorageWords(field);
    formatDeclarator(field->getType(), declaratorOf(field));
}

void FormaterCpp::writeStorageWords(const VariableC* field)
{
    // extern "C", and storage words written before others ("const static"): a word written
    // there is not written again from its flag.
    const Token other = m_readFromText ? field->getOther() : Token();
    const TokenDictionary* d = m_dictionary.get();
    m_writer.writeSpaced(writtenText(d, other));
    if (field->isExtern() && !holdsWord(d, other, "extern"))
        m_writer.writeSpaced(getKeywordText(kKwExtern));
    if (field->hasStaticFlag() && !holdsWord(d, other, "static"))
        m_writer.writeSpaced(getKeywordText(kKwStatic));
    // A Java final field becomes const, and a field with both flags gets the word once.
    if ((field->isConst() || field->isFinal()) && !holdsWord(d, other, "const"))
        m_writer.writeSpaced(getKeywordText(kKwConst));
    if (field->isVolatile() && !holdsWord(d, other, "volatile"))
        m_writer.writeSpaced(getKeywordText(kKwVolatile));
}

// Chooses how the variable is named: by its written declarator if it has one, else with its
// namespace in front while m_qualifyDeclarator is set, else by the bare name. A written declarator
// is never given a qualifier here, since its tokens already say what the source put there.
String FormaterCpp::declaratorOf(const VariableC* variable) const
{
    if (variable->getDeclarator().isEmpty() && m_qualifyDeclarator && variable->getNamespace())
        return variable->getNamespace()->getName() + getOperatorText(kOpScope) + variable->getName();
    if (variable->getDeclarator().isEmpty())
        return variable->getName();
    return writtenText(m_dictionary.get(), variable->getDeclarator());
}

void FormaterCpp::formatParameter(const VariableC* parameter)
{
    if (parameter->isConst())
        m_writer.writeSpaced(getKeywordText(kKwConst));
    // "char rows[4]": the length after the name, as a variable's.
    formatDeclarator(parameter->getType(), declaratorOf(parameter));
    // The default value is kept as tokens, not as an expression, so it is written at once. Nothing
    // is queued here, and a caller may go on with the next parameter directly.
    if (!parameter->getDefaultValue().isEmpty()) {
        m_writer.append(" = ");
        m_writer.append(writtenText(m_dictionary.get(), parameter->getDefaultValue()));
    }
}

// Writes the definition that a static member gets outside its class, such as "const int
// Outer::sizes[4] = ...;". The word static is left out, since C++ allows it just at the
// declaration inside the class. A null value gives a definition without an initial value.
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
    // The value may still be pending, so the ";" waits behind it; without a value the step runs at
    // once.
    then([this] {
        m_writer.append(";");
        m_writer.newLine();
    });
}

// --- Methods ------------------------------------------------------------------------------

void FormaterCpp::formatMethodSignature(const MethodC* method)
{
    m_writer.ensureSpace();
    // A missing return type becomes "void", except for a constructor, a destructor or a conversion
    // operator, where C++ allows no type.
    if (method->getReturnType())
        formatType(method->getReturnType());
    else if (!takesNoReturnType(method))
        m_writer.writeSpaced(basicTypeName("void"));
    // The signature ends without ";" or body, because its callers go on differently:
    // formatMethodDeclaration with "throw", "=0" and ";", formatInterfaceMacros with the line's
    // "\".
    m_writer.writeSpaced(method->getName());
    formatParameters(method);
    if (method->isConst())
        m_writer.writeSpaced(getKeywordText(kKwConst));
}

// Prints the declaration that stands inside the class; a body is not looked at here, since
// formatDefinitions prints it after the outermost class. A method that isWritten accepts goes to
// formatWrittenMethod instead, with its own words.
void FormaterCpp::formatMethodDeclaration(const MethodC* method)
{
    if (isWritten(method))
        return formatWrittenMethod(const_cast<MethodC*>(method));
    if (method->hasStaticFlag())
        m_writer.write(getKeywordText(kKwStatic));
    // An abstract method needs the word even without the virtual flag, since C++ accepts "=0" on
    // virtual functions alone.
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
    // Comes after const and the throw list, where C++ expects it.
    if (method->isAbstract())
        m_writer.append("=0");
    m_writer.append(";");
    m_writer.newLine();
}

// Prints the definition outside the class. The words static and virtual are not repeated, because
// C++ allows them just at the declaration inside the class, which formatMethodDeclaration has
// written.
void FormaterCpp::formatMethod(MethodC* method)
{
    if (isWritten(method))
        return formatWrittenMethod(method);
    if (getOption(blankLineBeforeMethod))
        m_writer.newLine();
    if (method->getReturnType())
        formatType(method->getReturnType());
    else if (!takesNoReturnType(method))
        m_writer.writeSpaced(basicTypeName("void"));
    // The name carries the whole chain of classes: run in Inner within Outer is defined as
    // "Outer::Inner::run". A method without a namespace keeps its bare name.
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

// Writes a call of the method that passes its own parameters on by name: for "void put(int a, int
// b)" it gives "put(a, b)" with a space after the comma if that option is on. A static method gets
// its class in front. Callers that add their own ending pass false for terminate.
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
            // The last parameter closes the list, so the ")" belongs to the loop; an empty list is
            // written whole in the other branch.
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
    // A label is written when the scope changes: members of scopes 2, 2 and 3 get "protected:"
    // before the first and "private:" before the third. Callers start running at -1, which no
    // member's scope should equal, so that the first one is labelled.
    if (scope == running)
        return;
    running = scope;
    // A scope C++ has no word for (internal) gets no label: ":" alone is no C++.
    const String keyword = scopeKeyword(scope);
    if (keyword.isEmpty())
        return;
    // The label stands one level left of the members, and the level has to return before the next
    // member is written.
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
    // Tells writeFurtherBases whether the list is already open: after a base class it goes on with
    // ",", otherwise its first entry brings the " :".
    bool first = true;
    if (!c->getBaseClassName().isEmpty()) {
        m_writer.writeSpaced(": public");
        m_writer.writeSpaced(c->getBaseClassName());
        first = false;
    }
    // A class of C++ source names its further bases, each with its access; a class read from
    // Java lists its interfaces in the runtime's interface map instead.
    if (!javaOrigin)
        writeFurtherBases(c, first);
}

// Keeps the order the source used: "public virtual" when the access came first, else "virtual
// public". If access is no known scope, no access word is written, and "virtual" comes from the
// first call whatever accessBeforeVirtual says.
void FormaterCpp::writeBaseSpecifiers(int access, bool isVirtual, bool accessBeforeVirtual)
{
    const bool written = access >= kScopePublic && access <= kScopePrivate;
    writeSpecifier(isVirtual && !(written && accessBeforeVirtual), "virtual");
    if (written)
        m_writer.writeSpaced(scopeKeyword(access));
    writeSpecifier(isVirtual && written && accessBeforeVirtual, "virtual");
}

void FormaterCpp::writeFurtherBases(const ClassC* c, bool first)
{
    const ObjectGroup* interfaces = c->getInterfaces();
    if (!interfaces)
        return;
    for (const Ref<Object>& entry : interfaces->items()) {
        const auto* base = asKindOf<ClassInterfaceC>(entry.get());
        // Skipped before the separator is written, so an entry of another kind leaves no stray
        // comma and does not use up the " :".
        if (!base)
            continue;
        m_writer.append(first ? String(" :") : String(","));
        first = false;
        writeBaseSpecifiers(base->getScope(), base->isVirtualBase(), base->isAccessBeforeVirtual());
        m_writer.writeSpaced(writtenText(c->getDictionary(), base->getNameToken()));
    }
}

void FormaterCpp::formatClassBody(ClassC* c, bool javaOrigin)
{
    const ObjectGroup* interfaces = c->getInterfaces();
    // The class declares its Java interfaces through macros, public and private ones alike.
    // formatInterfaceMap writes the matching map after the class, with the public ones.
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
    // Links each field to the statement that gives its initial value. The field loop reads the
    // value from here, and the loop over the objects uses it to leave that statement out, or the
    // value would be printed twice.
    const auto initializers = fieldInitializers(*c);
    // The running scopes outlive this call: the steps that read them may be queued.
    auto fieldScope = std::make_shared<int>(-1);
    // Fields are kept in a list apart from the class's other objects, so they print ahead of the
    // methods.
    if (const ObjectFields* fields = c->getFieldList())
        for (int i = 0; i < fields->getFieldCount(); ++i) {
            const auto* field = asKindOf<VariableC>(fields->getField(i));
            if (!field)
                continue;
            // Runs at once while nothing is pending. As soon as one field has queued its initial
            // value, the fields after it must wait, or they would be written in the middle of that
            // declaration.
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
    // Methods count their scopes afresh, so the first one gets a label even if the last field had
    // the same scope.
    auto methodScope = std::make_shared<int>(-1);
    const std::vector<Ref<Object>> objects = objectsOf(c);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        Object* child = objects[i].get();
        // This value is printed with its field above or, for a static member, by formatDefinitions
        // after the class.
        if (auto* initializer = asKindOf<VariableInitializerC>(child);
            initializer && initializers.count(initializer->getVariable()))
            continue;
        // Taken here rather than through the dispatch, so that the class holds the declaration and
        // the body can follow outside it.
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

// Writes the head and the "{" at once, lets formatClassBody write or queue the members, and queues
// the end behind them. A class that isWritten accepts takes formatWrittenClass instead and none of
// these steps.
void FormaterCpp::formatClass(ClassC* c)
{
    if (isWritten(c))
        return formatWrittenClass(c);
    // A forward declaration has no body and no definitions to follow, so it leaves before the
    // class depth is touched.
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
    // Stays raised until the queued end of the class runs: a nested class takes it from 1 to 2 and
    // back to 1, and the end of the outermost one brings it to 0, which releases the definitions.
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

// Queues what the class bodies left out: the methods that have a body, the static members with or
// without a value, and last the interface maps. It uses queue rather than then, so that no
// definition starts inside the step that closes the class.
void FormaterCpp::formatDefinitions(ClassC* outermost)
{
    // The classes nested in the outermost one, in document order, without recursion.
    std::vector<ClassC*> classes;
    // Used as a stack, so nested classes are pushed from last to first: with A and B nested, B
    // goes in first and A comes out first, followed by A's own nested classes before B.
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
            // A method that is just a declaration was printed completely inside the class.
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
    // The list is captured by value, since the local vector is gone when the step runs. Queued
    // last, the maps follow the definitions of all the classes.
    queue([this, classes] {
        m_writer.newLine();
        for (const ClassC* c : classes)
            formatInterfaceMap(c);
    });
}

// Writes nothing for a class without interfaces or one not read from Java; C++ classes name their
// further bases in the head.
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
        // A private interface is declared inside the class but does not appear in the map.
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

// C++ has no word for an interface, so it prints as a class. Its methods print as declarations,
// with "=0" if they are marked abstract, and no definitions are queued after it.
void FormaterCpp::formatInterface(InterfaceC* interface)
{
    if (isWritten(interface))
        return formatWrittenClass(interface);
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
    // Shared by the queued steps below, which run after this call has returned; a local int would
    // be gone by then.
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
    // Waits behind the members. The macros, if asked for, come after the "};", since they are not
    // part of the class.
    then([this, interface] {
        m_writer.outdent();
        m_writer.writeLine("};");
        m_writer.newLine();
        if (getWriteInterfaceMacros())
            formatInterfaceMacros(interface);
    });
}

// Writes the macros that go with an interface: a declaration of its reference, then a define named
// after it that forwards the interface's methods to theObject. The lines of the define end in "\"
// so that it carries on to the next line; a line added here needs one too.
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
    // The base's macro is named first, so that its methods are taken in as well. "IUnknown" is
    // left out, as is an empty base name.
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
        // For "int size()" this gives the signature and a "\", then on the next line "{return
        // theObject->size();} \". A method without a type, or of plain void, gets no "return".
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
    // The line before ends in "\", so this empty line is what ends the define; without it the text
    // printed next would become part of the macro.
    m_writer.newLine();
}

} // namespace olv::codemodel

template class olv::ClassRecord<olv::codemodel::FormaterCpp>;
