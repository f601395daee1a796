#include "Process.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace olv {

// ---------------------------------------------------------------------------------------
// Command lines

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

std::vector<String> splitCommandLine(const String& commandLine)
{
    const std::string& s = commandLine.str();
    const std::size_t n = s.size();
    std::size_t i = 0;
    std::vector<String> args;
    while (i < n && isBlank(s[i]))
        ++i;
    if (i >= n)
        return args;

    // The program: quotes group, backslashes are plain (they are folder separators there).
    std::string program;
    bool quoted = false;
    for (; i < n; ++i) {
        if (s[i] == '"')
            quoted = !quoted;
        else if (!quoted && isBlank(s[i]))
            break;
        else
            program += s[i];
    }
    args.emplace_back(std::move(program));

    for (;;) {
        while (i < n && isBlank(s[i]))
            ++i;
        if (i >= n)
            break;
        std::string arg;
        quoted = false;
        while (i < n && (quoted || !isBlank(s[i]))) {
            if (s[i] == '\\') {
                std::size_t j = i;
                while (j < n && s[j] == '\\')
                    ++j;
                const std::size_t count = j - i;
                if (j < n && s[j] == '"') {
                    arg.append(count / 2, '\\');
                    if (count % 2 == 1) {
                        arg += '"';
                        ++j;
                    }
                } else {
                    arg.append(count, '\\');
                }
                i = j;
            } else if (s[i] == '"') {
                if (quoted && i + 1 < n && s[i + 1] == '"') {
                    arg += '"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                arg += s[i++];
            }
        }
        args.emplace_back(std::move(arg));
    }
    return args;
}

String quoteArgument(const String& argument)
{
    const std::string& s = argument.str();
    if (!s.empty() && s.find_first_of(" \t\"") == std::string::npos)
        return argument;
    std::string out = "\"";
    for (std::size_t i = 0; i < s.size();) {
        std::size_t j = i;
        while (j < s.size() && s[j] == '\\')
            ++j;
        const std::size_t count = j - i;
        if (j == s.size()) {
            out.append(2 * count, '\\'); // they stand before the closing quote
            break;
        }
        if (s[j] == '"') {
            out.append(2 * count + 1, '\\');
            out += '"';
        } else {
            out.append(count, '\\');
            out += s[j];
        }
        i = j + 1;
    }
    out += '"';
    return String(std::move(out));
}

// ---------------------------------------------------------------------------------------
// Environment blocks

EnvironmentBlock EnvironmentBlock::current()
{
    EnvironmentBlock block;
    for (char** e = environ; e && *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (!eq || eq == *e)
            continue;
        const String name(*e, static_cast<std::size_t>(eq - *e));
        if (!block.get(name))
            block.m_vars.emplace_back(name, String(eq + 1));
    }
    return block;
}

std::optional<String> EnvironmentBlock::get(std::string_view name) const
{
    for (const auto& [k, v] : m_vars)
        if (k.view() == name)
            return v;
    return std::nullopt;
}

void EnvironmentBlock::set(const String& name, const String& value)
{
    if (name.isEmpty() || name.indexOf('=') >= 0 || name.view().find('\0') != std::string_view::npos ||
        value.view().find('\0') != std::string_view::npos)
        throw IllegalArgumentException("environment variable \"" + name + "\" cannot be set");
    for (auto& [k, v] : m_vars) {
        if (k == name) {
            v = value;
            return;
        }
    }
    m_vars.emplace_back(name, value);
}

void EnvironmentBlock::unset(std::string_view name)
{
    std::erase_if(m_vars, [name](const auto& kv) { return kv.first.view() == name; });
}

std::vector<String> EnvironmentBlock::entries() const
{
    std::vector<String> out;
    out.reserve(m_vars.size());
    for (const auto& [k, v] : m_vars)
        out.push_back(k + "=" + v);
    return out;
}

// ---------------------------------------------------------------------------------------
// Streams of a child

namespace {

// What a child wrote to one pipe and nobody has read yet.
struct PipeBuffer {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::uint8_t> data;
    std::size_t head = 0;   // data before head has been read
    bool ended = false;     // the child's end of the pipe is closed
    bool abandoned = false; // nobody reads any more: what comes is dropped
};

class ProcessInputStream : public Extends<ProcessInputStream, InputStreamBase> {
public:
    static constexpr const char* s_className = "ProcessInputStream";
    explicit ProcessInputStream(std::shared_ptr<PipeBuffer> pipe) : m_pipe(std::move(pipe)) {}
    ~ProcessInputStream() override { close(); }

    int available() override
    {
        std::lock_guard lock(m_pipe->mutex);
        const std::size_t ready = m_pipe->data.size() - m_pipe->head;
        if (ready > 0)
            return static_cast<int>(std::min<std::size_t>(ready, INT32_MAX));
        return m_pipe->ended ? -1 : 0;
    }

    void close() override
    {
        std::lock_guard lock(m_pipe->mutex);
        m_pipe->abandoned = true;
        m_pipe->data.clear();
        m_pipe->head = 0;
    }

    int read(void* buffer, int len) override
    {
        if (len < 0)
            throw IndexOutOfBoundsException(String::format("read: length %d", len));
        if (len == 0)
            return 0;
        std::unique_lock lock(m_pipe->mutex);
        m_pipe->changed.wait(lock, [this] {
            return m_pipe->head < m_pipe->data.size() || m_pipe->ended || m_pipe->abandoned;
        });
        const std::size_t ready = m_pipe->data.size() - m_pipe->head;
        if (ready == 0)
            return -1;
        const std::size_t n = std::min<std::size_t>(ready, static_cast<std::size_t>(len));
        std::memcpy(buffer, m_pipe->data.data() + m_pipe->head, n);
        m_pipe->head += n;
        if (m_pipe->head == m_pipe->data.size()) {
            m_pipe->data.clear();
            m_pipe->head = 0;
        } else if (m_pipe->head > 65536 && m_pipe->head > m_pipe->data.size() / 2) {
            m_pipe->data.erase(m_pipe->data.begin(),
                               m_pipe->data.begin() + static_cast<std::ptrdiff_t>(m_pipe->head));
            m_pipe->head = 0;
        }
        return static_cast<int>(n);
    }
    using InputStreamBase::read;

private:
    std::shared_ptr<PipeBuffer> m_pipe;
};

class ProcessOutputStream : public Extends<ProcessOutputStream, OutputStreamBase> {
public:
    static constexpr const char* s_className = "ProcessOutputStream";
    explicit ProcessOutputStream(int fd) : m_fd(fd) {}
    ~ProcessOutputStream() override { close(); }

    void close() override
    {
        std::lock_guard lock(m_mutex);
        if (m_fd >= 0)
            ::close(std::exchange(m_fd, -1));
    }

    void write(const void* buffer, int len) override
    {
        if (len < 0)
            throw IndexOutOfBoundsException(String::format("write: length %d", len));
        std::lock_guard lock(m_mutex);
        if (m_fd < 0)
            throw IOException("write to the closed input of a child process");
        // A child that stopped reading must give an error here, not a SIGPIPE that ends this
        // program: the signal is blocked on this thread and a pending one taken back.
        sigset_t pipeSet, old, pending;
        sigemptyset(&pipeSet);
        sigaddset(&pipeSet, SIGPIPE);
        sigemptyset(&pending);
        ::sigpending(&pending);
        const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
        ::pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
        const auto* p = static_cast<const std::uint8_t*>(buffer);
        std::size_t left = static_cast<std::size_t>(len);
        int error = 0;
        while (left > 0) {
            const ssize_t n = ::write(m_fd, p, left);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                error = errno;
                break;
            }
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        if (error == EPIPE && !wasPending) {
            const timespec zero{};
            ::sigtimedwait(&pipeSet, nullptr, &zero);
        }
        ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
        if (error != 0)
            throw ESystem::fromErrno("cannot write to a child process", error);
    }
    using OutputStreamBase::write;

private:
    std::mutex m_mutex;
    int m_fd;
};

// Reads both pipes of a child until the child closes them.
void pumpPipes(int outFd, int errFd, std::shared_ptr<PipeBuffer> out, std::shared_ptr<PipeBuffer> err)
{
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    PipeBuffer* buffers[2] = {out.get(), err.get()};
    int open = 2;
    std::vector<std::uint8_t> chunk(65536);
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int k = 0; k < 2; ++k) {
            if (fds[k].fd < 0 || fds[k].revents == 0)
                continue;
            const ssize_t n = ::read(fds[k].fd, chunk.data(), chunk.size());
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            PipeBuffer& pipe = *buffers[k];
            {
                std::lock_guard lock(pipe.mutex);
                if (n > 0) {
                    if (!pipe.abandoned)
                        pipe.data.insert(pipe.data.end(), chunk.data(), chunk.data() + n);
                } else {
                    pipe.ended = true;
                }
            }
            pipe.changed.notify_all();
            if (n <= 0) {
                ::close(fds[k].fd);
                fds[k].fd = -1; // poll skips negative descriptors
                --open;
            }
        }
    }
    for (int k = 0; k < 2; ++k) {
        if (fds[k].fd >= 0) {
            ::close(fds[k].fd);
            std::lock_guard lock(buffers[k]->mutex);
            buffers[k]->ended = true;
        }
        buffers[k]->changed.notify_all();
    }
}

struct Fd {
    int fd = -1;
    Fd() = default;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    void reset()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    int release() { return std::exchange(fd, -1); }
};

void makePipe(Fd& readEnd, Fd& writeEnd)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw EProcessStart(String("cannot make a pipe: ") + std::strerror(errno), errno);
    readEnd.fd = fds[0];
    writeEnd.fd = fds[1];
    // In a program started without standard streams a pipe may land on 0, 1 or 2, where
    // the child's dup2 calls would overwrite it before it is used: move it above them.
    for (Fd* end : {&readEnd, &writeEnd}) {
        if (end->fd > 2)
            continue;
        const int moved = ::fcntl(end->fd, F_DUPFD_CLOEXEC, 3);
        if (moved < 0)
            throw EProcessStart(String("cannot make a pipe: ") + std::strerror(errno), errno);
        end->reset();
        end->fd = moved;
    }
}

bool isExecutableFile(const String& path, bool& sawOther)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    if (S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0)
        return true;
    sawOther = true;
    return false;
}

String currentFolder()
{
    std::vector<char> buf(4096);
    while (!::getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE)
            return String(".");
        buf.resize(buf.size() * 2);
    }
    return String(buf.data());
}

String absoluteIn(const String& path, const String& folder)
{
    if (path.startsWith("/"))
        return path;
    return (folder.isEmpty() ? currentFolder() : folder) + "/" + path;
}

// The program file exec would run, looked for the way execvp looks, in the child's PATH.
String resolveProgram(const String& program, const String& directory, const EnvironmentBlock* environment)
{
    bool sawOther = false;
    const String folder = directory.isEmpty() ? String() : absoluteIn(directory, String());
    if (program.indexOf('/') >= 0) {
        const String path = absoluteIn(program, folder);
        if (isExecutableFile(path, sawOther))
            return path;
        if (sawOther)
            throw EProcessStart("cannot run \"" + program + "\": it is not an executable file", EACCES);
        throw EProgramNotFound("cannot run \"" + program + "\": no such file", ENOENT);
    }
    std::optional<String> pathValue;
    if (environment)
        pathValue = environment->get("PATH");
    else if (const char* p = std::getenv("PATH"))
        pathValue = String(p);
    const String searchPath = pathValue ? *pathValue : String("/usr/local/bin:/usr/bin:/bin");
    int start = 0;
    while (start <= searchPath.length()) {
        int end = searchPath.indexOf(':', start);
        if (end < 0)
            end = searchPath.length();
        const String entry = searchPath.substring(start, end);
        start = end + 1;
        // An empty entry would mean the current folder: a program there is never picked.
        if (entry.isEmpty())
            continue;
        const String candidate = absoluteIn(entry + "/" + program, folder);
        if (isExecutableFile(candidate, sawOther))
            return candidate;
    }
    if (sawOther)
        throw EProcessStart("cannot run \"" + program + "\": found on PATH, but not as an executable file",
                            EACCES);
    throw EProgramNotFound("cannot run \"" + program + "\": not found on PATH (" + searchPath + ")", ENOENT);
}

void checkNoNul(const String& text, const char* what)
{
    if (text.view().find('\0') != std::string_view::npos)
        throw IllegalArgumentException(String("a NUL byte in ") + what);
}

// Collects the exit status of a child without leaving a zombie. The child is only reaped
// under the state's lock, so destroy() never signals a process id that was reused.
void reap(std::shared_ptr<Process::State> state);

} // namespace

struct Process::State {
    pid_t pid = 0;
    std::mutex mutex;
    std::condition_variable changed;
    bool exited = false;
    int status = 0;
};

namespace {

void reap(std::shared_ptr<Process::State> state)
{
    siginfo_t info{};
    int rc;
    do {
        rc = ::waitid(P_PID, static_cast<id_t>(state->pid), &info, WEXITED | WNOWAIT);
    } while (rc != 0 && errno == EINTR);
    {
        std::lock_guard lock(state->mutex);
        int status = 0;
        pid_t done;
        do {
            done = ::waitpid(state->pid, &status, 0);
        } while (done < 0 && errno == EINTR);
        state->exited = true;
        // Reaped elsewhere (SIGCHLD ignored): the status is unknown.
        state->status = done == state->pid ? status : (255 << 8);
    }
    state->changed.notify_all();
}

} // namespace

int Process::getPid() const
{
    return m_state ? static_cast<int>(m_state->pid) : 0;
}

bool Process::isAlive() const
{
    if (!m_state)
        return false;
    std::lock_guard lock(m_state->mutex);
    return !m_state->exited;
}

int Process::waitFor()
{
    if (!m_state)
        throw IllegalStateException("no process");
    {
        std::unique_lock lock(m_state->mutex);
        m_state->changed.wait(lock, [this] { return m_state->exited; });
    }
    return exitValue();
}

bool Process::waitFor(int timeoutMs)
{
    if (!m_state)
        return true;
    std::unique_lock lock(m_state->mutex);
    return m_state->changed.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)),
                                     [this] { return m_state->exited; });
}

int Process::exitValue() const
{
    if (!m_state)
        throw IllegalStateException("no process");
    std::lock_guard lock(m_state->mutex);
    if (!m_state->exited)
        throw IllegalStateException(
            String::format("process %d has not ended", static_cast<int>(m_state->pid)));
    const int status = m_state->status;
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

int Process::getTermSignal() const
{
    if (!m_state)
        return 0;
    std::lock_guard lock(m_state->mutex);
    return m_state->exited && WIFSIGNALED(m_state->status) ? WTERMSIG(m_state->status) : 0;
}

void Process::destroy()
{
    if (!m_state)
        return;
    std::lock_guard lock(m_state->mutex);
    if (!m_state->exited)
        ::kill(m_state->pid, SIGKILL);
}

Runtime& Runtime::getRuntime()
{
    static Runtime runtime;
    return runtime;
}

Ref<Process> Runtime::exec(const String& commandLine, const String& directory, bool detached,
                           const EnvironmentBlock* environment)
{
    return exec(splitCommandLine(commandLine), directory, detached, environment);
}

Ref<Process> Runtime::exec(const std::vector<String>& argv, const String& directory, bool detached,
                           const EnvironmentBlock* environment)
{
    if (argv.empty() || argv[0].isEmpty())
        throw IllegalArgumentException("no program to run");
    for (const String& arg : argv)
        checkNoNul(arg, "an argument");
    checkNoNul(directory, "the working folder");
    if (!directory.isEmpty()) {
        struct stat st {};
        if (::stat(directory.c_str(), &st) != 0)
            throw EProcessStart("cannot run \"" + argv[0] + "\": working folder " + directory + ": " +
                                    std::strerror(errno),
                                errno);
        if (!S_ISDIR(st.st_mode))
            throw EProcessStart(
                "cannot run \"" + argv[0] + "\": working folder " + directory + " is not a folder", ENOTDIR);
    }
    const String program = resolveProgram(argv[0], directory, environment);

    Fd inRead, inWrite, outRead, outWrite, errRead, errWrite, devNull;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (detached) {
        devNull.fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (devNull.fd < 0) {
            posix_spawn_file_actions_destroy(&actions);
            throw EProcessStart(String("cannot open /dev/null: ") + std::strerror(errno), errno);
        }
        posix_spawn_file_actions_adddup2(&actions, devNull.fd, 0);
    } else {
        try {
            makePipe(inRead, inWrite);
            makePipe(outRead, outWrite);
            makePipe(errRead, errWrite);
        } catch (...) {
            posix_spawn_file_actions_destroy(&actions);
            throw;
        }
        posix_spawn_file_actions_adddup2(&actions, inRead.fd, 0);
        posix_spawn_file_actions_adddup2(&actions, outWrite.fd, 1);
        posix_spawn_file_actions_adddup2(&actions, errWrite.fd, 2);
    }
    if (!directory.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());

    // The child starts with no blocked signals and default dispositions, whatever this
    // program has set for itself.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (detached)
        flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&attr, flags);

    std::vector<char*> args;
    for (const String& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<String> envStrings;
    std::vector<char*> envp;
    char** envArray = environ;
    if (environment) {
        envStrings = environment->entries();
        for (const String& e : envStrings)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        envArray = envp.data();
    }

    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, program.c_str(), &actions, &attr, args.data(), envArray);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0)
        throw EProcessStart("cannot run \"" + argv[0] + "\" (" + program + "): " + std::strerror(rc), rc);

    auto state = std::make_shared<Process::State>();
    state->pid = pid;
    auto process = make<Process>(state);
    try {
        std::thread(reap, state).detach();
        if (!detached) {
            inRead.reset();
            outWrite.reset();
            errWrite.reset();
            auto out = std::make_shared<PipeBuffer>();
            auto err = std::make_shared<PipeBuffer>();
            std::thread(pumpPipes, outRead.fd, errRead.fd, out, err).detach();
            outRead.release();
            errRead.release();
            process->m_stdin = make<ProcessOutputStream>(inWrite.release());
            process->m_stdout = make<ProcessInputStream>(out);
            process->m_stderr = make<ProcessInputStream>(err);
        }
    } catch (const std::system_error& e) {
        process->destroy();
        throw EProcessStart(String("cannot watch a child process: ") + e.what(), e.code().value());
    }
    return process;
}

void registerProcessClasses()
{
    registerClass<Process>();
    registerClass<EProcessStart>();
    registerClass<EProgramNotFound>();
}

} // namespace olv
