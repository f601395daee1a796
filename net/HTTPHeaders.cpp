/*
 * Reads a header block byte by byte into an ordered list of name and value pairs, and takes from
 * each completed header the facts that frame a message, such as its length and chunking. Header
 * lookups by name ignore case and give the first match; lookups by index and the enumeration
 * follow the order of arrival. Pairs added through setHeader pass through the same interpretation
 * as those read. Cookies are split out of the Cookie header on first use and kept until the next
 * reset.
 */
#include "HTTPHeaders.h"

#include "HTTPDate.h"
#include "HTTPExceptions.h"

#include "platform/runtime/ObjectProps.h"
#include "platform/runtime/Values.h"

#include <algorithm>
#include <climits>

namespace olv::net {

namespace {

// True when one of the comma-separated elements of a header value is the word (RFC 9110
// section 5.6.1 lists), ignoring case and the white space around it.
bool listHas(const String& value, const char* word)
{
    // Whole elements are compared: "keep-alive, Close" has the word close, "closed" has not.
    int start = 0;
    for (;;) {
        const int comma = value.indexOf(',', start);
        const String element = (comma < 0 ? value.substring(start) : value.substring(start, comma)).trim();
        if (element.equalsIgnoreCase(word))
            return true;
        if (comma < 0)
            return false;
        start = comma + 1;
    }
}

// The last element of a comma-separated list: the transfer coding applied last.
String lastElement(const String& value)
{
    // "gzip, chunked" gives "chunked", while "chunked, gzip" gives "gzip" and so does not count as
    // chunked.
    const int comma = value.lastIndexOf(',');
    return (comma < 0 ? value : value.substring(comma + 1)).trim();
}

// A body length as RFC 9112 section 6.3 allows it: decimal digits only, within an int.
int parseContentLength(const String& value)
{
    const String digits = value.trim();
    long long n = 0;
    bool ok = !digits.isEmpty();
    // The bound is checked after each digit, so n is at most INT_MAX before the next
    // multiplication and cannot overflow a long long. 2147483647 passes and 2147483648 is refused,
    // as are a sign and an empty value.
    for (int i = 0; ok && i < digits.length(); ++i) {
        const char c = digits[i];
        ok = c >= '0' && c <= '9';
        n = n * 10 + (c - '0');
        ok = ok && n <= INT_MAX;
    }
    if (!ok)
        throw NumberFormatException("Content-Length \"" + value + "\" is not a length");
    return static_cast<int>(n);
}

// A list of lengths (RFC 9110 section 8.6) names one length when all its values agree.
int parseContentLengths(const String& value)
{
    // -1 means no value yet, which no parsed length can equal. "5, 5" gives 5, "5, 6" throws, and
    // so does "5," because its last element is empty.
    int length = -1;
    for (int start = 0;;) {
        const int comma = value.indexOf(',', start);
        const int n = parseContentLength(comma < 0 ? value.substring(start) : value.substring(start, comma));
        if (length >= 0 && n != length)
            throw HTTPClientBadServer("differing Content-Length values: " + value);
        length = n;
        if (comma < 0)
            return length;
        start = comma + 1;
    }
}

String excerpt(const StringBuffer& line)
{
    // Caps what a peer's line can add to an error message at 80 characters.
    const String text = line.toString();
    return text.substring(0, std::min(text.length(), 80));
}

} // namespace

void HTTPHeaders::reset()
{
    // The derived fields must go with the pairs: a length left from an earlier block would make a
    // different one in the next block look like a conflict.
    m_pairs.clear();
    m_cookies.clear();
    m_bCookiesParsed = false;
    m_nContentLength = -1;
    m_strContentType = String();
    m_bChunked = m_bConnectionClose = m_bDateSeen = false;
    m_lineBuffer.setLength(0);
}

int HTTPHeaders::addPair(const String& name)
{
    // The limit covers pairs set by hand too. The result is an index, since a reference into the
    // vector could dangle once it grows.
    if (getCount() >= kMaxHeaderLines)
        throw Throwable(String::format("header block: more than %d header lines", kMaxHeaderLines));
    m_pairs.push_back(Pair{name, String()});
    return getCount() - 1;
}

bool HTTPHeaders::read(InputStream* in, int limit)
{
    if (!in)
        throw NullPointerException();
    // Headers set before the read are discarded here.
    reset();
    // A header is interpreted once its last folded line is in, so that a fold cannot
    // change a value after the framing was taken from it.
    int open = -1;
    // The range check matters at the end of the stream, where the open pair may just have been cut
    // from the list.
    const auto interpretOpen = [&] {
        if (open >= 0 && open < getCount())
            interpret(m_pairs[static_cast<std::size_t>(open)]);
        open = -1;
    };
    // A line is in its name until a colon or a leading blank. A colon sets opened, so the text
    // becomes the new pair's value; a leading blank after an earlier header sets continuation, so
    // the text is added to that value.
    bool inName = true;
    bool continuation = false;
    bool opened = false;
    StringBuffer& buffer = m_lineBuffer;
    int pairsBeforeLine = 0;
    for (int c; (c = in->read()) >= 0;) {
        // Every byte counts towards the limit, white space and line ends too, so that no
        // stream of blanks can run on without end.
        if (limit > 0 && --limit == 0)
            throw Throwable("Maximum request length exceeded");
        // CR is skipped below, so CRLF and a bare LF both end a line.
        if (c == '\n') {
            if (inName && buffer.length() == 0) {
                interpretOpen();
                return true;
            }
            // A line without a colon would otherwise pass for the value of the header before it.
            if (inName)
                throw HTTPClientBadServer("header line without a colon: " + excerpt(buffer));
            if (continuation)
                m_pairs.back().value += buffer.toString();
            else if (opened)
                m_pairs.back().value = buffer.toString();
            // Otherwise a line that starts with white space before any header: dropped.
            buffer.setLength(0);
            inName = true;
            continuation = opened = false;
            // Only whole lines are counted here, which lets the end of the stream tell a finished
            // pair from one just begun.
            pairsBeforeLine = getCount();
        } else if (c == '\r') {
        } else if (c == ' ' || c == '\t') {
            if (inName && buffer.length() == 0) {
                // Obsolete line folding: the line continues the value of the header before it.
                continuation = getCount() > 0;
                inName = false;
                // One space stands for the whole leading run: "A: b" followed by a line "   c"
                // gives the value "b c".
                buffer.append(' ');
            } else if (!inName && buffer.length() > (continuation ? 1 : 0)) {
                // Blanks before the first character of a value are dropped; those after it are
                // kept.
                buffer.append(static_cast<char>(c));
            }
        } else if (c == ':' && inName) {
            if (buffer.length() == 0)
                throw HTTPClientBadServer("header line without a name");
            // A new name proves that the header before it has no more folded lines.
            interpretOpen();
            open = addPair(buffer.toString());
            opened = true;
            buffer.setLength(0);
            inName = false;
        } else {
            buffer.append(static_cast<char>(c));
        }
    }
    // A line cut short by the end of the stream is dropped, with the pair its colon began.
    m_pairs.resize(static_cast<std::size_t>(pairsBeforeLine));
    // The last whole header still takes effect, even though the block as a whole is reported as
    // incomplete.
    interpretOpen();
    return false;
}

void HTTPHeaders::interpret(const Pair& pair)
{
    const String& name = pair.name;
    if (name.equalsIgnoreCase("content-type"))
        m_strContentType = pair.value;
    else if (name.equalsIgnoreCase("content-length")) {
        // Repeated Content-Length headers must agree with each other, just as the values inside
        // one must.
        const int length = parseContentLengths(pair.value);
        if (m_nContentLength >= 0 && length != m_nContentLength)
            throw HTTPClientBadServer(
                String::format("differing Content-Length values: %d and %d", m_nContentLength, length));
        m_nContentLength = length;
    } else if (name.equalsIgnoreCase("date"))
        m_bDateSeen = true;
    else if (name.equalsIgnoreCase("connection"))
        m_bConnectionClose = listHas(pair.value, "close");
    else if (name.equalsIgnoreCase("transfer-encoding"))
        m_bChunked = lastElement(pair.value).equalsIgnoreCase("chunked");
}

String HTTPHeaders::getHeader(const String& name) const
{
    // An absent header and one with an empty value give the same answer.
    for (const Pair& pair : m_pairs)
        if (pair.name.equalsIgnoreCase(name))
            return pair.value;
    return String();
}

String HTTPHeaders::getHeaderName(int index) const
{
    // An index out of range gives an empty string, not an exception.
    return index >= 0 && index < getCount() ? m_pairs[static_cast<std::size_t>(index)].name : String();
}

String HTTPHeaders::getHeaderValue(int index) const
{
    return index >= 0 && index < getCount() ? m_pairs[static_cast<std::size_t>(index)].value : String();
}

Ref<Date> HTTPHeaders::getLastModified() const
{
    // No header gives null, but a malformed date throws from parseHTTPDate.
    const String value = getHeader("Last-modified");
    return value.isEmpty() ? nullptr : parseHTTPDate(value);
}

Ref<HeaderEnumeration> HTTPHeaders::getHeaders()
{
    return make<HeaderEnumeration>(Ref<HTTPHeaders>(this));
}

std::int64_t HTTPHeaders::getIfModifiedSince() const
{
    // 0 stands for a missing header, and is also what the first second of 1970 UTC gives.
    const String value = getHeader("if-modified-since");
    return value.isEmpty() ? 0 : parseHTTPDate(value)->getTime();
}

String HTTPHeaders::getCookie(const String& name)
{
    if (!m_bCookiesParsed) {
        const String header = getHeader("Cookie");
        std::vector<String> pieces;
        int start = 0;
        // The loop runs one step past the last character to flush the final piece. "a=1; b=2"
        // yields a, 1, " b" and 2, which are then paired in turn and trimmed.
        for (int i = 0; i <= header.length(); ++i) {
            if (i == header.length() || header[i] == '=' || header[i] == ';') {
                if (i > start)
                    pieces.push_back(header.substring(start, i));
                start = i + 1;
            }
        }
        for (std::size_t i = 0; i < pieces.size(); i += 2) {
            if (i + 1 >= pieces.size())
                throw Throwable("Bad Cookie format : " + header);
            m_cookies[pieces[i].trim()] = pieces[i + 1].trim();
        }
        // Set only after success, so a header with an odd number of pieces throws on each call.
        m_bCookiesParsed = true;
    }
    auto it = m_cookies.find(name);
    return it == m_cookies.end() ? String() : it->second;
}

String HTTPHeaders::getUserAgent() const
{
    return getHeader("user-agent");
}

void HTTPHeaders::setLastModified(std::int64_t time)
{
    setHeader("Last-modified", formatHTTPDate(Date(time)));
}

void HTTPHeaders::setCookie(const String& name, const String& value, int expires, const String& domain,
                            const String& path, bool secure)
{
    StringBuffer text;
    text.append(name).append('=').append(value);
    // -1 leaves the attribute out; other values are seconds from now, so 0 names the current
    // moment. Name id, value 7, path / and secure with -1 give "id=7; path=/; secure".
    if (expires != -1)
        formatCookieDate(expires, text.append("; expires="));
    if (!path.isEmpty())
        text.append("; path=").append(path);
    if (!domain.isEmpty())
        text.append("; domain=").append(domain);
    if (secure)
        text.append("; secure");
    setHeader("Set-Cookie", text.toString());
}

bool HTTPHeaders::setHeader(const String& name, const String& value)
{
    // Checked before the name is looked at, so a line break throws even for a name refused below.
    // It would otherwise split one header into two lines.
    if (holdsLineBreak(name.view()) || holdsLineBreak(value.view()))
        throw IllegalArgumentException("header \"" + name.trim() + "\": CR or LF in a header line");
    if (name.equalsIgnoreCase("content-type")) {
        // The type replaces the earlier one in its own field and adds no pair, so the enumeration
        // does not show it.
        m_strContentType = value;
        return true;
    }
    // False tells the caller that nothing was stored.
    for (const char* refused :
         {"content-length", "server", "connection", "keep-alive", "allow", "transfer-encoding"})
        if (name.equalsIgnoreCase(refused))
            return false;
    const int index = addPair(name);
    m_pairs[static_cast<std::size_t>(index)].value = value;
    // With the framing names refused above, Date is the one header that still has an effect here.
    interpret(m_pairs[static_cast<std::size_t>(index)]);
    return true;
}

bool HeaderEnumeration::hasMoreElements()
{
    // The count is read afresh, so pairs added during the enumeration are still reached.
    return m_headers && m_nIndex < m_headers->getCount();
}

Ref<Object> HeaderEnumeration::nextElement()
{
    if (!hasMoreElements())
        return nullptr;
    // Each element is the text "name = value"; past the end the answer is null.
    m_strCurrent = m_headers->getHeaderName(m_nIndex) + " = " + m_headers->getHeaderValue(m_nIndex);
    ++m_nIndex;
    return make<ObjectString>(m_strCurrent);
}

} // namespace olv::net

template class olv::ClassRecord<olv::net::HTTPHeaders>;
template class olv::ClassRecord<olv::net::HeaderEnumeration>;
