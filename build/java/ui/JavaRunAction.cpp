/*
 * Turns a Java source, class or HTML page into a command line and runs it on its own thread.
 * perform settles everything that depends on the file and the settings, then hands copies to the
 * thread, which starts the process, lists it in m_running, copies its output to the log and takes
 * it off the list. m_lock guards that list, which stopRuns walks from another thread, while
 * s_registerLock guards the single action object. The exit hook set at registration calls
 * stopRuns.
 */
#include "build/java/ui/JavaRunAction.h"

#include "build/debugger/ui/JavaDebugAction.h"
#include "build/java/AppletHost.h"
#include "build/java/JavaLaunchers.h"
#include "build/java/JavaLogItems.h"
#include "build/java/JavaToolOutput.h"

#include "app/actions/ui/ActionThread.h"
#include "app/actions/ui/ObjectActions.h"

#include "workspace/DataFile.h"

#include "platform/runtime/ModuleRegistry.h"
#include "platform/runtime/Path.h"
#include "platform/runtime/PrivateFolder.h"

#include <algorithm>
#include <memory>

namespace olv::build {

namespace {

// Set once by the first registration and not replaced afterwards; read and written under
// s_registerLock.
Ref<JavaRunAction> s_runAction;
std::mutex s_registerLock;

} // namespace

Ref<Object> JavaRunAction::getGlobalOptions()
{
    return getJavaRunSettings();
}

int JavaRunAction::canHandle(app::ActionContext& context)
{
    auto* file = dynamic_cast<workspace::DataFile*>(context.object);
    if (!file)
        return 0;
    using K = workspace::FileKind;
    const K kind = file->getTypeCode();
    return kind == K::Java || kind == K::ClassFile || kind == K::Html ? 1 : 0;
}

// The result is always null; what tells the caller that the run was taken on is the handled mark,
// which is missing only when the object is not a file.
Ref<Object> JavaRunAction::perform(app::ActionContext& context)
{
    auto* file = dynamic_cast<workspace::DataFile*>(context.object);
    if (!file)
        return nullptr;
    const String path = file->getPath();
    const Ref<SettingsJavaRun> settings = getJavaRunSettings();
    JavaLaunch launch;
    // The host's folder goes with the run, which ends when the host does.
    std::shared_ptr<PrivateFolder> hostFolder;
    if (file->getTypeCode() == workspace::FileKind::Html) {
        if (usesAppletHost(*settings)) {
            try {
                hostFolder = std::make_shared<PrivateFolder>("olvani-applet-");
                writeAppletHost(hostFolder->path());
            } catch (const Throwable& t) {
                if (context.logWriter && !context.logWriter->isNull())
                    context.logWriter->addText(t.getMessage());
                // Counts as handled although nothing was started. Leaving the block also drops
                // hostFolder.
                context.setHandled();
                return nullptr;
            }
        }
        launch = appletViewerLaunch(*settings, file->getFileName(), Path::getPath(path),
                                    hostFolder ? hostFolder->path() : String());
    } else {
        // Every kind other than Html ends up here, since perform does not repeat canHandle's test.
        const JavaClassLocation where = locateJavaClass(path);
        launch = javaLaunch(*settings, where.className, where.classRoot);
    }
    // The thread's function holds its own reference to the action, because it still calls
    // removeRun long after perform has returned. launch is copied too, so later settings edits do
    // not touch this run.
    const Ref<JavaRunAction> self(this);
    auto thread =
        make<app::ActionThread>(this, [launch, hostFolder, self](Object&, app::ActionContext& params) {
            // A run whose caller gave no log writes where the workspace shows its log.
            app::LogWriter fallback;
            // Without objectActions the fallback keeps no log, which is why isNull is tested
            // before the reason is written.
            if (!params.logWriter && params.objectActions)
                fallback.setLog(params.objectActions->getLog());
            const app::LogWriter& log = params.logWriter ? *params.logWriter : fallback;
            String reason;
            const Ref<Process> process = startJavaLaunch(launch, &log, reason);
            if (!process) {
                if (!log.isNull())
                    log.addText(reason);
                return;
            }
            // Listed before the reading starts, since reading lasts as long as the program writes
            // and stopRuns must be able to find it meanwhile.
            self->addRun(process.get());
            readToolOutput(process->getInputStream().get(), log);
            readToolOutput(process->getErrorStream().get(), log);
            process->waitFor();
            self->removeRun(process.get());
        });
    thread->start(context);
    context.setHandled();
    return nullptr;
}

// The list takes a reference of its own, so a listed process stays valid for stopRuns.
void JavaRunAction::addRun(Process* process)
{
    const std::lock_guard lock(m_lock);
    m_running.emplace_back(process);
}

// Matches by identity, so two runs of the same file stay separate; a process that is not listed
// changes nothing.
void JavaRunAction::removeRun(Process* process)
{
    const std::lock_guard lock(m_lock);
    std::erase_if(m_running, [process](const Ref<Process>& p) { return p.get() == process; });
}

// Leaves the entries in place: each run's thread removes its own, and has to wait for this lock,
// so the list cannot shrink during the loop.
void JavaRunAction::stopRuns()
{
    const std::lock_guard lock(m_lock);
    for (const Ref<Process>& process : m_running)
        process->destroy();
}

// The count may be out of date as soon as the lock is released.
int JavaRunAction::getRunCount() const
{
    const std::lock_guard lock(m_lock);
    return static_cast<int>(m_running.size());
}

JavaRunAction* getJavaRunAction()
{
    const std::lock_guard lock(s_registerLock);
    return s_runAction.get();
}

void registerJavaRunDebugActions(app::IActionRegistry* registry)
{
    registerJavaSettingsClasses();
    registerJavaLogItemClasses();
    registerClass<JavaRunAction>();
    Ref<JavaRunAction> action;
    {
        // The lock ends with this block, before the registry and the debugger are called.
        // std::mutex is not recursive, so a call from there to getJavaRunAction would otherwise
        // lock up.
        const std::lock_guard lock(s_registerLock);
        // A repeated call reuses the action and adds no second exit hook.
        if (!s_runAction) {
            s_runAction = make<JavaRunAction>();
            globalModuleRegistry().addAtExit([] {
                if (JavaRunAction* run = getJavaRunAction())
                    run->stopRuns();
            });
        }
        action = s_runAction;
    }
    // Without a registry the action still exists and getJavaRunAction finds it.
    if (registry)
        registry->registerAction(action.get());
    registerJavaDebugger(registry);
}

} // namespace olv::build

// The one instantiation that the header's extern template declaration refers to.
template class olv::ClassRecord<olv::build::JavaRunAction>;
