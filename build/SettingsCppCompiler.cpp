/*
 * Builds, keeps and queries the process's toolchain settings. Two constant tables and
 * templateTarget supply the defaults; createDefaults turns them into three object lists, and the
 * current choices are plain indices into such lists. initGlobal takes the record from the module
 * registry or makes one and registers it there, and getGlobal runs it on demand. Two locks divide
 * the work: s_globalLock guards the pointer to the record, while the record's own recursive lock
 * guards its lists and indices, so that methods can call each other while holding it.
 */
#include "build/SettingsCppCompiler.h"

#include "platform/runtime/ModuleRegistry.h"
#include "platform/runtime/ObjectFields.h"

namespace olv::build {

namespace {

// The machine of this system's own compilers.
const char* hostMachine()
{
#if defined(__x86_64__)
    // The choice is made by the preprocessor, so it names the machine this program was compiled
    // for; nothing is probed at run time.
    return kMachineX64;
#elif defined(__i386__)
    return kMachineX86;
#elif defined(__aarch64__)
    return "arm64";
#else
    // On another architecture the presets that take the system's machine end up with an empty
    // m_strMachine.
    return "";
#endif
}

// One row of kPresets. The rows are filled by position, so the order of these members must match
// the order of the values in the table; two neighbouring strings exchanged here would still
// compile.
struct PresetRow {
    const char* name;
    int type;
    const char* cpp;
    const char* link;
    // May carry a switch along with the program, as "link.exe -lib" does, so it is the start of a
    // command line and not always a bare file name.
    const char* lib;
    const char* rc;
    const char* idl;
    // This and the three folder lists after it separate their entries with semicolons, and an
    // empty string means no folders.
    const char* path;
    const char* libraryPath;
    const char* includePath;
    const char* sourcePath;
    bool windows;
    const char* machine; // none: this system's
};

// Adjacent literals are joined into one string, so a path may break across source lines at any
// character; the space at a break, as in "Microsoft " before "Visual Studio", has to stay inside
// the quotes.
constexpr const char* kVs98Lib =
    "c:/Program Files/Microsoft Visual Studio/VC98/lib;c:/Program Files/Microsoft "
    "Visual Studio/VC98/mfc/lib;c:/Program Files/Microsoft Visual Studio/VC98/atl/lib";
constexpr const char* kVs98Include =
    "c:/Program Files/Microsoft Visual Studio/VC98/include;c:/Program Files/Microsoft "
    "Visual Studio/VC98/mfc/include;c:/Program Files/Microsoft Visual "
    "Studio/VC98/atl/include";
constexpr const char* kVs98Source = "c:/Program Files/Microsoft Visual Studio/VC98/mfc/src;c:/Program "
                                    "Files/Microsoft Visual Studio/VC98/atl/src";
constexpr const char* kToolkitSource = "c:/Program Files/Microsoft SDK/src/crt;c:/Program Files/Microsoft "
                                       "SDK/src/atl;c:/Program Files/Microsoft "
                                       "SDK/src/mfc";

// createDefaults copies the rows into m_compilers in this order, and the current compiler is
// stored as an index into that list. A row inserted before "MinGW Gcc" therefore also needs a new
// kMinGwPreset. An empty tool name means the preset has no such tool, as with the resource and IDL
// compilers of the native gcc and clang rows.
const PresetRow kPresets[] = {
    {"Microsoft Visual Studio 98", kToolchainMicrosoft, "cl.exe", "link.exe", "link.exe -lib", "rc.exe",
     "midl.exe",
     "c:/Program Files/Microsoft Visual Studio/VC98/bin;c:/Program Files/Microsoft Visual "
     "Studio/Common/MSDev98/bin",
     kVs98Lib, kVs98Include, kVs98Source, true, kMachineX86},
    {"Microsoft Visual C++ Toolkit 2003", kToolchainMicrosoft, "cl.exe", "link.exe", "link.exe -lib",
     "rc.exe", "midl.exe",
     "c:/Program Files/Microsoft Visual C++ Toolkit 2003/bin;c:/Program Files/Microsoft SDK/bin",
     "c:/Program Files/Microsoft Visual C++ Toolkit 2003/lib;c:/Program Files/Microsoft SDK/lib",
     "c:/Program Files/Microsoft Visual C++ Toolkit 2003/include;c:/Program Files/Microsoft SDK/include",
     kToolkitSource, true, kMachineX86},
    {"Microsoft Visual Studio .NET", kToolchainMicrosoft, "cl.exe", "link.exe", "link.exe -lib", "rc.exe",
     "midl.exe",
     "c:/Program Files/Microsoft Visual Studio .NET/Vc7/bin;c:/Program Files/Microsoft Visual Studio "
     ".NET/Common7/Tools/Bin",
     "c:/Program Files/Microsoft Visual Studio .NET/Vc7/lib;c:/Program Files/Microsoft Visual Studio "
     ".NET/Vc7/mfc/lib;c:/Program Files/Microsoft Visual Studio .NET/Vc7/atl/lib",
     "c:/Program Files/Microsoft Visual Studio .NET/Vc7/include;c:/Program Files/Microsoft Visual Studio "
     ".NET/Vc7/mfc/include;c:/Program Files/Microsoft Visual Studio .NET/Vc7/atl/include",
     "", true, kMachineX86},
    {"Mix : Visual C++ Toolkit 2003 with Visual Studio 98", kToolchainMicrosoft, "cl.exe", "link.exe",
     "link.exe -lib", "rc.exe", "midl.exe",
     "c:/Program Files/Microsoft Visual C++ Toolkit 2003/bin;c:/Program Files/Microsoft Visual "
     "Studio/Common/MSDev98/bin",
     kVs98Lib, kVs98Include, kVs98Source, true, kMachineX86},
    {"Mix : Intel 8.0 Compiler with Visual Studio 98", kToolchainMicrosoft, "icl.exe", "xilink.exe",
     "xilink.exe -lib", "rc.exe", "midl.exe",
     "c:/Program Files/Intel/CPP/Compiler80/Ia32/bin;c:/Program Files/Microsoft Visual "
     "Studio/VC98/bin;c:/Program "
     "Files/Microsoft Visual Studio/Common/MSDev98/bin",
     "c:/Program Files/Intel/CPP/Compiler80/Ia32/lib;c:/Program Files/Microsoft Visual "
     "Studio/VC98/lib;c:/Program "
     "Files/Microsoft Visual Studio/VC98/mfc/lib;c:/Program Files/Microsoft Visual Studio/VC98/atl/lib",
     "c:/Program Files/Intel/CPP/Compiler80/Ia32/include;c:/Program Files/Microsoft Visual "
     "Studio/VC98/include;c:/Program Files/Microsoft Visual Studio/VC98/mfc/include;c:/Program "
     "Files/Microsoft "
     "Visual Studio/VC98/atl/include",
     kVs98Source, true, kMachineX86},
    {"Mix : Intel 8.0 Compiler with Visual C++ Toolkit 2003", kToolchainMicrosoft, "icl.exe", "xilink.exe",
     "xilink.exe -lib", "rc.exe", "midl.exe",
     "c:/Program Files/Intel/CPP/Compiler80/Ia32/bin;c:/Program Files/Microsoft Visual C++ Toolkit 2003/bin",
     "c:/Program Files/Intel/CPP/Compiler80/Ia32/lib;c:/Program Files/Microsoft Visual C++ Toolkit "
     "2003/lib;c:/Program Files/Microsoft SDK/lib",
     "c:/Program Files/Intel/CPP/Compiler80/Ia32/include;c:/Program Files/Microsoft Visual C++ Toolkit "
     "2003/include;c:/Program Files/Microsoft SDK/include",
     kToolkitSource, true, kMachineX86},
    {"Mix : Intel 8.0 Compiler with Visual Studio .NET", kToolchainMicrosoft, "icl.exe", "xilink.exe",
     "xilink.exe -lib", "rc.exe", "midl.exe",
     "c:/Program Files/Intel/CPP/Compiler80/Ia32/bin;c:/Program Files/Microsoft Visual Studio "
     ".NET/Vc7/bin;c:/Program Files/Microsoft Visual Studio .NET/Common7/Tools/Bin",
     "c:/Program Files/Intel/CPP/Compiler80/Ia32/lib;c:/Program Files/Microsoft Visual Studio "
     ".NET/Vc7/lib;c:/Program Files/Microsoft Visual Studio .NET/Vc7/mfc/lib;c:/Program Files/Microsoft "
     "Visual "
     "Studio .NET/Vc7/atl/lib",
     "c:/Program Files/Intel/CPP/Compiler80/Ia32/include;c:/Program Files/Microsoft Visual Studio "
     ".NET/Vc7/include;c:/Program Files/Microsoft Visual Studio .NET/Vc7/mfc/include;c:/Program "
     "Files/Microsoft "
     "Visual Studio .NET/Vc7/atl/include",
     "", true, kMachineX86},
    // The MinGW tools of this system: the cross compilers' names, linking through the C++ driver
    // (which adds crt2.o, libgcc and libstdc++ itself), no folders of their own.
    {"MinGW Gcc", kToolchainGnu, "i686-w64-mingw32-gcc", "i686-w64-mingw32-g++", "i686-w64-mingw32-ar",
     "i686-w64-mingw32-windres", "", "", "", "", "", true, kMachineX86},
    {"MinGW-w64 x86_64", kToolchainGnu, "x86_64-w64-mingw32-gcc", "x86_64-w64-mingw32-g++",
     "x86_64-w64-mingw32-ar", "x86_64-w64-mingw32-windres", "", "", "", "", "", true, kMachineX64},
    {"GNU gcc (this system)", kToolchainGnu, "gcc", "g++", "ar", "", "", "", "", "", "", false, nullptr},
    {"LLVM clang (this system)", kToolchainGnu, "clang", "clang++", "llvm-ar", "", "", "", "", "", "", false,
     nullptr},
};
// The zero-based position of "MinGW Gcc" in kPresets: seven Microsoft-style rows, 0 to 6, come
// before it.
constexpr int kMinGwPreset = 7;

// One default configuration. Its folder becomes the binary, the library and the intermediate
// folder alike.
struct ConfigurationRow {
    const char* name;
    int type;
    const char* folder;
};

// Names matter here beyond display: templateTarget looks for "Debug" in them to choose the
// switches. Positions matter too, since createDefaults addresses the rows as 0 to 3 and
// kGnuDebugConfiguration points at one of them.
const ConfigurationRow kConfigurations[] = {
    {"Win32 Debug", kToolchainMicrosoft, "Debug"},
    {"Win32 Release", kToolchainMicrosoft, "Release"},
    {"GNU Win32 Debug", kToolchainGnu, "Debug/Gnu"},
    {"GNU Win32 Release", kToolchainGnu, "Release/Gnu"},
};
// The position of "GNU Win32 Debug" in kConfigurations. It must name a row of the GNU kind,
// because createDefaults makes it current together with the GNU preset at kMinGwPreset.
constexpr int kGnuDebugConfiguration = 2;

// What a project template produces. It decides the linker line's header, LIB32 for a library and
// LINK32 otherwise, and whether a resource compiler line is attached.
enum class Template { Exe, Dll, Lib };

// One switch as name and value, without the leading dash or slash of its tool. An empty value
// stands for a plain flag; an empty name puts the whole text in the value, as for "-lgcc".
struct Switch {
    const char* name;
    const char* value;
};

// Makes one tool's line: the header first, then the switches in the order given. Params is the
// class of the line and Param that of its entries, so a compiler line gets CppParam entries and a
// linker line LinkParam ones.
template <class Params, class Param>
Ref<Params> toolLine(const char* tool, std::initializer_list<Switch> switches)
{
    auto line = make<Params>();
    line->setHeader(tool, 1, false);
    for (const Switch& s : switches)
        line->add(make<Param>(s.name, s.value).get());
    return line;
}

// A template's target for a configuration, with the configuration's default switches.
Ref<BuildTarget> templateTarget(Template kind, const ConfigurationRow& config)
{
    auto target = make<BuildTarget>();
    target->setName(config.name);
    // Debug or release is read from the name alone. "GNU Win32 Debug" gets g and _DEBUG, while a
    // name without that word gets the release switches, whatever its folder says.
    const bool debug = String(config.name).indexOf("Debug") >= 0;
    Ref<BuildParams> cpp;
    Ref<BuildParams> rc;
    Ref<BuildParams> link;
    // The two kinds need separate switch sets because their tools spell the same wish differently:
    // debug information is Zi for the Microsoft compiler and g for GNU. As an example, a DLL for
    // "Win32 Debug" gets nologo, W3, D WIN32, c, Zi, MDd, Gm, Od and D _DEBUG for the compiler,
    // and nologo, subsystem windows, dll and debug for the linker.
    if (config.type == kToolchainMicrosoft) {
        cpp = toolLine<BuildCppParams, CppParam>("CPP",
                                                 {{"nologo", ""}, {"W3", ""}, {"D", "WIN32"}, {"c", ""}});
        if (debug)
            for (const Switch& s : {Switch{"Zi", ""}, {"MDd", ""}, {"Gm", ""}, {"Od", ""}, {"D", "_DEBUG"}})
                cpp->add(make<CppParam>(s.name, s.value).get());
        else
            for (const Switch& s : {Switch{"MD", ""}, {"O2", ""}, {"D", "NDEBUG"}})
                cpp->add(make<CppParam>(s.name, s.value).get());
        rc = toolLine<BuildParams, BuildParam>("RSC", {{"l", "0x409"}, {"d", debug ? "_DEBUG" : "NDEBUG"}});
        // The librarian takes none of the linker's switches, so a library's line holds nologo at
        // most, and neither dll nor debug is added to it.
        if (kind == Template::Lib) {
            link = toolLine<BuildLinkParams, LinkParam>("LIB32", {{"nologo", ""}});
        } else {
            link = toolLine<BuildLinkParams, LinkParam>("LINK32", {{"nologo", ""}, {"subsystem", "windows"}});
            if (kind == Template::Dll)
                link->addParam("dll", "");
            if (debug)
                link->add(make<LinkParam>("debug").get());
        }
    } else {
        cpp = toolLine<BuildCppParams, CppParam>("CPP", {{"D", "WIN32"}});
        if (debug)
            for (const Switch& s : {Switch{"g", ""}, {"D", "_DEBUG"}})
                cpp->add(make<CppParam>(s.name, s.value).get());
        else
            for (const Switch& s : {Switch{"O2", ""}, {"D", "NDEBUG"}})
                cpp->add(make<CppParam>(s.name, s.value).get());
        rc = toolLine<BuildParams, BuildParam>("RSC",
                                               {{"-language", "0x409"}, {"d", debug ? "_DEBUG" : "NDEBUG"}});
        if (kind == Template::Lib) {
            link = toolLine<BuildLinkParams, LinkParam>("LIB32", {});
        } else {
            link = toolLine<BuildLinkParams, LinkParam>(
                "LINK32",
                {{"-subsystem", "windows"}, {"", "/mingw/lib/crt2.o"}, {"", "-lmingw32"}, {"", "-lgcc"}});
            if (kind == Template::Dll)
                link->addParam("dll", "");
        }
    }
    target->addProperty(cpp.get());
    // The resource line is built for each kind of template but attached just to programs and DLLs;
    // for a library it is dropped when rc goes out of scope.
    if (kind != Template::Lib)
        target->addProperty(rc.get());
    target->addProperty(link.get());
    return target;
}

// Bounds-checked access shared by the getters. A missing group, a negative index or one past the
// end gives null, which is how a stored index that no longer fits its list becomes "none" for
// callers. The result is a bare pointer that holds no reference, so it stays usable only while
// something else, normally the list, keeps the object.
template <class T>
T* elementAt(const ObjectGroup* group, int index)
{
    if (!group || index < 0 || index >= group->size())
        return nullptr;
    return asKindOf<T>(group->get(index));
}

// Guards s_global alone, not the contents of the record. It is not recursive: code that holds it
// must not call getGlobal or initGlobal.
std::mutex s_globalLock;
// A reference of its own beside the registry's, so dropping it in releaseGlobal does not by itself
// remove the record from the registry.
Ref<SettingsCppCompiler> s_global;

} // namespace

// --- CppCompilerObject, CppTarget ---------------------------------------------------------

Ref<CppCompilerObject> CppCompilerObject::copy() const
{
    // Copies field by field, so a field added to the class must be added here and in declareFields
    // too; one forgotten here would silently have its default value in the snapshot a build works
    // with.
    auto c = make<CppCompilerObject>();
    c->m_strName = m_strName;
    c->m_nCompilerType = m_nCompilerType;
    c->m_strCppTool = m_strCppTool;
    c->m_strLinkTool = m_strLinkTool;
    c->m_strLibTool = m_strLibTool;
    c->m_strRcTool = m_strRcTool;
    c->m_strIdlTool = m_strIdlTool;
    c->m_strPath = m_strPath;
    c->m_strLibraryPath = m_strLibraryPath;
    c->m_strIncludePath = m_strIncludePath;
    c->m_strSourcePath = m_strSourcePath;
    c->m_bWindowsTarget = m_bWindowsTarget;
    c->m_strMachine = m_strMachine;
    return c;
}

void CppCompilerObject::declareFields(ObjectFields& fields)
{
    // Pairs each field with the name it is declared under. The set is the same as in copy(), and
    // the two have to grow together.
    fields.addString("m_strName", &CppCompilerObject::m_strName);
    fields.addInteger("m_nCompilerType", &CppCompilerObject::m_nCompilerType);
    fields.addString("m_strCppTool", &CppCompilerObject::m_strCppTool);
    fields.addString("m_strLinkTool", &CppCompilerObject::m_strLinkTool);
    fields.addString("m_strLibTool", &CppCompilerObject::m_strLibTool);
    fields.addString("m_strRcTool", &CppCompilerObject::m_strRcTool);
    fields.addString("m_strIdlTool", &CppCompilerObject::m_strIdlTool);
    fields.addString("m_strPath", &CppCompilerObject::m_strPath);
    fields.addString("m_strLibraryPath", &CppCompilerObject::m_strLibraryPath);
    fields.addString("m_strIncludePath", &CppCompilerObject::m_strIncludePath);
    fields.addString("m_strSourcePath", &CppCompilerObject::m_strSourcePath);
    fields.addBoolean("m_bWindowsTarget", &CppCompilerObject::m_bWindowsTarget);
    fields.addString("m_strMachine", &CppCompilerObject::m_strMachine);
}

Ref<CppTarget> CppTarget::copy() const
{
    // Covers the same six fields as declareFields below; a new field belongs in both.
    auto c = make<CppTarget>();
    c->m_strName = m_strName;
    c->m_nCompilerType = m_nCompilerType;
    c->m_strOutputBinDir = m_strOutputBinDir;
    c->m_strOutputLibDir = m_strOutputLibDir;
    c->m_strIntermediateDir = m_strIntermediateDir;
    c->m_strIncludePath = m_strIncludePath;
    return c;
}

void CppTarget::declareFields(ObjectFields& fields)
{
    fields.addString("m_strName", &CppTarget::m_strName);
    fields.addInteger("m_nCompilerType", &CppTarget::m_nCompilerType);
    fields.addString("m_strOutputBinDir", &CppTarget::m_strOutputBinDir);
    fields.addString("m_strOutputLibDir", &CppTarget::m_strOutputLibDir);
    fields.addString("m_strIntermediateDir", &CppTarget::m_strIntermediateDir);
    fields.addString("m_strIncludePath", &CppTarget::m_strIncludePath);
}

// --- SettingsCppCompiler ------------------------------------------------------------------

SettingsCppCompiler::SettingsCppCompiler()
    : m_projectTemplates(make<ObjectGroup>()), m_cppTargets(make<ObjectGroup>()),
      m_compilers(make<ObjectGroup>())
{}

// initGlobal must run before the lock is taken here, because it locks the same non-recursive mutex
// itself. When the record exists already, that call returns at once.
SettingsCppCompiler* SettingsCppCompiler::getGlobal()
{
    initGlobal();
    const std::lock_guard guard(s_globalLock);
    return s_global.get();
}

void SettingsCppCompiler::initGlobal()
{
    // Held until the record is complete, so two threads asking first cannot both create and
    // register one; the second waits and then finds s_global set.
    const std::lock_guard guard(s_globalLock);
    if (s_global)
        return;
    // Comes before the registry is asked, so that the classes of the record and of the objects in
    // its lists are known by then.
    registerToolchainClasses();
    ModuleRegistry& registry = globalModuleRegistry();
    // A record found is kept as it is apart from missing lists. Those become empty rather than
    // filled with defaults, and the current indices are not adjusted, so an index may point at
    // nothing and the getters then return null.
    if (Ref<SettingsCppCompiler> found = registry.findRecord<SettingsCppCompiler>()) {
        // A record read back may lack the lists a damaged file lost.
        for (Ref<ObjectGroup>* list : {&found->m_projectTemplates, &found->m_cppTargets, &found->m_compilers})
            if (!*list)
                *list = make<ObjectGroup>();
        s_global = found;
        return;
    }
    auto made = make<SettingsCppCompiler>();
    made->createDefaults();
    // Registered after the defaults are in place, so the registry is never handed a half-filled
    // record.
    registry.addRecord(made);
    s_global = made;
}

// A later getGlobal starts over: it registers the classes again and asks the registry for the
// record before making a new one.
void SettingsCppCompiler::releaseGlobal()
{
    const std::lock_guard guard(s_globalLock);
    s_global.reset();
}

// Starts new lists instead of emptying the old ones, so bare pointers obtained earlier from the
// getters no longer belong to the settings and may be dead. The record's own m_strPath,
// m_strLibraryPath and m_strIncludePath are left as they were.
void SettingsCppCompiler::createDefaults()
{
    const std::lock_guard guard(m_lock);
    m_projectTemplates = make<ObjectGroup>();
    m_cppTargets = make<ObjectGroup>();
    m_compilers = make<ObjectGroup>();
    for (const PresetRow& row : kPresets) {
        auto preset = make<CppCompilerObject>();
        preset->m_strName = row.name;
        preset->m_nCompilerType = row.type;
        preset->m_strCppTool = row.cpp;
        preset->m_strLinkTool = row.link;
        preset->m_strLibTool = row.lib;
        preset->m_strRcTool = row.rc;
        preset->m_strIdlTool = row.idl;
        preset->m_strPath = row.path;
        preset->m_strLibraryPath = row.libraryPath;
        preset->m_strIncludePath = row.includePath;
        preset->m_strSourcePath = row.sourcePath;
        preset->m_bWindowsTarget = row.windows;
        // A null machine in the table marks a native preset, whose machine depends on the build of
        // this program and cannot be a constant of the table.
        preset->m_strMachine = row.machine ? row.machine : hostMachine();
        m_compilers->add(preset);
    }
    for (const ConfigurationRow& row : kConfigurations) {
        auto config = make<CppTarget>();
        config->m_strName = row.name;
        config->m_nCompilerType = row.type;
        config->m_strOutputBinDir = config->m_strOutputLibDir = config->m_strIntermediateDir = row.folder;
        m_cppTargets->add(config);
    }
    const std::pair<const char*, Template> templates[] = {
        {"Win32 EXE", Template::Exe}, {"Win32 DLL", Template::Dll}, {"Win32 LIB", Template::Lib}};
    for (const auto& [name, kind] : templates) {
        auto project = make<BuildProject>();
        project->setName(name);
        // Each template gets one target per configuration, in table order, so a target's position
        // in a template equals its configuration's index. A fifth row in kConfigurations would
        // also need its index in this list.
        for (const int config : {0, 1, 2, 3})
            project->addTarget(templateTarget(kind, kConfigurations[config]).get());
        m_projectTemplates->add(project);
    }
    // The three choices have to agree: preset 7 and configuration 2 are both of the GNU kind, the
    // same match selectCompiler maintains later.
    m_nCurrentProject = 0;
    m_nCurrentCompiler = kMinGwPreset;
    m_nCurrentTarget = kGnuDebugConfiguration;
}

// The lock covers the lookup, not the use of the result. A caller that reads or edits the preset
// while other threads are active should hold lock() around both.
CppCompilerObject* SettingsCppCompiler::getCompilerAt(int index) const
{
    const std::lock_guard guard(m_lock);
    return elementAt<CppCompilerObject>(m_compilers.get(), index);
}

CppTarget* SettingsCppCompiler::getTargetAt(int index) const
{
    const std::lock_guard guard(m_lock);
    return elementAt<CppTarget>(m_cppTargets.get(), index);
}

BuildProject* SettingsCppCompiler::getProjectTemplateAt(int index) const
{
    const std::lock_guard guard(m_lock);
    return elementAt<BuildProject>(m_projectTemplates.get(), index);
}

// Locks here and again inside getCompilerAt, which works because the mutex is recursive; a plain
// mutex would block the thread on itself.
CppCompilerObject* SettingsCppCompiler::getCurrentCompiler() const
{
    const std::lock_guard guard(m_lock);
    return getCompilerAt(m_nCurrentCompiler);
}

// Index lookup and copying happen under one hold of the lock, so the copy cannot mix values from
// before and after an edit made under it. The result is independent of later edits, and null when
// no preset is current.
Ref<CppCompilerObject> SettingsCppCompiler::snapshotCurrentCompiler() const
{
    const std::lock_guard guard(m_lock);
    const CppCompilerObject* current = getCurrentCompiler();
    return current ? current->copy() : nullptr;
}

// Returns an empty string when the index fits no configuration, for example the -1 that
// selectCompiler stores when no configuration has the preset's kind.
String SettingsCppCompiler::getCurrentTargetName() const
{
    const std::lock_guard guard(m_lock);
    const CppTarget* target = getTargetAt(m_nCurrentTarget);
    return target ? target->m_strName : String();
}

// The first match in list order wins: with the defaults, kind 0 gives 0 and kind 1 gives 7. The
// lock is held over the whole loop because getCompilerCount does not lock by itself, and the list
// must not change between the count and the access.
int SettingsCppCompiler::findCompilerOfType(int type) const
{
    const std::lock_guard guard(m_lock);
    for (int i = 0; i < getCompilerCount(); ++i)
        if (const CppCompilerObject* preset = getCompilerAt(i); preset && preset->m_nCompilerType == type)
            return i;
    return -1;
}

// With the defaults kind 0 gives 0, "Win32 Debug", and kind 1 gives 2, "GNU Win32 Debug". A result
// of -1 means none and is a valid argument for getTargetAt, which answers it with null.
int SettingsCppCompiler::findTargetOfType(int type) const
{
    const std::lock_guard guard(m_lock);
    for (int i = 0; i < getTargetCount(); ++i)
        if (const CppTarget* target = getTargetAt(i); target && target->m_nCompilerType == type)
            return i;
    return -1;
}

CppTarget* SettingsCppCompiler::findTarget(const String& name) const
{
    const std::lock_guard guard(m_lock);
    for (int i = 0; i < getTargetCount(); ++i)
        if (CppTarget* target = getTargetAt(i); target && target->m_strName == name)
            return target;
    return nullptr;
}

// The preset must be an object of the list itself; a copy from snapshotCurrentCompiler is not in
// it. A null or unlisted preset changes nothing.
void SettingsCppCompiler::selectCompiler(CppCompilerObject* preset)
{
    const std::lock_guard guard(m_lock);
    const int index = m_compilers ? m_compilers->indexOf(preset) : -1;
    if (!preset || index < 0)
        return;
    m_nCurrentCompiler = index;
    const CppTarget* current = getTargetAt(m_nCurrentTarget);
    // A configuration of the right kind is kept, so going from "MinGW Gcc" to "GNU gcc (this
    // system)" leaves the choice alone. Otherwise the first of the new kind is taken: from "GNU
    // Win32 Release" (3) to a Microsoft preset gives 0, "Win32 Debug", so release is not carried
    // over.
    if (!current || current->m_nCompilerType != preset->m_nCompilerType)
        m_nCurrentTarget = findTargetOfType(preset->m_nCompilerType);
}

// Gives a target its name, its toolchain kind and three tool lines that have headers but no
// switches, unlike templateTarget, which fills in defaults. A null target or an index outside the
// list leaves the target untouched.
void SettingsCppCompiler::initBuildTarget(BuildTarget* target, int index) const
{
    const std::lock_guard guard(m_lock);
    const CppTarget* config = getTargetAt(index);
    if (!target || !config)
        return;
    target->setName(config->m_strName);
    // The kind is stored as text, so configuration 2 of the defaults writes "1" for GNU.
    target->addProperty(
        make<BuildProperty>("CompilerType", String::valueOf(config->m_nCompilerType), 0, false).get());
    auto cpp = make<BuildCppParams>();
    cpp->setHeader("CPP", 1, false);
    target->addProperty(cpp.get());
    auto rc = make<BuildParams>();
    rc->setHeader("RSC", 1, false);
    target->addProperty(rc.get());
    auto link = make<BuildLinkParams>();
    link->setHeader("LINK32", 1, false);
    target->addProperty(link.get());
}

// Declares the lists and the indices into them together, since an index means something only with
// the list it was stored with. The lock is not declared: it belongs to the running process.
void SettingsCppCompiler::declareFields(ObjectFields& fields)
{
    fields.addString("m_strPath", &SettingsCppCompiler::m_strPath);
    fields.addString("m_strLibraryPath", &SettingsCppCompiler::m_strLibraryPath);
    fields.addString("m_strIncludePath", &SettingsCppCompiler::m_strIncludePath);
    fields.addObject("m_projectTemplates", "Object", &SettingsCppCompiler::m_projectTemplates);
    fields.addObject("m_cppTargets", "Object", &SettingsCppCompiler::m_cppTargets);
    fields.addObject("m_compilers", "Object", &SettingsCppCompiler::m_compilers);
    fields.addInteger("m_nCurrentProject", &SettingsCppCompiler::m_nCurrentProject);
    fields.addInteger("m_nCurrentTarget", &SettingsCppCompiler::m_nCurrentTarget);
    fields.addInteger("m_nCurrentCompiler", &SettingsCppCompiler::m_nCurrentCompiler);
}

String getPathVariableName(int type)
{
    // The conditional binds more loosely than ||, so this reads as (Microsoft or GNU) ? "PATH" :
    // "". Both kinds find their programs the same way, and an unknown kind gives an empty name
    // that callers must not set as a variable.
    return type == kToolchainMicrosoft || type == kToolchainGnu ? "PATH" : "";
}

String getIncludeVariableName(int type)
{
    // The Microsoft compiler searches the folders in INCLUDE, while gcc and clang read CPATH for
    // the same purpose.
    return type == kToolchainMicrosoft ? "INCLUDE" : type == kToolchainGnu ? "CPATH" : "";
}

String getLibraryVariableName(int type)
{
    // LIB is read by Microsoft's linker; LIBRARY_PATH is read by the gcc and clang drivers when
    // they link.
    return type == kToolchainMicrosoft ? "LIB" : type == kToolchainGnu ? "LIBRARY_PATH" : "";
}

// The build model's classes are included because the project templates in the settings record are
// BuildProject objects. It can run more than once in a process, as initGlobal calls it again after
// releaseGlobal.
void registerToolchainClasses()
{
    registerBuildModelClasses();
    registerClass<CppCompilerObject>();
    registerClass<CppTarget>();
    registerClass<SettingsCppCompiler>();
}

} // namespace olv::build

// The one place where these templates are instantiated. The header declares them extern, so other
// sources that include it rely on the code generated here, and leaving a line out would show up as
// undefined symbols at link time.
template class olv::ClassRecord<olv::build::CppCompilerObject>;
template class olv::ClassRecord<olv::build::CppTarget>;
template class olv::ClassRecord<olv::build::SettingsCppCompiler>;
