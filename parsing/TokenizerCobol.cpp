#include "parsing/TokenizerCobol.h"

#include "platform/runtime/AsciiChar.h"
#include "platform/runtime/ObjectFields.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace olv::parsing {

namespace {

struct WordRow {
    const char* text;
    int id;
    bool statementStart;
};

// The words by id; 24 to 26 have none.
constexpr WordRow kWords[] = {
    {"ADD", 1, true},
    {"SUBTRACT", 2, true},
    {"DIVIDE", 3, true},
    {"MULTIPLY", 4, true},
    {"GIVING", 5, false},
    {"INTO", 6, false},
    {"BY", 7, false},
    {"REMINDER", 8, false},
    {"COMPUTE", 9, true},
    {"MOVE", 10, true},
    {"CORR", 11, false},
    {"AND", 12, false},
    {"OR", 13, false},
    {"EQUAL", 14, false},
    {"EQUALS", 15, false},
    {"NOT", 16, false},
    {"IS", 17, false},
    {"GREATER", 18, false},
    {"LESS", 19, false},
    {"THAN", 20, false},
    {"EXEC", 21, true},
    {"SQL", 22, false},
    {"END-EXEC", 23, true},
    {"BINARY", 27, false},
    {"OPEN", 28, true},
    {"CLOSE", 29, true},
    {"READ", 30, true},
    {"WRITE", 31, true},
    {"REWRITE", 32, true},
    {"DELETE", 33, true},
    {"RECORD", 34, false},
    {"COPY", 35, true},
    {"DISPLAY", 36, true},
    {"ACCEPT", 37, true},
    {"CONSOLE", 38, false},
    {"CALL", 39, true},
    {"USING", 40, false},
    {"GO", 41, true},
    {"GO TO", 42, true},
    {"GOBACK", 43, true},
    {"PERFORM", 44, true},
    {"END-PERFORM", 45, true},
    {"THRU", 46, false},
    {"UNTIL", 47, false},
    {"WHILE", 48, false},
    {"VARYING", 49, false},
    {"WITH", 50, false},
    {"TEST", 51, false},
    {"BEFORE", 52, false},
    {"AFTER", 53, false},
    {"IF", 54, true},
    {"ELSE", 55, true},
    {"END-IF", 56, true},
    {"CONTINUE", 57, false},
    {"EVALUATE", 58, true},
    {"END-EVALUATE", 59, true},
    {"WHEN", 60, false},
    {"TRUE", 61, false},
    {"FALSE", 62, false},
    {"ALSO", 63, false},
    {"THEN", 64, false},
    {"PIC", 65, false},
    {"POINTER", 66, false},
    {"VALUE", 67, false},
    {"OCCURS", 68, false},
    {"TIMES", 69, false},
    {"NULL", 70, false},
    {"SPACES", 71, false},
    {"ZEROS", 72, false},
    {"ZERO", 73, false},
    {"LOW-VALUES", 74, false},
    {"HIGH-VALUES", 75, false},
    {"TO", 76, false},
    {"FROM", 77, false},
    {"OF", 78, false},
    {"DATE", 79, false},
    {"TIME", 80, false},
    {"DAY", 81, false},
    {"DAY-OF-WEEK", 82, false},
    {"DIVISION", 83, false},
    {"IDENTIFICATION", 84, true},
    {"DATA", 85, true},
    {"PROCEDURE", 86, true},
    {"SECTION", 87, false},
    {"LINKAGE", 88, true},
    {"WORKING-STORAGE", 89, true},
};

// The operators in the order they are added. The double quote comes after "==", so id 3 reads
// back as the quote; "==" never stands alone as a token (see codeToken).
constexpr TextRow kOperators[] = {
    {"(", kCobolOpenParen},     {")", kCobolCloseParen}, {"=", kCobolEqual},      {">", kCobolGreater},
    {">=", kCobolGreaterEqual}, {"<", kCobolLess},       {"<=", kCobolLessEqual}, {"<>", kCobolNotEqual},
    {",", kCobolComma},         {".", kCobolPeriod},     {":", kCobolColon},      {"==", kCobolQuote},
    {"*", kCobolStar},          {"'", kCobolApostrophe}, {"\"", kCobolQuote},
};

const KeywordSlots& cobolSlots()
{
    static const KeywordSlots slots = [] {
        KeywordSlots built(kCobolLastWordId);
        for (const WordRow& row : kWords)
            built.put(
                make<CobolKeyword>(row.text, row.id, row.statementStart ? CobolKeyword::kStatementStart : 0));
        return built;
    }();
    return slots;
}

// The dictionary reads "REMAINDER" as 8 where the table has its "REMINDER": a token reads back
// by its id, so one id can keep one spelling only, and COBOL's is REMAINDER. The parser reads
// the words "REMINDER" and "CORRESPONDING" (names here) as 8 and CORR (11).
Ref<KeywordDictionary> makeCobolKeywords()
{
    auto words = make<KeywordDictionary>(96);
    const KeywordSlots& slots = cobolSlots();
    words->setIdRange(1, kCobolLastWordId);
    for (int id = 1; id <= slots.getLastId(); ++id) {
        Keyword* entry = slots.get(id);
        if (!entry || entry->getId() == 0)
            continue;
        if (id == kCobolRemainder)
            words->add(make<CobolKeyword>("REMAINDER", kCobolRemainder, 0));
        else
            words->add(Ref<Keyword>(entry));
    }
    words->setShared(true);
    return words;
}

const SharedDictionaries& cobolTables()
{
    static const SharedDictionaries tables = [] {
        auto operators = make<OperatorDictionary>(static_cast<int>(std::size(kOperators)));
        fillByText(*operators, 1, kCobolLastOperatorId, kOperators);
        return SharedDictionaries{makeCobolKeywords(), operators};
    }();
    return tables;
}

constexpr int kTabWidth = 8;
// codeToken's case for an operator cut at the end of the code area (no scan code is this low).
constexpr int kCutOperator = -100;
// Columns, from 0: the indicator, and the first column of the identification area.
constexpr int kIndicatorColumn = 6;
constexpr int kIdentificationColumn = 72;

// The first byte of a row at or after a column (tabs advance to the next multiple of eight),
// and the column it stands in.
struct ColumnPlace {
    int index;
    int column;
};

ColumnPlace placeOfColumn(std::string_view row, int column)
{
    int col = 0;
    const int n = static_cast<int>(row.size());
    for (int i = 0; i < n; ++i) {
        if (col >= column)
            return {i, col};
        col = row[static_cast<std::size_t>(i)] == '\t' ? (col / kTabWidth + 1) * kTabWidth : col + 1;
    }
    return {n, col};
}

int firstNonBlank(std::string_view row, int from)
{
    int i = from;
    while (i < static_cast<int>(row.size()) && isLineBlank(row[static_cast<std::size_t>(i)]))
        ++i;
    return i;
}

bool isDirectiveAt(std::string_view row, int at, bool free)
{
    const std::string_view rest =
        row.substr(static_cast<std::size_t>(std::min<int>(at, static_cast<int>(row.size()))));
    return rest.starts_with(">>") || (free && rest.starts_with("$"));
}

// The form a directive row asks for: 1 free, 0 fixed, -1 none.
int directiveForm(std::string_view row)
{
    const std::string upper = asciiUpperCase(row);
    if (upper.find("SOURCE") == std::string::npos)
        return -1;
    if (upper.find("FREE") != std::string::npos)
        return 1;
    if (upper.find("FIXED") != std::string::npos)
        return 0;
    return -1;
}

// What column 7 of a fixed-form row may hold.
bool isIndicator(char c)
{
    return c == ' ' || c == '*' || c == '/' || c == '-' || c == 'D' || c == 'd' || c == '$';
}

template <class RowVisitor>
void forEachRow(std::string_view text, RowVisitor&& visit)
{
    std::size_t begin = 0;
    while (begin <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", begin);
        if (end == std::string_view::npos)
            end = text.size();
        if (!visit(text.substr(begin, end - begin)))
            return;
        if (end == text.size())
            return;
        begin = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
}

} // namespace

void CobolKeyword::declareFields(ObjectFields& fields)
{
    fields.addDword("m_flags", &CobolKeyword::m_flags);
}

CobolTokenDictionary::CobolTokenDictionary() : TextKindDictionary(cobolTables(), 1) {}

TokenizerCobol::TokenizerCobol() : TextKindTokenizer("_-") {}

bool isFreeFormCobol(std::string_view text)
{
    bool free = false;
    forEachRow(text, [&](std::string_view row) {
        const int first = firstNonBlank(row, 0);
        if (isDirectiveAt(row, first, true)) {
            // The rows after a form directive are read as it says, from its row on.
            return directiveForm(row) < 0;
        }
        const ColumnPlace indicator = placeOfColumn(row, kIndicatorColumn);
        if (indicator.column == kIndicatorColumn && indicator.index < static_cast<int>(row.size()) &&
            !isIndicator(row[static_cast<std::size_t>(indicator.index)]) &&
            row[static_cast<std::size_t>(indicator.index)] != '\t') {
            free = true;
            return false;
        }
        return true;
    });
    return free;
}

void TokenizerCobol::decodeInput(std::vector<std::uint8_t>& bytes)
{
    m_text = &bytes;
    m_freeAtStart = isFreeFormCobol({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    m_free = m_freeAtStart;
    m_afterPicture = false;
    m_rowSerial = ~std::uint64_t{0};
}

void TokenizerCobol::readDirective(std::string_view text)
{
    if (const int form = directiveForm(text); form >= 0)
        m_free = form == 1;
}

void TokenizerCobol::enterRow()
{
    m_rowSerial = getRowSerial();
    const std::string_view row = getRowReader().getRow();
    const int n = static_cast<int>(row.size());
    RowAreas a;
    a.codeEnd = n;
    const int first = firstNonBlank(row, 0);
    if (isDirectiveAt(row, first, m_free)) {
        // A directive row is a comment from its ">>" on, in either form.
        a.codeStart = first;
        a.directive = true;
        m_areas = a;
        return;
    }
    if (!m_free) {
        const ColumnPlace indicator = placeOfColumn(row, kIndicatorColumn);
        a.codeStart = indicator.index;
        a.codeEnd = std::max(a.codeStart, placeOfColumn(row, kIdentificationColumn).index);
        if (indicator.column == kIndicatorColumn && indicator.index < n) {
            a.indicator = indicator.index;
            const char c = row[static_cast<std::size_t>(indicator.index)];
            a.comment = c == '*' || c == '/' || c == 'D' || c == 'd';
            a.directive = c == '$';
        }
    }
    m_areas = a;
}

Token TokenizerCobol::areaToken(int end, bool comment)
{
    RowStringTokenizer& r = getRowReader();
    const int start = r.getPosition();
    r.setToken(start, end);
    r.skipToken();
    const std::string_view text = r.getToken();
    if (comment)
        return getDictionary()->getCommentToken(text);
    return getDictionary()->getWhiteSpaceToken(text);
}

Token TokenizerCobol::nextToken()
{
    if (getRowSerial() != m_rowSerial)
        enterRow();
    RowStringTokenizer& r = getRowReader();
    const int pos = r.getPosition();
    if (pos >= r.getLength())
        return Tokenizer::nextToken(); // the line end, or the end of the input
    if (pos < m_areas.codeStart)
        return areaToken(m_areas.codeStart, false);
    if (pos >= m_areas.codeEnd)
        return areaToken(r.getLength(), false);
    if (m_areas.directive) {
        readDirective(r.getRow().substr(static_cast<std::size_t>(pos)));
        return areaToken(m_areas.codeEnd, true);
    }
    if (m_areas.comment)
        return areaToken(m_areas.codeEnd, true);
    if (pos == m_areas.indicator && r.getRow()[static_cast<std::size_t>(pos)] == '-') {
        r.setToken(pos, pos + 1);
        r.skipToken();
        return getDictionary()->getContinuationToken("-");
    }
    return codeToken();
}

Token TokenizerCobol::literalToken(int start, int end)
{
    RowStringTokenizer& r = getRowReader();
    r.setToken(start, end);
    r.skipToken();
    return getDictionary()->getStringToken(r.getToken());
}

bool TokenizerCobol::nextRowContinues()
{
    if (m_free || !m_text)
        return false;
    const std::string_view row = getRowReader().getRow();
    const char* base = reinterpret_cast<const char*>(m_text->data());
    if (row.data() < base || row.data() > base + m_text->size())
        return false;
    const std::string_view text(base, m_text->size());
    std::size_t at = static_cast<std::size_t>(row.data() - base) + row.size();
    if (at >= text.size() || (text[at] != '\r' && text[at] != '\n'))
        return false;
    at += text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
    std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos)
        end = text.size();
    const std::string_view next = text.substr(at, end - at);
    const ColumnPlace indicator = placeOfColumn(next, kIndicatorColumn);
    return indicator.column == kIndicatorColumn && indicator.index < static_cast<int>(next.size()) &&
           next[static_cast<std::size_t>(indicator.index)] == '-';
}

Token TokenizerCobol::codeToken()
{
    RowStringTokenizer& r = getRowReader();
    const std::string_view row = r.getRow();
    const int limit = m_areas.codeEnd;
    const int code = parseToken();
    const int start = r.getTokenStart();
    int end = std::min(r.getTokenEnd(), limit);
    const auto at = [&](int i) {
        return i < limit ? row[static_cast<std::size_t>(i)] : '\0';
    };
    const auto digitsEnd = [&](int i) {
        while (isAsciiDigit(at(i)))
            ++i;
        return i;
    };
    // Where the fraction of a decimal literal ends when a point and a digit stand at `i`; else `i`.
    const auto fractionEnd = [&](int i) {
        return at(i) == '.' && isAsciiDigit(at(i + 1)) ? digitsEnd(i + 1) : i;
    };
    TokenDictionary& d = *getDictionary();
    Token token;
    if (m_afterPicture && code != kScanWhiteSpace) {
        // A picture string runs to the next blank; a period or comma ends it only when a blank
        // or the end of the code area follows ("ZZ,ZZ9.99." ends before its last period).
        int stop = start;
        while (stop < limit && !isLineBlank(at(stop))) {
            const char c = at(stop);
            if ((c == '.' || c == ',' || c == ';') && (stop + 1 >= limit || isLineBlank(at(stop + 1))))
                break;
            ++stop;
        }
        const std::string_view chunk =
            row.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(stop - start));
        if (stop > start && asciiUpperCase(chunk) != "IS") {
            r.setToken(start, stop);
            r.skipToken();
            m_afterPicture = false;
            return d.getIdentifierToken(r.getToken());
        }
    }
    const bool cut = end < r.getTokenEnd();
    r.setToken(start, end);
    const std::string_view text = r.getToken();
    // An operator cut at the end of the code area is read again as what is left of it.
    switch (cut && code >= 0 ? kCutOperator : code) {
    case kScanWhiteSpace:
        token = d.getWhiteSpaceToken(text);
        break;
    case kScanIdentifier:
        if (!text.empty() && text[0] == '-' &&
            std::all_of(text.begin() + 1, text.end(), [](char c) { return isAsciiDigit(c); }) &&
            (text.size() >= 2 || fractionEnd(end) > end)) {
            // A minus that starts a word of digits makes a signed literal: "-1", "-12.5", "-.5".
            if (const int fraction = fractionEnd(end); fraction > end) {
                end = fraction;
                r.setToken(start, end);
            }
            token = d.getNumberToken(r.getToken());
            break;
        }
        token = d.getNameToken(text);
        m_afterPicture = token.isKeyword(kCobolPic) || (m_afterPicture && token.isKeyword(kCobolIs)) ||
                         (text.size() == 7 && asciiUpperCase(text) == "PICTURE");
        r.skipToken();
        return token;
    case kScanNumber:
        if (at(end) == '-' || at(end) == '_' || std::isalpha(static_cast<unsigned char>(at(end)))) {
            // A word that starts with digits ("0100-INIT", "3RD-PASS") is a name.
            while (end < limit &&
                   (at(end) == '-' || at(end) == '_' || std::isalnum(static_cast<unsigned char>(at(end)))))
                ++end;
            r.setToken(start, end);
            token = d.getNameToken(r.getToken());
            break;
        }
        // A decimal literal keeps its point: "1.5" is one number, "1." a number and a period.
        if (const int fraction = fractionEnd(end); fraction > end) {
            end = fraction;
            r.setToken(start, end);
        }
        token = d.getNumberToken(r.getToken());
        break;
    case kCobolQuote:
    case kCobolApostrophe: {
        if (text == "==") {
            // Pseudo-text runs to the next "=="; alone, it is two "=" and reads back as written.
            const std::size_t close =
                row.substr(0, static_cast<std::size_t>(limit)).find("==", static_cast<std::size_t>(end));
            if (close != std::string_view::npos) {
                token = literalToken(start, static_cast<int>(close) + 2);
                break;
            }
            end = start + 1;
            r.setToken(start, end);
            token = Token(kCobolEqual, Token::kOperator);
            break;
        }
        const char quote = text.empty() ? '"' : text[0];
        int i = end;
        int close = -1;
        while (i < limit) {
            if (at(i) == quote) {
                if (at(i + 1) == quote) {
                    i += 2; // a doubled quote stands for itself
                    continue;
                }
                close = i;
                break;
            }
            ++i;
        }
        if (close >= 0) {
            token = literalToken(start, close + 1);
            break;
        }
        if (nextRowContinues()) {
            token = literalToken(start, limit);
            break;
        }
        token = Token(code, Token::kOperator);
        break;
    }
    case kCobolPeriod:
        // A point that starts a word and a digit follows is a decimal literal (".75"); the period
        // that ends a sentence is followed by a blank.
        if (isAsciiDigit(at(end)) && (start == 0 || !std::isalnum(static_cast<unsigned char>(
                                                        row[static_cast<std::size_t>(start - 1)])))) {
            end = digitsEnd(end);
            r.setToken(start, end);
            token = d.getNumberToken(r.getToken());
            break;
        }
        token = Tokenizer::makeToken(code);
        break;
    case kCobolStar:
        if (at(end) == '>') {
            end = limit;
            r.setToken(start, end);
            token = d.getCommentToken(r.getToken());
            break;
        }
        token = Token(code, Token::kOperator);
        break;
    case kCutOperator: {
        const Keyword* op = d.getOperators() ? d.getOperators()->find(text) : nullptr;
        token =
            op && op->getId() != kCobolQuote ? Token(op->getId(), Token::kOperator) : d.getSymbolToken(text);
        break;
    }
    default:
        token = cut ? d.getNameToken(text) : Tokenizer::makeToken(code);
        break;
    }
    if (code != kScanWhiteSpace)
        m_afterPicture = false;
    r.skipToken();
    if (r.getPosition() <= start)
        r.setPosition(start + 1);
    return token;
}

CobolKeyword* getCobolKeyword(int id)
{
    if (id < 1 || id > kCobolLastWordId)
        return nullptr;
    return static_cast<CobolKeyword*>(cobolSlots().get(id));
}

void registerTokenizerCobol()
{
    registerClass<CobolKeyword>();
    registerClass<TokenizerCobol>();
    registerClass<CobolTokenDictionary>();
}

} // namespace olv::parsing

template class olv::ClassRecord<olv::parsing::CobolKeyword>;
template class olv::ClassRecord<olv::parsing::CobolTokenDictionary>;
template class olv::ClassRecord<olv::parsing::TokenizerCobol>;
