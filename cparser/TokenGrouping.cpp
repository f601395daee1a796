#include "cparser/TokenGrouping.h"

#include "parsing/CodeKeywordTables.h"

#include <algorithm>
#include <span>

namespace olv::cparser {

using namespace parsing;

namespace {

// Tokens the raw look-ahead passes over, as the skipping reader does.
bool isGap(Token t)
{
    return t.isWhiteSpace() || t.isNewline() || t.isLineContinuation() || t.isComment();
}

// Statement and block ends never stand inside a template's arguments or an operator's name.
bool endsStatement(Token t)
{
    return t.isOperator(kOpSemicolon) || t.isOperator(kOpOpenBrace) || t.isOperator(kOpCloseBrace);
}

// How many template levels a closing token ends: ">" one, ">>" two, ">>>" three.
int closedLevels(Token t)
{
    if (t.isOperator(kOpGreater))
        return 1;
    if (t.isOperator(kOpShiftRight))
        return 2;
    return t.isOperator(kOpUnsignedShiftRight) ? 3 : 0;
}

// Where an operator method's name ends: its parameter list, or (when it has none, as in
// `using Base::operator=;` or `&X::operator()`) the end of the statement or argument.
bool endsOperatorName(Token t, Token last)
{
    return t.isOperator(kOpOpenParen) || t.isOperator(kOpCall) || endsStatement(t) ||
           t.isOperator(kOpCloseParen) || t.isOperator(kOpComma) || t.isOperator(kOpAssign) ||
           (t.isOperator(kOpCloseBracket) && !last.isOperator(kOpOpenBracket));
}

// The raw look-ahead of the template test: significant tokens after the reader's position,
// passing white space, line ends, comments and line comments, at most `limit` raw tokens. It
// reads the reader's array in place: a long run of "a < b" looks at each token dozens of times.
class RawLookAhead {
public:
    RawLookAhead(const TokenParser* reader, int limit)
    {
        const TokenArray* tokens = reader ? reader->getTokens() : nullptr;
        if (!tokens)
            return;
        const std::span<const Token> all = tokens->tokens();
        const std::size_t from =
            std::min(static_cast<std::size_t>(std::max(reader->getReadIndex(), 0)), all.size());
        m_ahead =
            all.subspan(from, std::min(all.size() - from, static_cast<std::size_t>(std::max(limit, 0))));
    }

    // The next significant token, or the empty token at the end or past the limit.
    Token next()
    {
        while (m_at < m_ahead.size()) {
            const Token t = m_ahead[m_at++];
            if (t.isEmpty())
                return t;
            if (m_lineComment) {
                m_lineComment = !t.isNewline();
                continue;
            }
            if (t.isOperator(kOpLineComment)) {
                m_lineComment = true;
                continue;
            }
            if (!isGap(t))
                return t;
        }
        return Token();
    }
    // The one after, without moving.
    Token peek() const
    {
        RawLookAhead copy = *this;
        return copy.next();
    }

private:
    std::span<const Token> m_ahead;
    std::size_t m_at = 0;
    bool m_lineComment = false;
};

// After a "<": the token after the ">" that closes its arguments; none when none does.
Token afterArguments(RawLookAhead& ahead)
{
    int depth = 1;
    int parentheses = 0;
    for (Token t = ahead.next(); !t.isEmpty() && !endsStatement(t); t = ahead.next()) {
        if (t.isOperator(kOpOpenParen)) {
            ++parentheses;
        } else if (t.isOperator(kOpCloseParen)) {
            if (--parentheses < 0)
                return Token();
        } else if (parentheses == 0 && t.isOperator(kOpLess)) {
            ++depth;
        } else if (parentheses == 0 && closedLevels(t) > 0) {
            depth -= closedLevels(t);
            if (depth < 0)
                return Token();
            if (depth == 0) {
                const Token after = ahead.next();
                return after.isEmpty() ? Token(kOpSemicolon, Token::kOperator) : after;
            }
        }
    }
    return Token();
}

// A call, a scope or a brace list after the arguments: "get<I + 1>(t)"; "a < b > c" compares.
bool isCallAfterArguments(Token after)
{
    return after.isOperator(kOpOpenParen) || after.isOperator(kOpCall) || after.isOperator(kOpScope) ||
           after.isOperator(kOpOpenBrace);
}

} // namespace

namespace {

// The tokens of a group being read, in one buffer per thread that nested groups continue after
// their enclosing group's and give back when they are made: reading a group allocates nothing.
class GroupTokens {
public:
    GroupTokens() : m_all(buffer()), m_base(m_all.size()) {}
    ~GroupTokens() { m_all.resize(m_base); }
    GroupTokens(const GroupTokens&) = delete;
    GroupTokens& operator=(const GroupTokens&) = delete;

    // Where the group's tokens are appended; only appended to while the group is being read.
    std::vector<Token>& appendTo() { return m_all; }
    std::span<const Token> tokens() const { return std::span<const Token>(m_all).subspan(m_base); }
    bool empty() const { return m_all.size() == m_base; }

private:
    static std::vector<Token>& buffer()
    {
        thread_local std::vector<Token> all;
        return all;
    }
    std::vector<Token>& m_all;
    std::size_t m_base;
};

} // namespace

// One level of nesting of the recursive readers, counted with the parser's open containers.
class TokenGrouping::Level {
public:
    explicit Level(TokenGrouping& grouping) : m_grouping(grouping)
    {
        const int open = grouping.m_parser.getOpenContainerCount() + grouping.m_depth + 1;
        if (open > TextParser::kMaxOpenContainers) {
            const TokenParser* reader = grouping.m_parser.getTokenReader();
            throw Exception(String::format("more than %d containers and groups nested, at line %d",
                                           TextParser::kMaxOpenContainers,
                                           (reader ? reader->getLineCount() : 0) + 1));
        }
        ++grouping.m_depth;
    }
    ~Level() { --m_grouping.m_depth; }
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

private:
    TokenGrouping& m_grouping;
};

TokenGrouping::TokenGrouping(BufferedTextParser& parser, SourceLanguage language, int* chainsEnded)
    : m_parser(parser), m_dictionary(*parser.getDictionary()), m_language(language),
      m_chainsEnded(chainsEnded)
{}

Token TokenGrouping::filter(Token token, TokenFilter filter)
{
    if (filter == TokenFilter::Expression) {
        if (!isC())
            return token;
        if (token.isKeyword(kKwOperator))
            return readOperatorName(token);
        // "std::forward<T>(v)", "get<0>(t)": a template's name and its arguments are one word,
        // not comparisons.
        if (token.isIdentifier() && isTemplateNameAhead())
            return readName(token);
        return token.isKeyword(kKwTemplate) ? readTemplate(token) : token;
    }
    if (token.isIdentifier()) {
        if (filter != TokenFilter::Type)
            return readName(token);
        // A template name with its arguments is one word of a type ("typename A<T>::type"); a
        // plain identifier stays alone.
        const Token after = isC() ? RawLookAhead(m_parser.getTokenReader(), 64).next() : Token();
        return after.isOperator(kOpLess) ? readName(token) : token;
    }
    if (isSelfKeyword(token) || isPrimitiveTypeKeyword(token) || token.isOperator(kOpScope) ||
        groupKindOf(token, m_dictionary) == kGroupPasted)
        return readName(token);
    if (token.isKeyword(kKwOperator))
        return readOperatorName(token);
    if (token.isKeyword(kKwTemplate))
        return readTemplate(token);
    if (token.isOperator(kOpOpenParen))
        return readParentheses();
    if (token.isOperator(kOpOpenBracket))
        return readBrackets();
    if (token.isOperator(kOpComplement) && isC() && !followsOperand())
        return readDestructorName(token);
    // A Java or C# type-parameter list on its own, as before a generic method's return type.
    if (token.isOperator(kOpLess) && !isC() && isTemplateAhead()) {
        putBack();
        return readTemplate(Token());
    }
    return token;
}

bool TokenGrouping::isName(Token token) const
{
    if (token.isIdentifier())
        return true;
    const int kind = groupKindOf(token, m_dictionary);
    return kind == kGroupPasted || kind == kGroupTemplate || kind == kGroupDottedName ||
           kind == kGroupCompoundName;
}

bool TokenGrouping::startsDirectiveLine(Token token) const
{
    const SkipWhiteSpaceTokenParser* skipper = m_parser.getSkippingReader();
    return isC() && isDirectiveWord(token, m_dictionary) && skipper &&
           (skipper->getGapFlags() & SkipWhiteSpaceTokenParser::kGapNewline) &&
           !(skipper->getGapFlags() & SkipWhiteSpaceTokenParser::kGapContinuation);
}

std::string_view TokenGrouping::directiveWord(Token line) const
{
    const std::span<const Token> tokens = m_dictionary.getGroupTokens(line);
    if (tokens.empty())
        return {};
    std::string_view word = m_dictionary.getText(tokens.front());
    if (word == "#")
        return tokens.size() > 1 ? m_dictionary.getText(tokens[1]) : std::string_view();
    return word.substr(1);
}

Token TokenGrouping::readDirectiveLine(Token first)
{
    std::vector<Token> tokens{first};
    SkipWhiteSpaceTokenParser* skipper = m_parser.getSkippingReader();
    while (skipper && !skipper->isAtLineEnd() && tokens.size() < kTemplateLookAhead) {
        const Token t = next();
        // "#else // A": the comment read, the token after it stands on the next line.
        if (!t.isEmpty() && (skipper->getGapFlags() & SkipWhiteSpaceTokenParser::kGapNewline) &&
            !(skipper->getGapFlags() & SkipWhiteSpaceTokenParser::kGapContinuation)) {
            putBack();
            break;
        }
        tokens.push_back(t);
    }
    return m_dictionary.addTokenGroup(tokens, kGroupDirective);
}

Token TokenGrouping::makeGroup(const std::vector<Token>& tokens, int kind)
{
    if (tokens.size() <= 1)
        return tokens.empty() ? Token() : tokens.front();
    return m_dictionary.addTokenGroup(tokens, kind);
}

Token TokenGrouping::finishName(std::vector<Token>& tokens, bool objectRelative, bool dotted)
{
    return makeGroup(tokens, objectRelative ? kGroupObjectName
                             : dotted       ? kGroupDottedName
                                            : kGroupCompoundName);
}

Token TokenGrouping::readName(Token first)
{
    Level level(*this);
    return isC() ? readCppName(first) : readJavaName(first);
}

Token TokenGrouping::readCppName(Token first)
{
    // "using ::size_t;": the word begins a declaration of the name after it, no part of it.
    if (first.isIdentifier() && m_dictionary.getText(first) == "using" && !isPlainC(&m_dictionary))
        return first;
    bool expectName = first.isOperator(kOpScope);
    if (!expectName) {
        // Most names stand alone: what follows is looked at before anything is collected.
        const Token after = next();
        if (after.isEmpty())
            return first;
        putBack();
        if (!after.isOperator(kOpArrow) && !after.isOperator(kOpArrowStar) && !after.isOperator(kOpDotStar) &&
            !after.isOperator(kOpDot) && !after.isOperator(kOpScope) && !after.isOperator(kOpBrackets) &&
            !after.isOperator(kOpOpenBracket) && !after.isOperator(kOpLess))
            return first;
    }
    std::vector<Token> tokens{first};
    bool objectRelative = isSelfKeyword(first);
    // After "public" or "virtual" only a base class's name stands, never a comparison; after
    // C++'s ":" a base's or a member initialiser's, where a comparison would need a ">" closing.
    const BufferedTokenParser* buffer = m_parser.getTokenBuffer();
    const Token previous = buffer ? buffer->previousToken() : Token();
    // After "typename" only a type's name stands: "typename enable_if_c<A && B == 3, R>::type".
    const bool baseName = isAccessKeyword(previous) || previous.isKeyword(kKwVirtual) ||
                          (previous.isOperator(kOpColon) && isC() && !isPlainC(&m_dictionary)) ||
                          (previous.isIdentifier() && isC() && m_dictionary.getText(previous) == "typename");
    for (Token u = next(); !u.isEmpty(); u = next()) {
        if (expectName) {
            expectName = false;
            if (isName(u) || u.isOperator(kOpCall)) {
                tokens.push_back(u);
            } else if (u.isOperator(kOpOpenParen)) {
                tokens.push_back(readParentheses());
            } else if (u.isKeyword(kKwTemplate)) {
                // A dependent template name: T::template rebind<U>.
                tokens.push_back(readTemplate(u));
            } else if (u.isKeyword(kKwNew) || u.isKeyword(kKwDelete)) {
                tokens.push_back(u);
                break;
            } else if (u.isKeyword(kKwOperator)) {
                tokens.push_back(readOperatorName(u));
                break;
            } else if (u.isOperator(kOpComplement)) {
                tokens.push_back(readDestructorName(u));
                break;
            } else {
                putBack();
                break;
            }
            continue;
        }
        if (u.isOperator(kOpArrow) || u.isOperator(kOpArrowStar) || u.isOperator(kOpDotStar) ||
            u.isOperator(kOpDot)) {
            tokens.push_back(u);
            objectRelative = true;
            expectName = true;
        } else if (u.isOperator(kOpScope)) {
            tokens.push_back(u);
            expectName = true;
        } else if (u.isOperator(kOpBrackets)) {
            tokens.push_back(u);
        } else if (u.isOperator(kOpOpenBracket)) {
            tokens.push_back(readBrackets());
        } else if (u.isOperator(kOpLess)) {
            putBack();
            if (!takeTemplate(tokens, baseName))
                break;
        } else {
            putBack();
            break;
        }
    }
    return finishName(tokens, objectRelative, false);
}

Token TokenGrouping::readJavaName(Token first)
{
    // Most names stand alone: what follows is looked at before anything is collected.
    const Token after = next();
    if (after.isEmpty())
        return first;
    putBack();
    if (!after.isOperator(kOpDot) && !(after.isOperator(kOpScope) && m_language == SourceLanguage::CSharp) &&
        !after.isOperator(kOpBrackets) && !after.isOperator(kOpDotStar) &&
        !after.isOperator(kOpOpenBracket) && !after.isOperator(kOpLess))
        return first;
    std::vector<Token> tokens{first};
    bool objectRelative = isSelfKeyword(first);
    bool dotted = false;
    bool expectName = false;
    for (Token u = next(); !u.isEmpty(); u = next()) {
        if (!expectName) {
            if (u.isOperator(kOpDot) ||
                (u.isOperator(kOpScope) && m_language == SourceLanguage::CSharp && tokens.size() == 1)) {
                // C#'s "global::System.IntPtr" qualifies as a dot does.
                tokens.push_back(u);
                dotted = true;
                expectName = true;
            } else if (u.isOperator(kOpBrackets) || u.isOperator(kOpDotStar)) {
                tokens.push_back(u);
            } else if (u.isOperator(kOpOpenBracket)) {
                tokens.push_back(readBrackets());
            } else if (u.isOperator(kOpLess)) {
                putBack();
                if (!takeTemplate(tokens))
                    break;
            } else {
                putBack();
                break;
            }
            continue;
        }
        if (isName(u) || u.isOperator(kOpCall)) {
            tokens.push_back(u);
        } else if (u.isOperator(kOpOpenParen)) {
            tokens.push_back(readParentheses());
        } else if (isSelfKeyword(u) || u.isKeyword(kKwClass)) {
            tokens.push_back(u);
            objectRelative = true;
        } else {
            putBack();
            break;
        }
        expectName = false;
    }
    return finishName(tokens, objectRelative, dotted);
}

bool TokenGrouping::takeTemplate(std::vector<Token>& tokens, bool baseName)
{
    // A qualified name ("std::enable_if_t") before "<" names a template: its arguments may be
    // expressions with "&&", "||" and "!", which elsewhere tell a comparison apart.
    // So does a named cast: "static_cast<T &&>(v)".
    const auto isCast = [this](Token name) {
        const std::string_view text = name.isIdentifier() ? m_dictionary.getText(name) : std::string_view();
        return text == "static_cast" || text == "const_cast" || text == "reinterpret_cast" ||
               text == "dynamic_cast";
    };
    // "get<I + 1>(t)": the arguments close before a call's parentheses, a scope or a brace list.
    RawLookAhead call(m_parser.getTokenReader(), kTemplateLookAhead);
    const Token after = afterArguments(call);
    m_templateCall = isC() && !isPlainC(&m_dictionary) && isCallAfterArguments(after);
    // "arg_t<n == 0 ? 1 : n>{}": no comparison's ">" is followed by a brace list.
    const bool braceList = m_templateCall && after.isOperator(kOpOpenBrace);
    const bool ahead =
        isTemplateAhead(isC() && (tokens.size() > 1 || isCast(tokens.back()) || baseName || braceList));
    m_templateCall = false;
    if (!ahead)
        return false;
    const Token last = tokens.back();
    tokens.pop_back();
    tokens.push_back(readTemplate(last));
    return true;
}

Token TokenGrouping::readOperatorName(Token operatorKeyword)
{
    std::vector<Token> tokens{operatorKeyword};
    const Token first = next();
    if (first.isEmpty())
        return operatorKeyword;
    tokens.push_back(first);
    // "operator ( )" written apart: its ")" belongs to the name.
    if (first.isOperator(kOpOpenParen)) {
        const Token close = next();
        if (close.isOperator(kOpCloseParen))
            tokens.push_back(close);
        else if (!close.isEmpty())
            putBack();
    }
    for (Token t = next(); !t.isEmpty(); t = next()) {
        if (endsOperatorName(t, tokens.back())) {
            putBack();
            break;
        }
        tokens.push_back(t);
    }
    return makeGroup(tokens, kGroupCompoundName);
}

bool TokenGrouping::followsOperand() const
{
    // After an operator or "return" a "~" complements what follows ("m = ~W(0) << n"); at a
    // declaration's start it names a destructor ("~A();").
    const BufferedTokenParser* buffer = m_parser.getTokenBuffer();
    const Token previous = buffer ? buffer->previousToken() : Token();
    if (previous.isOperator())
        return !(previous.isOperator(kOpSemicolon) || previous.isOperator(kOpOpenBrace) ||
                 previous.isOperator(kOpCloseBrace) || previous.isOperator(kOpColon) ||
                 previous.isOperator(kOpScope));
    return previous.isKeyword(kKwReturn) || previous.isKeyword(kKwThrow) || previous.isKeyword(kKwCase);
}

Token TokenGrouping::readDestructorName(Token tilde)
{
    const Token name = next();
    if (name.isIdentifier() || groupKindOf(name, m_dictionary) == kGroupPasted ||
        groupKindOf(name, m_dictionary) == kGroupTemplate ||
        groupKindOf(name, m_dictionary) == kGroupCompoundName)
        return m_dictionary.addTokenGroup(std::vector<Token>{tilde, name}, kGroupCompoundName);
    if (!name.isEmpty())
        putBack();
    return tilde;
}

Token TokenGrouping::nameInside(Token token)
{
    return token.isIdentifier() || token.isOperator(kOpScope) ? readName(token) : token;
}

std::string_view TokenGrouping::takeDirectiveLine(Token first, std::vector<Token>& tokens, int& open)
{
    const Token line = readDirectiveLine(first);
    const std::string_view word = directiveWord(line);
    if (word.starts_with("if"))
        ++open;
    else if (word == "endif" && open > 0)
        --open;
    tokens.push_back(line);
    return word;
}

Token TokenGrouping::readParentheses()
{
    Level level(*this);
    GroupTokens group;
    std::vector<Token>& tokens = group.appendTo();
    // C and C++: preprocessor lines inside are groups of their own. Where an "#if" read here
    // holds the ")" ("f(int a,\n#if X\n long b)\n#else\n int b)\n#endif"), each branch keeps
    // its ")" among the tokens and the group ends with the "#endif".
    int open = 0; // "#if" lines read here whose "#endif" is still to come
    bool closedInBranch = false;
    Token t = next();
    for (; !t.isEmpty(); t = next()) {
        if (startsDirectiveLine(t)) {
            const std::string_view word = takeDirectiveLine(t, tokens, open);
            if (closedInBranch && open == 0)
                break;
            if (open == 0 && (word == "else" || word.starts_with("elif")))
                readOtherBranches(tokens);
            continue;
        }
        if (t.isOperator(kOpCloseParen)) {
            if (open == 0)
                break;
            closedInBranch = true;
            tokens.push_back(t);
            continue;
        }
        tokens.push_back(t.isOperator(kOpOpenParen) ? readParentheses() : nameInside(t));
    }
    if (group.empty())
        // "( )" is the call operator; a "(" that the input ends after stays as it was.
        return t.isEmpty() ? Token::operatorToken(kOpOpenParen) : Token::operatorToken(kOpCall);
    return m_dictionary.addTokenGroup(group.tokens(), kGroupParentheses);
}

// "#if A\n g(h(x,\n#else\n g(h(y,\n#endif\n 4));": the parentheses opened in the first
// branch are those the code after the "#endif" closes, as a compiler taking that branch reads
// them. The other branches' tokens stay where they stand, none of their brackets counted.
void TokenGrouping::readOtherBranches(std::vector<Token>& tokens)
{
    int open = 0;
    for (int read = 0; read < kTemplateLookAhead; ++read) {
        const Token t = next();
        if (t.isEmpty())
            return;
        if (!startsDirectiveLine(t)) {
            tokens.push_back(t);
            continue;
        }
        const Token line = readDirectiveLine(t);
        const std::string_view word = directiveWord(line);
        tokens.push_back(line);
        if (word.starts_with("if"))
            ++open;
        else if (word == "endif" && open-- == 0) {
            if (m_chainsEnded)
                ++*m_chainsEnded;
            return;
        }
    }
}

Token TokenGrouping::readBrackets()
{
    Level level(*this);
    GroupTokens group;
    std::vector<Token>& tokens = group.appendTo();
    Token t = next();
    // A nested "[" (as in [[nodiscard]]) is a bracket group of its own, so that no bracket is lost.
    for (; !t.isEmpty() && !t.isOperator(kOpCloseBracket); t = next())
        tokens.push_back(t.isOperator(kOpOpenBracket) ? readBrackets() : nameInside(t));
    if (group.empty() && t.isEmpty())
        return Token::operatorToken(kOpOpenBracket);
    return m_dictionary.addTokenGroup(group.tokens(), kGroupBrackets);
}

void TokenGrouping::appendBracketed(std::vector<Token>& tokens, Token t, int depth) const
{
    // A group of parentheses or brackets an earlier reading made ("static_cast<T>(rl)" read
    // again) holds its tokens without them; among a template's arguments they stay written.
    const int kind = groupKindOf(t, m_dictionary);
    if ((kind != kGroupParentheses && kind != kGroupBrackets) || depth >= kTemplateDepth) {
        tokens.push_back(t);
        return;
    }
    const bool parentheses = kind == kGroupParentheses;
    tokens.push_back(Token::operatorToken(parentheses ? kOpOpenParen : kOpOpenBracket));
    for (const Token inner : m_dictionary.getGroupTokens(t))
        appendBracketed(tokens, inner, depth + 1);
    tokens.push_back(Token::operatorToken(parentheses ? kOpCloseParen : kOpCloseBracket));
}

Token TokenGrouping::readTemplate(Token first)
{
    Level level(*this);
    std::vector<Token> tokens;
    if (!first.isEmpty())
        tokens.push_back(first);
    Token t = next();
    if (first.isKeyword(kKwTemplate)) {
        // x.template get<0>(): the name between the keyword and its arguments.
        if (t.isIdentifier() &&
            RawLookAhead(m_parser.getTokenReader(), kTemplateLookAhead).next().isOperator(kOpLess)) {
            tokens.push_back(t);
            t = next();
        }
        // Without arguments (an explicit instantiation) the keyword stands alone.
        if (!t.isOperator(kOpLess)) {
            if (!t.isEmpty())
                putBack();
            return makeGroup(tokens, kGroupTemplate);
        }
    }
    if (t.isEmpty())
        return makeGroup(tokens, kGroupTemplate);
    tokens.push_back(t);
    int depth = 1;
    int parentheses = 0;
    // "template <class T\n#if X\n, class U>\n#else\n>\n#endif": where the arguments close
    // inside a branch, each branch closes them and the group ends with the "#endif".
    int open = 0; // "#if" lines read here whose "#endif" is still to come
    bool closedInBranch = false;
    while (depth > 0 || (closedInBranch && open > 0)) {
        t = next();
        if (t.isEmpty())
            break;
        if (endsStatement(t)) {
            putBack();
            break;
        }
        if (startsDirectiveLine(t)) {
            // "template <class T\n#if X\n, class U\n#endif\n>": the line stays whole.
            const std::string_view word = takeDirectiveLine(t, tokens, open);
            if (closedInBranch && open == 1 && (word == "else" || word.starts_with("elif"))) {
                depth = 1;
                parentheses = 0;
            }
            continue;
        }
        if (depth <= 0) {
            tokens.push_back(t); // after the branch's close, up to its "#else" or "#endif"
            continue;
        }
        appendBracketed(tokens, t, 0);
        if (t.isOperator(kOpOpenParen))
            ++parentheses;
        else if (t.isOperator(kOpCloseParen) && parentheses > 0)
            --parentheses;
        else if (parentheses == 0 && t.isOperator(kOpLess))
            ++depth;
        else if (parentheses == 0)
            depth -= closedLevels(t);
        closedInBranch = closedInBranch || (depth <= 0 && open > 0);
    }
    return makeGroup(tokens, kGroupTemplate);
}

bool TokenGrouping::isTemplateNameAhead() const
{
    RawLookAhead ahead(m_parser.getTokenReader(), kTemplateLookAhead);
    Token t = ahead.next();
    for (int parts = 0; t.isOperator(kOpScope) && parts < kTemplateDepth; ++parts) {
        if (!ahead.next().isIdentifier())
            return false;
        t = ahead.next();
    }
    if (!t.isOperator(kOpLess))
        return false;
    // No comparison's ">" stands before ")", ",", ";" or "...": "sizeof(V<T, 0>)" names a type.
    const Token after = afterArguments(ahead);
    return isCallAfterArguments(after) || after.isOperator(kOpCloseParen) || after.isOperator(kOpComma) ||
           after.isOperator(kOpSemicolon) || after.isOperator(kOpCloseBracket) ||
           after.isOperator(kOpEllipsis);
}

bool TokenGrouping::isTemplateAhead(bool expressions) const
{
    RawLookAhead ahead(m_parser.getTokenReader(), kTemplateLookAhead);
    int depth = 1;
    int parentheses = 0;
    bool seenExtends = false;
    Token previous = Token::operatorToken(kOpLess);
    for (Token t = ahead.next(); !t.isEmpty(); previous = t, t = ahead.next()) {
        if (t.isGroup()) {
            // Groups come only from arrays a parser rebuilt; parentheses only in C++.
            if (groupKindOf(t, m_dictionary) == kGroupParentheses && !isC())
                return false;
            continue;
        }
        if (t.isKeyword() && parentheses == 0) {
            if (isPrimitiveTypeKeyword(t) || isStorageModifierKeyword(t) || isTypeDeclarationKeyword(t) ||
                t.isKeyword(kKwTrue) || t.isKeyword(kKwFalse) || t.isKeyword(kKwNull))
                continue;
            if (isC() && t.isKeyword(kKwSizeof))
                continue;
            // "A<B::template apply<T>::type>": a dependent template's name, no declaration.
            if (isC() && t.isKeyword(kKwTemplate) &&
                (previous.isOperator(kOpScope) || previous.isOperator(kOpDot) ||
                 previous.isOperator(kOpArrow)))
                continue;
            if (!isC() && (t.isKeyword(kKwExtends) || t.isKeyword(kKwSuper))) {
                seenExtends = true;
                continue;
            }
            return false;
        }
        if (!t.isOperator())
            continue; // names, numbers, strings, stray characters such as "@"
        if (parentheses > 0) {
            // Inside a C++ argument's parentheses anything but a statement end may stand.
            if (endsStatement(t))
                return false;
            if (t.isOperator(kOpOpenParen))
                ++parentheses;
            else if (t.isOperator(kOpCloseParen))
                --parentheses;
            continue;
        }
        if (const int closed = closedLevels(t)) {
            depth -= closed;
            if (depth <= 0)
                return depth == 0;
            continue;
        }
        switch (t.getId()) {
        case kOpLess:
            if (++depth > kTemplateDepth)
                return false;
            continue;
        case kOpMultiply:
        case kOpBrackets:
        case kOpComma:
        case kOpOpenBracket:
        case kOpCloseBracket:
            continue;
        case kOpAnd:
            if (isC() || seenExtends)
                continue;
            return false;
        case kOpLogicalAnd:
        case kOpLogicalOr:
        case kOpNot:
        case kOpEqual:
        case kOpNotEqual:
        case kOpMinus:
        case kOpPlus:
        case kOpOr:
        case kOpComplement:
        case kOpLessEqual:
        case kOpGreaterEqual:
        case kOpDivide:
        case kOpModulo:
            // Also inside nested arguments: "S<T, enable_if<!A && B>>" and "enable_if_t<sizeof(T) <=
            // 8>" are no comparisons; nor
            // is a "!" that starts an argument ("I<T, !R> &o"), as no comparison's operand does.
            if (isC() && (expressions || depth > 1))
                continue;
            if (m_templateCall && (t.isOperator(kOpPlus) || t.isOperator(kOpMinus) ||
                                   t.isOperator(kOpDivide) || t.isOperator(kOpModulo)))
                continue;
            // Nor a "-" that starts one: "fold_impl< -1, F >".
            if (isC() && (t.isOperator(kOpNot) || t.isOperator(kOpMinus)) &&
                (previous.isOperator(kOpComma) || previous.isOperator(kOpLess)))
                continue;
            // "H<N, (N & (N - 1)) == 0>": a parenthesised operand compared, which a type never is.
            if (isC() && (t.isOperator(kOpEqual) || t.isOperator(kOpNotEqual)) &&
                previous.isOperator(kOpCloseParen))
                continue;
            // "A<T &&>": a reference type's "&&" ends its argument; a logical and never does.
            if (isC() && t.isOperator(kOpLogicalAnd) &&
                (closedLevels(ahead.peek()) > 0 || ahead.peek().isOperator(kOpComma)))
                continue;
            return false;
        case kOpScope:
        case kOpEllipsis:
        case kOpCall:
            if (isC())
                continue;
            return false;
        case kOpOpenParen:
            if (!isC())
                return false;
            ++parentheses;
            continue;
        case kOpDot:
            if (!isC())
                continue;
            return false;
        case kOpColon:
            // "B<T, X::value ? A : B>" where a type's name or a base's stands.
            if (isC() && expressions)
                continue;
            return false;
        case kOpQuestion: {
            if (isC() && expressions)
                continue;
            // A Java wildcard right after "<" or ","; a C# nullable type right before ">", "," or "[".
            if (m_language == SourceLanguage::Java &&
                (previous.isOperator(kOpLess) || previous.isOperator(kOpComma)))
                continue;
            const Token after = ahead.peek();
            if (m_language == SourceLanguage::CSharp &&
                (closedLevels(after) || after.isOperator(kOpComma) || after.isOperator(kOpOpenBracket) ||
                 after.isOperator(kOpBrackets)))
                continue;
            return false;
        }
        default:
            return false;
        }
    }
    return false;
}

std::vector<Token> TokenGrouping::collectBalanced(int openOperator, int closeOperator)
{
    std::vector<Token> tokens;
    int depth = 0;
    for (Token t = next(); !t.isEmpty(); t = next()) {
        if (t.isOperator(closeOperator)) {
            if (depth == 0)
                break;
            --depth;
        } else if (t.isOperator(openOperator)) {
            ++depth;
        }
        tokens.push_back(t);
    }
    return tokens;
}

} // namespace olv::cparser
