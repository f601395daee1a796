/*
 * Keeps the cookies that replies set and builds the header line that sends them back. A value
 * passed to add is parsed, given a domain and path with the help of the request's address, and
 * then replaces, removes or appends an entry in m_cookies, from which cookieLine later picks by
 * host and path. New entries go to the end of that vector, and dropOldestBeyondLimits relies on
 * this when it removes from the front. Both ways lower-case the host first, because the matching
 * helpers do not fold case themselves.
 */
#include "CookieStore.h"

#include "HTTPDate.h"

#include "platform/runtime/Throwable.h"
#include "platform/runtime/Values.h"

#include <algorithm>
#include <arpa/inet.h>

namespace olv::net {

namespace {

bool isIPv4(const String& host)
{
    in_addr address{};
    return inet_pton(AF_INET, host.c_str(), &address) == 1;
}

// RFC 6265 section 5.1.3.
bool domainMatches(const String& host, const String& domain)
{
    if (host == domain)
        return true;
    return !isIPv4(host) && host.length() > domain.length() && host.endsWith(domain) &&
           host[host.length() - domain.length() - 1] == '.';
}

// RFC 6265 section 5.1.4.
String defaultPath(const URL& url)
{
    const String& path = url.getPath();
    if (path.isEmpty() || path[0] != '/')
        return "/";
    // "/a/b" has its last slash at 2 and gives "/a"; "/a" has it at 0 and gives "/".
    const int last = path.lastIndexOf('/');
    return last <= 0 ? String("/") : path.substring(0, last);
}

bool pathMatches(const String& requestPath, const String& cookiePath)
{
    if (requestPath == cookiePath)
        return true;
    if (!requestPath.startsWith(cookiePath))
        return false;
    // A prefix counts only up to a whole segment: "/foo" covers "/foo/bar" but not "/foobar". The
    // index is in range because an equal path has already returned, so the request path is longer
    // here.
    return cookiePath.endsWith("/") || requestPath[cookiePath.length()] == '/';
}

std::vector<String> splitPieces(const String& text)
{
    std::vector<String> pieces;
    int start = 0;
    // The loop runs one step past the text so that the last piece is closed without a semicolon.
    // Empty pieces are left out: "a=1;;b" gives "a=1" and "b".
    for (int i = 0; i <= text.length(); ++i) {
        if (i == text.length() || text[i] == ';') {
            if (i > start)
                pieces.push_back(text.substring(start, i));
            start = i + 1;
        }
    }
    return pieces;
}

std::int64_t now()
{
    return System::currentTimeMillis();
}

} // namespace

void CookieStore::add(const String& setCookie, const URL& requestUrl)
{
    if (setCookie.length() > kMaxCookieBytes)
        return;
    const std::vector<String> pieces = splitPieces(setCookie);
    if (pieces.empty())
        return;
    Cookie cookie;
    const int eq = pieces[0].indexOf('=');
    if (eq < 0)
        return;
    cookie.name = pieces[0].substring(0, eq).trim();
    cookie.value = pieces[0].substring(eq + 1).trim();
    if (cookie.name.isEmpty())
        return;

    // Held apart from cookie.expires until all attributes are read, so their order does not
    // matter. A Max-Age of 60 then becomes now plus 60000, and 0 becomes the time 0, which counts
    // as expired below.
    std::optional<std::int64_t> maxAge;
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        const String& piece = pieces[i];
        const int at = piece.indexOf('=');
        if (at < 0) {
            if (piece.trim().equalsIgnoreCase("secure"))
                cookie.secure = true;
            continue;
        }
        const String attribute = piece.substring(0, at).trim();
        const String value = piece.substring(at + 1).trim();
        if (attribute.equalsIgnoreCase("expires")) {
            try {
                cookie.expires = parseHTTPDate(value)->getTime();
            } catch (const Throwable&) {
                // An expiry that is not a date is ignored, as RFC 6265 section 5.2.1 says.
            }
        } else if (attribute.equalsIgnoreCase("max-age")) {
            try {
                maxAge = static_cast<std::int64_t>(Integer::parseInt(value));
            } catch (const Throwable&) {
            }
        } else if (attribute.equalsIgnoreCase("path")) {
            cookie.path = value;
        } else if (attribute.equalsIgnoreCase("domain")) {
            cookie.domain = value;
        }
    }
    // Max-Age wins over Expires (RFC 6265 section 5.3, step 3).
    if (maxAge)
        cookie.expires = *maxAge <= 0 ? 0 : now() + *maxAge * 1000;

    const String host = requestUrl.getHost().toLowerCase();
    String domain = cookie.domain.toLowerCase();
    if (domain.startsWith("."))
        domain = domain.substring(1);
    if (domain.isEmpty()) {
        cookie.domain = host;
        cookie.hostOnly = true;
    } else {
        if (!domainMatches(host, domain))
            return;
        cookie.domain = domain;
        cookie.hostOnly = false;
    }
    if (cookie.path.isEmpty() || cookie.path[0] != '/')
        cookie.path = defaultPath(requestUrl);

    auto same = std::find_if(m_cookies.begin(), m_cookies.end(), [&](const Cookie& c) {
        return c.name == cookie.name && c.domain == cookie.domain && c.path == cookie.path;
    });
    // A cookie without an expiry is not expired here. An expired one only serves to erase its
    // counterpart and is never stored itself.
    const bool expired = cookie.expires && *cookie.expires <= now();
    if (same != m_cookies.end()) {
        if (expired)
            m_cookies.erase(same);
        else
            *same = std::move(cookie);
    } else if (!expired) {
        // The domain is copied first because the cookie is moved into the vector before the limits
        // are checked.
        const String added = cookie.domain;
        m_cookies.push_back(std::move(cookie));
        dropOldestBeyondLimits(added);
    }
}

void CookieStore::dropOldestBeyondLimits(const String& domain)
{
    // The store keeps cookies in the order they were made, so the oldest come first.
    const auto inDomain = [&](const Cookie& c) {
        return c.domain == domain;
    };
    // Cookies are appended one at a time, so a domain is at most one over its limit and a single
    // erase is enough. Expired cookies go first, which may spare a live one.
    if (std::count_if(m_cookies.begin(), m_cookies.end(), inDomain) > kMaxCookiesPerDomain) {
        dropExpired();
        if (std::count_if(m_cookies.begin(), m_cookies.end(), inDomain) > kMaxCookiesPerDomain)
            m_cookies.erase(std::find_if(m_cookies.begin(), m_cookies.end(), inDomain));
    }
    if (static_cast<int>(m_cookies.size()) > kMaxCookies) {
        dropExpired();
        if (static_cast<int>(m_cookies.size()) > kMaxCookies)
            m_cookies.erase(m_cookies.begin());
    }
}

void CookieStore::dropExpired()
{
    const std::int64_t t = now();
    std::erase_if(m_cookies, [t](const Cookie& c) { return c.expires && *c.expires <= t; });
}

String CookieStore::cookieLine(const URL& requestUrl)
{
    dropExpired();
    const String host = requestUrl.getHost().toLowerCase();
    const String path = requestUrl.getPath().isEmpty() ? String("/") : requestUrl.getPath();
    StringBuffer line;
    for (const Cookie& c : m_cookies) {
        if (c.secure)
            continue;
        // A host-only cookie needs the very same host; the others also go to subdomains.
        if (c.hostOnly ? host != c.domain : !domainMatches(host, c.domain))
            continue;
        if (!pathMatches(path, c.path))
            continue;
        if (line.length() > 0)
            line.append("; ");
        line.append(c.name).append('=').append(c.value);
    }
    if (line.length() == 0)
        return String();
    return "Cookie:" + line.toString() + "\r\n";
}

} // namespace olv::net
