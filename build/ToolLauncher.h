// Starts one tool of a C or C++ build: a program and its arguments as separate texts, started
// without a shell in a working folder with an environment of its own. The child's search,
// include and library variables (PATH, INCLUDE and LIB for Microsoft-style tools; PATH, CPATH
// and LIBRARY_PATH for GNU ones) hold the preset's folders, then the settings' folders, then
// the variable's old value, joined with ":". The folder lists are written as the settings
// write them, ";" between entries; an entry with a drive letter ("c:/MinGW/bin"), a relative or
// an empty one is left out, and the entry "%PATH%" (any variable's own name between percent
// signs) stands for the old value. GNU tools speak English (LC_MESSAGES=C), so their lines can
// be read. This process's environment never changes.
#pragma once

#include "build/SettingsCppCompiler.h"

#include "platform/runtime/Process.h"

#include <vector>

namespace olv::build {

// The environment a tool of the preset gets: `base` with the three variables set as above.
EnvironmentBlock toolEnvironment(const CppCompilerObject& preset, const SettingsCppCompiler& settings,
                                 const EnvironmentBlock& base);

// The program's words, then the arguments: a tool field may carry switches ("link.exe -lib").
std::vector<String> toolArguments(const String& program, const std::vector<String>& arguments);

// The arguments as one text for the log, each quoted where a blank or quote would split it.
String commandText(const std::vector<String>& argv);

// The program's file in a folder of this process's PATH; empty when there is none.
String findOnPath(const String& program);

// Starts the program with the arguments in the folder with the environment of the current
// preset (or of `preset` when given). Throws what Runtime::exec throws (EProgramNotFound,
// EProcessStart) and IllegalArgumentException for an empty program.
Ref<Process> execCppTool(const String& program, const std::vector<String>& arguments, const String& directory,
                         bool detached, const CppCompilerObject* preset = nullptr);
Ref<Process> execWithCompilerEnvironment(const String& program, const std::vector<String>& arguments,
                                         const String& directory, const CppCompilerObject* preset = nullptr);

// Whether the preset's compiler makes a program with the option ("-m32": whether its 32-bit
// libraries are there), a C program through the C driver, or with `cplusplus` a C++ program
// that uses the C++ library through the linker's driver (the C++ library may lack where the
// C one is there): tried once per tool, its folders and the option, in a private folder.
bool compilerLinksWith(const CppCompilerObject& preset, const String& option, bool cplusplus = false);

} // namespace olv::build
