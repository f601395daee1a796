/*
 * Turns the tokens of a structure-definition file into a tree of records, namespaces, enumerations
 * and fields that hangs off m_file. nextObject picks a reading method by the first token, and
 * handleObject puts the result into the current container; for a namespace or record, readBody
 * then reads the body, which brings control back to both methods one level deeper. m_scopes
 * follows the open bodies and m_records the named records seen so far, so a type name resolves to
 * a record declared earlier. Field types are settled while a field is read, the record's size when
 * its body ends. Errors leave through fail as EFormat.
 */
#include "languages/olv/ParserOlvani.h"

#include "codemodel/DataTypes.h"
#include "codemodel/SimpleStatements.h"
#include "parsing/CodeKeywordTables.h"

#include "platform/runtime/AsciiChar.h"
#include "platform/runtime/RecordTypes.h"

#include <algorithm>
#include <climits>
#include <span>

namespace olv::languages {

using namespace parsing;
using codemodel::ClassC;
using codemodel::ExpressionC;
using codemodel::NamespaceC;
using codemodel::VariableC;

namespace {

// The field flag each attribute word sets.
int attributeFlag(Token token)
{
    // The switch compares keyword ids, so a token of another kind must be turned away first. A
    // result of 0 adds nothing when parseField ORs the flags together.
    if (!token.isKeyword())
        return 0;
    switch (token.getId()) {
    case kKwNotNull:
        return kFieldNotNull;
    case kKwUnique:
        return kFieldUnique;
    case kKwTransient:
        return kFieldTransient;
    case kKwParent:
        return kFieldParent;
    case kKwPrimary:
        return kFieldPrimary;
    case kKwIndex:
        return 0x40;
    case kKwAscending:
        return 0x80;
    default:
        return 0;
    }
}

// The runtime's basic type a type word names where the name differs from the word.
const char* basicTypeName(Token word)
{
    // A nullptr tells makeSimpleType to look the word up under its own text.
    return word.isKeyword(kKwString) ? "String" : nullptr;
}

// Decides in parseKeywordStatement whether a keyword without a handler opens a field. A keyword id
// without a table entry counts as no type word.
bool isTypeWord(Token token)
{
    const CodeKeyword* keyword = token.isKeyword() ? getCodeKeyword(token.getId()) : nullptr;
    return keyword && keyword->hasFlag(kKeywordPrimitiveType);
}

// Gives nullptr for a token that cannot join two operands; parseExpression takes that as the point
// where the expression stops being readable.
const CodeOperator* expressionOperator(Token token)
{
    const CodeOperator* op = token.isOperator() ? getCodeOperator(token.getId()) : nullptr;
    return op && (op->hasFlag(kOperatorBinary) || op->hasFlag(kOperatorComparison)) ? op : nullptr;
}

} // namespace

// The handlers are registered once here and serve later calls of parse(), which resets the parse
// state but not the table.
ParserOlvani::ParserOlvani()
{
    registerKeywordHandlers();
}

// Each handler runs after its keyword has been read, so it starts at the token behind it. A new
// declaration keyword needs an entry here, or parseKeywordStatement treats it as a type word or an
// unknown statement.
void ParserOlvani::registerKeywordHandlers()
{
    TokenHandlerTable& handlers = getHandlers();
    handlers.setOwner(this);
    handlers.setHandler(kKwClass, &TokenHandlerTable::member<ParserOlvani, &ParserOlvani::parseClass>);
    handlers.setHandler(kKwStruct, &TokenHandlerTable::member<ParserOlvani, &ParserOlvani::parseStruct>);
    handlers.setHandler(kKwUnion, &TokenHandlerTable::member<ParserOlvani, &ParserOlvani::parseUnion>);
    handlers.setHandler(kKwEnum, &TokenHandlerTable::member<ParserOlvani, &ParserOlvani::parseEnum>);
    handlers.setHandler(kKwNamespace,
                        &TokenHandlerTable::member<ParserOlvani, &ParserOlvani::parseNamespace>);
    handlers.setHandler(kKwPadding, &TokenHandlerTable::member<ParserOlvani, &ParserOlvani::parsePadding>);
    handlers.setHandler(kKwBitfield, &TokenHandlerTable::member<ParserOlvani, &ParserOlvani::parseBitfield>);
}

// Drops what an earlier parse left. m_records holds plain pointers to the classes of the previous
// file, which may go away once newFile replaces m_file, so no entry may live on into the next run.
Ref<Object> ParserOlvani::parse()
{
    m_scopes.clear();
    m_records.clear();
    m_blockClosed = false;
    clearCommentCollection();
    return Extends::parse();
}

// The declaration methods reach the object pool through m_file, so this must have run before the
// first statement is read.
Ref<codemodel::ObjectFileBlock> ParserOlvani::newFile()
{
    m_file = make<codemodel::ObjectFileC>();
    setRoot(m_file.get());
    return m_file;
}

void ParserOlvani::addTokenObject(Token token)
{
    gatherComment(token);
}

// --- Statements ---------------------------------------------------------------------------

Ref<Object> ParserOlvani::nextObject()
{
    startObject();
    // A nullptr result ends the block being read, both here at the end of input and at a "}";
    // m_blockClosed tells the two apart.
    if (!hasMoreTokens())
        return nullptr;
    const Token t = nextToken();
    if (t.isOperator()) {
        if (t.isOperator(kOpCloseBrace)) {
            // A stray "}" at file level is kept and the rest of the file read.
            if (m_scopes.empty())
                return makeUnknownExpression(t);
            // Read and reset by readBody, which then knows that the body was closed and did not
            // just run out of input.
            m_blockClosed = true;
            return nullptr;
        }
        if (t.isOperator(kOpSemicolon))
            return make<codemodel::EmptyStatementC>();
        return parseUnknownStatement(t);
    }
    if (t.isKeyword())
        return parseKeywordStatement(t);
    if (isNameToken(t)) {
        // parseField reads the type word itself, so the name goes back first.
        ungetTokens(1);
        return parseField();
    }
    return parseUnknownStatement(t);
}

// Records take the namespace branch too, since ClassC is a kind of NamespaceC. Their block joins
// the container before its body is read, so the tree already holds it while its own statements are
// handled. An empty statement is dropped.
bool ParserOlvani::handleObject(Object* object)
{
    codemodel::ObjectBlock* container = getCurrentContainer();
    // Comments read inside a body start their own comment object there.
    clearCommentCollection();
    if (auto* block = asKindOf<NamespaceC>(object)) {
        container->addChild(block);
        readBody(block);
    } else if (!asKindOf<codemodel::EmptyStatementC>(object)) {
        // addField must run before addChild: it takes the present field count as the index of the
        // new field. With two fields in the list, the third is noted as 2 and then added at that
        // place.
        if (auto* field = dynamic_cast<VariableC*>(object); field && currentRecord() == container)
            addField(field);
        container->addChild(object);
    }
    clearCommentCollection();
    return false;
}

// Reads a body between pushing and popping its scope. Nested bodies push and pop their own scopes
// inside parseBlock, so afterwards m_scopes.back() is this block's scope again.
void ParserOlvani::readBody(NamespaceC* block)
{
    Scope scope;
    scope.block = block;
    // Null for a plain namespace, which is how later code tells that fields read here belong to no
    // record.
    scope.record = asKindOf<ClassC>(block);
    scope.name = textOf(block->getNameToken()).str();
    m_scopes.push_back(std::move(scope));
    // The scope ends with the body, however its reading ends.
    struct Pop {
        // The destructor also runs when fail throws out of the body. It runs after finishRecord
        // below, which still needs the scope's record.
        std::vector<Scope>& scopes;
        ~Pop() { scopes.pop_back(); }
    } pop{m_scopes};
    parseBlock(block);
    // The body ended at its "}" (parseBlock takes every end of the reading for the input's).
    if (m_blockClosed) {
        // Reached just for a body closed by its "}"; at the end of input the block keeps the state
        // parseBlock gave it.
        block->setState(0);
        block->setLineLast(getCurrentLine());
        // Without this reset the enclosing body would take the inner "}" for its own end.
        m_blockClosed = false;
    }
    if (ClassC* record = m_scopes.back().record)
        finishRecord(*record);
}

// The caller must have checked currentRecord(), as the scope is used without a null test. emplace
// leaves an existing entry alone: if a name occurs at index 1 and again at 3, counted arrays keep
// referring to field 1.
void ParserOlvani::addField(VariableC* field)
{
    Scope* scope = currentRecordScope();
    const ObjectFields* fields = scope->record->getFieldList();
    scope->fields.emplace(field->getName().str(), fields ? fields->getFieldCount() : 0);
}

// Sums the field sizes without any alignment gaps: fields of 4, 2 and 8 bytes give 14. A size of
// -1 stands for a record that has to be measured over its data.
void ParserOlvani::finishRecord(ClassC& record)
{
    ObjectFields* fields = record.getFieldList();
    if (!fields)
        return;
    // Unions and records with a field of no fixed size are measured over their data, as the
    // program's own record declarations are.
    if (asKindOf<codemodel::UnionC>(&record)) {
        fields->setUnion(true);
        fields->setSize(-1);
        return;
    }
    std::int64_t size = 0;
    for (int i = 0; i < fields->getFieldCount(); ++i) {
        const TypeBase* type = fields->getField(i)->getType();
        // A field without a type counts as one of no fixed size, and a single such field makes the
        // whole record variable.
        const int fieldSize = type ? type->getSize() : -1;
        if (fieldSize < 0) {
            fields->setVariableSize(true);
            fields->setSize(-1);
            return;
        }
        size += fieldSize;
        // Tested after each addition: the sum before it is at most INT_MAX and so is the new size,
        // so the 64-bit sum cannot overflow and the cast below loses nothing.
        if (size > INT_MAX)
            fail(String::format("record %s takes more than %d bytes", textOf(record.getNameToken()).c_str(),
                                INT_MAX));
    }
    fields->setSize(static_cast<int>(size));
}

// Tries the registered handler first, then a field that starts with a primitive type word, then an
// unknown statement up to the next ";".
Ref<Object> ParserOlvani::parseKeywordStatement(Token keyword)
{
    // A keyword at the very end of the input is kept as it is, since the handlers would find no
    // token to read.
    if (!hasMoreTokens())
        return makeUnknownExpression(keyword);
    TokenHandlerTable::Dispatch dispatch{keyword.getId(), nullptr};
    if (getHandlers().dispatch(dispatch))
        return dispatch.result;
    if (isTypeWord(keyword)) {
        ungetTokens(1);
        return parseField();
    }
    return parseUnknownStatement(keyword);
}

// --- Records and namespaces ---------------------------------------------------------------

Ref<Object> ParserOlvani::parseClass()
{
    // Class, struct and union share one header reader and differ in the node they pass in.
    return parseRecordHeader(make<ClassC>());
}

Ref<Object> ParserOlvani::parseStruct()
{
    return parseRecordHeader(make<codemodel::StructC>());
}

// The UnionC node is what finishRecord later recognises to mark the field list as a union.
Ref<Object> ParserOlvani::parseUnion()
{
    return parseRecordHeader(make<codemodel::UnionC>());
}

// Reads the optional name, an optional bracket that is skipped, and the "{". The body is not read
// here: handleObject receives the record and passes it to readBody.
Ref<Object> ParserOlvani::parseRecordHeader(Ref<ClassC> record)
{
    record->setDictionary(m_dictionary.get());
    record->setDeclarationOnly(false);
    record->setLineFirst(getCurrentLine());
    Token t = nextToken();
    if (t.isIdentifier()) {
        record->setNameToken(t);
        t = nextToken();
    }
    if (t.isOperator(kOpOpenBracket)) {
        skipBracket();
        nextToken();
    }
    // The token read last is the opening "{", taken as it is.
    if (!record->getNameToken().isEmpty()) {
        // Registered before the body is read, so that a field of the record's own type is found by
        // makeSimpleType and refused there. A later record with the same qualified name replaces
        // the earlier one for lookups. An unnamed record is entered in neither place.
        m_file->getObjectPool()->addNamespace(record.get());
        m_records[qualifiedName(textOf(record->getNameToken()).str())] = record.get();
    }
    return record;
}

// Works like parseRecordHeader but makes no entry in m_records, because a namespace cannot be the
// type of a field.
Ref<Object> ParserOlvani::parseNamespace()
{
    auto ns = make<NamespaceC>();
    ns->setDictionary(m_dictionary.get());
    ns->setDeclarationOnly(false);
    ns->setLineFirst(getCurrentLine());
    Token t = nextToken();
    // "namespace {" has no name: its "{" is the opening one, not the name.
    if (!t.isOperator(kOpOpenBrace)) {
        ns->setNameToken(t);
        t = nextToken();
        if (t.isOperator(kOpOpenBracket)) {
            // The token after "]" has to be read as well, so that the "{" is consumed with or
            // without a bracket.
            skipBracket();
            nextToken();
        }
    }
    m_file->getObjectPool()->addNamespace(ns.get());
    return ns;
}

void ParserOlvani::skipBracket()
{
    // An empty token marks the end of input; without that test an unclosed bracket would keep the
    // loop running.
    for (Token t = nextToken(); !t.isEmpty() && !t.isOperator(kOpCloseBracket); t = nextToken()) {
    }
}

// Unnamed scopes add nothing: inside a, an unnamed scope and b, the name c becomes "a.b.c".
// parseRecordHeader calls this before the record's own scope is pushed, so the record does not
// appear in its own prefix.
std::string ParserOlvani::qualifiedName(const std::string& name) const
{
    std::string out;
    for (const Scope& scope : m_scopes)
        if (!scope.name.empty())
            out.append(scope.name).append(".");
    return out + name;
}

ClassC* ParserOlvani::findRecord(const std::string& name) const
{
    // Innermost scope first: the names of the enclosing scopes, then the name as written.
    std::vector<std::string> prefixes{""};
    // Grows by one scope per round while a copy of each stage is stored. Inside a and b the
    // prefixes are "", "a." and "a.b.".
    std::string prefix;
    for (const Scope& scope : m_scopes)
        if (!scope.name.empty())
            prefixes.push_back(prefix.append(scope.name).append("."));
    // Walking backwards makes the nearest record win: for c inside a and b, the tries are "a.b.c",
    // "a.c" and then "c".
    for (auto it = prefixes.rbegin(); it != prefixes.rend(); ++it)
        if (const auto found = m_records.find(*it + name); found != m_records.end())
            return found->second;
    return nullptr;
}

// Looks at the innermost scope alone, so a namespace nested in a record gives nullptr. The pointer
// refers into m_scopes and does not survive a push to that vector.
ParserOlvani::Scope* ParserOlvani::currentRecordScope()
{
    return !m_scopes.empty() && m_scopes.back().record ? &m_scopes.back() : nullptr;
}

// Also asks that the current container is the record itself, so that a field is noted for the
// block it is really added to.
ClassC* ParserOlvani::currentRecord()
{
    const Scope* scope = currentRecordScope();
    return scope && scope->record == getCurrentContainer() ? scope->record : nullptr;
}

// --- Fields -------------------------------------------------------------------------------

Ref<Object> ParserOlvani::parseField()
{
    // The parts come in the order type word, type brackets, name, attribute bracket, ";". In
    // "int[4] a;" parseFieldType takes "[4]" and leaves a as the next token. The line is taken
    // before anything is read, so a field spread over several lines is given its first.
    const int line = getCurrentLine();
    const Token typeWord = nextToken();
    const Ref<TypeBase> type = parseFieldType(typeWord);
    const Token name = nextToken();
    auto field = make<VariableC>();
    field->setName(textOf(name));
    field->setType(type);
    field->setLineNumber(line);
    Token t = nextToken();
    if (t.isOperator(kOpOpenBracket)) {
        int flags = 0;
        for (t = nextToken(); !t.isEmpty() && !t.isOperator(kOpCloseBracket); t = nextToken()) {
            // A word that is no attribute adds 0 and is thereby passed over.
            flags |= attributeFlag(t);
            if (!t.isKeyword(kKwEnum))
                continue;
            const Token enumeration = nextToken();
            if (!isNameToken(enumeration)) {
                // The token goes back because it may be the "]" that has to end the loop. An empty
                // token means the end of input and has nothing to give back.
                if (!enumeration.isEmpty())
                    ungetTokens(1);
                continue;
            }
            // Kept on every field of a record, its first included: the field holds the name.
            if (currentRecord())
                field->setEnum(textOf(enumeration), nullptr);
        }
        field->setFlags(flags);
        t = nextToken();
    }
    // A missing ";" is tolerated: the token found instead goes back and opens the next statement,
    // so a "}" right after the last field still closes the body.
    if (!t.isEmpty() && !t.isOperator(kOpSemicolon))
        ungetTokens(1);
    return field;
}

// Chooses the type by what follows the type word: nothing of note gives the plain type, brackets
// give a string, a counted array, a fixed array or, when none of these fits, a DataTypeC that
// keeps the bracket as written.
Ref<TypeBase> ParserOlvani::parseFieldType(Token typeWord)
{
    const Token s = nextToken();
    if (s.isOperator(kOpColon)) {
        // The token after the colon is read and dropped; the type depends on the word before the
        // colon alone.
        nextToken();
        return makeSimpleType(typeWord);
    }
    if (!s.isOperator(kOpOpenBracket) && !s.isOperator(kOpBrackets)) {
        // What was read is normally the field's name, which parseField reads next.
        if (!s.isEmpty())
            ungetTokens(1);
        return makeSimpleType(typeWord);
    }
    // "[]" is one token: the brackets with nothing inside.
    const Token content = s.isOperator(kOpBrackets) ? Token() : collectBracketTokens();
    // kKwZero arrives as a keyword, so it is tested here, before the number test below. With a
    // type word other than char or jchar it goes on through the remaining cases.
    if (content.isKeyword(kKwZero) && typeWord.isKeyword(kKwChar))
        return make<TypeCString>();
    if (content.isKeyword(kKwZero) && typeWord.isKeyword(kKwJchar))
        return make<TypeWString>();
    if (isNameToken(content))
        if (Scope* scope = currentRecord() ? currentRecordScope() : nullptr) {
            // Finds fields that stand earlier in the same record. If n is field 0, "int[n] a"
            // becomes a TypeVarArray that reads its count from field 0. An unknown name drops
            // through to the DataTypeC below.
            const auto found = scope->fields.find(textOf(content).str());
            if (found != scope->fields.end()) {
                const int index = found->second;
                const ClassFieldInfo* countField = scope->record->getFieldList()->getField(index);
                // Index 65535 is still accepted, 65536 is not.
                if (index > kMaxCountFieldIndex)
                    fail(String::format("the count field %s is field %d, past field %d",
                                        countField->getName().c_str(), index, kMaxCountFieldIndex));
                if (!countField->getType() || !RecordReader::holdsCount(*countField->getType()))
                    fail("the count field " + countField->getName() + " does not hold a number");
                return make<TypeVarArray>(makeSimpleType(typeWord), index);
            }
        }
    // A group is judged by its first token, while lengthOf sees the whole text: "[1.5]" starts
    // with a number, comes here and is then refused as no whole number.
    const Token first = content.isGroup() ? m_dictionary->getGroupTokens(content).front() : content;
    if (first.isNumber() || first.isOperator(kOpMinus) || first.isOperator(kOpPlus)) {
        const int count = lengthOf(content, "array length", false);
        Ref<TypeBase> element = makeSimpleType(typeWord);
        // Dividing instead of multiplying avoids overflow in the test itself. For elements of 200
        // bytes the limit is 10737418, so 16777216 of them are refused although lengthOf allows
        // that count. An element without a positive size skips the test and the division.
        if (element->getSize() > 0 && count > INT_MAX / element->getSize())
            fail(String::format("an array of %d elements of %d bytes takes more than %d bytes", count,
                                element->getSize(), INT_MAX));
        return make<TypeArray>(std::move(element), count);
    }
    auto type = make<codemodel::DataTypeC>();
    type->setDictionary(m_dictionary.get());
    type->setTypeToken(typeWord);
    if (content.isEmpty())
        type->addArrayDimensions(1);
    else
        type->addArray(content);
    return type;
}

// Resolves a word in the order record, basic type, class name. A record declared in the file thus
// hides a basic type of the same name, but a keyword never names a record.
Ref<TypeBase> ParserOlvani::makeSimpleType(Token typeWord)
{
    const char* basic = basicTypeName(typeWord);
    const String text = basic ? String(basic) : textOf(typeWord);
    if (!typeWord.isKeyword())
        if (ClassC* record = findRecord(text.str())) {
            // A record whose body is still open has no size yet. The loop covers indirect cases
            // too: a record b nested in a may not have a field of type a.
            for (const Scope& scope : m_scopes)
                if (scope.record == record)
                    fail("the record " + text + " holds itself");
            auto type = make<TypeRecord>(&record->fieldList());
            type->setName(text);
            return type;
        }
    if (Ref<TypeBase> type = TypeBase::getBasicType(text.view()))
        return type;
    // An unknown name is no error. A record declared further down has not been seen yet, so its
    // name ends up here as a class name.
    auto type = make<TypeObject>();
    type->setClassName(text);
    return type;
}

Token ParserOlvani::collectBracketTokens()
{
    std::vector<Token> tokens;
    for (Token t = nextToken(); !t.isEmpty() && !t.isOperator(kOpCloseBracket); t = nextToken())
        tokens.push_back(t);
    // A single token is returned ungrouped, so that parseFieldType can test it directly as a
    // keyword, a name or a number: "[n]" gives n itself, "[n + 1]" a group of three tokens.
    if (tokens.size() <= 1)
        return tokens.empty() ? Token() : tokens.front();
    return m_dictionary->addTokenGroup(tokens, kBracketGroup);
}

// Reads the number from the token's text, so a sign and digits joined into a group work as well.
// "0x1F" is read as 1, then 1 * 16 + 15 = 31. Each call of bad ends in the exception of fail, so
// the code after it can rely on its condition.
int ParserOlvani::lengthOf(Token content, const char* what, bool positive)
{
    const String text = textOf(content);
    const std::string_view digits = text.view();
    const auto bad = [&](const char* why) {
        fail(String::format("%s %s %s", what, text.c_str(), why));
    };
    if (!digits.empty() && digits.front() == '-')
        bad("is negative");
    // Decimal digits, or hexadecimal ones after "0x", as C writes them.
    int base = 10;
    std::size_t at = !digits.empty() && digits.front() == '+' ? 1 : 0;
    // Asks for at least one character after the "x": a bare "0x" is read as decimal and fails at
    // the "x".
    if (digits.size() > at + 2 && digits[at] == '0' && (digits[at + 1] == 'x' || digits[at + 1] == 'X')) {
        base = 16;
        at += 2;
    }
    // Catches empty text and a "+" standing alone.
    if (at == digits.size())
        bad("is no whole number");
    std::int64_t value = 0;
    for (; at < digits.size(); ++at) {
        const int digit = digitValue(digits[at], base);
        if (digit < 0)
            bad("is no whole number");
        value = value * base + digit;
        // Tested after each digit, so the value is at most 2^24 before the next multiplication; a
        // text of any length can neither overflow the 64-bit value nor the int returned.
        if (value > kMaxLength)
            bad(String::format("is above %lld", static_cast<long long>(kMaxLength)).c_str());
    }
    if (positive && value == 0)
        bad("is not positive");
    return static_cast<int>(value);
}

// Makes a field whose type carries the stated size; both the bracket and the name may be absent.
// An empty bracket content has no digits and is refused by lengthOf.
Ref<Object> ParserOlvani::parsePadding()
{
    const int line = getCurrentLine();
    auto padding = make<TypePadding>();
    Token t = nextToken();
    if (t.isOperator(kOpOpenBracket)) {
        padding->setAlignment(lengthOf(collectBracketTokens(), "padding size", true));
        t = nextToken();
    }
    auto field = make<VariableC>();
    field->setType(padding);
    field->setLineNumber(line);
    if (t.isIdentifier()) {
        field->setName(textOf(t));
        nextToken();
    }
    // The token read last is the closing ";", taken as it is.
    return field;
}

// Builds one field whose TypeFlags holds the entries between the braces. The base type fixes how
// many bits there are to share out.
Ref<Object> ParserOlvani::parseBitfield()
{
    const int line = getCurrentLine();
    auto field = make<VariableC>();
    auto flags = make<TypeFlags>();
    field->setType(flags);
    field->setLineNumber(line);
    const Token base = nextToken();
    const Ref<TypeBase> storage = makeSimpleType(base);
    // Types of another record form than Plain are mapped to 0 and so reach the default case, even
    // if their size happens to be 1, 2 or 4.
    switch (storage->getRecordForm() == TypeBase::RecordForm::Plain ? storage->getSize() : 0) {
    case 1:
        flags->setType("byte");
        break;
    case 2:
        flags->setType("word");
        break;
    case 4:
        flags->setType("dword");
        break;
    default:
        fail("a bit-flag set over " + textOf(base) + ": only words of 1, 2 or 4 bytes hold bit fields");
    }
    Token t = nextToken();
    if (isNameToken(t)) {
        field->setName(textOf(t));
        nextToken();
    }
    // The token read last is the opening "{", taken as it is.
    while (hasMoreTokens()) {
        t = nextToken();
        if (t.isOperator(kOpCloseBrace))
            break;
        // "[" width "]" name, each taken as it stands.
        const Token width = nextToken();
        nextToken();
        const Token name = nextToken();
        const int bits = lengthOf(width, "bit width", true);
        // Bits taken so far, read from the last entry: with shift 3 and width 2 they are 5. In a
        // byte that leaves 3, so a further width of 4 is refused.
        const int used = flags->getBitfields().empty()
                             ? 0
                             : flags->getBitfields().back().shift + flags->getBitfields().back().width;
        if (bits > flags->getSize() * 8 - used)
            fail(String::format("bit field %s of width %d does not fit the %d bits left in %s",
                                textOf(name).c_str(), bits, flags->getSize() * 8 - used,
                                field->getName().c_str()));
        flags->addBitfield(textOf(name), bits);
        t = nextToken();
        // A bracket after the entry's name is skipped, and one more token is read to stand in for
        // the one that ends the entry.
        if (t.isOperator(kOpOpenBracket)) {
            skipBracket();
            nextToken();
        }
        // The token read last ends the entry.
    }
    return field;
}

// --- Enumerations and values --------------------------------------------------------------

Ref<Object> ParserOlvani::parseEnum()
{
    // Works as a small state machine: a name is remembered in current and entered when ";" or "="
    // follows. For "a; b = 2;" the first ";" adds a without a value, and the "=" adds b with the
    // expression 2.
    const int line = getCurrentLine();
    auto enumeration = make<codemodel::EnumC>();
    enumeration->setDictionary(m_dictionary.get());
    Token t = nextToken();
    if (isNameToken(t)) {
        enumeration->setNameToken(t);
        nextToken();
    }
    // The token read last is the opening "{", taken as it is.
    Token current;
    while (hasMoreTokens()) {
        t = nextToken();
        if (t.isIdentifier()) {
            current = t;
        } else if (t.isOperator(kOpSemicolon)) {
            enumeration->addValue(current, nullptr);
        } else if (t.isOperator(kOpAssign)) {
            // parseExpression also takes the ";" when it follows on the same line, so the entry is
            // added here and not by the branch above.
            const Ref<ExpressionC> value = parseExpression(Token());
            enumeration->addValue(current, value.get());
        } else if (t.isOperator(kOpCloseBrace)) {
            break;
        } else {
            // An unexpected token ends the enumeration with the values read so far and is left for
            // the next statement.
            ungetTokens(1);
            break;
        }
    }
    enumeration->setLines(line, getCurrentLine());
    return enumeration;
}

// parseExpression subtracts two of these positions to learn how many tokens to give back.
int ParserOlvani::bufferPosition() const
{
    return getTokenBuffer() ? getTokenBuffer()->getReadPosition() : 0;
}

// Operators group by the C-family binding levels, left to right at one level: 2 + 3 * 4 is
// 2 + (3 * 4), a * b + c is (a * b) + c. A ")" closes its "(" without a node of its own. The
// reading is iterative, so that neither a long chain nor deep parentheses can exhaust the stack.
Ref<ExpressionC> ParserOlvani::parseExpression(Token first)
{
    // An empty token asks for the first one to be read here, as parseEnum does.
    if (first.isEmpty())
        first = nextToken();
    // The stack of operators waiting for their right operand. An open "(" sits in it as a barrier
    // that reductions do not cross.
    struct Pending {
        Token op; // empty: an open "("
        int precedence = 0;
        OperandStart start; // of an open "("
    };
    std::vector<Ref<ExpressionC>> operands;
    std::vector<Pending> pending;
    // The position is the one just after the operand's first token, so going back to it leaves
    // that token in hand and the rest to be read again.
    OperandStart last{first, bufferPosition()};
    // Joins the two topmost operands under the topmost operator. The right operand was read last
    // and so lies on top. The result takes the place of the left one, leaving one operand fewer.
    const auto reduce = [&] {
        const Pending top = pending.back();
        pending.pop_back();
        auto binary = top.op.isOperator() && getCodeOperator(top.op.getId())->hasFlag(kOperatorComparison)
                          ? Ref<codemodel::BinaryExpressionC>(make<codemodel::LogicalExpressionC>())
                          : Ref<codemodel::BinaryExpressionC>(make<codemodel::ArithmeticExpressionC>());
        binary->setDictionary(m_dictionary.get());
        binary->setRight(operands.back().get());
        operands.pop_back();
        binary->setLeft(operands.back().get());
        binary->setOperator(top.op);
        operands.back() = binary;
    };
    Token t = first;
    bool expectOperand = true;
    for (;;) {
        if (expectOperand) {
            if (t.isEmpty()) {
                t = nextToken();
                last = {t, bufferPosition()};
            }
            if (t.isOperator(kOpOpenParen)) {
                pending.push_back({Token(), 0, {t, bufferPosition()}});
                t = Token();
                continue;
            }
            operands.push_back(parseOperand(t));
            t = Token();
            expectOperand = false;
            continue;
        }
        // A line end closes the expression only where an operator could follow. After an operator
        // the loop expects an operand and reads on across the line end.
        if (isNextTokenOnNewLine())
            break;
        const Token op = nextToken();
        if (op.isOperator(kOpSemicolon))
            break;
        // A ")" without an open "(" does not belong to this expression and must not empty the
        // stack.
        const bool open =
            std::any_of(pending.begin(), pending.end(), [](const Pending& p) { return p.op.isEmpty(); });
        if (op.isOperator(kOpCloseParen) && open) {
            while (!pending.back().op.isEmpty())
                reduce();
            // The whole parenthesis now counts as the last operand, so if unreadable tokens
            // follow, they are kept together with it from its "(" on.
            last = pending.back().start;
            pending.pop_back();
            continue;
        }
        if (const CodeOperator* info = expressionOperator(op)) {
            // A smaller precedence number binds tighter. In 2 + 3 * 4 the "+" waits when "*"
            // arrives; in a * b + c the product is built first. Equality reduces as well, so a - b
            // - c becomes (a - b) - c.
            while (!pending.empty() && !pending.back().op.isEmpty() &&
                   pending.back().precedence <= info->getPrecedence())
                reduce();
            pending.push_back({op, info->getPrecedence(), {}});
            expectOperand = true;
            continue;
        }
        // Anything else: the last operand and what follows it up to ";" are kept unread.
        ungetTokens(bufferPosition() - last.position);
        // Replaces just the last operand: in "a + b c;" the c goes back, "b c" becomes one unknown
        // expression, and the loop below still joins it to a with "+".
        operands.back() = parseUnknownStatement(last.token);
        break;
    }
    // An operator left without its operand keeps the operands it has.
    while (!pending.empty()) {
        // An unclosed "(" is a mere marker and is dropped. reduce needs two operands, so an
        // operator with fewer is dropped too.
        if (pending.back().op.isEmpty() || operands.size() < 2)
            pending.pop_back();
        else
            reduce();
    }
    return operands.empty() ? nullptr : operands.back();
}

// Reads one operand whose first token is already in hand; after a sign it takes the next token as
// well.
Ref<ExpressionC> ParserOlvani::parseOperand(Token token)
{
    if (!token.isOperator()) {
        if (isLiteralToken(token))
            return makeConstant(token);
        if (isNameToken(token))
            return makeName(token);
        return makeUnknownExpression(token);
    }
    if (token.isOperator(kOpMinus)) {
        const Token next = nextToken();
        if (next.isNumber() ||
            (next.isGroup() && m_dictionary->getGroupType(next) == ParserCode::kNumberGroup)) {
            // Sign and number become one number group, so "-5" is a single constant and not a
            // negation applied to 5.
            const Token negative[] = {token, next};
            return makeConstant(m_dictionary->addTokenGroup(negative, ParserCode::kNumberGroup));
        }
        if (isNameToken(next)) {
            auto unary = make<codemodel::PreUnaryExpressionC>();
            unary->setDictionary(m_dictionary.get());
            unary->setOperator(token);
            unary->setExpression(makeName(next).get());
            return unary;
        }
        return makeUnknownExpression(token);
    }
    // A leading plus leaves no trace: "+5" gives the constant 5.
    if (token.isOperator(kOpPlus))
        return makeConstant(nextToken());
    return makeUnknownExpression(token);
}

// The token is empty when the input ends after a sign; the pool is then not asked.
Ref<ExpressionC> ParserOlvani::makeConstant(Token token)
{
    if (token.isEmpty())
        return makeUnknownExpression(token);
    return m_file->getObjectPool()->getConstant(token);
}

// Plain names come from the file's pool. A composite name becomes a chain of ObjectIdentifierC
// nodes, each holding the part before its dot as its namespace.
Ref<ExpressionC> ParserOlvani::makeName(Token token)
{
    codemodel::ObjectPoolC& pool = *m_file->getObjectPool();
    if (token.isIdentifier())
        return pool.getIdentifier(token);
    if (token.isKeyword())
        return pool.getConstant(token);
    if (!isNameToken(token))
        return nullptr;
    // A composite nests to the left: walk down to its first name, then build outwards.
    std::vector<Token> chain;
    // For a.b.c the chain becomes the group a.b.c, the group a.b and then a. The loop below walks
    // it backwards, so a is made first, then b over a, then c over both.
    for (Token t = token; t.isGroup() && m_dictionary->getGroupType(t) == kNameGroup;) {
        chain.push_back(t);
        const auto parts = m_dictionary->getGroupTokens(t);
        t = parts.empty() ? Token() : parts.front();
        if (!isNameToken(t) && !t.isKeyword())
            return makeUnknownExpression(token);
        if (!t.isGroup())
            chain.push_back(t);
    }
    Ref<ExpressionC> object = makeName(chain.back());
    for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it) {
        const auto parts = m_dictionary->getGroupTokens(*it);
        auto member = make<codemodel::ObjectIdentifierC>();
        member->setDictionary(m_dictionary.get());
        // The parts are name, dot and member, as joinCompositeName grouped them. The member is
        // absent if the input ended after the dot, and the node then has an empty name.
        member->setNameToken(parts.size() > 2 ? parts[2] : Token());
        member->setOperator(parts.size() > 1 ? parts[1] : Token());
        member->setNamespace(object.get());
        object = member;
    }
    return object;
}

Ref<ExpressionC> ParserOlvani::parseUnknownStatement(Token first)
{
    return makeUnknownExpression(collectStatementTokens(first));
}

// Takes tokens across line ends until a ";" or the end of input. The ";" is consumed but not part
// of the result, and a lone token is returned without a group.
Token ParserOlvani::collectStatementTokens(Token first)
{
    if (first.isEmpty())
        first = nextToken();
    std::vector<Token> tokens{first};
    for (Token t = nextToken(); !t.isEmpty() && !t.isOperator(kOpSemicolon); t = nextToken())
        tokens.push_back(t);
    return tokens.size() == 1 ? first : m_dictionary->addTokenGroup(tokens, 0);
}

Ref<ExpressionC> ParserOlvani::makeUnknownExpression(Token token)
{
    auto unknown = make<codemodel::UnknownExpressionC>();
    unknown->setToken(m_dictionary.get(), token);
    return unknown;
}

// --- Tokens -------------------------------------------------------------------------------

Token ParserOlvani::filterToken(Token token)
{
    // Each round joins one more member, so a.b.c becomes (a.b).c, the nesting to the left that
    // makeName walks down. Members are read unfiltered, otherwise b.c would be joined first. A
    // number such as 1.5 becomes one number group and is returned at once.
    while ((isNameToken(token) || token.isNumber()) && isDotNext()) {
        const Token dot = readUnfiltered();
        if (isNameToken(token)) {
            token = joinCompositeName(token, dot);
            continue;
        }
        const Token parts[] = {token, dot, readUnfiltered()};
        return m_dictionary->addTokenGroup(std::span(parts, parts[2].isEmpty() ? 2 : 3), kNumberGroup);
    }
    return token;
}

bool ParserOlvani::isDotNext() const
{
    // Looked up in the plain reader without moving it, so that a line end after the token is
    // not passed (the parser takes a statement's line from where that reader stands).
    const SkipWhiteSpaceTokenParser* skipper = getSkippingReader();
    const TokenParser* reader = skipper ? skipper->getSource() : nullptr;
    // If the skipping reader already holds a token, the plain reader stands beyond it and peeking
    // there would look at the wrong place.
    if (!reader || skipper->holdsToken())
        return false;
    for (int n = 0;; ++n) {
        const Token t = reader->peekAt(n);
        // White space before the dot is passed over, so "a .b" is joined like "a.b".
        if (!t.isWhiteSpace())
            return t.isOperator(kOpDot);
    }
}

Token ParserOlvani::joinCompositeName(Token name, Token dot)
{
    // The member is either a single token or, when a "[" follows the dot, the whole bracket as one
    // index group.
    Token member = readUnfiltered();
    if (member.isOperator(kOpOpenBracket)) {
        std::vector<Token> index{member};
        // Stops at the line end as well as at "]", so an unclosed bracket cannot swallow the lines
        // after it.
        for (SkipWhiteSpaceTokenParser* reader = getSkippingReader(); reader && !reader->isAtLineEnd();) {
            const Token t = readUnfiltered();
            if (t.isEmpty())
                break;
            index.push_back(t);
            if (t.isOperator(kOpCloseBracket))
                break;
        }
        member = m_dictionary->addTokenGroup(index, kIndexGroup);
    }
    const Token parts[] = {name, dot, member};
    return m_dictionary->addTokenGroup(std::span(parts, member.isEmpty() ? 2 : 3), kNameGroup);
}

// An absent name gives an empty String, so callers can pass the name token of an unnamed block
// without a test.
String ParserOlvani::textOf(Token token) const
{
    return m_dictionary && !token.isEmpty() ? m_dictionary->toString(token) : String();
}

void ParserOlvani::fail(const String& message) const
{
    throw EFormat(String::format("line %d: ", getCurrentLine() + 1) + message);
}

} // namespace olv::languages

// The header declares this instantiation extern, so it has to be defined in exactly one source
// file, or linking fails.
template class olv::ClassRecord<olv::languages::ParserOlvani>;
