/*
 * Turns the lines of a web-server log into records and collects them in an ObjectLog. nextObject
 * lets readLine split a line into token ranges, then passes it to directive if it starts with "#",
 * or else to record, which matches columns to m_layout by position. A #Fields line replaces that
 * layout for what follows, so lines must be read in order. handleObject puts records into m_hits
 * and other objects into the current container. After the base parse, the hits are handed to the
 * log and the lines that did not fit are noted.
 */
#include "languages/mail/WebLog.h"

#include "parsing/MailLogTokenizers.h"

#include "platform/runtime/AsciiChar.h"
#include "platform/runtime/ObjectFields.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>

namespace olv::languages {

using namespace parsing;

namespace {

// The order must be that of the Column enum, because columnOf turns an index straight into a
// Column: "c-ip" stands at index 10, the value of kClientIPColumn.
constexpr std::array<std::string_view, ParserLog::kColumnCount> kColumnNames = {
    "date",      "time",        "s-sitename",     "s-computername",  "s-ip",
    "cs-method", "cs-uri-stem", "cs-uri-query",   "s-port",          "cs-username",
    "c-ip",      "cs-version",  "cs(User-Agent)", "cs(Cookie)",      "cs(Referer)",
    "cs-host",   "sc-status",   "sc-substatus",   "sc-win32-status", "sc-bytes",
    "cs-bytes",  "time-taken",
};

// A field's number: "-" is 0; anything but decimal digits is none. Numbers past the field's
// range keep its largest value.
bool readNumber(std::string_view text, int& value)
{
    if (text == "-") {
        value = 0;
        return true;
    }
    if (text.empty())
        return false;
    long long n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        // Once n has reached the limit it stops growing, which keeps it within long long however
        // long the text is, while the loop goes on checking for digits. "4294967296" ends as
        // 2147483647.
        if (n < INT32_MAX)
            n = n * 10 + (c - '0');
    }
    value = static_cast<int>(std::min<long long>(n, INT32_MAX));
    return true;
}

// Decimal parts apart by `separator`; false unless there are exactly `count`, each at most
// `max` and of at most six digits.
template <std::size_t N>
bool readParts(std::string_view text, char separator, std::array<int, N>& parts, int max)
{
    std::size_t at = 0;
    for (std::size_t i = 0; i < N; ++i) {
        // The last part runs to the end of the text instead of to a separator. A fifth part in
        // "1.2.3.4.5" thus lands in the last one as "4.5", where from_chars stops at the dot and
        // the check below refuses it.
        const std::size_t end = i + 1 < N ? text.find(separator, at) : text.size();
        if (end == std::string_view::npos || end == at || end - at > 6)
            return false;
        const auto [rest, error] = std::from_chars(text.data() + at, text.data() + end, parts[i]);
        if (error != std::errc() || rest != text.data() + end || parts[i] > max)
            return false;
        at = end + 1;
    }
    return true;
}

} // namespace

String ObjectIP::toString() const
{
    return String::format("%u.%u.%u.%u", unsigned{m_a}, unsigned{m_b}, unsigned{m_c}, unsigned{m_d});
}

bool ObjectIP::equals(const Object* other) const
{
    const auto* ip = dynamic_cast<const ObjectIP*>(other);
    // Compares the same packed address that hashCode returns, so equal objects have equal hashes.
    // A null or an object of another class is unequal.
    return ip && ip->getAddress() == getAddress();
}

void ObjectIP::declareFields(ObjectFields& fields)
{
    fields.addByte("m_a", &ObjectIP::m_a)
        .addByte("m_b", &ObjectIP::m_b)
        .addByte("m_c", &ObjectIP::m_c)
        .addByte("m_d", &ObjectIP::m_d);
}

String LogObject::toString() const
{
    // The two blanks are added even when a part is missing, so a record without a date gives a
    // text that starts with a blank.
    String text = m_date ? m_date->toUtcString() : String();
    text += " ";
    text += m_uri;
    text += " ";
    if (m_clientIP)
        text += m_clientIP->toString();
    return text;
}

void LogObject::declareFields(ObjectFields& fields)
{
    fields.addTimestamp("m_date", &LogObject::m_date)
        .addString("m_serverSiteName", &LogObject::m_serverSiteName)
        .addString("m_serverComputerName", &LogObject::m_serverComputerName)
        .addObject("m_serverIP", "ObjectIP", &LogObject::m_serverIP)
        .addString("m_method", &LogObject::m_method)
        .addString("m_uri", &LogObject::m_uri)
        .addString("m_query", &LogObject::m_query)
        .addInteger("m_port", &LogObject::m_port)
        .addString("m_userName", &LogObject::m_userName)
        .addObject("m_clientIP", "ObjectIP", &LogObject::m_clientIP)
        .addString("m_httpVersion", &LogObject::m_httpVersion)
        .addString("m_userAgent", &LogObject::m_userAgent)
        .addString("m_cookie", &LogObject::m_cookie)
        .addString("m_referer", &LogObject::m_referer)
        .addString("m_host", &LogObject::m_host)
        .addInteger("m_status", &LogObject::m_status)
        .addInteger("m_subStatus", &LogObject::m_subStatus)
        .addInteger("m_win32Status", &LogObject::m_win32Status)
        .addInteger("m_sentBytes", &LogObject::m_sentBytes)
        .addInteger("m_receivedBytes", &LogObject::m_receivedBytes)
        .addInteger("m_timeTaken", &LogObject::m_timeTaken);
}

ObjectLog::ObjectLog() : m_hits(make<ObjectGroup>()) {}

void ObjectLog::declareFields(ObjectFields& fields)
{
    fields.addObject("m_hits", "Object", &ObjectLog::m_hits);
}

ParserLog::ParserLog()
{
    // Until a #Fields line is read, a line needs all 22 columns in enum order to become a record.
    for (int c = 0; c < kColumnCount; ++c)
        m_layout.push_back(static_cast<Column>(c));
}

ParserLog::Column ParserLog::columnOf(std::string_view name)
{
    for (std::size_t c = 0; c < kColumnNames.size(); ++c)
        if (equalsIgnoringAsciiCase(name, kColumnNames[c]))
            return static_cast<Column>(c);
    return kSkippedColumn;
}

Ref<codemodel::ObjectFileBlock> ParserLog::newFile()
{
    // parse looks for this type in the result; a plain file block would have no place for the
    // hits.
    return make<ObjectLog>();
}

Ref<Object> ParserLog::parse()
{
    // handleObject adds to this group while the base parser runs, so it has to exist before that
    // call.
    m_hits = make<ObjectGroup>();
    m_addresses.clear();
    m_notes.clear();
    m_hasFieldsLine = false;
    m_unfitLines.fill(0);
    Ref<Object> result = BufferedTextParser::parse();
    if (auto* log = asKindOf<ObjectLog>(result.get()))
        log->setHits(m_hits);
    // The log and its records hold their own references by now, so only the parser's share is let
    // go.
    m_hits.reset();
    m_addresses.clear();
    noteUnfitLines();
    return result;
}

void ParserLog::noteUnfitLines()
{
    // Indexed by Unfit, so the texts must stay in the order of that enum. A reason with a count of
    // 0 gives no note.
    static constexpr std::array<const char*, kUnfitCount> kWhy = {
        "not a W3C extended log: no #Fields line",
        "not as many columns as the #Fields line names",
        "no number where the column takes one",
    };
    for (std::size_t why = 0; why < kWhy.size(); ++why)
        if (const int lines = m_unfitLines[why])
            addNote(String::format("%s: %d line%s not read: %s", m_name.c_str(), lines, lines == 1 ? "" : "s",
                                   kWhy[why]));
}

void ParserLog::readLine()
{
    TokenParser& in = *getTokenReader();
    m_line.clear();
    m_columns.clear();
    bool inColumn = false;
    for (Token t = in.nextToken(); !t.isEmpty() && !t.isNewline(); t = in.nextToken()) {
        const bool blank = t.isWhiteSpace() || t.isLineContinuation();
        // A column starts at the first token after a blank or at the line's start. Blanks ahead of
        // the first column are not stored, so a line of blanks alone leaves m_line empty and
        // nextObject passes over it.
        if (!blank && !inColumn)
            m_columns.push_back(m_line.size());
        inColumn = !blank;
        if (!blank || !m_columns.empty())
            m_line.push_back(t);
    }
    // The end of each column is where the blank after it starts.
    std::vector<std::size_t> bounds;
    // From here on m_columns holds two entries a column, start and end, so its size must be halved
    // to get the number of columns. Tokens "GET", blank, "/", "x" have the starts 0 and 2, and
    // become 0, 1, 2, 4.
    bounds.reserve(m_columns.size() * 2);
    for (std::size_t c = 0; c < m_columns.size(); ++c) {
        std::size_t end = m_columns[c];
        while (end < m_line.size() && !m_line[end].isWhiteSpace() && !m_line[end].isLineContinuation())
            ++end;
        bounds.push_back(m_columns[c]);
        bounds.push_back(end);
    }
    m_columns = std::move(bounds);
}

std::string_view ParserLog::columnText(std::size_t column)
{
    // The result is a view of m_text and holds only until the next call, so callers must copy or
    // use it before they ask for another column.
    m_text.clear();
    const TokenDictionary& d = *getDictionary();
    for (std::size_t i = m_columns[column * 2]; i < m_columns[column * 2 + 1]; ++i)
        m_text.append(d.getText(m_line[i]));
    return m_text;
}

Ref<ObjectIP> ParserLog::address(std::string_view text)
{
    std::array<int, 4> parts{};
    if (!readParts(text, '.', parts, 255))
        return nullptr;
    const auto ip = make<ObjectIP>(static_cast<std::uint8_t>(parts[0]), static_cast<std::uint8_t>(parts[1]),
                                   static_cast<std::uint8_t>(parts[2]), static_cast<std::uint8_t>(parts[3]));
    // try_emplace keeps the object already stored for this address, and the new one is dropped.
    // The statistics use the ObjectIP pointer as the key of a client, so two objects for one
    // address would split that client's visits.
    return m_addresses.try_emplace(ip->getAddress(), ip).first->second;
}

Ref<Object> ParserLog::directive()
{
    // The rest of the line after "#", as the line comment of the parser bases.
    const std::size_t columns = m_columns.size() / 2;
    std::vector<Token> rest(m_line.begin() + 1, m_line.end());
    const Token text = getDictionary()->addTokenGroup(rest, kLineCommentGroup);
    if (rest.size() >= 2 && rest[0].isKeyword(kLogFields) && rest[1].isOperator(kMailLogColon)) {
        m_hasFieldsLine = true;
        m_layout.clear();
        for (std::size_t c = 0; c < columns; ++c) {
            std::string_view name = columnText(c);
            // The first column is "#Fields:" itself, possibly with a name right after the colon:
            // "#Fields:date" gives "date", while a bare "#Fields:" adds nothing to the layout.
            if (c == 0) {
                const std::size_t colon = name.find(':');
                name = colon == std::string_view::npos ? std::string_view() : name.substr(colon + 1);
                if (name.empty())
                    continue;
            }
            // Unknown names are added too, as kSkippedColumn, because the layout must keep one
            // entry for each column of the line. "#Fields: date x-foo c-ip" gives date, skipped,
            // client address.
            m_layout.push_back(columnOf(name));
        }
    }
    auto comment = make<codemodel::ObjectComment>();
    comment->setDictionary(getDictionary());
    comment->addComment(text);
    return comment;
}

Ref<LogObject> ParserLog::record()
{
    // Lines of another layout before any "#Fields:" are most likely not of this format at all.
    m_unfit = m_hasFieldsLine ? kOtherColumns : kNoFieldsLine;
    if (m_columns.size() / 2 != m_layout.size())
        return nullptr;
    // Without a #Fields line the reason stays kNoFieldsLine, even if it is a number that fails
    // below.
    if (m_hasFieldsLine)
        m_unfit = kNoNumber;
    auto r = make<LogObject>();
    r->setDictionary(getDictionary());
    std::array<int, 3> day{};
    std::array<int, 3> time{};
    bool hasDay = false;
    bool hasTime = false;
    for (std::size_t c = 0; c < m_layout.size(); ++c) {
        const Column column = m_layout[c];
        if (column == kSkippedColumn)
            continue;
        const std::string_view text = columnText(c);
        const auto string = [&](String& field) {
            field = text == "-" ? String() : String(text);
        };
        const auto number = [&](int& field) {
            return readNumber(text, field);
        };
        switch (column) {
        case kDateColumn:
            // Only the shape is checked here, with up to six digits a part. Whether the month or
            // day exists is left to Date::fromUtc.
            hasDay = readParts(text, '-', day, 999999);
            break;
        case kTimeColumn:
            hasTime = readParts(text, ':', time, 99);
            break;
        case kSiteNameColumn:
            string(r->m_serverSiteName);
            break;
        case kComputerNameColumn:
            string(r->m_serverComputerName);
            break;
        case kServerIPColumn:
            r->m_serverIP = address(text);
            break;
        case kMethodColumn:
            string(r->m_method);
            break;
        case kUriColumn:
            string(r->m_uri);
            break;
        case kQueryColumn:
            string(r->m_query);
            break;
        case kPortColumn:
            // One unreadable number gives up the whole record, and nextObject then keeps the line
            // as plain tokens. An unreadable address only leaves its field empty.
            if (!number(r->m_port))
                return nullptr;
            break;
        case kUserNameColumn:
            string(r->m_userName);
            break;
        case kClientIPColumn:
            r->m_clientIP = address(text);
            break;
        case kVersionColumn:
            string(r->m_httpVersion);
            break;
        case kUserAgentColumn:
            string(r->m_userAgent);
            break;
        case kCookieColumn:
            string(r->m_cookie);
            break;
        case kRefererColumn:
            string(r->m_referer);
            break;
        case kHostColumn:
            string(r->m_host);
            break;
        case kStatusColumn:
            if (!number(r->m_status))
                return nullptr;
            break;
        case kSubStatusColumn:
            if (!number(r->m_subStatus))
                return nullptr;
            break;
        case kWin32StatusColumn:
            if (!number(r->m_win32Status))
                return nullptr;
            break;
        case kSentBytesColumn:
            if (!number(r->m_sentBytes))
                return nullptr;
            break;
        case kReceivedBytesColumn:
            if (!number(r->m_receivedBytes))
                return nullptr;
            break;
        case kTimeTakenColumn:
            if (!number(r->m_timeTaken))
                return nullptr;
            break;
        default:
            break;
        }
    }
    // Built after the loop because date and time are separate columns that can come in either
    // order. A date without a readable time counts as midnight; a time without a date is dropped.
    if (hasDay)
        r->m_date = Date::fromUtc(day[0], day[1], day[2], hasTime ? time[0] : 0, hasTime ? time[1] : 0,
                                  hasTime ? time[2] : 0);
    return r;
}

Ref<Object> ParserLog::nextObject()
{
    TokenParser* in = getTokenReader();
    while (in && in->hasMoreTokens()) {
        // Must come before readLine, which moves the reader past the line end.
        setCurrentLine(in->getLineCount());
        readLine();
        if (m_line.empty())
            continue;
        if (m_line[0].isOperator(kLogHash))
            return directive();
        if (Ref<LogObject> r = record())
            return r;
        // record has set m_unfit before it returned null, so the index belongs to this line.
        ++m_unfitLines[m_unfit];
        auto unparsed = make<codemodel::ObjectTokenArray>();
        unparsed->setTokens(getDictionary(), getDictionary()->addTokenGroup(m_line, kLineCommentGroup));
        return unparsed;
    }
    return nullptr;
}

bool ParserLog::handleObject(Object* object)
{
    // Records go only into the hits and do not become children of the log, whose children are the
    // comments and the unread lines.
    if (auto* r = asKindOf<LogObject>(object)) {
        m_hits->add(Ref<Object>(r));
        return false;
    }
    if (codemodel::ObjectBlock* container = getCurrentContainer())
        container->addChild(object);
    return false;
}

} // namespace olv::languages

template class olv::ClassRecord<olv::languages::ObjectIP>;
template class olv::ClassRecord<olv::languages::LogObject>;
template class olv::ClassRecord<olv::languages::ObjectLog>;
template class olv::ClassRecord<olv::languages::ParserLog>;
