/*
 * Drives a jdb process through its text streams. startProcess makes this debugger the current one
 * and launches jdb; body then waits for the first prompt, sends the stored breakpoints, sends
 * "run" and hands over to readerLoop. handleLine sorts jdb's lines, and a stop goes to handleStop,
 * which reads the lines that belong to it before it notifies the listener. Queries such as
 * getCallStack send a command and parse its reply with the JdbReplies functions, while the
 * stepping commands just write and return. The two sides meet in the suspended flag, which a stop
 * sets and resume clears, and in m_lock, under which commands are written.
 */
#include "build/debugger/JavaDebugger.h"

#include "build/debugger/JdbReplies.h"
#include "build/java/JavaLaunchers.h"

#include "workspace/FileType.h"

#include "platform/runtime/Path.h"
#include "platform/runtime/Values.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace olv::build {

namespace {

// body compares this with FileType::getKind, so that breakpoints stored for files of other kinds
// are not sent to jdb.
constexpr int kJavaSource = 5;
constexpr std::string_view kBreakpointHit = "Breakpoint hit:";
constexpr std::string_view kStepCompleted = "Step completed:";
constexpr std::string_view kAllSuspended = "All threads suspended.";
constexpr std::string_view kExceptionOccurred = "Exception occurred:";

// Guards s_current, whose Ref keeps the running debugger alive until leave drops it.
std::mutex s_currentLock;
Ref<JavaDebugger> s_current;

bool isJavaSourceName(const String& fileName)
{
    return Path::getExtension(fileName).toLowerCase() == "java";
}

// A line that reports a stop: its title for the log and the text from "thread=" on (empty
// when the line ends after its kind, as "Step completed: " before a breakpoint's line does).
struct JdbStop {
    String title;
    String where;
};

std::optional<JdbStop> readJdbStop(const String& line)
{
    const std::string_view text = line.view();
    // The extra 1 skips the blank after the colon; the min keeps the start inside a line that ends
    // right at the colon, which then gives an empty `where`.
    for (const std::string_view kind : {kBreakpointHit, kStepCompleted})
        if (text.substr(0, kind.size()) == kind)
            return JdbStop{String(kind),
                           line.substring(std::min(line.length(), static_cast<int>(kind.size()) + 1))};
    // "Exception occurred: java.lang.X (uncaught)"thread=main", Loop.main(), line=37 bci=127":
    // jdb waits at the throw.
    if (text.substr(0, kExceptionOccurred.size()) == kExceptionOccurred) {
        int at = line.indexOf("\"thread=");
        if (at < 0)
            at = line.indexOf("thread=");
        // The title ends before the thread part, here "Exception occurred: java.lang.X
        // (uncaught)". The opening quote stays in `where`, and parseStopLine removes it. A line
        // without a thread part is no stop.
        if (at > 0)
            return JdbStop{line.substring(0, at).trim(), line.substring(at)};
    }
    return std::nullopt;
}

} // namespace

JavaDebugger::JavaDebugger(workspace::DataFile* file) : m_file(file)
{
    m_name = "Sun Java Debugger";
    m_flags |= kThreadMenu | kModules | kConsole;
}

JavaDebugger::~JavaDebugger() = default;

Ref<JavaDebugger> JavaDebugger::getCurrent()
{
    const std::lock_guard lock(s_currentLock);
    return s_current;
}

// Gives up the current place, but only if this debugger still holds it, so that a late end cannot
// push out a debugger that started after it. The static lock is released before the model is
// called, so the two locks are not nested here.
void JavaDebugger::leave()
{
    {
        const std::lock_guard lock(s_currentLock);
        if (s_current.get() == this)
            s_current = nullptr;
    }
    ObjectDebugger::getGlobal()->clearDebugger(this);
}

String JavaDebugger::breakpointClass(const String& object)
{
    // A class name such as "p.Main" comes back unchanged, so a result can safely be passed in
    // again, as runToCursor does through setBreakpoint. "src/p/Main.java" has a separator and goes
    // on to the package lookup.
    if (Path::getFirstSeparatorIndex(object) < 0 && !isJavaSourceName(object))
        return object;
    const String name = Path::getName(object);
    const String package = readJavaPackage(object);
    return package.isEmpty() ? name : package + "." + name;
}

bool JavaDebugger::startProcess()
{
    {
        // The place is taken before jdb starts, so getCurrent already reports a debugger that is
        // still starting. Each failure below must therefore call leave before it returns false.
        const std::lock_guard lock(s_currentLock);
        s_current = Ref<JavaDebugger>(this);
    }
    ObjectDebugger::getGlobal()->setDebugger(this);
    if (!m_file) {
        leave();
        return false;
    }
    const JavaClassLocation where = locateJavaClass(m_file->getPath());
    m_mainClass = where.className;
    String reason;
    m_process = startJdb(m_mainClass, where.classRoot, &m_log, reason);
    if (!m_process) {
        m_log.addText(reason.isEmpty() ? String("jdb did not start") : reason);
        leave();
        return false;
    }
    setStreams(m_process->getInputStream(), m_process->getOutputStream());
    return true;
}

void JavaDebugger::body()
{
    // Runs leave on every way out of body, the early return and an exception included.
    struct Leave {
        JavaDebugger& self;
        ~Leave() { self.leave(); }
    } leaveAtEnd{*this};
    if (!waitForInit(m_startTimeout)) {
        if (!isFinished()) {
            // The seconds are rounded up: 1500 ms is reported as 2 s, not 1 s.
            m_log.addText("jdb did not start: no prompt within " +
                          String::valueOf((m_startTimeout + 999) / 1000) + " s");
            if (m_process)
                m_process->destroy();
        }
        setFinished();
        return;
    }
    // The breakpoints must reach jdb before "run", or the debuggee could pass their lines before
    // they are set.
    for (const auto& [fileName, breakpoint] : ObjectDebugger::getGlobal()->getAllBreakpoints()) {
        const workspace::FileType* type =
            workspace::FileType::forExtension(Path::getExtension(fileName).toLowerCase());
        if (type && type->getKind() == kJavaSource)
            setBreakpoint(breakpoint->m_strObject, breakpoint->m_line);
    }
    {
        const app::LogWriter run(m_log, make<app::LogItem>("run").get());
        sendCommand("run", m_mainClass);
        waitForReply(run, kReplyTimeoutMs);
    }
    notifyStarted();
    readerLoop();
}

void JavaDebugger::handleLine(const app::LogWriter& log, const String& line)
{
    // The order matters: a titled stop is tried first because handleStop also consumes the lines
    // after it. A bare "thread=..." line is merely logged as a state, and what nothing recognises
    // counts as output.
    if (const std::optional<JdbStop> stop = readJdbStop(line)) {
        handleStop(log, stop->title, stop->where);
        return;
    }
    if (line.view().substr(0, kAllSuspended.size()) == kAllSuspended) {
        m_suspended.store(true);
        return;
    }
    if (const Ref<SuspendedState> state = parseStopLine(line))
        log.add(state.get());
    else
        writeOutput(log, line);
}

void JavaDebugger::handleStop(const app::LogWriter& log, const String& kind, const String& rest)
{
    // exchange tells whether the flag was already set, so stateChanged is called just on the
    // change from running to suspended.
    if (!m_suspended.exchange(true))
        stateChanged();
    PromptLineReader& reader = getReader();
    String title = kind;
    String where = rest;
    std::optional<String> prompt;
    // A step that ends on a breakpoint's line says "Step completed: " alone, and the breakpoint's
    // stop on the next line: one stop, where the breakpoint says.
    if (rest.trim().isEmpty() && waitForInput(kStopTimeoutMs)) {
        // Three outcomes: a prompt means that no place follows, a second stop line joins both
        // titles into "Step completed: Breakpoint hit:" and supplies the place, and other text is
        // taken as the place itself.
        const String next = reader.readLine();
        const std::optional<JdbStop> nextStop = readJdbStop(next);
        if (reader.lastEnd() == PromptLineReader::End::Prompt) {
            prompt = next;
            where = String();
        } else if (nextStop) {
            title = kind + " " + nextStop->title;
            where = nextStop->where;
        } else {
            where = next;
        }
    }
    const Ref<app::LogItem> item = make<app::LogItem>(title);
    const app::LogWriter stop(log, item.get());
    const Ref<SuspendedState> state = parseStopLine(where);
    if (state)
        stop.add(state.get());
    else
        writeOutput(stop, where);
    // The source line jdb prints after the stop, and its prompt; a prompt in its place (jdb found
    // no source) ends the stop at once.
    if (prompt) {
        stop.addText(*prompt);
    } else if (waitForInput(kStopTimeoutMs)) {
        const String next = reader.readLine();
        if (reader.lastEnd() == PromptLineReader::End::Prompt) {
            stop.addText(next);
        } else {
            writeOutput(stop, next);
            waitForReply(stop, kStopTimeoutMs);
        }
    }
    // Sends a command of its own, so it comes after the reads above; otherwise the rest of this
    // stop could be taken for the reply to "clear".
    clearOneShot();
    // The first child is the SuspendedState when the place was parsed, since it was added before
    // the source line and the prompt.
    const std::vector<Ref<app::LogItem>> children = item->getChildren();
    notifySuspended(children.empty() ? item.get() : children.front().get());
}

void JavaDebugger::clearOneShot()
{
    if (!m_oneShot)
        return;
    const OneShot oneShot = *m_oneShot;
    // Forgotten before the check, so that a later stop does not handle the same one-shot again.
    m_oneShot.reset();
    // Stored breakpoints may name a source path while the one-shot holds a class name, so both are
    // compared in jdb's form. On a match jdb keeps its breakpoint.
    for (const auto& [fileName, breakpoint] : ObjectDebugger::getGlobal()->getAllBreakpoints())
        if (breakpoint->m_line == oneShot.line &&
            breakpointClass(breakpoint->m_strObject) == oneShot.className)
            return;
    clearBreakpoint(oneShot.className, oneShot.line);
}

Ref<ObjectGroup> JavaDebugger::getCallStack()
{
    // The temporary reply group lives until the end of this statement, long enough for replyLines
    // to take its text. The other parsed queries work the same way.
    return parseCallStack(replyLines(doCommand("getCallStack", "where\n").get()));
}

Ref<ObjectGroup> JavaDebugger::getLocals()
{
    return parseLocals(replyLines(doCommand("getLocals", "locals\n").get()));
}

Ref<ObjectGroup> JavaDebugger::getClasses()
{
    // Hands out the reply's items unparsed.
    return doCommand("getClasses", "classes\n");
}

Ref<ObjectGroup> JavaDebugger::getThreads()
{
    return parseThreads(replyLines(doCommand("getThreads", "threads\n").get()));
}

Ref<VarDataBase> JavaDebugger::dump(const String& expression)
{
    // One line to jdb: an expression with a line end in it would be a second command.
    if (expression.indexOfAny("\r\n") >= 0)
        return nullptr;
    return parseDump(replyLines(doCommand("dump", "dump " + expression + "\n").get()));
}

void JavaDebugger::expand(VarDataObject* object)
{
    if (!object || !object->m_varName)
        return;
    // A dump that gives no object leaves the record as it was.
    const Ref<VarDataObject> dumped = ref_cast<VarDataObject>(dump(object->m_varName->getFullName()));
    if (!dumped)
        return;
    const Ref<VarName> parent = object->m_varName->m_parent;
    // The new fields have the dumped name as their parent, so the object takes over that very
    // name. Its own parent is put back because parseDump knows none; without it, the full name of
    // field x in a.b would be "b.x" instead of "a.b.x".
    object->m_varName = dumped->m_varName;
    object->m_varName->m_parent = parent;
    object->m_fields = dumped->m_fields;
}

void JavaDebugger::moveStackFrame(int frames)
{
    if (!isSuspended() || frames == 0 || !acceptsCommands())
        return;
    // jdb answers with its prompt alone; it is read here, or the next command would take it for
    // the end of its own reply.
    const SyncLock lock(m_lock);
    const app::LogWriter move(m_log, make<app::LogItem>("move stack frame").get());
    // jdb takes a positive count, so -2 becomes "down 2".
    if (frames > 0)
        sendIntCommand("up", frames);
    else
        sendIntCommand("down", -frames);
    waitForReply(move, kBreakpointTimeoutMs);
}

void JavaDebugger::setBreakpoint(const String& object, int line)
{
    doCommand("set breakpoint", "stop at " + breakpointClass(object) + ":" + String::valueOf(line) + "\n",
              kBreakpointTimeoutMs);
}

void JavaDebugger::clearBreakpoint(const String& object, int line)
{
    // jdb clears a breakpoint by the class it was set in, as "stop at" names it.
    doCommand("clear breakpoint", "clear " + breakpointClass(object) + ":" + String::valueOf(line) + "\n",
              kBreakpointTimeoutMs);
}

void JavaDebugger::resume(const String& title, const String& text)
{
    if (!acceptsCommands())
        return;
    const SyncLock lock(m_lock);
    m_log.addText(title);
    // Cleared before the write: a stop that follows at once sets the flag again, and clearing it
    // afterwards would lose that stop.
    m_suspended.store(false);
    writeRaw(text);
}

void JavaDebugger::stepOver()
{
    resume("step", "next\n");
}

void JavaDebugger::stepOut()
{
    resume("step out", "step up\n");
}

void JavaDebugger::stepInto()
{
    resume("step into", "step\n");
}

void JavaDebugger::continueExecution()
{
    resume("continue", "cont\n");
}

void JavaDebugger::runToCursor(const String& location)
{
    // The last colon is the one before the line number; a path such as "C:\src\Main.java:12" has
    // an earlier one. A location without a usable line leaves 0, and the program just continues.
    const int colon = location.lastIndexOf(':');
    int line = 0;
    try {
        line = colon > 0 ? Integer::parseInt(location.substring(colon + 1)) : 0;
    } catch (const NumberFormatException&) {
    }
    if (line > 0 && acceptsCommands()) {
        const String className = breakpointClass(location.substring(0, colon));
        {
            // Recorded before the program continues, so that the next stop finds it. The lock is
            // released before setBreakpoint sends its command.
            const SyncLock lock(m_lock);
            m_oneShot = OneShot{className, line};
        }
        setBreakpoint(className, line);
    }
    continueExecution();
}

void JavaDebugger::breakExecution()
{
    if (!acceptsCommands())
        return;
    // The suspended flag is left alone here; handleLine sets it when jdb answers "All threads
    // suspended."
    const SyncLock lock(m_lock);
    m_log.addText("break");
    writeRaw("suspend\n");
}

void JavaDebugger::stopDebugging()
{
    const SyncLock lock(m_lock);
    if (!isFinished()) {
        // Sent without asking acceptsCommands, unlike the other commands, so a busy jdb is told to
        // quit as well.
        writeRaw("quit\n");
        // Its input ends with the session, so that a jdb that missed the quit leaves too.
        if (m_output)
            m_output->close();
    }
    setFinished();
}

void registerJavaDebuggerClasses()
{
    registerDebuggerModelClasses();
    registerClass<JavaDebugger>();
}

} // namespace olv::build

// The one instantiation that the header's extern template declaration refers to; without it the
// program would not link.
template class olv::ClassRecord<olv::build::JavaDebugger>;
