/*
 * Cuts a resource script's tokens into statements and hangs them in a tree. nextObject gathers
 * tokens until goesOn refuses the first token of a new line, or until a BEGIN, END or directive
 * cuts the statement off; a token read too far goes back to the reader. handleObject then places
 * the result in the current container and, for a block, reads the body as well. m_depth and
 * m_headerOpen describe the statement being gathered, while m_queued carries the comments and
 * directives met inside it from nextObject to handleObject.
 */
#include "languages/text/ParserRC.h"

#include "parsing/ResourceScriptTokenizer.h"

#include "codemodel/PreprocessorStatements.h"
#include "codemodel/SimpleStatements.h"

#include <algorithm>
#include <array>

namespace olv::languages {

using codemodel::BlockEndC;
using codemodel::BlockStartC;
using codemodel::EmptyStatementC;
using codemodel::ObjectBlock;
using codemodel::ObjectComment;
using codemodel::ObjectNamedBlock;
using codemodel::UnknownExpressionC;
using codemodel::UnknownPre;
using namespace parsing;

namespace {

// The words that start a line of a resource header between its first line and its BEGIN.
constexpr std::array kAttributeWords = {kRcStyle,       kRcCaption,   kRcFont,          kRcMenu,
                                        kRcLanguage,    kRcFileFlags, kRcFileFlagsMask, kRcFileOs,
                                        kRcFileSubtype, kRcFileType,  kRcFileVersion,   kRcProductVersion,
                                        kRcDiscardable, kRcMoveable,  kRcPure};
// Matched by text, because goesOn looks here only when the tokenizer gives the word as an
// identifier and not as a keyword.
constexpr std::array<std::string_view, 9> kAttributeNames = {"EXSTYLE", "CLASS",   "CHARACTERISTICS",
                                                             "VERSION", "PRELOAD", "LOADONCALL",
                                                             "FIXED",   "IMPURE",  "NONDISCARDABLE"};
// Stray characters after which an expression goes on.
constexpr std::string_view kOperatorSymbols = "+-*/&~^!=<>";

} // namespace

Token ParserRC::nextSignificant(bool& lineBreak)
{
    lineBreak = false;
    parsing::TokenParser* reader = getTokenReader();
    for (Token t = reader->nextToken(); !t.isEmpty(); t = reader->nextToken()) {
        if (t.isWhiteSpace())
            continue;
        // The line end after a continuation is swallowed here, so it never sets lineBreak and the
        // statement runs on.
        if (t.isLineContinuation()) {
            if (reader->peekToken().isNewline())
                reader->nextToken();
            continue;
        }
        if (t.isNewline()) {
            lineBreak = true;
            continue;
        }
        return t;
    }
    // An empty token is the sign for the end of the input.
    return Token();
}

void ParserRC::stepBackTo(int index)
{
    parsing::TokenParser* reader = getTokenReader();
    // The reader counts backwards: with the read index at 15 and index 12, three tokens are given
    // back, skipped blanks and line ends among them.
    reader->ungetTokens(reader->getReadIndex() - index);
}

bool ParserRC::isTextOf(Token t, std::string_view text) const
{
    return getDictionary() && getDictionary()->getText(t) == text;
}

bool ParserRC::isBegin(Token t) const
{
    return t.isKeyword(kRcBegin) || (t.isSymbol() && isTextOf(t, "{"));
}

bool ParserRC::isEnd(Token t) const
{
    return t.isKeyword(kRcEnd) || (t.isSymbol() && isTextOf(t, "}"));
}

bool ParserRC::isDirective(Token t) const
{
    // Relies on the directive keywords having the lowest ids, up to kRcLastDirective.
    return (t.isKeyword() && t.getId() <= kRcLastDirective) || t.isPreString();
}

// Whether the statement takes in `next`, the first token of a new line.
bool ParserRC::goesOn(const TokenArray& statement, Token next) const
{
    // Called only for a statement with at least one token. An open parenthesis outweighs every
    // other test, so a line inside it may start with anything.
    if (m_depth > 0)
        return true;
    const Token last = statement.get(statement.getCount() - 1);
    // A closing parenthesis is the one operator that can end a statement; after "WS_CHILD |" a
    // right side is still due.
    if (last.isOperator() && !last.isOperator(kRcCloseParen))
        return true;
    if (last.isSymbol()) {
        const std::string_view text = getDictionary()->getText(last);
        if (text.size() == 1 && kOperatorSymbols.find(text[0]) != std::string_view::npos)
            return true;
    }
    if (last.isIdentifier() && isTextOf(last, "NOT"))
        return true;
    if (next.isOperator(kRcComma) || next.isOperator(kRcBar))
        return true;
    // From here on the line can only be an attribute of an open header; a body statement ends at
    // its line end.
    if (!m_headerOpen)
        return false;
    if (next.isKeyword())
        return std::find(kAttributeWords.begin(), kAttributeWords.end(), next.getId()) !=
               kAttributeWords.end();
    if (next.isIdentifier()) {
        const std::string_view text = getDictionary()->getText(next);
        return std::find(kAttributeNames.begin(), kAttributeNames.end(), text) != kAttributeNames.end();
    }
    return false;
}

Ref<Object> ParserRC::nextObject()
{
    if (!getTokenReader())
        return nullptr;
    TokenArray statement;
    // Both describe one statement only and start afresh. m_queued is not reset here, since
    // placeQueued empties it.
    m_depth = 0;
    m_headerOpen = false;
    bool firstLine = true;
    // A comment or directive taken into the statement's queue leaves the line break before it
    // (or its own line end) to the token after it.
    bool carriedBreak = false;
    for (;;) {
        // Taken before blanks and line ends are skipped, so stepping back restores them too and
        // the next call sees the same input.
        const int before = getTokenReader()->getReadIndex();
        bool lineBreak = false;
        const Token t = nextSignificant(lineBreak);
        if (t.isEmpty())
            break;
        if (statement.getCount() == 0) {
            // Set at the first token only, so makeNamedBlock later gets the line on which the
            // header starts, not the one its BEGIN is on.
            setCurrentLine(getTokenReader()->getLineCount());
            if (t.isComment())
                return makeComment(t);
            if (isDirective(t))
                return parsePreprocessorLine(t);
            statement.add(t);
            if (isBegin(t) || isEnd(t))
                return makeLineObject(statement);
            continue;
        }
        lineBreak = lineBreak || carriedBreak;
        carriedBreak = false;
        if (lineBreak && firstLine) {
            // A resource's first line opens a header unless it names a file (a string last)
            // or is a statement of a body (a word first).
            const Token first = statement.get(0);
            const Token last = statement.get(statement.getCount() - 1);
            // Decided once, at the first line break. "100 DIALOG 0, 0, 90, 60" opens a header, so
            // a CAPTION line below joins it; "1 ICON "a.ico"" ends in a string and stays closed.
            m_headerOpen = first.isKeyword(kRcStringTable) ||
                           (!first.isKeyword() && !first.isString() && !last.isString() &&
                            statement.getCount() > 1 && !statement.get(1).isKeyword(kRcBitmap));
            firstLine = false;
        }
        if (t.isComment()) {
            m_queued.push_back(makeComment(t));
            // With a line end, a comment and then a word on the comment's line, the break is seen
            // at the comment; without carrying it over, the word would join the statement as if no
            // line had ended.
            carriedBreak = lineBreak;
            continue;
        }
        if (isBegin(t)) {
            // BEGIN is given back because parseNamedBlockBody expects to read it as the first
            // object of the body.
            stepBackTo(before);
            return makeNamedBlock(statement);
        }
        // Inside a header a directive (the branches of an "#ifdef" choosing its attributes)
        // leaves the header open; elsewhere it starts the next statement.
        if (isDirective(t) && m_headerOpen) {
            m_queued.push_back(parsePreprocessorLine(t));
            // parsePreprocessorLine has already read the line end, so the next token has to be
            // told that it starts a line.
            carriedBreak = true;
            continue;
        }
        // Neither may be swallowed by the statement: END has to come out as its own BlockEndC to
        // close the body.
        if (isEnd(t) || isDirective(t)) {
            stepBackTo(before);
            break;
        }
        if (lineBreak && !goesOn(statement, t)) {
            stepBackTo(before);
            break;
        }
        // Counts nesting so that goesOn keeps a parenthesis together across lines; a stray ")"
        // leaves the depth at 0.
        if (t.isOperator(kRcOpenParen))
            ++m_depth;
        else if (t.isOperator(kRcCloseParen) && m_depth > 0)
            --m_depth;
        statement.add(t);
    }
    // Null tells the caller that the input is used up.
    return statement.getCount() > 0 ? makeLineObject(statement) : nullptr;
}

Ref<Object> ParserRC::makeLineObject(const TokenArray& statement)
{
    if (statement.getCount() == 1 && isBegin(statement.get(0))) {
        auto start = make<BlockStartC>();
        start->setDictionary(getDictionary());
        return start;
    }
    if (statement.getCount() == 1 && isEnd(statement.get(0))) {
        auto end = make<BlockEndC>();
        end->setDictionary(getDictionary());
        return end;
    }
    auto expression = make<UnknownExpressionC>();
    expression->setTokens(getDictionary(), &statement);
    return expression;
}

Ref<Object> ParserRC::makeNamedBlock(const TokenArray& header)
{
    auto block = make<ObjectNamedBlock>();
    block->setDictionary(getDictionary());
    // The header's tokens become one group in the dictionary, and that single token serves as the
    // name.
    block->setNameToken(getDictionary()->addTokenGroup(header, 0));
    block->setLineFirst(getCurrentLine());
    return block;
}

Ref<Object> ParserRC::parsePreprocessorLine(Token directive)
{
    TokenArray rest;
    parsing::TokenParser* reader = getTokenReader();
    // Reads through the line end. A continuation joins the next line, so "#define A \" followed by
    // "1" leaves A and 1 in rest.
    for (Token t = reader->nextToken(); !t.isEmpty() && !t.isNewline(); t = reader->nextToken()) {
        if (t.isWhiteSpace())
            continue;
        if (t.isLineContinuation()) {
            if (reader->peekToken().isNewline())
                reader->nextToken();
            continue;
        }
        // Queued to follow the directive, so the comment does not become part of its tokens.
        if (t.isComment())
            m_queued.push_back(makeComment(t));
        else
            rest.add(t);
    }
    auto pre = make<UnknownPre>();
    pre->setDictionary(getDictionary());
    pre->setPreKeyword(directive);
    pre->setTokens(getDictionary(), &rest);
    return pre;
}

Ref<Object> ParserRC::makeComment(Token comment)
{
    auto object = make<ObjectComment>();
    object->setDictionary(getDictionary());
    object->addComment(comment);
    return object;
}

void ParserRC::parseNamedBlockBody(ObjectBlock* block)
{
    // The object read here is the BEGIN that nextObject gave back; it is not added, since the
    // block itself stands for it. With no object left, the block stays empty.
    if (nextNonCommentObject())
        parseBlock(block);
}

void ParserRC::placeQueued()
{
    ObjectBlock* container = getCurrentContainer();
    for (const Ref<Object>& comment : m_queued)
        if (container)
            container->addChild(comment.get());
    // Emptied even without a container, or the comments would turn up after some later statement.
    m_queued.clear();
}

// Returns true only for a BlockEndC, the sign that the block being read is complete; the END
// itself is not added to the tree.
bool ParserRC::handleObject(Object* object)
{
    ObjectBlock* container = getCurrentContainer();
    if (auto* block = asKindOf<ObjectBlock>(object)) {
        if (container)
            container->addChild(block);
        // Must come before the body is read: otherwise the first statement inside would place the
        // header's comments in the block and not after it.
        placeQueued();
        parseNamedBlockBody(block);
        return false;
    }
    if (asKindOf<BlockStartC>(object)) {
        if (container)
            container->addChild(object);
        // A bare BEGIN gets no block of its own: its lines go into the same container, and this
        // nested call uses up the matching END, which would otherwise close the outer block.
        parseBlock(container);
        return false;
    }
    if (asKindOf<BlockEndC>(object))
        return true;
    if (asKindOf<EmptyStatementC>(object))
        return false;
    if (container)
        container->addChild(object);
    placeQueued();
    return false;
}

} // namespace olv::languages

// The one instantiation behind the header's extern template declaration.
template class olv::ClassRecord<olv::languages::ParserRC>;
