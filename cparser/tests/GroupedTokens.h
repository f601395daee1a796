// Helpers of the C-family parser tests: tokenizing a text in one of the four languages, reading
// it through a parser with a chosen filter, showing grouped tokens as text ("26[std :: size_t]"),
// and writing groups back as the tokens they stand for, with the brackets their kind leaves out.
#pragma once

#include "cparser/ParserC.h"
#include "cparser/ParserMainC.h"

#include "codemodel/Classes.h"
#include "codemodel/SimpleStatements.h"
#include "codemodel/WrittenTokens.h"

#include "parsing/CodeKeywordTables.h"
#include "parsing/CodeTokenizers.h"

#include "platform/runtime/Streams.h"
#include "platform/runtime/TokenizeObject.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace olv::cparser::testing {

enum class Lang { C, Cpp, Java, CSharp };

inline const char* langName(Lang lang)
{
    switch (lang) {
    case Lang::C:
        return "C";
    case Lang::Cpp:
        return "Cpp";
    case Lang::Java:
        return "Java";
    case Lang::CSharp:
        return "CSharp";
    }
    return "";
}

inline Ref<Tokenizer> tokenizerFor(Lang lang)
{
    switch (lang) {
    case Lang::C:
        return make<parsing::LineTokenizerC>();
    case Lang::Cpp:
        return make<parsing::LineTokenizerCpp>();
    case Lang::Java:
        return make<parsing::LineTokenizerJava>();
    case Lang::CSharp:
        return make<parsing::LineTokenizerCSharp>();
    }
    return nullptr;
}

inline Ref<TokenizeObject> tokenize(std::string_view text, Lang lang)
{
    auto doc = make<TokenizeObject>();
    // Copied as bytes to bytes, one block: these tests are built unoptimised, where a copy from
    // chars goes a byte at a time through the library's templates (seconds over a corpus).
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    auto in = make<MemoryInputStream>(std::vector<std::uint8_t>(bytes, bytes + text.size()));
    if (doc->tokenizeFile(in.get(), tokenizerFor(lang).get()) < 0)
        return nullptr;
    return doc;
}

// A C-family parser whose filter is chosen by the test.
class FilterProbe : public Extends<FilterProbe, ParserC> {
public:
    static constexpr const char* s_className = "FilterProbe";
    explicit FilterProbe(TokenFilter filter = TokenFilter::Grouping) : m_filter(filter) {}
    FilterProbe(FilterProbe* parent, TokenFilter filter) : Extends(parent), m_filter(filter) {}
    FilterProbe(FilterProbe* parent, TokenArray* tokens, TokenFilter filter)
        : Extends(parent, tokens), m_filter(filter)
    {}

    Token filterToken(Token token) override { return groupTokens(token, m_filter); }
    // Comments the readers take out go into the container, in the order met.
    bool handleObject(Object* object) override
    {
        if (codemodel::ObjectBlock* container = getCurrentContainer())
            container->addChild(object);
        return false;
    }

private:
    TokenFilter m_filter;
};

// A probe reading the document, with a block to take its comments.
inline Ref<FilterProbe> probe(TokenizeObject* doc, TokenFilter filter = TokenFilter::Grouping)
{
    auto parser = make<FilterProbe>(filter);
    parser->setInput(doc);
    auto block = make<codemodel::ObjectBlock>();
    block->setDictionary(doc->getDictionary());
    parser->pushContainer(block.get());
    return parser;
}

// Every token the parser hands out, up to the end of its input.
inline std::vector<Token> readAll(parsing::BufferedTextParser& parser)
{
    std::vector<Token> out;
    for (Token t = parser.nextToken(); !t.isEmpty(); t = parser.nextToken())
        out.push_back(t);
    return out;
}

// A token as text; a group as its kind and its tokens in brackets.
inline std::string show(Token t, const TokenDictionary& d)
{
    if (!t.isGroup())
        return std::string(d.getText(t));
    std::string s = std::to_string(d.getGroupType(t)) + "[";
    bool first = true;
    for (const Token inner : d.getGroupTokens(t)) {
        if (!first)
            s += ' ';
        first = false;
        s += show(inner, d);
    }
    return s + "]";
}

inline std::string show(const std::vector<Token>& tokens, const TokenDictionary& d)
{
    std::string s;
    for (const Token t : tokens) {
        if (!s.empty())
            s += ' ';
        s += show(t, d);
    }
    return s;
}

// A token as the brackets it is made of: the empty parentheses and brackets, which the
// tokenizer reads as one operator when nothing stands between them and the grouping makes of
// "( )", count as their two brackets.
inline void appendSplit(Token t, std::vector<Token>& out)
{
    if (t.isOperator(parsing::kOpCall)) {
        out.push_back(Token(parsing::kOpOpenParen, Token::kOperator));
        out.push_back(Token(parsing::kOpCloseParen, Token::kOperator));
    } else if (t.isOperator(parsing::kOpBrackets)) {
        out.push_back(Token(parsing::kOpOpenBracket, Token::kOperator));
        out.push_back(Token(parsing::kOpCloseBracket, Token::kOperator));
    } else {
        out.push_back(t);
    }
}

// The tokens a token stands for: a parenthesis or bracket group with the brackets it leaves
// out, any other group as its tokens, each written back the same way.
inline void expand(Token t, const TokenDictionary& d, std::vector<Token>& out)
{
    if (!t.isGroup()) {
        appendSplit(t, out);
        return;
    }
    const int kind = d.getGroupType(t);
    if (kind == kGroupParentheses)
        out.push_back(Token(parsing::kOpOpenParen, Token::kOperator));
    if (kind == kGroupBrackets)
        out.push_back(Token(parsing::kOpOpenBracket, Token::kOperator));
    for (const Token inner : d.getGroupTokens(t))
        expand(inner, d, out);
    // Parentheses closed inside the branches of an "#if" keep each ")" there, and none after.
    if (kind == kGroupParentheses && !codemodel::closesInBranches(&d, d.getGroupTokens(t)))
        out.push_back(Token(parsing::kOpCloseParen, Token::kOperator));
    if (kind == kGroupBrackets)
        out.push_back(Token(parsing::kOpCloseBracket, Token::kOperator));
}

// The tokens a reading parser must hand out, groups written back: everything but white space,
// line ends, continuations, comments and line comments.
inline std::vector<Token> significantTokens(const TokenArray& all)
{
    std::vector<Token> out;
    bool lineComment = false;
    for (const Token t : all) {
        if (lineComment) {
            lineComment = !t.isNewline();
            continue;
        }
        if (t.isOperator(parsing::kOpLineComment)) {
            lineComment = true;
            continue;
        }
        if (!t.isWhiteSpace() && !t.isNewline() && !t.isLineContinuation() && !t.isComment())
            appendSplit(t, out);
    }
    return out;
}

// Whether the tokens written back from a reading are the source's tokens. A group that the
// input ended inside gives its closer back once more: such closers may follow at the very end,
// no more of them than the source has openers.
inline bool sameTokensWrittenBack(const std::vector<Token>& written, const std::vector<Token>& source,
                                  std::string* why = nullptr)
{
    const auto fail = [&](std::string text) {
        if (why)
            *why = std::move(text);
        return false;
    };
    std::size_t i = 0;
    while (i < written.size() && i < source.size() && written[i] == source[i])
        ++i;
    if (i < source.size())
        return fail("token " + std::to_string(i) + " of " + std::to_string(source.size()) + " differs");
    const auto isOpener = [](Token t) {
        return t.isOperator(parsing::kOpOpenParen) || t.isOperator(parsing::kOpOpenBracket);
    };
    const auto isCloser = [](Token t) {
        return t.isOperator(parsing::kOpCloseParen) || t.isOperator(parsing::kOpCloseBracket);
    };
    const auto extra = static_cast<std::ptrdiff_t>(written.size() - i);
    if (!std::all_of(written.begin() + static_cast<std::ptrdiff_t>(i), written.end(), isCloser) ||
        extra > std::count_if(source.begin(), source.end(), isOpener))
        return fail(std::to_string(extra) + " tokens written back beyond the source");
    return true;
}

// All the tokens the groups of a dictionary hold: what the grouping stored beside the source.
inline std::size_t groupedTokenCount(const TokenDictionary& d)
{
    std::size_t count = 0;
    for (int i = 0; i < d.getGroupCount(); ++i)
        count += d.getGroupTokens(Token::groupHandle(i)).size();
    return count;
}

// The document parsed by the main parser.
inline Ref<codemodel::ObjectFileBlock> parseFile(TokenizeObject* doc, const char* name = "test")
{
    auto parser = make<ParserMainC>();
    parser->setTokenInput(doc);
    parser->setName(name);
    return ref_cast<codemodel::ObjectFileBlock>(parser->parse());
}

// A parsed tree as text: a statement's run as its grouped tokens in brackets, a statements
// block in braces (a block the input ended inside without its "}"), a comment object as "#"
// and the number of comments it holds.
inline std::string outline(const Object* object, const TokenDictionary& d)
{
    if (const auto* run = asKindOf<codemodel::ObjectTokenArray>(object)) {
        const Token t = run->getTokens();
        if (!t.isGroup() || d.getGroupType(t) != 0)
            return "[" + show(t, d) + "]";
        const auto inside = d.getGroupTokens(t);
        return "[" + show(std::vector<Token>(inside.begin(), inside.end()), d) + "]";
    }
    if (const auto* comment = asKindOf<codemodel::ObjectComment>(object))
        return "#" + std::to_string(comment->getCommentCount());
    const auto* block = asKindOf<codemodel::ObjectBlock>(object);
    if (!block)
        return "<" + object->getClass()->getClassName().str() + " " + object->toString().str() + ">";
    std::string s;
    for (int i = 0; i < block->getChildCount(); ++i)
        if (!asKindOf<codemodel::ObjectPoolC>(block->getChild(i))) // the file's index, no statement
            s += (s.empty() ? "" : " ") + outline(block->getChild(i), d);
    // Methods and classes by their text, then their bodies as blocks.
    const bool declaration = asKindOf<codemodel::MethodC>(object) || asKindOf<codemodel::ClassC>(object);
    if (!asKindOf<codemodel::StatementsBlockC>(object) && !declaration)
        return s;
    const std::string head =
        declaration ? "<" + object->getClass()->getClassName().str() + " " + object->toString().str() + "> "
                    : "";
    const bool closed = block->getState() != codemodel::ObjectBlock::kStateNotClosed;
    if (s.empty())
        return head + (closed ? "{}" : "{");
    return head + "{ " + s + (closed ? " }" : "");
}

// The significant tokens a parsed tree holds, in order, groups written back with their
// brackets and statements blocks with their braces (the "}" only when it was read).
inline void appendTreeTokens(const Object* object, const TokenDictionary& d, std::vector<Token>& out)
{
    if (const auto* run = asKindOf<codemodel::ObjectTokenArray>(object)) {
        const Token t = run->getTokens();
        if (t.isGroup() && d.getGroupType(t) == 0) {
            for (const Token inner : d.getGroupTokens(t))
                expand(inner, d, out);
        } else {
            expand(t, d, out);
        }
        return;
    }
    if (asKindOf<codemodel::BlockEndC>(object)) { // a "}" that closed nothing
        out.push_back(Token(parsing::kOpCloseBrace, Token::kOperator));
        return;
    }
    const auto* block = asKindOf<codemodel::ObjectBlock>(object);
    if (!block)
        return;
    const bool braces = asKindOf<codemodel::StatementsBlockC>(object) != nullptr;
    if (braces)
        out.push_back(Token(parsing::kOpOpenBrace, Token::kOperator));
    for (int i = 0; i < block->getChildCount(); ++i)
        appendTreeTokens(block->getChild(i), d, out);
    if (braces && block->getState() != codemodel::ObjectBlock::kStateNotClosed)
        out.push_back(Token(parsing::kOpCloseBrace, Token::kOperator));
}

// Whether the tree holds token runs, comments, stray "}" and statements blocks alone (no
// statement or block head read by rules).
inline bool holdsRunsOnly(const Object* object)
{
    if (asKindOf<codemodel::ObjectTokenArray>(object) || asKindOf<codemodel::ObjectComment>(object) ||
        asKindOf<codemodel::ObjectPoolC>(object) || asKindOf<codemodel::BlockEndC>(object))
        return true;
    const auto* block = asKindOf<codemodel::ObjectBlock>(object);
    if (!block ||
        !(asKindOf<codemodel::StatementsBlockC>(block) || asKindOf<codemodel::ObjectFileBlock>(block)))
        return false;
    for (int i = 0; i < block->getChildCount(); ++i)
        if (!holdsRunsOnly(block->getChild(i)))
            return false;
    return true;
}

inline std::vector<Token> treeTokens(const Object* tree, const TokenDictionary& d)
{
    std::vector<Token> out;
    appendTreeTokens(tree, d, out);
    return out;
}

} // namespace olv::cparser::testing
