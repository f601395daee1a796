// An OpenSSH server of a test's own: sshd started on 127.0.0.1 at a free port, with its host
// key, configuration, authorised key and log in a private temporary folder, and a client ssh
// folder (the user's key and a known_hosts naming the server's key) for the store. The server
// is stopped when the object goes.
#pragma once

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/Process.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <netinet/in.h>
#include <pwd.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace olv::rcs::testing {

class SshServer {
public:
    SshServer()
    {
        ::chmod(m_dir.path().c_str(), 0700);
        const passwd* entry = ::getpwuid(::geteuid());
        if (!entry)
            throw std::runtime_error("this process's user has no name");
        m_user = entry->pw_name;
        keygen(path("host_key"));
        m_dir.mkdir("client");
        ::chmod(path("client").c_str(), 0700);
        keygen(path("client/id_ed25519"));
        m_dir.write("authorized_keys", m_dir.read("client/id_ed25519.pub"));
        // sshd run by root keeps its unprivileged part in this folder, which the package's
        // service would make.
        if (::geteuid() == 0)
            ::mkdir("/run/sshd", 0755);
        start();
        m_dir.write("client/known_hosts", knownHostsLine(path("host_key.pub")));
    }
    ~SshServer() { stop(); }
    SshServer(const SshServer&) = delete;
    SshServer& operator=(const SshServer&) = delete;

    int port() const { return m_port; }
    const std::string& user() const { return m_user; }
    // The ssh folder of a client that the server knows and lets in by key.
    std::string clientFolder() const { return path("client"); }
    std::string path(const std::string& name) const { return m_dir.path(String(name)).str(); }
    // A line of known_hosts for this server with the key of that public key file.
    std::string knownHostsLine(const std::string& publicKeyFile) const
    {
        std::string key = text(publicKeyFile);
        key = key.substr(0, key.find(' ', key.find(' ') + 1));
        return "[127.0.0.1]:" + std::to_string(m_port) + " " + key + "\n";
    }
    // The SHA256 fingerprint ssh-keygen gives the server's key ("SHA256:...").
    std::string hostKeyFingerprint() const
    {
        const std::string line =
            olv::testing::runPeer({"ssh-keygen", "-l", "-E", "sha256", "-f", path("host_key.pub")}).out;
        const std::size_t start = line.find(' ') + 1;
        return line.substr(start, line.find(' ', start) - start);
    }
    // A new key pair in the folder, for clients the server does not know.
    void keygen(const std::string& file) const
    {
        olv::testing::runPeer({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "olv-test", "-f", file});
    }
    std::string log() const { return text(path("sshd.log")); }
    static std::string text(const std::string& file)
    {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    static int freePort()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        int port = 0;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        ::close(fd);
        return port;
    }
    bool accepts() const
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(m_port));
        const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return connected;
    }
    void writeConfig() const
    {
        std::ofstream config(path("sshd_config"));
        config << "Port " << m_port << "\nListenAddress 127.0.0.1\nHostKey " << path("host_key")
               << "\nPidFile " << path("sshd.pid") << "\nAuthorizedKeysFile " << path("authorized_keys")
               << "\nAllowUsers " << m_user
               << "\nStrictModes no\nUsePAM no\nPasswordAuthentication yes\nKbdInteractiveAuthentication no"
                  "\nPermitRootLogin yes\nMaxAuthTries 10\nSubsystem sftp internal-sftp\nLogLevel VERBOSE\n";
    }
    // A few ports are tried: another process may take the free one before sshd binds it. Each
    // start waits a bounded time for the server to accept.
    void start()
    {
        for (int attempt = 0; attempt < 4; ++attempt) {
            m_port = freePort();
            writeConfig();
            m_server = Runtime::getRuntime().exec(std::vector<String>{"/usr/sbin/sshd", "-D", "-f",
                                                                      String(path("sshd_config")), "-E",
                                                                      String(path("sshd.log"))},
                                                  String(), true);
            for (int wait = 0; wait < 200; ++wait) {
                if (accepts())
                    return;
                if (!m_server->isAlive())
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            stop();
        }
        throw std::runtime_error("sshd did not start:\n" + log());
    }
    void stop()
    {
        if (!m_server)
            return;
        m_server->destroy();
        m_server->waitFor(5000);
        m_server = nullptr;
    }

    olv::testing::TempDir m_dir;
    std::string m_user;
    int m_port = 0;
    Ref<Process> m_server;
};

} // namespace olv::rcs::testing
