// The socket exception family. Messages carry WinSock-style error texts such as
// "WSAECONNREFUSED[10061]", whatever the platform's own error numbers are.
#pragma once

#include "platform/runtime/Throwable.h"

namespace olv::net {

class SocketException : public Extends<SocketException, IOException> {
public:
    static constexpr const char* s_className = "SocketException";
    using Extends::Extends;
};

class ConnectException : public Extends<ConnectException, SocketException> {
public:
    static constexpr const char* s_className = "ConnectException";
    using Extends::Extends;
};

class BindException : public Extends<BindException, SocketException> {
public:
    static constexpr const char* s_className = "BindException";
    using Extends::Extends;
};

// A host name that does not resolve; raised without a message.
class UnknownHostException : public Extends<UnknownHostException, IOException> {
public:
    static constexpr const char* s_className = "UnknownHostException";
    using Extends::Extends;
};

} // namespace olv::net

extern template class olv::ClassRecord<olv::net::SocketException>;
extern template class olv::ClassRecord<olv::net::ConnectException>;
extern template class olv::ClassRecord<olv::net::BindException>;
extern template class olv::ClassRecord<olv::net::UnknownHostException>;
