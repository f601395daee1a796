// A server started as a child process for a peer test. The child prints the port it listens on
// as its first line of output; the process is ended when the object goes.
#pragma once

#include <string>
#include <vector>

namespace olv::net::testing {

class ServerProcess {
public:
    // Throws std::runtime_error when the program cannot be started or prints no port.
    explicit ServerProcess(const std::vector<std::string>& argv);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    int port() const { return m_port; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port); }

private:
    int m_pid = -1;
    int m_port = 0;
};

} // namespace olv::net::testing
