/*
 * Cuts a token list into rows and answers questions about them. setTokens builds m_rows, the token
 * index and byte offset at which each row starts. walk goes from one of those entries through the
 * tokens and hands the pieces to a visitor; row texts, row tokens and both searches are such
 * visitors. walk cuts at the same places as setTokens, and must keep doing so: getRowStrings sizes
 * its result from m_rows but indexes it by the row number walk counts.
 */
#include "RowTokenizer.h"

#include "TokenizeObject.h"

#include <algorithm>
#include <unordered_set>

namespace olv {

namespace {

// The offset just past the first line end in `text` from `from`, or npos. "\r\n" is one.
std::size_t nextLineStart(std::string_view text, std::size_t from)
{
    // For "a\r\nb" from 0 the result is 3, the offset of "b". A line end that closes the text
    // gives text.size(), which callers must tell apart from npos.
    const std::size_t at = text.find_first_of("\r\n", from);
    if (at == std::string_view::npos)
        return at;
    return text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? at + 2 : at + 1;
}

} // namespace

void RowTokenizer::setTokens(TokenizeObject* document)
{
    if (!document)
        setTokens(nullptr, nullptr);
    else
        setTokens(document->getDictionary(), document->getTokens());
}

void RowTokenizer::setTokens(Ref<TokenDictionary> dictionary, Ref<TokenArray> tokens)
{
    m_dictionary = std::move(dictionary);
    m_tokens = std::move(tokens);
    // Set before the null check, so that a document without tokens still has one empty row and no
    // rows of the previous one remain.
    m_rows.assign(1, RowStart{0, 0});
    if (!m_dictionary || !m_tokens)
        return;
    const std::span<const Token> all = m_tokens->tokens();
    for (std::size_t i = 0; i < all.size(); ++i) {
        // May lie one past the last token: a document that ends in a newline gets a last, empty
        // row, for which the loop in walk never runs.
        const int next = static_cast<int>(i + 1);
        if (all[i].isNewline()) {
            m_rows.push_back({next, 0});
            continue;
        }
        const std::string_view text = m_dictionary->getText(all[i]);
        for (std::size_t at = nextLineStart(text, 0); at != std::string_view::npos;
             at = nextLineStart(text, at)) {
            // "a\nb" starts a row at offset 2 of this token; "a\n" has nothing left, so the row
            // starts in the next token. No row start points at the end of a text.
            if (at < text.size())
                m_rows.push_back({static_cast<int>(i), static_cast<int>(at)});
            else
                m_rows.push_back({next, 0});
        }
    }
}

// A row out of range brings no visit at all. The visitor gets the token index, row, column and
// piece, and stops the whole walk by returning false.
template <class Visit>
void RowTokenizer::walk(int row, bool toEnd, Visit&& visit) const
{
    if (row < 0 || row >= getRowCount() || !m_tokens)
        return;
    const std::span<const Token> all = m_tokens->tokens();
    std::size_t offset = static_cast<std::size_t>(m_rows[row].offset);
    int column = 0;
    // The stored offset holds for the first token only; later ones are read from 0.
    for (std::size_t i = static_cast<std::size_t>(m_rows[row].token); i < all.size(); ++i, offset = 0) {
        if (all[i].isNewline()) {
            if (!toEnd)
                return;
            ++row;
            column = 0;
            continue;
        }
        const std::string_view text = m_dictionary->getText(all[i]);
        // The "or equal" lets a token with empty text be visited once, with an empty piece.
        while (offset <= text.size()) {
            const std::size_t end = nextLineStart(text, offset);
            const std::string_view piece =
                text.substr(offset, end == std::string_view::npos ? end : end - offset);
            std::string_view shown = piece;
            while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r'))
                shown.remove_suffix(1);
            if (!visit(static_cast<int>(i), row, column, shown))
                return;
            if (end == std::string_view::npos) {
                column += static_cast<int>(shown.size());
                break;
            }
            if (!toEnd)
                return;
            ++row;
            column = 0;
            offset = end;
            // The new row starts in the next token, as in setTokens; going on would visit an empty
            // piece of this one there.
            if (offset == text.size())
                break;
        }
    }
}

String RowTokenizer::getRowString(int row) const
{
    String text;
    walk(row, false, [&](int, int, int, std::string_view piece) {
        text.str().append(piece);
        return true;
    });
    return text;
}

std::vector<std::string> RowTokenizer::getRowStrings() const
{
    // Rows that get no visit, such as blank ones, stay as empty strings.
    std::vector<std::string> rows(m_rows.size());
    walk(0, true, [&](int, int row, int, std::string_view piece) {
        rows[static_cast<std::size_t>(row)].append(piece);
        return true;
    });
    return rows;
}

std::size_t RowTokenizer::getTextSize() const
{
    std::size_t size = 0;
    if (m_dictionary && m_tokens)
        for (const Token t : m_tokens->tokens())
            size += t.isNewline() ? 1 : m_dictionary->getText(t).size();
    return size;
}

std::vector<RowTokenizer::RowToken> RowTokenizer::getRowTokens(int row) const
{
    std::vector<RowToken> tokens;
    walk(row, false, [&](int i, int, int column, std::string_view piece) {
        // The length is that of the piece on this row, so a token that spans rows is listed on
        // each of them with its share.
        tokens.push_back({m_tokens->get(i), column, static_cast<int>(piece.size())});
        return true;
    });
    return tokens;
}

bool RowTokenizer::findNext(const TokenArray& group, RowPosition& position) const
{
    if (group.isEmpty() || position.row < 0)
        return false;
    std::unordered_set<std::uint32_t> wanted;
    for (const Token t : group)
        wanted.insert(t.getWord());
    int lastToken = -1;
    bool found = false;
    walk(position.row, true, [&](int i, int row, int column, std::string_view) {
        if (i == lastToken)
            return true; // the rest of a token that spans rows
        // Noted before the test, so that a token starting at or before the position is not found
        // again by its part on the next row.
        lastToken = i;
        // The column must be strictly greater, so passing the found position back in moves the
        // search on.
        if ((row > position.row || column > position.column) && wanted.count(m_tokens->get(i).getWord())) {
            position = {row, column};
            found = true;
            return false;
        }
        return true;
    });
    return found;
}

std::vector<RowPosition> RowTokenizer::findAll(const TokenArray& group) const
{
    std::vector<RowPosition> places;
    if (group.isEmpty())
        return places;
    std::unordered_set<std::uint32_t> wanted;
    for (const Token t : group)
        wanted.insert(t.getWord());
    int lastToken = -1;
    walk(0, true, [&](int i, int row, int column, std::string_view) {
        if (i != lastToken && wanted.count(m_tokens->get(i).getWord()))
            places.push_back({row, column});
        lastToken = i; // the rest of a token that spans rows is not a place of its own
        return true;
    });
    return places;
}

} // namespace olv

// The header declares this instantiation extern; this is its definition.
template class olv::ClassRecord<olv::RowTokenizer>;
