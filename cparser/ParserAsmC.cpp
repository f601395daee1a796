/*
 * Turns the lines of an inline assembly block into instruction nodes. parseBlock reads through the
 * skipping reader and hands the first token of each instruction to parseInstruction, which gathers
 * operands until the line ends and leaves a comment to readComment. That method drops to the
 * skipping reader's raw source, so that a comment keeps its white space.
 */
#include "cparser/ParserC.h"

#include "codemodel/Classes.h"
#include "codemodel/SimpleStatements.h"
#include "parsing/CodeKeywordTables.h"

namespace olv::cparser {

using namespace codemodel;
using namespace parsing;

bool ParserAsmC::canReadLines() const
{
    return getSkippingReader() && isReaderAtBuffer();
}

Ref<AsmBlockC> ParserAsmC::parseBlock()
{
    auto block = make<AsmBlockC>();
    block->setDictionary(getDictionary());
    SkipWhiteSpaceTokenParser* reader = getSkippingReader();
    if (!reader)
        return block;
    for (Token t = reader->nextToken(); !t.isEmpty(); t = reader->nextToken()) {
        if (t.isOperator(kOpCloseBrace))
            break;
        block->addChild(parseInstruction(t).get());
    }
    return block;
}

Ref<UnknownAsm> ParserAsmC::parseInstruction(Token first)
{
    auto instruction = make<UnknownAsm>();
    instruction->setDictionary(getDictionary());
    // A line that opens with neither a name nor a keyword, such as one starting with ";", becomes
    // an instruction without a name that holds only a comment.
    if (!first.isIdentifier() && !first.isKeyword()) {
        readComment(*instruction, first);
        return instruction;
    }
    instruction->setNameToken(first);
    SkipWhiteSpaceTokenParser* reader = getSkippingReader();
    std::vector<Token> operands;
    // A token after a line end that no continuation joins starts the next instruction.
    while (!reader->isAtLineEnd()) {
        const Token t = reader->nextToken();
        if (t.isOperator(kOpSemicolon)) {
            instruction->addParams(*make<TokenArray>(operands));
            readComment(*instruction, t);
            return instruction;
        }
        // The brace goes back so that parseBlock meets it and stops; consumed here, it would let
        // the block run on into the code behind it.
        if (t.isOperator(kOpCloseBrace)) {
            reader->ungetToken();
            break;
        }
        operands.push_back(t);
    }
    instruction->addParams(*make<TokenArray>(operands));
    return instruction;
}

void ParserAsmC::readComment(UnknownAsm& instruction, Token first)
{
    std::vector<Token> comment;
    if (!first.isOperator(kOpSemicolon))
        comment.push_back(first);
    // Raw tokens, white space and a "}" among them, up to the line end, which is left for the
    // next instruction.
    TokenParser* raw = getSkippingReader()->getSource();
    // Without a raw source the first token is empty, so the loop never runs and the comment keeps
    // just what was pushed above.
    for (Token t = raw ? raw->nextToken() : Token(); !t.isEmpty(); t = raw->nextToken()) {
        if (t.isNewline()) {
            raw->ungetTokens(1);
            break;
        }
        comment.push_back(t);
    }
    instruction.setComment(*make<TokenArray>(comment));
}

} // namespace olv::cparser
