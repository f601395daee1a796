/*
 * Runs a TCP server inside the test process. One thread polls the listening socket and gives each
 * accepted connection a worker thread, which runs the handler on a ServerConnection. Whatever a
 * connection reads goes through its record callback into m_requests, guarded by m_lock.
 * Descriptors stay open until the destructor has joined the workers, so no worker can touch a
 * number that was already closed and reused.
 */
#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace olv::net::testing {

namespace {

int listenOnLoopback(int& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("socket");
    // The port stays 0, so the kernel picks a free one. getsockname() then reads it back in
    // network byte order.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0)
        throw std::runtime_error("bind/listen");
    socklen_t size = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    port = ntohs(address.sin_port);
    return fd;
}

std::size_t contentLength(const std::string& head)
{
    std::string lower;
    for (char c : head)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The leading newline ties the match to the start of a line, so "X-Content-Length:" is not
    // taken. The pattern is 16 characters long, and stoul skips the blanks after it. Without the
    // header the body counts as empty.
    const auto at = lower.find("\ncontent-length:");
    return at == std::string::npos ? 0 : std::stoul(head.substr(at + 16));
}

} // namespace

std::string ServerConnection::readRequest()
{
    char buf[4096];
    for (;;) {
        const auto end = m_pending.find("\r\n\r\n");
        if (end != std::string::npos) {
            // For "GET / HTTP/1.1", "Content-Length: 3" and the body "abc", end is 33 and total is
            // 33 + 4 + 3 = 40.
            const std::size_t total = end + 4 + contentLength(m_pending.substr(0, end + 2));
            if (m_pending.size() >= total) {
                std::string request = m_pending.substr(0, total);
                // Bytes past total are the start of the next request and wait for the next call.
                m_pending.erase(0, total);
                m_record(m_index, request);
                return request;
            }
        }
        const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
        if (n <= 0) {
            // A request cut short is still recorded, though the caller gets an empty string.
            if (!m_pending.empty())
                m_record(m_index, m_pending);
            m_pending.clear();
            return std::string();
        }
        m_pending.append(buf, static_cast<std::size_t>(n));
    }
}

std::string ServerConnection::readToEnd()
{
    std::string all = std::move(m_pending);
    m_pending.clear();
    char buf[4096];
    ssize_t n;
    while ((n = ::recv(m_fd, buf, sizeof buf, 0)) > 0)
        all.append(buf, static_cast<std::size_t>(n));
    m_record(m_index, all);
    return all;
}

bool ServerConnection::send(const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a vanished client into an error result instead of a SIGPIPE that
        // would end the test process. One call may take only part of the bytes, hence the loop.
        const ssize_t n = ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void ServerConnection::closeWrite()
{
    ::shutdown(m_fd, SHUT_WR);
}

LoopbackServer::LoopbackServer(Handler handler) : m_handler(std::move(handler))
{
    // The socket listens before the thread starts, so port() is valid and clients can connect once
    // the constructor returns.
    m_listen = listenOnLoopback(m_port);
    m_acceptor = std::thread([this] { acceptLoop(); });
}

LoopbackServer::~LoopbackServer()
{
    m_stop = true;
    // The acceptor goes first, within about one 50 ms poll, so m_fds and m_workers can no longer
    // grow.
    m_acceptor.join();
    {
        // Wake handlers that still wait for the client.
        std::lock_guard lock(m_lock);
        for (int fd : m_fds)
            ::shutdown(fd, SHUT_RDWR);
    }
    // Joined without m_lock, because a worker may need it to record its last bytes.
    for (auto& t : m_workers)
        t.join();
    for (int fd : m_fds)
        ::close(fd);
    ::close(m_listen);
}

void LoopbackServer::acceptLoop()
{
    while (!m_stop) {
        pollfd p{m_listen, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        const int index = m_connections++;
        std::lock_guard lock(m_lock);
        // Stored before the worker starts, so the destructor can wake every handler.
        m_fds.push_back(fd);
        m_workers.emplace_back([this, fd, index] {
            ServerConnection connection(fd, index, [this](int i, const std::string& bytes) {
                std::lock_guard lock(m_lock);
                m_requests.push_back({i, bytes});
            });
            m_handler(connection);
            ::shutdown(fd, SHUT_WR);
        });
    }
}

std::vector<LoopbackServer::Request> LoopbackServer::requests() const
{
    std::lock_guard lock(m_lock);
    return m_requests;
}

int closedPort()
{
    int port = 0;
    // The listener is closed again before the return, so a connect is refused as long as nobody
    // else takes the port.
    const int fd = listenOnLoopback(port);
    ::close(fd);
    return port;
}

} // namespace olv::net::testing
