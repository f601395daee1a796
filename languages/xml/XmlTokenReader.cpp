/*
 * Turns the raw tokens of a markup text into the units a parser works with: plain tokens, or
 * groups for quoted strings, comments, parenthesised lists, compound names and unquoted values.
 * nextToken skips blanks and hands an opening quote, comment opener or parenthesis to the matching
 * reader, while nextName and readUnquoted serve places where the caller expects a name or a value.
 * All of them advance the one read position of m_raw and store their groups in m_dictionary. Names
 * also pass through XmlGroupIndex, an open-addressing hash table, so that a name already stored
 * there gives back its existing group.
 */
#include "languages/xml/XmlTokenReader.h"

#include "languages/xml/XmlModel.h"

#include "parsing/HtmlTokenizer.h"

#include <algorithm>

namespace olv::languages {

using namespace parsing;

namespace {

// Lists nest this deep at most: a document of nothing but "(" ends its list here rather than
// in a recursion as deep as the file is long.
constexpr int kMaxListDepth = 200;

bool isQuote(Token t)
{
    return t.isOperator(kHtmlQuote) || t.isOperator(kHtmlApostrophe);
}

// A separator that joins the parts of a compound name.
bool isNameSeparator(Token t)
{
    return t.isOperator(kHtmlDot) || t.isOperator(kHtmlMinus) || t.isOperator(kHtmlColon);
}

} // namespace

// Goes back by ungetting the difference in one step and forward by reading tokens one at a time,
// so a position past the end stops at the last token.
void XmlTokenReader::moveTo(int position)
{
    if (m_raw && position < m_raw->getReadIndex())
        m_raw->ungetTokens(m_raw->getReadIndex() - position);
    while (m_raw && m_raw->getReadIndex() < position && m_raw->hasMoreTokens())
        m_raw->nextToken();
}

Token XmlTokenReader::nextPlain()
{
    if (!m_raw)
        return Token();
    for (Token t = m_raw->nextToken(); !t.isEmpty(); t = m_raw->nextToken())
        if (!isBlank(t))
            return t;
    return Token();
}

// Scans the array from the read index without moving it, so the token found, and the blanks before
// it, are still to be read.
Token XmlTokenReader::peekPlain() const
{
    const TokenArray* array = m_raw ? m_raw->getTokens() : nullptr;
    if (!array)
        return Token();
    const std::span<const Token> all = array->tokens();
    for (auto i = static_cast<std::size_t>(m_raw->getReadIndex()); i < all.size(); ++i)
        if (!isBlank(all[i]))
            return all[i];
    return Token();
}

bool XmlTokenReader::isSpaceNext() const
{
    return m_raw && isBlank(rawAt(*m_raw, 0));
}

Token XmlTokenReader::nextToken()
{
    const Token t = nextPlain();
    if (isQuote(t))
        return readQuoted(t);
    if (t.isOperator(kHtmlCommentOpen))
        return readComment(t);
    if (t.isOperator(kHtmlOpenParen))
        return readList(t, 0);
    return t;
}

// Expects the opening quote to be the token just read.
Token XmlTokenReader::readQuoted(Token quote)
{
    // The string stands in the token array as it is read: from the quote just read through
    // the next equal one (or the end), taken as one run.
    const TokenArray* array = m_raw ? m_raw->getTokens() : nullptr;
    const int start = m_raw ? m_raw->getReadIndex() - 1 : -1;
    if (!array || start < 0 || array->get(start) != quote) {
        // Without an array that shows this quote just before the read index, the string is
        // collected token by token in the shared run buffer.
        std::vector<Token>& tokens = m_groups->run;
        tokens.assign(1, quote);
        for (Token t = m_raw ? m_raw->nextToken() : Token(); !t.isEmpty(); t = m_raw->nextToken()) {
            tokens.push_back(t);
            if (t == quote)
                break;
        }
        return m_dictionary->addTokenGroup(tokens, kGroupQuoted);
    }
    const std::span<const Token> all = array->tokens();
    std::size_t end = static_cast<std::size_t>(start) + 1;
    while (end < all.size() && all[end] != quote && !all[end].isEmpty())
        ++end;
    // The closing quote belongs to the string; an empty token ends it, read but not kept.
    const std::size_t taken = end < all.size() && all[end] == quote ? end + 1 : end;
    const std::size_t read = end < all.size() ? end + 1 : end;
    // The reader is brought level with the scan. With the opening quote at index 5, one token at 6
    // and the closing quote at 7, taken and read are both 8 and the group spans three tokens.
    while (static_cast<std::size_t>(m_raw->getReadIndex()) < read)
        m_raw->nextToken();
    return m_dictionary->addTokenGroup(all.subspan(static_cast<std::size_t>(start), taken - start),
                                       kGroupQuoted);
}

// An unclosed comment runs to the end of the input and still becomes a group.
Token XmlTokenReader::readComment(Token opener)
{
    std::vector<Token>& tokens = m_groups->run;
    tokens.assign(1, opener);
    for (Token t = m_raw ? m_raw->nextToken() : Token(); !t.isEmpty(); t = m_raw->nextToken()) {
        tokens.push_back(t);
        if (!t.isOperator(kHtmlDashDash))
            continue;
        // "--" ends the comment when ">" follows, after at most one "-"; else it is text.
        int ahead = 0;
        if (rawAt(*m_raw, 0).isOperator(kHtmlMinus))
            ahead = 1;
        if (rawAt(*m_raw, ahead).isOperator(kHtmlGreater)) {
            // Takes the optional "-" and the ">" into the group: for "--" "-" ">" ahead is 1, so
            // two more tokens are read.
            for (int i = 0; i <= ahead; ++i)
                tokens.push_back(m_raw->nextToken());
            break;
        }
    }
    return m_dictionary->addTokenGroup(tokens, kGroupComment);
}

Token XmlTokenReader::readList(Token open, int depth)
{
    (void)open;
    // A local vector, not the shared run buffer: nested lists, strings and comments are read while
    // this one is still being filled, and strings and comments may overwrite that buffer.
    std::vector<Token> items;
    while (true) {
        const Token next = peekPlain();
        // A list ends at its ")"; a ">" it never reached ends it too and stays for the tag.
        if (next.isEmpty() || next.isOperator(kHtmlGreater))
            break;
        if (next.isOperator(kHtmlCloseParen)) {
            nextPlain();
            break;
        }
        if (next.isOperator(kHtmlOpenParen) && depth + 1 < kMaxListDepth) {
            nextPlain();
            items.push_back(readList(next, depth + 1));
            continue;
        }
        // At the depth limit "(" is taken as a plain item, since nextToken would start a new list
        // at depth 0 and defeat the limit. The next ")" then closes the current list.
        const Token item = next.isOperator(kHtmlOpenParen) ? nextPlain() : nextToken();
        items.push_back(item);
    }
    return m_dictionary->addTokenGroup(items, kGroupList);
}

Token XmlTokenReader::nextName()
{
    const Token first = nextPlain();
    return first.isEmpty() ? first : qualifyName(first);
}

// Looks two tokens ahead before taking anything, so a separator followed by a blank or the end
// stays unread and the first token is returned ungrouped.
Token XmlTokenReader::qualifyName(Token first)
{
    if (!m_raw || !isNameSeparator(rawAt(*m_raw, 0)) || isBlank(rawAt(*m_raw, 1)) ||
        rawAt(*m_raw, 1).isEmpty())
        return first;
    std::vector<Token>& parts = m_groups->parts;
    parts.assign(1, first);
    while (isNameSeparator(rawAt(*m_raw, 0))) {
        const Token after = rawAt(*m_raw, 1);
        if (after.isEmpty() || isBlank(after))
            break;
        parts.push_back(m_raw->nextToken());
        // Names go on over words and digits ("xsl:value-of", "section-2"); anything else ends
        // the name after its separator and stays to be read.
        if (!isWord(after) && !after.isNumber())
            break;
        parts.push_back(m_raw->nextToken());
    }
    return internGroup(parts, kGroupName);
}

// Stops before a blank, the terminator or a closing "?>" operator and leaves it unread. A value of
// one token is returned as it is, without a group.
Token XmlTokenReader::readUnquoted(Token first, int terminator)
{
    std::vector<Token> tokens{first};
    while (m_raw && !isSpaceNext()) {
        const Token next = rawAt(*m_raw, 0);
        if (next.isEmpty() || next.isOperator(terminator) || next.isOperator(kHtmlPiClose))
            break;
        tokens.push_back(nextToken());
    }
    if (tokens.size() == 1)
        return first;
    return m_dictionary->addTokenGroup(tokens, kGroupUnquoted);
}

// Equal token sequences of the same type share one group token, as long as they come through here.
Token XmlTokenReader::internGroup(std::span<const Token> tokens, int type)
{
    if (const Token found = m_groups->find(tokens, type))
        return found;
    const Token group = m_dictionary->addTokenGroup(tokens, type);
    m_groups->add(tokens, type, group);
    return group;
}

std::uint32_t XmlGroupIndex::hashOf(std::span<const Token> tokens, int type)
{
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ static_cast<std::uint32_t>(type);
    for (const Token t : tokens)
        h = (h ^ t.getWord()) * 0xBF58476D1CE4E5B9ull;
    // Folds high bits into the low ones, which are what the table mask picks from.
    h ^= h >> 29;
    return static_cast<std::uint32_t>(h);
}

// Settles a hash match by comparing the stored words: the type first, then one word for each
// token.
bool XmlGroupIndex::sameKey(const Slot& slot, std::span<const Token> tokens, int type) const
{
    if (slot.length != tokens.size() + 1)
        return false;
    const std::uint32_t* key = m_keys.data() + slot.offset;
    if (key[0] != static_cast<std::uint32_t>(type))
        return false;
    for (std::size_t i = 0; i < tokens.size(); ++i)
        if (key[i + 1] != tokens[i].getWord())
            return false;
    return true;
}

// Returns the slot holding the key, or the free slot where it belongs. The table must be
// non-empty, a power of two in size and have a free slot, or the probing would not end.
std::size_t XmlGroupIndex::slotOf(std::span<const Token> tokens, int type, std::uint32_t hash) const
{
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = m_slots[i];
        if (slot.length == 0 || (slot.hash == hash && sameKey(slot, tokens, type)))
            return i;
    }
}

Token XmlGroupIndex::find(std::span<const Token> tokens, int type) const
{
    if (m_slots.empty())
        return Token();
    const Slot& slot = m_slots[slotOf(tokens, type, hashOf(tokens, type))];
    return slot.length == 0 ? Token() : slot.group;
}

void XmlGroupIndex::grow()
{
    // Kept at most half full, so that a search ends soon at a free slot.
    std::vector<Slot> old(std::max<std::size_t>(64, m_slots.size() * 2));
    old.swap(m_slots);
    const std::size_t mask = m_slots.size() - 1;
    for (const Slot& slot : old) {
        if (slot.length == 0)
            continue;
        // Keys in the old table are distinct, so the stored hash alone finds a place; offsets into
        // m_keys stay valid.
        std::size_t i = slot.hash & mask;
        while (m_slots[i].length != 0)
            i = (i + 1) & mask;
        m_slots[i] = slot;
    }
}

void XmlGroupIndex::add(std::span<const Token> tokens, int type, Token group)
{
    // Growing comes before the slot is looked up, as it moves the slots. With 64 slots the 33rd
    // entry triggers it, since 66 exceeds 64.
    if ((m_count + 1) * 2 > m_slots.size())
        grow();
    const std::uint32_t hash = hashOf(tokens, type);
    Slot& slot = m_slots[slotOf(tokens, type, hash)];
    if (slot.length != 0)
        return;
    slot.hash = hash;
    slot.offset = static_cast<std::uint32_t>(m_keys.size());
    // Counts the type word too, so even an empty sequence has length 1 and 0 can mark a free slot.
    slot.length = static_cast<std::uint32_t>(tokens.size() + 1);
    slot.group = group;
    m_keys.push_back(static_cast<std::uint32_t>(type));
    for (const Token t : tokens)
        m_keys.push_back(t.getWord());
    ++m_count;
}

} // namespace olv::languages
