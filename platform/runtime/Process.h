// Child processes: Runtime::exec starts a program and gives a Process with its standard
// streams and exit status.
//
// A command line is split into arguments by the Windows rules (splitCommandLine below) and
// the program is started with posix_spawnp; no shell ever sees the text, so ";", "|", "$(...)"
// and quotes reach the program as the characters they are. The child gets its own
// environment block when one is given; this process's environment is never changed.
//
// Standard output and standard error are drained by a thread of the process as the child
// writes them, so a caller may read one stream to its end before the other without stalling
// a child that fills the other pipe first.
#pragma once

#include "CommandLine.h"
#include "Object.h"
#include "Streams.h"
#include "Throwable.h"

#include <memory>
#include <vector>

namespace olv {

// The program could not be started: a working folder that is missing, a file that is not
// executable or not a program, too few resources. getError() holds the errno.
class EProcessStart : public Extends<EProcessStart, ESystem> {
public:
    static constexpr const char* s_className = "EProcessStart";
    using Extends::Extends;
};

// No program of that name: the path does not exist, or no folder of PATH holds it.
class EProgramNotFound : public Extends<EProgramNotFound, EProcessStart> {
public:
    static constexpr const char* s_className = "EProgramNotFound";
    using Extends::Extends;
};

class Process : public Extends<Process, Object> {
public:
    static constexpr const char* s_className = "Process";
    struct State;

    Process() = default;
    explicit Process(std::shared_ptr<State> state) : m_state(std::move(state)) {}

    // The child's standard input, standard output and standard error, as Java names them:
    // what the program writes to the child, and what it reads from it. None for a child
    // started on its own (see Runtime::exec). The streams outlive the Process object.
    //
    // Reading streams answer available() with the bytes ready now, and -1 once the stream
    // has ended and everything was read; read() blocks until a byte comes or the stream ends.
    Ref<OutputStream> getOutputStream() const { return m_stdin; }
    Ref<InputStream> getInputStream() const { return m_stdout; }
    Ref<InputStream> getErrorStream() const { return m_stderr; }

    int getPid() const;
    bool isAlive() const;
    // Waits for the child to end and answers its exit value: its exit code, or 128 plus the
    // signal that ended it.
    int waitFor();
    // The same for at most `timeoutMs`; false when the child is still running.
    bool waitFor(int timeoutMs);
    // The exit value of an ended child. Throws IllegalStateException while it runs.
    int exitValue() const;
    // The signal that ended the child, 0 when it exited by itself (or still runs).
    int getTermSignal() const;
    // Ends the child (SIGKILL) when it is still running.
    void destroy();

private:
    friend class Runtime;
    std::shared_ptr<State> m_state;
    Ref<OutputStream> m_stdin;
    Ref<InputStream> m_stdout, m_stderr;
};

class Runtime {
public:
    static Runtime& getRuntime();

    // Starts the command line (split by splitCommandLine) in `directory` (empty: this
    // process's current folder). With `detached` false the child's standard streams are
    // pipes to the returned Process; with true the child runs on its own in a new session:
    // its input is empty, its output goes where this program's goes, and the Process has no
    // streams. `environment` (none: this process's) is the child's whole environment, and
    // its PATH is where a program name without "/" is looked for.
    //
    // With `mergeErrorStream` the child's standard error goes into the pipe of its standard
    // output, so that what it writes to both is read in the order it wrote it; the error
    // stream is then empty.
    //
    // Throws EProgramNotFound when there is no such program, EProcessStart when it cannot
    // be started, IllegalArgumentException for an empty command line. A child that starts
    // and fails shows it in its exit value.
    Ref<Process> exec(const String& commandLine, const String& directory = String(), bool detached = false,
                      const EnvironmentBlock* environment = nullptr, bool mergeErrorStream = false);
    // The same with the arguments already apart; argv[0] names the program.
    Ref<Process> exec(const std::vector<String>& argv, const String& directory = String(),
                      bool detached = false, const EnvironmentBlock* environment = nullptr,
                      bool mergeErrorStream = false);

    // The file exec would run for a program name, looked for as execvp looks in the PATH of
    // `environment` (none: this process's). Throws as exec does when there is none.
    static String findProgram(const String& program, const EnvironmentBlock* environment = nullptr);
};

void registerProcessClasses();

} // namespace olv

extern template class olv::ClassRecord<olv::EProcessStart>;
extern template class olv::ClassRecord<olv::EProgramNotFound>;
extern template class olv::ClassRecord<olv::Process>;
