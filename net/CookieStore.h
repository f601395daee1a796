// The cookies that servers set, kept for the requests that follow. A cookie goes only where its
// domain, path and expiry allow (RFC 6265 section 5.4), and a "secure" cookie never goes over
// plain HTTP, which is all this client speaks.
#pragma once

#include "URL.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace olv::net {

struct Cookie {
    String name;
    String value;
    // Milliseconds since 1970; none for a cookie that lasts as long as the client.
    std::optional<std::int64_t> expires;
    String path;
    String domain;
    bool secure = false;
    // Set when the reply named no domain: the cookie goes back to that host alone.
    bool hostOnly = true;
};

// The jar holds at least what RFC 6265 section 6.1 asks of it; beyond these bounds the
// oldest cookies go, and a longer "Set-Cookie" value is dropped.
inline constexpr int kMaxCookiesPerDomain = 50;
inline constexpr int kMaxCookies = 3000;
inline constexpr int kMaxCookieBytes = 4096;

class CookieStore {
public:
    // Reads one "Set-Cookie" value that came in the reply to a request for the URL. A cookie
    // for a domain that the URL's host does not belong to is dropped, and so is an attribute
    // that cannot be read (an expiry that is not a date). An expiry in the past removes the
    // cookie. A cookie that replaces one of the same name, domain and path keeps its age.
    void add(const String& setCookie, const URL& requestUrl);
    // "Cookie:a=1; b=2" and CR LF for the cookies that go with a request for the URL, or
    // empty when none does.
    String cookieLine(const URL& requestUrl);

    const std::vector<Cookie>& cookies() const { return m_cookies; }
    bool isEmpty() const { return m_cookies.empty(); }

private:
    void dropExpired();
    void dropOldestBeyondLimits(const String& domain);
    std::vector<Cookie> m_cookies;
};

} // namespace olv::net
