#include "codemodel/FormatGuard.h"

#include "codemodel/ParsedDocumentTree.h"

#include "platform/runtime/ClassHelper.h"
#include "platform/runtime/Streams.h"
#include "platform/runtime/Tokenizer.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace olv::codemodel {

namespace {

// One significant token: its text, whether it is an operator or punctuation, and its line.
struct Word {
    std::string text;
    int line = 0;
    bool op = false;
    bool name = false;      // an identifier
    bool directive = false; // on a preprocessor line
    bool kept = false;      // a "(" whose parentheses group something
};

// The end of a preprocessor line: a printer that joins the next line to a directive changes
// the program, so line ends there count.
const std::string kDirectiveEnd = "<end of directive>";

// The significant tokens of lines first..last (all for -1).
std::vector<Word> wordsOf(const TokenizeObject& document, int first, int last)
{
    std::vector<Word> words;
    const TokenDictionary* dictionary = document.getDictionary();
    const TokenArray* tokens = document.getTokens();
    if (!dictionary || !tokens)
        return words;
    int line = 0;
    bool lineStart = true;
    bool directive = false;
    // A line comment reads as "//" and the row's words; the rest of the row is passed over.
    bool lineComment = false;
    // "# undef" and "#undef" are the same directive.
    bool lonelyHash = false;
    const auto inRange = [&] {
        return (first < 0 || line >= first) && (last < 0 || line <= last);
    };
    const auto add = [&](Token token) {
        if (token.isWhiteSpace() || token.isLineContinuation() || token.isComment())
            return;
        if (token.isGroup()) {
            // A line comment's rest of line; any other group is read token by token.
            const std::span<const Token> inner = dictionary->getGroupTokens(token);
            if (inner.empty() || inner.front().isComment())
                return;
        }
        std::string text = dictionary->toString(token).str();
        if (text.empty() || lineComment)
            return;
        if (text == "//") {
            lineComment = true;
            return;
        }
        if (lonelyHash) {
            lonelyHash = false;
            if (!words.empty() && words.back().text == "#" && !token.isOperator()) {
                words.back().text += text;
                return;
            }
        }
        if (lineStart && text[0] == '#') {
            directive = true;
            lonelyHash = text == "#";
        }
        lineStart = false;
        if (!inRange())
            return;
        // "( )" and "()" are the same empty list: the tokenizer reads the latter as one token.
        if (text == ")" && !words.empty() && words.back().text == "(" && !directive) {
            words.back().text = "()";
            return;
        }
        words.push_back(
            {std::move(text), line, token.isOperator() || token.isSymbol(), token.isIdentifier(), directive});
    };
    // A line end joined by a line continuation goes on with the directive.
    bool continued = false;
    for (const Token token : tokens->tokens()) {
        if (token.isNewline() && std::exchange(continued, false)) {
            ++line;
            continue;
        }
        if (!token.isWhiteSpace())
            continued = token.isLineContinuation();
        if (token.isNewline()) {
            if (directive && inRange())
                words.push_back({kDirectiveEnd, line, true});
            directive = false;
            lineComment = false;
            lonelyHash = false;
            lineStart = true;
            ++line;
            continue;
        }
        add(token);
    }
    if (directive && inRange())
        words.push_back({kDirectiveEnd, line, true});
    return words;
}

bool is(const std::vector<Word>& w, std::size_t i, std::string_view text)
{
    return i < w.size() && w[i].text == text;
}

bool isOpener(std::string_view t)
{
    return t == "(" || t == "[" || t == "{";
}

bool isCloser(std::string_view t)
{
    return t == ")" || t == "]" || t == "}";
}

// The index after the bracket that closes the one at `open`; w.size() when it never closes.
std::size_t afterClosing(const std::vector<Word>& w, std::size_t open)
{
    int depth = 0;
    for (std::size_t i = open; i < w.size(); ++i) {
        if (isOpener(w[i].text))
            ++depth;
        else if (isCloser(w[i].text) && --depth == 0)
            return i + 1;
    }
    return w.size();
}

// Binary operators by binding strength (C-family rules); 0 for anything else.
int precedence(std::string_view t)
{
    static const std::unordered_map<std::string_view, int> table = {
        {"*", 13},          {"/", 13},   {"%", 13},  {"+", 12},   {"-", 12}, {"<<", 11},
        {">>", 11},         {">>>", 11}, {"<", 10},  {"<=", 10},  {">", 10}, {">=", 10},
        {"instanceof", 10}, {"==", 9},   {"!=", 9},  {"&", 8},    {"^", 7},  {"|", 6},
        {"&&", 5},          {"||", 4},   {"?", 3},   {":", 3},    {"=", 2},  {"+=", 2},
        {"-=", 2},          {"*=", 2},   {"/=", 2},  {"%=", 2},   {"&=", 2}, {"|=", 2},
        {"^=", 2},          {"<<=", 2},  {">>=", 2}, {">>>=", 2}, {",", 1},  {"->", 1},
    };
    const auto found = table.find(t);
    return found == table.end() ? 0 : found->second;
}

bool rightAssociative(int prec)
{
    return prec == 2 || prec == 3;
}

// Whether the token ends an operand, so that an operator after it is a binary one.
bool endsOperand(const Word& w)
{
    // "()" is one token where a call has no arguments.
    // "[]" ends an array type: "o instanceof T[] && ...".
    if (w.text == ")" || w.text == "]" || w.text == "()" || w.text == "[]")
        return true;
    if (w.op)
        return false;
    static const std::unordered_set<std::string_view> statementWords = {
        "return", "throw", "case", "new", "else", "do", "yield", "assert", "sizeof", "typeof", "delete"};
    return !statementWords.count(w.text);
}

// Whether w[at] ends an operand: as endsOperand says, and a postfix "++" or "--" after one
// ("i++ && c").
bool endsOperandAt(const std::vector<Word>& w, std::size_t at)
{
    if ((w[at].text == "++" || w[at].text == "--") && at > 0)
        return endsOperand(w[at - 1]);
    return endsOperand(w[at]);
}

// The index after the type arguments that open at w[i] ("List<? extends T>", "Map<K, V[]>"),
// whose "<" follows a name; 0 when no balanced list of what type arguments hold is there.
std::size_t afterTypeArguments(const std::vector<Word>& w, std::size_t i, std::size_t to)
{
    if (!is(w, i, "<") || i == 0 || !w[i - 1].name)
        return 0;
    static const std::unordered_set<std::string_view> inside = {".", ",", "?", "&", "[", "]", "@"};
    int depth = 0;
    for (std::size_t at = i; at < to; ++at) {
        const std::string_view t = w[at].text;
        if (t == "<") {
            ++depth;
        } else if (t == ">" || t == ">>" || t == ">>>") {
            depth -= static_cast<int>(t.size());
            if (depth == 0)
                return at + 1;
            if (depth < 0)
                return 0;
        } else if (w[at].op ? !inside.count(t) : !w[at].name && t != "extends" && t != "super") {
            if (!std::isalpha(static_cast<unsigned char>(t.front()))) // primitive types are words too
                return 0;
        }
    }
    return 0;
}

bool isPrimitiveTypeWord(std::string_view t)
{
    static const std::unordered_set<std::string_view> words = {"boolean", "byte", "char",  "short",
                                                               "int",     "long", "float", "double"};
    return words.count(t) != 0;
}

// Whether w[at] closes a cast to a primitive type ("(int)"), after which an operator is unary.
bool closesPrimitiveCast(const std::vector<Word>& w, std::size_t at)
{
    return w[at].text == ")" && at >= 2 && w[at - 2].text == "(" && isPrimitiveTypeWord(w[at - 1].text);
}

// Whether the word belongs to a preprocessor line: operators read across such lines, which
// stand between the words of an expression ("a != b\n#ifdef X\n && a != c\n#endif").
bool onDirective(const Word& w)
{
    return w.directive || w.text == kDirectiveEnd;
}

// The index of the word before `i` off preprocessor lines; w.size() when none.
std::size_t codeBefore(const std::vector<Word>& w, std::size_t i)
{
    while (i > 0 && onDirective(w[i - 1]))
        --i;
    return i == 0 ? w.size() : i - 1;
}

// The index of the word after `i` off preprocessor lines; w.size() when none.
std::size_t codeAfter(const std::vector<Word>& w, std::size_t i)
{
    ++i;
    while (i < w.size() && onDirective(w[i]))
        ++i;
    return i;
}

// The weakest binary operator outside brackets among w[from, to); 100 for none. Type arguments
// hold no operator.
int weakestOperator(const std::vector<Word>& w, std::size_t from, std::size_t to)
{
    int weakest = 100;
    int depth = 0;
    for (std::size_t i = from; i < to; ++i) {
        if (const std::size_t end = afterTypeArguments(w, i, to)) {
            i = end - 1;
            continue;
        }
        if (isOpener(w[i].text))
            ++depth;
        else if (isCloser(w[i].text))
            --depth;
        else if (const std::size_t before = codeBefore(w, i);
                 depth == 0 && before < w.size() && before >= from && precedence(w[i].text) &&
                 !onDirective(w[i]) && endsOperandAt(w, before) && !closesPrimitiveCast(w, before))
            weakest = std::min(weakest, precedence(w[i].text));
    }
    return weakest;
}

// Whether parentheses around w[open+1, close) leave the expression as it was: the operators on
// either side bind less strongly than the weakest one inside, or the inside has none and is
// not followed by something a cast would take.
// Whether w[from, to) is a primary: no binary operator outside brackets, no prefix operator
// in front ("-x") and no cast ("(T) x") at its top level, so that what follows it (".m()",
// "[i]") takes it whole.
bool isPrimary(const std::vector<Word>& w, std::size_t from, std::size_t to, int inner)
{
    if (inner != 100 || from >= to)
        return inner == 100;
    if (w[from].op && w[from].text != "(" && w[from].text != "[" && w[from].text != "{")
        return false;
    int depth = 0;
    for (std::size_t i = from; i < to; ++i) {
        if (isOpener(w[i].text)) {
            const bool castLike =
                w[i].text == "(" && depth == 0 && (i == from || (w[i - 1].op && !endsOperand(w[i - 1])));
            ++depth;
            if (castLike) {
                const std::size_t after = afterClosing(w, i);
                if (after < to && (!w[after].op || w[after].text == "("))
                    return false;
            }
        } else if (isCloser(w[i].text)) {
            --depth;
        }
    }
    return true;
}

bool isPrefixOperator(const Word& w)
{
    static const std::unordered_set<std::string_view> prefixes = {"*", "&", "-", "+", "!", "~", "++", "--"};
    return w.op && prefixes.count(w.text);
}

// Whether w[from, to) is a unary expression: prefix operators and casts in front of a primary
// ("-x", "(float) f()", "(int) (char) c"), which an operator or a cast in front of it takes
// whole.
bool isUnaryExpression(const std::vector<Word>& w, std::size_t from, std::size_t to, int inner)
{
    if (inner != 100)
        return false;
    std::size_t at = from;
    while (at < to) {
        if (isPrefixOperator(w[at])) {
            ++at;
            continue;
        }
        if (w[at].text == "(") {
            const std::size_t after = afterClosing(w, at);
            if (after < to && (!w[after].op || w[after].text == "(" || isPrefixOperator(w[after]))) {
                at = after;
                continue;
            }
        }
        break;
    }
    return at > from && at < to && isPrimary(w, at, to, inner);
}

// The index of the "(" that the ")" at `close` closes; w.size() when none does.
std::size_t openingOf(const std::vector<Word>& w, std::size_t close)
{
    int depth = 0;
    for (std::size_t i = close + 1; i-- > 0;) {
        if (isCloser(w[i].text))
            ++depth;
        else if (isOpener(w[i].text) && --depth == 0)
            return i;
    }
    return w.size();
}

// Whether the ")" at `close` ends the head of a statement ("if (c)", "for (...)",
// "while (c)", "synchronized (o)"), so that what follows it starts the statement's body.
bool endsStatementHead(const std::vector<Word>& w, std::size_t close)
{
    const std::size_t open = openingOf(w, close);
    if (open == 0 || open >= w.size())
        return false;
    const std::string& keyword = w[open - 1].text;
    return keyword == "if" || keyword == "for" || keyword == "while" || keyword == "synchronized";
}

bool parenthesesKeepMeaning(const std::vector<Word>& w, std::size_t open, std::size_t close)
{
    const int inner = weakestOperator(w, open + 1, close);
    const bool primary = isPrimary(w, open + 1, close, inner);
    // "(int)" casts whatever follows it, "(x)" among them.
    if (close == open + 2 && isPrimitiveTypeWord(w[open + 1].text))
        return false;
    // Between a "?" and its ":" stands a whole expression, whatever its operators.
    if (open > 0 && w[open - 1].text == "?" && is(w, close + 1, ":"))
        return true;
    if (const std::size_t at = codeBefore(w, open); at < w.size()) {
        const Word& left = w[at];
        const int p = precedence(left.text);
        static const std::unordered_set<std::string_view> starts = {
            "(", "[", "{", ";", "}", ",", "return", "throw", "case", "yield", "assert", "else", "do"};
        const std::size_t operand = codeBefore(w, at);
        const bool primitiveCast =
            left.text == ")" && at > 1 && w[at - 2].text == "(" && isPrimitiveTypeWord(w[at - 1].text);
        if (starts.count(left.text) || (left.text == ")" && endsStatementHead(w, at))) {
        } else if (primitiveCast) {
            // "(int) (char) c" is "(int) ((char) c)": a cast to a primitive type takes a unary
            // expression whole.
            if (!primary && !isUnaryExpression(w, open + 1, close, inner))
                return false;
        } else if (p && operand < w.size() && endsOperandAt(w, operand)) {
            // The group is the right operand of a binary operator.
            if (!(inner > p || (inner == p && rightAssociative(p))))
                return false;
        } else if (endsOperand(left) || (!primary && !isUnaryExpression(w, open + 1, close, inner))) {
            // After a name or a cast the group would be called or cast; after a unary operator
            // only a primary stays its whole operand, or a primary behind prefix operators and
            // casts: "&(*i)" is "&*i", "-((float) f())" is "-(float) f()".
            return false;
        }
    }
    if (const std::size_t at = codeAfter(w, close); at < w.size()) {
        const Word& right = w[at];
        const int p = precedence(right.text);
        static const std::unordered_set<std::string_view> postfix = {".", "[", "(", "->", "::", "++", "--"};
        if (postfix.count(right.text)) {
            if (!primary)
                return false;
        } else if (p) {
            if (!(inner > p || (inner == p && !rightAssociative(p))))
                return false;
        } else if (endsOperand(right) && !right.op && right.text != kDirectiveEnd) {
            return false; // "(T) x" would read as a cast
        }
    }
    return true;
}

// The words without the parentheses that group nothing the operators around them would not
// group alike ("return (a);", "(a * b) + c"), innermost first: once a pair is gone, the one
// around it is judged with what it held. Both texts lose them alike, so that a print may add
// or leave out any such pair wherever it stands. Pairs nested deeper than the passes reach stay.
std::vector<Word> withoutRedundantParentheses(std::vector<Word> w)
{
    constexpr int kPasses = 64;
    for (int pass = 0; pass < kPasses; ++pass) {
        std::vector<bool> removed(w.size(), false);
        bool any = false;
        bool candidates = false;
        // Open parentheses, each with whether a pair not judged yet stands inside it.
        std::vector<std::pair<std::size_t, bool>> open;
        for (std::size_t i = 0; i < w.size(); ++i) {
            if (w[i].text == "(") {
                if (!open.empty() && !w[i].kept)
                    open.back().second = true;
                open.emplace_back(i, false);
            } else if (w[i].text == ")" && !open.empty()) {
                const auto [at, nested] = open.back();
                open.pop_back();
                if (w[at].kept || nested || w[at].directive)
                    continue;
                candidates = true;
                if (i > at + 1 && parenthesesKeepMeaning(w, at, i)) {
                    removed[at] = removed[i] = true;
                    any = true;
                } else {
                    w[at].kept = true;
                }
            }
        }
        if (any) {
            std::vector<Word> rest;
            rest.reserve(w.size());
            for (std::size_t i = 0; i < w.size(); ++i)
                if (!removed[i])
                    rest.push_back(std::move(w[i]));
            w = std::move(rest);
        }
        if (!candidates)
            break;
    }
    return w;
}

bool isModifier(std::string_view t)
{
    static const std::unordered_set<std::string_view> words = {
        "public",       "protected", "private",   "static",   "final",      "abstract", "native",
        "synchronized", "transient", "volatile",  "strictfp", "default",    "inline",   "virtual",
        "extern",       "explicit",  "constexpr", "sealed",   "non-sealed", "override", "readonly"};
    return words.count(t) != 0;
}

// The words of the modifier or Java annotation at w[i] ("static", "@Name", "@a.B(x = 1)"); 0 for
// neither. "@interface" begins a declaration, not an annotation.
std::size_t modifierUnit(const std::vector<Word>& w, std::size_t i)
{
    if (i >= w.size())
        return 0;
    if (isModifier(w[i].text))
        return 1;
    if (w[i].text != "@" || i + 1 >= w.size() || !w[i + 1].name)
        return 0;
    std::size_t at = i + 2;
    while (is(w, at, ".") && at + 1 < w.size() && w[at + 1].name)
        at += 2;
    if (is(w, at, "(")) {
        const std::size_t close = afterClosing(w, at);
        if (close > w.size() || close == 0)
            return 0;
        at = close;
    }
    return at - i;
}

bool isQualifierOperator(std::string_view t)
{
    return t == "." || t == "::";
}

// The index after the one statement that starts at `i`, or w.size() when it does not end.
std::size_t statementEnd(const std::vector<Word>& w, std::size_t i, int depth = 0)
{
    if (i >= w.size() || depth > 200)
        return w.size();
    const std::string& t = w[i].text;
    const auto afterParens = [&](std::size_t at) {
        return is(w, at, "(") ? afterClosing(w, at) : at;
    };
    if (t == "{")
        return afterClosing(w, i);
    if (t == ";")
        return i + 1;
    if (t == "if") {
        const std::size_t end = statementEnd(w, afterParens(i + 1), depth + 1);
        return is(w, end, "else") ? statementEnd(w, end + 1, depth + 1) : end;
    }
    if (t == "for" || t == "while" || t == "switch" || t == "synchronized")
        return statementEnd(w, afterParens(i + 1), depth + 1);
    if (t == "do") {
        const std::size_t end = statementEnd(w, i + 1, depth + 1);
        if (!is(w, end, "while"))
            return w.size();
        const std::size_t after = afterParens(end + 1);
        return is(w, after, ";") ? after + 1 : w.size();
    }
    if (t == "try") {
        std::size_t at = afterParens(i + 1);
        if (!is(w, at, "{"))
            return w.size();
        at = afterClosing(w, at);
        while (is(w, at, "catch"))
            at = is(w, afterParens(at + 1), "{") ? afterClosing(w, afterParens(at + 1)) : w.size();
        if (is(w, at, "finally"))
            at = is(w, at + 1, "{") ? afterClosing(w, at + 1) : w.size();
        return at;
    }
    if (w[i].name && is(w, i + 1, ":") && !is(w, i + 2, ":"))
        return statementEnd(w, i + 2, depth + 1); // a label
    int level = 0;
    for (std::size_t k = i; k < w.size(); ++k) {
        if (isOpener(w[k].text))
            ++level;
        else if (isCloser(w[k].text) && --level < 0)
            return w.size();
        else if (level == 0 && w[k].text == ";")
            return k + 1;
    }
    return w.size();
}

// Whether the statement at `i` ends in an if that has no else of its own, which an else after
// it would take.
bool endsInOpenIf(const std::vector<Word>& w, std::size_t i, int depth = 0)
{
    if (i >= w.size() || depth > 200)
        return false;
    const std::string& t = w[i].text;
    const auto afterParens = [&](std::size_t at) {
        return is(w, at, "(") ? afterClosing(w, at) : at;
    };
    if (t == "if") {
        const std::size_t body = afterParens(i + 1);
        const std::size_t end = statementEnd(w, body, depth + 1);
        return is(w, end, "else") ? endsInOpenIf(w, end + 1, depth + 1) : true;
    }
    if (t == "for" || t == "while" || t == "synchronized")
        return endsInOpenIf(w, afterParens(i + 1), depth + 1);
    return false;
}

String join(const std::vector<Word>& w, std::size_t from)
{
    std::string out;
    for (std::size_t i = from; i < w.size() && i < from + 6; ++i) {
        if (w[i].text == kDirectiveEnd)
            break;
        if (!out.empty())
            out += ' ';
        out += w[i].text;
    }
    return out.empty() ? String("(nothing)") : String(out);
}

class Comparison {
public:
    Comparison(std::vector<Word> source, std::vector<Word> printed, bool range)
        : m_s(std::move(source)), m_p(std::move(printed)), m_range(range)
    {}

    std::optional<FormatDifference> run()
    {
        std::size_t i = 0, j = 0;
        if (m_range && !m_p.empty())
            while (i < m_s.size() && m_s[i].line == m_s.front().line && m_s[i].text != m_p.front().text)
                ++i;
        while (j < m_p.size() || i < m_s.size()) {
            if (skipExpected(i, j))
                continue;
            if (j >= m_p.size()) {
                if (emptyStatementLeftOut(i))
                    continue;
                if (m_range && i < m_s.size() && m_s[i].line == m_s.back().line && m_pendingP.empty() &&
                    m_pendingS.empty())
                    return std::nullopt;
                return differenceAt(i, j);
            }
            if (i < m_s.size() && m_s[i].text == m_p[j].text && !isModifier(m_s[i].text)) {
                ++i;
                ++j;
                continue;
            }
            if (i < m_s.size() && (isModifier(m_s[i].text) || isModifier(m_p[j].text)) &&
                modifierUnit(m_s, i) > 0 && (modifierUnit(m_p, j) > 0 || m_s[i].text == "abstract")) {
                if (!sameModifiers(i, j))
                    return differenceAt(i, j);
                continue;
            }
            if (addedParentheses(i, j) || removedParentheses(i, j) || addedBraces(i, j) ||
                removedBraces(i, j) || addedQualifier(i, j) || trailingComma(i, j) ||
                emptyStatementLeftOut(i))
                continue;
            return differenceAt(i, j);
        }
        return std::nullopt;
    }

private:
    // Closing tokens the print added (by index in the print) and the source positions where
    // they must stand (-1: anywhere), and closing braces the print left out (by source index).
    bool skipExpected(std::size_t& i, std::size_t& j)
    {
        if (!m_pendingP.empty() && m_pendingP.back().first == j) {
            const std::size_t at = m_pendingP.back().second;
            if (at != kAnywhere && at != i)
                return false;
            m_pendingP.pop_back();
            ++j;
            return true;
        }
        if (!m_pendingS.empty() && m_pendingS.back() == i) {
            m_pendingS.pop_back();
            ++i;
            return true;
        }
        return false;
    }

    // Whether the declaration at w[i] is a method of an interface without a body, which is
    // abstract whether its "abstract" is written or not.
    static bool interfaceMethodDeclaration(const std::vector<Word>& w, std::size_t i)
    {
        int depth = 0;
        std::size_t at = i;
        for (; at < w.size(); ++at) {
            const std::string& t = w[at].text;
            if (t == "(" || t == "[")
                ++depth;
            else if (t == ")" || t == "]")
                --depth;
            else if (depth == 0 && (t == "{" || t == "=" || t == ";"))
                break;
        }
        if (!is(w, at, ";"))
            return false;
        // The body it stands in, and the head of that body.
        depth = 0;
        for (std::size_t k = i; k-- > 0;) {
            if (w[k].text == "}") {
                ++depth;
            } else if (w[k].text == "{" && --depth < 0) {
                for (std::size_t h = k; h-- > 0 && w[h].text != ";" && w[h].text != "{" && w[h].text != "}";)
                    if (w[h].text == "interface")
                        return true;
                return false;
            }
        }
        return false;
    }

    // A run of modifiers and annotations that holds the same ones in each text: a declaration's
    // annotations mean the same before, among or after its modifiers. An interface's method
    // may lose its "abstract", which the Java printer does not write there.
    bool sameModifiers(std::size_t& i, std::size_t& j)
    {
        const std::size_t start = i;
        const auto run = [](const std::vector<Word>& w, std::size_t& at) {
            std::vector<std::string> units;
            for (std::size_t length = modifierUnit(w, at); length > 0; length = modifierUnit(w, at)) {
                std::string unit;
                for (std::size_t k = at; k < at + length; ++k)
                    unit += w[k].text + " ";
                units.push_back(unit);
                at += length;
            }
            std::sort(units.begin(), units.end());
            return units;
        };
        std::vector<std::string> source = run(m_s, i);
        const std::vector<std::string> printed = run(m_p, j);
        if (source == printed)
            return true;
        const auto abstract = std::find(source.begin(), source.end(), "abstract ");
        if (abstract == source.end() || !interfaceMethodDeclaration(m_s, start))
            return false;
        source.erase(abstract);
        return source == printed;
    }

    bool addedParentheses(std::size_t i, std::size_t& j)
    {
        if (m_p[j].text != "(")
            return false;
        const std::size_t close = afterClosing(m_p, j);
        if (close > m_p.size() || close == 0 || !is(m_p, close - 1, ")") || close - 1 == j + 1)
            return false;
        if (!parenthesesKeepMeaning(m_p, j, close - 1))
            return false;
        (void)i;
        m_pendingP.emplace_back(close - 1, kAnywhere);
        ++j;
        return true;
    }

    // Parentheses of the source that the print leaves out where they grouped nothing the
    // operators around them would not group alike ("return (a);", "x = (a * b) + c;").
    bool removedParentheses(std::size_t& i, std::size_t j)
    {
        // A macro's body keeps every parenthesis: its arguments are text put in place.
        if (i >= m_s.size() || m_s[i].text != "(" || m_p[j].text == "(" || m_s[i].directive)
            return false;
        const std::size_t close = afterClosing(m_s, i);
        if (close > m_s.size() || close == 0 || !is(m_s, close - 1, ")") || close - 1 == i + 1)
            return false;
        // A "(" after a name or a keyword such as "if" is no grouping: parenthesesKeepMeaning
        // refuses it.
        if (!parenthesesKeepMeaning(m_s, i, close - 1))
            return false;
        m_pendingS.push_back(close - 1);
        ++i;
        return true;
    }

    bool addedBraces(std::size_t i, std::size_t& j)
    {
        if (m_p[j].text != "{" || i >= m_s.size() || m_s[i].text == "{")
            return false;
        if (j == 0 || !(m_p[j - 1].text == ")" || m_p[j - 1].text == "else" || m_p[j - 1].text == "do"))
            return false;
        const std::size_t end = statementEnd(m_s, i);
        const std::size_t close = afterClosing(m_p, j);
        if (end >= m_s.size() + 1 || end == m_s.size() || close == 0 || !is(m_p, close - 1, "}"))
            return false;
        m_pendingP.emplace_back(close - 1, end);
        ++j;
        return true;
    }

    bool removedBraces(std::size_t& i, std::size_t j)
    {
        if (i >= m_s.size() || m_s[i].text != "{" || i == 0 ||
            !(m_s[i - 1].text == ")" || m_s[i - 1].text == "else" || m_s[i - 1].text == "do"))
            return false;
        const std::size_t close = afterClosing(m_s, i);
        if (close == 0 || !is(m_s, close - 1, "}") || statementEnd(m_s, i + 1) != close - 1)
            return false;
        if (is(m_s, close, "else") && endsInOpenIf(m_s, i + 1))
            return false;
        (void)j;
        m_pendingS.push_back(close - 1);
        ++i;
        return true;
    }

    bool addedQualifier(std::size_t i, std::size_t& j)
    {
        if (i >= m_s.size() || !m_s[i].name || !m_p[j].name)
            return false;
        if (i > 0 && (isQualifierOperator(m_s[i - 1].text) || m_s[i - 1].text == "->"))
            return false;
        std::size_t k = j;
        while (k + 2 < m_p.size() && m_p[k].name && isQualifierOperator(m_p[k + 1].text)) {
            k += 2;
            if (m_p[k].text == m_s[i].text && !is(m_p, k + 1, "::") &&
                !(is(m_s, i + 1, ".") != is(m_p, k + 1, "."))) {
                j = k;
                return true;
            }
        }
        return false;
    }

    // A ";" after a "}", a ";" or a "{" that stands alone, an empty statement or member
    // ("class A { };", "while (c) { };", "f(); ;"), left out: where a "}" needs its ";" (a value
    // "= {1};") or a ";" its second one ("for (;;)") the print would not compile, so nothing the
    // source meant goes quietly. After ")", "else" or ":" it is a statement's body and stays.
    bool emptyStatementLeftOut(std::size_t& i) const
    {
        if (!is(m_s, i, ";") || i == 0 || m_s[i].directive)
            return false;
        const std::string& before = m_s[i - 1].text;
        if (before != "}" && before != ";" && before != "{")
            return false;
        // Within parentheses a ";" parts a for loop's head or a try's resources.
        int depth = 0;
        for (std::size_t k = i; k-- > 0 && !(depth == 0 && (m_s[k].text == "{" || m_s[k].text == "}"));) {
            if (m_s[k].text == ")")
                ++depth;
            else if (m_s[k].text == "(" && --depth < 0)
                return false;
        }
        ++i;
        return true;
    }

    // A comma after the last value of a brace list ("{1, 2, }"), added or left out, which Java
    // and C read as the same list; only a "}" may follow it.
    bool trailingComma(std::size_t& i, std::size_t& j) const
    {
        const auto lastValueEnds = [](const std::vector<Word>& w, std::size_t at) {
            return at > 0 && w[at - 1].text != "{" && w[at - 1].text != ",";
        };
        // A list's values, and Java's enum constants before the ";" that ends them ("A, B, ;"),
        // may end in a comma.
        for (const std::string_view closer : {"}", ";"}) {
            if (m_p[j].text == "," && is(m_p, j + 1, closer) && is(m_s, i, closer) && lastValueEnds(m_s, i)) {
                ++j;
                return true;
            }
            if (is(m_s, i, ",") && is(m_s, i + 1, closer) && m_p[j].text == closer && lastValueEnds(m_p, j)) {
                ++i;
                return true;
            }
        }
        return false;
    }

    std::optional<FormatDifference> differenceAt(std::size_t i, std::size_t j) const
    {
        FormatDifference d;
        d.line = 1 + (i < m_s.size() ? m_s[i].line : (m_s.empty() ? 0 : m_s.back().line));
        // Two tokens of what both still share, when they stand on that line, set the place.
        std::size_t back = 0;
        while (back < 2 && back < i && back < j && m_s[i - back - 1].text == m_p[j - back - 1].text &&
               m_s[i - back - 1].line + 1 == d.line)
            ++back;
        d.source = join(m_s, i - back);
        d.printed = join(m_p, j - back);
        return d;
    }

    static constexpr std::size_t kAnywhere = static_cast<std::size_t>(-1);
    std::vector<Word> m_s;
    std::vector<Word> m_p;
    bool m_range;
    std::vector<std::pair<std::size_t, std::size_t>> m_pendingP;
    std::vector<std::size_t> m_pendingS;
};

} // namespace

String FormatDifference::message() const
{
    return "Formatting would change the " + subject + " at line " + String::valueOf(line) + ": \"" + source +
           "\" would be printed as \"" + printed + "\"";
}

std::optional<FormatDifference>
FormatGuard::compare(const TokenizeObject& source, const TokenizeObject& printed, int firstLine, int lastLine)
{
    const bool range = firstLine >= 0 || lastLine >= 0;
    return Comparison(withoutRedundantParentheses(wordsOf(source, firstLine, lastLine)),
                      withoutRedundantParentheses(wordsOf(printed, -1, -1)), range)
        .run();
}

Ref<TokenizeObject> FormatGuard::tokenize(std::span<const std::uint8_t> text, const TokenizeObject* source,
                                          const char* fallbackTokenizer)
{
    Ref<Tokenizer> tokenizer;
    if (source && source->getTokenizer())
        tokenizer = ref_cast<Tokenizer>(
            globalRuntime().createObject(source->getTokenizer()->getClass()->getClassName()));
    if (!tokenizer && fallbackTokenizer)
        tokenizer = ref_cast<Tokenizer>(globalRuntime().createObject(fallbackTokenizer));
    if (!tokenizer)
        return nullptr;
    auto in = make<MemoryInputStream>(std::vector<std::uint8_t>(text.begin(), text.end()));
    auto tokens = make<TokenizeObject>();
    if (tokens->tokenizeFile(in.get(), tokenizer.get()) == -1)
        return nullptr;
    return tokens;
}

std::optional<FormatDifference> FormatGuard::check(Object* object, std::span<const std::uint8_t> printed,
                                                   const char* fallbackTokenizer)
{
    auto* tokenized = asKindOf<ObjectTokenized>(object);
    if (!tokenized)
        return std::nullopt;
    ObjectTokenized* root = tokenized;
    for (int steps = 0; root->getParent() && steps < 100000; ++steps)
        root = root->getParent();
    const auto* file = asKindOf<ObjectFileBlock>(root);
    const TokenizeObject* source = file ? file->getSource() : nullptr;
    if (!source)
        return std::nullopt;
    int first = -1, last = -1;
    if (object != file) {
        const auto* block = asKindOf<ObjectBlock>(object);
        if (!block || block->getLineFirst() < 0 || block->getLineLast() < block->getLineFirst())
            return std::nullopt;
        first = block->getLineFirst();
        last = block->getLineLast();
    }
    const Ref<TokenizeObject> again = tokenize(printed, source, fallbackTokenizer);
    if (!again) {
        FormatDifference d;
        d.line = first < 0 ? 1 : first + 1;
        d.source = "(the source)";
        d.printed = "(a text its tokenizer cannot read)";
        return d;
    }
    return compare(*source, *again, first, last);
}

} // namespace olv::codemodel
