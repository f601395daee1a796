// Token grouping: before a significant token enters a parser's look-ahead buffer, the parser's
// filter may replace it by a group of tokens that the statement rules then see as one token:
// a qualified name, what stands between parentheses or brackets, a template name with its
// arguments, an operator-method name, a destructor name.
//
// The readers take further tokens straight from the skipping reader (so what they collect is
// not filtered again) and put back, one step, the token that ended them. A reader that collects
// nothing after its first token gives that token back unchanged: a group of one is no group.
//
// Every reader is bounded. The recursive ones (parentheses, brackets, template arguments and
// names) count their nesting together with the parser's open containers, and beyond the
// parser's bound the parse stops with the runtime's Exception naming the bound and the line.
// The template test looks a bounded number of raw tokens ahead, so that a long run of
// "a < b < c" stays linear.
//
// C and C++ preprocessor lines inside parentheses and template arguments are groups of their
// own (a line of one token too); parentheses whose ")" stands in each branch of an "#if" read
// there ("f(int a,\n#if X\n long b)\n#else\n int b)\n#endif") keep those ")" among their
// tokens and end with the "#endif".
//
// Beyond the basic rules, for real code: template arguments nest ("map<K, vector<V>>", where
// ">>" and ">>>" close two and three levels); in Java and C# a name followed by type arguments
// ("List<String>") and a type-parameter list on its own ("<T> T f()") are groups too, with the
// wildcards "?", extends, super and "&" allowed inside; qualified names ("::" in C++, "." in
// Java and C#) may stand in template arguments.
#pragma once

#include "cparser/TokenCategories.h"

#include "parsing/ParserBases.h"

#include <vector>

namespace olv::cparser {

// Which filter a parser applies to the tokens it reads first.
enum class TokenFilter {
    Grouping,   // names, parentheses, brackets, templates, operator and destructor names
    Type,       // the same, but a plain identifier stays alone
    Expression, // C and C++ only: operator and template names; everything else stays alone
};

class TokenGrouping {
public:
    // Raw tokens the template test may look at before it gives up, and the deepest nesting of
    // arguments it accepts: far beyond real code, small enough that a long run of "a < b < c"
    // costs each name a short look only.
    static constexpr int kTemplateLookAhead = 2048;
    static constexpr int kTemplateDepth = 64;

    // `chainsEnded` counts the "#if" chains whose "#endif" a group read (see readOtherBranches).
    TokenGrouping(parsing::BufferedTextParser& parser, SourceLanguage language, int* chainsEnded = nullptr);

    // What the filter makes of a token just read.
    Token filter(Token token, TokenFilter filter);

    // The readers, each starting after (or at) the token it is named after.
    Token readName(Token first);
    Token readOperatorName(Token operatorKeyword);
    Token readDestructorName(Token tilde);
    Token readParentheses();
    Token readBrackets();
    // From a name (or the keyword template, or nothing for a bare list) and the "<" after it.
    Token readTemplate(Token first);
    // The token, or a group of parentheses or brackets as its tokens between them.
    void appendBracketed(std::vector<Token>& tokens, Token t, int depth) const;
    // Whether the tokens after the "<" just read look like template arguments. Reads nothing.
    // With `expressions`, C++ arguments may hold logical and equality operators.
    bool isTemplateAhead(bool expressions = false) const;
    // After a name: "::" and names, then "<".
    bool isTemplateNameAhead() const;
    // The tokens up to the `close` that matches an `open` just read, which is consumed and not
    // kept; nested pairs stay in as they are. A #define's parameter list is read this way.
    std::vector<Token> collectBalanced(int openOperator, int closeOperator);

private:
    class Level;

    bool isC() const { return m_language == SourceLanguage::C; }
    // Whether the token read before the one being filtered leaves an operand to follow.
    bool followsOperand() const;
    // The tokens of the "#else" and "#elif" branches up to the "#endif", read after an "#else"
    // or "#elif" line met inside parentheses that the first branch opened: kept flat.
    void readOtherBranches(std::vector<Token>& tokens);
    Token next() { return m_parser.readUnfiltered(); }
    void putBack() { m_parser.unreadUnfiltered(); }
    Token makeGroup(const std::vector<Token>& tokens, int kind);
    // A directive word read first on its line: the line's tokens as one group, even of one
    // token, so that the printer gives the line a line of its own.
    bool startsDirectiveLine(Token token) const;
    Token readDirectiveLine(Token first);
    // The directive's word without its "#" ("if", "endif") of a line read so.
    std::string_view directiveWord(Token line) const;
    // Reads a directive line into tokens, counting in open the "#if" lines whose "#endif" is
    // still to come; gives the line's directive word.
    std::string_view takeDirectiveLine(Token first, std::vector<Token>& tokens, int& open);
    Token finishName(std::vector<Token>& tokens, bool objectRelative, bool dotted);
    Token readCppName(Token first);
    Token readJavaName(Token first);
    // At a "<" after a name: the name's last token and its arguments become one group.
    // A base class's name ("public M<D, I + 1>") or one after "typename" takes expressions
    // among its arguments.
    bool takeTemplate(std::vector<Token>& tokens, bool baseName = false);
    bool isName(Token token) const;
    Token nameInside(Token token);

    parsing::BufferedTextParser& m_parser;
    TokenDictionary& m_dictionary;
    SourceLanguage m_language;
    int* m_chainsEnded;
    // Reading the name of a template's call ("get<I + 1>(t)"): arithmetic may stand among its
    // arguments, as no comparison is followed by a call's parentheses.
    bool m_templateCall = false;
    int m_depth = 0;
};

} // namespace olv::cparser
