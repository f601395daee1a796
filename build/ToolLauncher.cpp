/*
 * Builds the environment and argument list for one build tool and starts it. execCppTool takes a
 * compiler preset, lets toolEnvironment merge its folder lists with those of the settings and with
 * the old variable values, and passes the result to Runtime::exec. The merging works on a copy of
 * the environment, so nothing here calls setenv. compilerLinksWith goes through the same path to
 * try out a compiler option, and remembers each answer in a table shared by the whole process.
 */
#include "build/ToolLauncher.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/Path.h"
#include "platform/runtime/PrivateFolder.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <span>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

namespace olv::build {

namespace {

// Appends the usable entries of a ";" list: absolute folders of this system, and the old value
// where the list names the variable itself (then `oldPlaced` is set).
void appendEntries(const String& list, const String& variable, const std::optional<String>& old,
                   std::vector<String>& out, bool& oldPlaced)
{
    const String self = "%" + variable + "%";
    int from = 0;
    // The test is <= so that the text after the last ";" gets its round too: there `end` becomes
    // the length and `from` the length plus one, which ends the loop. An empty list makes one
    // round with an empty entry, which is skipped.
    while (from <= list.length()) {
        int end = list.indexOf(';', from);
        if (end < 0)
            end = list.length();
        const String entry = list.substring(from, end).trim();
        from = end + 1;
        // With the variable PATH and the old value "/usr/bin", the list "/a;%path%;c:/x;b" yields
        // "/a" and "/usr/bin". `oldPlaced` is set even when there is no old value; a second
        // "%PATH%" adds nothing.
        if (entry.equalsIgnoreCase(self)) {
            if (old && !old->isEmpty() && !oldPlaced)
                out.push_back(*old);
            oldPlaced = true;
            continue;
        }
        const bool driveLetter = entry.length() >= 2 && entry.charAt(1) == ':';
        if (entry.isEmpty() || driveLetter || !entry.startsWith("/"))
            continue;
        out.push_back(entry);
    }
}

// `oldPlaced` is shared by both calls of appendEntries, so the old value enters once at most, at
// the first place that names it. If neither list names it, it goes last, where the configured
// folders win over it.
void setVariable(EnvironmentBlock& env, const String& name, const String& presetList,
                 const String& settingsList)
{
    if (name.isEmpty())
        return;
    const std::optional<String> old = env.get(name.view());
    std::vector<String> entries;
    bool oldPlaced = false;
    appendEntries(presetList, name, old, entries, oldPlaced);
    appendEntries(settingsList, name, old, entries, oldPlaced);
    if (old && !old->isEmpty() && !oldPlaced)
        entries.push_back(*old);
    // With nothing to join, the variable keeps the state it had in `env` instead of being set to
    // an empty text.
    if (entries.empty())
        return;
    StringBuffer value;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0)
            value.append(':');
        value.append(entries[i]);
    }
    env.set(name, value.toString());
}

} // namespace

EnvironmentBlock toolEnvironment(const CppCompilerObject& preset, const SettingsCppCompiler& settings,
                                 const EnvironmentBlock& base)
{
    EnvironmentBlock env = base;
    const int type = preset.m_nCompilerType;
    {
        // The lock covers the reads of the settings' three folder texts, which another thread may
        // be editing. The preset has no such guard here; execCppTool passes in a copy of its own.
        const std::lock_guard guard(settings.lock());
        setVariable(env, getPathVariableName(type), preset.m_strPath, settings.m_strPath);
        setVariable(env, getIncludeVariableName(type), preset.m_strIncludePath, settings.m_strIncludePath);
        setVariable(env, getLibraryVariableName(type), preset.m_strLibraryPath, settings.m_strLibraryPath);
    }
    // With LC_ALL=de_DE.UTF-8 the tool gets LANG=de_DE.UTF-8 and LC_MESSAGES=C. An empty LC_ALL
    // counts as unset, so it is dropped and LANG stays as it was.
    if (type == kToolchainGnu) {
        // LC_ALL would outweigh LC_MESSAGES: its locale stays for everything but the messages.
        if (const std::optional<String> all = env.get("LC_ALL")) {
            env.unset("LC_ALL");
            if (!all->isEmpty())
                env.set("LANG", *all);
        }
        env.set("LC_MESSAGES", "C");
    }
    return env;
}

// Searches as a shell would, in PATH order, and takes the first match. A name containing "/" is
// refused because it is already a path and would not be looked up.
String findOnPath(const String& program)
{
    const char* path = std::getenv("PATH");
    if (program.isEmpty() || program.indexOf('/') >= 0 || !path)
        return String();
    const String folders(path);
    int from = 0;
    while (from <= folders.length()) {
        int end = folders.indexOf(':', from);
        if (end < 0)
            end = folders.length();
        const String folder = folders.substring(from, end);
        from = end + 1;
        // An empty PATH entry means the current folder by POSIX custom, so "::" or a trailing ":"
        // searches ".".
        const String file = (folder.isEmpty() ? String(".") : folder) + "/" + program;
        struct stat st {};
        // The check for a regular file is needed because X_OK also succeeds on a folder that may
        // be entered.
        if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(file.c_str(), X_OK) == 0)
            return file;
    }
    return String();
}

// Only `program` is split into words. The arguments are appended whole, so a file name with a
// blank remains one argument.
std::vector<String> toolArguments(const String& program, const std::vector<String>& arguments)
{
    std::vector<String> argv = splitCommandLine(program);
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

String commandText(const std::vector<String>& argv)
{
    StringBuffer text;
    for (std::size_t i = 0; i < argv.size(); ++i) {
        if (i > 0)
            text.append(' ');
        const String& arg = argv[i];
        // An empty argument is quoted as well, or it would vanish from the logged line.
        const bool plain = !arg.isEmpty() && arg.indexOfAny(" \t\"\n") < 0;
        text.append(plain ? arg : quoteArgument(arg));
    }
    return text.toString();
}

Ref<Process> execCppTool(const String& program, const std::vector<String>& arguments, const String& directory,
                         bool detached, const CppCompilerObject* preset)
{
    SettingsCppCompiler* settings = SettingsCppCompiler::getGlobal();
    // Working on a copy keeps the preset steady while the environment is built. Without a current
    // compiler the tool gets this process's environment unchanged.
    const Ref<CppCompilerObject> current = preset ? preset->copy() : settings->snapshotCurrentCompiler();
    const std::vector<String> argv = toolArguments(program, arguments);
    if (argv.empty() || argv[0].isEmpty())
        throw IllegalArgumentException("no program to start");
    const EnvironmentBlock env = current ? toolEnvironment(*current, *settings, EnvironmentBlock::current())
                                         : EnvironmentBlock::current();
    return Runtime::getRuntime().exec(argv, directory, detached, &env);
}

Ref<Process> execWithCompilerEnvironment(const String& program, const std::vector<String>& arguments,
                                         const String& directory, const CppCompilerObject* preset)
{
    return execCppTool(program, arguments, directory, false, preset);
}

bool compilerLinksWith(const CppCompilerObject& preset, const String& option, bool cplusplus)
{
    static std::mutex lock;
    static std::map<std::string, bool> known;
    const String& tool = cplusplus ? preset.m_strLinkTool : preset.m_strCppTool;
    // The line breaks keep the parts apart: without them "a" + "bc" and "ab" + "c" would give the
    // same key.
    const std::string key = (tool + "\n" + preset.m_strPath + "\n" + option).str();
    {
        // The lock is released before the probe, so a slow compiler does not hold up lookups of
        // other keys. Two threads may therefore probe the same key at once; emplace then keeps the
        // first answer.
        const std::lock_guard guard(lock);
        if (const auto found = known.find(key); found != known.end())
            return found->second;
    }
    bool links = false;
    try {
        const PrivateFolder folder("olvani-probe-");
        const std::string_view program = cplusplus ? "#include <string>\nint main() { return "
                                                     "static_cast<int>(std::string(\"x\").size()) - 1; }\n"
                                                   : "int main(void) { return 0; }\n";
        const String source = cplusplus ? "probe.cpp" : "probe.c";
        writeFileAtomically(folder.path(source),
                            std::span(reinterpret_cast<const std::uint8_t*>(program.data()), program.size()));
        const Ref<Process> process =
            execWithCompilerEnvironment(tool, {option, source, "-o", "probe.out"}, folder.path(), &preset);
        // Nothing of what it says is needed: the streams are drained by the process itself.
        struct stat st {};
        // Both signs are required: exit code 0 and an output file that exists. The program made is
        // not run.
        links = process->waitFor() == 0 && ::stat(folder.path("probe.out").c_str(), &st) == 0;
    } catch (const Throwable&) {
        // A tool that cannot be started counts as one that does not link, and that answer is
        // remembered like any other until the process ends.
        links = false;
    }
    const std::lock_guard guard(lock);
    known.emplace(key, links);
    return links;
}

} // namespace olv::build
