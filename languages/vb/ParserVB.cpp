/*
 * Turns Visual Basic source into code-model objects, one statement at a time. nextObject looks at
 * the first token or two and picks a path: a keyword goes to the handler table, a name to an
 * assignment, call, label or declaration, and the rest becomes an unknown expression. handleObject
 * then adds the result to the current container and reads a block's body from inside the same
 * call. Tokens reach these methods already folded by filterToken. The end of a statement is found
 * by atStatementEnd, which relies on m_statementStart being set for each statement and moves
 * trailing comments into the tree.
 */
#include "languages/vb/ParserVB.h"

#include "languages/vb/VBCodeModel.h"

#include "codemodel/Conditionals.h"
#include "codemodel/Methods.h"
#include "parsing/VBDictionaries.h"

namespace olv::languages {

using namespace parsing;
using codemodel::ObjectBlock;
using codemodel::ObjectComment;
using codemodel::UnknownExpressionC;

ParserVB::ParserVB() : m_handlers(std::make_shared<TokenHandlerTable>())
{
    initVBDictionaries();
    initCodeKeywordTables();
    initStatementHandlers();
}

// m_empty and m_blockEnd have to be the parent's own objects: handleObject knows them by address,
// and handlers called through the shared table run on the parent. Members not listed start at
// their defaults, so the helper has its own terminators, pending comment, token count and Else
// flag. The With object is a copy, so changing it here leaves the parent's as it was.
ParserVB::ParserVB(ParserVB* parent)
    : Extends(static_cast<BufferedTextParser*>(parent)), m_file(parent->m_file), m_form(parent->m_form),
      m_withObject(parent->m_withObject), m_handlers(parent->m_handlers), m_empty(parent->m_empty),
      m_blockEnd(parent->m_blockEnd), m_placed(parent->m_placed), m_eventSources(parent->m_eventSources)
{}

// The table's owner link is weak: it goes with the parser that made it.
ParserVB::~ParserVB() = default;

// Keywords without an entry, such as kVbStatic, are left to parseKeywordStatement, which sends
// them to the modifier path or keeps them as unknown. Set and Let share one handler.
void ParserVB::initStatementHandlers()
{
    TokenHandlerTable& table = *m_handlers;
    // The member handlers run on this owner. A helper parser that shares the table does not change
    // it, so statements the helper dispatches are read by this parser.
    table.setOwner(this);
    const auto set = [&table](int id, TokenHandlerTable::Handler handler) {
        table.setHandler(id, handler);
    };
    using T = TokenHandlerTable;
    set(kVbIf, &T::member<ParserVB, &ParserVB::parseIf>);
    set(kVbElse, &T::member<ParserVB, &ParserVB::parseElse>);
    set(kVbElseIf, &T::member<ParserVB, &ParserVB::parseElseIf>);
    set(kVbFor, &T::member<ParserVB, &ParserVB::parseFor>);
    set(kVbSelect, &T::member<ParserVB, &ParserVB::parseSelect>);
    set(kVbCase, &T::member<ParserVB, &ParserVB::parseCase>);
    set(kVbNext, &T::member<ParserVB, &ParserVB::parseNext>);
    set(kVbDo, &T::member<ParserVB, &ParserVB::parseDo>);
    set(kVbWhile, &T::member<ParserVB, &ParserVB::parseWhile>);
    set(kVbLoop, &T::member<ParserVB, &ParserVB::parseLoop>);
    set(kVbWend, &T::member<ParserVB, &ParserVB::parseWend>);
    set(kVbResume, &T::member<ParserVB, &ParserVB::parseResume>);
    set(kVbEnd, &T::member<ParserVB, &ParserVB::parseEnd>);
    set(kVbExit, &T::member<ParserVB, &ParserVB::parseExit>);
    set(kVbGoTo, &T::member<ParserVB, &ParserVB::parseGoTo>);
    set(kVbWith, &T::member<ParserVB, &ParserVB::parseWith>);
    set(kVbOn, &T::member<ParserVB, &ParserVB::parseOn>);
    set(kVbCall, &T::member<ParserVB, &ParserVB::parseCallStatement>);
    set(kVbSet, &T::member<ParserVB, &ParserVB::parseSetLet>);
    set(kVbLet, &T::member<ParserVB, &ParserVB::parseSetLet>);
    set(kVbOpen, &T::member<ParserVB, &ParserVB::parseOpen>);
    set(kVbLine, &T::member<ParserVB, &ParserVB::parseLine>);
    set(kVbPrint, &T::member<ParserVB, &ParserVB::parsePrint>);
    set(kVbClose, &T::member<ParserVB, &ParserVB::parseClose>);
    set(kVbDim, &T::member<ParserVB, &ParserVB::parseDim>);
    set(kVbReDim, &T::member<ParserVB, &ParserVB::parseReDim>);
    set(kVbConst, &T::member<ParserVB, &ParserVB::parseConstStatement>);
    set(kVbWithEvents, &T::member<ParserVB, &ParserVB::parseWithEvents>);
    set(kVbSub, &T::member<ParserVB, &ParserVB::parseSub>);
    set(kVbFunction, &T::member<ParserVB, &ParserVB::parseFunction>);
    set(kVbEvent, &T::member<ParserVB, &ParserVB::parseEventStatement>);
    set(kVbType, &T::member<ParserVB, &ParserVB::parseTypeStatement>);
    set(kVbEnum, &T::member<ParserVB, &ParserVB::parseEnumStatement>);
    set(kVbDeclare, &T::member<ParserVB, &ParserVB::parseDeclareStatement>);
    set(kVbProperty, &T::member<ParserVB, &ParserVB::parsePropertyStatement>);
    set(kVbImplements, &T::member<ParserVB, &ParserVB::parseImplements>);
    set(kVbOption, &T::member<ParserVB, &ParserVB::parseOption>);
    set(kVbAttribute, &T::member<ParserVB, &ParserVB::parseAttribute>);
    set(kVbBegin, &T::member<ParserVB, &ParserVB::parseBegin>);
    set(kVbBeginProperty, &T::member<ParserVB, &ParserVB::parseBeginProperty>);
    set(kVbEndProperty, &T::member<ParserVB, &ParserVB::parseEndProperty>);
    set(kVbHeaderBegin, &T::member<ParserVB, &ParserVB::parseClassHeader>);
    set(kVbHeaderEnd, &T::member<ParserVB, &ParserVB::parseHeaderEnd>);
}

Ref<codemodel::ObjectFileBlock> ParserVB::newFile()
{
    m_file = make<ObjectFileVB>();
    m_form = nullptr;
    // Emptied in place and not replaced, because helper parsers hold the same set.
    m_eventSources->clear();
    initWordTokens();
    return m_file;
}

void ParserVB::initWordTokens()
{
    // Runs once per parser: a filled "form" token marks the work as done, and later files use the
    // same tokens and shared statements.
    if (!m_words.form.isEmpty())
        return;
    TokenDictionary& d = *getDictionary();
    // The values follow the declaration order of WordTokens; a member added there needs its value
    // at the same position here.
    m_words = {d.getToken("VB"),          d.getToken("Form"), d.getToken("Control"),
               d.getToken("UserControl"), d.getToken("init"), d.getToken("init_static"),
               d.getToken("VB_Name"),     d.getToken("Guid"), d.getToken("guid"),
               d.getToken("Object")};
    m_empty = make<codemodel::EmptyStatementC>();
    m_empty->markShared();
    m_blockEnd = make<codemodel::BlockEndC>();
    m_blockEnd->markShared();
}

// Tells whether a token can stand where a name is expected. A suffixed token counts only when a
// name is inside it: [x %] is a name, [5 &] is not.
bool ParserVB::isName(Token token) const
{
    if (token.isIdentifier() || token.isKeyword(kVbMe))
        return true;
    if (!token.isGroup())
        return false;
    const int type = getDictionary()->getGroupType(token);
    return type == kMemberGroup ||
           (type == kSuffixGroup && isName(getDictionary()->getGroupTokens(token)[0]));
}

// Having no container yet counts as file level too, so closeBlock never reports a block end when
// there is no block.
bool ParserVB::atFileLevel() const
{
    return !getCurrentContainer() || getCurrentContainer() == m_file.get();
}

// --- statements ---------------------------------------------------------------------------

Ref<Object> ParserVB::nextObject()
{
    startObject();
    // Taken before the first token is read. atStatementEnd compares against it, so that after a
    // reset to the mark the statement is not taken as ended by its own first token.
    m_statementStart = getTokenBuffer()->getReadPosition();
    Token t = nextToken();
    // ":" separates statements; it starts none.
    while (t.isOperator(kOpColon)) {
        // The mark and the start position must move along with the ":"; otherwise a later reset
        // would read the separator again as part of this statement.
        startObject();
        m_statementStart = getTokenBuffer()->getReadPosition();
        t = nextToken();
    }
    if (t.isEmpty())
        return nullptr;
    if (t.isOperator(kVbOpComment))
        return parseComment(t);
    // Me is a keyword token but acts as a name, so it goes on to the name paths below.
    if (t.isKeyword() && !t.isKeyword(kVbMe))
        return parseKeywordStatement(t);
    if (isName(t)) {
        // Decided before the second token is read, so parseObjectLine starts right behind the
        // word.
        if (t == m_words.object)
            return parseObjectLine();
        const Token t2 = nextToken();
        if (t2.isOperator(kOpAssign))
            return parseAssignment(t);
        if (t2.isOperator(kOpOpenParen)) {
            // Directly inside a class or record, "names(5) As String" declares an array field.
            // Anywhere else the parenthesis means a call or an assignment to an element.
            if (asKindOf<codemodel::ClassC>(getCurrentContainer())) {
                resetToMark();
                return parseVariable(Token());
            }
            return parseCallOrAssignment(t);
        }
        // "Done:" is a label, while Prompt:="Hi" is not, because separates refuses a ":" that has
        // "=" behind it. The ":" has been read and is not kept.
        if (t2.isOperator(kOpColon) && separates(peekToken())) {
            auto label = newNode<codemodel::LabelStatementC>();
            label->setLabel(t);
            return label;
        }
        // A field without a modifier, such as "count As Long". parseVariable reads the name
        // itself, so the statement is started over.
        if (t2.isKeyword(kVbAs)) {
            resetToMark();
            return parseVariable(Token());
        }
        // At the end of the input nothing was taken, so there is nothing to put back; the same
        // test guards the other put-backs.
        if (!t2.isEmpty())
            ungetTokens(1);
        return parseNameStatement(t);
    }
    return parseUnknown(t);
}

Ref<Object> ParserVB::parseKeywordStatement(Token keyword)
{
    TokenHandlerTable::Dispatch dispatch{keyword.getId(), nullptr};
    // The return value tells whether the keyword has a handler, and the result what the handler
    // made. Only a handler that ran and made nothing closes a block; a keyword without a handler
    // goes on to the tests below.
    if (m_handlers->dispatch(dispatch))
        return dispatch.result ? dispatch.result : closeBlock();
    if (vbKeywordFlags(keyword) & kVbModifier)
        return parseModifier(keyword);
    return parseUnknown(keyword);
}

// The declaration methods called here start behind their keyword, which has been read.
// parseVariable starts at the name or at WithEvents, so that token is put back first.
Ref<Object> ParserVB::parseModifier(Token modifier)
{
    Token t2 = nextToken();
    // Public Static Function: the first word gives the scope.
    while (t2.isKeyword(kVbStatic) && !modifier.isKeyword(kVbStatic) && !atStatementEnd())
        t2 = nextToken();
    if (t2.isKeyword(kVbSub) || t2.isKeyword(kVbFunction))
        return parseMethod(modifier, t2.isKeyword(kVbFunction));
    if (t2.isKeyword(kVbEvent))
        return parseEvent(modifier);
    if (t2.isKeyword(kVbType))
        return parseType(modifier);
    if (t2.isKeyword(kVbEnum))
        return parseEnum(modifier);
    if (t2.isKeyword(kVbDeclare))
        return parseDeclare(modifier);
    if (t2.isKeyword(kVbProperty))
        return parseProperty(modifier);
    if (t2.isKeyword(kVbConst))
        return parseConst(modifier);
    if (isName(t2) || t2.isKeyword(kVbWithEvents)) {
        ungetTokens(1);
        return parseVariable(modifier);
    }
    if (!t2.isEmpty())
        ungetTokens(1);
    return parseUnknown(modifier);
}

Ref<Object> ParserVB::closeBlock()
{
    // handleObject answers true for this object, and that ends the body being read.
    if (!atFileLevel())
        return m_blockEnd;
    // Nothing to close: the statement stays, and an Else read once to close its If is
    // read as the statement it is.
    m_elseFlag = false;
    return unknownStatement();
}

// Stops at the next end token, which may be a keyword in the middle of the line; that keyword then
// starts the next statement.
Ref<Object> ParserVB::parseUnknown(Token first)
{
    return newUnknown(readRestOfStatement(first));
}

Ref<UnknownExpressionC> ParserVB::newUnknown(Token tokens)
{
    auto unknown = make<UnknownExpressionC>();
    unknown->setToken(getDictionary(), tokens);
    return unknown;
}

// Goes back to the statement's start and takes it whole, whatever keywords stand in it, because a
// handler may already have read part of it.
Ref<Object> ParserVB::unknownStatement()
{
    resetToMark();
    return newUnknown(readStatementLine());
}

Ref<Object> ParserVB::parseComment(Token apostrophe)
{
    std::vector<Token> tokens{apostrophe};
    // With nothing read ahead, the plain reader stands right behind the apostrophe, so the text
    // can be taken unfolded.
    if (isReaderAtBuffer()) {
        // The rest of the physical line as it stands, blanks included.
        TokenParser* reader = getTokenReader();
        for (Token t = reader->nextToken(); !t.isEmpty(); t = reader->nextToken()) {
            if (t.isNewline()) {
                // The newline goes back so that the token after it still counts as the first on
                // its line.
                reader->ungetTokens(1);
                break;
            }
            tokens.push_back(t);
        }
    } else {
        // Here tokens were read ahead and newlines are no longer among them; the line's end shows
        // only when a token is the first on its line.
        for (Token t = nextToken(false); !t.isEmpty(); t = nextToken(false)) {
            if (isLastTokenFirstOnLine()) {
                ungetTokens(1);
                break;
            }
            tokens.push_back(t);
        }
    }
    auto comment = newNode<ObjectComment>();
    comment->addComment(getDictionary()->addTokenGroup(tokens, kCommentGroup));
    return comment;
}

// Comment lines that follow each other with no statement between form one comment; a comment
// after a statement on its line is one of its own, placed before that statement.
void ParserVB::addTokenObject(Token token)
{
    ObjectBlock* container = getCurrentContainer();
    if (!container)
        return;
    // Nothing but a line break, or the start of the input, stands before a comment that is alone
    // on its line.
    const bool alone =
        m_tokensSeen == 0 || (getSkippingReader()->getGapFlags() & SkipWhiteSpaceTokenParser::kGapNewline);
    // The equal token counts prove that no statement came between. Two full comment lines become
    // one object; for "x = 1 ' a" followed by a line "' b", the first is not alone, so b starts a
    // comment of its own.
    const bool joins = m_pendingComment && m_pendingAlone && alone && m_pendingTokensSeen == m_tokensSeen;
    if (!joins) {
        m_pendingComment = newNode<ObjectComment>();
        container->addChild(m_pendingComment.get());
        m_pendingAlone = alone;
    }
    m_pendingTokensSeen = m_tokensSeen;
    m_pendingComment->addComment(token);
    reportPlaced(m_pendingComment.get(), getTokenReader()->getLineCount());
}

// A comment that ends the statement's line, taken out now so that it stands before the
// statement; the next line is left unread.
void ParserVB::takeTrailingComment()
{
    SkipWhiteSpaceTokenParser& skipper = *getSkippingReader();
    // Read from the skipping reader directly, past filterToken, so the comment does not add to
    // m_tokensSeen.
    const Token t = skipper.nextToken();
    if (t.isComment()) {
        addTokenObject(t);
        return;
    }
    // The rest of the line is collected raw to keep its blanks. The comment mark in t stays out of
    // the group, while parseComment keeps its apostrophe.
    TokenParser& raw = *getTokenReader();
    std::vector<Token> rest;
    for (Token r = raw.nextToken(); !r.isEmpty(); r = raw.nextToken()) {
        if (r.isNewline()) {
            raw.ungetTokens(1);
            break;
        }
        rest.push_back(r);
    }
    addTokenObject(getDictionary()->addTokenGroup(rest, kLineCommentGroup));
}

void ParserVB::reportPlaced(Object* object, int line)
{
    if (m_placed)
        m_placed(object, line);
}

// True means that the block being read has ended, and only m_blockEnd gives it; false means that
// reading goes on. The body of a block is read inside this call, so nested blocks nest these calls
// as well.
bool ParserVB::handleObject(Object* object)
{
    ObjectBlock* container = getCurrentContainer();
    if (auto* comment = asKindOf<ObjectComment>(object)) {
        if (!m_pendingComment) {
            container->addChild(comment);
            m_pendingComment = comment;
            m_pendingAlone = true;
            m_pendingTokensSeen = m_tokensSeen;
        } else {
            // A comment that directly follows another is merged into it and gets no node of its
            // own.
            m_pendingComment->addComment(comment->getComment(0));
        }
        reportPlaced(comment, getCurrentLine());
        return false;
    }
    // Cleared before the block-end test, so that a comment inside a block stops growing once the
    // block closes.
    m_pendingComment = nullptr;
    if (object == m_blockEnd.get())
        return true;
    // The empty statement's line went into the model elsewhere (an attribute into init_static).
    reportPlaced(object, getCurrentLine());
    if (object == m_empty.get() || !container)
        return false;
    auto* block = asKindOf<ObjectBlock>(object);
    if (!block) {
        container->addChild(object);
        return false;
    }
    container->addChild(block);
    auto* method = asKindOf<codemodel::MethodC>(block);
    // A declaration has no closing line. Reading a body for it would take in the statements that
    // follow as its children.
    if (method && method->isDeclarationOnly())
        return false;
    if (auto* ifBlock = asKindOf<codemodel::IfConditionalC>(block)) {
        parseIfBody(ifBlock);
        return false;
    }
    placeBlock(block);
    // Has to wait until placeBlock is done, because only then are the method's statements in it.
    if (method && method->getNameToken() == m_words.init)
        noteControlIndex(method);
    return false;
}

// Reads the body of a block just added, up to the statement that closes it.
void ParserVB::placeBlock(ObjectBlock* block)
{
    block->setLineFirst(getCurrentLine());
    if (asKindOf<WithBlockVB>(block) && !m_withOuter.empty()) {
        // An inner With's End With gives the outer With object back.
        const Token outer = m_withOuter.back();
        // Popped before the body is read, so Withs inside it stack their entries on top of the
        // remaining ones. This call keeps its own outer object: for With b inside With a, a is
        // back in force once b's End With is read.
        m_withOuter.pop_back();
        parseBlock(block);
        m_withObject = outer;
        return;
    }
    parseBlock(block);
}

// --- terminators --------------------------------------------------------------------------

bool ParserVB::isEndToken(Token token)
{
    // Judges the token that was just read, since isLastTokenFirstOnLine speaks of the last one
    // handed out. A token that ends something is put back, so callers must not put it back again;
    // an empty token has nothing to return.
    bool end = token.isEmpty();
    if (!end && m_lineMode && isLastTokenFirstOnLine())
        end = true;
    if (!end)
        end = std::find(m_terminators.begin(), m_terminators.end(), token) != m_terminators.end();
    // A keyword that starts a statement ends an expression even in the middle of a line.
    if (!end)
        end = (vbKeywordFlags(token) & kVbStatementStart) || token.isOperator(kVbOpComment) ||
              isSemicolon(token);
    // ":" separates statements, except in a named argument (Prompt:="Hi").
    if (!end && token.isOperator(kOpColon))
        end = separates(peekToken());
    if (end && !token.isEmpty())
        ungetTokens(1);
    return end;
}

// An empty current set is not stacked, and popToken clears the set when the stack is empty.
// Pushing A and then B leaves A on the stack; the first pop gives A back and the second leaves
// none. For the pairs to balance, a pushed set must not be empty.
void ParserVB::pushTerminators(std::vector<Token> terminators)
{
    if (!m_terminators.empty())
        m_terminatorStack.push_back(std::move(m_terminators));
    m_terminators = std::move(terminators);
}

void ParserVB::popToken()
{
    if (m_terminatorStack.empty()) {
        m_terminators.clear();
        return;
    }
    m_terminators = std::move(m_terminatorStack.back());
    m_terminatorStack.pop_back();
}

Token ParserVB::readRestOfStatement(Token first)
{
    std::vector<Token> tokens;
    if (first.isEmpty())
        first = nextToken();
    if (!first.isEmpty())
        tokens.push_back(first);
    // Both tests are needed. atStatementEnd notices the next line without folding its first token
    // and takes out a trailing comment; isEndToken then stops at terminators and keywords within
    // the line.
    while (!atStatementEnd()) {
        const Token t = nextToken();
        if (isEndToken(t))
            break;
        tokens.push_back(t);
    }
    // A single token is returned as it is, so a group made here holds more than one token or none.
    if (tokens.size() == 1)
        return tokens[0];
    return getDictionary()->addTokenGroup(tokens, 0);
}

// A ":" separates statements, except before "=" (a named argument, Prompt:="Hi") and before a
// number (a designer file's resource offset, "frmMain.frx":0000).
bool ParserVB::separates(Token afterColon) const
{
    return !afterColon.isOperator(kOpAssign) && !afterColon.isNumber();
}

// Not a plain question: a trailing comment found here is added to the container at once and so
// lands before the statement, which is placed later.
bool ParserVB::atStatementEnd()
{
    // Tokens read ahead were folded already; anything else is looked at unfolded, so that the
    // next line's first token is folded when its own statement reads it.
    if (getTokenBuffer()->hasMoreTokens()) {
        // The statement's own first token starts its line but ends nothing.
        const bool first = getTokenBuffer()->getReadPosition() == m_statementStart;
        const Token t = nextToken();
        const bool end = (isLastTokenFirstOnLine() && !first) || t.isOperator(kVbOpComment) ||
                         (t.isOperator(kOpColon) && separates(peekToken()));
        ungetTokens(1);
        return end;
    }
    SkipWhiteSpaceTokenParser& skipper = *getSkippingReader();
    const Token t = skipper.peekToken();
    const std::uint8_t gap = skipper.getGapFlags();
    // A line break behind a continuation mark does not count, so "a = b + _" and the line after it
    // are one statement.
    if (t.isEmpty() || ((gap & SkipWhiteSpaceTokenParser::kGapNewline) &&
                        !(gap & SkipWhiteSpaceTokenParser::kGapContinuation)))
        return true;
    if (t.isOperator(kVbOpComment) || t.isComment()) {
        takeTrailingComment();
        return true;
    }
    // Looks at the raw token right behind the ":", so that nothing is folded just for this test.
    return t.isOperator(kOpColon) && separates(getTokenReader()->peekAt(0));
}

// For "x = 1: y = 2" this is false before the ":", where atStatementEnd is already true, and true
// behind the 2. A ":" that starts a new line does not hide that the line before it has ended.
bool ParserVB::atLineEnd()
{
    if (!atStatementEnd())
        return false;
    if (getTokenBuffer()->hasMoreTokens()) {
        const Token t = nextToken();
        const bool colon = t.isOperator(kOpColon) && !isLastTokenFirstOnLine();
        ungetTokens(1);
        return !colon;
    }
    const Token t = getSkippingReader()->peekToken();
    const std::uint8_t gap = getSkippingReader()->getGapFlags();
    const bool newLine = (gap & SkipWhiteSpaceTokenParser::kGapNewline) &&
                         !(gap & SkipWhiteSpaceTokenParser::kGapContinuation);
    return !(t.isOperator(kOpColon) && !newLine);
}

Token ParserVB::readStatementLine()
{
    std::vector<Token> tokens;
    // The first token is taken without asking whether the statement has ended, so each call moves
    // on by at least one token unless the input is used up.
    if (const Token first = nextToken(); !first.isEmpty())
        tokens.push_back(first);
    while (!atStatementEnd())
        tokens.push_back(nextToken());
    if (tokens.size() == 1)
        return tokens[0];
    return getDictionary()->addTokenGroup(tokens, 0);
}

// --- token folding ------------------------------------------------------------------------

Token ParserVB::foldKeywordCase(Token token) const
{
    if (!token.isIdentifier())
        return token;
    // The lookup gives 0 for a word that is no keyword, and the identifier is then kept with its
    // own spelling.
    const int id = findVBKeyword(getDictionary()->getText(token));
    return id ? Token(id, Token::kKeyword) : token;
}

// The readers below look at the raw tokens after the one being filtered: the skipping reader
// has just handed it out and holds none, so the plain reader stands right behind it.
int ParserVB::skipRawBlanks(int index) const
{
    // The index counts tokens ahead of the reader; nothing is consumed.
    while (getTokenReader()->peekAt(index).isWhiteSpace())
        ++index;
    return index;
}

// Looks past a continuation mark and its newline, so the last word before " _" is not at the
// line's end and can still be folded.
bool ParserVB::rawAtLineEnd() const
{
    const TokenParser& raw = *getTokenReader();
    int k = skipRawBlanks(0);
    Token t = raw.peekAt(k);
    if (t.isLineContinuation()) {
        k = skipRawBlanks(k + 1);
        if (raw.peekAt(k).isNewline())
            k = skipRawBlanks(k + 1);
        t = raw.peekAt(k);
    }
    return t.isEmpty() || t.isNewline();
}

// Keywords count because members may be named like them, as in rs.Open.
bool ParserVB::isMemberName(Token token) const
{
    return token.isIdentifier() || token.isKeyword() || token.isOperator(kOpOpenBracket);
}

// [object op member], with a "[" member read up to its "]".
Token ParserVB::joinMember(Token object, Token op)
{
    // Read unfiltered for two reasons: a member named like a keyword must not be folded, and in
    // a.b.c a filtered read would join b.c first and give (a . (b . c)).
    Token member = readUnfiltered();
    if (member.isOperator(kOpOpenBracket))
        member = gatherRaw(member, kOpCloseBracket, kBracketNameGroup);
    const Token parts[] = {object, op, member};
    return getDictionary()->addTokenGroup(parts, kMemberGroup);
}

// The raw tokens from `open` up to and including the closing operator, never past the line's
// end; `open` alone when the line ends first.
Token ParserVB::gatherRaw(Token open, int closeOperator, int groupType)
{
    TokenParser& raw = *getTokenReader();
    std::vector<Token> tokens{open};
    // Peeks before taking, so the newline stays in the reader for the line-end tests.
    for (Token t = raw.peekToken(); !t.isEmpty() && !t.isNewline(); t = raw.peekToken()) {
        raw.nextToken();
        tokens.push_back(t);
        if (t.isOperator(closeOperator))
            break;
    }
    if (tokens.size() == 1)
        return open;
    return getDictionary()->addTokenGroup(tokens, groupType);
}

// "Is Not" is "<>", "Is" before a comparison (Case Is > 3) stays the keyword, any other "Is"
// compares with "==".
Token ParserVB::foldIs(Token is)
{
    const Token next = getTokenReader()->peekAt(skipRawBlanks(0));
    if (foldKeywordCase(next).isKeyword(kVbNot)) {
        // Takes the Not away, since "<>" now stands for both words.
        readUnfiltered();
        return Token(kOpNotEqual, Token::kOperator);
    }
    if (vbOperatorFlags(next) & kVbOpComparison)
        return is;
    return Token(kOpEqual, Token::kOperator);
}

Token ParserVB::filterToken(Token token)
{
    // addTokenObject compares this count to see whether a token came between two comments.
    ++m_tokensSeen;
    // Kept before anything else is read, because the flags describe the gap before this token.
    const std::uint8_t gap = getSkippingReader()->getGapFlags();
    token = foldKeywordCase(token);
    if (token.isOperator(kOpOpenBrace))
        return gatherRaw(token, kOpCloseBrace, kBraceGroup);
    // The folds below need something behind the token on the same logical line; the last token of
    // a line is returned after the case and brace steps alone.
    if (rawAtLineEnd())
        return token;
    const TokenParser& raw = *getTokenReader();

    if (token.isKeyword()) {
        switch (token.getId()) {
        case kVbAnd:
            return Token(kOpLogicalAnd, Token::kOperator);
        case kVbOr:
            return Token(kOpLogicalOr, Token::kOperator);
        case kVbNot:
            return Token(kOpNot, Token::kOperator);
        case kVbIs:
            return foldIs(token);
        default:
            break;
        }
    }
    // The raw look finds blanks too, so only digits written without a gap join: 1.5 becomes the
    // group of "1", "." and "5".
    if (token.isNumber() && raw.peekAt(0).isOperator(kOpDot) && raw.peekAt(1).isNumber()) {
        const Token dot = readUnfiltered();
        // The list is evaluated from left to right, so the digits are read after the dot.
        const Token parts[] = {token, dot, readUnfiltered()};
        return getDictionary()->addTokenGroup(parts, kDecimalGroup);
    }
    // kOpNot is the "!" character here, as in rs!Name. The word Not became the same operator above
    // but returned there, so it cannot be mistaken for member access.
    const auto isAccess = [](Token t) {
        return t.isOperator(kOpDot) || t.isOperator(kOpNot);
    };
    if (isAccess(token) && !m_withObject.isEmpty() && isMemberName(raw.peekAt(0))) {
        const bool firstOnLine = (gap & SkipWhiteSpaceTokenParser::kGapNewline) &&
                                 !(gap & SkipWhiteSpaceTokenParser::kGapContinuation);
        const Token before = getTokenBuffer()->previousToken();
        // Within With w, ".Left" becomes (w . Left). After a ")" on the same line, as in f(1).x,
        // the dot belongs to the call's result and is left alone.
        if (firstOnLine || before.isEmpty() || !before.isOperator(kOpCloseParen))
            token = joinMember(m_withObject, token);
    }
    // Each round wraps the group made so far, so the chain nests to the left. A blank before the
    // dot stops it: inside a With block, "a .b" stays a name followed by a member of the With
    // object.
    for (int members = 0; members < kMaxMemberChain && isName(token); ++members) {
        const Token op = raw.peekAt(0);
        if (!isAccess(op) || !isMemberName(raw.peekAt(1)))
            break;
        token = joinMember(token, readUnfiltered());
    }
    // A type suffix written against its name or number (x%, 5&, &H8000000F&); "a & b" with
    // blanks, or "a&b", joins strings.
    const bool operand = isName(token) || token.isNumber() ||
                         (token.isGroup() && getDictionary()->getGroupType(token) == kDecimalGroup);
    // Comes after the member loop, so a.b$ becomes ((a . b) $). In "x% = 1" a blank follows the
    // "%", which makes it a suffix; in a&"b" the string behind the "&" rules that out.
    if (operand && vbSuffixType(raw.peekAt(0)) && !isMemberName(raw.peekAt(1)) && !raw.peekAt(1).isNumber() &&
        !raw.peekAt(1).isString()) {
        const Token parts[] = {token, readUnfiltered()};
        return getDictionary()->addTokenGroup(parts, kSuffixGroup);
    }
    return token;
}

} // namespace olv::languages

// The one place where this record is instantiated; the header declares it extern, so without this
// line its users would not link.
template class olv::ClassRecord<olv::languages::ParserVB>;
