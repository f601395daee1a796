/*
 * Holds the process's code modules, its settings records and its exit handlers behind one mutex. A
 * record lookup goes to memory first and then, once per class, to the class's file; saveRecords
 * writes the held records back. Taking out the last module starts shutdown, which runs the
 * handlers, saves, and then drops the records, so handlers can still read and change settings. The
 * mutex has to be recursive because methods call each other while holding it, for example
 * loadRecord reaching getSettingsFolder through getRecordFile.
 */
#include "ModuleRegistry.h"

#include "FileBytes.h"
#include "FileSystem.h"
#include "ObjectFields.h"
#include "Throwable.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace olv {

namespace {

// Accepts null because getenv returns it for a variable that is not set.
bool isAbsolute(const char* path)
{
    return path && path[0] == '/';
}

// Only records with declared saved fields are kept between runs: a class that declares none
// is meant to be rebuilt from its defaults in every run.
bool hasSavedFields(const ClassHelper* cls)
{
    if (!cls->isPersistable())
        return false;
    // Each class's own list: the combined list is fixed on first use, which must not happen
    // before a class that attaches its fields late has done so.
    for (const ClassHelper* c = cls; c; c = c->getBaseClass()) {
        // One field that is not transient anywhere up the base chain is enough, so a class that
        // adds none itself can still qualify through its base.
        const ObjectFields& fields = c->getFields();
        for (int i = 0; i < fields.getFieldCount(); ++i)
            if (!fields.getField(i)->isTransient())
                return true;
    }
    return false;
}

// Class names become file names; anything outside a small safe set is replaced.
String fileNameOf(std::string_view className)
{
    String name;
    for (char c : className) {
        const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          c == '_' || c == '-' || c == '.';
        // Replacement goes byte by byte, so "A::B" becomes "A__B".
        name += safe ? c : '_';
    }
    // Keeps the name from being empty or from making a hidden file: ".x" becomes "_.x".
    if (name.isEmpty() || name.charAt(0) == '.')
        name = "_" + name;
    return name;
}

} // namespace

// Registering a module twice leaves one entry. Only the pointer is kept, so a module must be
// unregistered before it is destroyed.
void ModuleRegistry::registerModule(CodeModule& module)
{
    std::lock_guard lock(m_mutex);
    if (std::find(m_modules.begin(), m_modules.end(), &module) == m_modules.end())
        m_modules.push_back(&module);
}

void ModuleRegistry::unregisterModule(CodeModule& module)
{
    bool last = false;
    {
        std::lock_guard lock(m_mutex);
        const auto it = std::find(m_modules.begin(), m_modules.end(), &module);
        // An unknown module returns before the check for the last one, so unregistering twice does
        // not run shutdown again.
        if (it == m_modules.end())
            return;
        m_modules.erase(it);
        last = m_modules.empty();
    }
    // Called after the lock is released, because shutdown runs handlers that must not be held
    // under it.
    if (last)
        shutdown();
}

std::vector<CodeModule*> ModuleRegistry::getModules() const
{
    std::lock_guard lock(m_mutex);
    return m_modules;
}

CodeModule* ModuleRegistry::findResourceModule(int type, int id) const
{
    // Loops over a copy of the list, so the lock is not held during the resource search and a
    // change to the registry cannot upset the loop.
    for (CodeModule* module : getModules())
        if (module->findResource(type, id))
            return module;
    return nullptr;
}

Ref<Object> ModuleRegistry::findRecord(std::string_view className)
{
    std::lock_guard lock(m_mutex);
    // An exact class match must be tried before the looser one below. Otherwise a record of a
    // derived class that was added earlier would be returned in place of the class's own record.
    for (const Ref<Object>& record : m_records)
        if (record->getClass()->getClassName() == className)
            return record;
    for (const Ref<Object>& record : m_records)
        if (record->isKindOf(className))
            return record;
    return loadRecord(className);
}

// Runs with m_mutex held by findRecord, which protects m_tried and m_records here.
Ref<Object> ModuleRegistry::loadRecord(std::string_view className)
{
    const ClassHelper* cls = globalRuntime().findClass(className);
    // Until its class is registered a record cannot be read; it is looked for again later.
    if (!cls || !hasSavedFields(cls))
        return nullptr;
    const String name(className);
    if (std::find(m_tried.begin(), m_tried.end(), name) != m_tried.end())
        return nullptr;
    // Noted before the file is read, so a missing or unreadable file is not tried again on each
    // lookup. It also means that a lookup of the same class during loading gets null instead of
    // recursing.
    m_tried.push_back(name);
    const String file = getRecordFile(className);
    struct stat st {};
    // Only a file that does not exist is passed over silently. Other stat failures go on to
    // loadObject, whose error is then traced.
    if (::stat(file.c_str(), &st) != 0 && errno == ENOENT)
        return nullptr;
    try {
        Ref<Object> record = DataObject::loadObject(file, className);
        if (record)
            m_records.push_back(record);
        return record;
    } catch (const Throwable& e) {
        globalCodeModule().trace("settings: ignored " + file + ": " + e.getMessage() + "\n");
        return nullptr;
    }
}

void ModuleRegistry::addRecord(Ref<Object> record)
{
    if (!record)
        return;
    std::lock_guard lock(m_mutex);
    const ClassHelper* cls = record->getClass();
    // Compares the exact class, so a record of a base or derived class stays.
    std::erase_if(m_records, [cls](const Ref<Object>& r) { return r->getClass() == cls; });
    m_records.push_back(std::move(record));
    const String name = cls->getClassName();
    if (std::find(m_tried.begin(), m_tried.end(), name) == m_tried.end())
        m_tried.push_back(name);
}

std::vector<Ref<Object>> ModuleRegistry::getRecords() const
{
    std::lock_guard lock(m_mutex);
    return m_records;
}

void ModuleRegistry::saveRecords()
{
    std::lock_guard lock(m_mutex);
    String firstError;
    bool folderMade = false;
    for (const Ref<Object>& record : m_records) {
        // Records that are not DataObjects can be held and found but have no way to be saved, so
        // they are skipped.
        auto* data = dynamic_cast<DataObject*>(record.get());
        if (!data || !hasSavedFields(record->getClass()))
            continue;
        try {
            // The folder is made only once there is something to write. If making it fails, the
            // flag stays false and the next record tries again.
            if (!folderMade) {
                makePrivateFolders(getSettingsFolder());
                folderMade = true;
            }
            data->saveObject(getRecordFile(record->getClass()->getClassName()));
        } catch (const Throwable& e) {
            // Later failures are not reported, but the loop carries on so that one bad file does
            // not stop the others.
            if (firstError.isEmpty())
                firstError = e.getMessage();
        }
    }
    if (!firstError.isEmpty())
        throw IOException("settings not saved: " + firstError);
}

void ModuleRegistry::addAtExit(std::function<void()> handler)
{
    std::lock_guard lock(m_mutex);
    m_atExit.push_back(std::move(handler));
}

void ModuleRegistry::shutdown()
{
    std::vector<std::function<void()>> handlers;
    {
        std::lock_guard lock(m_mutex);
        // Taking the list out makes each handler run once and without the lock. A handler added
        // while these run waits for the next shutdown.
        handlers.swap(m_atExit);
    }
    for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) {
        try {
            (*it)();
        } catch (const Throwable& e) {
            globalCodeModule().trace("at-exit handler failed: " + e.toString() + "\n");
        }
    }
    std::vector<Ref<Object>> records;
    {
        // Saving and taking the records happen under one lock, so no other thread can add a record
        // in between and have it dropped unsaved. saveRecords locks the same mutex again.
        std::lock_guard lock(m_mutex);
        try {
            saveRecords();
        } catch (const Throwable& e) {
            globalCodeModule().trace(e.getMessage() + "\n");
        }
        records.swap(m_records);
        // Lets a lookup after shutdown read the files again.
        m_tried.clear();
    }
    // Records are let go outside the lock: their destructors may call back in.
    records.clear();
}

String ModuleRegistry::getSettingsFolder() const
{
    std::lock_guard lock(m_mutex);
    // A folder set by the program wins over the environment; setting an empty one returns to the
    // environment, which is read afresh on each call.
    if (!m_folder.isEmpty())
        return m_folder;
    if (const char* own = std::getenv("OLVANI_CONFIG_HOME"); own && *own)
        return String(own);
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); isAbsolute(xdg))
        return String(xdg) + "/olvani-vantrel";
    return globalFileSystem().getHomeFolder() + "/.config/olvani-vantrel";
}

void ModuleRegistry::setSettingsFolder(String folder)
{
    std::lock_guard lock(m_mutex);
    m_folder = std::move(folder);
    // Having looked in the old folder says nothing about the new one, so classes without a held
    // record may be read again.
    m_tried.clear();
}

String ModuleRegistry::getRecordFile(std::string_view className) const
{
    return getSettingsFolder() + "/" + fileNameOf(className) + ".settings";
}

ModuleRegistry& globalModuleRegistry()
{
    static ModuleRegistry registry;
    return registry;
}

std::intptr_t moduleLoadAddress(const void* code)
{
    Dl_info info{};
    if (!code || dladdr(code, &info) == 0)
        return 0;
    return reinterpret_cast<std::intptr_t>(info.dli_fbase);
}

} // namespace olv
