/*
 * Turns COBOL tokens into the C-style code model: data groups become ClassC, other entries
 * VariableC, paragraphs MethodC, and verbs calls, assignments, conditionals or loops; a statement
 * without a form of its own keeps its tokens in an UnknownExpressionC. nextObject makes one
 * object, and handleObject adds it to the current container and reads its body. A null result ends
 * the current block. filterToken folds words into operators, qualified names and headers before
 * the parser sees them. m_division, m_levels, m_sentenceEnded and m_inlineLoops carry the context
 * between calls, so parse resets them first.
 */
#include "languages/cobol/ParserCobol.h"

#include "languages/cobol/CobolReservedWords.h"

#include "parsing/CodeKeywordTables.h"
#include "parsing/TokenizerCobol.h"

#include "codemodel/Calls.h"
#include "codemodel/Classes.h"
#include "codemodel/DataTypes.h"
#include "codemodel/KeywordExpressionStatements.h"
#include "codemodel/Methods.h"

#include "platform/runtime/AsciiChar.h"
#include "platform/runtime/SourceTypes.h"

#include <algorithm>
#include <climits>

namespace olv::languages {

using namespace codemodel;
using namespace parsing;

namespace {

bool isPeriod(Token t)
{
    return t.isOperator(kCobolPeriod);
}

bool isWord(Token t, int id)
{
    return t.isKeyword(id);
}

// A group counts as a name because makeQualifiedName folds "A OF B" into one group token.
bool isName(Token t)
{
    return t.isIdentifier() || t.isGroup();
}

// The keyword table decides; a keyword without an entry there starts no statement. Most methods
// here use this to find the end of a statement that has no period.
bool startsStatement(Token t)
{
    if (!t.isKeyword())
        return false;
    const CobolKeyword* k = getCobolKeyword(t.getId());
    return k && k->startsStatement();
}

// negateComparisonOperator answers 0 for an operator without an opposite, so it doubles as the
// test for a comparison.
bool isComparisonOperator(Token t)
{
    return t.isOperator() && negateComparisonOperator(t.getId()) != 0;
}

} // namespace

// IS, NOT and ZERO arrive as keywords, the other class and sign words as identifiers, which are
// compared in upper case. parseCondition passes over these words after a condition.
bool ParserCobol::isTestWord(Token t) const
{
    if (t.isKeyword(kCobolIs) || t.isKeyword(kCobolNot) || t.isKeyword(kCobolZero))
        return true;
    if (!t.isIdentifier())
        return false;
    const std::string word = asciiUpperCase(getDictionary()->getText(t));
    return word == "NUMERIC" || word == "ALPHABETIC" || word == "ALPHABETIC-LOWER" ||
           word == "ALPHABETIC-UPPER" || word == "POSITIVE" || word == "NEGATIVE";
}

namespace {

Token op(int id)
{
    return Token(id, Token::kOperator);
}

} // namespace

ParserCobol::ParserCobol()
{
    // Comments come as comment tokens from the tokenizer; "*" is multiplication.
    setLineCommentOperator(-1);
}

ParserCobol::~ParserCobol() = default;

Ref<ObjectFileBlock> ParserCobol::newFile()
{
    // The file is kept because atFileLevel compares the container with it, and operands and
    // picture types are taken from its object pool.
    m_file = make<ObjectFileC>();
    return m_file;
}

Ref<Object> ParserCobol::parse()
{
    // The levels, division and constants of an earlier source would misplace or mistype the
    // entries of this one, so a run starts from nothing.
    m_levels.clear();
    m_division = 0;
    m_beforeObject = Token();
    m_screenSection = false;
    m_constants.clear();
    m_elseFlag = false;
    m_sentenceEnded = false;
    m_pendingComment.reset();
    m_pendingCommentLine = -1;
    m_pendingCommentContainer = nullptr;
    m_inlineLoops.clear();
    try {
        Ref<Object> result = BufferedTextParser::parse();
        // The set holds loops of the tree just built, so it is emptied after the run as well, both
        // here and on failure.
        m_inlineLoops.clear();
        return result;
    } catch (...) {
        // A failed run gives up its partly built file before the exception goes on to the caller.
        m_file.reset();
        m_pendingComment.reset();
        m_inlineLoops.clear();
        throw;
    }
}

// Comment lines met between two statements form one comment object.
void ParserCobol::addTokenObject(Token token)
{
    ObjectBlock* container = getCurrentContainer();
    if (!container)
        return;
    // The pending object is reused while both the parser's current line and the container are the
    // same. A change of either starts a new one, so a comment never joins one that stands in
    // another block.
    if (!m_pendingComment || m_pendingCommentLine != getCurrentLine() ||
        m_pendingCommentContainer != container) {
        m_pendingComment = make<ObjectComment>();
        m_pendingComment->setDictionary(getDictionary());
        m_pendingCommentLine = getCurrentLine();
        m_pendingCommentContainer = container;
        container->addChild(m_pendingComment.get());
    }
    m_pendingComment->addComment(token);
}

bool ParserCobol::atFileLevel() const
{
    return getCurrentContainer() == m_file.get();
}

// Loops do not count: nextObject lets a period end IF and ELSE blocks only, while an inline loop
// runs on to its END-PERFORM.
bool ParserCobol::inConditional() const
{
    ObjectBlock* current = getCurrentContainer();
    return asKindOf<IfConditionalC>(current) || asKindOf<ElseConditionalC>(current);
}

// Ends the current block without using up its token: the reader goes back to the start of the
// object, and the null result closes the block, so the same token is read again one level out.
// Callers repeat this until the container fits, for example until a paragraph name is met at file
// level.
Ref<Object> ParserCobol::closeBlocks()
{
    resetToMark();
    return nullptr;
}

int ParserCobol::getLevelNumber(Token number) const
{
    const TokenDictionary* d = getDictionary();
    if (!d)
        return 0;
    // Reads the leading digits only: "05" gives 5, and a text without digits gives 0. Capping at
    // 99 in each step keeps a long number from overflowing: "1234" runs 1, 12, 99, 99.
    int value = 0;
    for (const char c : d->getText(number)) {
        if (c < '0' || c > '9')
            break;
        value = std::min(99, value * 10 + (c - '0'));
    }
    return value;
}

// --- objects ------------------------------------------------------------------------------

Ref<Object> ParserCobol::nextObject()
{
    // One period ends all nested IF and ELSE blocks at once. The flag therefore stays set while
    // they close one after another, and is cleared only when the container is no conditional.
    const bool conditional = inConditional();
    if (!conditional)
        m_sentenceEnded = false;
    for (;;) {
        if (conditional && m_sentenceEnded)
            return nullptr;
        // The token before the object: whether it starts a sentence. A buffer that was emptied
        // since keeps the one taken then.
        if (const BufferedTokenParser* buffer = getTokenBuffer(); buffer && buffer->getReadPosition() > 0)
            m_beforeObject = buffer->previousToken();
        // Marks the place that resetToMark returns to, so it has to come before the first token of
        // the object is read.
        startObject();
        const Token t = nextToken();
        if (t.isEmpty())
            return nullptr;
        // A period on its own is an empty sentence. In a conditional it sets the flag, and the
        // next turn of the loop ends the block; elsewhere it is passed over.
        if (isPeriod(t)) {
            if (conditional)
                m_sentenceEnded = true;
            continue;
        }
        if (t.isKeyword())
            return parseKeywordStatement(t);
        const Token after = peekToken();
        // True at the very start and after a period. It keeps a number or name in the middle of a
        // sentence from being taken for a level number or a paragraph header.
        const bool sentenceStart = m_beforeObject.isEmpty() || isPeriod(m_beforeObject);
        if (m_division == 3 && t.isIdentifier() && after.isIdentifier() &&
            equalsIgnoringAsciiCase(getDictionary()->getText(t), "END") &&
            equalsIgnoringAsciiCase(getDictionary()->getText(after), "DECLARATIVES")) {
            // END DECLARATIVES ends the paragraph and section before it, like a section header.
            if (!atFileLevel())
                return closeBlocks();
            return parseSentence(t);
        }
        // A paragraph name may be all digits, so "100." standing alone is a header too. A reserved
        // word is left to parseStatement below.
        if (m_division == 3 && (t.isIdentifier() || t.isNumber()) && !isReservedWord(t)) {
            // A paragraph name is a user word standing alone as a sentence.
            if (isPeriod(after) && sentenceStart) {
                // A paragraph header: a method at file level, reached by closing the blocks.
                if (!atFileLevel())
                    return closeBlocks();
                nextToken();
                auto method = newObject<MethodC>();
                method->setNameToken(t);
                method->setDeclarationOnly(false);
                method->setLineFirst(getCurrentLine());
                return method;
            }
            if (isWord(after, kCobolSection)) {
                if (!atFileLevel())
                    return closeBlocks();
                return parseSentence(t);
            }
        }
        // Division 0 is the text before the first division header. In "PROGRAM-ID. NAME." the
        // first period is stored as a token and the second ends the sentence; a verb ends it as
        // well and is put back for the next object.
        if (m_division <= 1 && t.isIdentifier() && isPeriod(after)) {
            // An identification paragraph, "PROGRAM-ID. NAME.", is one sentence.
            TokenArray tokens;
            tokens.add(t);
            tokens.add(nextToken());
            for (Token r = nextToken(); !r.isEmpty(); r = nextToken()) {
                if (isPeriod(r) || startsStatement(r)) {
                    if (!isPeriod(r))
                        ungetTokens(1);
                    break;
                }
                tokens.add(r);
            }
            return newUnknownExpression(tokens);
        }
        // A level number starts a data entry: outside the procedure division, first in a sentence.
        if (t.isNumber() && m_division != 3 && sentenceStart)
            return parseDataItem(t);
        if (t.isIdentifier() && m_division != 3) {
            const std::string_view text = getDictionary()->getText(t);
            // Matches FD, SD, RD and CD in any case. Like a section header, such an entry closes
            // the open data groups first, so it lands at file level.
            const bool fileEntry = text.size() == 2 && toAsciiUpper(text[1]) == 'D' &&
                                   std::string_view("FSRCfsrc").find(text[0]) != std::string_view::npos;
            if (fileEntry || isWord(after, kCobolSection)) {
                if (!atFileLevel())
                    return closeBlocks();
                // True only from SCREEN SECTION up to the next section or file entry. While it is
                // set, parseDataItem takes the screen clause words for clauses and not for data
                // names.
                m_screenSection = isWord(after, kCobolSection) && equalsIgnoringAsciiCase(text, "SCREEN");
                return parseSentence(t);
            }
        }
        return parseStatement(t);
    }
}

bool ParserCobol::handleObject(Object* object)
{
    ObjectBlock* container = getCurrentContainer();
    if (!container || !object)
        return false;
    // The object joins the container before its body is read. The result is false on each path,
    // whether or not a body was read.
    container->addChild(object);
    if (auto* group = asKindOf<ClassC>(object)) {
        // parseGroupItem pushed the level of this group. It is popped once the body is complete,
        // so m_levels lists just the groups still open.
        parseBlock(group);
        if (!m_levels.empty())
            m_levels.pop_back();
        return false;
    }
    if (auto* conditional = asKindOf<ConditionalC>(object)) {
        // A loop over a named paragraph already holds its calls as children, so only an inline
        // loop reads a body. The return in this branch keeps the other loops from the general
        // block case below, which would take the following statements as their body.
        const bool loop = asKindOf<WhileLoopC>(object) || asKindOf<DoLoopC>(object);
        if (!loop || m_inlineLoops.count(object))
            parseBlock(conditional);
        return false;
    }
    if (auto* block = asKindOf<ObjectBlock>(object))
        parseBlock(block);
    return false;
}

Ref<Object> ParserCobol::parseKeywordStatement(Token keyword)
{
    ObjectBlock* current = getCurrentContainer();
    switch (keyword.getId()) {
    case kCobolIf:
        return parseIf();
    case kCobolElse:
        return parseElse();
    // Unlike closeBlocks, this uses up the END-IF: the null result closes the innermost IF or
    // ELSE, and its container goes on after the word. Without an open conditional the word is kept
    // as a statement.
    case kCobolEndIf:
        if (inConditional())
            return nullptr;
        return parseStatement(keyword);
    // With methods, groups and the file ruled out, the named block left is the one parseExec
    // opened, and this word closes it.
    case kCobolEndExec:
        if (asKindOf<ObjectNamedBlock>(current) && !asKindOf<MethodC>(current) && !atFileLevel() &&
            !asKindOf<ClassC>(current))
            return nullptr;
        return parseStatement(keyword);
    // Only a loop entered in m_inlineLoops has a body that this word can close.
    case kCobolEndPerform:
        if (m_inlineLoops.count(current))
            return nullptr;
        return parseStatement(keyword);
    // GOBACK becomes a return without a value, and the remaining words of the statement are
    // dropped.
    case kCobolGoback: {
        auto ret = newObject<ReturnStatementC>();
        skipToStatementEnd();
        return ret;
    }
    case kCobolPerform:
        return parsePerform(keyword);
    case kCobolCall:
        return parseCall();
    case kCobolDisplay:
        return parseDisplay(keyword);
    case kCobolAccept:
        return parseAccept(keyword);
    case kCobolMove:
        return parseMove();
    case kCobolAdd:
        return parseAddSubtract(kOpPlus);
    case kCobolSubtract:
        return parseAddSubtract(kOpMinus);
    case kCobolMultiply:
        return parseMultiply();
    case kCobolDivide:
        return parseDivide();
    case kCobolCompute:
        return parseCompute(keyword);
    case kCobolExec:
        return parseExec();
    // Headers belong at file level, so open paragraphs and groups are closed first and the header
    // is met again there. WORKING-STORAGE and LINKAGE leave m_division as it is, since they are
    // sections within a division.
    case kCobolIdentification:
    case kCobolData:
    case kCobolProcedure:
    case kCobolWorkingStorage:
    case kCobolLinkage:
        if (!atFileLevel())
            return closeBlocks();
        m_screenSection = false;
        if (keyword.getId() == kCobolIdentification)
            m_division = 1;
        else if (keyword.getId() == kCobolData)
            m_division = 2;
        else if (keyword.getId() == kCobolProcedure)
            m_division = 3;
        return parseSentence(keyword);
    default:
        return parseStatement(keyword);
    }
}

// Settles the token just read as well as testing it: a period is used up and noted in
// m_sentenceEnded, and a verb is put back for the next object. Call it once for each token read,
// because a second call on the same verb would put back one token too many.
bool ParserCobol::isStatementEnd(Token token)
{
    if (token.isEmpty())
        return true;
    if (isPeriod(token)) {
        m_sentenceEnded = true;
        return true;
    }
    if (startsStatement(token)) {
        ungetTokens(1);
        return true;
    }
    return false;
}

void ParserCobol::skipToStatementEnd()
{
    while (!isStatementEnd(nextToken())) {
    }
}

Ref<Object> ParserCobol::newUnknownExpression(const TokenArray& tokens)
{
    // Callers get null for an empty list, so no expression without tokens enters the tree.
    if (tokens.getCount() == 0)
        return nullptr;
    auto unknown = make<UnknownExpressionC>();
    unknown->setTokens(getDictionary(), &tokens);
    return unknown;
}

Ref<Object> ParserCobol::parseStatement(Token first)
{
    TokenArray tokens;
    // `first` goes in untested because it is often the verb itself, which isStatementEnd would
    // take for the start of the next statement.
    if (!first.isEmpty())
        tokens.add(first);
    for (Token t = nextToken(); !isStatementEnd(t); t = nextToken())
        tokens.add(t);
    Ref<Object> statement = newUnknownExpression(tokens);
    // A statement of nothing but its end still counts as read.
    return statement ? statement : nextObject();
}

// Only a period or the end of the input ends a sentence; verbs and other keywords stay in it. This
// suits headers such as "PROCEDURE DIVISION USING A."
Ref<Object> ParserCobol::parseSentence(Token first)
{
    TokenArray tokens;
    if (!first.isEmpty())
        tokens.add(first);
    for (Token t = nextToken(); !t.isEmpty(); t = nextToken()) {
        if (isPeriod(t)) {
            m_sentenceEnded = true;
            break;
        }
        tokens.add(t);
    }
    return newUnknownExpression(tokens);
}

// --- data division ------------------------------------------------------------------------

namespace {

// Levels 77 and 78 stand at the top; 66 and 88 belong to whatever is open.
int effectiveLevel(int level)
{
    // Level 1 is not above any open group, so these entries close all open groups before they are
    // read.
    if (level == 77 || level == 78)
        return 1;
    // Ordinary levels run from 1 to 49, so 50 is deeper than an open group of such a level and
    // these entries never close it.
    if (level == 66 || level == 88)
        return 50;
    return level;
}

// COMP-1, COMP-2 and COMP-3 are not in the list: they are floating-point or packed usages, and
// their fields stay non-binary.
bool isBinaryUsage(std::string_view word)
{
    const std::string upper = asciiUpperCase(word);
    return upper == "COMP" || upper == "COMP-4" || upper == "COMP-5" || upper == "COMPUTATIONAL" ||
           upper == "COMPUTATIONAL-4" || upper == "COMPUTATIONAL-5" || upper == "BINARY";
}

// Ends an entry whose period is missing. filterToken leaves PROCEDURE and IDENTIFICATION as
// keywords only before DIVISION, so a clause using those words does not end the entry.
bool endsDataEntry(Token t)
{
    return t.isKeyword(kCobolProcedure) || t.isKeyword(kCobolWorkingStorage) || t.isKeyword(kCobolLinkage) ||
           t.isKeyword(kCobolIdentification);
}

} // namespace

Ref<Object> ParserCobol::parseDataItem(Token level)
{
    // A level number that is the last token has no entry to describe and is kept as a statement.
    if (!hasMoreTokens())
        return parseStatement(level);
    const int number = getLevelNumber(level);
    const int effective = effectiveLevel(number);
    // An entry at the same or a higher place in the hierarchy closes the open group. With levels 1
    // and 5 open, a new 05 finds 5 >= 5, is put back and ends the inner group; read again, it
    // finds 1 >= 5 false and becomes the sibling of that group.
    if (!m_levels.empty() && m_levels.back() >= effective && asKindOf<ClassC>(getCurrentContainer())) {
        ungetTokens(1);
        return nullptr;
    }
    TokenDictionary* d = getDictionary();
    Token name = nextToken();
    // Nothing but the level stands in the entry. The token after it is put back, and the level
    // alone becomes a statement.
    if (isPeriod(name) || name.isEmpty() || endsDataEntry(name)) {
        if (!name.isEmpty())
            ungetTokens(1);
        return parseStatement(level);
    }
    const std::string_view nameText = name.isIdentifier() ? d->getText(name) : std::string_view();
    // The word FILLER is let through before the reserved words are asked, because here it stands
    // in the place of the name.
    if (!name.isIdentifier() ||
        (!equalsIgnoringAsciiCase(nameText, "FILLER") &&
         (isCobolReservedWord(nameText) || (m_screenSection && isCobolScreenClauseWord(nameText))))) {
        // An entry without a data name is a FILLER: a clause follows its level.
        ungetTokens(1);
        name = d->getIdentifierToken("FILLER");
    }
    // Level 88 is left out because it declares a condition name, not a constant.
    if (number != 88 && peekToken().isIdentifier() &&
        equalsIgnoringAsciiCase(d->getText(peekToken()), "CONSTANT"))
        return parseConstant(level, name);
    const int line = getCurrentLine();
    TokenArray clauses;
    // `clauses` collects the entry from its level on, without the data name, and ends up as one
    // token group that the field and its comment share.
    clauses.add(level);
    TokenArray value;
    String picture;
    bool havePicture = false;
    bool binary = false;
    bool pointer = false;
    bool separateSign = false;
    bool hasValue = false;
    Token occurs;
    for (Token t = nextToken();; t = nextToken()) {
        if (t.isEmpty())
            break;
        if (isPeriod(t)) {
            m_sentenceEnded = true;
            break;
        }
        if (endsDataEntry(t)) {
            ungetTokens(1);
            break;
        }
        // From VALUE on, tokens up to the end of the entry belong to the value and are no longer
        // read as clauses. They go into `clauses` too, so the group still shows the whole entry.
        if (hasValue) {
            value.add(t);
            clauses.add(t);
            continue;
        }
        clauses.add(t);
        if (t.isKeyword(kCobolPic) ||
            (t.isIdentifier() && equalsIgnoringAsciiCase(d->getText(t), "PICTURE"))) {
            Token p = nextToken();
            if (p.isKeyword(kCobolIs)) {
                clauses.add(p);
                p = nextToken();
            }
            // PIC without a picture: the period is put back so that the outer loop sees the end of
            // the entry.
            if (p.isEmpty() || isPeriod(p)) {
                if (isPeriod(p))
                    ungetTokens(1);
                continue;
            }
            clauses.add(p);
            picture = d->toString(p);
            havePicture = true;
            // An older spelling puts a blank before the repeat count: "9 (5)".
            if (peekToken().isOperator(kCobolOpenParen)) {
                // The pieces are joined without the blank: "9", "(", "5" and ")" become the
                // picture "9(5)".
                for (Token q = nextToken(); !q.isEmpty(); q = nextToken()) {
                    clauses.add(q);
                    picture += d->toString(q);
                    if (q.isOperator(kCobolCloseParen) || isPeriod(q))
                        break;
                }
            }
        } else if (t.isKeyword(kCobolBinary) || (t.isIdentifier() && isBinaryUsage(d->getText(t)))) {
            binary = true;
        } else if (t.isKeyword(kCobolPointer)) {
            pointer = true;
        } else if (t.isIdentifier() && equalsIgnoringAsciiCase(d->getText(t), "SEPARATE")) {
            separateSign = true;
        } else if (t.isKeyword(kCobolValue)) {
            hasValue = true;
        } else if (t.isKeyword(kCobolOccurs)) {
            const Token count = nextToken();
            // The count may be a number or a constant already declared with a value of 0 or more.
            // Any other word is put back and read by the loop as the next clause.
            if (count.isNumber() || (count.isIdentifier() && constantValue(count) >= 0)) {
                clauses.add(count);
                occurs = count;
            } else if (!count.isEmpty()) {
                ungetTokens(1);
            }
        }
    }
    // Level 78 always declares a constant, whatever clauses were found.
    if (number == 78)
        return newConstant(name, line, clauses, value);
    // A group shows itself only by what follows it. "01 REC." before "05 A PIC X." is a group,
    // since 5 > 1; before another 01 it is a plain field without a type. An entry with a picture,
    // pointer usage or value is never a group.
    if (!havePicture && !pointer && !hasValue && number != 66 && number != 77 && number != 88) {
        const Token following = peekToken();
        if (following.isNumber() && effectiveLevel(getLevelNumber(following)) > effective)
            return parseGroupItem(name, level, occurs, effective);
    }
    auto field = make<VariableC>();
    field->setName(d->toString(name));
    field->setLineNumber(line);
    const Token clauseGroup = d->addTokenGroup(clauses, kClauseGroup);
    field->setOther(clauseGroup);
    if (havePicture) {
        auto type = make<TypePIC>();
        // The picture text and its positions; a separate sign takes one more, up to the most
        // positions a picture counts.
        const bool isSigned = picture.view().find_first_of("Ss") != std::string_view::npos;
        const int positions = picturePositions(picture.view());
        type->init(picture, positions + (separateSign && isSigned && positions < INT_MAX ? 1 : 0), binary);
        field->setType(m_file ? m_file->getObjectPool()->getUniqueType(type.get()) : Ref<TypeBase>(type));
    } else if (pointer) {
        field->setType(make<TypePointer>(TypeBase::getBasicType("void")));
    }
    // The comment with the clauses is added now, and the field only after it is returned, so the
    // comment stands directly before its field in the tree.
    auto comment = make<ObjectComment>();
    comment->setDictionary(d);
    comment->addComment(clauseGroup);
    if (ObjectBlock* container = getCurrentContainer())
        container->addChild(comment.get());
    if (!hasValue)
        return field;
    // An entry with a VALUE is returned as an initializer that holds the field. The value is kept
    // as its tokens, not parsed into an expression.
    auto initializer = newObject<VariableInitializerC>();
    initializer->setVariable(field.get());
    auto unknown = make<UnknownExpressionC>();
    unknown->setTokens(d, &value);
    initializer->setExpression(unknown.get());
    return initializer;
}

// Reads "01 MAX-LEN CONSTANT AS 80." once the level and name are taken. The leading words
// CONSTANT, IS, AS and GLOBAL are passed over, and the first other token starts the value, here
// 80. After that, those words would count as part of the value.
Ref<Object> ParserCobol::parseConstant(Token level, Token name)
{
    const int line = getCurrentLine();
    TokenArray clauses;
    clauses.add(level);
    TokenArray value;
    bool inValue = false;
    for (Token t = nextToken(); !t.isEmpty(); t = nextToken()) {
        if (isPeriod(t)) {
            m_sentenceEnded = true;
            break;
        }
        if (endsDataEntry(t)) {
            ungetTokens(1);
            break;
        }
        clauses.add(t);
        const std::string_view text = t.isIdentifier() ? getDictionary()->getText(t) : std::string_view();
        if (inValue)
            value.add(t);
        else if (t.isKeyword(kCobolIs) || equalsIgnoringAsciiCase(text, "CONSTANT") ||
                 equalsIgnoringAsciiCase(text, "AS") || equalsIgnoringAsciiCase(text, "GLOBAL"))
            continue;
        else {
            inValue = true;
            value.add(t);
        }
    }
    return newConstant(name, line, clauses, value);
}

// Shared by level 78 entries and CONSTANT entries. A constant with a value is returned inside its
// initializer, one without a value as the bare variable.
Ref<Object> ParserCobol::newConstant(Token name, int line, const TokenArray& clauses, const TokenArray& value)
{
    TokenDictionary* d = getDictionary();
    auto constant = make<VariableC>();
    constant->setName(d->toString(name));
    constant->setLineNumber(line);
    constant->setConst(true);
    constant->setOther(d->addTokenGroup(clauses, kClauseGroup));
    // Typed by its literal: a whole number, a decimal or a text.
    if (value.getCount() == 1 && (value.get(0).isNumber() || value.get(0).isString()))
        constant->setType(
            TypeBase::getBasicType(value.get(0).isString()                                        ? "String"
                                   : d->getText(value.get(0)).find('.') != std::string_view::npos ? "double"
                                                                                                  : "int"));
    // Only a single number is remembered for picture and OCCURS counts. The key is in upper case
    // because COBOL names ignore case, and try_emplace keeps the first value when a name is
    // declared twice.
    if (value.getCount() == 1 && value.get(0).isNumber()) {
        m_constants.try_emplace(asciiUpperCase(d->getText(name)), d->getIntValue(value.get(0)));
    }
    if (value.getCount() == 0)
        return constant;
    auto initializer = newObject<VariableInitializerC>();
    initializer->setVariable(constant.get());
    auto unknown = make<UnknownExpressionC>();
    unknown->setTokens(d, &value);
    initializer->setExpression(unknown.get());
    return initializer;
}

int ParserCobol::picturePositions(std::string_view picture) const
{
    // Without constants or a parenthesised count there is no name to replace, and the picture is
    // counted as it stands.
    if (m_constants.empty() || picture.find('(') == std::string_view::npos)
        return TypePIC::countPositions(picture);
    // "X(MAX-LEN)": the count read as the constant's value; a name the file does not declare as
    // a constant counts as none.
    std::string counted;
    // With MAX-LEN declared as 80, "X(MAX-LEN)" is rebuilt as "X(80)" before it is counted. A "("
    // without its ")" is copied as an ordinary character, and setting i to `close` passes over the
    // replaced part.
    for (std::size_t i = 0; i < picture.size(); ++i) {
        const std::size_t close = picture[i] == '(' ? picture.find(')', i) : std::string_view::npos;
        if (close == std::string_view::npos) {
            counted += picture[i];
            continue;
        }
        std::string inner = asciiUpperCase(picture.substr(i + 1, close - i - 1));
        // The value is held between 0 and INT_MAX, so a negative constant counts as 0 and the text
        // written back fits an int.
        if (const auto it = m_constants.find(inner); it != m_constants.end())
            inner = std::to_string(std::clamp<long long>(it->second, 0, INT_MAX));
        counted += "(" + inner + ")";
        i = close;
    }
    return TypePIC::countPositions(counted);
}

// Answers -1 for a name that is no constant. parseDataItem asks for a value of at least 0, so an
// unknown name and a negative constant are both refused as a count.
long long ParserCobol::constantValue(Token name) const
{
    const auto it = m_constants.find(asciiUpperCase(getDictionary()->getText(name)));
    return it == m_constants.end() ? -1 : it->second;
}

bool ParserCobol::isReservedWord(Token token) const
{
    return token.isIdentifier() && isCobolReservedWord(getDictionary()->getText(token));
}

// The caller has read the entry to its end and seen a deeper level next. The level goes onto
// m_levels here, and handleObject takes it off after the body.
Ref<Object> ParserCobol::parseGroupItem(Token name, Token level, Token occurs, int effective)
{
    auto group = newObject<ClassC>();
    group->setNameToken(name);
    group->setDeclarationOnly(false);
    group->setLineFirst(getCurrentLine());
    if (occurs.isEmpty()) {
        group->setOther(level);
    } else {
        // The words are built anew, so the group reads "05 OCCURS 10 TIMES" even where the source
        // leaves out TIMES.
        const Token parts[] = {level, Token(kCobolOccurs, Token::kKeyword), occurs,
                               Token(kCobolTimes, Token::kKeyword)};
        group->setOther(getDictionary()->addTokenGroup(parts, 0));
    }
    m_levels.push_back(effective);
    return group;
}

// --- operands -----------------------------------------------------------------------------

bool ParserCobol::isFigurativeLiteral(Token token) const
{
    return token.isKeyword(kCobolSpaces) || token.isKeyword(kCobolZeros) || token.isKeyword(kCobolZero) ||
           token.isKeyword(kCobolLowValues) || token.isKeyword(kCobolHighValues);
}

// Literals and figurative words such as SPACES become constants of the file's pool, and anything
// else becomes an identifier. Without a file there is no pool, and the result is null.
ParserCobol::ExpressionRef ParserCobol::parseOperand(Token token)
{
    ObjectPoolC* pool = m_file ? m_file->getObjectPool() : nullptr;
    if (!pool)
        return nullptr;
    if (token.isNumber() || token.isString() || isFigurativeLiteral(token))
        return pool->getConstant(token);
    return pool->getIdentifier(token);
}

// Folds the operands to the left: for "ADD A B C TO D" with joiner plus the result is (A + B) + C,
// and TO is left unread. The list is null when no operand stands there. kMaxOperands bounds the
// depth of the tree, and commas do not count towards it.
ParserCobol::ExpressionRef ParserCobol::parseOperandList(int joiner)
{
    ExpressionRef list;
    int count = 0;
    while (hasMoreTokens()) {
        const Token t = nextToken();
        if ((t.isKeyword() && !t.isKeyword(kCobolOf)) || isPeriod(t) || isComparisonOperator(t)) {
            ungetTokens(1);
            break;
        }
        if (t.isOperator(kCobolComma))
            continue;
        if (++count > kMaxOperands) {
            ungetTokens(1);
            break;
        }
        const ExpressionRef operand = parseValueOrCall(t);
        list = list ? arithmetic(list.get(), joiner, operand.get()) : operand;
    }
    return list;
}

// Serves both "(" lists and the bare operand lists of DISPLAY and CALL USING, so it ends at ")" or
// at the end of the statement, whichever comes first. An unclosed "(" therefore stops at the next
// period or verb.
Ref<ObjectGroup> ParserCobol::parseArgumentList()
{
    auto args = make<ObjectGroup>();
    while (hasMoreTokens()) {
        const Token t = nextToken();
        if (t.isOperator(kCobolCloseParen))
            break;
        if (isStatementEnd(t))
            break;
        if (t.isOperator(kCobolComma))
            continue;
        if (const ExpressionRef operand = parseOperand(t))
            args->add(Ref<Object>(operand.get()));
    }
    return args;
}

ParserCobol::ExpressionRef ParserCobol::parseValueOrCall(Token token)
{
    if (peekToken().isOperator(kCobolOpenParen) && (token.isIdentifier() || token.isGroup())) {
        nextToken();
        auto call = newObject<CallExpressionC>();
        call->setNameToken(token);
        call->setParams(parseArgumentList());
        return call;
    }
    return parseOperand(token);
}

ParserCobol::ExpressionRef ParserCobol::parseSourceValue()
{
    const Token t = nextToken();
    // A period or verb here means the operand is missing. It is put back, so the caller still sees
    // the end of the statement.
    if (t.isEmpty() || isPeriod(t) || startsStatement(t)) {
        if (!t.isEmpty())
            ungetTokens(1);
        return nullptr;
    }
    return parseValueOrCall(t);
}

// Fills a new expression node. Either side may be null, which is how a statement with a missing
// operand is kept.
Ref<ExpressionC> ParserCobol::binary(Ref<BinaryExpressionC> e, ExpressionC* left, int id, ExpressionC* right)
{
    e->setLeft(left);
    e->setOperator(op(id));
    e->setRight(right);
    return e;
}

ParserCobol::ExpressionRef ParserCobol::arithmetic(ExpressionC* left, int id, ExpressionC* right)
{
    return binary(newObject<ArithmeticExpressionC>(), left, id, right);
}

ParserCobol::ExpressionRef ParserCobol::assignment(ExpressionC* left, int id, ExpressionC* right)
{
    return binary(newObject<AssignmentExpressionC>(), left, id, right);
}

// --- verbs --------------------------------------------------------------------------------

// GIVING target: target = value.
Ref<Object> ParserCobol::givingAssignment(ExpressionC* value)
{
    // GIVING has already been read. One target is taken, and what follows it is left for the next
    // object; when the statement ends at once, the assignment has no left side.
    const Token result = nextToken();
    ExpressionRef left;
    if (!isStatementEnd(result))
        left = parseValueOrCall(result);
    return assignment(left.get(), kOpAssign, value);
}

// Unlike isStatementEnd, this puts back any token that is no period, not just a verb, so the rest
// of the statement becomes the next object.
void ParserCobol::stepBackUnlessEnd(Token t)
{
    if (isPeriod(t))
        m_sentenceEnded = true;
    else if (!t.isEmpty())
        ungetTokens(1);
}

// MOVE a TO b c: b = (c = a), the value reaching every target.
Ref<Object> ParserCobol::parseMove()
{
    if (peekToken().isKeyword(kCobolCorr))
        nextToken();
    const ExpressionRef source = parseSourceValue();
    const Token to = nextToken();
    // When TO is missing, the token read in its place is put back and taken as the first target.
    if (!to.isKeyword(kCobolTo)) {
        if (!to.isEmpty())
            ungetTokens(1);
    }
    std::vector<ExpressionRef> targets;
    for (Token t = nextToken(); !isStatementEnd(t); t = nextToken()) {
        if (t.isOperator(kCobolComma))
            continue;
        if (static_cast<int>(targets.size()) >= kMaxOperands) {
            ungetTokens(1); // the rest is a statement of its own
            break;
        }
        targets.push_back(parseValueOrCall(t));
    }
    ExpressionRef value = source;
    // The walk starts at the last target, so that the source is assigned innermost and the first
    // target ends up as the outermost assignment.
    for (auto it = targets.rbegin(); it != targets.rend(); ++it)
        value = assignment(it->get(), kOpAssign, value.get());
    if (targets.empty())
        value = assignment(nullptr, kOpAssign, source.get());
    return value;
}

// The sign picks both the joining word and the operator. "ADD A B TO C" gives C += A + B,
// "SUBTRACT A FROM B" gives B -= A, and "SUBTRACT A FROM B GIVING C" gives C = B - A. "ADD A B
// GIVING C" has no target before GIVING and gives C = A + B.
Ref<Object> ParserCobol::parseAddSubtract(int sign)
{
    if (peekToken().isKeyword(kCobolCorr))
        nextToken();
    const ExpressionRef list = parseOperandList(kOpPlus);
    ExpressionRef target;
    Token t = nextToken();
    if (t.isKeyword(sign == kOpPlus ? kCobolTo : kCobolFrom)) {
        const Token targetToken = nextToken();
        if (!isStatementEnd(targetToken)) {
            target = parseValueOrCall(targetToken);
            t = nextToken();
        } else {
            // isStatementEnd has already dealt with this token. Clearing it keeps
            // stepBackUnlessEnd from putting it back a second time.
            t = Token();
        }
    }
    if (t.isKeyword(kCobolGiving)) {
        ExpressionRef value = list;
        if (target)
            value = sign == kOpPlus ? arithmetic(list.get(), kOpPlus, target.get())
                                    : arithmetic(target.get(), kOpMinus, list.get());
        return givingAssignment(value.get());
    }
    stepBackUnlessEnd(t);
    return assignment(target.get(), sign == kOpPlus ? kOpPlusAssign : kOpMinusAssign, list.get());
}

// "MULTIPLY A BY B" gives B *= A, and "MULTIPLY A BY B GIVING C" gives C = A * B. The operand
// after BY is the target only when no GIVING follows.
Ref<Object> ParserCobol::parseMultiply()
{
    const ExpressionRef list = parseOperandList(kOpMultiply);
    ExpressionRef target;
    Token t = nextToken();
    if (t.isKeyword(kCobolBy)) {
        const Token targetToken = nextToken();
        if (!isStatementEnd(targetToken)) {
            target = parseValueOrCall(targetToken);
            t = nextToken();
        } else {
            // Cleared for the same reason as in parseAddSubtract: the end of the statement is
            // already settled.
            t = Token();
        }
    }
    if (t.isKeyword(kCobolGiving)) {
        const ExpressionRef value = target ? arithmetic(list.get(), kOpMultiply, target.get()) : list;
        return givingAssignment(value.get());
    }
    stepBackUnlessEnd(t);
    return assignment(target.get(), kOpMultiplyAssign, list.get());
}

// DIVIDE a INTO b: b /= a; DIVIDE a INTO b GIVING c: c = b / a; DIVIDE a BY b GIVING c: c = a / b.
// A REMAINDER phrase is left as a statement of its own.
Ref<Object> ParserCobol::parseDivide()
{
    const ExpressionRef divisorOrDividend = parseSourceValue();
    Token t = nextToken();
    const bool into = t.isKeyword(kCobolInto);
    const bool by = t.isKeyword(kCobolBy);
    ExpressionRef second;
    if (into || by) {
        second = parseSourceValue();
        t = nextToken();
    }
    if (t.isKeyword(kCobolGiving)) {
        const ExpressionRef value = into ? arithmetic(second.get(), kOpDivide, divisorOrDividend.get())
                                         : arithmetic(divisorOrDividend.get(), kOpDivide, second.get());
        return givingAssignment(value.get());
    }
    stepBackUnlessEnd(t);
    return assignment(second.get(), kOpDivideAssign, divisorOrDividend.get());
}

// COMPUTE x [ROUNDED] = expression. An expression this parser cannot read stays as its tokens.
Ref<Object> ParserCobol::parseCompute(Token verb)
{
    const Token targetToken = nextToken();
    if (isStatementEnd(targetToken))
        return parseStatement(verb);
    const ExpressionRef target = parseValueOrCall(targetToken);
    Token t = nextToken();
    // Words between the target and the equals sign, such as ROUNDED, are passed over. If the
    // statement ends first, the assignment is kept with a null right side.
    while (!t.isEmpty() && !t.isOperator(kCobolEqual) && !t.isKeyword(kCobolEqualWord) && !isStatementEnd(t))
        t = nextToken();
    if (!t.isOperator(kCobolEqual) && !t.isKeyword(kCobolEqualWord))
        return assignment(target.get(), kOpAssign, nullptr);
    if (peekToken().isKeyword(kCobolTo))
        nextToken();
    ExpressionRef value = parseArithmetic(0, true);
    if (!value) {
        // An expression this parser cannot read stays as its tokens.
        TokenArray rest;
        for (Token r = nextToken(); !isStatementEnd(r); r = nextToken())
            rest.add(r);
        if (rest.getCount() > 0) {
            auto unknown = make<UnknownExpressionC>();
            unknown->setTokens(getDictionary(), &rest);
            value = unknown;
        }
    } else if (const Token after = nextToken(); !isStatementEnd(after)) {
        ungetTokens(1); // what the expression left is read as a statement of its own
    }
    return assignment(target.get(), kOpAssign, value.get());
}

namespace {

// The arithmetic operators of COBOL by their text: "+", "-", "*", "/"; 0 for anything else.
int arithmeticOperator(const TokenDictionary& d, Token t)
{
    if (t.isOperator(kCobolStar))
        return kOpMultiply;
    if (!t.isSymbol() && !t.isIdentifier())
        return 0;
    const std::string_view text = d.getText(t);
    if (text == "+")
        return kOpPlus;
    if (text == "-")
        return kOpMinus;
    if (text == "/")
        return kOpDivide;
    return 0;
}

} // namespace

// Sums of products. Operators of one precedence fold to the left, at most kMaxOperands of
// them; an operator without an operand after it is left unread.
ParserCobol::ExpressionRef ParserCobol::parseArithmetic(int depth, bool sum)
{
    // One method serves both precedence levels: with `sum` the operands are products, without it
    // they are factors. For A + B * C the sum reads A, then "+", then the product B * C as one
    // operand, giving A + (B * C). A - B - C folds to (A - B) - C.
    const auto operand = [&] {
        return sum ? parseArithmetic(depth, false) : parseFactor(depth);
    };
    ExpressionRef left = operand();
    for (int count = 0; left && count < kMaxOperands; ++count) {
        const int id = arithmeticOperator(*getDictionary(), peekToken());
        if (sum ? (id != kOpPlus && id != kOpMinus) : (id != kOpMultiply && id != kOpDivide))
            break;
        nextToken();
        const ExpressionRef right = operand();
        // Puts the operator back, so the caller finds it still unread after the part that could be
        // parsed.
        if (!right) {
            ungetTokens(1);
            break;
        }
        left = arithmetic(left.get(), id, right.get());
    }
    return left;
}

ParserCobol::ExpressionRef ParserCobol::parseFactor(int depth)
{
    const Token t = nextToken();
    // None of these can begin a value. The token is put back, and null tells parseArithmetic that
    // the operand is missing.
    if (t.isEmpty() || isPeriod(t) || startsStatement(t) || arithmeticOperator(*getDictionary(), t) != 0) {
        if (!t.isEmpty())
            ungetTokens(1);
        return nullptr;
    }
    if (t.isOperator(kCobolOpenParen)) {
        // Depth grows by one with each open parenthesis, so this limit bounds the recursion
        // between parseArithmetic and parseFactor.
        if (depth >= kMaxExpressionDepth)
            return nullptr;
        auto parentheses = newObject<ParenthesesExpressionC>();
        parentheses->setExpression(parseArithmetic(depth + 1, true).get());
        if (peekToken().isOperator(kCobolCloseParen))
            nextToken();
        return parentheses;
    }
    // Other operators cannot start a value and are put back. Quote and apostrophe are let through
    // and become operands.
    if (t.isOperator() && !t.isOperator(kCobolQuote) && !t.isOperator(kCobolApostrophe)) {
        ungetTokens(1);
        return nullptr;
    }
    return parseValueOrCall(t);
}

// CALL 'name' [USING a b]: a call of the program named by the literal's text.
Ref<Object> ParserCobol::parseCall()
{
    auto call = newObject<CallExpressionC>();
    Token name = nextToken();
    if (isStatementEnd(name))
        return call;
    // The literal is turned into an identifier, so "CALL 'SUB1'" names its target in the way that
    // a PERFORM names a paragraph.
    if (name.isString())
        name = getDictionary()->stringToIdentifier(name);
    call->setNameToken(name);
    const Token t = nextToken();
    if (t.isKeyword(kCobolUsing))
        call->setParams(parseArgumentList());
    else
        stepBackUnlessEnd(t);
    return call;
}

// The verb itself names the call: "DISPLAY A B." becomes DISPLAY(A, B).
Ref<Object> ParserCobol::parseDisplay(Token verb)
{
    auto call = newObject<CallExpressionC>();
    call->setNameToken(verb);
    call->setParams(parseArgumentList());
    return call;
}

// "ACCEPT X FROM DATE YYYYMMDD" becomes a call of ACCEPT with the arguments X, DATE and YYYYMMDD.
// Each step returns the call as built so far when the statement ends early, so "ACCEPT X." has the
// one argument X.
Ref<Object> ParserCobol::parseAccept(Token verb)
{
    auto call = newObject<CallExpressionC>();
    call->setNameToken(verb);
    const Token target = nextToken();
    if (isStatementEnd(target))
        return call;
    call->addParam(parseValueOrCall(target).get());
    // The word between the target and the source, normally FROM, is read and not stored.
    const Token from = nextToken();
    if (isStatementEnd(from))
        return call;
    const Token source = nextToken();
    if (isStatementEnd(source))
        return call;
    call->addParam(parseOperand(source).get());
    // The words of the source's phrase (DATE YYYYMMDD, DAY YYYYDDD) are arguments too.
    int count = 0;
    for (Token t = nextToken(); !isStatementEnd(t); t = nextToken()) {
        if (++count > kMaxOperands) {
            ungetTokens(1);
            break;
        }
        if (!t.isOperator(kCobolComma))
            call->addParam(parseOperand(t).get());
    }
    return call;
}

// Only the condition is read here; handleObject reads the body once the block is in its container.
// A condition that cannot be read leaves the block without one.
Ref<Object> ParserCobol::parseIf()
{
    auto block = newObject<IfConditionalC>();
    block->setLineFirst(getCurrentLine());
    if (const ExpressionRef condition = parseCondition())
        block->setCondition(condition.get());
    return block;
}

// The first ELSE of an IF closes it and is read again one level out, where it starts the
// ElseConditionalC beside the IF. An ELSE in an ELSE block closes that block first: it belongs
// to an IF further out.
Ref<Object> ParserCobol::parseElse()
{
    // In "IF A ... IF B ... ELSE ..." the ELSE first closes IF B and sets m_elseFlag. Read again
    // inside IF A, it finds the flag set and starts the ELSE block there; without the flag it
    // would close IF A as well.
    ObjectBlock* current = getCurrentContainer();
    if (!m_elseFlag) {
        if (asKindOf<IfConditionalC>(current)) {
            m_elseFlag = true;
            return closeBlocks();
        }
        if (asKindOf<ElseConditionalC>(current))
            return closeBlocks();
    }
    m_elseFlag = false;
    auto block = newObject<ElseConditionalC>();
    block->setLineFirst(getCurrentLine());
    return block;
}

// "PERFORM P" becomes a call of P, "PERFORM P UNTIL C" a loop around that call, and "PERFORM UNTIL
// C ... END-PERFORM" an inline loop whose body is read later. The phrases are taken in the order
// name, THRU, VARYING, TEST, and then UNTIL, WHILE or TIMES.
Ref<Object> ParserCobol::parsePerform(Token verb)
{
    TokenDictionary* d = getDictionary();
    Token paragraph;
    Token endParagraph;
    Token t = nextToken();
    if (isName(t)) {
        paragraph = t;
        t = nextToken();
        // THRU is a keyword, but THROUGH arrives as an identifier, so it is told by its text; the
        // length test spares the comparison for other words.
        if (t.isKeyword(kCobolThru) || (t.isIdentifier() && d->getText(t).size() == 7)) {
            const bool thru =
                t.isKeyword(kCobolThru) || d->getText(t) == "THROUGH" || d->getText(t) == "through";
            if (thru) {
                endParagraph = nextToken();
                t = nextToken();
            }
        }
    }
    bool varying = false;
    if (t.isKeyword(kCobolVarying)) {
        varying = true;
        // The variable and its FROM ... BY ... phrases, up to the UNTIL.
        while (!t.isEmpty() && !t.isKeyword(kCobolUntil) && !isPeriod(t) && !startsStatement(t))
            t = nextToken();
    }
    bool testAfter = false;
    if (t.isKeyword(kCobolWith)) {
        // Reads over TEST, so that the next token is the AFTER or BEFORE that decides where the
        // condition is tested.
        nextToken();
        testAfter = nextToken().isKeyword(kCobolAfter);
        t = nextToken();
    } else if (t.isKeyword(kCobolTest)) {
        testAfter = nextToken().isKeyword(kCobolAfter);
        t = nextToken();
    }
    ExpressionRef condition;
    bool loop = false;
    if (t.isKeyword(kCobolUntil)) {
        loop = true;
        // The loop objects hold the condition for going on, while UNTIL gives the one for
        // stopping, so it is negated: UNTIL A > B becomes a loop while A <= B.
        if (const ExpressionRef until = parseCondition())
            condition = negateCondition(until.get());
    } else if (t.isKeyword(kCobolWhile)) {
        loop = true;
        condition = parseCondition();
    } else if (t.isKeyword(kCobolTimes)) {
        loop = true;
    } else if ((t.isNumber() || t.isIdentifier()) && peekToken().isKeyword(kCobolTimes)) {
        nextToken();
        loop = true;
    } else {
        stepBackUnlessEnd(t);
    }
    // Without a paragraph name the body of the loop stands between here and END-PERFORM.
    const bool inlineLoop = paragraph.isEmpty();
    if (!inlineLoop && (varying || (!endParagraph.isEmpty() && !loop))) {
        // Written as a sentence: back to the verb and its tokens up to the statement's end.
        resetToMark();
        nextToken();
        return parseStatement(verb);
    }
    if (!loop && !inlineLoop) {
        auto call = newObject<CallExpressionC>();
        call->setNameToken(paragraph);
        return call;
    }
    Ref<ConditionalC> block;
    // TEST AFTER runs the body once before the condition is asked, which is what a do loop does.
    if (testAfter)
        block = newObject<DoLoopC>();
    else
        block = newObject<WhileLoopC>();
    block->setLineFirst(getCurrentLine());
    if (condition)
        block->setCondition(condition.get());
    if (inlineLoop) {
        // This entry makes handleObject read a body for the loop and lets END-PERFORM close it.
        m_inlineLoops.insert(block.get());
        return block;
    }
    // The body of an out-of-line loop is complete here. "PERFORM A THRU B UNTIL C" gets three
    // children in order: the call of A, the word THRU and the call of B.
    auto call = newObject<CallExpressionC>();
    call->setNameToken(paragraph);
    block->addChild(call.get());
    if (!endParagraph.isEmpty()) {
        block->addChild(parseOperand(Token(kCobolThru, Token::kKeyword)).get());
        auto end = newObject<CallExpressionC>();
        end->setNameToken(endParagraph);
        block->addChild(end.get());
    }
    return block;
}

// The word after EXEC names the block, as SQL does in "EXEC SQL". What follows is read as its
// children up to END-EXEC. If END-EXEC or a period comes at once it is put back, so it can still
// be met inside the block.
Ref<Object> ParserCobol::parseExec()
{
    auto block = newObject<ObjectNamedBlock>();
    block->setLineFirst(getCurrentLine());
    const Token name = nextToken();
    if (!name.isEmpty() && !isPeriod(name) && !name.isKeyword(kCobolEndExec))
        block->setNameToken(name);
    else if (!name.isEmpty())
        ungetTokens(1);
    return block;
}

// --- conditions ---------------------------------------------------------------------------

ParserCobol::ExpressionRef ParserCobol::parseCondition()
{
    ExpressionRef condition = parseLogical(0, kCobolOr);
    // The words of a class or sign test the condition did not take (IS NOT NUMERIC) belong to
    // it; THEN and "." end it; anything else is the first statement of the body.
    for (Token t = nextToken(); !t.isEmpty(); t = nextToken()) {
        // In "IF A IS NOT NUMERIC THEN", parseLogical takes A. IS, NOT and NUMERIC are then passed
        // over one by one, and THEN ends the loop.
        if (endsCondition(t))
            break;
        if (!isTestWord(t)) {
            ungetTokens(1);
            break;
        }
    }
    return condition;
}

// THEN and a period are used up, and the period also ends the sentence, so the body stays empty. A
// verb or CONTINUE is put back, since it is the first statement of the body.
bool ParserCobol::endsCondition(Token t)
{
    if (t.isKeyword(kCobolThen))
        return true;
    if (isPeriod(t)) {
        m_sentenceEnded = true;
        return true;
    }
    if (startsStatement(t) || t.isKeyword(kCobolContinue)) {
        ungetTokens(1);
        return true;
    }
    return false;
}

// OR of ANDs: the operands of an OR are ANDs, those of an AND are [NOT] comparisons. Each folds
// to the left, at most kMaxOperands operands long; a word without an operand after it is left
// unread.
ParserCobol::ExpressionRef ParserCobol::parseLogical(int depth, int word)
{
    // A OR B AND C is read as A OR (B AND C): the OR level asks the AND level for each of its
    // operands.
    const auto operand = [&] {
        return word == kCobolOr ? parseLogical(depth, kCobolAnd) : parseNot(depth);
    };
    ExpressionRef left = operand();
    for (int count = 0; left && count < kMaxOperands && peekToken().isKeyword(word); ++count) {
        nextToken();
        const ExpressionRef right = operand();
        if (!right) {
            // The OR or AND is put back when no operand follows, and parseCondition decides what
            // becomes of it.
            ungetTokens(1);
            break;
        }
        left = binary(newObject<LogicalExpressionC>(), left.get(),
                      word == kCobolOr ? kOpLogicalOr : kOpLogicalAnd, right.get());
    }
    return left;
}

ParserCobol::ExpressionRef ParserCobol::parseNot(int depth)
{
    // Each NOT and each open parenthesis adds one level, so the limit bounds the recursion.
    // Nothing has been read when it is reached.
    if (depth >= kMaxExpressionDepth)
        return nullptr;
    const Token t = peekToken();
    if (t.isKeyword(kCobolNot)) {
        nextToken();
        const ExpressionRef operand = parseNot(depth + 1);
        // NOT is worked into the operand instead of being kept as a node where that is possible;
        // negateCondition decides.
        return operand ? negateCondition(operand.get()) : nullptr;
    }
    if (t.isOperator(kCobolOpenParen)) {
        nextToken();
        auto parentheses = newObject<ParenthesesExpressionC>();
        parentheses->setExpression(parseLogical(depth + 1, kCobolOr).get());
        if (peekToken().isOperator(kCobolCloseParen))
            nextToken();
        return parentheses;
    }
    return parseComparison(depth);
}

ParserCobol::ExpressionRef ParserCobol::parseComparison(int depth)
{
    const ExpressionRef left = parseArithmetic(depth + 1, true);
    if (!left)
        return nullptr;
    const Token t = peekToken();
    // A value without a comparison is a condition by itself, as a level 88 condition name is.
    if (!isComparisonOperator(t))
        return left;
    nextToken();
    const ExpressionRef right = parseArithmetic(depth + 1, true);
    return binary(newObject<LogicalExpressionC>(), left.get(), t.getId(), right.get());
}

// Builds the opposite condition from new nodes and leaves the given one unchanged. A comparison
// gets the opposite operator, AND and OR swap with both sides negated, and parentheses are negated
// inside. (A = 1 OR B = 2) becomes (A <> 1 AND B <> 2). Anything else is wrapped in a NOT.
ParserCobol::ExpressionRef ParserCobol::negateCondition(ExpressionC* condition)
{
    if (!condition)
        return nullptr;
    if (auto* logical = asKindOf<LogicalExpressionC>(condition)) {
        const Token o = logical->getOperator();
        const int opposite = o.isOperator() ? negateComparisonOperator(o.getId()) : 0;
        if (opposite != 0)
            return binary(newObject<LogicalExpressionC>(), logical->getLeft(), opposite, logical->getRight());
        if (o.isOperator(kOpLogicalAnd) || o.isOperator(kOpLogicalOr)) {
            const ExpressionRef left = negateCondition(logical->getLeft());
            const ExpressionRef right = negateCondition(logical->getRight());
            return binary(newObject<LogicalExpressionC>(), left.get(),
                          o.isOperator(kOpLogicalAnd) ? kOpLogicalOr : kOpLogicalAnd, right.get());
        }
    }
    // The parentheses are kept around the negated content, so the grouping of the condition stays
    // the same after AND and OR have swapped.
    if (auto* parentheses = asKindOf<ParenthesesExpressionC>(condition)) {
        auto negated = newObject<ParenthesesExpressionC>();
        negated->setExpression(negateCondition(parentheses->getExpression()).get());
        return negated;
    }
    auto negation = newObject<PreUnaryExpressionC>();
    negation->setOperator(op(kOpNot));
    negation->setExpression(condition);
    return negation;
}

// --- token folding ------------------------------------------------------------------------

Token ParserCobol::filterToken(Token token)
{
    if (token.isKeyword(kCobolIdentification) || token.isKeyword(kCobolData) ||
        token.isKeyword(kCobolProcedure)) {
        // A division's word is a header only before DIVISION; elsewhere ("USE AFTER ERROR
        // PROCEDURE", "DATA RECORD IS") a word of the statement.
        const Token next = readUnfilteredToken();
        if (!next.isEmpty())
            unreadUnfiltered();
        if (!next.isKeyword(kCobolDivision))
            return getDictionary()->getIdentifierToken(std::string(getDictionary()->getText(token)));
        return token;
    }
    // GO TO is folded into one keyword. After a GO without TO, the word read ahead is put back.
    if (token.isKeyword(kCobolGo)) {
        const Token next = readUnfilteredToken();
        if (next.isKeyword(kCobolTo))
            return Token(kCobolGoTo, Token::kKeyword);
        if (!next.isEmpty())
            unreadUnfiltered();
        return token;
    }
    if (token.isKeyword(kCobolIs) || token.isKeyword(kCobolNot) || token.isKeyword(kCobolEqualWord) ||
        token.isKeyword(kCobolGreaterWord) || token.isKeyword(kCobolLessWord))
        return comparisonAfter(token);
    if (token.isIdentifier()) {
        const std::string_view text = getDictionary()->getText(token);
        if (text.size() == 8 && equalsIgnoringAsciiCase(text, "REMINDER"))
            return Token(kCobolRemainder, Token::kKeyword);
        // The long spelling becomes the CORR keyword, so MOVE, ADD and SUBTRACT have only one form
        // to test for.
        if (text.size() == 13 && equalsIgnoringAsciiCase(text, "CORRESPONDING"))
            return Token(kCobolCorr, Token::kKeyword);
        return makeQualifiedName(token);
    }
    return token;
}

// [IS] [NOT] EQUAL|GREATER|LESS [THAN|TO], GREATER|LESS [THAN] OR EQUAL [TO], [IS] [NOT] =|>|<.
// Words that make no comparison pass unchanged and in order.
Token ParserCobol::comparisonAfter(Token first)
{
    // `taken` lists the tokens read so far, so that they can be put back when no comparison comes
    // of them.
    std::vector<Token> taken{first};
    Token t = first;
    const auto read = [&] {
        t = readUnfilteredToken();
        taken.push_back(t);
    };
    if (t.isKeyword(kCobolIs))
        read();
    bool negated = false;
    if (t.isKeyword(kCobolNot)) {
        negated = true;
        read();
    }
    int id = 0;
    if (t.isKeyword(kCobolEqualWord) || t.isOperator(kCobolEqual))
        id = kOpEqual;
    else if (t.isKeyword(kCobolGreaterWord) || t.isOperator(kCobolGreater))
        id = kOpGreater;
    else if (t.isKeyword(kCobolLessWord) || t.isOperator(kCobolLess))
        id = kOpLess;
    else if (t.isOperator(kCobolGreaterEqual) || t.isOperator(kCobolLessEqual) ||
             t.isOperator(kCobolNotEqual))
        id = t.getId();
    if (id == 0) {
        // The last token is unread and those between are pushed back from the end, so they come
        // out again in source order behind `first`. For IS NOT NUMERIC, NUMERIC and then NOT go
        // back and IS is returned. The size test also keeps the unsigned size() - 2 from wrapping
        // around.
        if (taken.size() > 1) {
            if (!taken.back().isEmpty())
                unreadUnfiltered();
            for (std::size_t i = taken.size() - 2; i >= 1; --i)
                pushBackToken(taken[i]);
        }
        return first;
    }
    // Only the word forms take THAN, TO or OR EQUAL after them. After a symbol such as ">" nothing
    // more is read.
    if (t.isKeyword()) {
        Token next = readUnfilteredToken();
        if (next.isKeyword(kCobolThan) || next.isKeyword(kCobolTo))
            next = readUnfilteredToken();
        if ((id == kOpGreater || id == kOpLess) && next.isKeyword(kCobolOr)) {
            const Token equal = readUnfilteredToken();
            if (equal.isKeyword(kCobolEqualWord)) {
                id = id == kOpGreater ? kOpGreaterEqual : kOpLessEqual;
                next = readUnfilteredToken();
                if (next.isKeyword(kCobolTo))
                    next = readUnfilteredToken();
            } else {
                // This OR joins two conditions and belongs to parseLogical. The word after it goes
                // back first and the OR second, so they are read in order again; `next` is cleared
                // because it has already been put back.
                if (!equal.isEmpty())
                    unreadUnfiltered();
                pushBackToken(next);
                next = Token();
            }
        }
        if (!next.isEmpty())
            unreadUnfiltered();
    }
    // Negating comes last, when OR EQUAL has been taken in: NOT GREATER THAN gives <=, and NOT
    // GREATER THAN OR EQUAL TO gives <.
    if (negated)
        id = negateComparisonOperator(id);
    return op(id);
}

// name OF record [OF file]: one name "record . name", the field within its record.
Token ParserCobol::makeQualifiedName(Token first)
{
    // Each turn puts one more qualifier in front: "F OF R OF G" first becomes the group R . F and
    // then G . (R . F). At most 64 qualifiers are folded, so the nesting of the groups is bounded.
    Token name = first;
    for (int i = 0; i < 64; ++i) {
        const Token of = readUnfilteredToken();
        if (!of.isKeyword(kCobolOf) && !(of.isIdentifier() && getDictionary()->getText(of) == "IN")) {
            if (!of.isEmpty())
                unreadUnfiltered();
            return name;
        }
        const Token outer = readUnfilteredToken();
        if (!outer.isIdentifier()) {
            // No name follows OF, so both tokens go back, the later one first, and the name stays
            // as it was built so far.
            if (!outer.isEmpty())
                unreadUnfiltered();
            pushBackToken(of);
            return name;
        }
        const Token parts[] = {outer, op(kCobolPeriod), name};
        name = getDictionary()->addTokenGroup(parts, kQualifiedNameGroup);
    }
    return name;
}

} // namespace olv::languages

template class olv::ClassRecord<olv::languages::ParserCobol>;
