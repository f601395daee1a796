/*
 * Starts programs and forked copies of this process, waits for them and reports their time, memory
 * and exit status. A tool run goes through spawnTool, which returns once the program has really
 * started or throws, and then through waitMeasured, which reaps the child and fills in the cost;
 * forked work skips the first step and shares the second. The start-up measurement stands apart:
 * it spawns a program with an environment of its own and reads its output through a pipe until the
 * awaited line.
 */
#include "bench/BenchTool.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace olv::bench {

namespace {

// Started by fork and exec rather than posix_spawn: a child that shares this process's memory
// until exec (vfork) would report this process's peak memory as its own.
pid_t spawnTool(const std::vector<std::string>& argv, const std::string& out, const std::string& cwd)
{
    if (argv.empty())
        throw std::runtime_error("no program to run");
    // execvp wants writable strings, so the arguments are copied; the copy must stay unchanged
    // while args points into it.
    std::vector<std::string> copy = argv;
    std::vector<char*> args;
    for (std::string& a : copy)
        args.push_back(a.data());
    args.push_back(nullptr);
    // Tells a failed start from a failed run: a successful exec closes the write end and the
    // parent reads end of file, while a failure sends one byte first.
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    const pid_t pid = fork();
    if (pid == 0) {
        // Opened before chdir, so a relative `out` is resolved in the caller's folder, not in
        // `cwd`.
        const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int errFd = open("/dev/null", O_WRONLY);
        if (outFd >= 0 && errFd >= 0 && dup2(outFd, 1) >= 0 && dup2(errFd, 2) >= 0 &&
            (cwd.empty() || chdir(cwd.c_str()) == 0))
            execvp(args[0], args.data());
        const char failed = 1;
        (void)!write(ready[1], &failed, 1);
        // _exit leaves the parent's exit handlers and buffered output, both copied by fork, alone.
        _exit(127);
    }
    // Must come before the read: with this copy open, end of file would never arrive and a good
    // start would hang.
    close(ready[1]);
    char failed = 0;
    const bool notStarted = pid < 0 || read(ready[0], &failed, 1) == 1;
    close(ready[0]);
    if (notStarted) {
        if (pid > 0)
            waitpid(pid, nullptr, 0);
        throw std::runtime_error(std::string("cannot start ").append(argv[0]));
    }
    return pid;
}

ProcessCost waitMeasured(pid_t pid, std::chrono::steady_clock::time_point start)
{
    int status = 0;
    rusage usage{};
    // wait4 gives the usage of this one child, where RUSAGE_CHILDREN would add up all those waited
    // for so far.
    wait4(pid, &status, 0, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6;
    };
    ProcessCost cost;
    cost.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cost.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    // Linux counts ru_maxrss in KiB: 51200 becomes 50 MiB.
    cost.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    cost.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return cost;
}

} // namespace

int runTool(const std::vector<std::string>& argv, const std::string& out, const std::string& cwd)
{
    return runToolMeasured(argv, out, cwd).status;
}

ProcessCost runToolMeasured(const std::vector<std::string>& argv, const std::string& out,
                            const std::string& cwd)
{
    const auto start = std::chrono::steady_clock::now();
    return waitMeasured(spawnTool(argv, out, cwd), start);
}

ProcessCost runInChildMeasured(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    // The child has only the calling thread and its own copy of memory, so `work` can hand back
    // nothing but its status.
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("cannot fork");
    if (pid == 0) {
        int status = 0;
        try {
            work();
        } catch (...) {
            status = 1;
        }
        _exit(status);
    }
    return waitMeasured(pid, start);
}

void runToolOrThrow(const std::vector<std::string>& argv, const std::string& out, const std::string& cwd)
{
    if (runTool(argv, out, cwd) != 0)
        throw std::runtime_error(std::string(argv[0]).append(" failed"));
}

double secondsToProgramLine(const std::string& program, const std::string& configDir,
                            const std::string& script, const std::string& line, std::string* output)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        // Inherited values are dropped before new ones are added, since a name listed twice could
        // be read either way.
        if (entry.rfind("QT_QPA_PLATFORM=", 0) != 0 && entry.rfind("OLVANI_", 0) != 0)
            env.push_back(entry);
    }
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back("OLVANI_STARTUP_COMMAND=" + script);
    env.push_back("OLVANI_CONFIG_HOME=" + configDir);
    // Pointers are taken once env is complete; a later push_back could move the strings.
    std::vector<char*> envp;
    for (std::string& s : env)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string programCopy = program;
    char* argv[] = {programCopy.data(), nullptr};

    int out[2];
    if (pipe(out) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // Without this the reads below would never see end of file.
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        throw std::runtime_error("cannot start " + program);
    }
    std::string text, current;
    bool seen = false;
    char c = 0;
    // Reads byte by byte so that the clock stops as soon as the line's newline arrives; a last
    // line without one does not count.
    while (!seen && read(out[0], &c, 1) == 1) {
        text += c;
        if (c != '\n') {
            current += c;
            continue;
        }
        seen = current == line;
        current.clear();
    }
    const auto shown = std::chrono::steady_clock::now();
    // The rest of the output is read so that a chatty program never blocks on a full pipe.
    while (read(out[0], &c, 1) == 1)
        text += c;
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (output)
        *output = text;
    if (!seen || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(program + " did not print \"" + line + "\" and exit cleanly; it printed:\n" +
                                 text);
    return std::chrono::duration<double>(shown - start).count();
}

ScratchDir::ScratchDir()
{
    // mkdtemp replaces the six X's in place, so pattern then holds the real path.
    std::string pattern = (std::filesystem::temp_directory_path() / "olv-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    m_path = pattern;
}

ScratchDir::~ScratchDir()
{
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(m_path, ec);
}

} // namespace olv::bench
