/*
 * Implements TCP sockets over the POSIX calls, together with the input and output streams that
 * wrap them. A Socket owns m_handle, and -1 there means closed; the paths that close it swap in -1
 * first, except the destructors, after which nothing can use it. Transfers wait for the optional
 * deadline, then call recv or send, and errors end in fail, which closes the socket and throws.
 * The streams hold a Ref to their Socket, so streams of one socket share its handle, time-outs and
 * end-of-stream state.
 */
#include "Socket.h"

#include "SocketErrors.h"
#include "SocketExceptions.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace olv::net {

namespace {

// Shuts both directions down and closes; failures are only traced, never raised.
void closeSocketHandle(int handle)
{
    // A failed shutdown, as on a socket that never connected, must not keep the handle from being
    // closed.
    if (::shutdown(handle, SHUT_RDWR) != 0)
        traceLine(socketErrorText() + "\n");
    if (::close(handle) != 0)
        traceLine(socketErrorText() + "\n");
}

void checkPort(int port, int lowest)
{
    if (port < lowest || port > 65535)
        throw IllegalArgumentException("Invalid port");
}

// A blocking call that runs into SO_RCVTIMEO or SO_SNDTIMEO answers EAGAIN here; WinSock
// calls that a time-out.
int transferError()
{
    return (errno == EAGAIN || errno == EWOULDBLOCK) ? WSAETIMEDOUT : lastSocketError();
}

} // namespace

Socket::Socket() : m_remoteAddress(make<InetAddress>()), m_localAddress(make<InetAddress>()) {}

Socket::Socket(const String& host, int port, int localPort) : Socket()
{
    // Ports are checked before any look-up; ports past 65535 would wrap to another port.
    checkPort(port, 1);
    // -1 means no wish for a local port, and connect turns it into 0, with which bind lets the
    // system choose. The remote port has to be at least 1.
    if (localPort != -1)
        checkPort(localPort, 0);
    Ref<InetAddress> address = InetAddress::getByName(host);
    // The delegated constructor has finished by now, so the destructor runs when this throws. It
    // finds -1 in m_handle after a failed bind or connect and closes nothing twice.
    connect(*address, port, localPort);
}

Socket::~Socket()
{
    if (m_handle >= 0)
        closeSocketHandle(m_handle);
}

void Socket::connect(const InetAddress& address, int port, int localPort)
{
    m_handle = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (m_handle < 0)
        throw SocketException(socketErrorText());
    const int off = 0, on = 1;
    ::setsockopt(m_handle, SOL_SOCKET, SO_OOBINLINE, &off, sizeof off);
    // Lingering is off, so close returns at once while the system still tries to deliver unsent
    // data.
    const linger noLinger{0, 0};
    ::setsockopt(m_handle, SOL_SOCKET, SO_LINGER, &noLinger, sizeof noLinger);
    ::setsockopt(m_handle, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);

    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(static_cast<std::uint16_t>(localPort == -1 ? 0 : localPort));
    if (::bind(m_handle, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        // The text is taken before closing, since shutdown and close can overwrite errno.
        const String text = socketErrorText();
        closeSocketHandle(std::exchange(m_handle, -1));
        throw BindException(text);
    }
    // The port in the InetAddress is ignored; a copy gets the requested one.
    sockaddr_in remote = address.getSocketAddress();
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<std::uint16_t>(port));
    int rc;
    while ((rc = ::connect(m_handle, reinterpret_cast<const sockaddr*>(&remote), sizeof remote)) != 0 &&
           errno == EINTR) {
    }
    if (rc != 0) {
        const String text = socketErrorText();
        closeSocketHandle(std::exchange(m_handle, -1));
        throw ConnectException(text);
    }
}

int Socket::getLocalPort()
{
    // Asked from the system once and then cached, so the port is still known after close. A failed
    // query leaves the old value and is repeated on the next call.
    if (m_nLocalPort <= 0 && m_handle >= 0) {
        sockaddr_in address{};
        socklen_t size = sizeof address;
        if (::getsockname(m_handle, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
            m_nLocalPort = ntohs(address.sin_port);
            m_localAddress = make<InetAddress>(address);
        }
    }
    return m_nLocalPort;
}

int Socket::getPort()
{
    if (m_nRemotePort <= 0 && m_handle >= 0) {
        sockaddr_in address{};
        socklen_t size = sizeof address;
        if (::getpeername(m_handle, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
            m_nRemotePort = ntohs(address.sin_port);
            m_remoteAddress = make<InetAddress>(address);
        }
    }
    return m_nRemotePort;
}

bool Socket::isConnected()
{
    // Tells whether the handle is open, not whether the peer is still there: after read has met
    // the end of the stream this stays true until the socket is closed.
    return m_handle >= 0;
}

int Socket::getSoTimeout()
{
    timeval tv{};
    socklen_t size = sizeof tv;
    if (::getsockopt(m_handle, SOL_SOCKET, SO_RCVTIMEO, &tv, &size) != 0)
        throw SocketException(socketErrorText());
    if (size != sizeof tv)
        return 0;
    return static_cast<int>(tv.tv_sec * 1000 + tv.tv_usec / 1000);
}

void Socket::setSoTimeout(int milliseconds)
{
    timeval tv{};
    // 2500 milliseconds become 2 seconds and 500 * 1000 = 500000 microseconds. A value of 0
    // switches the time-outs off.
    tv.tv_sec = milliseconds / 1000;
    tv.tv_usec = (milliseconds % 1000) * 1000;
    if (::setsockopt(m_handle, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0)
        throw SocketException(socketErrorText());
    if (::setsockopt(m_handle, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) != 0)
        throw SocketException(socketErrorText());
    // Recorded after both options took effect, for awaitDeadline to use.
    m_nTimeout = milliseconds;
}

// Waits until the handle is ready or time runs out; without a deadline the socket's own time-outs
// do the work. With 5000 ms left and an m_nTimeout of 2000, poll waits 2000 ms and then fails as a
// time-out. An interrupted poll goes round again with the time left computed anew, so signals do
// not extend the deadline.
void Socket::awaitDeadline(short events, const char* operation)
{
    if (!m_deadline)
        return;
    using namespace std::chrono;
    for (;;) {
        const auto left = duration_cast<milliseconds>(*m_deadline - steady_clock::now()).count();
        if (left <= 0)
            fail(operation, WSAETIMEDOUT);
        // The time-out of a single transfer still holds when it ends first.
        const auto wait = m_nTimeout > 0 ? std::min<long long>(left, m_nTimeout) : left;
        pollfd p{m_handle, events, 0};
        const int rc = ::poll(&p, 1, static_cast<int>(std::min<long long>(wait, INT_MAX)));
        if (rc == 0)
            fail(operation, WSAETIMEDOUT);
        // Readiness and errors alike go on to the transfer, which reports them.
        if (rc > 0 || errno != EINTR)
            return;
    }
}

// Ends in a throw, so callers need no return after it. The code comes in as an argument because
// closing the handle can change errno. Later reads and writes find -1 and throw
// NotActiveException.
void Socket::fail(const char* operation, int code)
{
    m_bTimedOut = code == WSAETIMEDOUT;
    m_bEndOfStream = true;
    closeSocketHandle(std::exchange(m_handle, -1));
    throw SocketException(socketErrorMessage(operation, code));
}

// Answers -1 at the end of the stream and 0 when nothing was transferred, which includes an
// interrupted recv; callers that need data have to repeat on 0.
int Socket::read(void* buffer, int length)
{
    if (m_handle < 0)
        throw NotActiveException();
    if (m_bEndOfStream)
        return -1;
    if (length <= 0)
        return 0;
    awaitDeadline(POLLIN, "Socket read error");
    const ssize_t n = ::recv(m_handle, buffer, static_cast<std::size_t>(length), 0);
    if (n > 0)
        return static_cast<int>(n);
    // The peer has finished sending. The handle stays open, so writing can go on.
    if (n == 0) {
        m_bEndOfStream = true;
        return -1;
    }
    if (errno == EINTR)
        return 0;
    fail("Socket read error", transferError());
}

int Socket::write(const void* buffer, int length)
{
    if (m_handle < 0)
        throw NotActiveException();
    if (length < 1)
        return 0;
    const auto* p = static_cast<const std::uint8_t*>(buffer);
    int total = 0;
    // send may take part of the data, so the rest is offered again from p + total, with a fresh
    // deadline check each round.
    while (total < length) {
        awaitDeadline(POLLOUT, "Socket write error");
        // MSG_NOSIGNAL: a peer that has gone is an error to report, not a signal that ends the program.
        const ssize_t n = ::send(m_handle, p + total, static_cast<std::size_t>(length - total), MSG_NOSIGNAL);
        // The short count is turned into an exception by SocketOutputStream::write.
        if (n == 0)
            return total;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("Socket write error", transferError());
        }
        total += static_cast<int>(n);
    }
    return total;
}

int Socket::available()
{
    int count = 0;
    if (::ioctl(m_handle, FIONREAD, &count) != 0) {
        const String text = socketErrorText();
        // A failed query closes the socket. On one already closed ioctl fails as well, and there
        // is nothing left to close.
        if (m_handle >= 0)
            closeSocketHandle(std::exchange(m_handle, -1));
        throw SocketException(text);
    }
    return count;
}

int Socket::shutdownInput()
{
    return ::shutdown(m_handle, SHUT_RD);
}

int Socket::shutdownOutput()
{
    return ::shutdown(m_handle, SHUT_WR);
}

void Socket::close()
{
    if (m_handle >= 0)
        closeSocketHandle(std::exchange(m_handle, -1));
}

Ref<InputStream> Socket::getInputStream()
{
    return make<SocketInputStream>(Ref<Socket>(this));
}

Ref<OutputStream> Socket::getOutputStream()
{
    return make<SocketOutputStream>(Ref<Socket>(this));
}

bool Socket::hasPendingInput()
{
    if (m_handle < 0)
        return false;
    pollfd p{m_handle, POLLIN, 0};
    // Does not wait. poll also reports a hang-up or an error, so true can mean that the peer
    // closed and not that bytes are there.
    return ::poll(&p, 1, 0) > 0;
}

ServerSocket::~ServerSocket()
{
    if (m_handle >= 0)
        closeSocketHandle(m_handle);
}

Socket& SocketInputStream::socket()
{
    if (!m_socket)
        throw NotActiveException();
    return *m_socket;
}

int SocketInputStream::available()
{
    return socket().available();
}

void SocketInputStream::close()
{
    // Shuts the receiving half down; the handle stays open and the output stream can still send.
    if (m_socket)
        m_socket->shutdownInput();
}

int SocketInputStream::read(void* buffer, int len)
{
    return socket().read(buffer, len);
}

int SocketInputStream::read(void* buffer, int offset, int len)
{
    if (offset < 0)
        throw IndexOutOfBoundsException(String::format("read: offset %d", offset));
    return socket().read(static_cast<std::uint8_t*>(buffer) + offset, len);
}

int SocketInputStream::read()
{
    std::uint8_t b = 0;
    for (;;) {
        // Socket::read answers 0 after an interruption, so the loop tries again until there is a
        // byte or the end.
        const int n = socket().read(&b, 1);
        if (n < 0)
            return -1;
        if (n == 1)
            return b;
    }
}

std::int64_t SocketInputStream::skip(std::int64_t n)
{
    if (n <= 0)
        return 0;
    std::uint8_t scratch[256];
    std::int64_t done = 0;
    while (done < n) {
        const int got =
            socket().read(scratch, static_cast<int>(std::min<std::int64_t>(n - done, sizeof scratch)));
        // At the end of the stream a partial count is answered, and -1 when nothing was skipped at
        // all.
        if (got < 0)
            return done == 0 ? -1 : done;
        done += got;
    }
    return n;
}

Socket& SocketOutputStream::socket()
{
    if (!m_socket)
        throw NotActiveException();
    return *m_socket;
}

void SocketOutputStream::close()
{
    // Shuts the sending half down: the peer sees the end of the data, while replies can still be
    // read.
    if (m_socket)
        m_socket->shutdownOutput();
}

void SocketOutputStream::write(const void* buffer, int len)
{
    if (len < 0)
        throw IndexOutOfBoundsException(String::format("write: length %d", len));
    // This method has no count to answer, so anything short of the full length has to become an
    // exception.
    if (socket().write(buffer, len) != len)
        throw SocketException(socketErrorMessage("Socket write error", lastSocketError()));
}

void SocketOutputStream::write(int byte)
{
    // Keeps the low eight bits: 0x1FF is sent as 0xFF.
    const auto b = static_cast<std::uint8_t>(byte);
    write(&b, 1);
}

void SocketOutputStream::write(const void* buffer, int offset, int len)
{
    if (offset < 0)
        throw IndexOutOfBoundsException(String::format("write: offset %d", offset));
    write(static_cast<const std::uint8_t*>(buffer) + offset, len);
}

} // namespace olv::net

template class olv::ClassRecord<olv::net::Socket>;
template class olv::ClassRecord<olv::net::ServerSocket>;
template class olv::ClassRecord<olv::net::SocketInputStream>;
template class olv::ClassRecord<olv::net::SocketOutputStream>;
