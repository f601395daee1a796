// A connected, blocking TCP client socket, its stream adapters, and a server socket that only
// owns a handle. Failures raise the socket exceptions with WinSock-style error texts.
#pragma once

#include "InetAddress.h"

#include "platform/runtime/Streams.h"

#include <chrono>
#include <optional>

namespace olv::net {

class Socket : public Extends<Socket, ObjectRefCount> {
public:
    static constexpr const char* s_className = "Socket";

    // A closed socket.
    Socket();
    // Resolves the host and connects to the port; a local port of -1 means any. Throws
    // IllegalArgumentException "Invalid port", UnknownHostException, SocketException,
    // BindException or ConnectException.
    Socket(const String& host, int port, int localPort = -1);
    ~Socket() override;

    // Ports come from the socket library on first use and are cached; 0 when it cannot tell.
    virtual int getLocalPort();
    virtual int getPort();
    virtual bool isConnected();
    virtual int getSoTimeout();
    // Sets the receive and send time-outs in milliseconds (0: none).
    virtual void setSoTimeout(int milliseconds);
    // A moment after which every read and write fails with the time-out error, however
    // steadily bytes trickle in; none lifts it.
    void setDeadline(std::optional<std::chrono::steady_clock::time_point> deadline) { m_deadline = deadline; }
    // True once a read or write ran into its time-out or the deadline.
    bool hasTimedOut() const { return m_bTimedOut; }
    // Bytes read (1 or more), 0 when interrupted or asked for none, -1 at the end of the stream.
    // A failure closes the socket and raises SocketException "Socket read error ...".
    virtual int read(void* buffer, int length);
    // Sends every byte; answers the count. A failure closes the socket and raises
    // SocketException "Socket write error ...".
    virtual int write(const void* buffer, int length);
    virtual int available();
    // Shut one direction down; answer 0 or -1 and raise nothing.
    virtual int shutdownInput();
    virtual int shutdownOutput();

    void close();
    // A new stream over this socket on every call; closing it shuts its direction down.
    Ref<InputStream> getInputStream();
    Ref<OutputStream> getOutputStream();

    // True when a read would not block: bytes, the end of the stream or an error are waiting.
    bool hasPendingInput();
    const InetAddress& getInetAddress() const { return *m_remoteAddress; }
    int getHandle() const { return m_handle; }

private:
    void connect(const InetAddress& address, int port, int localPort);
    // Waits until the handle is ready for the events, or raises the time-out error as the
    // operation named when the deadline comes first.
    void awaitDeadline(short events, const char* operation);
    [[noreturn]] void fail(const char* operation, int code);

    int m_handle = -1;
    Ref<InetAddress> m_remoteAddress;
    Ref<InetAddress> m_localAddress;
    int m_nRemotePort = 0;
    int m_nLocalPort = 0;
    bool m_bEndOfStream = false;
    bool m_bTimedOut = false;
    int m_nTimeout = 0;
    std::optional<std::chrono::steady_clock::time_point> m_deadline;
};

// Owns a listening handle; this program never binds, listens or accepts through it.
class ServerSocket : public Extends<ServerSocket, ObjectRefCount> {
public:
    static constexpr const char* s_className = "ServerSocket";
    ServerSocket() = default;
    ~ServerSocket() override;

private:
    int m_handle = -1;
};

class SocketInputStream : public Extends<SocketInputStream, ObjectRefCount, InputStream> {
public:
    static constexpr const char* s_className = "SocketInputStream";
    SocketInputStream() = default;
    explicit SocketInputStream(Ref<Socket> socket) : m_socket(std::move(socket)) {}

    int available() override;
    // Shuts the socket's receiving direction down; the handle stays open.
    void close() override;
    void mark(int) override {}
    bool markSupported() override { return false; }
    int read(void* buffer, int len) override;
    int read() override;
    int read(void* buffer, int offset, int len) override;
    void reset() override {}
    std::int64_t skip(std::int64_t n) override;

private:
    Socket& socket();
    Ref<Socket> m_socket;
};

class SocketOutputStream : public Extends<SocketOutputStream, ObjectRefCount, OutputStream> {
public:
    static constexpr const char* s_className = "SocketOutputStream";
    SocketOutputStream() = default;
    explicit SocketOutputStream(Ref<Socket> socket) : m_socket(std::move(socket)) {}

    // Shuts the socket's sending direction down; the handle stays open.
    void close() override;
    void flush() override {}
    void write(const void* buffer, int len) override;
    void write(int byte) override;
    void write(const void* buffer, int offset, int len) override;

private:
    Socket& socket();
    Ref<Socket> m_socket;
};

} // namespace olv::net

extern template class olv::ClassRecord<olv::net::Socket>;
extern template class olv::ClassRecord<olv::net::ServerSocket>;
extern template class olv::ClassRecord<olv::net::SocketInputStream>;
extern template class olv::ClassRecord<olv::net::SocketOutputStream>;
