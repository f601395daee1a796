/*
 * Starts programs with posix_spawnp and follows them until they end. exec checks its arguments,
 * finds the program file, sets up pipes or /dev/null, spawns the child and hands it to background
 * threads: one waits for the exit and, unless the child is detached, another drains its output
 * into buffers that the Process streams read. The exit status travels through a State that the
 * Process and the waiting thread share, so either may go first. Its mutex guards the exited flag
 * and the status, and its condition variable wakes callers of waitFor.
 */
#include "Process.h"

#include "FileSystem.h"
#include "ProcessStreams.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace olv {

using detail::PipeBuffer;

namespace {

// Owns one descriptor, -1 meaning none, so a throw in the middle of exec closes those still held.
// Copying is deleted because two owners would close the same number twice.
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
    // Gives the descriptor to a new owner; the destructor then has nothing to close.
    int release() { return std::exchange(fd, -1); }
};

void makePipe(Fd& readEnd, Fd& writeEnd)
{
    int fds[2];
    // Without O_CLOEXEC a child started by another thread could inherit a write end, and the
    // reader would see no end of stream until that child ended too. The copies dup2 makes in the
    // child do not carry the flag, so they survive exec.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw EProcessStart(String("cannot make a pipe: ") + std::strerror(errno), errno);
    readEnd.fd = fds[0];
    writeEnd.fd = fds[1];
    // In a program started without standard streams a pipe may land on 0, 1 or 2, where
    // the child's dup2 calls would overwrite it before it is used: move it above them.
    for (Fd* end : {&readEnd, &writeEnd}) {
        if (end->fd > 2)
            continue;
        // Takes the lowest free number from 3 up; the low one is closed right after.
        const int moved = ::fcntl(end->fd, F_DUPFD_CLOEXEC, 3);
        if (moved < 0)
            throw EProcessStart(String("cannot make a pipe: ") + std::strerror(errno), errno);
        end->reset();
        end->fd = moved;
    }
}

// Notes in `sawOther` a path that is there but cannot be run.
bool isRunnable(const String& path, bool& sawOther)
{
    if (globalFileSystem().isExecutableFile(path))
        return true;
    // Set but never cleared here, so after a search through many folders it tells whether one of
    // them held the name.
    sawOther = sawOther || globalFileSystem().exists(path);
    return false;
}

String currentFolder()
{
    std::vector<char> buf(4096);
    while (!::getcwd(buf.data(), buf.size())) {
        // ERANGE means the buffer is too small, so it doubles from 4096 to 8192 and on; another
        // failure, such as a removed folder, gives ".".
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
    // The child changes folder before it runs the program, so relative paths count from there:
    // "bin/x" with directory "/w" gives "/w/bin/x".
    const String folder = directory.isEmpty() ? String() : absoluteIn(directory, String());
    if (program.indexOf('/') >= 0) {
        const String path = absoluteIn(program, folder);
        if (isRunnable(path, sawOther))
            return path;
        if (sawOther)
            throw EProcessStart("cannot run \"" + program + "\": it is not an executable file", EACCES);
        throw EProgramNotFound("cannot run \"" + program + "\": no such file", ENOENT);
    }
    std::optional<String> pathValue;
    // A given block without PATH falls through to the default list below, not to this process's
    // PATH.
    if (environment)
        pathValue = environment->get("PATH");
    else if (const char* p = std::getenv("PATH"))
        pathValue = String(p);
    const String searchPath = pathValue ? *pathValue : String("/usr/local/bin:/usr/bin:/bin");
    int start = 0;
    // For "/a:/b", of length 5, start goes 0, 3, 6: the last entry needs no colon after it.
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
        if (isRunnable(candidate, sawOther))
            return candidate;
    }
    // A match that could not be run is reported apart from no match, as EACCES rather than ENOENT.
    if (sawOther)
        throw EProcessStart("cannot run \"" + program + "\": found on PATH, but not as an executable file",
                            EACCES);
    throw EProgramNotFound("cannot run \"" + program + "\": not found on PATH (" + searchPath + ")", ENOENT);
}

void checkNoNul(const String& text, const char* what)
{
    // The system calls read a text up to its first NUL, so one inside would silently cut it short.
    if (text.view().find('\0') != std::string_view::npos)
        throw IllegalArgumentException(String("a NUL byte in ") + what);
}

// Collects the exit status of a child without leaving a zombie. The child is only reaped
// under the state's lock, so destroy() never signals a process id that was reused.
void reap(std::shared_ptr<Process::State> state);

} // namespace

// Held by shared_ptr from both the Process and the reap thread. The pid is set before that thread
// starts and does not change after, so it is read without the lock; exited and status need it.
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
        // WNOWAIT waits for the end but leaves the child uncollected, so its id stays taken. This
        // long wait runs without the lock, which keeps isAlive and destroy from blocking on it.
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
        // The lock ends with this block because exitValue takes the same mutex, which a thread
        // cannot lock twice.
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
    // A negative timeout counts as 0, a plain check. The condition is tested before waiting, so a
    // child that ended earlier answers at once.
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
    // A child ended by SIGKILL (9) gives 137. A program that exits with code 137 gives the same
    // value; getTermSignal tells them apart.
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
    // The lock keeps reap from collecting the child between the check and the kill. This does not
    // wait for the end: isAlive stays true until reap has recorded it.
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
                           const EnvironmentBlock* environment, bool mergeErrorStream)
{
    return exec(splitCommandLine(commandLine), directory, detached, environment, mergeErrorStream);
}

Ref<Process> Runtime::exec(const std::vector<String>& argv, const String& directory, bool detached,
                           const EnvironmentBlock* environment, bool mergeErrorStream)
{
    if (argv.empty() || argv[0].isEmpty())
        throw IllegalArgumentException("no program to run");
    for (const String& arg : argv)
        checkNoNul(arg, "an argument");
    checkNoNul(directory, "the working folder");
    if (!directory.isEmpty()) {
        // A failed folder change in the child would come back as a bare error number, so the
        // folder is checked first to name it in the message.
        struct stat st {};
        if (::stat(directory.c_str(), &st) != 0)
            throw EProcessStart("cannot run \"" + argv[0] + "\": working folder " + directory + ": " +
                                    std::strerror(errno),
                                errno);
        if (!S_ISDIR(st.st_mode))
            throw EProcessStart(
                "cannot run \"" + argv[0] + "\": working folder " + directory + " is not a folder", ENOTDIR);
    }
    // The result contains a "/", so posix_spawnp makes no PATH search of its own, which would use
    // this process's PATH.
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
            // The actions object has no owner that frees it, unlike the descriptors, so each early
            // way out must destroy it.
            posix_spawn_file_actions_destroy(&actions);
            throw;
        }
        posix_spawn_file_actions_adddup2(&actions, inRead.fd, 0);
        posix_spawn_file_actions_adddup2(&actions, outWrite.fd, 1);
        // When merged, 1 and 2 are the same pipe. The error pipe then has no writer in the child
        // and ends once this process closes its own write end.
        posix_spawn_file_actions_adddup2(&actions, mergeErrorStream ? outWrite.fd : errWrite.fd, 2);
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
    // In a session of its own the child does not get the terminal's signals, such as Ctrl-C.
    if (detached)
        flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&attr, flags);

    std::vector<char*> args;
    // The pointers lead into the caller's strings, which outlive the spawn call. The child sees
    // argv[0] as the caller gave it, not the resolved path.
    for (const String& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<String> envStrings;
    std::vector<char*> envp;
    char** envArray = environ;
    if (environment) {
        // envStrings keeps the texts alive while envp points into them.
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
    // posix_spawnp returns the error number itself, so errno is not consulted.
    if (rc != 0)
        throw EProcessStart("cannot run \"" + argv[0] + "\" (" + program + "): " + std::strerror(rc), rc);

    auto state = std::make_shared<Process::State>();
    state->pid = pid;
    auto process = make<Process>(state);
    try {
        std::thread(reap, state).detach();
        if (!detached) {
            // The child has its own copies of these ends. Were outWrite kept open here, the output
            // would never reach its end; were inRead kept, writing to an ended child would fill
            // the pipe instead of failing.
            inRead.reset();
            outWrite.reset();
            errWrite.reset();
            auto out = std::make_shared<PipeBuffer>();
            auto err = std::make_shared<PipeBuffer>();
            std::thread(detail::pumpPipes, outRead.fd, errRead.fd, out, err).detach();
            // Given up only once the thread runs: if starting it throws, the Fd objects still
            // close both.
            outRead.release();
            errRead.release();
            process->m_stdin = detail::newProcessOutputStream(inWrite.release());
            process->m_stdout = detail::newProcessInputStream(out);
            process->m_stderr = detail::newProcessInputStream(err);
        }
    } catch (const std::system_error& e) {
        // The caller gets no Process in this case, so the child is killed rather than left running
        // without anyone to follow it.
        process->destroy();
        throw EProcessStart(String("cannot watch a child process: ") + e.what(), e.code().value());
    }
    return process;
}

String Runtime::findProgram(const String& program, const EnvironmentBlock* environment)
{
    if (program.isEmpty())
        throw IllegalArgumentException("no program to find");
    // With no working folder given, relative names and PATH entries count from the current folder.
    return resolveProgram(program, String(), environment);
}

void registerProcessClasses()
{
    registerClass<Process>();
    registerClass<EProcessStart>();
    registerClass<EProgramNotFound>();
}

} // namespace olv

template class olv::ClassRecord<olv::EProcessStart>;
template class olv::ClassRecord<olv::EProgramNotFound>;
template class olv::ClassRecord<olv::Process>;
