// Exceptions of the HTTP client. None carries a message unless the client has something to
// say about the failure.
#pragma once

#include "URL.h"

#include "platform/runtime/Throwable.h"

namespace olv::net {

// A request by URL for another host or port than the client's server.
class HTTPClientBadRequest : public Extends<HTTPClientBadRequest, Throwable> {
public:
    static constexpr const char* s_className = "HTTPClientBadRequest";
    using Extends::Extends;
};

// A reply that breaks HTTP: not HTTP at all, a malformed status line, a redirect without a
// Location.
class HTTPClientBadServer : public Extends<HTTPClientBadServer, Throwable> {
public:
    static constexpr const char* s_className = "HTTPClientBadServer";
    using Extends::Extends;
};

// A redirect that was not followed: following is off, or it was the fourth in a row.
class HTTPClientRedirection : public Extends<HTTPClientRedirection, Throwable> {
public:
    static constexpr const char* s_className = "HTTPClientRedirection";
    HTTPClientRedirection() : Extends(String("Connection redirected")) {}
    HTTPClientRedirection(Ref<URL> target, int code)
        : Extends(String("Connection redirected")), m_target(std::move(target)), m_nCode(code)
    {}
    const Ref<URL>& getURL() const { return m_target; }
    int getCode() const { return m_nCode; }

private:
    Ref<URL> m_target;
    int m_nCode = 0;
};

// The connection ended before a reply was complete: before its status line, inside its
// header block or inside its body.
class HTTPClientIncompleteRead : public Extends<HTTPClientIncompleteRead, Throwable> {
public:
    static constexpr const char* s_className = "HTTPClientIncompleteRead";
    using Extends::Extends;
};

class HTTPClientIncompleteWrite : public Extends<HTTPClientIncompleteWrite, Throwable> {
public:
    static constexpr const char* s_className = "HTTPClientIncompleteWrite";
    using Extends::Extends;
};

class HTTPClientReadException : public Extends<HTTPClientReadException, Throwable> {
public:
    static constexpr const char* s_className = "HTTPClientReadException";
    using Extends::Extends;
};

class HTTPEncodedStringParseError : public Extends<HTTPEncodedStringParseError, Throwable> {
public:
    static constexpr const char* s_className = "HTTPEncodedStringParseError";
    using Extends::Extends;
};

class HTTPEncodedStringParseEOD : public Extends<HTTPEncodedStringParseEOD, HTTPEncodedStringParseError> {
public:
    static constexpr const char* s_className = "HTTPEncodedStringParseEOD";
    using Extends::Extends;
};

class HTTPEncodedStringInvalidCode
    : public Extends<HTTPEncodedStringInvalidCode, HTTPEncodedStringParseError> {
public:
    static constexpr const char* s_className = "HTTPEncodedStringInvalidCode";
    using Extends::Extends;
};

class HTTPEncodedStringUnexpected : public Extends<HTTPEncodedStringUnexpected, HTTPEncodedStringParseError> {
public:
    static constexpr const char* s_className = "HTTPEncodedStringUnexpected";
    using Extends::Extends;
};

} // namespace olv::net

extern template class olv::ClassRecord<olv::net::HTTPClientBadRequest>;
extern template class olv::ClassRecord<olv::net::HTTPClientBadServer>;
extern template class olv::ClassRecord<olv::net::HTTPClientRedirection>;
extern template class olv::ClassRecord<olv::net::HTTPClientIncompleteRead>;
extern template class olv::ClassRecord<olv::net::HTTPClientIncompleteWrite>;
extern template class olv::ClassRecord<olv::net::HTTPClientReadException>;
extern template class olv::ClassRecord<olv::net::HTTPEncodedStringParseError>;
extern template class olv::ClassRecord<olv::net::HTTPEncodedStringParseEOD>;
extern template class olv::ClassRecord<olv::net::HTTPEncodedStringInvalidCode>;
extern template class olv::ClassRecord<olv::net::HTTPEncodedStringUnexpected>;
