// CodeModule: one loaded program or library as the runtime knows it: its name, where its
// executable lies, its embedded resources and string table, and the user-facing services
// every part of the program reaches through it (message boxes, the wait cursor, trace
// output). The window library installs the hooks that show message boxes and the wait
// cursor; tests install their own to answer them.
#pragma once

#include "Streams.h"
#include "String.h"

#include <cstdint>
#include <functional>

namespace olv {

// Message-box styles and answers, with the values the callers pass and test.
inline constexpr int kMbOk = 0;
inline constexpr int kMbOkCancel = 1;
inline constexpr int kMbYesNoCancel = 3;
inline constexpr int kMbYesNo = 4;
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

// Resource types of the program's own resources.
inline constexpr int kResourceDialog = 5;
inline constexpr int kResourceString = 6;

class CodeModule {
public:
    // Shows `text` with the buttons of `type` and answers the button chosen.
    using MessageBoxHook = std::function<int(const String& caption, const String& text, int type)>;
    // Called with true when the wait cursor appears and false when it goes.
    using WaitCursorHook = std::function<void(bool waiting)>;
    using TraceHook = std::function<void(const String& text)>;
    // The bytes of a resource (type, id, language; language 0 matches any), or none.
    using ResourceProvider = std::function<SharedBytes(int type, int id, int language)>;

    explicit CodeModule(String name);
    CodeModule(const CodeModule&) = delete;
    CodeModule& operator=(const CodeModule&) = delete;

    // Ties the module to the running executable. `handle` names the module among others of
    // the process; 0 takes the load address of the program or shared object whose code calls
    // init (see moduleLoadAddress).
    void init(std::intptr_t handle = 0);
    // Leaves the module registry; when the last module leaves, the registry runs its at-exit
    // handlers and saves its settings records.
    void exit();

    const String& getName() const { return m_name; }
    // The executable's file name without its folder ("olvani").
    String getFilename() const;
    // The folder that holds the executable.
    String getFullPath() const;
    // The load address of the module's code, as init set it.
    std::intptr_t getId() const { return m_id; }

    void setResourceProvider(ResourceProvider provider);
    // The resource's bytes, or none when the module has no such resource.
    SharedBytes findResource(int type, int id, int language = 0) const;
    // Entry `id` of the module's string table (UTF-8), empty when there is none.
    String loadString(int id) const;

    // Shows a message box through the installed hook and answers its button. Without a hook
    // the text goes to standard error and the answer is the one that changes nothing:
    // OK for kMbOk, Cancel when there is a Cancel button, No for kMbYesNo.
    int messageBox(const String& text, int type = kMbOk) const;
    // Shows (true) or removes (false) the wait cursor; calls nest.
    void setWaitCursor(bool waiting);
    // Diagnostic output: to the trace hook, or standard error without one.
    void trace(const String& text) const;
    void trace(int value) const;

    static MessageBoxHook setMessageBoxHook(MessageBoxHook hook);
    static WaitCursorHook setWaitCursorHook(WaitCursorHook hook);
    static TraceHook setTraceHook(TraceHook hook);

private:
    String m_name;
    std::intptr_t m_id = 0;
    ResourceProvider m_resources;
};

// The program's own module, named "Olvani Vantrel". Never none.
CodeModule& globalCodeModule();

// Shows the wait cursor of the program's module for the lifetime of a scope.
class WaitCursor {
public:
    explicit WaitCursor(CodeModule& module = globalCodeModule()) : m_module(module)
    {
        m_module.setWaitCursor(true);
    }
    ~WaitCursor() { m_module.setWaitCursor(false); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    CodeModule& m_module;
};

} // namespace olv
