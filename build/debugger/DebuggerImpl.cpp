/*
 * Runs a debugger session on a thread of its own and carries commands and replies between the
 * child and its callers. start hands over to run, which calls the driver's body and then winds the
 * session down in a fixed order. Both readerLoop and the command methods read from m_reader;
 * m_lock decides whose lines they are. m_finished is the common stop sign: whoever notices the end
 * sets it, and the other methods test it.
 */
#include "build/debugger/DebuggerImpl.h"

#include <chrono>

namespace olv::build {

namespace {

// Uses the steady clock, so a change of the system's date cannot stretch or cut a timeout.
class RealClock : public DebuggerClock {
public:
    std::int64_t nowMs() override
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    void waitForInput(PromptLineReader& reader, int ms) override
    {
        // A stream that cannot wait for input makes this sleep the full time, and output that
        // arrives meanwhile is noticed only afterwards. The engine's loops therefore ask for short
        // slices of 100 ms at most.
        if (auto* waitable = findInterface<IWaitableInput>(reader.getStream()))
            waitable->waitForInput(ms);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
};

std::mutex s_consoleLock;
DebuggerImpl::ConsoleFactory s_consoleFactory;

// A child that does not leave after "quit" within this long is ended.
constexpr int kQuitGraceMs = 5000;

} // namespace

DebuggerClock& realDebuggerClock()
{
    static RealClock clock;
    return clock;
}

DebuggerImpl::DebuggerImpl() : m_reader(make<PromptLineReader>()), m_clock(&realDebuggerClock()) {}

DebuggerImpl::~DebuggerImpl()
{
    // Covers a child whose session thread never ran, for instance when start got a process but no
    // stream to read.
    if (m_process && m_process->isAlive())
        m_process->destroy();
}

bool DebuggerImpl::start(const app::LogWriter& log, std::function<void()> onStateChange)
{
    // The log and the callback are stored before the process is made and the thread begins, so
    // startProcess and run can use them.
    setLog(log);
    m_onStateChange = std::move(onStateChange);
    bool started = false;
    try {
        started = startProcess() && m_reader->getStream();
    } catch (const Throwable& t) {
        m_log.addText(t.getMessage());
    }
    if (!started) {
        // On this path no thread runs, so neither debugEnded nor the state function is called: the
        // return value is the only notice.
        setFinished();
        return false;
    }
    Thread::start();
    return true;
}

void DebuggerImpl::run()
{
    try {
        body();
    } catch (const Throwable& t) {
        m_log.addText(t.getMessage());
    }
    // The session is marked finished before the listener is told, so a listener that asks
    // isFinished gets true. The state function comes last, once the wait for the child is over. An
    // exception from the driver is logged and still passes through all these steps.
    setFinished();
    notifyEnded();
    if (m_process && !m_process->waitFor(kQuitGraceMs)) {
        m_process->destroy();
        m_process->waitFor();
    }
    stateChanged();
}

void DebuggerImpl::setLog(const app::LogWriter& log)
{
    m_log = log;
    if (m_log.isNull())
        m_log.setLog(make<app::ProjectLog>().get());
}

// The names are seen from the child: its `output` is what m_reader reads, and its `input` becomes
// m_output, to which commands are written.
void DebuggerImpl::setStreams(Ref<InputStream> output, Ref<OutputStream> input)
{
    m_reader->setStream(std::move(output));
    m_output = std::move(input);
}

void DebuggerImpl::writeOutput(const app::LogWriter& log, const String& line)
{
    if (!line.isEmpty())
        log.addText(line);
}

void DebuggerImpl::handleReplyLine(const app::LogWriter& log, const String& line)
{
    writeOutput(log, line);
}

void DebuggerImpl::handleLine(const app::LogWriter& log, const String& line)
{
    writeOutput(log, line);
}

// Takes no lock and adds no line end. Callers that want the reply must hold m_lock from before the
// write until the reply is read, as doCommand does.
void DebuggerImpl::writeRaw(const String& text)
{
    if (!m_output)
        return;
    try {
        m_output->write(text.data(), text.length());
        m_output->flush();
    } catch (const Throwable&) {
        // The child no longer reads: its output tells whether the session is over.
        if (m_reader->available() < 0)
            setFinished();
    }
}

// Unlike writeRaw, a failed write only answers false and does not end the session. Once the text
// is written the answer is true, even if the reply then times out.
bool DebuggerImpl::writeInput(const String& text)
{
    const SyncLock lock(m_lock);
    if (!m_output || isFinished())
        return false;
    try {
        m_output->write(text.data(), text.length());
        m_output->flush();
    } catch (const Throwable&) {
        return false;
    }
    // The reply is read here, up to its prompt, so that the next command of the window does not
    // take it for its own.
    if (acceptsCommands())
        waitForReply(m_log, m_replyTimeout);
    return true;
}

// sendLocationCommand("break", "a.c", 12) arrives here as "break" and "a.c:12" and writes "break
// a.c:12" plus the line end. The blank is written even when the argument is empty.
void DebuggerImpl::sendCommand(const String& command, const String& argument)
{
    writeRaw(command + " " + argument + (m_crFlag ? "\r\n" : "\n"));
}

void DebuggerImpl::sendIntCommand(const String& command, int value)
{
    sendCommand(command, String::valueOf(value));
}

void DebuggerImpl::sendLocationCommand(const String& command, const String& file, int line)
{
    sendCommand(command, file + ":" + String::valueOf(line));
}

// Takes no lock itself. A timeout returns false but leaves the session running, so a late reply is
// read by whichever reader comes next.
bool DebuggerImpl::waitForReply(const app::LogWriter& log, int timeoutMs)
{
    if (m_reader->isEndOfStream()) {
        setFinished();
        return false;
    }
    std::int64_t since = m_clock->nowMs();
    for (;;) {
        const int ready = m_reader->available();
        if (ready > 0) {
            const String line = m_reader->readLine();
            // Each line restarts the count: the limit is on silence, not on the length of the
            // whole reply.
            since = m_clock->nowMs();
            const PromptLineReader::End end = m_reader->lastEnd();
            if (end == PromptLineReader::End::Newline || end == PromptLineReader::End::Piece) {
                handleReplyLine(log, line);
            } else {
                // The prompt's text goes straight to the log and not through handleReplyLine, so a
                // driver does not see it as a reply line.
                if (!line.isEmpty())
                    log.addText(line);
                if (end == PromptLineReader::End::Prompt)
                    return true;
            }
        } else if (ready == 0) {
            const std::int64_t waited = m_clock->nowMs() - since;
            if (timeoutMs >= 0 && waited >= timeoutMs)
                return false;
            // With a limit of 250 ms and a silent child the slices are 100, 100 and 50 ms, so the
            // last wait does not overshoot.
            const int slice = timeoutMs >= 0
                                  ? static_cast<int>(std::min<std::int64_t>(kReplyPollMs, timeoutMs - waited))
                                  : kReplyPollMs;
            m_clock->waitForInput(*m_reader, slice);
        }
        if (m_reader->isEndOfStream()) {
            setFinished();
            return false;
        }
    }
}

bool DebuggerImpl::waitForInit(int timeoutMs)
{
    const app::LogWriter init(m_log, make<app::LogItem>("init").get());
    return waitForReply(init, timeoutMs);
}

Ref<ObjectGroup> DebuggerImpl::doCommand(const String& title, const String& text, int timeoutMs)
{
    auto list = make<ObjectGroup>();
    if (!acceptsCommands())
        return list;
    // Held from the write to the last line of the reply; otherwise readerLoop could take some of
    // the lines.
    const SyncLock lock(m_lock);
    auto item = make<app::LogItem>(title);
    const app::LogWriter reply(m_log, item.get());
    writeRaw(text);
    // The write may have just found the session over; no reply will come then.
    if (!isFinished())
        waitForReply(reply, timeoutMs);
    for (const Ref<app::LogItem>& child : item->getChildren())
        list->add(child);
    return list;
}

// Looks without reading, so the line stays for the caller. Ended output answers false at once. A
// negative limit such as kForever does not wait here: it answers after one look.
bool DebuggerImpl::waitForInput(int timeoutMs)
{
    const std::int64_t start = m_clock->nowMs();
    for (;;) {
        const int ready = m_reader->available();
        if (ready != 0)
            return ready > 0;
        const std::int64_t waited = m_clock->nowMs() - start;
        if (waited >= timeoutMs)
            return false;
        m_clock->waitForInput(*m_reader,
                              static_cast<int>(std::min<std::int64_t>(kReplyPollMs, timeoutMs - waited)));
    }
}

void DebuggerImpl::readerLoop()
{
    while (!m_reader->isEndOfStream()) {
        bool read = false;
        {
            // The lock is held for one line at a time and released before the wait, which gives a
            // command its chance to get in. handleLine runs under it, so a driver must not wait
            // there for another thread that is issuing a command.
            const SyncLock lock(m_lock);
            if (m_reader->available() > 0) {
                handleLine(m_log, m_reader->readLine());
                read = true;
            }
        }
        if (isFinished() || m_reader->isEndOfStream())
            break;
        if (!read)
            m_clock->waitForInput(*m_reader, kReaderPollMs);
    }
    setFinished();
}

void DebuggerImpl::setListener(IDebuggerListener* listener)
{
    const std::lock_guard lock(m_listenerLock);
    m_listener = listener;
}

// The lock is recursive, so a listener may remove itself from inside its own callback. Called from
// another thread, this returns after a running callback has ended.
void DebuggerImpl::removeListener()
{
    const std::lock_guard lock(m_listenerLock);
    m_listener = nullptr;
}

bool DebuggerImpl::acceptsCommands() const
{
    // The debugger's own thread may send commands before m_running is set, which the start-up
    // steps need; other threads must wait for notifyStarted or acceptCommandsNow.
    return !m_finished.load() && (m_running.load() || Thread::currentThread() == this);
}

void DebuggerImpl::notifyStarted()
{
    // Set before the listener is called, so commands it sends from debugStarted are accepted.
    m_running.store(true);
    const std::lock_guard lock(m_listenerLock);
    if (m_listener)
        m_listener->debugStarted();
}

void DebuggerImpl::notifyEnded()
{
    const std::lock_guard lock(m_listenerLock);
    // The flag is used up only when a listener is there to hear it. run calls this even if the
    // start-up failed, so debugEnded can come without a debugStarted.
    if (m_listener && !m_endReported.exchange(true))
        m_listener->debugEnded();
}

void DebuggerImpl::notifySuspended(Object* event)
{
    const std::lock_guard lock(m_listenerLock);
    if (m_listener)
        m_listener->debugSuspended(event);
}

void DebuggerImpl::stateChanged()
{
    if (m_onStateChange)
        m_onStateChange();
}

void DebuggerImpl::setConsoleFactory(ConsoleFactory factory)
{
    const std::lock_guard lock(s_consoleLock);
    s_consoleFactory = std::move(factory);
}

void DebuggerImpl::showConsole()
{
    ConsoleFactory factory;
    {
        // The factory is copied and then called without the lock, so making a window does not
        // block setConsoleFactory.
        const std::lock_guard lock(s_consoleLock);
        factory = s_consoleFactory;
    }
    if (!factory) {
        m_log.addText("Console not available");
        return;
    }
    // A null answer leaves the link to the earlier console as it was.
    if (const Ref<Object> console = factory(*this, m_console.get()))
        m_console = console.get();
}

} // namespace olv::build

// The header declares this instantiation extern, so other files rely on the one made here.
template class olv::ClassRecord<olv::build::DebuggerImpl>;
