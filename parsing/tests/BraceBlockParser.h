// A small parser on the buffered base, shared by the parser-base tests, the peer test, the fuzz
// target and the benchmark: "{" opens a block (an ObjectBlock that starts on the brace's line,
// read with parseBlock), "}" ends it, and the tokens up to a ";" (kept) or a brace form one
// ObjectTokenArray. The braces are token runs of their own inside their block. A run also ends
// before a comment met in it, so that the tree holds the document's tokens in their order.
//
// Beside it: what the tree should hold (the document's tokens less those the skipping reader
// passes over) and what it does hold, in order.
#pragma once

#include "parsing/CodeKeywordTables.h"
#include "parsing/ParserBases.h"

#include "platform/runtime/Streams.h"
#include "platform/runtime/TokenizeObject.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace olv::parsing::testing {

class BraceBlockParser : public Extends<BraceBlockParser, BufferedTextParser> {
public:
    static constexpr const char* s_className = "BraceBlockParser";
    using Extends::Extends;

    Ref<Object> nextObject() override
    {
        startObject();
        codemodel::ObjectBlock* container = getCurrentContainer();
        const int placed = container ? container->getChildCount() : 0;
        Token token = nextToken();
        if (token.isEmpty())
            return nullptr;
        if (token.isOperator(kOpOpenBrace)) {
            auto block = make<codemodel::ObjectBlock>();
            block->setDictionary(getDictionary());
            block->setLineFirst(getCurrentLine());
            block->addChild(run({token}).get());
            return block;
        }
        std::vector<Token>& tokens = m_run;
        tokens.assign(1, token);
        while (!token.isOperator(kOpSemicolon) && !token.isOperator(kOpCloseBrace)) {
            token = nextToken();
            if (token.isEmpty())
                break;
            // A comment taken out on the way lies before this token: the run ends in front of both.
            if (isBrace(token) || (container && container->getChildCount() != placed)) {
                ungetTokens(1);
                break;
            }
            tokens.push_back(token);
        }
        m_runPlace = placed;
        return run(tokens);
    }

    bool handleObject(Object* object) override
    {
        codemodel::ObjectBlock* container = getCurrentContainer();
        if (!container)
            return false;
        if (auto* block = asKindOf<codemodel::ObjectBlock>(object)) {
            container->addChild(block);
            parseBlock(block);
            return false;
        }
        if (auto* tokens = asKindOf<codemodel::ObjectTokenArray>(object)) {
            container->insertChild(std::min(m_runPlace, container->getChildCount()), tokens);
            return tokens->getTokens().isOperator(kOpCloseBrace);
        }
        container->addChild(object);
        return false;
    }

private:
    static bool isBrace(Token t) { return t.isOperator(kOpOpenBrace) || t.isOperator(kOpCloseBrace); }

    Ref<codemodel::ObjectTokenArray> run(const std::vector<Token>& tokens)
    {
        auto array = make<codemodel::ObjectTokenArray>();
        array->setTokens(getDictionary(),
                         tokens.size() == 1 ? tokens.front() : getDictionary()->addTokenGroup(tokens, 0));
        return array;
    }

    int m_runPlace = 0;
    std::vector<Token> m_run; // kept for its storage
};

// Tokenizes a text with the tokenizer; none when the tokenizer refuses it.
inline Ref<TokenizeObject> tokenizeText(std::string_view text, Ref<Tokenizer> tokenizer)
{
    auto doc = make<TokenizeObject>();
    auto in = make<MemoryInputStream>(std::vector<std::uint8_t>(text.begin(), text.end()));
    if (doc->tokenizeFile(in.get(), tokenizer.get()) < 0)
        return nullptr;
    return doc;
}

// Parses a tokenized document with the brace parser.
inline Ref<codemodel::ObjectFileBlock> parseBraces(TokenizeObject* doc, const char* name = "test")
{
    auto parser = make<BraceBlockParser>();
    parser->setTokenInput(doc);
    parser->setName(name);
    return ref_cast<codemodel::ObjectFileBlock>(parser->parse());
}

// The line comment operator, standing for the line comment a token group of type 31 holds.
inline constexpr Token kLineCommentMark(kOpLineComment, Token::kOperator);

// The tokens a parse keeps, in order, with the 0-based line of each: everything but white
// space, line ends and continuations, which are kept inside line comments.
struct SignificantTokens {
    std::vector<Token> tokens;
    std::vector<int> lines;
};

// With the dictionary, the line ends inside a token count too: a literal continued on the next
// line by a backslash holds one.
inline SignificantTokens significantTokens(const TokenArray& all, const TokenDictionary* d = nullptr)
{
    SignificantTokens out;
    int line = 0;
    bool lineComment = false;
    for (const Token t : all) {
        if (t.isNewline()) {
            ++line;
            lineComment = false;
            continue;
        }
        if (lineComment || !(t.isWhiteSpace() || t.isLineContinuation())) {
            if (!lineComment && t.isOperator(kOpLineComment))
                lineComment = true;
            out.tokens.push_back(t);
            out.lines.push_back(line);
        }
        if (d)
            line += static_cast<int>(std::ranges::count(d->getText(t), '\n'));
    }
    return out;
}

// The tokens the tree holds, in order; a line comment gives its mark, then its tokens.
inline void appendTreeTokens(const Object* object, const TokenDictionary& d, std::vector<Token>& out)
{
    const auto appendToken = [&](Token t) {
        if (t.isGroup()) {
            const auto tokens = d.getGroupTokens(t);
            out.insert(out.end(), tokens.begin(), tokens.end());
        } else if (!t.isEmpty()) {
            out.push_back(t);
        }
    };
    if (const auto* block = asKindOf<codemodel::ObjectBlock>(object)) {
        for (int i = 0; i < block->getChildCount(); ++i)
            appendTreeTokens(block->getChild(i), d, out);
    } else if (const auto* run = asKindOf<codemodel::ObjectTokenArray>(object)) {
        appendToken(run->getTokens());
    } else if (const auto* comment = asKindOf<codemodel::ObjectComment>(object)) {
        for (int i = 0; i < comment->getCommentCount(); ++i) {
            const Token t = comment->getComment(i);
            if (t.isGroup() && d.getGroupType(t) == BufferedTextParser::kLineCommentGroup)
                out.push_back(kLineCommentMark);
            appendToken(t);
        }
    }
}

} // namespace olv::parsing::testing
