// A debugger of the tests' own for the debug window: its answers are set by the test, and it
// records what it is asked. Its operations run on the caller's thread.
#pragma once

#include "build/debugger/DebuggerModel.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace olv::build::testing {

// Answers the debug window from public fields that a test fills in, and logs most requests as text
// in `calls`, in the order they came. Simple state queries such as isSuspended and getActiveThread
// leave no entry, so they do not disturb a test that compares the log. Stepping and continuing
// clear `suspended`, and stopping sets `finished`; a test sets `suspended` back itself to play the
// next stop. No operation here notifies the listener, so events have to be sent by the test.
class FakeDebugger : public Extends<FakeDebugger, Object, IDebugger> {
public:
    static constexpr const char* s_className = "FakeDebugger";

    String getName() override { return "Fake"; }
    int getFlags() override { return flags; }
    void showConsole() override { calls.push_back("showConsole"); }
    // Kept as a plain pointer without ownership: the listener must outlive its registration or be
    // removed first.
    void setListener(IDebuggerListener* l) override { listener = l; }
    void removeListener() override { listener = nullptr; }
    bool isSuspended() override { return suspended; }
    bool isFinished() override { return finished; }
    Ref<ObjectGroup> getCallStack() override
    {
        calls.push_back("getCallStack");
        // A new group is built per call, but it holds the same frame objects as `stack`, so a
        // change to a frame is seen through both.
        auto out = make<ObjectGroup>();
        for (const Ref<CallStackItem>& f : stack)
            out->add(f);
        return out;
    }
    Ref<ObjectGroup> getLocals() override
    {
        calls.push_back("getLocals");
        auto out = make<ObjectGroup>();
        for (const Ref<VarDataBase>& v : locals)
            out->add(v);
        return out;
    }
    Ref<ObjectGroup> getClasses() override { return make<ObjectGroup>(); }
    // Null here, unlike the empty group of getClasses, so callers meet both forms of having
    // nothing to show.
    Ref<ObjectGroup> getRegisters() override { return nullptr; }
    Ref<VarDataBase> dump(const String& expression) override
    {
        calls.push_back("dump " + expression.str());
        // The lookup needs the exact text: a value stored for "x * 2" is not found for "x*2". An
        // unknown expression gives null, though the request is logged all the same.
        if (const auto it = values.find(expression.str()); it != values.end())
            return other(expression.str(), it->second);
        return nullptr;
    }
    void expand(VarDataObject* object) override
    {
        // The object needs a name and an existing m_fields list, as both are used unchecked. The
        // full name is logged, so a nested variable appears with its parents, as in "expand
        // p.next".
        calls.push_back("expand " + object->m_varName->getFullName().str());
        object->m_fields->add(other("field", "1"));
    }
    bool readMemory(std::uint32_t address, int size, std::uint8_t* buffer) override
    {
        calls.push_back("readMemory " + std::to_string(address));
        // Each byte is the low byte of its own address, so a test can work out the contents: four
        // bytes from 0x10FE read FE FF 00 01.
        for (int i = 0; i < size; ++i)
            buffer[i] = static_cast<std::uint8_t>(address + i);
        return true;
    }
    void moveStackFrame(int frames) override { calls.push_back("moveStackFrame " + std::to_string(frames)); }
    Ref<ObjectGroup> getThreads() override
    {
        auto out = make<ObjectGroup>();
        auto main = make<JavaThreadData>();
        main->m_id = 1;
        main->m_strName = "main";
        out->add(main);
        return out;
    }
    Ref<ThreadData> getActiveThread() override { return active; }
    // Only logged: `active` stays as the test set it, and the thread passed in is not recorded.
    void setActiveThread(ThreadData*) override { calls.push_back("setActiveThread"); }
    void suspendThread(ThreadData*) override { calls.push_back("suspendThread"); }
    void resumeThread(ThreadData*) override { calls.push_back("resumeThread"); }
    void terminateThread(ThreadData*) override {}
    void setBreakpoint(const String& object, int line) override
    {
        calls.push_back("setBreakpoint " + object.str() + ":" + std::to_string(line));
    }
    void clearBreakpoint(const String& object, int line) override
    {
        calls.push_back("clearBreakpoint " + object.str() + ":" + std::to_string(line));
    }
    void stepOver() override { resume("stepOver"); }
    void stepOut() override { resume("stepOut"); }
    void stepInto() override { resume("stepInto"); }
    void runToCursor(const String& location) override { resume("runToCursor " + location.str()); }
    void continueExecution() override { resume("continueExecution"); }
    // Leaves `suspended` as it is, so a test that wants the break to take effect must set it.
    void breakExecution() override { calls.push_back("breakExecution"); }
    void stopDebugging() override
    {
        calls.push_back("stopDebugging");
        finished = true;
    }

    static Ref<VarDataOther> other(const std::string& name, const std::string& value)
    {
        auto v = make<VarDataOther>();
        v->m_varName = make<VarName>();
        v->m_varName->m_strName = String(name);
        v->m_strValue = String(value);
        return v;
    }
    // The module name and address are not set here; a test that needs them assigns them to the
    // returned frame.
    static Ref<CallStackItem> frame(const char* cls, const char* method, const char* file, int line)
    {
        auto f = make<CallStackItem>();
        f->m_strClassName = cls;
        f->m_strMethodName = method;
        f->m_strFileName = file;
        f->m_line = line;
        return f;
    }
    // The calls made since the last look, which it clears.
    std::vector<std::string> takeCalls() { return std::exchange(calls, {}); }

    // 0x13 sets bits 0, 1 and 4. Tests overwrite the whole value to switch capabilities on or off.
    int flags = 0x13;
    bool suspended = true;
    bool finished = false;
    IDebuggerListener* listener = nullptr;
    std::vector<Ref<CallStackItem>> stack;
    std::vector<Ref<VarDataBase>> locals;
    std::map<std::string, std::string> values;
    Ref<ThreadData> active;
    std::vector<std::string> calls;

private:
    // Logs the call and marks the debuggee as running, the shared part of stepping, running to the
    // cursor and continuing.
    void resume(const std::string& call)
    {
        calls.push_back(call);
        suspended = false;
    }
};

} // namespace olv::build::testing
