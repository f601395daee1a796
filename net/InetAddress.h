// An IPv4 address, optionally with the host name it was looked up by.
#pragma once

#include "platform/runtime/CodeObject.h"

#include <netinet/in.h>

namespace olv::net {

class InetAddress : public Extends<InetAddress, ObjectRefCount> {
public:
    static constexpr const char* s_className = "InetAddress";

    // The address 255.255.255.255, no name, not resolved.
    InetAddress();
    // An address taken from the socket library: no name, not resolved.
    explicit InetAddress(const sockaddr_in& address);

    // Looks a host up: a dotted quad directly, anything else through the resolver (IPv4
    // addresses only). Throws UnknownHostException without a message when it does not resolve.
    static Ref<InetAddress> getByName(const String& host);

    const sockaddr_in& getSocketAddress() const { return m_address; }
    // The address in network byte order.
    std::uint32_t getAddress() const { return m_address.sin_addr.s_addr; }
    // The dotted-quad text of the address.
    String getHostAddress() const;
    const String& getHostName() const { return m_strHostName; }
    bool isResolved() const { return m_bResolved; }

    int hashCode() const override;
    String toString() const override { return m_strHostName; }

private:
    sockaddr_in m_address{};
    String m_strHostName;
    bool m_bResolved = false;
};

} // namespace olv::net

extern template class olv::ClassRecord<olv::net::InetAddress>;
