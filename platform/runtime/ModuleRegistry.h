// ModuleRegistry: the code modules of the process and the settings records they share.
//
// A settings record is one object per class (HarboSettings, SettingsJavaCompile, ...), found
// by its class and kept from one run to the next: each record whose class declares saved
// fields is written with the runtime's Archive to its own file in the settings folder,
// replaced atomically, and read back the first time its class is asked for. A file that
// cannot be read back is left aside with a line on the trace output, and the caller sees no
// record (and so makes one with its defaults).
//
// The settings folder is $OLVANI_CONFIG_HOME when set, else $XDG_CONFIG_HOME/olvani-vantrel,
// else ~/.config/olvani-vantrel.
#pragma once

#include "CodeModule.h"
#include "DataObject.h"

#include <functional>
#include <mutex>
#include <string_view>
#include <vector>

namespace olv {

class ModuleRegistry {
public:
    ModuleRegistry() = default;
    ModuleRegistry(const ModuleRegistry&) = delete;
    ModuleRegistry& operator=(const ModuleRegistry&) = delete;

    void registerModule(CodeModule& module);
    // Takes the module out; when it was the last, shutdown() runs.
    void unregisterModule(CodeModule& module);
    std::vector<CodeModule*> getModules() const;
    // The first registered module that has a resource of that type and id, or none.
    CodeModule* findResourceModule(int type, int id) const;

    // The record held for the class (read from its file on first use), or none.
    Ref<Object> findRecord(std::string_view className);
    template <class T> Ref<T> findRecord() { return ref_cast<T>(findRecord(T::s_className)); }
    // Holds the record as the one of its class, replacing any other of that class.
    void addRecord(Ref<Object> record);
    std::vector<Ref<Object>> getRecords() const;

    // Writes every record whose class declares saved fields. Throws IOException when a file
    // cannot be written (the other records are still written).
    void saveRecords();

    // A function run once by shutdown(), the last added first.
    void addAtExit(std::function<void()> handler);
    // Runs the at-exit handlers, saves the records (a failure is traced) and lets them go.
    void shutdown();

    String getSettingsFolder() const;
    // Puts the settings somewhere else (tests); records already held stay.
    void setSettingsFolder(String folder);
    // The file that keeps the record of a class.
    String getRecordFile(std::string_view className) const;

private:
    Ref<Object> loadRecord(std::string_view className);

    mutable std::recursive_mutex m_mutex;
    std::vector<CodeModule*> m_modules;
    std::vector<Ref<Object>> m_records;
    std::vector<String> m_tried; // classes whose file was already looked for
    std::vector<std::function<void()>> m_atExit;
    String m_folder;
};

ModuleRegistry& globalModuleRegistry();

// The address at which the program or shared object that holds `code` is loaded (the start of
// its first mapping), or 0 when no loaded object holds it.
std::intptr_t moduleLoadAddress(const void* code);

} // namespace olv
