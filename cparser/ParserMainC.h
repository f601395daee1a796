// The entry of the C-family parser: "parse" makes it by name for C, C++, Java and C# sources
// and gets the file back, its statements and blocks in order, with the comments of each line
// as one comment object before the statement that follows them.
//
// Until the statement rules come, a statement is kept as the run of its grouped tokens up to
// and with its ";", or up to a brace; "{" ... "}" becomes a statements block holding what
// stands between the braces. A "}" that closes nothing is a run of its own. In C and C++ a
// preprocessor line (a "#" first on its line) is a run of its own up to its line's end.
#pragma once

#include "cparser/ParserHelperC.h"

#include "codemodel/ParsedDocumentTree.h"

#include <vector>

namespace olv::cparser {

class ParserMainC : public Extends<ParserMainC, ParserHelperC> {
public:
    static constexpr const char* s_className = "ParserMainC";

    ParserMainC() = default;
    // A parser for a nested construct: it starts with no comment object and fills the
    // parent's current container.
    explicit ParserMainC(ParserMainC* parent) : Extends(parent), m_root(parent->getCurrentContainer()) {}
    // A parser for a block met inside another construct (an anonymous class body).
    explicit ParserMainC(ParserC* parent) : Extends(parent), m_root(parent->getCurrentContainer()) {}
    ParserMainC(ParserMainC* parent, TokenArray* tokens)
        : Extends(parent, tokens), m_root(parent->getCurrentContainer())
    {}

    // The file named after the document, its line count set. Throws as TextParser::parse.
    Ref<Object> parse() override;
    // Comments met on one line go into one comment object; a new line starts another.
    void addTokenObject(Token token) override;
    Ref<Object> nextObject() override;
    bool handleObject(Object* object) override;

    // Fills the block with what stands up to the "}" that closes it (its "{" was read).
    void parseBody(codemodel::ObjectBlock* block);

    // The file being built, or the container a nested parser fills.
    codemodel::ObjectBlock* getRoot() const { return m_root.get(); }

protected:
    Ref<codemodel::ObjectFileBlock> newFile() override;

private:
    Ref<codemodel::ObjectTokenArray> tokenRun(const std::vector<Token>& tokens) const;
    // The statement's tokens up to and with its ";", or up to a brace.
    Ref<Object> readRun(Token first);
    // A variable or an expression; none when the statement is neither.
    Ref<Object> readStatement(Token first);
    Ref<Object> readVariable(const std::vector<Token>& words, Token after);
    bool isDeclarationWord(Token token) const;
    // A "#" first on its line in C or C++, the token just read.
    bool isDirectiveStart(Token token, bool firstOfInput) const;
    // The line the token reader stands on: that of the comment being read.
    int readerLine() const;
    void finishComment();

    Ref<codemodel::ObjectBlock> m_root;
    Ref<codemodel::ObjectComment> m_comment;
    int m_commentLine = -1;
    // Statement blocks being read by this parser, so that a "}" knows whether it closes one.
    int m_openBlocks = 0;
    // No statement of the input has been read yet.
    bool m_atInputStart = false;
    std::vector<Token> m_run; // kept for its storage
};

} // namespace olv::cparser
