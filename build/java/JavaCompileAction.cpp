/*
 * Compiles Java with javac in two ways: a single file through the action, or a list of sources in
 * one run through compileJavaSources. Both end alike, with the process going to
 * readCompilerOutput, which turns its output into log items and gives the result. A bounded,
 * sorted folder walk collects the list, and the same walk with tighter bounds answers whether a
 * folder holds sources at all.
 */
#include "build/java/JavaCompileAction.h"

#include "build/java/JavaLaunchers.h"
#include "build/java/JavaToolOutput.h"

#include "workspace/DataFile.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/FileSystem.h"
#include "platform/runtime/Path.h"
#include "platform/runtime/PrivateFolder.h"
#include "platform/runtime/Values.h"

#include <algorithm>
#include <optional>
#include <span>

namespace olv::build {

namespace {

constexpr int kJavaSourceCode = 5;

} // namespace

Ref<Object> JavaCompileAction::getGlobalOptions()
{
    return getJavaCompileSettings();
}

int JavaCompileAction::canHandle(app::ActionContext& context)
{
    auto* file = dynamic_cast<workspace::DataFile*>(context.object);
    return file && file->getTypeCode() == kJavaSourceCode ? 1 : 0;
}

Ref<Object> JavaCompileAction::perform(app::ActionContext& context)
{
    auto* file = dynamic_cast<workspace::DataFile*>(context.object);
    if (!file)
        return nullptr;
    const app::LogWriter none;
    const app::LogWriter& log = context.logWriter ? *context.logWriter : none;
    const String path = file->getPath();
    String reason;
    const Ref<Process> javac = startJavac(path, &log, reason);
    // The process is null when the start failed; the reader still supplies the result, and the
    // reason is logged after it.
    const int result = readCompilerOutput(javac.get(), log, Path::getPath(path));
    if (!javac && !reason.isEmpty() && !log.isNull())
        log.addText(reason);
    context.setHandled();
    return make<Integer>(result);
}

namespace {

bool isJavaSource(const FolderEntry& entry)
{
    return !entry.directory && Path::getExtension(entry.name).toLowerCase() == "java";
}

// How far a walk goes: levels of folders and folders read.
struct WalkBounds {
    int depth;
    int folders;
};

// Visits the folder's files, then its folders', in name order, while `visit` answers true and
// the bounds last.
template <class F>
bool walkJavaFolder(const String& folder, int depth, WalkBounds& bounds, F&& visit)
{
    // The folder count is shared by the whole recursion and drops for unreadable folders too.
    // False ends the entire walk, not just this branch.
    if (bounds.folders-- <= 0)
        return false;
    std::vector<FolderEntry> entries;
    try {
        entries = globalFileSystem().listNames(folder);
    } catch (const Exception&) {
        // An unreadable folder counts as empty, so the walk goes on with its siblings.
        return true;
    }
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name.compareTo(b.name) < 0; });
    for (const FolderEntry& entry : entries)
        if (isJavaSource(entry) && !visit(Path::merge(folder, entry.name)))
            return false;
    // The starting folder has depth 0, so a bound of 4 reads files on five levels, the start
    // included.
    if (depth >= bounds.depth)
        return true;
    for (const FolderEntry& entry : entries)
        if (entry.directory && !entry.name.startsWith(".") &&
            !walkJavaFolder(Path::merge(folder, entry.name), depth + 1, bounds, visit))
            return false;
    return true;
}

// An argument of javac's argument file: quoted, a backslash or a quote inside escaped.
String argumentFileWord(const String& argument)
{
    StringBuffer out;
    out.append('"');
    for (const char c : argument.str()) {
        // For example, a"b.java is written as "a\"b.java", which keeps the quote from ending the
        // word early.
        if (c == '\\' || c == '"')
            out.append('\\');
        out.append(c);
    }
    out.append('"');
    return out.toString();
}

} // namespace

std::vector<String> javaSourcesOf(const String& folder)
{
    std::vector<String> sources;
    WalkBounds bounds{kMaxFolderDepth, kMaxFolders};
    walkJavaFolder(folder, 0, bounds, [&](const String& path) {
        sources.push_back(path);
        // The path is added before the test, so the walk stops right after the source that fills
        // the limit.
        return sources.size() < kMaxFolderSources;
    });
    return sources;
}

bool holdsJavaSources(const String& folder)
{
    // Asked for a menu's state: a look at the first few folders, not a walk of a whole tree.
    bool found = false;
    WalkBounds bounds{kLookDepth, kLookFolders};
    walkJavaFolder(folder, 0, bounds, [&](const String&) {
        found = true;
        return false;
    });
    return found;
}

int compileJavaSources(const String& folder, const std::vector<String>& sources, const app::LogWriter& log)
{
    // javac without a file only prints its usage.
    if (sources.empty())
        return 0;
    std::size_t bytes = 0;
    // Each path counts one byte more for what separates it from the next; the switches and the
    // class path are not counted.
    for (const String& source : sources)
        bytes += static_cast<std::size_t>(source.length()) + 1;
    const Ref<SettingsJavaCompile> settings = getJavaCompileSettings();
    // The argument file lives as long as the run.
    std::optional<PrivateFolder> listFolder;
    String argumentFile;
    String reason;
    // Two paths of 4095 bytes count as 8192 and still go on the command line; one more byte moves
    // the list to a file.
    if (bytes > kArgumentFileBytes) {
        try {
            listFolder.emplace("olvani-javac-");
            argumentFile = listFolder->path("sources");
            StringBuffer text;
            for (const String& source : sources)
                text.append(argumentFileWord(source)).append('\n');
            const String list = text.toString();
            const std::string& written = list.str();
            writeFileAtomically(argumentFile, std::span(reinterpret_cast<const std::uint8_t*>(written.data()),
                                                        written.size()));
        } catch (const Throwable& t) {
            reason = t.getMessage();
        }
    }
    Ref<Process> javac;
    // A reason left by writing the list skips the start, since javac would lack its argument file.
    // The null process then takes the same path as a failed start.
    if (reason.isEmpty())
        javac = startJavaLaunch(javacLaunch(*settings, folder, sources, argumentFile), &log, reason);
    const int result = readCompilerOutput(javac.get(), log, folder);
    if (!javac && !reason.isEmpty() && !log.isNull())
        log.addText(reason);
    return result;
}

void registerJavaBuildAction(app::IActionRegistry* registry)
{
    registerClass<JavaCompileAction>();
    if (registry)
        registry->registerAction(make<JavaCompileAction>().get());
}

} // namespace olv::build

template class olv::ClassRecord<olv::build::JavaCompileAction>;
