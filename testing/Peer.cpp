/*
 * Starts outside tools and collects what they write, and builds lists of installed files on top of
 * that. runPeerRaw does one run: it hands the child three pipes, serves them together in one poll
 * loop and then reaps the child; runPeer adds a test failure for a non-zero exit. The package
 * functions go from the setup script's list, through the dependencies dpkg-query reports, to the
 * files dpkg names. The script's list and the full file list made from it are built once per
 * process.
 */
#include "testing/Peer.h"

#include "testing/TextLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <poll.h>
#include <set>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace olv::testing {

namespace {

struct Pipe {
    int fd[2] = {-1, -1};
    Pipe()
    {
        // Close-on-exec keeps the parent's ends out of the child, which would otherwise hold the
        // write end of its own input and could wait for an end of file that never comes. The
        // copies dup2 makes on 0, 1 and 2 do not carry the flag and stay open.
        if (::pipe2(fd, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
    }
    ~Pipe()
    {
        closeEnd(0);
        closeEnd(1);
    }
    // The -1 marks an end as closed, so a second call does nothing, and it tells the poll loop
    // which streams are finished.
    void closeEnd(int i)
    {
        if (fd[i] >= 0)
            ::close(fd[i]);
        fd[i] = -1;
    }
};

} // namespace

PeerResult runPeerRaw(const std::vector<std::string>& argv, const std::string& cwd, const PeerEnv& env,
                      const std::string& input)
{
    if (argv.empty())
        throw std::runtime_error("runPeer: no program");
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        bool replaced = false;
        // The equals sign is part of the comparison, so a replacement for PATH leaves an entry
        // such as PATH_INFO alone.
        for (const auto& [k, v] : env)
            replaced |= entry.compare(0, k.size() + 1, k + "=") == 0;
        if (!replaced)
            envStrings.push_back(entry);
    }
    for (const auto& [k, v] : env)
        envStrings.push_back(k + "=" + v);
    // These arrays point into the strings, so envStrings and argCopy must not grow or go away
    // before the spawn. Both arrays end with a null pointer, by which the child finds their end.
    std::vector<char*> envp, args;
    for (auto& s : envStrings)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argCopy = argv;
    for (auto& s : argCopy)
        args.push_back(s.data());
    args.push_back(nullptr);

    Pipe in, out, err;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in.fd[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out.fd[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err.fd[1], 2);
    if (!cwd.empty())
        posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
    // The parent has to drop the child's ends: while it held a write end of out or err, reading
    // would not reach end of file and the loop below would not finish.
    in.closeEnd(0);
    out.closeEnd(1);
    err.closeEnd(1);

    PeerResult result;
    std::size_t written = 0;
    if (input.empty())
        in.closeEnd(1);
    // Goes on until both outputs are at their end. Each round lists only the ends still open, and
    // revents starts at 0, so a poll broken off by a signal just leads to another round.
    while (out.fd[0] >= 0 || err.fd[0] >= 0) {
        pollfd fds[3];
        int n = 0;
        if (out.fd[0] >= 0)
            fds[n++] = {out.fd[0], POLLIN, 0};
        if (err.fd[0] >= 0)
            fds[n++] = {err.fd[0], POLLIN, 0};
        if (in.fd[1] >= 0)
            fds[n++] = {in.fd[1], POLLOUT, 0};
        if (::poll(fds, static_cast<nfds_t>(n), -1) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < n; ++i) {
            if (!fds[i].revents)
                continue;
            if (fds[i].fd == in.fd[1]) {
                // Poll promises room for PIPE_BUF bytes only: a larger write could block while
                // the tool waits for its full output pipe to be read.
                const ssize_t w = ::write(in.fd[1], input.data() + written,
                                          std::min<std::size_t>(input.size() - written, PIPE_BUF));
                // A write may take less than offered, so the position moves by what was accepted:
                // with a PIPE_BUF of 4096, 10000 bytes go out in three writes at best, 4096, 4096
                // and 1808. Closing after the last byte gives the tool its end of file.
                if (w > 0)
                    written += static_cast<std::size_t>(w);
                if (w < 0 || written == input.size())
                    in.closeEnd(1);
                continue;
            }
            char buf[65536];
            const ssize_t r = ::read(fds[i].fd, buf, sizeof buf);
            std::string& sink = fds[i].fd == out.fd[0] ? result.out : result.err;
            if (r > 0)
                sink.append(buf, static_cast<std::size_t>(r));
            else if (fds[i].fd == out.fd[0])
                out.closeEnd(0);
            else
                err.closeEnd(0);
        }
    }
    // A tool may close its outputs before it has read all its input; closing the pipe ahead of the
    // wait lets it see the end.
    in.closeEnd(1);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal gets 128 plus the signal's number, as in shells: signal 9 gives
    // 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

PeerResult runPeer(const std::vector<std::string>& argv, const std::string& cwd, const PeerEnv& env,
                   const std::string& input)
{
    PeerResult r = runPeerRaw(argv, cwd, env, input);
    if (r.exitCode != 0) {
        std::string command;
        for (const auto& a : argv)
            command += a + " ";
        // ADD_FAILURE does not leave the function, so the caller still receives the output of the
        // failed run.
        ADD_FAILURE() << command << "exited with " << r.exitCode << "\n" << r.err;
    }
    return r;
}

std::vector<std::string> packageFiles(const std::vector<std::string>& packages, const std::string& folder)
{
    std::vector<std::string> argv = {"dpkg", "-L"};
    argv.insert(argv.end(), packages.begin(), packages.end());
    std::vector<std::string> files;
    for (const std::string& path : textLines(runPeer(argv).out)) {
        // dpkg -L lists folders as well, which is_regular_file drops; with the error code, a path
        // that is missing does not throw.
        std::error_code error;
        if (path.starts_with(folder) && std::filesystem::is_regular_file(path, error))
            files.push_back(path);
    }
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    return files;
}

const std::vector<std::string>& setupPackages()
{
    static const std::vector<std::string> packages = [] {
        // The words of the lines between "PKGS=(" and ")", without their comments.
        std::vector<std::string> names;
        std::ifstream in(OLV_SETUP_SCRIPT);
        bool listing = false;
        for (std::string line; std::getline(in, line);) {
            if (line.starts_with("PKGS=(")) {
                listing = true;
                continue;
            }
            if (listing && line.starts_with(")"))
                break;
            // A line such as "gzip cpio # archives" yields gzip and cpio; without a # the whole
            // line is kept.
            if (listing)
                for (const std::string& word : textWords(line.substr(0, line.find('#'))))
                    names.push_back(word);
        }
        return names;
    }();
    return packages;
}

namespace {

// The first word of a dependency ("libc6 (>= 2.34)", "python3:any"): the package's name.
std::string dependencyName(const std::string& text)
{
    const auto start = text.find_first_not_of(' ');
    if (start == std::string::npos)
        return {};
    // In " python3:any" the name starts at 1 and the colon stands at 8, so 7 characters are taken.
    return text.substr(start, text.find_first_of(" (:", start) - start);
}

// std::getline keeps empty parts in the middle but gives none after a final separator: "a,,b,"
// becomes a, an empty part and b.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, separator);)
        parts.push_back(part);
    return parts;
}

// The installed packages that the named ones depend on, directly or through others, with the
// named ones: what apt installed for them. Of alternatives and virtual packages, those installed.
std::vector<std::string> withDependencies(const std::vector<std::string>& packages)
{
    std::map<std::string, std::vector<std::string>> depends, providers;
    std::map<std::string, std::string> qualified; // name -> the name dpkg lists it by
    // Pre-Depends and Depends share one field, joined by a comma; if either is empty,
    // dependencyName drops the blank part it leaves.
    const std::string format = "-f=${Package}\t${binary:Package}\t${db:Status-Status}\t${Pre-Depends}, "
                               "${Depends}\t${Provides}\n";
    for (const std::string& line : textLines(runPeer({"dpkg-query", "-W", format}).out)) {
        std::vector<std::string> fields = split(line, '\t');
        fields.resize(5); // the fields left empty at the end of the line
        if (fields[2] != "installed")
            continue;
        qualified[fields[0]] = fields[1];
        std::vector<std::string>& names = depends[fields[0]];
        for (const std::string& group : split(fields[3], ','))
            for (const std::string& alternative : split(group, '|'))
                if (const std::string name = dependencyName(alternative); !name.empty())
                    names.push_back(name);
        for (const std::string& provided : split(fields[4], ','))
            if (const std::string name = dependencyName(provided); !name.empty())
                providers[name].push_back(fields[0]);
    }
    std::set<std::string> seen;
    std::vector<std::string> todo = packages;
    // Walks the dependency graph with a work list. Entering a name in seen on its first visit
    // makes circular dependencies end. A virtual package has no entry in depends and is dropped,
    // but its providers were queued beside it.
    while (!todo.empty()) {
        const std::string name = todo.back();
        todo.pop_back();
        if (!depends.count(name) || !seen.insert(name).second)
            continue;
        for (const std::string& needed : depends[name]) {
            todo.push_back(needed);
            todo.insert(todo.end(), providers[needed].begin(), providers[needed].end());
        }
    }
    std::vector<std::string> out;
    for (const std::string& name : seen)
        out.push_back(qualified[name]);
    return out;
}

} // namespace

std::vector<std::string> setupPackageFiles(const std::string& folder)
{
    // Listed on the first call for all folders, then filtered by prefix on each call.
    static const std::vector<std::string> all = packageFiles(withDependencies(setupPackages()));
    std::vector<std::string> files;
    std::copy_if(all.begin(), all.end(), std::back_inserter(files),
                 [&](const std::string& path) { return path.starts_with(folder); });
    return files;
}

} // namespace olv::testing
