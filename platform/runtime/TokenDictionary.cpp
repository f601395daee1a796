/*
 * Turns pieces of text into token words and token words back into text. Names, other texts,
 * numbers and comments each have their own store, and a token's type says which store its id
 * belongs to. Groups are records in m_groups whose tokens lie in shared chunks, so a handle stays
 * the same when its group moves. The compact name and text tables and the comment bytes are the
 * working data; m_identifiers, m_strings and m_comments are copies brought up to date when asked
 * for or saved. Loading fills the copies first and rebuilds the working data from them.
 */
#include "TokenDictionary.h"

#include "Archive.h"
#include "AsciiChar.h"
#include "Tokenizer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <unordered_set>

namespace olv {

namespace {

// isWordByte as a table: getToken asks it of every byte of every name it is given.
constexpr std::array<bool, 256> kWordBytes = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[static_cast<std::size_t>(c)] = isWordByte(static_cast<char>(c));
    return table;
}();

// Groups may hold groups; a group that holds itself (built so, or read from a damaged file)
// is walked only this deep.
constexpr int kMaxGroupDepth = 64;

// Whole words at a time, the ragged tail by a read that overlaps what was compared.
bool allBytesAre(std::string_view text, char c)
{
    const std::size_t n = text.size();
    const auto same = [&](auto word, std::size_t at) {
        decltype(word) w;
        std::memcpy(&w, text.data() + at, sizeof w);
        // The product repeats the byte in each position, and the cast keeps as many as the word
        // has: a blank, 0x20, becomes 0x2020 for two bytes.
        return w == static_cast<decltype(word)>(0x0101010101010101ull * static_cast<unsigned char>(c));
    };
    if (n < 2)
        return n == 1 && text[0] == c;
    if (n < 4)
        return same(std::uint16_t{}, 0) && same(std::uint16_t{}, n - 2);
    // With 6 bytes the reads start at 0 and 2 and share the two bytes in the middle.
    if (n < 8)
        return same(std::uint32_t{}, 0) && same(std::uint32_t{}, n - 4);
    // Stops before the last full word, which the final read covers: 16 bytes are read at 0 and 8,
    // 17 bytes at 0, 8 and 9.
    for (std::size_t i = 0; i + 8 < n; i += 8)
        if (!same(std::uint64_t{}, i))
            return false;
    return same(std::uint64_t{}, n - 8);
}

bool isQuote(char c)
{
    return c == '"' || c == '\'';
}

bool containsText(std::string_view text, std::string_view key, bool ignoreCase)
{
    if (key.size() > text.size())
        return false;
    // An empty key would match at once; findTokens() returns before it gets here with one.
    for (std::size_t i = 0; i + key.size() <= text.size(); ++i) {
        const std::string_view part = text.substr(i, key.size());
        if (ignoreCase ? equalsIgnoreAsciiCase(part, key) : part == key)
            return true;
    }
    return false;
}

} // namespace

TokenDictionary::TokenDictionary() : TokenDictionary(make<KeywordDictionary>(), make<OperatorDictionary>()) {}

TokenDictionary::TokenDictionary(Ref<KeywordDictionary> keywords, Ref<OperatorDictionary> operators)
    : m_keywords(std::move(keywords)), m_operators(std::move(operators)),
      m_identifiers(make<KeywordDictionary>()), m_strings(make<KeywordDictionary>()),
      m_numbers(make<VectorString>()), m_comments(make<VectorString>())
{
    // The compact table and its shown copy must have the same id range, because the copy takes
    // over the ids of the table. Names start at 1, texts at 0.
    m_names.setIdRange(1);
    m_identifiers->setIdRange(1);
    m_identifiers->setDefaultKind(Token::kIdentifier);
    m_texts.setIdRange(0);
    m_strings->setIdRange(0);
    m_strings->setDefaultKind(Token::kString);
    // -1 stands for a run not interned yet, since 0 is a valid text id.
    m_spaceIds.fill(-1);
    m_tabIds.fill(-1);
}

void TokenDictionary::setKeywords(Ref<KeywordDictionary> keywords)
{
    m_keywords = std::move(keywords);
}

void TokenDictionary::setOperators(Ref<OperatorDictionary> operators)
{
    m_operators = std::move(operators);
}

// Changes the range of the table and of its copy together, so that showTable() can add entries
// under the ids they already have.
void TokenDictionary::setNameIdRange(int first, int last)
{
    m_names.setIdRange(first, last);
    m_identifiers->setIdRange(first, last);
}

// Gives one token for a whole piece of text. A plain word goes straight to the name lookup; other
// text is run through a Tokenizer that works on this dictionary, and several resulting tokens are
// put into a group of type 0.
Token TokenDictionary::getToken(std::string_view text)
{
    if (text.empty())
        return Token();
    // A leading digit sends the text to the tokenizer, so "9a" is not taken as a name. The
    // characters the operator dictionary allows in identifiers count as word characters here.
    const bool word =
        !(text[0] >= '0' && text[0] <= '9') && std::all_of(text.begin(), text.end(), [&](char c) {
            return kWordBytes[static_cast<unsigned char>(c)] ||
                   (m_operators && m_operators->getIdentifierChars().indexOf(c) >= 0);
        });
    if (word)
        return getNameToken(text);
    Tokenizer scanner(*this, Tokenizer::Borrowed{});
    scanner.setInput(text);
    TokenArray tokens;
    scanner.tokenize(tokens);
    std::vector<Token> significant;
    for (const Token t : tokens)
        if (!t.isWhiteSpace())
            significant.push_back(t);
    // The text was blank throughout, so its first token is the answer; get(0) gives the empty
    // token if the tokenizer made none.
    if (significant.empty())
        return tokens.get(0);
    if (significant.size() == 1)
        return significant[0];
    return addTokenGroup(significant, 0);
}

// Looks a word up as keyword or name. Without match options one exact lookup in m_names serves
// both, as the keywords are reserved there first. With options the keyword dictionary is asked
// first, under its own case rule, and the names after it.
Token TokenDictionary::nameToken(std::string_view word, std::uint32_t hash)
{
    if (m_matchOptions == 0) {
        reserveKeywords();
        return m_names.findOrAddWord(word, hash, Token::kIdentifier);
    }
    if (m_keywords)
        if (const Token k = m_keywords->findToken(word, hash, (m_matchOptions & kMatchIgnoreCase) != 0))
            return k;
    return identifierToken(word, hash);
}

// Finds or adds a name without looking at the keywords. The case rule for names is separate from
// the one for keywords, and with it a word takes the id of the entry already found, whatever its
// spelling.
Token TokenDictionary::identifierToken(std::string_view word, std::uint32_t hash)
{
    const Token found = m_names.findToken(word, hash, (m_matchOptions & kMatchNamesIgnoreCase) != 0);
    // The type is set afresh, so the result is an identifier whatever type the found entry
    // carries.
    return Token(found ? found.getId() : m_names.addNext(word, hash, Token::kIdentifier), Token::kIdentifier);
}

// Prepares the name table for a text of the given size, counting one name for 64 bytes up to
// 16384: 4095 bytes expect none, 4096 expect 64, and from 1 MiB on the number stays at 16384.
void TokenDictionary::expectText(std::size_t bytes)
{
    // Room is made (and its memory filled) ahead only for files of ordinary size; a large
    // one may repeat a few names over and over, and its tables grow as they fill.
    m_expectedNames = bytes >= 4096 ? std::min<std::size_t>(bytes / 64, 1 << 14) : 0;
    // Keywords not yet in the name table make the room when they go in.
    if (m_expectedNames > 0 && m_reservedFrom == m_keywords.get() &&
        m_reservedCount == (m_keywords ? m_keywords->getEntries().size() : 0))
        m_names.reserve(m_expectedNames);
}

// Puts the keywords into the name table, where nameToken() finds them with the same lookup as
// names. An absent keyword dictionary counts as an empty one.
void TokenDictionary::reserveKeywords()
{
    if (m_keywords)
        m_names.reserveWords(m_keywords->getIndex(), m_keywords->getIndexedTokens(), m_expectedNames);
    else
        m_names.reserveWords(TextIndex(), {}, m_expectedNames);
    // expectText() compares both values to learn whether the current keywords, including later
    // additions, are already in the name table.
    m_reservedFrom = m_keywords.get();
    m_reservedCount = m_keywords ? m_keywords->getEntries().size() : 0;
}

Token TokenDictionary::getIdentifierToken(std::string_view word)
{
    return identifierToken(word, TextIndex::hash(word));
}

// Gives equal texts of one type the same id. Strings, white space, continuations, preprocessor
// words and symbols share m_texts, so the type takes part in the search and is stored as the
// entry's kind.
Token TokenDictionary::internString(std::string_view text, int type)
{
    const std::uint32_t hash = TextIndex::hash(text);
    if (const Token found = m_texts.findToken(text, hash, false, type))
        return found;
    return Token(m_texts.addNext(text, hash, static_cast<std::uint8_t>(type)), type);
}

Token TokenDictionary::appendListed(VectorString& list, std::string_view text, int type)
{
    // Ids run from 0 to 0xFFFFFF, so the last entry goes in while the size is still 0xFFFFFF. One
    // more would be cut to 24 bits by the Token constructor and come out as id 0.
    if (list.size() > Token::kMaxId)
        throw IllegalStateException(
            String::format("more than %d entries of token type %d", Token::kMaxId, type));
    list.add(String(text));
    return Token(list.size() - 1, type);
}

Token TokenDictionary::getStringToken(std::string_view text)
{
    return internString(text, Token::kString);
}

// Numbers are told apart by spelling, not value: "10" and "0xA" get different ids, and a repeated
// "10" gets the first one again. m_numberIndex maps the text to its position in m_numbers, so the
// two must grow together.
Token TokenDictionary::getNumberToken(std::string_view text)
{
    const std::uint32_t hash = TextIndex::hash(text);
    const int found = m_numberIndex.find(text, hash);
    if (found >= 0)
        return Token(found, Token::kNumber);
    const Token token = appendListed(*m_numbers, text, Token::kNumber);
    m_numberIndex.insert(text, hash, token.getId());
    return token;
}

Token TokenDictionary::getNumberToken(int value)
{
    // Goes through the decimal text, so 42 and a scanned "42" share one token.
    return getNumberToken(String::valueOf(value).view());
}

Token TokenDictionary::getCommentToken(std::string_view text, int kind)
{
    // The kind lives in the token alone; the comment store is one sequence for the four kinds.
    if (!Token::isCommentType(kind))
        throw IllegalArgumentException(String::format("comment kind %d (10, 12, 13 or 14)", kind));
    // Comments are kept as met: they seldom repeat, and are the longest texts.
    if (m_commentEnds.size() > Token::kMaxId)
        throw IllegalStateException(
            String::format("more than %d entries of token type %d", Token::kMaxId, kind));
    m_commentBytes.append(text);
    m_commentEnds.push_back(m_commentBytes.size());
    return Token(static_cast<int>(m_commentEnds.size() - 1), kind);
}

std::string_view TokenDictionary::commentText(int index) const
{
    // A negative index becomes a huge unsigned one and falls under the range check. The returned
    // view points into the shared bytes, which a later comment may move.
    const auto i = static_cast<std::size_t>(index);
    if (i >= m_commentEnds.size())
        return {};
    const std::size_t begin = i ? m_commentEnds[i - 1] : 0;
    return std::string_view(m_commentBytes).substr(begin, m_commentEnds[i] - begin);
}

// The copies catch up with what was added since the last call, entry by entry in the same
// order, so that they answer as the compact tables do.
void TokenDictionary::showTable(const TextTable& table, KeywordDictionary& shown) const
{
    // The getters that end up here are const but write to the copy, so callers on different
    // threads take turns.
    const std::lock_guard<std::mutex> lock(m_showing);
    const std::vector<TextTable::Entry>& entries = table.getEntries();
    // The copy's own size tells where to go on: with 5 entries in the copy and 8 in the table,
    // entries 5, 6 and 7 are added. This relies on the table growing at its end.
    for (std::size_t i = shown.getEntries().size(); i < entries.size(); ++i)
        shown.add(make<Keyword>(String(table.getText(entries[i])), entries[i].id, entries[i].kind));
}

// The way back from showTable(), used after loading. The id range is set before the entries go in,
// and ids and kinds are kept, because saved tokens refer to them.
void TokenDictionary::takeTable(const KeywordDictionary& shown, TextTable& table)
{
    table.clear();
    table.setIdRange(shown.getFirstId(), shown.getLastId());
    for (const Ref<Keyword>& e : shown.getEntries())
        table.add(e->getText().view(), e->getId(), e->getKind());
}

void TokenDictionary::showComments() const
{
    const std::lock_guard<std::mutex> lock(m_showing);
    // Index i means the same comment in the list and in the bytes, so the list's size is the first
    // one still to copy.
    for (auto i = static_cast<std::size_t>(m_comments->size()); i < m_commentEnds.size(); ++i)
        m_comments->add(String(commentText(static_cast<int>(i))));
}

// Rebuilds the bytes and ends from the loaded list in its order, which keeps the comment ids
// valid.
void TokenDictionary::takeComments()
{
    m_commentBytes.clear();
    m_commentEnds.clear();
    for (const String& text : *m_comments) {
        m_commentBytes.append(text.view());
        m_commentEnds.push_back(m_commentBytes.size());
    }
}

const Ref<KeywordDictionary>& TokenDictionary::getIdentifierTable() const
{
    // The caller gets the same copy each time; names added after this call show up in it at the
    // next one.
    showTable(m_names, *m_identifiers);
    return m_identifiers;
}

const Ref<KeywordDictionary>& TokenDictionary::getStringTable() const
{
    showTable(m_texts, *m_strings);
    return m_strings;
}

const Ref<VectorString>& TokenDictionary::getCommentList() const
{
    showComments();
    return m_comments;
}

// A word of the keyword dictionary keeps its keyword token; another one is interned as a
// preprocessor string.
Token TokenDictionary::getPreToken(std::string_view text)
{
    if (m_keywords)
        if (const Token k =
                m_keywords->findToken(text, TextIndex::hash(text), (m_matchOptions & kMatchIgnoreCase) != 0))
            return k;
    return internString(text, Token::kPreString);
}

// Answers short runs of blanks or of tabs from an array indexed by their length, without hashing:
// after the first run of four blanks, m_spaceIds[4] holds its id. Mixed and longer runs are
// interned like other texts. The remembered ids belong to m_texts and must be dropped when that
// table is replaced, which rebuildListIndexes() does.
Token TokenDictionary::whiteSpaceToken(std::string_view text)
{
    const std::size_t n = text.size();
    if (n > 0 && n < m_spaceIds.size() && allBytesAre(text, ' ')) {
        if (m_spaceIds[n] < 0)
            m_spaceIds[n] = internString(text, Token::kWhiteSpace).getId();
        return Token(m_spaceIds[n], Token::kWhiteSpace);
    }
    if (n > 0 && n < m_tabIds.size() && allBytesAre(text, '\t')) {
        if (m_tabIds[n] < 0)
            m_tabIds[n] = internString(text, Token::kWhiteSpace).getId();
        return Token(m_tabIds[n], Token::kWhiteSpace);
    }
    return internString(text, Token::kWhiteSpace);
}

Token TokenDictionary::getContinuationToken(std::string_view text)
{
    return internString(text, Token::kLineContinuation);
}

Token TokenDictionary::getSymbolToken(std::string_view text)
{
    return internString(text, Token::kSymbol);
}

// The quotes are taken off first, so the string token "abc" in quotes becomes the name abc. Tokens
// of other types come back unchanged.
Token TokenDictionary::stringToIdentifier(Token token)
{
    if (!token.isString())
        return token;
    return getIdentifierToken(getStringValue(token).view());
}

std::string_view TokenDictionary::getText(Token token) const
{
    // Groups have no single stored text; toString() puts theirs together. For them and for the
    // empty token the result is empty.
    if (!token.isSingle())
        return {};
    const int id = token.getId();
    const auto entryText = [id](const KeywordDictionary* table) -> std::string_view {
        const Keyword* k = table ? table->getKeyword(id) : nullptr;
        return k ? k->getText().view() : std::string_view();
    };
    // An id is cut to 24 bits and so is not negative, which leaves the upper bound to test.
    const auto listed = [id](const VectorString& list) -> std::string_view {
        return id < list.size() ? list.get(id).view() : std::string_view();
    };
    switch (token.getType()) {
    case Token::kOperator:
        return entryText(m_operators.get());
    case Token::kKeyword:
        return entryText(m_keywords.get());
    case Token::kIdentifier:
        return m_names.getText(id);
    case Token::kString:
    case Token::kWhiteSpace:
    case Token::kLineContinuation:
    case Token::kPreString:
    case Token::kSymbol:
        return m_texts.getText(id);
    case Token::kNumber:
        return listed(*m_numbers);
    case Token::kNewline:
        // Line ends are in no table; their id alone says which one it is, and an unknown id reads
        // as a line feed.
        return id == Token::kNewlineCRLF ? "\r\n" : id == Token::kNewlineCR ? "\r" : "\n";
    default:
        return Token::isCommentType(token.getType()) ? commentText(id) : std::string_view();
    }
}

namespace {

// Whether the text ends in a number: the run of word characters at its end starts with a digit.
bool endsInNumber(std::string_view text)
{
    // "a+10" ends in a number, as its last run is "10"; "x10" does not, as the run starts with x.
    std::size_t start = text.size();
    while (start > 0 && (std::isalnum(static_cast<unsigned char>(text[start - 1])) || text[start - 1] == '_'))
        --start;
    return start < text.size() && std::isdigit(static_cast<unsigned char>(text[start]));
}

} // namespace

// Appends the text of a token, or of a group's tokens in turn, with a blank where two neighbours
// would otherwise read as one. The decision looks at the end of what `out` already holds, so the
// result depends on the text before it.
void TokenDictionary::appendText(String& out, Token token, int depth) const
{
    if (const Group* g = groupOf(token)) {
        // What lies deeper is left out, which ends the walk through a group that contains itself.
        if (depth >= kMaxGroupDepth)
            return;
        for (const Token t : tokensOf(*g))
            appendText(out, t, depth + 1);
        return;
    }
    const std::string_view text = getText(token);
    if (text.empty())
        return;
    // Without the C operators just two words are kept apart: "a" and "b" give "a b", while "-" and
    // "-" give "--".
    if (!separatesOperators()) {
        if (!out.isEmpty() && isWordByte(out.str().back()) && isWordByte(text.front()))
            out += ' ';
        out.str().append(text);
        return;
    }
    // ">>>" ">" stay together: no longer operator starts so, and "A<B<C<D>>>>" reads as written.
    const bool afterLongestShift = out.str().ends_with(">>>") && text.front() == '>';
    // "0 ... 3": a number and the dots after it would read as one number ("0...3"); a name
    // after "operator\"\"" would be the empty string's suffix.
    if ((text.starts_with("...") && endsInNumber(out.str())) ||
        (out.str().ends_with("\"\"") &&
         (std::isalpha(static_cast<unsigned char>(text.front())) || text.front() == '_')))
        out += ' ';
    // Two tokens "-" come out as "- -" and not as a decrement, and two names get a blank between
    // them.
    if (!out.isEmpty() && ((isWordByte(out.str().back()) && isWordByte(text.front())) ||
                           (joinsAsOneOperator(out.str().back(), text.front()) && !afterLongestShift)))
        out += ' ';
    out.str().append(text);
}

bool TokenDictionary::separatesOperators() const
{
    // Only the C family reads "a - -b", "x / /y" or "y < = 4" otherwise than written together;
    // markup, Basic and COBOL texts come back exactly as their tokens were written.
    const Keyword* op = m_operators ? m_operators->match("++") : nullptr;
    // The text is compared as well, since match() may answer with another operator than the one
    // asked for.
    return op && op->getText().view() == "++";
}

// Tells whether two neighbouring characters would begin an operator or a comment when written
// together. One character from each side is enough: "+" before "+=" is caught by the pair "++",
// and "/" before "*" by the opening of a comment.
bool TokenDictionary::joinsAsOneOperator(char last, char first)
{
    static constexpr std::string_view kPairs[] = {"->", "++", "--", "<<", ">>", "<=", ">=", "==", "!=", "&&",
                                                  "||", "*=", "/=", "%=", "+=", "-=", "&=", "|=", "^=", "::",
                                                  "..", ".*", "##", "//", "/*", "<:", ":>", "<%", "%>", "%:"};
    for (const std::string_view pair : kPairs)
        if (pair[0] == last && pair[1] == first)
            return true;
    return false;
}

String TokenDictionary::toString(Token token) const
{
    if (token.isSingle())
        return String(getText(token));
    String out;
    appendText(out, token, 0);
    return out;
}

// With `last` set the tokens are written as one running text, so neighbours are separated where
// needed: the names a and b give "a b". Otherwise they are joined as they stand, "ab", and blanks
// are added just inside groups.
String TokenDictionary::tokensToString(std::span<const Token> tokens, bool last) const
{
    String out;
    for (const Token t : tokens) {
        if (last) {
            appendText(out, t, 0);
        } else if (t.isSingle()) {
            out.str().append(getText(t));
        } else {
            // The group is built in a string of its own, so that the text before it does not add a
            // blank in front.
            String part;
            appendText(part, t, 0);
            out += part;
        }
    }
    return out;
}

// Takes off one pair of equal quotes around a string token. A lone quote or an unequal pair stays,
// and escapes inside are not resolved.
String TokenDictionary::getStringValue(Token token) const
{
    String text = toString(token);
    const std::string_view v = text.view();
    if (token.isString() && v.size() >= 2 && isQuote(v.front()) && v.back() == v.front())
        return String(v.substr(1, v.size() - 2));
    return text;
}

// Reads an optional sign and then decimal digits, or hex digits after 0x or &H, up to the first
// other character: "-0x10" gives -16, "12ab" gives 12 and "ab" gives 0. A group works too, as its
// text is put together first.
int TokenDictionary::getIntValue(Token token) const
{
    const String text = toString(token);
    std::string_view v = text.view();
    bool negative = false;
    if (!v.empty() && (v[0] == '-' || v[0] == '+')) {
        negative = v[0] == '-';
        v.remove_prefix(1);
    }
    // Unsigned arithmetic wraps without undefined behaviour: "4294967297" gives 1 and "0xFFFFFFFF"
    // gives -1.
    std::uint32_t value = 0;
    // At least one character must follow the prefix; a bare "0x" is read as decimal and gives 0.
    if (v.size() > 2 &&
        ((v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) || (v[0] == '&' && (v[1] == 'H' || v[1] == 'h')))) {
        for (std::size_t i = 2; i < v.size() && hexDigitValue(v[i]) >= 0; ++i)
            value = value * 16 + static_cast<std::uint32_t>(hexDigitValue(v[i]));
    } else {
        for (std::size_t i = 0; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i)
            value = value * 10 + static_cast<std::uint32_t>(v[i] - '0');
    }
    if (negative)
        value = 0u - value;
    return static_cast<int>(value);
}

// Reads the text as hex whether or not it has a prefix, so "10" gives 16. A sign is not accepted
// and ends the reading at 0.
int TokenDictionary::getHexValue(Token token) const
{
    const String text = toString(token);
    std::string_view v = text.view();
    if (v.size() >= 2 &&
        ((v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) || (v[0] == '&' && (v[1] == 'H' || v[1] == 'h'))))
        v.remove_prefix(2);
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < v.size() && hexDigitValue(v[i]) >= 0; ++i)
        value = value * 16 + static_cast<std::uint32_t>(hexDigitValue(v[i]));
    return static_cast<int>(value);
}

// Null for a token that is no group and for an index this dictionary does not have. The pointer
// goes into m_groups and must not be kept across the adding of a group, which may move the
// records.
TokenDictionary::Group* TokenDictionary::groupOf(Token handle)
{
    return handle.isGroup() && static_cast<std::size_t>(handle.getId()) < m_groups.size()
               ? &m_groups[handle.getId()]
               : nullptr;
}

const TokenDictionary::Group* TokenDictionary::groupOf(Token handle) const
{
    return handle.isGroup() && static_cast<std::size_t>(handle.getId()) < m_groups.size()
               ? &m_groups[handle.getId()]
               : nullptr;
}

// Stores a copy of the tokens with no spare room and returns the handle of the new group. An empty
// span still makes a group, with size and capacity 0.
Token TokenDictionary::addTokenGroup(std::span<const Token> tokens, int groupType)
{
    // The index has to fit the 24 bits of a handle; a larger one would be cut and name another
    // group.
    if (m_groups.size() > static_cast<std::size_t>(Token::kMaxId))
        throw IllegalStateException(
            String::format("more than %d token groups in one dictionary", Token::kMaxId));
    Group group;
    group.type = groupType;
    placeGroup(group, tokens, tokens.size());
    m_groups.push_back(group);
    return Token::groupHandle(static_cast<int>(m_groups.size() - 1));
}

// Finds room for `capacity` tokens, copies the given ones there and points the group at it,
// leaving its type alone. `capacity` must be at least the number of tokens. Chunks do not move
// once made, so the places of other groups stay valid.
void TokenDictionary::placeGroup(Group& group, std::span<const Token> tokens, std::size_t capacity)
{
    // The largest chunk shared by groups, in tokens.
    constexpr std::size_t kMaxChunk = std::size_t{1} << 14;
    if (capacity == 0) {
        group.chunk = group.offset = group.size = group.capacity = 0;
        return;
    }
    if (capacity > UINT32_MAX)
        throw IllegalStateException("a token group of more than 2^32 tokens");
    std::size_t chunk = m_chunkCurrent;
    std::size_t offset = 0;
    // The limit is 4096 tokens, a quarter of the largest shared chunk; this bounds the room left
    // over when a group does not fit the current chunk.
    if (capacity > kMaxChunk / 4) {
        // A long group has a chunk of its own; the current one stays current.
        m_groupChunks.push_back(std::make_unique<Token[]>(capacity));
        chunk = m_groupChunks.size() - 1;
    } else {
        // The rest of the old chunk stays unused. With a next size of 64, a group of 100 gets a
        // chunk of exactly 100 and the next size becomes 128; the doubling stops at 16384.
        if (m_chunkSize - m_chunkUsed < capacity) {
            m_chunkSize = std::max(capacity, m_nextChunkSize);
            m_nextChunkSize = std::min(m_nextChunkSize * 2, kMaxChunk);
            m_groupChunks.push_back(std::make_unique<Token[]>(m_chunkSize));
            m_chunkCurrent = chunk = m_groupChunks.size() - 1;
            m_chunkUsed = 0;
        }
        offset = m_chunkUsed;
        m_chunkUsed += capacity;
    }
    std::copy(tokens.begin(), tokens.end(), m_groupChunks[chunk].get() + offset);
    group.chunk = static_cast<std::uint32_t>(chunk);
    group.offset = static_cast<std::uint32_t>(offset);
    group.size = static_cast<std::uint32_t>(tokens.size());
    group.capacity = static_cast<std::uint32_t>(capacity);
}

// The span points into a chunk. If the group later moves to a larger place, the span keeps showing
// the old tokens, so it has to be fetched again after addToGroup().
std::span<const Token> TokenDictionary::getGroupTokens(Token handle) const
{
    const Group* g = groupOf(handle);
    return g ? tokensOf(*g) : std::span<const Token>();
}

int TokenDictionary::getGroupType(Token handle) const
{
    const Group* g = groupOf(handle);
    return g ? g->type : 0;
}

void TokenDictionary::setGroupType(Token handle, int groupType)
{
    if (Group* g = groupOf(handle))
        g->type = groupType;
}

// Appends to what the handle names and may replace the handle. A group grows in place or moves
// under the same handle, the empty token becomes a new group of one, and a single token becomes
// the first of a pair.
void TokenDictionary::addToGroup(Token& handle, Token token)
{
    if (Group* g = groupOf(handle)) {
        if (g->size < g->capacity) {
            m_groupChunks[g->chunk][g->offset + g->size] = token;
            ++g->size;
            return;
        }
        // Moves to a place with twice the room, the token after its own.
        std::vector<Token> tokens(tokensOf(*g).begin(), tokensOf(*g).end());
        tokens.push_back(token);
        Group moved = *g;
        // A group of one moves when its second token comes and gets room for 4; the fifth token
        // moves it again, to room for 10. The old place is not used again.
        placeGroup(moved, tokens, std::max<std::size_t>(4, tokens.size() * 2));
        // Replacing the record under the same index keeps every copy of the handle valid.
        m_groups[static_cast<std::size_t>(handle.getId())] = moved;
        return;
    }
    if (handle.isEmpty()) {
        handle = addTokenGroup(std::span<const Token>(&token, 1), 0);
        return;
    }
    const Token pair[2] = {handle, token};
    handle = addTokenGroup(pair, 0);
}

void TokenDictionary::compactGroup(Token handle)
{
    // Groups keep the room they were given; a chunk's memory goes with the dictionary.
    (void)handle;
}

bool TokenDictionary::equalTokens(Token a, Token b) const
{
    return equalTokens(a, b, 0);
}

// Equal words are equal at once; otherwise two groups are compared token by token, into nested
// groups. The group types play no part. Beyond the depth limit, tokens with different words count
// as different, which ends the comparison of groups that contain themselves.
bool TokenDictionary::equalTokens(Token a, Token b, int depth) const
{
    if (a == b)
        return true;
    const Group* ga = groupOf(a);
    const Group* gb = groupOf(b);
    if (!ga || !gb || ga->size != gb->size || depth >= kMaxGroupDepth)
        return false;
    const std::span<const Token> ta = tokensOf(*ga);
    const std::span<const Token> tb = tokensOf(*gb);
    for (std::size_t i = 0; i < ta.size(); ++i)
        if (!equalTokens(ta[i], tb[i], depth + 1))
            return false;
    return true;
}

// Searches the keywords, operators, names and numbers, in this order, for a text that contains the
// key or, with `wholeToken`, equals it. Strings and comments are not searched, and an empty key
// finds nothing.
Ref<TokenArray> TokenDictionary::findTokens(const String& key, bool ignoreCase, bool wholeToken) const
{
    auto result = make<TokenArray>();
    if (key.isEmpty())
        return result;
    const auto matches = [&](std::string_view text) {
        if (wholeToken)
            return ignoreCase ? equalsIgnoreAsciiCase(text, key.view()) : text == key.view();
        return containsText(text, key.view(), ignoreCase);
    };
    std::unordered_set<std::uint32_t> seen;
    const auto take = [&](Token t) {
        // A token word goes into the result once, even if several entries lead to it.
        if (seen.insert(t.getWord()).second)
            result->add(t);
    };
    const KeywordDictionary* tables[] = {m_keywords.get(), m_operators.get()};
    for (const KeywordDictionary* table : tables) {
        if (!table)
            continue;
        // The operators have one fixed type. A keyword entry brings its own kind, and kind 0
        // counts as an ordinary keyword.
        const int type = table == m_operators.get() ? Token::kOperator : -1;
        for (const Ref<Keyword>& e : table->getEntries())
            if (matches(e->getText().view()))
                take(Token(e->getId(), type > 0 ? type : (e->getKind() ? e->getKind() : Token::kKeyword)));
    }
    for (const TextTable::Entry& e : m_names.getEntries())
        if (matches(m_names.getText(e)))
            take(Token(e.id, Token::kIdentifier));
    for (int i = 0; i < m_numbers->size(); ++i)
        if (matches(m_numbers->get(i).view()))
            take(Token(i, Token::kNumber));
    return result;
}

String TokenDictionary::toString() const
{
    return String::format("%s (%d names, %d strings, %d numbers, %d comments)",
                          getClass()->getClassName().c_str(), m_names.getCount(), m_texts.getCount(),
                          m_numbers->size(), static_cast<int>(m_commentEnds.size()));
}

void TokenDictionary::rebuildListIndexes()
{
    m_numberIndex.clear();
    for (int i = 0; i < m_numbers->size(); ++i) {
        const std::string_view text = m_numbers->get(i).view();
        // The first of equal texts wins: for the list "1", "2", "1" the index answers 0 for "1".
        if (m_numberIndex.find(text, TextIndex::hash(text)) < 0)
            m_numberIndex.insert(text, TextIndex::hash(text), i);
    }
    // The remembered ids may belong to a text table that loading has replaced.
    m_spaceIds.fill(-1);
    m_tabIds.fill(-1);
}

namespace {

void ioTexts(Archive& ar, VectorString& list)
{
    if (ar.IsStoring()) {
        ar.writeCount(static_cast<std::size_t>(list.size()));
        for (const String& s : list) {
            String copy = s;
            ar.io(copy);
        }
        return;
    }
    list.clear();
    const std::size_t count = ar.readCount(4);
    // The limit is 16777216, the number of entries that 24-bit ids can name.
    if (count > static_cast<std::size_t>(Token::kMaxId) + 1)
        ar.fail(String::format("%zu texts in one token list", count));
    for (std::size_t i = 0; i < count; ++i) {
        String s;
        ar.io(s);
        list.add(std::move(s));
    }
}

template <class T>
void ioTable(Archive& ar, Ref<T>& table, const char* className, const char* what)
{
    if (ar.IsStoring()) {
        ar.writeObject(table.get());
        return;
    }
    Ref<T> read = ref_cast<T>(ar.readObject(className));
    if (!read)
        ar.fail(String("token dictionary without its ") + what);
    // The member is replaced after the check, so a missing table does not put a null in its place.
    table = std::move(read);
}

} // namespace

// The document's own tables always go out; the keyword and operator dictionaries only when
// they are this dictionary's own: a language's shared tables come back from its constructor.
void TokenDictionary::serialize(Archive& ar)
{
    // io() writes or reads depending on the archive, so the shared steps below fix the order of
    // the format for both directions.
    std::uint8_t version = 1;
    ar.io(version);
    if (!ar.IsStoring() && version != 1)
        ar.fail(String::format("token dictionary version %u", version));
    ar.io(m_matchOptions);

    // When loading, the flag is overwritten by the saved one; if that is false, the dictionary
    // this object already has stays in use.
    bool ownKeywords = m_keywords && !m_keywords->isShared();
    ar.io(ownKeywords);
    if (ownKeywords)
        ioTable(ar, m_keywords, "KeywordDictionary", "keyword dictionary");
    bool ownOperators = m_operators && !m_operators->isShared();
    ar.io(ownOperators);
    if (ownOperators)
        ioTable(ar, m_operators, "OperatorDictionary", "operator dictionary");

    // What goes out are the copies, so they must first catch up with the working tables.
    if (ar.IsStoring()) {
        showTable(m_names, *m_identifiers);
        showTable(m_texts, *m_strings);
        showComments();
    }
    ioTable(ar, m_identifiers, "KeywordDictionary", "identifier table");
    ioTable(ar, m_strings, "KeywordDictionary", "string table");
    ioTexts(ar, *m_numbers);
    ioTexts(ar, *m_comments);
    if (!ar.IsStoring()) {
        try {
            takeTable(*m_identifiers, m_names);
            // The name table was just refilled from the saved names. No real entry count equals
            // SIZE_MAX, so expectText() will not take the keywords as already reserved.
            m_reservedCount = SIZE_MAX;
            takeTable(*m_strings, m_texts);
        } catch (const Exception& e) {
            ar.fail(String("token dictionary: ") + e.getMessage());
        }
        takeComments();
    }

    // Just the tokens in use are written, not the spare room. A loaded group therefore has no room
    // left and moves at its first addToGroup().
    if (ar.IsStoring()) {
        ar.writeCount(m_groups.size());
        for (Group& g : m_groups) {
            ar.io(g.type);
            TokenArray words(std::vector<Token>(tokensOf(g).begin(), tokensOf(g).end()));
            words.serialize(ar);
        }
        return;
    }
    m_groups.clear();
    m_groupChunks.clear();
    // A current chunk of size 0 has no room, so the first small group that is not empty makes a
    // new chunk and no index into the cleared list is used.
    m_chunkCurrent = m_chunkUsed = m_chunkSize = 0;
    m_nextChunkSize = 64;
    // A group is at least its type and its word count.
    const std::size_t count = ar.readCount(8);
    if (count > static_cast<std::size_t>(Token::kMaxId) + 1)
        ar.fail(String::format("%zu token groups", count));
    m_groups.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        Group g;
        ar.io(g.type);
        TokenArray words;
        words.serialize(ar);
        placeGroup(g, words.tokens(), words.tokens().size());
        m_groups.push_back(g);
    }
    // A group may refer to one stored after it, so the references can be checked only when the
    // groups are all read.
    for (const Group& g : m_groups)
        for (const Token t : tokensOf(g))
            if (t.isGroup() && static_cast<std::size_t>(t.getId()) >= m_groups.size())
                ar.fail(String::format("token group refers to group %d of %zu", t.getId(), m_groups.size()));
    rebuildListIndexes();
}

// Drops the groups, numbers and comments but keeps the names and texts with their ids. Handles,
// number tokens and comment tokens given out before lose their meaning, and new ones start again
// at 0.
void TokenDictionary::clearReferences()
{
    m_groups.clear();
    m_groupChunks.clear();
    m_chunkCurrent = m_chunkUsed = m_chunkSize = 0;
    m_nextChunkSize = 64;
    m_numbers->clear();
    m_comments->clear();
    m_commentBytes.clear();
    m_commentEnds.clear();
    rebuildListIndexes();
}

// Treats a token that is no group as a sequence of one and the empty token as a sequence of none,
// so callers can walk either kind with getCount() and get().
int TokenGroup::getCount() const
{
    if (m_handle.isGroup())
        return static_cast<int>(m_dictionary.getGroupTokens(m_handle).size());
    return m_handle.isEmpty() ? 0 : 1;
}

Token TokenGroup::get(int index) const
{
    // Index 0 of a single token is the token itself; an index outside the sequence gives the empty
    // token, as TokenArray::get() does.
    if (!m_handle.isGroup())
        return index == 0 ? m_handle : Token();
    const std::span<const Token> tokens = m_dictionary.getGroupTokens(m_handle);
    return index >= 0 && static_cast<std::size_t>(index) < tokens.size()
               ? tokens[static_cast<std::size_t>(index)]
               : Token();
}

} // namespace olv

template class olv::ClassRecord<olv::TokenDictionary>;
