/*
 * Translates one tool line's switches into arguments for GNU tools. translate walks the switches
 * in order and hands each to the handler for its role, and the handlers collect arguments, inputs,
 * output, warnings and refusal in a Context that lives for that one call. What depends on the
 * whole line, such as a map file named after the output or the archiver's argument order, is
 * settled after the walk. The set of warnings already given lives in the translator, so sharing
 * one translator between steps keeps repeated switches quiet.
 */
#include "build/GnuSwitchTranslator.h"

#include "platform/runtime/Path.h"

#include <array>

namespace olv::build {

namespace {

// These texts finish the sentence "Switch /Yu dropped: ...", so they start in lower case and have
// no full stop.
constexpr const char* kNoPrecompiledHeader = "the GNU tools use no precompiled header";
constexpr const char* kNoListing = "the GNU tools write no listing files";
constexpr const char* kUnknown = "unknown switch";
constexpr const char* kWindowsOnly = "only Windows programs take it";
constexpr const char* kI686Only = "only 32-bit x86 code takes it";
constexpr const char* kNotMapped = "the GNU tools have no such option";

// The comparison is exact and respects case, which matters because switches such as "FA" and "Fa"
// or "Zi" and "ZI" are listed separately.
bool isAny(const String& name, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (name == n)
            return true;
    return false;
}

// Outside Windows a backslash is an ordinary file name character, so "src\main.cpp" has to become
// "src/main.cpp" to name a file in a directory. Use it only on values that are paths; macro
// definitions must keep their backslashes.
String slashes(const String& path)
{
    return path.replace('\\', '/');
}

// The part of a "major[.minor]" or "reserve[,commit]" value before and after its separator.
std::pair<String, String> split(const String& value, char separator)
{
    // Only the first separator counts: "4.10" gives "4" and "10", while "5" gives "5" and an empty
    // second part, which callers test to see whether it was given.
    const int at = value.indexOf(separator);
    return at < 0 ? std::pair{value, String()} : std::pair{value.substring(0, at), value.substring(at + 1)};
}

} // namespace

// The result is compared with Context::machine, which is not converted itself, so a caller's
// machine must already be spelled as the kMachine constants are. Letter case in the value does not
// matter: "i386" and "x86" both give kMachineX86.
String machineOf(const String& value)
{
    const String w = value.toUpperCase();
    if (w == "I386" || w == "X86")
        return kMachineX86;
    if (w == "X64" || w == "AMD64")
        return kMachineX64;
    return w;
}

// The state of one translate call. Handlers change it and return nothing, which is why they can
// write "return c.add(...)" to emit an option and finish in one statement.
struct GnuSwitchTranslator::Context {
    SwitchTranslation out;
    // The toolchain kind the switches were written for. With kToolchainGnu, unknown compiler and
    // linker switches pass through; with other kinds they are dropped with a warning.
    int kind = 0;
    bool cplusplus = true;
    // The switch character shown in messages. It is also part of the key in m_warned, so "/Yu" and
    // "-Yu" are warned about separately.
    char prefix = '/';
    // The machine the build makes code for.
    String machine;

    // Each string becomes one argument, so an option and its value given as two strings stay apart
    // and blanks in the value need no quoting.
    void add(std::initializer_list<String> args)
    {
        out.arguments.insert(out.arguments.end(), args.begin(), args.end());
    }
    // A GNU switch as it stands: "-name", and its value as an argument of its own.
    void passThrough(const String& name, const String& value)
    {
        // A long option is stored with its second dash in the name, so "-sysroot" comes out as
        // "--sysroot".
        out.arguments.push_back("-" + name);
        if (!value.isEmpty())
            out.arguments.push_back(value);
    }
    // A "map" switch without a file: the map beside the output, named once the output is known.
    bool mapBesideOutput = false;
};

bool isWindowsSystemLibrary(const String& name)
{
    // The array's size must match the list: a larger number would leave null pointers at the end
    // for the loop below to compare with.
    static const std::array<const char*, 28> kLibraries = {
        "kernel32", "user32",   "gdi32",   "winspool", "comdlg32", "advapi32", "shell32",
        "ole32",    "oleaut32", "uuid",    "odbc32",   "odbccp32", "comctl32", "ws2_32",
        "wsock32",  "winmm",    "version", "imm32",    "mpr",      "netapi32", "rpcrt4",
        "shlwapi",  "wininet",  "msvcrt",  "mingw32",  "mingwex",  "moldname", "opengl32"};
    // Names are expected without "-l" or ".lib"; linkerWord strips them first. Case is ignored, so
    // "KERNEL32" matches.
    const String lower = name.toLowerCase();
    for (const char* library : kLibraries)
        if (lower == library)
            return true;
    return false;
}

GnuSwitchTranslator::GnuSwitchTranslator(const CppCompilerObject& preset)
    : m_windows(preset.m_bWindowsTarget), m_machine(preset.m_strMachine)
{}

void GnuSwitchTranslator::warn(Context& c, const String& name, const char* reason)
{
    // The key leaves out the switch's value: a second "/Yu" with another header file gives no
    // second warning.
    const String shown = String::valueOf(c.prefix) + name;
    if (!m_warned.insert(shown).second)
        return;
    c.out.warnings.push_back("Switch " + shown + " dropped: " + reason);
}

SwitchTranslation GnuSwitchTranslator::translate(ToolRole role, const BuildParams& switches, int kind,
                                                 bool cplusplus, const String& machine)
{
    Context c;
    c.kind = kind;
    c.cplusplus = cplusplus;
    c.prefix = kind == kToolchainMicrosoft ? '/' : '-';
    // An empty machine means the preset's own. Tests on the machine must use c.machine, since
    // m_machine is wrong for a 32-bit build made with a 64-bit preset.
    c.machine = machine.isEmpty() ? m_machine : machine;
    // A refusal ends the walk, so later switches are not translated. Arguments and warnings
    // gathered before it stay in the result, and callers have to check refusal before using them.
    for (int i = 0; i < switches.getParamCount() && c.out.refusal.isEmpty(); ++i) {
        const BuildParam* param = switches.getParamAt(i);
        if (!param)
            continue;
        switch (role) {
        case ToolRole::Compiler:
            // A project read earlier keeps "GR-" as the name "GR" with the value "-".
            if (param->getValue() == "-" && !param->getName().isEmpty())
                compilerSwitch(c, param->getName() + "-", String());
            else
                compilerSwitch(c, param->getName(), param->getValue());
            break;
        case ToolRole::ResourceCompiler:
            resourceSwitch(c, param->getName(), param->getValue());
            break;
        case ToolRole::Linker:
            linkerSwitch(c, param->getName(), param->getValue());
            break;
        case ToolRole::Librarian:
            librarianSwitch(c, param->getName(), param->getValue());
            break;
        }
    }
    // windres is told to write a COFF object, the form the linker takes, whatever the output file
    // is called.
    if (role == ToolRole::ResourceCompiler && c.out.refusal.isEmpty())
        c.add({"-O", "coff"});
    // This waits for the end of the walk because "map" may stand before "out". With the output
    // "Debug/app.exe" the option is "-Wl,-Map,Debug/app.map".
    if (c.mapBesideOutput) {
        if (!c.out.output.isEmpty())
            c.add({"-Wl,-Map," + Path::stripExtension(c.out.output) + ".map"});
        else
            warn(c, "map", "the link names no output to put the map beside");
    }
    // ar takes its operation first, then the archive, then the members, so the list is built anew:
    // output "a.lib" and inputs "x.o" and "y.o" give "rcs a.lib x.o y.o". The inputs are then
    // cleared because they are now arguments, and a caller adding both would name them twice.
    if (role == ToolRole::Librarian) {
        std::vector<String> args{"rcs"};
        if (!c.out.output.isEmpty())
            args.push_back(c.out.output);
        args.insert(args.end(), c.out.inputs.begin(), c.out.inputs.end());
        c.out.arguments = std::move(args);
        c.out.inputs.clear();
    }
    // c.out is a member of a local, which the language does not move on return by itself; without
    // std::move the lists would be copied.
    return std::move(c.out);
}

// The first matching test wins, so order matters: exact names come first, then the "-" ending,
// then prefixes, then the GNU pass-through. A new switch must go above the pass-through, or GNU
// projects would send it on untranslated.
void GnuSwitchTranslator::compilerSwitch(Context& c, const String& name, const String& value)
{
    // A parameter without a name is a bare word of the line, here a source file.
    if (name.isEmpty()) {
        c.out.inputs.push_back(slashes(value));
        return;
    }
    if (name == "c")
        return c.add({"-c"});
    // The value is an argument of its own, so a macro such as NAME="two words" arrives whole. Only
    // include directories have their backslashes changed.
    if (name == "D" || name == "U" || name == "I") {
        const String v = name == "I" ? slashes(value) : value;
        return c.add({"-" + name, v});
    }
    if (name == "Fo" || name == "o") {
        c.out.output = slashes(value);
        return;
    }
    if (name == "clr") {
        c.out.refusal = String::format("Switch %cclr refused: the GNU tools build no managed code", c.prefix);
        return;
    }
    if (name == "Od")
        return c.add({"-O0"});
    if (name == "O1" || name == "Os")
        return c.add({"-Os"});
    if (name == "O2" || name == "Ox" || name == "Ot")
        return c.add({"-O2"});
    if (name == "Oy")
        return c.add({"-fomit-frame-pointer"});
    if (name == "Ob0")
        return c.add({"-fno-inline"});
    if (name == "Ob2")
        return c.add({"-finline-functions"});
    if (isAny(name, {"Zi", "Z7", "ZI", "g"}))
        return c.add({"-g"});
    if (name == "Zd")
        return c.add({"-g1"});
    if (name == "W0")
        return c.add({"-w"});
    if (name == "W3")
        return c.add({"-Wall"});
    if (name == "W4")
        return c.add({"-Wall", "-Wextra"});
    if (name == "WX")
        return c.add({"-Werror"});
    // The length test keeps a lone "-" from being taken as the off form of an empty name.
    if (name.length() > 1 && name.endsWith("-"))
        return compilerSwitchOff(c, name);
    // The option is left out for C sources, as a project's settings can apply to C and C++ files
    // alike.
    if (name == "GX" || name == "EHsc") {
        if (c.cplusplus)
            c.add({"-fexceptions"});
        return;
    }
    if (name == "GR") {
        if (c.cplusplus)
            c.add({"-frtti"});
        return;
    }
    if (name == "J")
        return c.add({"-funsigned-char"});
    // "Zp8" gives "-fpack-struct=8" and a plain "Zp" packs without a limit. Other endings, such as
    // "Zp3", are dropped with a warning because only these powers of two are accepted.
    if (name.startsWith("Zp")) {
        const String n = name.substring(2);
        if (n.isEmpty())
            return c.add({"-fpack-struct"});
        if (isAny(n, {"1", "2", "4", "8", "16"}))
            return c.add({"-fpack-struct=" + n});
        return warn(c, name, kUnknown);
    }
    // The range test guards the table index: "G5" takes entry '5' - '3' = 2, "pentium". Widening
    // the range means adding entries to kArch.
    if (name.length() == 2 && name.charAt(0) == 'G' && name.charAt(1) >= '3' && name.charAt(1) <= '7') {
        static const char* const kArch[] = {"i386", "i486", "pentium", "pentiumpro", "pentium4"};
        if (c.machine != kMachineX86)
            return warn(c, name, kI686Only);
        return c.add({String("-march=") + kArch[name.charAt(1) - '3']});
    }
    if (name == "Gz") {
        if (c.machine != kMachineX86)
            return warn(c, name, kI686Only);
        return c.add({"-mrtd"});
    }
    // The run-time library choice: the macros it defines.
    if (isAny(name, {"ML", "MLd", "MT", "MTd", "MD", "MDd"})) {
        // The three tests add up: "MDd" defines _MT, _DLL and _DEBUG, "MTd" defines _MT and
        // _DEBUG, and "ML" defines nothing.
        if (name.startsWith("MT") || name.startsWith("MD"))
            c.add({"-D", "_MT"});
        if (name.startsWith("MD"))
            c.add({"-D", "_DLL"});
        if (name.endsWith("d"))
            c.add({"-D", "_DEBUG"});
        return;
    }
    if (isAny(name, {"nologo", "Gm", "Gi", "GZ", "Gy", "Gf", "FD", "Fd", "FR", "Fr"}))
        return;
    if (isAny(name, {"Yc", "Yu", "YX", "Fp"}))
        return warn(c, name, kNoPrecompiledHeader);
    if (isAny(name, {"FA", "FAc", "FAs", "FAcs", "Fa"}))
        return warn(c, name, kNoListing);
    if (isAny(name, {"Za", "Gr"}))
        return warn(c, name, kNotMapped);
    // Reached only by names no test above has claimed, so in a GNU project "-pthread" goes through
    // as written.
    if (c.kind == kToolchainGnu)
        return c.passThrough(name, value);
    warn(c, name, kUnknown);
}

void GnuSwitchTranslator::compilerSwitchOff(Context& c, const String& name)
{
    // The caller has made sure the name has at least two characters, so something is left after
    // the minus is cut off.
    const String on = name.substring(0, name.length() - 1);
    // Exception handling off is the compiler's own default for these projects: no option.
    if (isAny(on, {"GX", "EHsc", "Gy", "Gf", "GF", "Gm", "Gi", "GZ", "GS", "Gs"}))
        return;
    if (on == "GR") {
        if (c.cplusplus)
            c.add({"-fno-rtti"});
        return;
    }
    if (on == "Oy")
        return c.add({"-fno-omit-frame-pointer"});
    if (on == "WX")
        return c.add({"-Wno-error"});
    // The full name is passed, with its minus, since for a GNU tool the minus belongs to the
    // option.
    if (c.kind == kToolchainGnu)
        return c.passThrough(name, String());
    warn(c, name, kUnknown);
}

void GnuSwitchTranslator::resourceSwitch(Context& c, const String& name, const String& value)
{
    if (name.isEmpty()) {
        c.out.inputs.push_back(slashes(value));
        return;
    }
    // Names starting with "-" are the long spellings, as in "--language", whose first dash was the
    // switch character.
    if (name == "l" || name == "-language")
        return c.add({"--language", value});
    if (name == "d" || name == "D")
        return c.add({"-D", value});
    if (name == "i" || name == "I" || name == "-include_dir")
        return c.add({"-I", slashes(value)});
    if (name == "fo" || name == "o") {
        c.out.output = slashes(value);
        return;
    }
    if (isAny(name, {"nologo", "r"}))
        return;
    // Only long options pass through; an unknown short one is dropped with a warning even in a GNU
    // project.
    if (c.kind == kToolchainGnu && name.startsWith("-"))
        return c.passThrough(name, value);
    warn(c, name, kUnknown);
}

void GnuSwitchTranslator::warnLibrary(Context& c, const String& library)
{
    // The "library " prefix keeps these keys apart from the switch keys in the same set.
    if (!m_warned.insert("library " + library).second)
        return;
    c.out.warnings.push_back("Library " + library + " dropped: " + kWindowsOnly);
}

// Sorts a bare word into a library option or an input file. For a Windows target "user32.lib"
// becomes "-luser32", while "libs\foo.lib" names a certain file and stays an input as
// "libs/foo.lib".
void GnuSwitchTranslator::linkerWord(Context& c, const String& word)
{
    // What the template names and the driver adds itself.
    if (word == "/mingw/lib/crt2.o" || word == "-lmingw32" || word == "-lgcc")
        return;
    if (word.startsWith("-l")) {
        if (!m_windows && isWindowsSystemLibrary(word.substring(2)))
            return warnLibrary(c, word);
        return c.add({word});
    }
    const String path = slashes(word);
    // Only a name without a directory becomes "-l", which makes the linker search its library
    // paths; a word with a directory must not lose it.
    const bool bareLibrary = path.toLowerCase().endsWith(".lib") && Path::getLastSeparatorIndex(path) < 0;
    if (bareLibrary) {
        const String library = Path::stripExtension(path);
        if (!m_windows && isWindowsSystemLibrary(library))
            return warnLibrary(c, path);
        return c.add({"-l" + library});
    }
    c.out.inputs.push_back(path);
}

void GnuSwitchTranslator::linkerSwitch(Context& c, const String& name, const String& value)
{
    if (name.isEmpty())
        return linkerWord(c, value);
    if (name == "out" || name == "o") {
        c.out.output = slashes(value);
        return;
    }
    if (name == "machine") {
        // The builder has made the machine the build's own ("-m32") where the preset can.
        if (machineOf(value) != c.machine && m_warned.insert("machine:" + value).second)
            c.out.warnings.push_back(String::format("Switch %cmachine:%s dropped: the preset makes %s code",
                                                    c.prefix, value.c_str(), c.machine.c_str()));
        return;
    }
    if (name == "libpath" || name == "L")
        return c.add({"-L", slashes(value)});
    if (name == "l")
        return c.add({"-l" + value});
    if (isAny(name, {"nologo", "incremental", "pdb", "pdbtype", "debug"}))
        return;
    if (isAny(name, {"nodefaultlib", "force"}))
        return warn(c, name, kNotMapped);
    const bool windowsOnly = isAny(name, {"dll", "subsystem", "-subsystem", "implib", "-out-implib", "def",
                                          "base", "entry", "stack", "version"});
    // Answered before the windowsOnly test below, so a shared library is built for native targets
    // too.
    if (name == "dll")
        return c.add({"-shared"});
    if (windowsOnly && !m_windows)
        return warn(c, name, kWindowsOnly);
    // The part after a comma, a version, is ignored: "windows,4.0" gives "-mwindows".
    if (name == "subsystem" || name == "-subsystem") {
        const String word = split(value, ',').first.toLowerCase();
        if (word == "windows")
            return c.add({"-mwindows"});
        if (word == "console")
            return c.add({"-mconsole"});
        return warn(c, name + ":" + value, kUnknown);
    }
    if (name == "implib" || name == "-out-implib")
        return c.add({"-Wl,--out-implib," + slashes(value)});
    // The GNU linker takes a module-definition file as an ordinary input, so no option is needed.
    if (name == "def") {
        c.out.inputs.push_back(slashes(value));
        return;
    }
    if (name == "base")
        return c.add({"-Wl,--image-base," + value});
    if (name == "entry")
        return c.add({"-Wl,--entry," + value});
    if (name == "stack")
        return c.add({"-Wl,--stack," + value});
    if (name == "version") {
        // "4.10" gives two options, major 4 and minor 10; "5" gives only the major one.
        const auto [major, minor] = split(value, '.');
        c.add({"-Wl,--major-image-version," + major});
        if (!minor.isEmpty())
            c.add({"-Wl,--minor-image-version," + minor});
        return;
    }
    if (name == "map") {
        if (!value.isEmpty())
            return c.add({"-Wl,-Map," + slashes(value)});
        // The output may not be known yet, so translate adds the option after the last switch.
        c.mapBesideOutput = true;
        return;
    }
    if (c.kind == kToolchainGnu)
        return c.passThrough(name, value);
    warn(c, name, kUnknown);
}

void GnuSwitchTranslator::librarianSwitch(Context& c, const String& name, const String& value)
{
    if (name.isEmpty()) {
        c.out.inputs.push_back(slashes(value));
        return;
    }
    if (name == "out" || name == "o") {
        c.out.output = slashes(value);
        return;
    }
    if (isAny(name, {"nologo", "lib"}))
        return;
    // Sharing the linker's check also shares its key, so a foreign machine named on both the
    // library and the link line is warned about once.
    if (name == "machine")
        return linkerSwitch(c, name, value);
    // Nothing passes through here, even in a GNU project: translate replaces the librarian's
    // arguments, so a passed switch would vanish without a warning.
    warn(c, name, kUnknown);
}

} // namespace olv::build
