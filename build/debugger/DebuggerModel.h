// The records of a debugging run (the stop event, frames, threads, variables) and the one
// process-wide ObjectDebugger that keeps the breakpoints of every file and the named lists of
// the debug window (its watch rows) from one run of the program to the next, and points to the
// debugger that is running.
#pragma once

#include "app/actions/ProjectLog.h"

#include "build/debugger/IDebugger.h"
#include "platform/runtime/Collections.h"

#include "platform/runtime/HashTable.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace olv::build {

class Breakpoint : public Extends<Breakpoint, DataObject> {
public:
    static constexpr const char* s_className = "Breakpoint";
    Breakpoint() = default;
    Breakpoint(int line, String object) : m_line(line), m_strObject(std::move(object)) {}
    static void declareFields(ObjectFields& fields);

    int m_line = 0;
    String m_strObject;
    bool m_enabled = true;
};

// The breakpoints of one source file.
class FileBreakpoints : public Extends<FileBreakpoints, DataObject> {
public:
    static constexpr const char* s_className = "FileBreakpoints";
    FileBreakpoints();
    explicit FileBreakpoints(String fileName);
    static void declareFields(ObjectFields& fields);

    // Appends a new enabled breakpoint.
    void addBreakpoint(int line, const String& object);
    std::vector<Ref<Breakpoint>> getBreakpoints() const;

    String m_strFileName;
    Ref<VectorObject> m_breakpoints;
};

class ObjectDebugger : public Extends<ObjectDebugger, DataObject> {
public:
    static constexpr const char* s_className = "ObjectDebugger";
    ObjectDebugger();
    static void declareFields(ObjectFields& fields);

    // The process-wide instance: the module registry's record, made and added when it has none.
    static ObjectDebugger* getGlobal();

    // The file's breakpoints, or none.
    Ref<FileBreakpoints> getFileBreakpoints(const String& fileName);
    // Adds a breakpoint at the line (true) or removes the one there (false). A file whose last
    // breakpoint goes keeps its entry, with an empty list.
    bool toggleBreakpoint(const String& fileName, const String& object, int line);
    // Whether the file has a breakpoint at the line.
    bool hasBreakpoint(const String& fileName, int line);
    // Every file's breakpoints, as (file name, breakpoint) in order, safe from any thread.
    std::vector<std::pair<String, Ref<Breakpoint>>> getAllBreakpoints();

    // The named lists: a non-empty one is stored under its key, an empty one or none removes it;
    // the table goes with its last entry.
    Ref<Object> getValue(const String& key);
    void setValue(const String& key, Ref<Object> value);
    void removeValue(const String& key);

    // The running debugger, held for the caller (none when none runs); the debugger sets itself
    // at its start and clears itself at its end, so that the model keeps it no longer.
    Ref<IDebugger> getDebugger();
    void setDebugger(IDebugger* debugger);
    // Clears the debugger only when it is still `debugger`.
    void clearDebugger(IDebugger* debugger);

    Ref<HashTableString> m_modules;
    Ref<VectorObject> m_files;
    Ref<HashTableString> m_filesIndex;

private:
    FileBreakpoints* findFile(const String& fileName);

    // The debug window edits breakpoints on the message loop while a debugger thread reads them.
    std::recursive_mutex m_lock;
    Ref<IDebugger> m_debugger;
};

// Where a debuggee stopped; an item of the debugger's log, under the stop's own item.
class SuspendedState : public Extends<SuspendedState, app::LogItem> {
public:
    static constexpr const char* s_className = "SuspendedState";
    static void declareFields(ObjectFields& fields);
    String toString() const override;

    String m_strThreadName;
    String m_strClassName;
    String m_strMethodName;
    int m_line = 0;
    int m_bci = 0;
};

// One frame of a call stack.
class CallStackItem : public Extends<CallStackItem, DataObject> {
public:
    static constexpr const char* s_className = "CallStackItem";
    static void declareFields(ObjectFields& fields);

    int m_index = 0;
    std::uint32_t m_address = 0;
    String m_strModuleName;
    String m_strClassName;
    String m_strMethodName;
    Ref<Object> m_params;
    String m_strPath;
    String m_strFileName;
    int m_line = 0;
};

class ThreadData : public Extends<ThreadData, DataObject> {
public:
    static constexpr const char* s_className = "ThreadData";
    static void declareFields(ObjectFields& fields);

    int m_id = 0;
    int m_priority = 0;
    int m_suspendCount = 0;
    String m_strFunctionName;
};

// A thread as jdb lists it.
class JavaThreadData : public Extends<JavaThreadData, ThreadData> {
public:
    static constexpr const char* s_className = "JavaThreadData";
    static void declareFields(ObjectFields& fields);

    String m_strGroup;
    String m_strName;
    String m_strClassName;
    String m_strState;
    String m_strSubState;
};

// A variable's name and the name of the object that holds it.
class VarName : public Extends<VarName, DataObject> {
public:
    static constexpr const char* s_className = "VarName";
    static void declareFields(ObjectFields& fields);

    // The names of the chain of holders, outermost first, then this one, joined with ".".
    String getFullName() const;
    // "package.Class.name", leaving out an empty package or class.
    String getQualifiedName() const;

    String m_strPackage;
    String m_strClass;
    String m_strName;
    Ref<VarName> m_parent;
};

class VarDataBase : public Extends<VarDataBase, DataObject> {
public:
    static constexpr const char* s_className = "VarDataBase";
    static void declareFields(ObjectFields& fields);

    Ref<VarName> m_varName;
    Ref<VectorObject> m_type;
};

// A variable that holds an object; its fields are fetched when it is expanded.
class VarDataObject : public Extends<VarDataObject, VarDataBase> {
public:
    static constexpr const char* s_className = "VarDataObject";
    VarDataObject();
    static void declareFields(ObjectFields& fields);

    String m_strTypePackage;
    String m_strTypeClassName;
    int m_id = 0;
    Ref<VectorObject> m_fields;
    // The fields were asked for once (not saved): an object without fields is not asked again.
    bool m_expanded = false;
};

class VarDataOther : public Extends<VarDataOther, VarDataBase> {
public:
    static constexpr const char* s_className = "VarDataOther";
    static void declareFields(ObjectFields& fields);

    String m_strValue;
};

// The model's classes with their field lists; a second call changes nothing.
void registerDebuggerModelClasses();

} // namespace olv::build

extern template class olv::ClassRecord<olv::build::Breakpoint>;
extern template class olv::ClassRecord<olv::build::FileBreakpoints>;
extern template class olv::ClassRecord<olv::build::ObjectDebugger>;
extern template class olv::ClassRecord<olv::build::SuspendedState>;
extern template class olv::ClassRecord<olv::build::CallStackItem>;
extern template class olv::ClassRecord<olv::build::ThreadData>;
extern template class olv::ClassRecord<olv::build::JavaThreadData>;
extern template class olv::ClassRecord<olv::build::VarName>;
extern template class olv::ClassRecord<olv::build::VarDataBase>;
extern template class olv::ClassRecord<olv::build::VarDataObject>;
extern template class olv::ClassRecord<olv::build::VarDataOther>;
