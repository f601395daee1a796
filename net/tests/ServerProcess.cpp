/*
 * Spawns a program with its standard output on a pipe and takes the port from the first line it
 * prints. The constructor blocks until that line, the end of the output or a time-out; the
 * destructor sends SIGTERM and waits for the child, so no zombie stays behind.
 */
#include "ServerProcess.h"

#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace olv::net::testing {

ServerProcess::ServerProcess(const std::vector<std::string>& argv)
{
    int out[2];
    if (::pipe(out) != 0)
        throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const int rc = posix_spawnp(&m_pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // The parent's write end is closed by now, so a child that exits early shows up as end of file
    // below.
    if (rc != 0) {
        ::close(out[0]);
        throw std::runtime_error("cannot start " + argv[0]);
    }
    std::string line;
    char c;
    pollfd p{out[0], POLLIN, 0};
    // The 10 seconds apply to each byte, not to the line.
    while (::poll(&p, 1, 10000) > 0 && ::read(out[0], &c, 1) == 1 && c != '\n')
        line += c;
    ::close(out[0]);
    try {
        m_port = std::stoi(line);
    } catch (...) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        // A throwing constructor never reaches the destructor, so the child has to be killed and
        // reaped here.
        throw std::runtime_error(argv[0] + " printed no port: \"" + line + "\"");
    }
}

ServerProcess::~ServerProcess()
{
    ::kill(m_pid, SIGTERM);
    ::waitpid(m_pid, nullptr, 0);
}

} // namespace olv::net::testing
