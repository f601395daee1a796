/*
 * Turns a host text into an IPv4 address and back into dotted-quad text. getByName fills in the
 * name and the resolved flag, while the constructors leave both at their defaults.
 */
#include "InetAddress.h"

#include "SocketExceptions.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

namespace olv::net {

InetAddress::InetAddress()
{
    m_address.sin_family = AF_INET;
    m_address.sin_addr.s_addr = INADDR_NONE;
}

InetAddress::InetAddress(const sockaddr_in& address) : m_address(address) {}

Ref<InetAddress> InetAddress::getByName(const String& host)
{
    auto address = make<InetAddress>();
    const in_addr_t quad = inet_addr(host.c_str());
    if (quad != INADDR_NONE) {
        address->m_address.sin_addr.s_addr = quad;
    } else {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (host.isEmpty() || getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
            throw UnknownHostException();
        // Takes the first address found and copies it before freeaddrinfo releases the list.
        address->m_address.sin_addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
        freeaddrinfo(found);
    }
    address->m_strHostName = host;
    address->m_bResolved = true;
    return address;
}

String InetAddress::getHostAddress() const
{
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &m_address.sin_addr, text, sizeof text);
    return String(text);
}

int InetAddress::hashCode() const
{
    return static_cast<int>(m_address.sin_addr.s_addr ^ 0x12345678u);
}

} // namespace olv::net

template class olv::ClassRecord<olv::net::InetAddress>;
