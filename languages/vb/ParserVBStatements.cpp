// The statement handlers. Each reads its statement after the keyword; a block statement answers
// its block, whose body the parser then reads up to the statement that closes it.
#include "languages/vb/ParserVB.h"

#include "languages/vb/VBCodeModel.h"

#include "codemodel/Conditionals.h"
#include "codemodel/Methods.h"
#include "parsing/VBDictionaries.h"

namespace olv::languages {

using namespace parsing;
using namespace codemodel;

namespace {

template <class Block>
Ref<Block> newBlock(TokenDictionary* dictionary)
{
    auto block = make<Block>();
    block->setDictionary(dictionary);
    return block;
}

} // namespace

// The tokens up to the keyword `stop` (read, not kept) or the end of the line; `stopped` tells
// whether the keyword came.
Token ParserVB::readHead(int stop, bool* stopped)
{
    std::vector<Token> tokens;
    bool found = false;
    while (!atStatementEnd()) {
        const Token t = nextToken();
        if (stop && t.isKeyword(stop)) {
            found = true;
            break;
        }
        tokens.push_back(t);
    }
    if (stopped)
        *stopped = found;
    if (tokens.empty())
        return Token();
    return tokens.size() == 1 ? tokens[0] : getDictionary()->addTokenGroup(tokens, 0);
}

Ref<Object> ParserVB::headed(Ref<ConditionalC> block, Token head)
{
    block->setDictionary(getDictionary());
    if (!head.isEmpty())
        block->setCondition(newUnknown(head).get());
    return block;
}

// --- conditionals -------------------------------------------------------------------------

Ref<Object> ParserVB::parseIf()
{
    bool then = false;
    const Token condition = readHead(kVbThen, &then);
    // Statements after Then on the same line make a single-line If, which ends with its line.
    if (!then || !atStatementEnd())
        return unknownStatement();
    return headed(make<IfConditionalC>(), condition);
}

bool ParserVB::closesOnFirstVisit()
{
    if (m_elseFlag) {
        m_elseFlag = false;
        return false;
    }
    m_elseFlag = true;
    resetToMark();
    return true;
}

Ref<Object> ParserVB::parseElseIf()
{
    if (closesOnFirstVisit())
        return nullptr;
    return headed(make<ElseIfConditionalC>(), readHead(kVbThen, nullptr));
}

Ref<Object> ParserVB::parseElse()
{
    if (closesOnFirstVisit())
        return nullptr;
    return headed(make<ElseConditionalC>(), readHead(0, nullptr));
}

Ref<Object> ParserVB::parseSelect()
{
    if (peekToken().isKeyword(kVbCase))
        nextToken();
    return headed(make<SwitchC>(), readHead(0, nullptr));
}

Ref<Object> ParserVB::parseCase()
{
    if (asKindOf<SwitchCaseC>(getCurrentContainer())) {
        resetToMark();
        return nullptr;
    }
    if (peekToken().isKeyword(kVbElse)) {
        nextToken();
        return headed(make<DefaultCaseC>(), readHead(0, nullptr));
    }
    return headed(make<SwitchCaseC>(), readHead(0, nullptr));
}

// --- loops --------------------------------------------------------------------------------

Ref<Object> ParserVB::parseFor()
{
    return headed(make<ForLoopC>(), readHead(0, nullptr));
}

Ref<Object> ParserVB::parseNext()
{
    readHead(0, nullptr);
    return nullptr;
}

Ref<Object> ParserVB::parseDo()
{
    if (atStatementEnd())
        return headed(make<DoLoopC>(), Token());
    nextToken(); // While or Until
    return headed(make<WhileLoopC>(), readHead(0, nullptr));
}

Ref<Object> ParserVB::parseWhile()
{
    return headed(make<WhileLoopC>(), readHead(0, nullptr));
}

Ref<Object> ParserVB::parseLoop()
{
    readHead(0, nullptr);
    return nullptr;
}

Ref<Object> ParserVB::parseWend()
{
    readHead(0, nullptr);
    return nullptr;
}

// --- End ----------------------------------------------------------------------------------

Ref<Object> ParserVB::parseEnd()
{
    if (atFileLevel())
        return nullptr;
    if (atStatementEnd()) {
        // A bare End ends a designer block; in code it is the statement that ends the program.
        if (isDesignerBlock(getCurrentContainer()))
            return nullptr;
        return newUnknown(Token(kVbEnd, Token::kKeyword));
    }
    const Token word = nextToken();
    if (word.isKeyword(kVbSelect) && asKindOf<SwitchCaseC>(getCurrentContainer())) {
        // The case ends here; the same End Select then ends the Select.
        resetToMark();
        return nullptr;
    }
    readHead(0, nullptr);
    return nullptr;
}

Ref<Object> ParserVB::parseEndProperty()
{
    return nullptr;
}

// END alone ends the class-module header (and a designer block); END followed by a word, or in
// code, is End as written in capitals.
Ref<Object> ParserVB::parseHeaderEnd()
{
    if (atStatementEnd() && isDesignerBlock(getCurrentContainer()))
        return nullptr;
    return parseEnd();
}

// --- With ---------------------------------------------------------------------------------

Ref<Object> ParserVB::parseWith()
{
    auto with = newBlock<WithBlockVB>(getDictionary());
    with->setNameToken(nextToken());
    // The With object counts from the next token on; the block's end gives the outer one back.
    m_withOuter.push_back(m_withObject);
    m_withObject = with->getNameToken();
    const Token rest = readHead(0, nullptr);
    if (!rest.isEmpty())
        with->addChild(newUnknown(rest).get());
    return with;
}

// --- statements read as they stand --------------------------------------------------------

Ref<Object> ParserVB::parseResume()
{
    return unknownStatement();
}

Ref<Object> ParserVB::parseExit()
{
    return unknownStatement();
}

Ref<Object> ParserVB::parseGoTo()
{
    return unknownStatement();
}

Ref<Object> ParserVB::parseOn()
{
    return unknownStatement();
}

Ref<Object> ParserVB::parseCallStatement()
{
    return unknownStatement();
}

Ref<Object> ParserVB::parseSetLet()
{
    return unknownStatement();
}

Ref<Object> ParserVB::parseOpen()
{
    return unknownStatement();
}

Ref<Object> ParserVB::parseLine()
{
    return unknownStatement();
}

Ref<Object> ParserVB::parsePrint()
{
    return unknownStatement();
}

Ref<Object> ParserVB::parseClose()
{
    return unknownStatement();
}

} // namespace olv::languages
