// DebuggerImpl: the engine under a console debugger. A runtime thread owns the debugger's child
// process: it runs the driver's start-up steps, then reads the child's output line by line
// (PromptLineReader) and hands each line to the driver. Commands from the window are written by
// the thread that issues them, which then reads the reply itself (everything up to the next
// prompt); one lock keeps the two readers apart.
//
// The session ends when the child's output ends (quit, exit, death), when a wait finds it
// closed, or when stopDebugging is called: waits then return at once, later commands write
// nothing, the listener hears debugEnded once and the child is reaped.
#pragma once

#include "build/debugger/IDebugger.h"
#include "build/debugger/PromptLineReader.h"

#include "app/actions/ProjectLog.h"

#include "platform/runtime/Process.h"
#include "platform/runtime/Thread.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

namespace olv::build {

// The engine's time and its waits for output. The real clock waits on the child's pipe; a
// test's clock moves time on by itself, so that no unit test sleeps.
class DebuggerClock {
public:
    virtual ~DebuggerClock() = default;
    virtual std::int64_t nowMs() = 0;
    // Waits at most `ms` for the reader to have bytes (or its stream's end).
    virtual void waitForInput(PromptLineReader& reader, int ms) = 0;
};
DebuggerClock& realDebuggerClock();

class DebuggerImpl : public Extends<DebuggerImpl, Thread, IDebugger> {
public:
    static constexpr const char* s_className = "DebuggerImpl";
    static constexpr bool s_persistable = false;
    static constexpr int kReplyTimeoutMs = 10000, kReaderPollMs = 50, kReplyPollMs = 100;
    // No limit for a wait.
    static constexpr int kForever = -1;

    DebuggerImpl();
    ~DebuggerImpl() override;

    // Keeps the log writer (the debugger's log) and the function that refreshes the window's
    // command states, and starts the process; the thread starts only when it did. Without a
    // process the session is finished at once.
    bool start(const app::LogWriter& log, std::function<void()> onStateChange = {});
    // The driver's start-up steps and reader loop, then the end of the session.
    void run() override;

    // The three operations of a driver.
    virtual bool startProcess() { return false; }
    virtual void body() {}
    // A line of output: logged as a plain item when not empty.
    virtual void writeOutput(const app::LogWriter& log, const String& line);
    // A complete line that came while a command waited for its reply.
    virtual void handleReplyLine(const app::LogWriter& log, const String& line);
    // A line the reader loop read.
    virtual void handleLine(const app::LogWriter& log, const String& line);

    // Command text, each ending in LF (CR LF with the CR flag). A write that fails ends the
    // session when the child's output has ended too.
    void writeRaw(const String& text);
    // Text typed in the console, written under the lock, and its reply read up to the prompt;
    // false when the child's input is gone.
    bool writeInput(const String& text);
    void sendCommand(const String& command, const String& argument);
    void sendIntCommand(const String& command, int value);
    void sendLocationCommand(const String& command, const String& file, int line);
    // Reads the reply up to the next prompt; false when it timed out (counted from the last line
    // received; kForever never) or the output ended.
    bool waitForReply(const app::LogWriter& log, int timeoutMs);
    // The same for what the debugger prints before its first prompt, under an item "init".
    bool waitForInit(int timeoutMs);
    // Under the lock: a titled item, the text written, the reply read under it; the reply's
    // items (every non-empty line and the final prompt), also after a time-out. A session that
    // has not started or has finished writes nothing and answers an empty list.
    Ref<ObjectGroup> doCommand(const String& title, const String& text, int timeoutMs = kReplyTimeoutMs);
    void readerLoop();
    // Waits at most `timeoutMs` for output; true when a line can be read.
    bool waitForInput(int timeoutMs);

    // IDebugger, the engine's part.
    String getName() override { return m_name; }
    int getFlags() override { return m_flags; }
    void showConsole() override;
    void setListener(IDebuggerListener* listener) override;
    void removeListener() override;
    bool isSuspended() override { return m_suspended.load(); }
    bool isFinished() override { return m_finished.load(); }

    // For tests and the console: the child's streams without a process, the clock, the lock.
    void setStreams(Ref<InputStream> output, Ref<OutputStream> input);
    // Takes the window's commands before (or without) the start-up steps.
    void acceptCommandsNow() { m_running.store(true); }
    void setClock(DebuggerClock* clock) { m_clock = clock; }
    // The debugger's log (a private one for a null writer: every line must have somewhere to go).
    void setLog(const app::LogWriter& log);
    Process* getProcess() const { return m_process.get(); }
    const app::LogWriter& getLog() const { return m_log; }
    PromptLineReader& getReader() { return *m_reader; }

    // What showConsole opens (the console window, made by the window library's side), given the
    // window it opened before; none makes it log "Console not available".
    using ConsoleFactory = std::function<Ref<Object>(DebuggerImpl& debugger, Object* shown)>;
    static void setConsoleFactory(ConsoleFactory factory);

protected:
    // Commands are taken once the driver's start-up steps are done (its own thread sends those)
    // and until the session ends.
    bool acceptsCommands() const;
    void notifyStarted();
    void notifyEnded();
    void notifySuspended(Object* event);
    void stateChanged();
    void setFinished() { m_finished.store(true); }

    Ref<Process> m_process;
    Ref<OutputStream> m_output;
    Ref<PromptLineReader> m_reader;
    SyncObject m_lock;
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_suspended{false};
    std::atomic<bool> m_running{false};
    String m_name;
    int m_flags = 0;
    int m_replyTimeout = kReplyTimeoutMs;
    bool m_crFlag = false;
    app::LogWriter m_log;

private:
    std::function<void()> m_onStateChange;
    DebuggerClock* m_clock;
    // The listener is not held: removeListener waits for a call under way, under this lock.
    std::recursive_mutex m_listenerLock;
    IDebuggerListener* m_listener = nullptr;
    std::atomic<bool> m_endReported{false};
    // The console window holds the debugger; it lives while it is shown, so a link suffices.
    Weak<Object> m_console;
};

} // namespace olv::build

extern template class olv::ClassRecord<olv::build::DebuggerImpl>;
