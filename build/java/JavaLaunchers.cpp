/*
 * Turns the Java settings into launch descriptions and starts them. The functions that build a
 * JavaLaunch only look at the file system, to choose a program; startJavaLaunch is where folders
 * are made, the notice is logged and the process begins. The start functions at the end join the
 * two steps, using the settings records fetched at that moment. Apart from this, locateJavaClass
 * works out a class name and its root folder from the package declaration that readJavaPackage
 * finds in the source.
 */
#include "build/java/JavaLaunchers.h"

#include "platform/runtime/AsciiChar.h"
#include "platform/runtime/FileBytes.h"
#include "platform/runtime/FileSystem.h"
#include "platform/runtime/Path.h"

#include <mutex>
#include <set>

namespace olv::build {

namespace {

// A package declaration stands before any type, after comments at most; a licence header
// longer than this is not looked past.
constexpr std::size_t kPackageSearchBytes = 1 << 20;

// findProgram reports a missing program by throwing, so the exception is the negative answer here.
bool onPath(const String& name)
{
    try {
        Runtime::findProgram(name);
        return true;
    } catch (const Throwable&) {
        return false;
    }
}

String joinEntries(const std::vector<String>& entries)
{
    String out;
    for (const String& entry : entries)
        out = out.isEmpty() ? entry : out + ":" + entry;
    return out;
}

// Skips blanks and comments from `at`; false when the text ends inside a comment.
bool skipBlanksAndComments(std::string_view text, std::size_t& at)
{
    while (at < text.size()) {
        const char c = text[at];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f') {
            ++at;
        } else if (text.substr(at, 2) == "//") {
            // A line comment without a newline runs to the end of the text and counts as finished,
            // unlike an open block comment.
            const std::size_t end = text.find('\n', at);
            at = end == std::string_view::npos ? text.size() : end + 1;
        } else if (text.substr(at, 2) == "/*") {
            const std::size_t end = text.find("*/", at + 2);
            if (end == std::string_view::npos)
                return false;
            at = end + 2;
        } else {
            return true;
        }
    }
    return true;
}

} // namespace

String readJavaPackage(const String& sourcePath)
{
    std::vector<std::uint8_t> bytes;
    try {
        bytes = readFileBytes(sourcePath);
    } catch (const Throwable&) {
        return {};
    }
    if (bytes.size() > kPackageSearchBytes)
        bytes.resize(kPackageSearchBytes);
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // A UTF-8 byte order mark would otherwise stand in front of the keyword and hide the
    // declaration.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    std::size_t at = 0;
    // The byte after the keyword must not continue a word, so an identifier such as "packaged" is
    // not read as a declaration.
    if (!skipBlanksAndComments(text, at) || text.substr(at, 7) != "package" ||
        (at + 7 < text.size() && isWordByte(text[at + 7])))
        return {};
    at += 7;
    std::string name;
    while (skipBlanksAndComments(text, at) && at < text.size() && text[at] != ';') {
        const char c = text[at++];
        if (!isWordByte(c) && c != '.')
            return {};
        name += c;
    }
    if (at >= text.size() || name.empty() || name.front() == '.' || name.back() == '.')
        return {};
    return String(name);
}

JavaClassLocation locateJavaClass(const String& path)
{
    JavaClassLocation out{Path::getName(path), Path::getFolderOrCurrent(path)};
    if (Path::getExtension(path).toLowerCase() != "java")
        return out;
    const String package = readJavaPackage(path);
    if (package.isEmpty())
        return out;
    // The folder must end in the package's path for java to find the class from its root.
    const String suffix = "/" + package.replace('.', '/');
    const String folder = Path::cleanupPath(out.classRoot);
    // The suffix begins with a slash, so the match falls on a folder boundary: /src/xp does not
    // match package p.
    if (!folder.endsWith(suffix))
        return out;
    // For /src/p/q/Hello.java declaring p.q, the suffix "/p/q" is cut off, leaving the root /src
    // and the class p.q.Hello. A source in /p/q leaves nothing, which stands for the file system's
    // root.
    String root = folder.substring(0, folder.length() - suffix.length());
    out.classRoot = root.isEmpty() ? String("/") : root;
    out.className = package + "." + out.className;
    return out;
}

std::vector<String> classPathEntries(const String& classPath, const String& base)
{
    std::vector<String> entries;
    // With the base /src, "lib:;out" yields /src/lib and /src/out; the empty entry between the
    // separators is dropped.
    for (int from = 0; from <= classPath.length();) {
        int to = classPath.indexOfAny(":;", from);
        // Without a further separator the entry runs to the end, and the next start lies one past
        // the length, which ends the loop.
        if (to < 0)
            to = classPath.length();
        const String entry = classPath.substring(from, to).trim();
        from = to + 1;
        if (!entry.isEmpty())
            entries.push_back(base.isEmpty() || Path::isAbsolute(entry) ? entry : Path::merge(base, entry));
    }
    return entries;
}

String javaToolProgram(const String& rootDir, const String& tool, String* notice)
{
    if (rootDir.isEmpty())
        return tool;
    if (!globalFileSystem().isDirectory(rootDir)) {
        if (notice)
            *notice = "Java tools folder " + rootDir + " not found; using " + tool + " from PATH";
        return tool;
    }
    // A result with a slash names a file under the root, while a bare name is left to PATH;
    // usesAppletHost tells the two apart by that slash.
    return Path::merge(rootDir, tool);
}

JavaLaunch javacLaunch(const SettingsJavaCompile& settings, const String& sourcePath)
{
    return javacLaunch(settings, Path::getFolderOrCurrent(sourcePath), {sourcePath});
}

JavaLaunch javacLaunch(const SettingsJavaCompile& settings, const String& folder,
                       const std::vector<String>& sources, const String& argumentFile)
{
    JavaLaunch launch;
    launch.directory = folder.isEmpty() ? String(".") : folder;
    launch.argv.push_back(javaToolProgram(settings.m_strRootDir, settings.m_strCompiler, &launch.notice));
    const std::uint8_t flags = settings.m_flags;
    if (flags & SettingsJavaCompile::kDeprecation)
        launch.argv.emplace_back("-deprecation");
    if (flags & SettingsJavaCompile::kNoWarnings)
        launch.argv.emplace_back("-nowarn");
    if (flags & SettingsJavaCompile::kOptimize)
        launch.argv.emplace_back("-O");
    if (flags & SettingsJavaCompile::kVerbose)
        launch.argv.emplace_back("-verbose");
    // The debug level indexes this table directly, so getDebugLevel must stay within 0 to 3.
    static const char* const kDebugSwitches[] = {"-g", "-g:lines", "-g:vars", "-g:source"};
    launch.argv.emplace_back(kDebugSwitches[settings.getDebugLevel()]);
    const std::vector<String> entries = classPathEntries(settings.m_strClassPath, launch.directory);
    if (!entries.empty()) {
        // The first entry is recorded so that startJavaLaunch can make the folder before javac
        // writes to it. With no entries there is no "-d", and javac puts each class beside its
        // source.
        launch.outputFolder = entries.front();
        launch.argv.insert(launch.argv.end(), {"-d", entries.front(), "-classpath", joinEntries(entries)});
    }
    if (!argumentFile.isEmpty())
        launch.argv.push_back("@" + argumentFile);
    else
        launch.argv.insert(launch.argv.end(), sources.begin(), sources.end());
    return launch;
}

JavaLaunch javaLaunch(const SettingsJavaRun& settings, const String& className, const String& folder)
{
    JavaLaunch launch;
    launch.directory = folder.isEmpty() ? String(".") : folder;
    launch.argv.push_back(javaToolProgram(settings.m_strRootDir, settings.m_strJava, &launch.notice));
    const std::vector<String> entries = classPathEntries(settings.m_strClassPath, launch.directory);
    // An explicit "-cp" overrides an inherited CLASSPATH, so with no entries java searches the
    // working folder and not whatever this process was started with.
    launch.argv.insert(launch.argv.end(), {"-cp", entries.empty() ? launch.directory : joinEntries(entries)});
    launch.argv.push_back(className);
    return launch;
}

bool usesAppletHost(const SettingsJavaRun& settings)
{
    // Only the default viewer name can give way to the host; a viewer set to another name is
    // started as configured, even if it is missing.
    if (settings.m_strAppletViewer != SettingsJavaRun::kDefaultAppletViewer)
        return false;
    const String program = javaToolProgram(settings.m_strRootDir, settings.m_strAppletViewer);
    return program.indexOf('/') >= 0 ? !globalFileSystem().isExecutableFile(program) : !onPath(program);
}

JavaLaunch appletViewerLaunch(const SettingsJavaRun& settings, const String& fileName, const String& folder,
                              const String& hostFolder)
{
    JavaLaunch launch;
    launch.directory = folder.isEmpty() ? String(".") : folder;
    if (!hostFolder.isEmpty() && usesAppletHost(settings)) {
        launch.argv = {javaToolProgram(settings.m_strRootDir, settings.m_strJava, &launch.notice), "-cp",
                       hostFolder, "AppletHost", fileName};
    } else {
        launch.argv = {javaToolProgram(settings.m_strRootDir, settings.m_strAppletViewer, &launch.notice),
                       fileName};
    }
    // With no entries CLASSPATH is left as inherited. When the host runs, its "-cp" decides what
    // java itself loads, so these entries reach it only as an environment variable.
    const std::vector<String> entries = classPathEntries(settings.m_strClassPath, launch.directory);
    if (!entries.empty())
        launch.environment.emplace_back("CLASSPATH", joinEntries(entries));
    return launch;
}

JavaLaunch jdbLaunch(const SettingsJavaCompile& settings, const String& mainClass, const String& sourceFolder)
{
    JavaLaunch launch;
    launch.directory = sourceFolder.isEmpty() ? String(".") : sourceFolder;
    launch.argv.push_back(javaToolProgram(settings.m_strRootDir, settings.m_strDebugger, &launch.notice));
    if (!sourceFolder.isEmpty())
        launch.argv.insert(launch.argv.end(), {"-sourcepath", sourceFolder});
    launch.argv.push_back(mainClass);
    const std::vector<String> entries = classPathEntries(settings.m_strClassPath, launch.directory);
    // Set even without entries, so that an inherited CLASSPATH cannot decide where jdb finds the
    // main class.
    launch.environment.emplace_back("CLASSPATH", entries.empty() ? launch.directory : joinEntries(entries));
    return launch;
}

Ref<Process> startJavaLaunch(const JavaLaunch& launch, const app::LogWriter* log, String& reason)
{
    if (!launch.notice.isEmpty() && log && !log->isNull()) {
        // The set is shared by every launch in the process, hence the lock. A notice is marked as
        // said only when there is a log to take it, so a launch without one leaves it for a later
        // launch.
        static std::mutex lock;
        static std::set<std::string> said;
        const std::lock_guard guard(lock);
        if (said.insert(launch.notice.str()).second)
            log->addText(launch.notice);
    }
    // A failure to make the output folder ends in the same handler as a failed start, so the tool
    // does not run without its folder.
    try {
        if (!launch.outputFolder.isEmpty() && !globalFileSystem().exists(launch.outputFolder))
            globalFileSystem().makeDirectories(launch.outputFolder);
        EnvironmentBlock environment = EnvironmentBlock::current();
        for (const auto& [name, value] : launch.environment)
            environment.set(name, value);
        return Runtime::getRuntime().exec(launch.argv, launch.directory, false, &environment, true);
    } catch (const Throwable& t) {
        reason = t.getMessage();
        return nullptr;
    }
}

Ref<Process> startJavac(const String& sourcePath, const app::LogWriter* log, String& reason)
{
    return startJavaLaunch(javacLaunch(*getJavaCompileSettings(), sourcePath), log, reason);
}

Ref<Process> startJava(const String& className, const String& folder, const app::LogWriter* log,
                       String& reason)
{
    return startJavaLaunch(javaLaunch(*getJavaRunSettings(), className, folder), log, reason);
}

Ref<Process> startAppletViewer(const String& fileName, const String& folder, const String& hostFolder,
                               const app::LogWriter* log, String& reason)
{
    return startJavaLaunch(appletViewerLaunch(*getJavaRunSettings(), fileName, folder, hostFolder), log,
                           reason);
}

Ref<Process> startJdb(const String& mainClass, const String& sourceFolder, const app::LogWriter* log,
                      String& reason)
{
    // jdb is configured by the compile record, like javac; java and the applet viewer use the run
    // record. A changed class path for runs therefore does not affect debugging.
    return startJavaLaunch(jdbLaunch(*getJavaCompileSettings(), mainClass, sourceFolder), log, reason);
}

} // namespace olv::build
