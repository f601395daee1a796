// Turns a tool line's switches, as projects write them for Microsoft-style tools (kind 0) or
// as the GNU templates write them (kind 1), into the arguments of a GNU preset's tools: gcc,
// g++ and clang as compiler and linker driver, windres, ar. Switches the tools have no use for
// are dropped silently (nologo, Gm, FD, pdb ...) or with one warning per switch and build
// (precompiled headers, listings, unknown switches, Windows-only switches where the preset makes
// programs of this system, a machine the build does not make code for); a switch that cannot be
// honoured (clr) refuses the step. A switch with a trailing "-" ("GX-", "GR-") is that switch
// turned off. Values keep their text: a value with blanks stays one argument.
#pragma once

#include "build/BuildProperties.h"
#include "build/SettingsCppCompiler.h"

#include <set>
#include <vector>

namespace olv::build {

enum class ToolRole { Compiler, ResourceCompiler, Linker, Librarian };

struct SwitchTranslation {
    // The options, in the order of the switches that gave them.
    std::vector<String> arguments;
    // Files the switches name as input (bare words of a link line, a module-definition file).
    std::vector<String> inputs;
    // The file the switches name as output (the last one named), empty when none.
    String output;
    // The warnings of this translation, each switch name warned about once per translator.
    std::vector<String> warnings;
    // Non-empty when the step cannot run: why.
    String refusal;
};

class GnuSwitchTranslator {
public:
    explicit GnuSwitchTranslator(const CppCompilerObject& preset);

    // The switches for the tool. `kind` is the toolchain kind the switches are written for;
    // `cplusplus` says whether a compile is of C++ (exception and type-information switches
    // apply only there); `machine` is the machine the build makes code for, when not the
    // preset's own (x86 through "-m32").
    SwitchTranslation translate(ToolRole role, const BuildParams& switches, int kind, bool cplusplus = true,
                                const String& machine = String());

    // The machine the preset's tools make code for.
    const String& getMachine() const { return m_machine; }

private:
    struct Context;
    void compilerSwitch(Context& c, const String& name, const String& value);
    void resourceSwitch(Context& c, const String& name, const String& value);
    void linkerSwitch(Context& c, const String& name, const String& value);
    void librarianSwitch(Context& c, const String& name, const String& value);
    // A linker's bare word: a library by name, a file, or a library the driver adds itself.
    void linkerWord(Context& c, const String& word);
    void warn(Context& c, const String& name, const char* reason);
    // A Windows library a native preset does not link, named as the line names it.
    void warnLibrary(Context& c, const String& library);
    // The off form of a compiler switch ("GR-"), its name without the minus.
    void compilerSwitchOff(Context& c, const String& name);

    bool m_windows;
    String m_machine;
    std::set<String> m_warned;
};

// The Windows system libraries ("kernel32", "user32", ...), which no native preset links.
bool isWindowsSystemLibrary(const String& name);

// The machine a linker's "machine" value names, as the presets name theirs (kMachineX86 for
// "I386" and "X86", kMachineX64 for "X64" and "AMD64"); the value in capitals for any other.
String machineOf(const String& value);

} // namespace olv::build
