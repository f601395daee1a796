#include "Tokenizer.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace olv {

void RowStringTokenizer::setRow(const char* data, int length)
{
    m_data = data;
    m_length = length;
    m_pos = m_start = m_end = 0;
    forgetSearches();
}

int RowStringTokenizer::searchBit(char c)
{
    for (int b = 0; b < m_failedCount; ++b)
        if (m_failedChars[static_cast<std::size_t>(b)] == c)
            return b;
    if (m_failedCount == static_cast<int>(m_failedChars.size())) {
        m_failedCount = 0;
        m_failed.clear();
    }
    m_failedChars[static_cast<std::size_t>(m_failedCount)] = c;
    return m_failedCount++;
}

int RowStringTokenizer::findCharacter(int c)
{
    const char target = static_cast<char>(c);
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << searchBit(target));
    // The places a search stands on: an escape (or a doubled target when the escape is the
    // target) takes the character after it along.
    const auto step = [&](int i) {
        const char ch = m_data[i];
        const bool pair = (m_escape != 0 && ch == m_escape && m_escape != target) ||
                          (ch == target && m_escape == target && i + 1 < m_length && m_data[i + 1] == target);
        return pair ? i + 2 : i + 1;
    };
    const bool memo = !m_failed.empty();
    int i = m_end;
    for (; i < m_length; i = step(i)) {
        if (memo && (m_failed[static_cast<std::size_t>(i)] & bit))
            break;
        if (m_data[i] == target && step(i) == i + 1) {
            m_end = i + 1;
            return i;
        }
    }
    // Not found: remember every place this search stood on.
    if (m_failed.empty())
        m_failed.assign(static_cast<std::size_t>(m_length), 0);
    for (int j = m_end; j < i; j = step(j))
        m_failed[static_cast<std::size_t>(j)] |= bit;
    return -1;
}

int RowStringTokenizer::findText(std::string_view text)
{
    if (m_failedTextFrom >= 0 && m_end >= m_failedTextFrom && m_failedText.view() == text)
        return -1;
    const std::size_t at = getRow().find(text, static_cast<std::size_t>(m_end));
    if (at == std::string_view::npos) {
        // A comment's rows look for the same text, one after the other.
        if (m_failedText.view() != text)
            m_failedText = String(text);
        m_failedTextFrom = m_end;
        return -1;
    }
    m_end = static_cast<int>(at + text.size());
    return static_cast<int>(at);
}

int RowStringTokenizer::findIdentifierEnd()
{
    if (m_classes)
        while (m_end < m_length && (m_classes[static_cast<unsigned char>(m_data[m_end])] & kNamePart))
            ++m_end;
    return m_end;
}

Tokenizer::Tokenizer() : Tokenizer(make<TokenDictionary>()) {}

Tokenizer::Tokenizer(Ref<TokenDictionary> dictionary)
{
    setDictionary(dictionary ? std::move(dictionary) : make<TokenDictionary>());
}

// Its classes are worked out when it is given its text, which comes at once.
Tokenizer::Tokenizer(TokenDictionary& dictionary, Borrowed) : m_dictionary(&dictionary)
{
    endInput();
    enterRow(0);
}

Tokenizer::~Tokenizer()
{
    keepSpareInput();
}

// A tokenizer's settings change together while it is made: the classes are worked out once,
// when it next reads.
void Tokenizer::setDictionary(Ref<TokenDictionary> dictionary)
{
    if (!dictionary)
        throw NullPointerException("a tokenizer needs a dictionary");
    m_dictionary = dictionary.get();
    m_held = std::move(dictionary);
    m_prepared = false;
    if (m_input.empty())
        endInput();
}

void Tokenizer::setContinuationChar(char c)
{
    m_continuation = c;
    m_prepared = false;
}

void Tokenizer::setIdentifierChars(String chars)
{
    m_identifierChars = std::move(chars);
    m_prepared = false;
}

namespace {

// The classes every tokenizer starts from: blanks, digits, letters and bytes from 0x80.
constexpr std::array<std::uint8_t, 256> kBaseClasses = [] {
    using R = RowStringTokenizer;
    std::array<std::uint8_t, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        std::uint8_t k = 0;
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (c == ' ' || c == '\t' || c == '\f' || c == '\v')
            k |= R::kBlank;
        if (c >= '0' && c <= '9')
            k |= R::kDigit | R::kNamePart | R::kNumberPart;
        if (letter || c >= 0x80)
            k |= R::kNameStart | R::kNamePart;
        if (letter || c == '_')
            k |= R::kNumberPart;
        classes[static_cast<std::size_t>(c)] = k;
    }
    return classes;
}();

} // namespace

// The character classes, from the settings and the operator dictionary; built once per
// change so that the scan itself asks nothing virtual.
void Tokenizer::prepare()
{
    m_operators = m_dictionary->getOperators();
    m_continuationText = m_operators ? m_operators->getContinuationText() : String();
    m_classes = kBaseClasses;
    if (m_operators)
        for (int c = 0; c < 256; ++c)
            if (m_operators->startsOperator(static_cast<unsigned char>(c)))
                m_classes[static_cast<std::size_t>(c)] |= RowStringTokenizer::kOperatorStart;
    auto addNameChars = [&](const String& chars) {
        for (const char c : chars.view()) {
            auto& k = m_classes[static_cast<unsigned char>(c)];
            // Blanks and line ends never join a name, whatever the settings say.
            if (!(k & RowStringTokenizer::kBlank) && c != '\n' && c != '\r')
                k |= RowStringTokenizer::kNamePart;
        }
    };
    addNameChars(m_identifierChars);
    if (m_operators)
        addNameChars(m_operators->getIdentifierChars());
    if (m_continuation)
        m_classes[static_cast<unsigned char>(m_continuation)] |= RowStringTokenizer::kContinuationStart;
    if (!m_continuationText.isEmpty())
        m_classes[static_cast<unsigned char>(m_continuationText.view()[0])] |=
            RowStringTokenizer::kContinuationStart;
    // Where scan goes straight to its name loop: no blank, continuation or digit, and an
    // operator tried only for what cannot start a name.
    for (std::uint8_t& k : m_classes) {
        using R = RowStringTokenizer;
        const bool other = k & (R::kBlank | R::kContinuationStart | R::kDigit);
        if (!other && ((k & R::kNameStart) || ((k & R::kNamePart) && !(k & R::kOperatorStart))))
            k |= R::kNameHere;
    }
    // Names of letters, digits, bytes from 0x80 and at most two more characters are told
    // sixteen bytes at a time.
    std::string extras;
    for (int c = 0; c < 0x80; ++c) {
        const bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letterOrDigit && (m_classes[static_cast<std::size_t>(c)] & RowStringTokenizer::kNamePart))
            extras += static_cast<char>(c);
    }
    m_wideNames = extras.size() <= 2;
    m_nameExtras.fill(extras.empty() ? 'a' : extras[0]);
    if (extras.size() == 2)
        m_nameExtras[1] = extras[1];
    m_row.m_classes = m_classes.data();
    m_prepared = true;
}

namespace {

// The input memory of the last tokenizer of this thread that let go of its input, for the
// next one: tokenizing file after file then reads each into memory already in use rather than
// memory fresh from the system. Large inputs are not kept.
constexpr std::size_t kMaxSpareInput = std::size_t{16} << 20;

// After the text: the line feed that ends every scan loop, then bytes enough that sixteen can
// be read from any place of a row (see OperatorDictionary::matchPadded, nameEnd and the
// hash of names).
constexpr std::array<std::uint8_t, 16> kInputEnd = {'\n'};
thread_local bool t_spareGone = false;
struct SpareInput {
    std::vector<std::uint8_t> bytes;
    ~SpareInput() { t_spareGone = true; }
};
thread_local SpareInput t_spare;

} // namespace

// The spare keeps its size, so that reading into it fills no memory it already had.
void Tokenizer::takeSpareInput()
{
    if (!t_spareGone && t_spare.bytes.capacity() > m_input.capacity())
        m_input.swap(t_spare.bytes);
}

void Tokenizer::keepSpareInput()
{
    if (t_spareGone || m_input.capacity() > kMaxSpareInput || m_input.capacity() <= t_spare.bytes.capacity())
        return;
    m_input.swap(t_spare.bytes);
}

void Tokenizer::endInput()
{
    m_size = m_input.size();
    // An empty input takes the end by assignment: inserting into a vector without storage
    // makes GCC 12 at -O3 see a move of its bytes into nowhere (-Wstringop-overflow).
    if (m_input.empty())
        m_input.assign(kInputEnd.begin(), kInputEnd.end());
    else
        m_input.insert(m_input.end(), kInputEnd.begin(), kInputEnd.end());
}

// The settings are read again with every input: the dictionary's operators may have changed.
void Tokenizer::setInput(std::string_view text)
{
    takeSpareInput();
    m_input.reserve(text.size() + kInputEnd.size());
    m_input.assign(reinterpret_cast<const std::uint8_t*>(text.data()),
                   reinterpret_cast<const std::uint8_t*>(text.data()) + text.size());
    decodeInput(m_input);
    endInput();
    prepare();
    restart();
}

void Tokenizer::setInput(std::vector<std::uint8_t>&& bytes)
{
    keepSpareInput();
    m_input = std::move(bytes);
    bytes.clear();
    decodeInput(m_input);
    endInput();
    prepare();
    restart();
}

void Tokenizer::setInput(InputStream& in)
{
    takeSpareInput();
    m_input.reserve(static_cast<std::size_t>(std::max(in.available(), 0)) + kInputEnd.size());
    readAll(in, m_input);
    if (m_input.size() > static_cast<std::size_t>(INT32_MAX)) {
        clearInput();
        throw IllegalArgumentException("a text of more than 2 GiB cannot be tokenized");
    }
    decodeInput(m_input);
    endInput();
    prepare();
    restart();
}

void Tokenizer::setNextRowString(std::string_view row)
{
    const int next = m_size == 0 && m_rowIndex == 0 ? 0 : m_rowIndex + 1;
    setInput(row);
    m_rowIndex = next;
}

void Tokenizer::clearInput()
{
    keepSpareInput();
    std::vector<std::uint8_t>().swap(m_input);
    endInput();
    restart();
}

void Tokenizer::restart()
{
    m_rowIndex = 0;
    enterRow(0);
}

// Makes the row that starts at `begin` current: finds its line end.
namespace {

// The first line feed or carriage return at or after `at`; the line feed after the input
// ends the search, and the bytes after it let it read sixteen at a time.
std::size_t findLineEnd(const char* data, std::size_t at)
{
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    for (;; at += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        const int found = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)));
        if (found)
            return at + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(found)));
    }
#else
    while (data[at] != '\n' && data[at] != '\r')
        ++at;
    return at;
#endif
}

} // namespace

void Tokenizer::enterRow(std::size_t begin)
{
    const char* data = base();
    const std::size_t size = m_size;
    begin = std::min(begin, size);
    const std::size_t end = findLineEnd(data, begin);
    if (end == size) {
        m_termLength = 0;
        m_termKind = Token::kNewlineLF;
    } else if (data[end] == '\r') {
        const bool crlf = end + 1 < size && data[end + 1] == '\n';
        m_termLength = crlf ? 2 : 1;
        m_termKind = crlf ? Token::kNewlineCRLF : Token::kNewlineCR;
    } else {
        m_termLength = 1;
        m_termKind = Token::kNewlineLF;
    }
    m_rowBegin = begin;
    m_rowEnd = end;
    ++m_rowSerial;
    m_row.setRow(data + begin, static_cast<int>(std::min<std::size_t>(end - begin, INT32_MAX)));
}

bool Tokenizer::nextRow()
{
    if (m_termLength == 0)
        return false;
    ++m_rowIndex;
    enterRow(m_rowEnd + static_cast<std::size_t>(m_termLength));
    return true;
}

bool Tokenizer::isAtEnd() const
{
    return m_termLength == 0 && m_row.isAtEnd();
}

// Moves the cursor to an offset at or after the current row's start, row by row.
void Tokenizer::moveTo(std::size_t offset)
{
    while (m_termLength != 0 && offset >= m_rowEnd + static_cast<std::size_t>(m_termLength))
        nextRow();
    const std::size_t inRow = offset > m_rowBegin ? offset - m_rowBegin : 0;
    m_row.m_pos = m_row.clamp(static_cast<int>(std::min<std::size_t>(inRow, INT32_MAX)));
    m_row.m_start = std::min(m_row.m_start, m_row.m_pos);
    m_row.m_end = m_row.m_pos;
}

int Tokenizer::matchContinuation(int pos) const
{
    const char* s = m_row.m_data;
    const int length = m_row.m_length;
    int end = -1;
    if (m_continuation && s[pos] == m_continuation)
        end = pos + 1;
    else if (!m_continuationText.isEmpty() &&
             std::string_view(s + pos, static_cast<std::size_t>(length - pos))
                 .starts_with(m_continuationText.view()))
        end = pos + m_continuationText.length();
    if (end < 0)
        return -1;
    for (int i = end; i < length; ++i)
        if (!(m_classes[static_cast<unsigned char>(s[i])] & RowStringTokenizer::kBlank))
            return -1;
    return end;
}

bool Tokenizer::keepsWordsWhole()
{
    if (!keepsWordsWholeByRule())
        return false;
    prepareIfChanged();
    const auto isWordByte = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    };
    const auto holdsWordByte = [&](std::string_view text) {
        return std::any_of(text.begin(), text.end(), isWordByte);
    };
    // Letters and digits always run on in names and numbers; "_" only as a name character.
    if (!(m_classes[static_cast<unsigned char>('_')] & RowStringTokenizer::kNamePart))
        return false;
    if (isWordByte(m_continuation) || holdsWordByte(m_continuationText.view()))
        return false;
    // An operator is tried only where no blank, number or name starts ("0x" never is).
    constexpr std::uint8_t kNotTried =
        RowStringTokenizer::kBlank | RowStringTokenizer::kDigit | RowStringTokenizer::kNameStart;
    if (m_operators)
        for (const Ref<Keyword>& op : m_operators->getEntries()) {
            const std::string_view text = op->getText().view();
            if (!text.empty() && !(m_classes[static_cast<unsigned char>(text[0])] & kNotTried) &&
                holdsWordByte(text))
                return false;
        }
    // Keywords matched ignoring case read back as the table spells them, not as the text does.
    const KeywordDictionary* keywords = m_dictionary->getKeywords();
    return !(m_dictionary->getMatchOptions() & TokenDictionary::kMatchIgnoreCase) || !keywords ||
           keywords->getEntries().empty();
}

int Tokenizer::parseToken()
{
    prepareIfChanged();
    return scan();
}

// parseToken's work, inlined into the loop of plain tokens: a call per token would save and
// restore registers for the rare paths that call out.
[[gnu::always_inline]] inline int Tokenizer::scan()
{
    RowStringTokenizer& r = m_row;
    r.startToken();
    const int pos = r.m_pos;
    const int length = r.m_length;
    if (pos >= length)
        return m_termLength ? kScanNewline : kScanEnd;
    const char* s = r.m_data;
    const auto classOf = [&](int i) {
        return m_classes[static_cast<unsigned char>(s[i])];
    };
    const std::uint8_t k = classOf(pos);
    int end = pos + 1;
    // The byte after a row is never blank nor part of a name or number (see m_input); the
    // end is still kept in the row should a row be cut short at 2 GiB.
    if (k & RowStringTokenizer::kBlank) {
        while (classOf(end) & RowStringTokenizer::kBlank)
            ++end;
        r.m_end = std::min(end, length);
        return kScanWhiteSpace;
    }
    if (k & RowStringTokenizer::kContinuationStart) {
        const int e = matchContinuation(pos);
        if (e >= 0) {
            r.m_end = e;
            return kScanContinuation;
        }
    }
    if (k & RowStringTokenizer::kDigit) {
        while (classOf(end) & RowStringTokenizer::kNumberPart)
            ++end;
        r.m_end = numberEnd(s, pos, std::min(end, length), length);
        return kScanNumber;
    }
    if (!(k & RowStringTokenizer::kNameStart)) {
        if (k & RowStringTokenizer::kOperatorStart) {
            if (const Keyword* op =
                    m_operators->matchPadded(s + pos, static_cast<std::size_t>(length - pos))) {
                r.m_end = pos + op->getText().length();
                return op->getId();
            }
        }
        if (!(k & RowStringTokenizer::kNamePart)) {
            r.m_end = end;
            return kScanSymbol;
        }
    }
    while (classOf(end) & RowStringTokenizer::kNamePart)
        ++end;
    r.m_end = std::min(end, length);
    return kScanIdentifier;
}

bool Tokenizer::isCommentStart(int)
{
    return false;
}

bool Tokenizer::isCommentEnd(int, int)
{
    return false;
}

void Tokenizer::setSpecialCodes(std::span<const int> codes)
{
    m_specialDeclared = true;
    m_special.clear();
    for (const int code : codes) {
        const auto i = static_cast<std::size_t>(code - kScanSymbol);
        if (i + 1 >= m_special.size())
            m_special.resize(i + 2);
        m_special[i] = 1;
    }
    if (m_special.empty())
        m_special.push_back(0);
}

Token Tokenizer::makeToken(int code)
{
    return scannerToken(code);
}

[[gnu::always_inline]] inline Token Tokenizer::scannerToken(int code)
{
    TokenDictionary& d = *m_dictionary;
    const std::string_view text = m_row.getToken();
    switch (code) {
    case kScanEnd:
        return Token();
    case kScanIdentifier:
        return d.getNameToken(text);
    case kScanNumber:
        return d.getNumberToken(text);
    case kScanWhiteSpace:
        return d.getWhiteSpaceToken(text);
    case kScanNewline:
        return Token(m_termKind, Token::kNewline);
    case kScanContinuation:
        return d.getContinuationToken(text);
    case kScanSymbol:
        return d.getSymbolToken(text);
    default:
        if (code >= 0)
            return Token(code, Token::kOperator);
        return text.empty() ? Token() : d.getSymbolToken(text);
    }
}

Token Tokenizer::nextToken()
{
    const int code = parseToken();
    if (code == kScanEnd)
        return Token();
    return takeToken(code);
}

// Makes the token of a scanned code and then moves past the text taken, unless makeToken
// already moved on; a line end moves to the next row.
Token Tokenizer::takeToken(int code)
{
    const int row = m_rowIndex;
    const int start = m_row.m_start;
    Token token;
    if (!isSpecial(code))
        token = scannerToken(code);
    else if (code != kScanNewline && isCommentStart(code))
        token = readComment(code);
    else
        token = makeToken(code);
    if (m_rowIndex != row)
        return token;
    if (code == kScanNewline && m_row.m_pos >= m_row.m_length) {
        nextRow();
        return token;
    }
    if (m_row.m_pos <= start)
        m_row.m_pos = m_row.clamp(std::max(m_row.m_end, start + 1));
    return token;
}

Token Tokenizer::readComment(int startCode)
{
    const std::size_t begin = m_rowBegin + static_cast<std::size_t>(m_row.m_start);
    std::size_t end = m_rowBegin + static_cast<std::size_t>(m_row.m_end);
    m_row.skipToken();
    for (;;) {
        const int code = parseToken();
        if (code == kScanEnd) {
            end = m_rowBegin + static_cast<std::size_t>(m_row.m_length);
            break;
        }
        if (isCommentEnd(startCode, code)) {
            if (code == kScanNewline) {
                end = m_rowEnd;
            } else {
                end = m_rowBegin + static_cast<std::size_t>(m_row.m_end);
                m_row.skipToken();
            }
            break;
        }
        if (code == kScanNewline)
            nextRow();
        else
            m_row.skipToken();
    }
    return m_dictionary->getCommentToken(std::string_view(base() + begin, end - begin), Token::kComment);
}

String Tokenizer::parseMultiLineText(std::string_view endText)
{
    const std::size_t begin = m_rowBegin + static_cast<std::size_t>(m_row.m_start);
    const std::size_t from = m_rowBegin + static_cast<std::size_t>(m_row.m_end);
    const std::string_view input(base(), m_size);
    const std::size_t at = endText.empty() ? from : input.find(endText, from);
    const std::size_t end = at == std::string_view::npos ? input.size() : at + endText.size();
    String text(input.substr(begin, end - begin));
    moveTo(end);
    return text;
}

String Tokenizer::parseSplicedText(char close, bool& closed)
{
    closed = false;
    const char escape = m_row.getEscapeChar();
    const char* s = base();
    const std::size_t begin = m_rowBegin + static_cast<std::size_t>(m_row.m_start);
    std::size_t i = m_rowBegin + static_cast<std::size_t>(m_row.m_end);
    bool spliced = false;
    for (; i < m_size; ++i) {
        const char c = s[i];
        if (c == close) {
            closed = true;
            ++i;
            break;
        }
        if (c == '\n' || c == '\r')
            return String(); // a row ends inside the text without being joined
        if (escape == 0 || c != escape)
            continue;
        // An escape at the input's end joins the row to the next input (rows given one by one).
        if (i + 1 == m_size || s[i + 1] == '\n' || s[i + 1] == '\r')
            spliced = true;
        if (i + 1 < m_size)
            i += s[i + 1] == '\r' && i + 2 < m_size && s[i + 2] == '\n' ? 2 : 1;
    }
    if (!spliced)
        return String();
    const std::size_t end = std::min(i, m_size);
    String text(std::string_view(s + begin, end - begin));
    moveTo(end);
    return text;
}

// A number that ends in an exponent's letter ("1e", "0x1p", the "0p" of "0x1.0p") goes on over
// the sign and the digits of the exponent, when the settings ask for it.
int Tokenizer::signedExponentEnd(const char* s, int start, int end, int length) const
{
    const std::string_view number(s + start, static_cast<std::size_t>(end - start));
    // A hexadecimal number's fraction is a number of its own: the "0x" stands before its point.
    int digits = start;
    if (digits > 0 && s[digits - 1] == '.')
        for (--digits; digits > 0 && std::isxdigit(static_cast<unsigned char>(s[digits - 1]));)
            --digits;
    const bool hexFraction = digits + 1 < start && digits >= 2 &&
                             (s[digits - 1] == 'x' || s[digits - 1] == 'X') && s[digits - 2] == '0';
    const bool hex =
        hexFraction || (number.size() > 1 && number[0] == '0' && (number[1] == 'x' || number[1] == 'X'));
    const char last = number.back();
    const bool exponent = hex ? (last == 'p' || last == 'P') : (last == 'e' || last == 'E');
    if (!exponent || end + 1 >= length || (s[end] != '+' && s[end] != '-') || s[end + 1] < '0' ||
        s[end + 1] > '9')
        return end;
    int stop = end + 1;
    while (stop < length && (std::isalnum(static_cast<unsigned char>(s[stop])) || s[stop] == '_'))
        ++stop;
    return stop;
}

// The end of the name whose second character is at `end`: the first character after it that
// is no part of a name (a line end or the byte after the input at the latest).
[[gnu::always_inline]] inline int Tokenizer::nameEnd(const char* s, int end) const
{
#if defined(__SSE2__)
    if (m_wideNames) {
        // Letters land below -102 and digits below -118 as signed bytes once moved down to -128;
        // bytes from 0x80 are the sign bits themselves.
        const __m128i lowerCase = _mm_set1_epi8(0x20);
        const __m128i letterBase = _mm_set1_epi8(static_cast<char>(0x80 - 'a'));
        const __m128i letterEnd = _mm_set1_epi8(static_cast<char>(-128 + 26));
        const __m128i digitBase = _mm_set1_epi8(static_cast<char>(0x80 - '0'));
        const __m128i digitEnd = _mm_set1_epi8(static_cast<char>(-128 + 10));
        const __m128i extra0 = _mm_set1_epi8(m_nameExtras[0]);
        const __m128i extra1 = _mm_set1_epi8(m_nameExtras[1]);
        for (;; end += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + end));
            const __m128i letter =
                _mm_cmplt_epi8(_mm_add_epi8(_mm_or_si128(v, lowerCase), letterBase), letterEnd);
            const __m128i digit = _mm_cmplt_epi8(_mm_add_epi8(v, digitBase), digitEnd);
            const __m128i extra = _mm_or_si128(_mm_cmpeq_epi8(v, extra0), _mm_cmpeq_epi8(v, extra1));
            const int name =
                _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(letter, digit), _mm_or_si128(extra, v)));
            if (name != 0xFFFF)
                return end + std::countr_one(static_cast<unsigned>(name));
        }
    }
#endif
    while (m_classes[static_cast<unsigned char>(s[end])] & RowStringTokenizer::kNamePart)
        ++end;
    return end;
}

// The tokens the scanner makes on its own, as takeToken makes them, up to the next special
// code or the end of the input, where nextToken takes over. Blanks, names and operators, most
// of any code, are scanned here with the row in registers; the rest goes through scan.
void Tokenizer::takePlainTokens(TokenArray& out)
{
    std::size_t batched = m_batched;
    try {
        takePlainTokens(out, batched);
    } catch (...) {
        m_batched = batched;
        throw;
    }
    m_batched = batched;
}

void Tokenizer::handOverBatch(TokenArray& out, std::size_t& batched)
{
    out.addAll({m_batch.data(), batched});
    batched = 0;
}

[[gnu::always_inline]] inline void Tokenizer::takePlainTokens(TokenArray& out, std::size_t& batched)
{
    using R = RowStringTokenizer;
    TokenDictionary& d = *m_dictionary;
    const std::uint8_t* classes = m_classes.data();
    // A class whose own code is special is left to scan, which stops at it.
    const std::uint8_t blank = isSpecial(kScanWhiteSpace) ? 0 : R::kBlank;
    const std::uint8_t nameHere = isSpecial(kScanIdentifier) ? 0 : R::kNameHere;
    const std::uint8_t digit = isSpecial(kScanNumber) ? 0 : R::kDigit;
    for (;;) {
        const char* s = m_row.m_data;
        const int length = m_row.m_length;
        int pos = m_row.m_pos;
        const auto classOf = [&](int i) {
            return classes[static_cast<unsigned char>(s[i])];
        };
        while (pos < length) {
            const std::uint8_t k = classOf(pos);
            int end = pos + 1;
            if (k & blank) {
                while (classOf(end) & R::kBlank)
                    ++end;
                end = std::min(end, length);
                addToBatch(out, batched,
                           d.getWhiteSpaceToken({s + pos, static_cast<std::size_t>(end - pos)}));
            } else if (k & nameHere) {
                end = std::min(nameEnd(s, end), length);
                addToBatch(out, batched,
                           d.getPaddedNameToken({s + pos, static_cast<std::size_t>(end - pos)}));
            } else if ((k & (R::kBlank | R::kContinuationStart | digit)) == digit && digit) {
                while (classOf(end) & R::kNumberPart)
                    ++end;
                end = numberEnd(s, pos, std::min(end, length), length);
                addToBatch(out, batched, d.getNumberToken({s + pos, static_cast<std::size_t>(end - pos)}));
            } else {
                const Keyword* op =
                    (k & (R::kBlank | R::kOperatorStart | R::kContinuationStart | R::kDigit |
                          R::kNameStart)) == R::kOperatorStart
                        ? m_operators->matchPadded(s + pos, static_cast<std::size_t>(length - pos))
                        : nullptr;
                if (op) {
                    end = pos + op->getText().length();
                    const int code = op->getId();
                    if (isSpecial(code)) {
                        m_row.m_pos = m_row.m_start = pos;
                        m_row.m_end = end;
                        return;
                    }
                    addToBatch(out, batched, Token(code, Token::kOperator));
                } else {
                    // Numbers, continuations, stray characters: the scanner's own way.
                    m_row.m_pos = pos;
                    const int code = scan();
                    if (isSpecial(code))
                        return;
                    if (const Token token = scannerToken(code))
                        addToBatch(out, batched, token);
                    end = m_row.clamp(std::max(m_row.m_end, m_row.m_start + 1));
                }
            }
            pos = end;
        }
        m_row.m_pos = pos;
        const int code = scan();
        if (code == kScanEnd || isSpecial(code))
            return;
        addToBatch(out, batched, scannerToken(code));
        nextRow();
    }
}

int Tokenizer::tokenize(TokenArray& out)
{
    prepareIfChanged();
    const int before = out.getCount();
    // About one token for every three bytes of source text; memory not reached is not touched.
    out.reserve(out.tokens().size() + m_size / 3);
    m_dictionary->expectText(m_size);
    // Every token goes through the batch (see m_batch), in the order made.
    m_batched = 0;
    try {
        for (;;) {
            if (m_specialDeclared && isPlainPlace())
                takePlainTokens(out);
            const int row = m_rowIndex;
            const int pos = m_row.m_pos;
            const Token token = nextToken();
            if (token)
                addToBatch(out, m_batched, token);
            if (m_rowIndex != row || m_row.m_pos > pos)
                continue;
            if (isAtEnd())
                break;
            // A nextToken of a subclass that did not move on: the scanner takes the next token
            // itself, so that no override can hold the tokenizer in place.
            m_row.m_pos = std::max(m_row.m_pos, pos);
            const int code = parseToken();
            if (code == kScanEnd)
                break;
            if (const Token t = takeToken(code))
                addToBatch(out, m_batched, t);
        }
    } catch (...) {
        handOverBatch(out, m_batched);
        throw;
    }
    handOverBatch(out, m_batched);
    return out.getCount() - before;
}

} // namespace olv

template class olv::ClassRecord<olv::Tokenizer>;
