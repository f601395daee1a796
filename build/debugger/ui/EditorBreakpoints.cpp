/*
 * Connects the source editor's breakpoint commands to the debugger. Breakpoints live in the global
 * ObjectDebugger, so they can be listed and toggled with no program running; a running debugger is
 * told of each change as well. The editor first gets an object name from getBreakpointObject and
 * then passes it with the line to toggleBreakpoint or runToCursor.
 */
#include "build/debugger/ui/EditorBreakpoints.h"

#include "build/debugger/DebuggerModel.h"
#include "build/debugger/IDebugger.h"
#include "build/java/JavaLaunchers.h"

#include "codemodel/ParsedDocumentTree.h"
#include "workspace/DataFile.h"
#include "workspace/FileType.h"
#include "workspace/ui/EditorDebugger.h"

namespace olv::build {

namespace {

// The running debugger, none once it has finished.
Ref<IDebugger> runningDebugger()
{
    Ref<IDebugger> debugger = ObjectDebugger::getGlobal()->getDebugger();
    return debugger && !debugger->isFinished() ? debugger : nullptr;
}

class EditorBreakpoints final : public workspace::EditorDebugger {
public:
    std::vector<int> getBreakpointLines(const String& path) override
    {
        // A path with no breakpoints recorded gives an empty list.
        std::vector<int> lines;
        if (const Ref<FileBreakpoints> breakpoints = ObjectDebugger::getGlobal()->getFileBreakpoints(path))
            for (const Ref<Breakpoint>& breakpoint : breakpoints->getBreakpoints())
                lines.push_back(breakpoint->m_line);
        return lines;
    }

    // jdb names a Java breakpoint by the top-level class that holds the line, qualified with
    // the file's package (nothing between classes); any other file by its path.
    String getBreakpointObject(const workspace::DataFile& file, int line,
                               const std::function<Ref<Object>()>& parse) override
    {
        if (workspace::FileType::forObject(file)->getKind() != workspace::FileKind::Java)
            return file.getPath();
        // Parsing is left to the caller's function and happens only for Java files, as other files
        // have already returned their path.
        const Ref<Object> parsed = parse();
        auto* block = dynamic_cast<codemodel::ObjectBlock*>(parsed.get());
        auto* type =
            dynamic_cast<codemodel::ObjectNamedBlock*>(block ? block->getChildAtLine(line - 1) : nullptr);
        // A line outside a named type, such as an import, has no object name.
        if (!type || type->getName().isEmpty())
            return {};
        // Package "p" and type "C" give "p.C"; a file without a package gives "C".
        const String package = readJavaPackage(file.getPath());
        return package.isEmpty() ? type->getName() : package + "." + type->getName();
    }

    bool toggleBreakpoint(const String& path, const String& object, int line) override
    {
        const Ref<IDebugger> debugger = runningDebugger();
        // The stored list is changed first, and its answer, true for set and false for removed,
        // decides which call the debugger gets.
        const bool set = ObjectDebugger::getGlobal()->toggleBreakpoint(path, object, line);
        if (debugger && set)
            debugger->setBreakpoint(object, line);
        else if (debugger)
            debugger->clearBreakpoint(object, line);
        return set;
    }

    bool isRunning() override { return runningDebugger() != nullptr; }

    void runToCursor(const String& object, int line) override
    {
        if (const Ref<IDebugger> debugger = runningDebugger())
            debugger->runToCursor(object + ":" + String::valueOf(line));
    }
};

} // namespace

void registerEditorBreakpoints()
{
    // Static because the editor is handed its address, which must outlive this call.
    static EditorBreakpoints breakpoints;
    workspace::setEditorDebugger(&breakpoints);
}

} // namespace olv::build
