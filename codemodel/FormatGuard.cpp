#include "codemodel/FormatGuard.h"

#include "codemodel/FormaterCpp.h"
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

// One significant token: its text, its line, whether it is a name.
struct Word {
    std::string text;
    int line = 0;
    bool name = false;      // an identifier
    bool directive = false; // on a preprocessor line
};

// The end of a preprocessor line: a printer that joins the next line to a directive changes
// the program, so line ends there count.
const std::string kDirectiveEnd = "<end of directive>";

bool isDigit(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

bool isWordStart(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

// Whether a C or C++ compiler reads the word and the token written right after it as one token
// where this tokenizer reads two: ">>>" ">" (C has no ">>>": ">>" ">>"), a number and what a
// preprocessing number goes on with ("1.e" "-" "10", "0" "..." "3"), a literal's prefix and the
// literal (L"x"), a literal and its suffix ("" _x).
bool readsAsOne(const std::string& word, const std::string& next, Token token)
{
    if (word.empty() || next.empty())
        return false;
    if (word.starts_with(">>>") && token.isOperator() && next[0] == '>')
        return true;
    const bool number = isDigit(word[0]) || (word[0] == '.' && word.size() > 1 && isDigit(word[1]));
    if (number) {
        const char last = word.back();
        if (isDigit(next[0]) || isWordStart(next[0]) || next[0] == '.')
            return true;
        return (next[0] == '+' || next[0] == '-') &&
               std::string_view("eEpP").find(last) != std::string_view::npos;
    }
    const bool literal = next[0] == '"' || next[0] == '\'';
    static constexpr std::string_view kPrefixes[] = {"L", "u", "U", "u8", "R", "LR", "uR", "UR", "u8R"};
    if (literal && std::find(std::begin(kPrefixes), std::end(kPrefixes), word) != std::end(kPrefixes))
        return true;
    return (word.back() == '"' || word.back() == '\'') && word.size() > 1 && isWordStart(next[0]);
}

// The significant tokens of lines first..last (all for -1); `cFamily` reads them as C and C++ do.
std::vector<Word> wordsOf(const TokenizeObject& document, int first, int last, bool cFamily)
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
    // The last word was pushed with nothing after it yet: the next token follows it unspaced.
    bool glued = false;
    const auto add = [&](Token token) {
        const bool follows = std::exchange(glued, false);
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
        // Tokens written together that a C or C++ compiler reads as one, which the same tokens
        // spaced apart are not: the print must keep them together or apart as the source did.
        if (cFamily && follows && !words.empty() && readsAsOne(words.back().text, text, token)) {
            words.back().text += text;
            words.back().name = false;
            glued = true;
            return;
        }
        words.push_back({std::move(text), line, token.isIdentifier(), directive});
        glued = true;
    };
    // A line end joined by a line continuation goes on with the directive.
    bool continued = false;
    for (const Token token : tokens->tokens()) {
        if (token.isNewline())
            glued = false;
        if (token.isNewline() && std::exchange(continued, false)) {
            ++line;
            continue;
        }
        if (!token.isWhiteSpace())
            continued = token.isLineContinuation();
        if (token.isNewline()) {
            if (directive && inRange())
                words.push_back({kDirectiveEnd, line});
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
        words.push_back({kDirectiveEnd, line});
    return words;
}

bool is(const std::vector<Word>& w, std::size_t i, std::string_view text)
{
    return i < w.size() && w[i].text == text;
}

// The index after the bracket that closes the one at `open`; w.size() when it never closes.
std::size_t afterClosing(const std::vector<Word>& w, std::size_t open)
{
    int depth = 0;
    for (std::size_t i = open; i < w.size(); ++i) {
        const std::string& t = w[i].text;
        if (t == "(" || t == "[" || t == "{")
            ++depth;
        else if ((t == ")" || t == "]" || t == "}") && --depth == 0)
            return i + 1;
    }
    return w.size();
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
    Comparison(std::vector<Word> source, std::vector<Word> printed, bool range, bool exact)
        : m_s(std::move(source)), m_p(std::move(printed)), m_range(range), m_exact(exact)
    {}

    std::optional<FormatDifference> run()
    {
        std::size_t i = 0, j = 0;
        if (m_range && !m_p.empty())
            while (i < m_s.size() && m_s[i].line == m_s.front().line && m_s[i].text != m_p.front().text)
                ++i;
        while (j < m_p.size() || i < m_s.size()) {
            if (j >= m_p.size()) {
                if (!m_exact && emptyStatementLeftOut(i))
                    continue;
                if (m_range && i < m_s.size() && m_s[i].line == m_s.back().line)
                    return std::nullopt;
                return differenceAt(i, j);
            }
            if (i < m_s.size() && m_s[i].text == m_p[j].text && (m_exact || !isModifier(m_s[i].text))) {
                ++i;
                ++j;
                continue;
            }
            if (m_exact)
                return differenceAt(i, j);
            if (i < m_s.size() && (isModifier(m_s[i].text) || isModifier(m_p[j].text)) &&
                modifierUnit(m_s, i) > 0 && (modifierUnit(m_p, j) > 0 || m_s[i].text == "abstract")) {
                if (!sameModifiers(i, j))
                    return differenceAt(i, j);
                continue;
            }
            if (addedQualifier(i, j) || trailingComma(i, j) || emptyStatementLeftOut(i))
                continue;
            return differenceAt(i, j);
        }
        return std::nullopt;
    }

private:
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

    std::vector<Word> m_s;
    std::vector<Word> m_p;
    bool m_range;
    // Every token as the source has it: no qualifier, modifier order, comma or empty statement
    // let through either.
    bool m_exact;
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
    // C and C++: the print's tokens are the source's one for one. Java's printer may qualify a
    // name, order modifiers, and leave out empty statements and a last comma.
    const bool exact = !FormaterCpp::isJavaDictionary(source.getDictionary());
    return Comparison(wordsOf(source, firstLine, lastLine, exact), wordsOf(printed, -1, -1, exact), range,
                      exact)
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

namespace {

// The file block the object belongs to; null when it is in none.
const ObjectFileBlock* fileOf(Object* object)
{
    auto* root = asKindOf<ObjectTokenized>(object);
    if (!root)
        return nullptr;
    for (int steps = 0; root->getParent() && steps < 100000; ++steps)
        root = root->getParent();
    return asKindOf<ObjectFileBlock>(root);
}

} // namespace

bool FormatGuard::sourceHasByteOrderMark(Object* object)
{
    const ObjectFileBlock* file = fileOf(object);
    const TokenizeObject* source = file ? file->getSource() : nullptr;
    const TokenArray* tokens = source ? source->getTokens() : nullptr;
    const TokenDictionary* dictionary = source ? source->getDictionary() : nullptr;
    if (!tokens || !dictionary || tokens->size() == 0)
        return false;
    // The code tokenizers read the mark as the white space that opens the document.
    const Token first = tokens->get(0);
    return first.isWhiteSpace() && dictionary->getText(first) == kByteOrderMark;
}

std::optional<FormatDifference> FormatGuard::check(Object* object, std::span<const std::uint8_t> printed,
                                                   const char* fallbackTokenizer)
{
    const ObjectFileBlock* file = fileOf(object);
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
