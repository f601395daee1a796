/*
 * Keeps the debugger's data: breakpoints by file, named values, the debugger in use, and plain
 * records for stops, call stacks, threads and variables. ObjectDebugger is the centre; getGlobal
 * finds or creates the one shared instance, and its public methods take m_lock around their work.
 * Breakpoints live in m_files, with m_filesIndex as a lookup table built from it on demand, so
 * both must change together. Each record class describes its fields in declareFields, and
 * registerDebuggerModelClasses makes the classes known before the registry is searched.
 */
#include "build/debugger/DebuggerModel.h"

#include "platform/runtime/ModuleRegistry.h"
#include "platform/runtime/ObjectFields.h"

namespace olv::build {

namespace {

// Guards only the creation of the shared instance in getGlobal; its contents have their own
// m_lock.
std::mutex s_globalLock;

} // namespace

// The quoted names are plain text, independent of the C++ members: renaming a member leaves them
// as they are, and changing a text changes the name ObjectFields knows the field by.
void Breakpoint::declareFields(ObjectFields& fields)
{
    fields.addInteger("m_line", &Breakpoint::m_line);
    fields.addString("m_strObject", &Breakpoint::m_strObject);
    fields.addBoolean("m_enabled", &Breakpoint::m_enabled);
}

FileBreakpoints::FileBreakpoints() : m_breakpoints(make<VectorObject>()) {}

// Delegates to the default constructor, so a named record starts with an empty list too.
FileBreakpoints::FileBreakpoints(String fileName) : FileBreakpoints()
{
    m_strFileName = std::move(fileName);
}

void FileBreakpoints::declareFields(ObjectFields& fields)
{
    fields.addString("m_strFileName", &FileBreakpoints::m_strFileName);
    fields.addObject("m_breakpoints", "Object", &FileBreakpoints::m_breakpoints);
}

// Does not look for an earlier breakpoint on the line, so a second call adds a second record.
// toggleBreakpoint searches the list before it calls this.
void FileBreakpoints::addBreakpoint(int line, const String& object)
{
    if (!m_breakpoints)
        m_breakpoints = make<VectorObject>();
    m_breakpoints->add(make<Breakpoint>(line, object));
}

// The vector is new, but its entries are the same Breakpoint objects as in the list, so changing
// one changes the stored breakpoint. Items of another class are left out. No lock is taken here;
// the ObjectDebugger methods call it while holding theirs.
std::vector<Ref<Breakpoint>> FileBreakpoints::getBreakpoints() const
{
    std::vector<Ref<Breakpoint>> out;
    if (m_breakpoints)
        for (const Ref<Object>& item : *m_breakpoints)
            if (auto* breakpoint = dynamic_cast<Breakpoint*>(item.get()))
                out.emplace_back(breakpoint);
    return out;
}

// Only the file list is made at once. The index waits for the first findFile and the value table
// for the first setValue, so both may be null.
ObjectDebugger::ObjectDebugger() : m_files(make<VectorObject>()) {}

void ObjectDebugger::declareFields(ObjectFields& fields)
{
    fields.addObject("m_modules", "HashTableString", &ObjectDebugger::m_modules);
    fields.addObject("m_files", "Object", &ObjectDebugger::m_files);
    // Marked transient because it holds nothing of its own: findFile can rebuild it from m_files.
    fields.addObject("m_filesIndex", "HashTableString", &ObjectDebugger::m_filesIndex).setTransient();
}

// The static reference keeps the object alive, so the plain pointer returned stays valid while the
// program runs. The lock spans both the search and the creation; otherwise two threads could each
// add a record.
ObjectDebugger* ObjectDebugger::getGlobal()
{
    static Ref<ObjectDebugger> global;
    const std::lock_guard lock(s_globalLock);
    if (!global) {
        registerDebuggerModelClasses();
        ModuleRegistry& registry = globalModuleRegistry();
        global = registry.findRecord<ObjectDebugger>();
        if (!global) {
            global = make<ObjectDebugger>();
            registry.addRecord(global);
        }
    }
    return global.get();
}

// The caller must hold m_lock, since even a search may create the list or the index. Answers null
// for a file without a record. Once the index exists, m_files is not scanned again: a record added
// to the list alone would not be found.
FileBreakpoints* ObjectDebugger::findFile(const String& fileName)
{
    if (!m_files)
        m_files = make<VectorObject>();
    if (!m_filesIndex) {
        m_filesIndex = make<HashTableString>(61);
        for (const Ref<Object>& item : *m_files)
            if (auto* file = dynamic_cast<FileBreakpoints*>(item.get()))
                m_filesIndex->put(file->m_strFileName, item);
    }
    return dynamic_cast<FileBreakpoints*>(m_filesIndex->get(fileName));
}

// The lock covers the lookup only and is free again when the caller uses the record. The returned
// reference keeps the record alive; it is null for an unknown file.
Ref<FileBreakpoints> ObjectDebugger::getFileBreakpoints(const String& fileName)
{
    const std::lock_guard lock(m_lock);
    return Ref<FileBreakpoints>(findFile(fileName));
}

bool ObjectDebugger::toggleBreakpoint(const String& fileName, const String& object, int line)
{
    const std::lock_guard lock(m_lock);
    FileBreakpoints* file = findFile(fileName);
    if (file) {
        VectorObject& list = *file->m_breakpoints;
        for (int i = 0; i < list.size(); ++i)
            if (auto* breakpoint = dynamic_cast<Breakpoint*>(list.get(i));
                breakpoint && breakpoint->m_line == line) {
                // Returns right after the removal, so the loop does not go on with shifted
                // positions.
                list.remove(i);
                return false;
            }
    } else {
        auto entry = make<FileBreakpoints>(fileName);
        // findFile has just made sure that both the list and the index exist, so they are used
        // here without a check.
        m_files->add(entry);
        m_filesIndex->put(fileName, entry);
        // The plain pointer outlives `entry` because m_files now holds the record.
        file = entry.get();
    }
    file->addBreakpoint(line, object);
    return true;
}

// Compares lines only: a disabled breakpoint counts as well.
bool ObjectDebugger::hasBreakpoint(const String& fileName, int line)
{
    const std::lock_guard lock(m_lock);
    if (FileBreakpoints* file = findFile(fileName))
        for (const Ref<Breakpoint>& breakpoint : file->getBreakpoints())
            if (breakpoint->m_line == line)
                return true;
    return false;
}

// Pairs each breakpoint with its file name, which the breakpoint itself does not carry. The order
// is that of m_files and then of each file's list; disabled ones are included, and a file with an
// empty list adds nothing.
std::vector<std::pair<String, Ref<Breakpoint>>> ObjectDebugger::getAllBreakpoints()
{
    const std::lock_guard lock(m_lock);
    std::vector<std::pair<String, Ref<Breakpoint>>> out;
    if (m_files)
        for (const Ref<Object>& item : *m_files)
            if (auto* file = dynamic_cast<FileBreakpoints*>(item.get()))
                for (const Ref<Breakpoint>& breakpoint : file->getBreakpoints())
                    out.emplace_back(file->m_strFileName, breakpoint);
    return out;
}

Ref<Object> ObjectDebugger::getValue(const String& key)
{
    const std::lock_guard lock(m_lock);
    // The reference is taken while the lock is held, so a removeValue on another thread cannot
    // free the object before the caller holds it.
    return m_modules ? Ref<Object>(m_modules->get(key)) : nullptr;
}

// Null and an empty list mean the same as no value, so storing an empty VectorString under a key
// removes that key. Values of other classes are stored without looking into them.
void ObjectDebugger::setValue(const String& key, Ref<Object> value)
{
    const auto* strings = dynamic_cast<const VectorString*>(value.get());
    const auto* objects = dynamic_cast<const VectorObject*>(value.get());
    if (!value || (strings && strings->isEmpty()) || (objects && objects->isEmpty())) {
        // removeValue takes m_lock itself, so it is called before this method locks.
        removeValue(key);
        return;
    }
    const std::lock_guard lock(m_lock);
    if (!m_modules)
        m_modules = make<HashTableString>(61);
    m_modules->put(key, std::move(value));
}

void ObjectDebugger::removeValue(const String& key)
{
    const std::lock_guard lock(m_lock);
    if (!m_modules)
        return;
    m_modules->remove(key);
    // Dropping the empty table returns to the state before the first setValue; getValue and
    // setValue both allow for null.
    if (m_modules->size() == 0)
        m_modules = nullptr;
}

// Returns a counted reference, so the debugger stays alive for the caller even if clearDebugger
// runs meanwhile.
Ref<IDebugger> ObjectDebugger::getDebugger()
{
    const std::lock_guard lock(m_lock);
    return m_debugger;
}

// Only replaces the reference; a debugger that was set before is not stopped here.
void ObjectDebugger::setDebugger(IDebugger* debugger)
{
    const std::lock_guard lock(m_lock);
    m_debugger = debugger;
}

void ObjectDebugger::clearDebugger(IDebugger* debugger)
{
    const std::lock_guard lock(m_lock);
    // Clears only its own entry. If debugger A ends after B has been set, A's late call finds B
    // here and leaves it in place.
    if (m_debugger.get() == debugger)
        m_debugger = nullptr;
}

void SuspendedState::declareFields(ObjectFields& fields)
{
    fields.addString("m_strThreadName", &SuspendedState::m_strThreadName);
    fields.addString("m_strClassName", &SuspendedState::m_strClassName);
    fields.addString("m_strMethodName", &SuspendedState::m_strMethodName);
    fields.addInteger("m_line", &SuspendedState::m_line);
    fields.addInteger("m_bci", &SuspendedState::m_bci);
}

String SuspendedState::toString() const
{
    String method = m_strClassName.isEmpty() ? m_strMethodName : m_strClassName + "." + m_strMethodName;
    return "thread=" + m_strThreadName + ", " + method + "(), line=" + String::valueOf(m_line) +
           " bci=" + String::valueOf(m_bci);
}

void CallStackItem::declareFields(ObjectFields& fields)
{
    fields.addInteger("m_index", &CallStackItem::m_index);
    fields.addDword("m_address", &CallStackItem::m_address);
    fields.addString("m_strModuleName", &CallStackItem::m_strModuleName);
    fields.addString("m_strClassName", &CallStackItem::m_strClassName);
    fields.addString("m_strMethodName", &CallStackItem::m_strMethodName);
    fields.addObject("m_params", "Object", &CallStackItem::m_params);
    fields.addString("m_strPath", &CallStackItem::m_strPath);
    fields.addString("m_strFileName", &CallStackItem::m_strFileName);
    fields.addInteger("m_line", &CallStackItem::m_line);
}

void ThreadData::declareFields(ObjectFields& fields)
{
    fields.addInteger("m_id", &ThreadData::m_id);
    fields.addInteger("m_priority", &ThreadData::m_priority);
    fields.addInteger("m_suspendCount", &ThreadData::m_suspendCount);
    fields.addString("m_strFunctionName", &ThreadData::m_strFunctionName);
}

void JavaThreadData::declareFields(ObjectFields& fields)
{
    fields.addString("m_strGroup", &JavaThreadData::m_strGroup);
    fields.addString("m_strName", &JavaThreadData::m_strName);
    fields.addString("m_strClassName", &JavaThreadData::m_strClassName);
    fields.addString("m_strState", &JavaThreadData::m_strState);
    fields.addString("m_strSubState", &JavaThreadData::m_strSubState);
}

void VarName::declareFields(ObjectFields& fields)
{
    fields.addString("m_strPackage", &VarName::m_strPackage);
    fields.addString("m_strClass", &VarName::m_strClass);
    fields.addString("m_strName", &VarName::m_strName);
    // The link runs from a member up to the variable that contains it, the direction in which
    // getFullName walks.
    fields.addObject("m_parent", "VarName", &VarName::m_parent).setParent();
}

// Builds the name from the inside out by putting each parent in front: "c" with parent "b", whose
// parent is "a", becomes "b.c" and then "a.b.c". Package and class are not used.
String VarName::getFullName() const
{
    String out = m_strName;
    // A chain longer than any jdb reply can nest is a loop someone built: it stops there.
    int depth = 0;
    // The count bounds the walk, so a chain that loops back gives a long text instead of an
    // endless loop.
    for (const VarName* p = m_parent.get(); p && depth < 4096; p = p->m_parent.get(), ++depth)
        out = p->m_strName + "." + out;
    return out;
}

// Uses package, class and name and ignores the parents: "java.lang", "String" and "value" give
// "java.lang.String.value". An empty part is dropped together with its dot, so a bare name comes
// back unchanged.
String VarName::getQualifiedName() const
{
    String out;
    if (!m_strPackage.isEmpty())
        out = m_strPackage + ".";
    if (!m_strClass.isEmpty())
        out = out + m_strClass + ".";
    return out + m_strName;
}

void VarDataBase::declareFields(ObjectFields& fields)
{
    fields.addObject("m_varName", "VarName", &VarDataBase::m_varName);
    fields.addObject("m_type", "Object", &VarDataBase::m_type);
}

// Starts with an empty field list, so fields can be added to a new object at once.
VarDataObject::VarDataObject() : m_fields(make<VectorObject>()) {}

void VarDataObject::declareFields(ObjectFields& fields)
{
    fields.addString("m_strTypePackage", &VarDataObject::m_strTypePackage);
    fields.addString("m_strTypeClassName", &VarDataObject::m_strTypeClassName);
    fields.addInteger("m_id", &VarDataObject::m_id);
    fields.addObject("m_fields", "Object", &VarDataObject::m_fields);
}

void VarDataOther::declareFields(ObjectFields& fields)
{
    fields.addString("m_strValue", &VarDataOther::m_strValue);
}

// getGlobal calls this before it asks the registry for the stored record, so the classes that
// record refers to are known by then.
void registerDebuggerModelClasses()
{
    registerClass<Breakpoint>();
    registerClass<FileBreakpoints>();
    registerClass<ObjectDebugger>();
    registerClass<SuspendedState>();
    registerClass<CallStackItem>();
    registerClass<ThreadData>();
    registerClass<JavaThreadData>();
    registerClass<VarName>();
    registerClass<VarDataBase>();
    registerClass<VarDataObject>();
    registerClass<VarDataOther>();
}

} // namespace olv::build

// These lines create the ClassRecord code for the same eleven classes that
// registerDebuggerModelClasses names; keep the two lists alike when adding a record class.
template class olv::ClassRecord<olv::build::Breakpoint>;
template class olv::ClassRecord<olv::build::FileBreakpoints>;
template class olv::ClassRecord<olv::build::ObjectDebugger>;
template class olv::ClassRecord<olv::build::SuspendedState>;
template class olv::ClassRecord<olv::build::CallStackItem>;
template class olv::ClassRecord<olv::build::ThreadData>;
template class olv::ClassRecord<olv::build::JavaThreadData>;
template class olv::ClassRecord<olv::build::VarName>;
template class olv::ClassRecord<olv::build::VarDataBase>;
template class olv::ClassRecord<olv::build::VarDataObject>;
template class olv::ClassRecord<olv::build::VarDataOther>;
