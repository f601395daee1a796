// A small HTTP server on 127.0.0.1 for tests: each accepted connection runs the test's handler
// on its own thread, and every request head and body it reads is recorded with the number of
// the connection it came on.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace olv::net::testing {

class ServerConnection {
public:
    ServerConnection(int fd, int index, std::function<void(int, const std::string&)> record)
        : m_fd(fd), m_index(index), m_record(std::move(record))
    {}
    // The next request: its head up to the empty line and as many body bytes as its
    // content-length names. Empty when the client closed the connection first.
    std::string readRequest();
    // Everything the client sends until it closes its sending direction.
    std::string readToEnd();
    // False once the client has gone.
    bool send(const std::string& bytes);
    // Closes the sending direction (the client sees the end of the stream).
    void closeWrite();
    int index() const { return m_index; }

private:
    int m_fd;
    int m_index;
    std::string m_pending;
    std::function<void(int, const std::string&)> m_record;
};

class LoopbackServer {
public:
    using Handler = std::function<void(ServerConnection&)>;
    explicit LoopbackServer(Handler handler);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return m_port; }
    // "http://127.0.0.1:<port>"
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    struct Request {
        int connection;
        std::string bytes;
    };
    std::vector<Request> requests() const;
    int connectionCount() const { return m_connections.load(); }

private:
    void acceptLoop();

    Handler m_handler;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::thread m_acceptor;
    mutable std::mutex m_lock;
    std::vector<std::thread> m_workers;
    std::vector<int> m_fds;
    std::vector<Request> m_requests;
};

// A port on 127.0.0.1 where nothing listens.
int closedPort();

} // namespace olv::net::testing
