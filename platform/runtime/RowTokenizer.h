// RowTokenizer: a tokenized document seen as rows of text, for the editor (the text of a row
// and its tokens with their columns) and for token search (the next place where one of a set
// of tokens stands). Rows are cut at newline tokens and at line ends inside tokens (a block
// comment read as one token), the way the tokenizer cut them; columns are byte offsets in the
// row, from 0.
#pragma once

#include "CodeObject.h"
#include "TokenDictionary.h"

#include <string>
#include <vector>

namespace olv {

class TokenizeObject;

struct RowPosition {
    int row = 0;
    int column = -1;
};

class RowTokenizer : public Extends<RowTokenizer, CodeObject> {
public:
    static constexpr const char* s_className = "RowTokenizer";

    // A token of a row, or the part of one that lies on the row.
    struct RowToken {
        Token token;
        int column;
        int length;
    };

    void setTokens(TokenizeObject* document);
    void setTokens(Ref<TokenDictionary> dictionary, Ref<TokenArray> tokens);

    int getRowCount() const { return static_cast<int>(m_rows.size()); }
    // The text of a row without its line end; empty for a row that does not exist.
    String getRowString(int row) const;
    // The text of every row, as getRowString gives it, in one pass.
    std::vector<std::string> getRowStrings() const;
    std::vector<RowToken> getRowTokens(int row) const;
    // The bytes of the tokens' texts: at least those of the rows joined by single line ends.
    std::size_t getTextSize() const;
    // Finds the first token after `position` (a column of -1 stands before the row's first)
    // whose word is one of `group`'s and moves `position` to it. False, unmoved, when there
    // is none.
    bool findNext(const TokenArray& group, RowPosition& position) const;
    // Every place findNext would stop at from the start, in one pass.
    std::vector<RowPosition> findAll(const TokenArray& group) const;

private:
    struct RowStart {
        int token;  // index of the token the row starts in
        int offset; // where in that token's text
    };
    // Calls `visit(token index, column, row text piece)` for each piece from the row's start
    // up to its end (or, with `toEnd`, up to the end of the document).
    template <class Visit>
    void walk(int row, bool toEnd, Visit&& visit) const;

    Ref<TokenDictionary> m_dictionary;
    Ref<TokenArray> m_tokens;
    std::vector<RowStart> m_rows;
};

} // namespace olv

extern template class olv::ClassRecord<olv::RowTokenizer>;
