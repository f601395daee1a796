// The resource-script parser: a tree of statements and named blocks, so that a script's
// structure (preprocessor lines, resource headers, BEGIN/END bodies and their statements) can be
// browsed. It builds no resource model: a dialog, menu or string table is an ObjectNamedBlock
// whose name is its header's tokens and whose children are the statements of its body.
//
// How the raw tokens (NestedTokenizerRC's, line ends included) become statements:
// - A statement ends at its line's end, unless it goes on: inside parentheses, after a ",", "|"
//   or another operator that wants a right side, before a line that starts with "," or "|", and,
//   while a resource header is open, before the lines of its attributes (STYLE, CAPTION, FONT,
//   LANGUAGE, FILEVERSION, ...). So "100 DIALOG ..." and its attribute lines stay one header,
//   and each control, menu item and string entry is a statement of its own.
// - BEGIN (or "{") after a statement makes the statement a named block's header; BEGIN and END
//   (or "}") on their own are a BlockStartC and a BlockEndC.
// - A "#" directive is an UnknownPre of the directive and the rest of its line.
// - A comment is an ObjectComment of its own: at a statement's start it comes in its place, one
//   met inside a statement comes right after the statement, whose tokens stay its own.
// An END that closes nothing at file level is dropped; an open block ends at the end of the
// input; blocks nested deeper than the parser's container bound stop the parse with its error.
#pragma once

#include "parsing/ParserBases.h"

#include "codemodel/ParsedDocumentTree.h"

#include <vector>

namespace olv::languages {

class ParserRC : public Extends<ParserRC, parsing::TextParser> {
public:
    static constexpr const char* s_className = "ParserRC";

    Ref<Object> nextObject() override;
    bool handleObject(Object* object) override;

    // The object of a statement: a BlockStartC or BlockEndC for a lone BEGIN or END, else an
    // UnknownExpressionC holding the tokens.
    Ref<Object> makeLineObject(const TokenArray& statement);
    // A named block whose name is the group of the header's tokens.
    Ref<Object> makeNamedBlock(const TokenArray& header);
    // An UnknownPre of the directive and the rest of its line (the line end is read).
    Ref<Object> parsePreprocessorLine(Token directive);
    Ref<Object> makeComment(Token comment);
    // Reads the body of a named block just added: the next object that is no comment (its
    // BEGIN) is dropped and the body is read into the block up to its END.
    void parseNamedBlockBody(codemodel::ObjectBlock* block);

private:
    // The next token that is no blank or line continuation; `lineBreak` tells whether a line
    // end came before it.
    Token nextSignificant(bool& lineBreak);
    // Adds the comments met inside the statement just placed after it.
    void placeQueued();
    // Back to where the reader stood at `index`.
    void stepBackTo(int index);
    bool goesOn(const TokenArray& statement, Token next) const;
    bool isBegin(Token t) const;
    bool isEnd(Token t) const;
    bool isDirective(Token t) const;
    bool isTextOf(Token t, std::string_view text) const;

    // Comments met inside the statement just made, placed after it.
    std::vector<Ref<Object>> m_queued;
    int m_depth = 0;
    bool m_headerOpen = false;
};

} // namespace olv::languages

extern template class olv::ClassRecord<olv::languages::ParserRC>;
