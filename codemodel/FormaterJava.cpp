/*
 * Turns a tree of code model objects into Java source text, written through m_writer. formatObject
 * picks a printing method by the kind of object. Those methods write fixed text at once but queue
 * nested expressions and statements, so text that must follow something queued has to be queued as
 * well. format first settles whether the tree came from source with its parentheses kept, and that
 * answer governs added parentheses for the run. Two more pieces of state pass between queued
 * steps: the stack of classes being printed, which decides how static members are named, and a
 * flag that lets "int a = 1, b;" stay one declaration.
 */
#include "codemodel/FormaterJava.h"

#include "codemodel/Calls.h"
#include "codemodel/Classes.h"
#include "codemodel/Conditionals.h"
#include "codemodel/Expressions.h"
#include "codemodel/Identifiers.h"
#include "codemodel/KeywordExpressionStatements.h"
#include "codemodel/LambdaExpressions.h"
#include "codemodel/NewExpressions.h"
#include "codemodel/ObjectPool.h"
#include "codemodel/PreprocessorStatements.h"
#include "codemodel/SimpleStatements.h"

#include "parsing/CodeKeywordTables.h"

#include "platform/runtime/ObjectProps.h"
#include "platform/runtime/RecordTypes.h"
#include "platform/runtime/SourceTypes.h"
#include "platform/runtime/Values.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <unordered_map>

namespace olv::codemodel {

using namespace parsing;

namespace {

// The index of a name here is the option's number: getOptionName and findOption translate between
// the two, and kOptionDefaults is read by the same index. A name that is inserted or moved must
// take its default with it, or every option after it gets the wrong start value.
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

// Start values by option index. Index 2 (spaceAfterParamComma) is 1, so parameters print as "a,
// b", while index 0 (spaceAfterParamOpen) is 0, so the list opens with "(" and no blank. Index 18
// (alwaysBraceConditional) is 0, which leaves the braces of a one-statement body to the rules in
// formatConditional.
constexpr std::uint8_t kOptionDefaults[FormaterJava::kOptionCount] = {
    0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0, 1, 1, 1, 1, 1, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1, 0, 1,
};

// The tokens of a list kept as one token or a group of its own (thrown types, array suffixes).
std::vector<Token> listTokens(const TokenDictionary* dictionary, Token list)
{
    // An empty token means that nothing was declared there, so callers get an empty list and can
    // loop over it without a test of their own.
    if (list.isEmpty())
        return {};
    // A group is opened only when its type is 0, the untyped kind that merely strings tokens
    // together. A typed group is one item by itself, so opening it would split a single thrown
    // type or array suffix into pieces.
    if (list.isGroup() && dictionary && dictionary->getGroupType(list) == 0) {
        const std::span<const Token> tokens = dictionary->getGroupTokens(list);
        return {tokens.begin(), tokens.end()};
    }
    // One plain token, a typed group, or a group that has no dictionary to open it comes back as a
    // list of one.
    return {list};
}

// The type under pointers (dropped) and runtime arrays (counted), unwrapped in a loop: a chain
// of any length needs no recursion.
const TypeBase* unwrapType(const TypeBase* type, int& arrays)
{
    // The count is added to and not reset, so callers start it at 0. For an array of pointers to
    // arrays of int the loop counts 2, drops the pointer and returns int, which the callers print
    // as "int[][]". The result can be null, and both callers test for that after the call.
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
    // A missing block or a block without an object list counts as empty. The vector is returned by
    // value with references of its own, so a caller can slice it, as formatConditional does,
    // without touching the block.
    if (!block || !block->getObjects())
        return {};
    return block->getObjects()->items();
}

std::vector<Ref<Object>> childrenOf(Object* object)
{
    // Children are reached through the collection interface, not through the object list that
    // objectsOf reads. Methods, defines and plain blocks are printed from here, while classes,
    // conditionals and braced bodies are printed from objectsOf.
    auto* collection = asKindOf<ObjectCollection>(object);
    if (!collection || !collection->hasChildren())
        return {};
    const Ref<VectorObject> children = collection->getChildren();
    return children ? children->items() : std::vector<Ref<Object>>();
}

// Plain values and containers that can sit in the tree without being code. formatObject asks this
// after its tests for statements, classes and blocks, and drops what matches, as it would
// otherwise reach writeObjectLine and leave a stray line in the output.
bool isNothingToPrint(const Object* object)
{
    return asKindOf<ObjectString>(object) || asKindOf<ObjectProp>(object) || asKindOf<ObjectBinary>(object) ||
           asKindOf<ObjectReference>(object) || asKindOf<Integer>(object) || asKindOf<Long>(object) ||
           asKindOf<Float>(object) || asKindOf<Double>(object) || asKindOf<VectorObject>(object) ||
           asKindOf<ObjectPoolC>(object);
}

// "L\"x\"", "u8\"x\"": a C or C++ literal's encoding prefix, which the tokenizer reads as a name
// beside the literal, and the literal after it, held as two words side by side.
bool isEncodingPrefix(const String& word, const ExpressionC* after)
{
    // The comparison is by the exact word, case included. It comes before the text of the
    // neighbour is built, so the costlier toString runs only for a word that could be a prefix.
    static const std::set<std::string> prefixes = {"L", "u", "U", "u8", "R", "LR", "uR", "UR", "u8R"};
    if (!after || !prefixes.contains(word.str()))
        return false;
    // The word alone proves nothing, since "u" or "R" can be an ordinary name. It counts as a
    // prefix only when the text beside it opens with a quote: L beside "x" is one literal, L
    // beside count is not.
    const std::string text = after->toString().str();
    return !text.empty() && (text[0] == '"' || text[0] == '\'');
}

// The same test for a pair held as a binary expression. An empty operator marks two words side by
// side; with a real operator, as in L + "x", the left side is an operand and keeps its blanks.
bool isEncodingPrefix(const BinaryExpressionC* pair)
{
    return pair->getOperator().isEmpty() && asKindOf<IdentifierExpressionC>(pair->getLeft()) &&
           isEncodingPrefix(pair->getLeft()->toString(), pair->getRight());
}

// A group's tokens as written: the parser keeps what stood between brackets as a group of its
// own (group types 22 and 23), whose text alone has lost the brackets.
String writtenTokens(const TokenDictionary* d, Token token, int depth = 0)
{
    // Works from the inside out: the text of each inner token is built by a recursive call, joined
    // to what is there with a blank where one is needed, and the brackets are put round the result
    // at the end. Past 64 levels the dictionary's own text is used, which bounds the recursion at
    // the price of the brackets below that point.
    if (!d || token.isEmpty())
        return String();
    if (!token.isGroup() || depth > 64)
        return d->toString(token);
    constexpr int kParentheses = 22, kBrackets = 23;
    const int type = d->getGroupType(token);
    std::string out;
    for (const Token inner : d->getGroupTokens(token)) {
        const std::string text = writtenTokens(d, inner, depth + 1).str();
        // Decides whether this piece starts like a word or a literal, which matters for the blank
        // before it. The cast to unsigned char is needed because std::isalnum is undefined for
        // negative char values, which bytes outside ASCII can be.
        const bool word =
            !text.empty() && (std::isalnum(static_cast<unsigned char>(text.front())) || text.front() == '_' ||
                              text.front() == '"' || text.front() == '\'');
        // A blank goes in only where two pieces would otherwise run together. "final" and "int"
        // become "final int", "@" and "A" stay "@A", and two operator characters that would read
        // as one operator are kept apart.
        if (!out.empty() &&
            ((word && (std::isalnum(static_cast<unsigned char>(out.back())) || out.back() == '_' ||
                       out.back() == '"')) ||
             (!text.empty() && TokenDictionary::joinsAsOneOperator(out.back(), text.front()))))
            out += ' ';
        out += text;
    }
    if (type == kParentheses)
        return "(" + out + ")";
    if (type == kBrackets)
        return "[" + out + "]";
    return out;
}

// The dictionary the object renders its tokens with: its own, else its nearest holder's (a
// statement in a method gets none of its own).
const TokenDictionary* dictionaryOf(const ObjectTokenized* object)
{
    // The walk starts at the object itself, so its own dictionary wins over a holder's. The limit
    // of 4096 steps ends the search should the chain of parents run in a circle, and a null object
    // yields null at once.
    for (int depth = 0; object && depth < 4096; ++depth, object = object->getParent())
        if (const TokenDictionary* dictionary = object->getDictionary())
            return dictionary;
    return nullptr;
}

// The annotations a declaration keeps before its modifiers ("@Override"), each as written: one
// annotation group, or an untyped group of them.
std::vector<String> annotationTexts(const TokenDictionary* d, Token other)
{
    // A single token or a typed group in this slot is some other text before the declaration and
    // gives no annotations. For classes, otherOf relies on that empty answer to print such text
    // itself.
    if (!d || !other.isGroup() || d->getGroupType(other) != 0)
        return {};
    const std::span<const Token> tokens = d->getGroupTokens(other);
    std::vector<Token> annotations;
    // The first token tells the two shapes apart. If it is a group, the tokens are taken as a list
    // of annotations; if it is a plain token such as "@", the whole group is one annotation and
    // goes in as it is.
    if (!tokens.empty() && tokens.front().isGroup())
        annotations.assign(tokens.begin(), tokens.end());
    else
        annotations.push_back(other);
    std::vector<String> texts;
    // The rfind call with position 0 tests only the start of the text. Pieces that do not begin
    // with "@" are left out, so the callers can write the result as annotations without looking at
    // it again.
    for (const Token annotation : annotations)
        if (String text = writtenTokens(d, annotation); text.str().rfind("@", 0) == 0)
            texts.push_back(text);
    return texts;
}

// A one-statement body that cannot stand without braces in Java: a declaration, or a nested
// conditional that would take the else meant for the one that holds it.
bool needsBracesInJava(const ConditionalC* conditional, const std::vector<Ref<Object>>& body,
                       const Object* next)
{
    // Java's grammar demands a block after these keywords, even around one statement, so the
    // answer does not depend on the body.
    if (asKindOf<TryC>(conditional) || asKindOf<CatchC>(conditional) || asKindOf<FinallyC>(conditional) ||
        asKindOf<SwitchC>(conditional))
        return true;
    // A case label's statements need none: braces would end the scope of a variable that the
    // next labels' statements use.
    if (asKindOf<SwitchCaseC>(conditional))
        return false;
    // Bodies with no statement or with several are judged in formatConditional by its own count;
    // from here on there is exactly one statement to look at.
    if (body.size() != 1)
        return false;
    // Java takes no declaration as the bare body of an "if" or a loop: "if (a) int x = 1;" does
    // not compile, while "if (a) { int x = 1; }" does.
    if (asKindOf<VariableStatementC>(body[0].get()))
        return true;
    // An "else" whose one statement is an "if" would read back as an "else if".
    if (asKindOf<ElseConditionalC>(conditional) && asKindOf<IfConditionalC>(body[0].get()))
        return true;
    // In "if (a) { if (b) x; } else y;" the outer "if" has one statement and an "else" after it.
    // Without the braces the "else" would bind to the inner "if" and run under other conditions.
    // Any nested conditional counts, because a loop can end in an "if" as well.
    const bool elseFollows = asKindOf<ElseConditionalC>(next) || asKindOf<ElseIfConditionalC>(next);
    return elseFollows && asKindOf<ConditionalC>(body[0].get());
}

// The statement after the conditional, comments between them passed over: an "else" after a
// comment still belongs to the "if" before it.
Object* statementAfter(ConditionalC* conditional, Object* next)
{
    // When the next object is no comment it is already the answer, and the parent's lists need not
    // be searched.
    if (!asKindOf<ObjectComment>(next))
        return next;
    auto* parent = asKindOf<ObjectBlock>(conditional->getParent());
    // The parent may hold the conditional in its object list or among its children, so both are
    // tried in that order. If neither has it, the sibling that was passed in is returned
    // unchanged.
    for (const std::vector<Ref<Object>>& list : {objectsOf(parent), childrenOf(parent)}) {
        auto at = std::find_if(list.begin(), list.end(),
                               [conditional](const Ref<Object>& o) { return o.get() == conditional; });
        if (at == list.end())
            continue;
        // The empty loop moves past the run of comments. If nothing but comments follow, the
        // comment in next is returned; that is no "else", so it asks for no braces.
        while (++at != list.end() && asKindOf<ObjectComment>(at->get())) {
        }
        return at == list.end() ? next : at->get();
    }
    return next;
}

} // namespace

FormaterJava::FormaterJava()
{
    std::copy(std::begin(kOptionDefaults), std::end(kOptionDefaults), m_options.begin());
}

std::string_view FormaterJava::getOptionName(int index)
{
    // An index outside the table gives an empty name instead of a read past its end.
    return index >= 0 && index < kOptionCount ? kOptionNames[index] : std::string_view();
}

int FormaterJava::findOption(std::string_view name)
{
    // A linear search with an exact match. The result of -1 means that no option has this name, so
    // callers must test it before they use it as an index.
    for (int i = 0; i < kOptionCount; ++i)
        if (kOptionNames[i] == name)
            return i;
    return -1;
}

String FormaterJava::javaScope(int scope)
{
    // Only the range from public to private has a keyword here. Other scopes give an empty string,
    // as Java writes package access by leaving the keyword out.
    return scope >= kScopePublic && scope <= kScopePrivate ? scopeKeyword(scope) : String();
}

String FormaterJava::mapTypeName(const String& name)
{
    // The table is built once, on the first call, and the basic type names are copied into it
    // then; later changes to those types are not seen. The fallback words cover a basic type that
    // cannot be found at that moment.
    static const std::unordered_map<std::string, std::string> table = [] {
        std::unordered_map<std::string, std::string> names;
        names["RectangleOb"] = "Rectangle";
        names["jlong"] =
            TypeBase::getBasicType("long") ? TypeBase::getBasicType("long")->getName().str() : "long";
        names["jchar"] =
            TypeBase::getBasicType("char") ? TypeBase::getBasicType("char")->getName().str() : "char";
        return names;
    }();
    // The lookup takes the whole name. "jlong" is replaced, while "jlong[]" or a generic type with
    // jlong inside it passes through unchanged, so callers add array brackets after the mapping.
    const auto found = table.find(name.str());
    return found == table.end() ? name : String(found->second);
}

void FormaterJava::writeAnnotations(const TokenDictionary* dictionary, Token other)
{
    // The blank after each annotation keeps the next modifier or type from joining it, and also
    // parts one annotation from the next.
    for (const String& annotation : annotationTexts(dictionary, other)) {
        m_writer.writeSpaced(annotation);
        m_writer.ensureSpace();
    }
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
    // The order of the tests below matters, because asKindOf accepts derived kinds too: a wide
    // kind placed above a narrower one would take its objects. Expressions are therefore sought
    // among the statements first, and plain ObjectBlock comes after the blocks that have a printer
    // of their own.
    if (const auto* comment = asKindOf<ObjectComment>(object))
        return formatComment(comment);
    // Three conditions must hold: the object is a token run, the tree was read with its
    // parentheses kept, and its dictionary separates members by ".". Otherwise the run goes on to
    // the tests below.
    if (const auto* run = asKindOf<ObjectTokenArray>(object);
        run && m_asWritten && getMemberSeparator(run->getDictionary()) == ".") {
        // Java's tokens kept as written (the annotations of a package statement), brackets too.
        m_writer.writeLine(writtenTokens(run->getDictionary(), run->getTokens()));
        return;
    }
    if (auto* statement = asKindOf<StatementC>(object)) {
        if (auto* expression = asKindOf<ExpressionC>(statement)) {
            formatExpression(expression, false);
            // The expression has only been queued at this point, so the ";" is queued behind it.
            // Written directly, it would come out in front of the expression.
            then([this] {
                appendOperator(kOpSemicolon);
                m_writer.newLine();
            });
            return;
        }
        if (auto* define = asKindOf<DefinePre>(statement)) {
            // A directive starts at the left margin. setIndent hands back the old level, and the
            // restore is queued because formatDefine may have queued a body that must still print
            // at the new level.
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
            // Only an assertion has a second part. "assert n > 0 : msg" comes out in three queued
            // pieces: the condition, the " : " and the message.
            if (auto* check = asKindOf<AssertStatementC>(keyword); check && check->getMessage()) {
                then([this] { m_writer.write(" : "); });
                thenExpression(check->getMessage(), false);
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
    // A field reached on its own prints as a bare declaration without its value. Within a class,
    // formatClassMembers pairs fields with their initialisers and uses thenField instead.
    // formatField queues nothing, so the ";" can be written directly.
    if (const auto* field = asKindOf<VariableC>(object)) {
        formatField(field);
        appendOperator(kOpSemicolon);
        m_writer.newLine();
        return;
    }
    if (auto* conditional = asKindOf<ConditionalC>(object))
        return formatConditional(conditional);
    // Being a declaration without a body decides between the two method printers: one ends in ";",
    // the other writes braces even when the body is empty.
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
    // A block of statements within another keeps its braces: they end its variables' scope,
    // and in a class body they make an instance initialiser. Printed by itself, it is a list.
    if (auto* statements = asKindOf<StatementsBlockC>(object); statements && statements->getParent())
        return formatBody(statements, String());
    if (auto* block = asKindOf<ObjectBlock>(object)) {
        const std::vector<Ref<Object>> children = childrenOf(block);
        // A block without children still has text of its own, which is written as a line. The call
        // below then gets an empty list.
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
    // The flags are captured by value and the expression by pointer, so the model must stay alive
    // and unchanged until the queue has run. A long chain such as a + b + c is handled as further
    // steps in the queue, where direct recursion would go one call deeper for each operand.
    queue([this, expression, parenthesize, inlineLists] {
        formatExpressionNow(expression, parenthesize, inlineLists);
    });
}

void FormaterJava::formatExpression(ExpressionC* expression, bool parenthesize)
{
    // Nothing of the expression is written on return, it is only queued. Text meant to stand after
    // it has to go through then, as formatObject does with its ";".
    thenExpression(expression, parenthesize);
}

bool FormaterJava::format(Object* object, OutputStream* out)
{
    // Read from source text by a parser that keeps the parentheses the text wrote: none are
    // added. A model built otherwise (generated, decompiled, loaded from a cache, or read by a
    // parser that folds parentheses into the tree) takes the printer's parentheses.
    const auto* tokenized = asKindOf<ObjectTokenized>(object);
    // The climb to the root makes the answer the same for a whole file and for one method printed
    // out of it. The step limit guards against a circular chain of parents.
    const ObjectTokenized* root = tokenized;
    for (int steps = 0; root && root->getParent() && steps < 100000; ++steps)
        root = root->getParent();
    const auto* file = asKindOf<ObjectFileBlock>(root);
    // All three parts are needed: a file at the root, source text behind it, and a parser that
    // kept the parentheses. An object without a file at its root gives false and so gets the
    // printer's own parentheses. The value is set before the base class starts to print and holds
    // for that run.
    m_asWritten = file && file->getSource() && file->keepsWrittenParentheses();
    return FormaterCode::format(object, out);
}

void FormaterJava::formatExpressionNow(ExpressionC* e, bool parenthesize, bool inlineLists)
{
    // parenthesize says that the place could need parentheses, and needsParentheses says whether
    // this expression does. For a tree of a product over a sum, the sum is an operand and prints
    // as "a * (b + c)". In a tree with written parentheses they are expressions of their own, so
    // adding more would double them.
    const bool wrap = parenthesize && !m_asWritten && needsParentheses(e);
    if (wrap)
        m_writer.append("(");
    // The narrower kinds have to stand above the wider ones in this chain, since asKindOf also
    // matches derived kinds. A branch writes directly only what comes first and queues the rest,
    // which keeps the pieces in reading order.
    if (auto* reference = asKindOf<ReferenceExpressionC>(e)) {
        thenExpression(reference->getLeft(), true);
        then([this, reference] { m_writer.write(operatorText(reference->getOperator())); });
        // A member named after its object or class ("Holder.count") takes no qualifier again.
        if (auto* member = asKindOf<FieldIdentifierC>(reference->getRight()); member && member->getVariable())
            then([this, member] { m_writer.write(member->getVariable()->getName()); });
        else
            thenExpression(reference->getRight(), true);
    } else if (auto* binary = asKindOf<BinaryExpressionC>(e)) {
        // The comma binds loosest of all, and Java's for header takes only bare statement
        // expressions on either side of it ("i++, j--"). Words side by side without an operator
        // ("a" NAME "b" of a string spliced with macros) are one run of tokens.
        const bool operands = !asKindOf<AssignmentExpressionC>(binary) &&
                              !binary->getOperator().isOperator(kOpComma) && !binary->getOperator().isEmpty();
        // The value false keeps "a = b = c" and "i++, j--" free of added parentheses; for other
        // operators both operands may get them.
        thenExpression(binary->getLeft(), operands);
        const bool prefixed = isEncodingPrefix(binary);
        then([this, binary, prefixed] {
            if (prefixed)
                return; // L"wide": one literal, the prefix written against its quote
            // The comma stands against its left operand with a blank after it, as in "i++, j--".
            // Other operators take a blank on both sides: "a + b".
            if (!binary->getOperator().isOperator(kOpComma))
                m_writer.ensureSpace();
            m_writer.write(operatorText(*binary, binary->getOperator()));
            m_writer.ensureSpace();
        });
        thenExpression(binary->getRight(), operands);
    } else if (auto* question = asKindOf<QuestionExpressionC>(e)) {
        // The condition and both values may be parenthesised, as each is an operand of the "?:"
        // operator. The two separators carry their own blanks.
        thenExpression(question->getCondition(), true);
        then([this] { m_writer.write(" ? "); });
        thenExpression(question->getValueTrue(), true);
        then([this] { m_writer.write(" : "); });
        thenExpression(question->getValueFalse(), true);
    } else if (auto* cast = asKindOf<CastExpressionC>(e)) {
        m_writer.append("(");
        formatType(cast->getDataType());
        m_writer.append(")");
        // The operand may need parentheses because a cast binds tightly: "(int)(a + b)" converts
        // the sum, while "(int)a + b" converts a alone.
        thenExpression(cast->getExpression(), true);
    } else if (auto* instance = asKindOf<InstanceofC>(e)) {
        thenExpression(instance->getExpression(), true);
        // The type and the optional name are written in the same step, since formatType queues
        // nothing. With a binding the result reads "x instanceof String s".
        then([this, instance] {
            m_writer.writeSpaced(getKeywordText(kKwInstanceof));
            m_writer.ensureSpace();
            formatType(instance->getDataType());
            if (!instance->getBinding().isEmpty())
                m_writer.writeSpaced(instance->tokenToString(instance->getBinding()));
        });
    } else if (auto* post = asKindOf<PostUnaryExpressionC>(e)) {
        thenExpression(post->getExpression(), true);
        then([this, post] { m_writer.writeSpaced(operatorText(post->getOperator())); });
    } else if (auto* pre = asKindOf<OperatorExpressionC>(e)) {
        m_writer.write(operatorText(pre->getOperator()));
        thenExpression(pre->getExpression(), true);
    } else if (auto* group = asKindOf<ParenthesesExpressionC>(e)) {
        m_writer.append("(");
        // The parentheses here are part of the tree, so the content is printed with parenthesize
        // false; otherwise "(a + b)" could come out as "((a + b))".
        thenExpression(group->getExpression(), false);
        then([this] { m_writer.append(")"); });
    } else if (asKindOf<SizeofExpressionC>(e)) {
        m_writer.write(e->toString());
    } else if (auto* unary = asKindOf<UnaryExpressionC>(e)) {
        thenExpression(unary->getExpression(), false);
    } else if (auto* call = asKindOf<CallExpressionC>(e)) {
        formatCall(call);
    } else if (auto* list = asKindOf<InitStructC>(e)) {
        formatInitStruct(list, inlineLists);
    } else if (auto* creation = asKindOf<NewExpressionC>(e)) {
        formatNew(creation, inlineLists);
    } else if (auto* lambda = asKindOf<LambdaC>(e)) {
        formatLambda(lambda);
    } else if (auto* choice = asKindOf<SwitchExpressionC>(e); choice && choice->getSwitch()) {
        formatConditional(choice->getSwitch());
    } else if (auto* element = asKindOf<ArrayElementC>(e)) {
        thenExpression(element->getObject(), true);
        // Each index gets a pair of brackets of its own, so two indexes on one object give
        // "a[i][j]". An index needs no parentheses, as its brackets already enclose it.
        if (const ObjectGroup* indexes = element->getIndexes())
            for (const Ref<Object>& index : indexes->items()) {
                then([this] { m_writer.append("["); });
                thenExpression(asKindOf<ExpressionC>(index.get()), false);
                then([this] { m_writer.append("]"); });
            }
    } else if (auto* member = asKindOf<ObjectIdentifierC>(e)) {
        // Without a namespace nothing is queued here, and an empty operator is left out below, so
        // a plain name prints by itself.
        thenExpression(member->getNamespace(), true);
        then([this, member] {
            if (!member->getOperator().isEmpty())
                m_writer.write(member->tokenToString(member->getOperator()));
            m_writer.write(member->getName());
        });
    } else if (auto* word = asKindOf<UnknownKeywordExpressionC>(e)) {
        if (word->getExpression()) {
            const String keyword = word->tokenToString(word->getKeyword());
            m_writer.write(keyword);
            // A prefix such as L must touch its literal to stay one token; other keywords need the
            // blank so as not to merge with the name behind them.
            if (!isEncodingPrefix(keyword, word->getExpression()))
                m_writer.ensureSpace();
            thenExpression(word->getExpression(), false);
        }
    } else if (auto* field = asKindOf<FieldIdentifierC>(e); field && field->getVariable()) {
        // A static member is reached through its class's name where the language's printer
        // qualifies it. Java writes a member of a class being printed (this one or one around
        // it) by its simple name, as a blank final field must be assigned; another class's
        // (a decompiled "System.out") takes its class's name.
        const VariableC* variable = field->getVariable();
        // The stack is searched by identity and not by name, so a class elsewhere with the same
        // simple name does not count as enclosing. While class A is printed, its static field n
        // prints as "n", whereas the field of a class B that is not on the stack prints with B in
        // front.
        const NamespaceC* ns = variable->getNamespace();
        const bool enclosing =
            std::find(m_printedClasses.begin(), m_printedClasses.end(), ns) != m_printedClasses.end();
        if (variable->hasStaticFlag() && ns && (qualifiesStaticMembers() || !enclosing))
            m_writer.write(ns->getName() + staticMemberSeparator() + variable->getName());
        else
            m_writer.write(variable->getName());
    } else if (auto* name = asKindOf<IdentifierExpressionC>(e);
               name && name->getClass() == &classOf<IdentifierExpressionC>() &&
               name->getNameToken().isGroup()) {
        // A name the parser read with its indexes and members ("arr[i].v"): its brackets too.
        m_writer.write(writtenTokens(dictionaryOf(name), name->getNameToken()));
    } else {
        // Kinds without a branch above print their own text. That includes kinds derived from
        // IdentifierExpressionC, since the branch before this one compares the exact class.
        m_writer.write(e->toString());
    }
    // Queued last, so that it comes behind whatever the chosen branch has queued. It matches the
    // "(" written before the chain and depends on the same wrap value.
    if (wrap)
        then([this] { m_writer.append(")"); });
}

void FormaterJava::thenArguments(const ObjectGroup* arguments)
{
    // The caller writes the opening parenthesis and this method queues the closing one. A null or
    // empty list therefore still gives a complete "()". Arguments get no parentheses of their own,
    // since the comma already parts them.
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
        // An empty operator token falls back to ".", the way Java reaches a member. The step is
        // queued because the object in front of it is.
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
        // The text of an indirect call already holds its arguments, so the method returns here;
        // going on would print a second list.
        m_writer.write(call->toString());
        return;
    }
    // This part is queued even when no object precedes it, so one path serves both cases. The "("
    // belongs to the same step and is closed by thenArguments.
    then([this, call] {
        const MethodC* method = call->getMethod();
        // "this(...)" and "super(...)" call a constructor by the keyword, never by its name.
        const Token name = call->getNameToken();
        const bool constructorCall = name.isKeyword(kKwThis) || name.isKeyword(kKwSuper);
        // A resolved method gives its current name, so a call follows a method that was renamed in
        // the model. Without one, the name token in the call is printed.
        m_writer.write(method && !constructorCall ? method->getName() : call->tokenToString(name));
        m_writer.write("(");
    });
    thenArguments(call->getParams());
}

void FormaterJava::formatLambda(LambdaC* lambda)
{
    LambdaBodyC* body = lambda->getBody();
    const ParametersC* params = body ? body->getParams() : nullptr;
    const int count = params ? params->getCount() : 0;
    // Java lets the parentheses go only round a single parameter, so "x -> x + 1" needs exactly
    // one and a source that left them out. No parameters give "() ->", and two or more are
    // enclosed whatever the flag says.
    const bool parentheses = lambda->isParenthesized() || count != 1;
    if (parentheses)
        m_writer.append("(");
    for (int i = 0; i < count; ++i) {
        if (i)
            m_writer.append(", ");
        const VariableC* parameter = params->get(i);
        if (!parameter)
            continue;
        writeAnnotations(dictionaryOf(body), parameter->getOther());
        // A parameter without a type has it inferred and prints as the bare name, with final in
        // front if it was declared so. A typed one goes through the same code as a method's
        // parameter.
        if (parameter->getType()) {
            formatParameter(parameter);
        } else {
            if (parameter->isFinal() || parameter->isConst()) {
                writeModifier(true, kKwFinal);
                m_writer.ensureSpace();
            }
            m_writer.write(parameter->getName());
        }
    }
    if (parentheses)
        m_writer.append(")");
    m_writer.write(" " + getOperatorText(kOpArrow));
    // An expression body takes neither braces nor a ";" of its own; the statement that holds the
    // lambda supplies its end.
    if (lambda->getExpression()) {
        m_writer.ensureSpace();
        thenExpression(lambda->getExpression(), false);
        return;
    }
    // A block body's statements one level deeper; what holds the lambda goes on after the "}".
    formatInlineBody([this, body] { thenObjects(objectsOf(body)); });
}

void FormaterJava::formatInlineBody(const Action& members)
{
    m_writer.append(" {");
    m_writer.newLine();
    m_writer.indent();
    // The callback runs at once and queues the members, and the closing brace is queued behind
    // them. The reference to it is used only during this call, so passing a temporary is fine. No
    // line break follows "}", which lets a ";" or ")" stand right after it.
    members();
    then([this] {
        m_writer.outdent();
        m_writer.write("}");
    });
}

void FormaterJava::formatAnonymousBody(BlockC* body)
{
    // An anonymous class's members as a class prints them: its fields with their modifiers,
    // those without a value too.
    auto* members = asKindOf<ClassC>(body);
    if (!members)
        return thenObjects(objectsOf(body));
    // The class has to stay on the stack until its members' queued steps have run, because the
    // names of static fields are resolved there. That is why the pop is queued while the push is
    // not.
    m_printedClasses.push_back(members);
    formatClassMembers(members);
    then([this] { m_printedClasses.pop_back(); });
}

void FormaterJava::formatInitStruct(InitStructC* list, bool inlineLists)
{
    const std::vector<Ref<Object>> values =
        list->getValues() ? list->getValues()->items() : std::vector<Ref<Object>>();
    // The inline form hands its flag on to nested lists, so a two-dimensional value stays on one
    // line: "{{1, 2}, {3}}".
    if (inlineLists) {
        // An array creation's initialiser stays on its line: "new int[] {1, 2}".
        m_writer.append("{");
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i)
                then([this] { m_writer.write(", "); });
            thenExpression(asKindOf<ExpressionC>(values[i].get()), false, true);
        }
        // A trailing comma from the source is kept: it prints as ", }", and without one the list
        // closes with "}".
        then([this, list] { m_writer.append(list->hasLastComma() ? ", }" : "}"); });
        return;
    }
    m_writer.writeLine("{");
    m_writer.indent();
    for (const Ref<Object>& value : values) {
        thenExpression(asKindOf<ExpressionC>(value.get()), false);
        // In the form with one value a line, each value is followed by a comma, the last one too.
        // Java and C both allow that in an initialiser.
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
    // C++'s placement arguments: "new (place) T(a)". A Java creation has none.
    const bool placed =
        e->getParamCount() > 0 && (asKindOf<NewArrayExpressionC>(e) || asKindOf<NewClassExpressionC>(e));
    // The count was found to be above 0, so the list can be walked here. For other kinds of
    // creation the same parameters are constructor arguments and print at the end of this method.
    if (placed) {
        String list;
        for (const Ref<Object>& argument : e->getParams()->items())
            list = list + (list.isEmpty() ? "" : ", ") + (argument ? argument->toString() : String());
        m_writer.append(" (" + list + ")");
    }
    if (auto* array = asKindOf<NewArrayExpressionC>(e)) {
        // The element type, the sizes, the type's own empty dimensions, then "[]" and the
        // initialiser when there are no sizes: "new int[3][]", "new int[] {1, 2}".
        const auto* type = asKindOf<DataTypeC>(array->getDataType());
        // Only the element type is written here. Its empty dimensions have to wait, because the
        // sizes come first: for "new int[3][]" the order is "int", then "[3]", then "[]".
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
        // With an initialiser the written type carries the dimensions ("new int[][] {...}"); a
        // list after an element type alone needs one.
        const bool typedDimensions =
            (type && type->getArrayCount() > 0) || asKindOf<TypeArray>(array->getDataType());
        // These brackets are queued because the sizes before them are. With no sizes and no
        // dimensions in the type, an initialiser makes the last condition true and gives "new
        // int[] {1, 2}"; a type that has its own dimensions does not get another pair.
        then([this, type, array, typedDimensions] {
            if (type && type->getDictionary())
                for (int i = 0; i < type->getArrayCount(); ++i)
                    m_writer.append("[]");
            if (array->getInitStruct() && array->getArrayCount() == 0 && !typedDimensions)
                m_writer.append("[]");
        });
        // The list is printed with its inline flag set, which keeps it on the line of the
        // creation.
        if (auto* init = asKindOf<ExpressionC>(array->getInitStruct())) {
            then([this] { m_writer.ensureSpace(); });
            thenExpression(init, false, true);
        }
        return;
    }
    if (auto* anonymous = asKindOf<NewClassExpressionC>(e)) {
        // A creation can come in three forms: a constructor written without an argument list, a
        // constructor call with its arguments, and a bare type with no constructor, for which an
        // empty "()" is written.
        if (CallExpressionC* constructor = anonymous->getConstructor();
            constructor && anonymous->isWithoutArguments()) {
            m_writer.writeSpaced(constructor->tokenToString(constructor->getNameToken())); // "new T;"
        } else if (constructor) {
            m_writer.ensureSpace();
            formatCall(constructor);
        } else {
            formatType(anonymous->getDataType());
            m_writer.append("()");
        }
        if (ExpressionC* list = anonymous->getList()) {
            then([this] { m_writer.ensureSpace(); });
            thenExpression(list, false, true);
        }
        if (!anonymous->getBody())
            return; // a plain creation, "new StringBuilder()"
        // The anonymous class's body, its members one level deeper; the statement that holds
        // the expression goes on after the closing brace.
        then([this, anonymous] {
            // The opening brace is written directly by formatInlineBody, so the call has to wait
            // in the queue until the constructor's arguments have printed. The wait also keeps the
            // anonymous class off the stack while those arguments, which stand outside it, are
            // printed.
            formatInlineBody([this, anonymous] { formatAnonymousBody(anonymous->getBody()); });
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
    // Types are written at once, with no queued steps. Callers can therefore write more text
    // straight after a call, and must queue the call itself when it has to follow something
    // queued.
    int arrays = 0;
    type = unwrapType(type, arrays);
    if (!type)
        return;
    if (const auto* written = asKindOf<DataTypeC>(type)) {
        const TokenDictionary* dictionary = written->getDictionary();
        if (!written->getTypeToken().isEmpty() && dictionary)
            m_writer.writeSpaced(mapTypeName(dictionary->toString(written->getTypeToken())));
        // A dimension held as the empty bracket operator prints as "[]", and one that carries a
        // size prints with it, as in "[8]".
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
        m_writer.write(mapTypeName(writtenName(type)));
    }
    // Dimensions counted while unwrapping follow those written in the type: a runtime array of a
    // written "int[]" prints as "int[][]".
    for (int i = 0; i < arrays; ++i)
        m_writer.write("[]");
}

String FormaterJava::writtenName(const TypeBase* type)
{
    // A class the model could not resolve stands for Object but keeps its name as written.
    if (const auto* object = asKindOf<TypeObject>(type); object && !object->getClassName().isEmpty())
        return object->getClassName();
    return type->getName();
}

// Gives as a string what formatType writes, for callers that compare or shorten the text. The two
// methods take the same cases, so a change to one belongs in the other as well.
String FormaterJava::typeText(const TypeBase* type)
{
    int arrays = 0;
    type = unwrapType(type, arrays);
    if (!type)
        return String();
    String text;
    if (const auto* written = asKindOf<DataTypeC>(type)) {
        const TokenDictionary* dictionary = written->getDictionary();
        // Without a dictionary the tokens cannot be read, so the result is empty and the counted
        // dimensions are dropped too.
        if (!dictionary)
            return String();
        text = mapTypeName(dictionary->toString(written->getTypeToken()));
        for (const Token size : listTokens(dictionary, written->getArrays()))
            text += size.isOperator(kOpBrackets) ? String("[]") : "[" + dictionary->toString(size) + "]";
    } else {
        text = asKindOf<TypeBinary>(type) ? type->getName() : mapTypeName(writtenName(type));
    }
    for (int i = 0; i < arrays; ++i)
        text += "[]";
    return text;
}

// --- Declarations -------------------------------------------------------------------------

void FormaterJava::formatField(const VariableC* field)
{
    // Writes the modifiers, type and name but no value and no ";", which are left to the caller.
    // Both const and final become Java's final.
    m_writer.writeSpaced(javaScope(field->getScope()));
    writeModifier(field->hasStaticFlag(), kKwStatic);
    writeModifier(field->isFinal() || field->isConst(), kKwFinal);
    writeModifier(field->isTransient(), kKwTransient);
    writeModifier(field->isVolatile(), kKwVolatile);
    writeVariableTypeAndName(field);
}

String FormaterJava::nameAndDimensions(const VariableC* variable)
{
    String name = variable->getName();
    for (int i = 0; i < variable->getNameDimensions(); ++i)
        name += "[]";
    return name;
}

String FormaterJava::typeBeforeName(const VariableC* variable)
{
    // The type without the dimensions written after the name.
    std::string text = typeText(variable->getType()).str();
    // For "int[] a[]" the full type is "int[][]" and the name holds one dimension, so one "[]" is
    // cut off and "int[]" remains. The test for the suffix stops the loop should the type have
    // fewer dimensions than the name claims.
    for (int i = 0; i < variable->getNameDimensions() && text.ends_with("[]"); ++i)
        text.resize(text.size() - 2);
    return String(text);
}

void FormaterJava::writeVariableTypeAndName(const VariableC* variable)
{
    // Dimensions after the name have to come off the type, or they would print twice. That needs
    // the type as text; in the plain case the type is written directly.
    if (variable->getNameDimensions() > 0) {
        m_writer.writeSpaced(typeBeforeName(variable));
        m_writer.writeSpaced(nameAndDimensions(variable));
        return;
    }
    writeTypedName(variable->getType(), variable->getName());
}

void FormaterJava::formatLocalVariable(VariableStatementC* statement)
{
    const VariableC* variable = statement->getVariable();
    auto* initialized = asKindOf<VariableInitializerC>(statement);
    // Two kinds are taken apart here: a declaration with an initialiser and the plain base class,
    // matched exactly. Other derived declarations and those without a variable print their own
    // text.
    if (!variable || (!initialized && statement->getClass() != &classOf<VariableStatementC>()))
        return writeStatementLine(statement);
    // "int a = 1, b;": a further declarator joins the one before it.
    const auto* following = asKindOf<VariableStatementC>(getNextSibling());
    const bool joined = following && joinsDeclaration(variable, following->getVariable());
    // The flag says that the declarator before this one ended in ", " and left the statement open.
    // Only then is the bare name enough; in any other place the declaration must repeat its
    // modifiers and type.
    if (m_declarationOpen && variable->isDeclaredWithPrevious()) {
        m_writer.write(nameAndDimensions(variable));
    } else {
        writeAnnotations(dictionaryOf(statement), variable->getOther());
        writeModifier(variable->isFinal() || variable->isConst(), constKeyword());
        writeVariableTypeAndName(variable);
    }
    // Cleared before the value is queued, so declarations inside it, such as those in a lambda's
    // body, start afresh.
    m_declarationOpen = false;
    if (initialized && initialized->getExpression()) {
        m_writer.ensureSpace();
        m_writer.append("=");
        m_writer.ensureSpace();
        thenExpression(initialized->getExpression(), false);
    }
    // The end is chosen after the value has printed. For "int a = 1, b;" the first declarator
    // writes "int a = 1", then ", " and sets the flag; the second writes "b", has nothing to join
    // to, and closes with ";".
    then([this, joined] {
        if (joined) {
            m_writer.append(", ");
            m_declarationOpen = true;
            return;
        }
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

// Prints an enum as a statement, each value on a line of its own and followed by a comma, with "=
// value" where one is given. The constants of an enum that is a class go through
// formatEnumConstants.
void FormaterJava::formatEnum(const EnumC* enumeration)
{
    m_writer.write(getKeywordText(kKwEnum));
    m_writer.writeSpaced(enumeration->getName());
    m_writer.newLine();
    m_writer.writeLine("{");
    m_writer.indent();
    for (int i = 0; i < enumeration->getValueCount(); ++i) {
        const Token name = enumeration->getValueName(i);
        // A value that is no expression becomes null here. The name then stands alone, and the
        // thenExpression call below does nothing.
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

void FormaterJava::formatEnumConstants(EnumC* values, bool membersFollow)
{
    // "A, B(2), C(3) { ... }": each constant's arguments and body, one a line.
    for (int i = 0; i < values->getValueCount(); ++i) {
        const Token name = values->getValueName(i);
        Object* value = values->getValue(i);
        const bool last = i + 1 == values->getValueCount();
        then([this, values, name] { m_writer.write(values->tokenToString(name)); });
        auto* created = asKindOf<NewClassExpressionC>(value);
        // A constant's value can be a creation, which may bring a body, or a plain call. Both lead
        // to the same argument list, which is printed without the class's name: "B(2)" and not "B
        // new B(2)".
        auto* arguments = created ? created->getConstructor() : asKindOf<CallExpressionC>(value);
        if (arguments) {
            then([this] { m_writer.append("("); });
            thenArguments(arguments->getParams());
        }
        if (created && created->getBody()) {
            then([this, created] {
                formatInlineBody([this, created] { formatAnonymousBody(created->getBody()); });
            });
        }
        // For A and B(2) with methods after them, the output is "A," and then "B(2);". If nothing
        // follows, the last constant gets neither sign.
        then([this, last, membersFollow] {
            if (!last)
                m_writer.append(",");
            else if (membersFollow)
                m_writer.append(";");
            m_writer.newLine();
        });
    }
    // Java needs the ";" even when there are no constants, because without it the first member
    // would be read as a constant.
    if (values->getValueCount() == 0 && membersFollow)
        then([this] { m_writer.writeLine(";"); });
}

void FormaterJava::formatImport(const ImportStatementC* import)
{
    m_writer.write(getKeywordText(kKwImport));
    writeModifier(import->isStatic(), kKwStatic);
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
    // Any suffix set earlier is cleared, so that a define with no body or with one child prints as
    // a single line without a continuation mark.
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
    // The suffix is set before the line break, so the line with the macro's name gets its
    // backslash too. Without that mark the macro would end there and the body would become
    // ordinary code.
    m_writer.setLineSuffix(" \\");
    m_writer.newLine();
    if (getOption(indentDefineBody))
        m_writer.indent();
    thenObjects(children);
    then([this] {
        if (getOption(indentDefineBody))
            m_writer.outdent();
        // The order counts here as well: the suffix goes before the last line break, so the macro
        // does not run on into the line after it.
        m_writer.setLineSuffix(String());
        m_writer.newLine();
    });
}

// --- Conditionals and blocks --------------------------------------------------------------

void FormaterJava::formatConditional(ConditionalC* conditional)
{
    // Both neighbours are taken on entry, while this conditional is the object being printed, and
    // are then captured by the step that needs them. The plain sibling serves joined declarations,
    // and the one with comments skipped serves the search for an "else".
    Object* sibling = getNextSibling();
    Object* next = statementAfter(conditional, sibling);
    m_writer.write(conditional->getKeyword());
    if (getOption(spaceAfterConditionalKeyword))
        m_writer.write(" ");
    m_writer.alignContinuation();

    if (auto* label = asKindOf<SwitchCaseC>(conditional)) {
        // The label's value as an expression of this language: an enum constant or static
        // field stays as written ("case DOWN:"), which a case label needs.
        const bool arrow = label->isArrow();
        // A label with a value ends in ":" or " ->", queued behind the value. A label without one
        // has nothing queued, so its end can be written directly.
        if (!asKindOf<DefaultCaseC>(label) && label->getCondition()) {
            thenExpression(label->getCondition(), false);
            then([this, arrow] { m_writer.append(arrow ? " ->" : ":"); });
        } else if (arrow) {
            m_writer.append(" ->"); // "default ->"
        } else {
            formatCaseLabel(label);
        }
    } else if (auto* each = asKindOf<ForEachLoopC>(conditional)) {
        m_writer.append("(");
        // The element's declaration queues nothing and is written at once; only the values walked
        // over are queued, and with them the closing parenthesis.
        if (const VariableC* element = each->getVariable()) {
            writeVariableModifiers(each, element);
            writeDeclaration(element);
        }
        m_writer.write(" : ");
        thenExpression(each->getValues(), false);
        then([this] { m_writer.append(")"); });
    } else if (auto* loop = asKindOf<ForLoopC>(conditional)) {
        m_writer.append("(");
        Object* init = loop->getInitStatement();
        // The first part of a "for" can be an expression, one declaration, a block of several, or
        // some other object that prints its own text. When it is missing, no branch matches and
        // nothing is written before the first ";".
        if (auto* expression = asKindOf<ExpressionC>(init)) {
            thenExpression(expression, false);
        } else if (auto* declaration = asKindOf<VariableStatementC>(init);
                   declaration && declaration->getVariable()) {
            thenLoopDeclaration(declaration, true);
        } else if (auto* declarations = asKindOf<StatementsBlockC>(init)) {
            // "int i = 0, j = n": the type once, then each further name and value.
            const std::vector<Ref<Object>> list = objectsOf(declarations);
            for (std::size_t i = 0; i < list.size(); ++i) {
                if (i)
                    then([this] { m_writer.write(", "); });
                if (auto* next = asKindOf<VariableStatementC>(list[i].get()); next && next->getVariable())
                    thenLoopDeclaration(next, i == 0);
            }
        } else if (init) {
            then([this, init] { m_writer.write(init->toString()); });
        }
        // The two semicolons do not depend on the parts around them. A loop with no parts at all
        // queues nothing but these and the parenthesis, which gives "for (;;)".
        then([this] { m_writer.append(";"); });
        thenExpression(loop->getCondition(), false);
        then([this] { m_writer.append(";"); });
        thenExpression(loop->getEndExpression(), false);
        then([this] { m_writer.append(")"); });
    } else if (auto* attempt = asKindOf<TryWithResourcesC>(conditional)) {
        // "try (T r = open(); s)": each resource, "; " between them.
        m_writer.append("(");
        const std::vector<Ref<Object>> resources = objectsOf(attempt->getResources());
        for (std::size_t i = 0; i < resources.size(); ++i) {
            if (i)
                then([this] { m_writer.write("; "); });
            // A resource is either a new variable with its type and value or an expression for one
            // that exists already.
            if (auto* declaration = asKindOf<VariableStatementC>(resources[i].get());
                declaration && declaration->getVariable()) {
                thenLoopDeclaration(declaration, true);
            } else {
                thenExpression(asKindOf<ExpressionC>(resources[i].get()), false);
            }
        }
        then([this] { m_writer.append(")"); });
    } else if (asKindOf<DoLoopC>(conditional) || asKindOf<TryC>(conditional) ||
               asKindOf<ElseConditionalC>(conditional) || asKindOf<FinallyC>(conditional)) {
    } else if (const auto* handler = asKindOf<CatchC>(conditional)) {
        m_writer.append("(");
        if (const VariableC* caught = handler->getVariable()) {
            writeVariableModifiers(handler, caught);
            writeDeclaration(caught);
        }
        m_writer.append(")");
    } else {
        m_writer.append("(");
        thenExpression(conditional->getCondition(), false);
        then([this] { m_writer.append(")"); });
    }

    // The body is decided on in a queued step, since the head may still have expressions waiting.
    // Its own steps are queued from inside, in this order: the body, the end of the block,
    // comments set aside, and a do loop's condition.
    then([this, conditional, next, sibling] {
        const std::vector<Ref<Object>> body = conditionalBody(conditional);
        const auto* label = asKindOf<SwitchCaseC>(conditional);
        const bool arrowBlock = label && label->getForm() == SwitchCaseC::kArrowBlock;
        // An empty body has three outcomes: a label without a block ends its line, braces that
        // were left out in the source stay out, and other conditionals get "{}". The pair is
        // needed there, because the statement after the conditional would otherwise become its
        // body.
        if (body.empty() && label && !arrowBlock && label->getForm() != SwitchCaseC::kColonBlock &&
            conditional->getBraces() != ConditionalC::kBracesWritten) {
            m_writer.newLine(); // a label that the next one shares its statements with
        } else if (body.empty() && conditional->getBraces() == ConditionalC::kBracesLeftOut) {
            m_writer.newLine(); // its statement stands after the branch it ended in
        } else if (body.empty()) {
            m_writer.writeLine("{}");
        } else {
            // Comments after the body's one statement (the parser takes them in while it looks
            // for an "else") add no braces: they print after the conditional, where a reading
            // of the print takes them in again.
            std::size_t end = body.size();
            // Counts back over the comments at the end, so that end is the length of the body
            // without them. A body of x and two comments has size 3 and end 1.
            while (end > 0 && asKindOf<ObjectComment>(body[end - 1].get()))
                --end;
            const std::vector<Ref<Object>> statements(body.begin(),
                                                      body.begin() + static_cast<std::ptrdiff_t>(end));
            // A case label's statements take braces only when there are several: comments before
            // its one statement stay where they are without them.
            // "for (...) /* nothing */ ;": the empty statement after its comments takes none either,
            // as braces would hold a ";" that a block drops when read again.
            const bool emptyStatement =
                !statements.empty() && asKindOf<EmptyStatementC>(statements.back().get()) &&
                std::all_of(statements.begin(), statements.end() - 1,
                            [](const Ref<Object>& o) { return asKindOf<ObjectComment>(o.get()) != nullptr; });
            // A Java case label's statements are counted as the source wrote them: an "if" with
            // its "else" is one, and comments are none, so that a label followed by comments
            // alone takes no braces. (C and C++ labels count their comments and branches.)
            const bool javaLabel = label && getMemberSeparator(conditional->getDictionary()) == ".";
            // The count differs by language. A Java label holding an "if", its "else" and a
            // comment counts 1 and takes no braces; a C label with the same content counts 2. For
            // other conditionals the comments between the statements count too.
            const auto counted =
                emptyStatement ? 1
                : label        ? std::count_if(statements.begin(), statements.end(),
                                               [javaLabel](const Ref<Object>& o) {
                                            return !asKindOf<ObjectComment>(o.get()) &&
                                                   !(javaLabel && (asKindOf<ElseConditionalC>(o.get()) ||
                                                                   asKindOf<ElseIfConditionalC>(o.get())));
                                        })
                               : static_cast<std::ptrdiff_t>(statements.size());
            // An arrow label's block keeps its braces, and so does a colon label's block, which
            // holds the scope of its variables; an arrow label's one statement takes none.
            // A body read from source keeps the braces it was written with: a printer that adds or
            // drops them changes the code, not its layout.
            // An "if" and its "else" branches are one statement ("for (...) if (a) x; else y;").
            const auto statementCount =
                std::count_if(statements.begin(), statements.end(), [](const Ref<Object>& o) {
                    return !asKindOf<ObjectComment>(o.get()) && !asKindOf<ElseConditionalC>(o.get()) &&
                           !asKindOf<ElseIfConditionalC>(o.get());
                });
            // A C or C++ case label's statements stand in braces where the source wrote them, and
            // only there; Java's labels keep their forms.
            const std::uint8_t written =
                label && javaLabel ? ConditionalC::kBracesUnknown : conditional->getBraces();
            // Known source braces decide first: written ones stay, and left out ones stay out
            // unless a body that is no label has more than one statement. With no record, forms
            // with a block keep braces and an arrow's single statement has none. The rest take
            // them by option, by count or by Java's grammar. A count of 0 means the body holds
            // only comments; without braces the next statement in the program would become the
            // body.
            const bool braces =
                written != ConditionalC::kBracesUnknown
                    ? written == ConditionalC::kBracesWritten || (!label && statementCount > 1)
                    : arrowBlock || (label && label->getForm() == SwitchCaseC::kColonBlock) ||
                          (!(label && label->getForm() == SwitchCaseC::kArrow) &&
                           (getOption(alwaysBraceConditional) || counted > 1 ||
                            (counted == 0 && !javaLabel) ||
                            needsBracesInJava(conditional, statements, next)));
            if (braces) {
                if (getOption(conditionalBraceOnNewLine))
                    m_writer.newLine();
                m_writer.append("{", getOption(spaceBeforeConditionalBrace));
            }
            m_writer.newLine();
            m_writer.indent();
            // The ordinary path prints the body as a list of its own. The other path serves a Java
            // label without braces or trailing comments: its last statement is told of the label's
            // sibling, which formatLocalVariable then sees as the next declarator.
            if (braces || !javaLabel || end < body.size()) {
                thenObjects(braces ? body : statements);
            } else {
                // "case 1: int a, b;": the label holds the first declarator, and the next one,
                // after the label, goes on with it.
                for (std::size_t i = 0; i < statements.size(); ++i)
                    thenObject(statements[i].get(),
                               i + 1 < statements.size() ? statements[i + 1].get() : sibling);
            }
            then([this, braces] {
                m_writer.outdent();
                if (braces)
                    m_writer.writeLine("}");
            });
            // With braces the trailing comments were part of the body printed above. Without them
            // they are queued here, after the outdent, and so stand at the level of the
            // conditional.
            if (!braces)
                thenObjects(
                    std::vector<Ref<Object>>(body.begin() + static_cast<std::ptrdiff_t>(end), body.end()));
        }
        // A do loop's head wrote only the keyword, so the condition follows the body here,
        // together with the ";" that Java requires after it.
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

void FormaterJava::writeVariableModifiers(const ObjectTokenized* holder, const VariableC* variable)
{
    // The annotations are read through dictionaryOf because the holder may have no dictionary of
    // its own and must then use that of a parent.
    writeAnnotations(dictionaryOf(holder), variable->getOther());
    if (variable->isFinal() || variable->isConst()) {
        writeModifier(true, constKeyword());
        m_writer.ensureSpace();
    }
}

void FormaterJava::thenLoopDeclaration(VariableStatementC* declaration, bool typed)
{
    then([this, declaration, typed] {
        // The first declarator carries modifiers and type, and the ones after it only what
        // differs. For "int i = 0, j = n" the second call has typed false, so "int" is not
        // repeated.
        if (typed) {
            // "for (const char *p = s; ...)": the variable's own const or final stays.
            writeVariableModifiers(declaration, declaration->getVariable());
            writeDeclaration(declaration->getVariable());
        } else
            writeFurtherDeclarator(declaration->getVariable());
    });
    // The value is queued apart from the name, as an expression is queued anyway. Constructor
    // arguments are the other form, and thenArguments closes the parenthesis opened for them.
    if (auto* initialized = asKindOf<VariableInitializerC>(declaration);
        initialized && initialized->getExpression()) {
        then([this] { m_writer.write(" = "); });
        thenExpression(initialized->getExpression(), false);
    } else if (auto* constructed = asKindOf<VariableConstructorC>(declaration)) {
        // C++'s "for (It i(a, b); ...)".
        then([this] { m_writer.append("("); });
        thenArguments(constructed->getParams());
    }
}

int FormaterJava::constKeyword() const
{
    // Local variables, loop variables and caught exceptions ask for this keyword. Fields and
    // parameters write final directly in their own methods, so a different answer here would not
    // reach them.
    return kKwFinal;
}

void FormaterJava::writeDeclaration(const VariableC* variable)
{
    // Written as the declaration reads, without a blank after the parenthesis.
    m_writer.write(typeBeforeName(variable));
    m_writer.writeSpaced(nameAndDimensions(variable));
}

std::vector<Ref<Object>> FormaterJava::conditionalBody(ConditionalC* conditional)
{
    // A conditional with a separate code block keeps its statements there; one without it is
    // itself the block that holds them.
    return objectsOf(conditional->getCode() ? conditional->getCode() : conditional);
}

void FormaterJava::formatBody(ObjectBlock* block, const String& head)
{
    // The head can be empty, as it is for a nested block of statements or after the parentheses of
    // a synchronized block. In contrast to formatInlineBody the closing brace ends its line,
    // because nothing may follow a statement's block.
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
        // formatBody writes its brace at once, so the call has to be queued behind the lock
        // expression; otherwise the block would open inside the parentheses.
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
    // Several types come as an untyped group and are listed one by one, as in "throws A, B". A
    // single type comes back as a list of one, and no types leave the keyword out.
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
    writeAnnotations(method->getDictionary(), method->getOther());
    m_writer.write(javaScope(method->getScope()));
    writeModifier(method->hasStaticFlag(), kKwStatic);
    // A native method has no body but is not abstract, so it keeps final and synchronized and gets
    // its own keyword. For the rest, abstract is written only on instance methods outside an
    // interface, where Java already implies it.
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
    // The same slot serves two purposes. In an annotation type it holds the element's default
    // value, as in "int size() default 1;"; formatInitializers reads it as a constructor's
    // initialiser list.
    if (asKindOf<AnnotationTypeC>(method->getNamespace()) && !method->getInitializers().isEmpty()) {
        // An element's default value.
        m_writer.writeSpaced(getKeywordText(kKwDefault));
        m_writer.writeSpaced(method->tokenToString(method->getInitializers()));
    }
    m_writer.append(";");
    m_writer.newLine();
}

void FormaterJava::writeTypeParameters(const MethodC* method)
{
    // A generic method's "<T extends Comparable<T>>" before its return type.
    const auto* generic = asKindOf<TemplateMethodC>(method);
    // Only a template method has type parameters. A null or empty list writes nothing, because
    // "<>" before a return type is not valid Java.
    const TemplateArgumentsC* parameters = generic ? generic->getTemplateArguments() : nullptr;
    if (!parameters || parameters->getCount() == 0)
        return;
    String text;
    for (int i = 0; i < parameters->getCount(); ++i)
        if (const TemplateArgumentC* parameter = parameters->get(i))
            text += (i ? ", " : "") + parameter->getText(method->getDictionary());
    m_writer.writeSpaced("<" + text + ">");
}

void FormaterJava::formatMethodSignature(const MethodC* method)
{
    writeTypeParameters(method);
    // A missing return type has two meanings: a constructor has none and writes nothing, while for
    // another method it stands for void.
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
    // The case without parameters is handled apart, so that an option for a blank after "(" cannot
    // produce "( )".
    if (!params || params->getCount() == 0) {
        m_writer.append("()", getOption(spaceBeforeParamList));
        return;
    }
    m_writer.append(getOption(spaceAfterParamOpen) ? "( " : "(", getOption(spaceBeforeParamList));
    for (int i = 0; i < params->getCount(); ++i) {
        if (const VariableC* parameter = params->get(i)) {
            writeAnnotations(method->getDictionary(), parameter->getOther());
            formatParameter(parameter);
        }
        // The closing parenthesis comes from the last round of the loop, outside the test for the
        // parameter, so the list is closed even when that last entry is null.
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
    // Dimensions that stand after the name are taken off the type first. A parameter written "int
    // a[]" prints again as "int a[]" and not as "int[] a[]".
    if (parameter->getNameDimensions() > 0) {
        m_writer.writeSpaced(typeBeforeName(parameter));
    } else {
        formatType(parameter->getType());
    }
    // The ellipsis directly follows the type and stands before the name: "String... args". Lambda
    // parameters and record components come through here too and get the same treatment.
    if (parameter->isVarargs())
        m_writer.append(getOperatorText(kOpEllipsis));
    m_writer.append(nameAndDimensions(parameter), true);
}

void FormaterJava::formatMethod(MethodC* method)
{
    // The head is written in Java's order, and nothing in it is queued. formatMethodBody can
    // therefore write its "{" straight away and queue only the statements.
    if (getOption(blankLineBeforeMethod))
        m_writer.newLine();
    writeAnnotations(method->getDictionary(), method->getOther());
    m_writer.write(javaScope(method->getScope()));
    writeModifier(method->hasStaticFlag(), kKwStatic);
    writeModifier(!method->hasStaticFlag() && asKindOf<InterfaceC>(method->getNamespace()), kKwDefault);
    writeModifier(method->hasFlag(MethodC::kFinal), kKwFinal);
    writeModifier(method->hasFlag(MethodC::kSynchronized), kKwSynchronized);
    writeModifier(method->hasFlag(MethodC::kStrict), kKwStrictfp);
    writeTypeParameters(method);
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
    // The list is empty for a method without initialisers, and then no colon or line break is
    // written.
    if (!method->getInitializers().isEmpty()) {
        if (getOption(breakBeforeInitializers))
            m_writer.newLine();
        // The indent goes up before the colon and down right after the text. Both happen at once,
        // so the method's brace is back at the level of its head.
        if (getOption(indentInitializers)) {
            m_writer.indent();
            m_writer.write(":");
        } else {
            m_writer.write(":", getOption(spaceAroundInitializerColon));
        }
        m_writer.write(initializersText(method), getOption(spaceAroundInitializerColon));
        if (getOption(indentInitializers))
            m_writer.outdent();
    }
}

String FormaterJava::initializersText(const MethodC* method) const
{
    return method->tokenToString(method->getInitializers());
}

void FormaterJava::formatMethodBody(MethodC* method)
{
    if (getOption(methodBraceOnNewLine))
        m_writer.newLine();
    m_writer.append("{", getOption(spaceBeforeMethodBrace));
    m_writer.newLine();
    const std::vector<Ref<Object>> children = childrenOf(method);
    // The level changes only when there are children, and its return is queued behind them. An
    // empty method goes straight to its closing brace, which is queued in both cases to come last.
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
    // Null arguments leave the brackets empty. Each argument after the first brings its own comma,
    // and with the default options two of them print as "A, B", since the blank before an argument
    // is on and the one before a comma is off.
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

// The class's annotations, which Java writes before its modifiers.
String annotationsOf(const ClassC& c)
{
    String text;
    for (const String& annotation : annotationTexts(c.getDictionary(), c.getOther()))
        text += (text.isEmpty() ? "" : " ") + annotation;
    return text;
}

// What else stood before the class keyword.
String otherOf(const ClassC& c)
{
    // Annotations and other text come from the same slot. If annotations were found, annotationsOf
    // has written them already, and giving the text here too would print them twice.
    return annotationsOf(c).isEmpty() ? c.getOtherText() : String();
}

String modifiersOf(const ClassC& c)
{
    String text = c.getModifiersText();
    std::string& s = text.str();
    // Removes the blanks in front. When the text is nothing but blanks, find_first_not_of returns
    // npos, and the whole length is erased instead.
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
    // An initialiser counts only when its variable belongs to this class and is the very field
    // that the list finds under that name. One that fails the test is left out of the map and
    // prints as an ordinary member. If a field has two, emplace keeps the first.
    for (const Ref<Object>& child : c.getObjects()->items())
        if (auto* initializer = asKindOf<VariableInitializerC>(child.get()))
            if (const VariableC* variable = initializer->getVariable();
                variable && variable->getNamespace() == &c &&
                fields->findField(variable->getName().view()) == variable)
                values.emplace(variable, initializer);
    return values;
}

bool FormaterJava::joinsDeclaration(const VariableC* previous, const VariableC* next)
{
    // The source has to say that the two were written together, and their types must still match
    // without the dimensions at the name. In "int a, b[]" both come to "int" and stay joined. If
    // the types differ, the second needs a declaration of its own.
    return previous && next && next->isDeclaredWithPrevious() &&
           typeBeforeName(previous) == typeBeforeName(next);
}

void FormaterJava::thenField(const ClassC* c, const VariableC* field, VariableInitializerC* initializer,
                             bool further, bool joined)
{
    // Three steps in a row: the declaration or just the name, the value if there is one, and the
    // end. The flags come from the same test on neighbouring fields, so a field that ends in ", "
    // is followed by one that leaves out its type.
    then([this, c, field, further] {
        if (further) {
            m_writer.write(nameAndDimensions(field));
            return;
        }
        writeAnnotations(c->getDictionary(), field->getOther());
        formatField(field);
    });
    if (initializer && initializer->getExpression()) {
        then([this] {
            m_writer.ensureSpace();
            m_writer.append("=");
            m_writer.ensureSpace();
        });
        thenExpression(initializer->getExpression(), false);
    }
    then([this, joined] {
        if (joined) {
            m_writer.append(", ");
            return;
        }
        m_writer.append(";");
        m_writer.newLine();
    });
}

void FormaterJava::formatClassMembers(ClassC* c)
{
    // Fields print where the source declared them among the other members: the order of
    // static and instance initialisers is the program's. A field with a value stands where its
    // initialiser does; one without a value goes before the first block that starts on or after
    // its line.
    const auto initializers = fieldInitializers(*c);
    std::vector<const VariableC*> fields;
    // Maps a field to its place in the fields list, so that the loop below can tell which fields
    // were declared before one with an initialiser.
    std::unordered_map<const VariableC*, std::size_t> position;
    // A record's components print in its head.
    const ParametersC* components =
        asKindOf<RecordC>(c) ? static_cast<RecordC*>(c)->getComponents() : nullptr;
    const auto isComponent = [components](const VariableC* field) {
        for (int i = 0; components && i < components->getCount(); ++i)
            if (components->get(i) == field)
                return true;
        return false;
    };
    // Components are kept out of both lists, as the class head prints them; left in, they would
    // turn up a second time as fields in the body.
    if (const ObjectFields* list = c->getFieldList())
        for (int i = 0; i < list->getFieldCount(); ++i)
            if (const auto* field = asKindOf<VariableC>(list->getField(i)); field && !isComponent(field)) {
                position.emplace(field, fields.size());
                fields.push_back(field);
            }
    // What prints, in order: a field with its value, or another member.
    struct Member {
        const VariableC* field = nullptr;
        VariableInitializerC* initializer = nullptr;
        Object* object = nullptr;
    };
    std::vector<Member> members;
    std::size_t next = 0;
    // Moves fields without a value from the list to the members, up to end. It stops at a field
    // that has an initialiser, as that one waits for its own place, and at a field declared below
    // the given line. A negative line switches the line test off.
    const auto fieldsUpTo = [&](std::size_t end, int line) {
        for (; next < end && next < fields.size(); ++next) {
            if (initializers.count(fields[next]) || (line >= 0 && fields[next]->getLineNumber() > line))
                break;
            members.push_back({fields[next], nullptr, nullptr});
        }
    };
    const std::vector<Ref<Object>> objects = objectsOf(c);
    for (const Ref<Object>& object : objects) {
        if (auto* initializer = asKindOf<VariableInitializerC>(object.get());
            initializer && initializers.count(initializer->getVariable())) {
            const std::size_t at = position[initializer->getVariable()];
            fieldsUpTo(at, -1);
            members.push_back({initializer->getVariable(), initializer, nullptr});
            // The maximum keeps next from going back when initialisers stand in another order than
            // the fields, which would print a field twice. A jump can pass over fields with values
            // that are still to come; those print when their own initialiser is met.
            next = std::max(next, at + 1);
            continue;
        }
        if (const auto* block = asKindOf<ObjectBlock>(object.get()))
            fieldsUpTo(fields.size(), block->getLineFirst());
        members.push_back({nullptr, nullptr, object.get()});
    }
    // The fields after the last member; any a value of which was never met.
    for (; next < fields.size(); ++next) {
        const auto found = initializers.find(fields[next]);
        members.push_back({fields[next], found == initializers.end() ? nullptr : found->second, nullptr});
    }

    // The field next to member i, comments between them passed over: "int a = 0, // none" goes on
    // with its next declarator after the comment.
    const auto fieldBeside = [&members](std::size_t i, bool after) -> const VariableC* {
        // The direction is chosen by after, and the walk ends at the first member that is no
        // comment. If that is a method or block, its field is null, and joinsDeclaration then
        // refuses the join.
        for (std::size_t k = i; after ? k + 1 < members.size() : k > 0;) {
            k = after ? k + 1 : k - 1;
            if (!asKindOf<ObjectComment>(members[k].object))
                return members[k].field;
        }
        return nullptr;
    };
    for (std::size_t i = 0; i < members.size(); ++i) {
        // The list is local and is gone once this method returns, while the printing is still
        // queued. Steps may therefore capture the pointers taken from a member but not the member
        // itself.
        const Member& m = members[i];
        if (m.field) {
            // "int a = 1, b;": a further declarator joins the one before it.
            const bool further = joinsDeclaration(fieldBeside(i, false), m.field);
            const bool joined = joinsDeclaration(m.field, fieldBeside(i, true));
            thenField(c, m.field, m.initializer, further, joined);
            continue;
        }
        // The list of constants gets its own printer only in an enum that is a class; an enum
        // nested in some other class goes to formatObject as a statement.
        if (auto* values = asKindOf<EnumC>(m.object); values && asKindOf<EnumClassC>(c)) {
            // Members after the constants need the ";" that ends them.
            const bool membersFollow =
                std::any_of(members.begin(), members.end(), [values](const Member& other) {
                    return other.field || (other.object != values && !asKindOf<ObjectComment>(other.object));
                });
            // The ";" is written when something other than comments follows the constants, and
            // also when the source had one with nothing behind it.
            formatEnumConstants(values, membersFollow || static_cast<EnumClassC*>(c)->hasConstantsEnd());
            continue;
        }
        // Every method of an interface is declared, unless it brings a body (a default or
        // static method).
        if (auto* method = asKindOf<MethodC>(m.object);
            method && asKindOf<InterfaceC>(c) && method->isDeclarationOnly()) {
            then([this, method] { formatMethodDeclaration(method); });
            continue;
        }
        // The following object is passed along for code that asks for its next sibling. It is null
        // at the end of the list, and also when a field comes next.
        thenObject(m.object, i + 1 < members.size() ? members[i + 1].object : nullptr);
    }
}

// "permits A, B": the subclasses a sealed type allows, after its bases.
void FormaterJava::writePermits(const ClassC& c)
{
    // Permitted subclasses share one list with the interfaces and differ by a mark. This method
    // takes the marked entries, and the loops that write extends or implements skip them.
    const ObjectGroup* list = c.getInterfaces();
    if (!list)
        return;
    String text;
    for (const Ref<Object>& entry : list->items())
        if (const auto* named = asKindOf<ClassInterfaceC>(entry.get()); named && named->isPermitted())
            text += (text.isEmpty() ? "permits " : ", ") + named->getName(); // a word of Java's, no keyword
    m_writer.writeSpaced(text);
}

void FormaterJava::formatInterface(InterfaceC* interface)
{
    // An interface that is only declared has no body, so nothing is pushed on the class stack and
    // the method ends at the ";".
    if (interface->isDeclarationOnly()) {
        m_writer.write(getKeywordText(kKwInterface));
        m_writer.writeSpaced(interface->getName());
        m_writer.append(";");
        return;
    }
    m_writer.newLine();
    m_writer.writeSpaced(annotationsOf(*interface));
    m_writer.writeSpaced(modifiersOf(*interface));
    m_writer.writeSpaced(interface->getQualifiersText());
    m_writer.writeSpaced((asKindOf<AnnotationTypeC>(interface) ? "@" : "") + getKeywordText(kKwInterface));
    m_writer.writeSpaced(otherOf(*interface));
    m_writer.writeSpaced(interface->getName());
    // An interface extends its base and the interfaces it lists.
    std::vector<String> bases;
    // The base class name, if present, goes in first and the listed interfaces after it. Java
    // gives an interface just one clause for them, so all share a single extends: "extends A, B".
    if (!interface->getBaseClassName().isEmpty())
        bases.push_back(interface->getBaseClassName());
    if (const ObjectGroup* list = interface->getInterfaces())
        for (const Ref<Object>& entry : list->items())
            if (const auto* named = asKindOf<ClassInterfaceC>(entry.get()); named && !named->isPermitted())
                bases.push_back(named->getName());
    for (std::size_t i = 0; i < bases.size(); ++i) {
        if (i == 0)
            m_writer.writeSpaced(getKeywordText(kKwExtends));
        else
            m_writer.append(",");
        m_writer.writeSpaced(bases[i]);
    }
    writePermits(*interface);
    if (getOption(classBraceOnNewLine))
        m_writer.newLine();
    m_writer.append("{", getOption(spaceBeforeClassBrace));
    m_writer.newLine();
    m_writer.indent();
    // Pushed before the members are queued and popped in a queued step after them. A nested class
    // pushes and pops in between, so the last entry at the time of the pop is this interface
    // again.
    m_printedClasses.push_back(interface);
    formatClassMembers(interface);
    then([this] {
        m_printedClasses.pop_back();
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
    // The header comes before the annotations and modifiers and, by default, ends its own line.
    if (const auto* templated = asKindOf<TemplateClassC>(c))
        formatTemplateHeader(templated->getTemplateArguments(), c->getDictionary());
    m_writer.writeSpaced(annotationsOf(*c));
    m_writer.writeSpaced(modifiersOf(*c));
    m_writer.writeSpaced(c->getQualifiersText());
    auto* record = asKindOf<RecordC>(c);
    m_writer.writeSpaced(record ? String("record") : c->getKindKeyword()); // a word of Java's, no keyword
    m_writer.writeSpaced(otherOf(*c));
    m_writer.writeSpaced(c->getName());
    // A record's components stand in parentheses right after its name and print like a method's
    // parameters. formatClassMembers leaves these same variables out of the body.
    if (const ParametersC* components = record ? record->getComponents() : nullptr) {
        m_writer.append("(");
        for (int i = 0; i < components->getCount(); ++i) {
            if (i)
                m_writer.append(", ");
            if (const VariableC* component = components->get(i)) {
                writeAnnotations(c->getDictionary(), component->getOther());
                formatParameter(component);
            }
        }
        m_writer.append(")");
    }
    if (!c->getBaseClassName().isEmpty()) {
        m_writer.writeSpaced(getKeywordText(kKwExtends));
        m_writer.writeSpaced(c->getBaseClassName());
    }
    // The implements and permits clauses get a line of their own, one level in. This raised level
    // also becomes the level of the members, in one of two ways further down.
    m_writer.newLine();
    m_writer.indent();
    // The flag first changes only when an entry is written. Permitted entries ahead of the first
    // interface are skipped, so they do not use up the keyword or leave a stray comma.
    if (const ObjectGroup* list = c->getInterfaces(); list && list->size() > 0) {
        bool first = true;
        for (const Ref<Object>& entry : list->items()) {
            const auto* named = asKindOf<ClassInterfaceC>(entry.get());
            if (named && named->isPermitted())
                continue;
            m_writer.write(first ? (getKeywordText(kKwImplements) + " ").str() : std::string(","));
            first = false;
            m_writer.writeSpaced(named ? named->getName() : String());
        }
    }
    writePermits(*c);
    // With the brace on a new line the level drops for "{" and is raised again after it. With the
    // brace on the same line the level stays raised. Both ways reach the members one level in, so
    // the single outdent before "}" fits either.
    if (getOption(classBraceOnNewLine)) {
        m_writer.newLine();
        m_writer.outdent();
    }
    m_writer.append("{", getOption(spaceBeforeClassBrace));
    m_writer.newLine();
    if (getOption(classBraceOnNewLine))
        m_writer.indent();
    // From here on the class counts as enclosing, so its static fields print by simple name unless
    // qualifiesStaticMembers asks for the class name. The head above was written before the push.
    m_printedClasses.push_back(c);
    formatClassMembers(c);
    then([this] {
        m_printedClasses.pop_back();
        m_writer.outdent();
        m_writer.writeLine("}");
        m_writer.newLine();
    });
}

bool isJavaReservedWord(std::string_view name)
{
    // The array size is fixed at 53, the number of words listed, and must change with them. If it
    // were larger, the remaining entries would be empty, and an empty name would count as
    // reserved.
    static constexpr std::array<std::string_view, 53> kWords = {
        "abstract", "assert",       "boolean",  "break",     "byte",   "case",      "catch",    "char",
        "class",    "const",        "continue", "default",   "do",     "double",    "else",     "enum",
        "extends",  "final",        "finally",  "float",     "for",    "goto",      "if",       "implements",
        "import",   "instanceof",   "int",      "interface", "long",   "native",    "new",      "package",
        "private",  "protected",    "public",   "return",    "short",  "static",    "strictfp", "super",
        "switch",   "synchronized", "this",     "throw",     "throws", "transient", "try",      "void",
        "volatile", "while",        "true",     "false",     "null"};
    // The match is exact and sees case: "class" is reserved and "Class" is not. The literals true,
    // false and null are in the list although they are no keywords, since they cannot be names
    // either; words such as "record", special only in some places, are not.
    return std::find(kWords.begin(), kWords.end(), name) != kWords.end() || name == "_";
}

} // namespace olv::codemodel

// The explicit instantiation creates the members of this ClassRecord specialisation here, where
// FormaterJava is fully defined. It stands outside the namespace block and therefore spells out
// both names in full.
template class olv::ClassRecord<olv::codemodel::FormaterJava>;
