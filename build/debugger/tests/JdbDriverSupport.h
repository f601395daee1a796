// Shared by the jdb driver's tests: a workspace with the Java settings pointed at a jdb (the fake
// one that replays a script, or the real one), the debugger started through the "debug" route,
// and a listener that the tests wait on.
#pragma once

#include "build/debugger/DebuggerModel.h"
#include "build/debugger/JavaDebugger.h"
#include "build/java/tests/JavaTestSupport.h"

#include "app/actions/ProjectLog.h"

#include "platform/runtime/CodeObject.h"
#include "platform/runtime/FileBytes.h"
#include "platform/runtime/Path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

namespace olv::build::testing {

// The tools notes' Hello, as the recorded transcripts debug it.
inline constexpr const char* kHello =
    "public class Hello {\n    static int square(int x) {\n        int r = x * x;\n"
    "        return r;\n    }\n    public static void main(String[] args) {\n"
    "        int a = 7;\n        String s = \"hi\";\n        int b = square(a);\n"
    "        System.out.println(\"result \" + b + \" \" + s);\n    }\n}\n";

// Counts the events of a session; the tests wait for them.
class Listener : public Extends<Listener, Object, IDebuggerListener> {
public:
    static constexpr const char* s_className = "TestDebuggerListener";
    void debugStarted() override { bump(started); }
    void debugEnded() override { bump(ended); }
    void debugSuspended(Object* event) override
    {
        {
            const std::lock_guard lock(m_lock);
            lastEvent = event ? event->toString().str() : std::string();
        }
        bump(suspended);
    }
    // Waits (up to a minute) until the counter reaches `count`.
    bool waitFor(const int& counter, int count)
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return counter >= count; });
    }
    std::string event()
    {
        const std::lock_guard lock(m_lock);
        return lastEvent;
    }

    int started = 0, ended = 0, suspended = 0;

private:
    void bump(int& counter)
    {
        {
            const std::lock_guard lock(m_lock);
            ++counter;
        }
        m_changed.notify_all();
    }
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::string lastEvent;
};

// Counts a log's changes, so that a test waits for the next one rather than for a time.
class LogChanges : public Extends<LogChanges, CodeObject, app::LogListener> {
public:
    static constexpr const char* s_className = "TestLogChanges";
    void itemChanged(app::LogItem*) override { bump(); }
    void itemAdded(app::LogItem*, app::LogItem*) override { bump(); }
    void itemRemoved(app::LogItem*) override { bump(); }
    // Waits (up to a minute) until `holds` answers true, checking it after every change. It is
    // checked without this lock held: the log tells its listeners under its own lock.
    template <typename Check>
    bool waitUntil(Check holds)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            int seen;
            {
                const std::lock_guard lock(m_lock);
                seen = m_changes;
            }
            if (holds())
                return true;
            std::unique_lock lock(m_lock);
            if (!m_changed.wait_until(lock, deadline, [&] { return m_changes != seen; }))
                return false;
        }
    }

private:
    void bump()
    {
        {
            const std::lock_guard lock(m_lock);
            ++m_changes;
        }
        m_changed.notify_all();
    }
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_changes = 0;
};

class JdbFixture : public JavaToolsFixture {
protected:
    JdbFixture()
    {
        registerJavaDebuggerClasses();
        ObjectDebugger* model = ObjectDebugger::getGlobal();
        model->m_files->clear();
        model->m_filesIndex = nullptr;
    }
    ~JdbFixture() override
    {
        if (debugger) {
            debugger->removeListener();
            debugger->stopDebugging();
            debugger->join(30000);
        }
        ::unsetenv("FAKE_JDB_SCRIPT");
    }

    // The settings name the fake jdb; it replays the script.
    void useFakeJdb(const std::string& script)
    {
        const String program(OLV_FAKE_JDB);
        compile->m_strRootDir = Path::getPath(program);
        compile->m_strDebugger = Path::getFileName(program);
        const String file = dir().write("script.jdb", String(script));
        ::setenv("FAKE_JDB_SCRIPT", file.c_str(), 1);
    }
    // A recorded transcript of tests/data, replayed by the fake jdb.
    static std::string transcript(const char* name)
    {
        const std::vector<std::uint8_t> bytes = readFileBytes(String(OLV_JDB_DATA "/") + name);
        return std::string(bytes.begin(), bytes.end());
    }
    // Starts a debugger on the file, as the "debug" action does, with the test's listener.
    bool startOn(workspace::DataFile* file)
    {
        debugger = make<JavaDebugger>(file);
        debugger->setListener(listener.get());
        return debugger->start(app::LogWriter(log.get()), [this] { ++refreshes; });
    }
    bool waitSuspended(int count) { return listener->waitFor(listener->suspended, count); }
    bool waitEnded() { return listener->waitFor(listener->ended, 1) && debugger->join(30000); }
    std::vector<std::string> lines() const { return logLines(*log); }
    // The program's own output reaches jdb on another stream than its stops: it may come after
    // the stop that follows it, so a test waits (up to a minute) for the line itself.
    bool waitForLine(const std::string& line) const
    {
        const auto found = [&] {
            const std::vector<std::string> now = lines();
            return std::find(now.begin(), now.end(), line) != now.end();
        };
        const Ref<LogChanges> changes = make<LogChanges>();
        log->addListener(changes.get());
        const bool seen = changes->waitUntil(found);
        log->removeListener(changes.get());
        return seen;
    }

    Ref<app::ProjectLog> log = make<app::ProjectLog>();
    Ref<Listener> listener = make<Listener>();
    Ref<JavaDebugger> debugger;
    std::atomic<int> refreshes{0};
};

} // namespace olv::build::testing
