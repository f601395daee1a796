#include "app/ui/FileActionRegistration.h"

#include "app/actions/FileActions.h"
#include "app/actions/ObjectDefinition.h"
#include "app/ui/Registration.h"

#include "archives/ui/ArchivesUIRegistration.h"
#include "build/java/JavaCompileAction.h"
#include "build/java/ui/JavaRunAction.h"
#include "executables/ExecutableParseAction.h"
#include "rcs/ui/ArchiveConversionActions.h"

#include "platform/runtime/Throwable.h"

#include <mutex>
#include <utility>
#include <vector>

namespace olv::app {

namespace {

// Forwards to the registry and remembers what was registered through it, so that the actions
// of every step (also those other subsystems make) can be taken out again. Subsystem actions
// may keep this object as their registry, so it lives as long as the process.
class RecordingRegistry : public Extends<RecordingRegistry, CodeObject, IActionRegistry> {
public:
    static constexpr const char* s_className = "RecordingRegistry";
    explicit RecordingRegistry(IActionRegistry* target) : m_target(target) {}

    int canPerform(const String& name, ActionContext& context) override
    {
        return m_target->canPerform(name, context);
    }
    Ref<Object> performAction(const String& name, ActionContext& context) override
    {
        return m_target->performAction(name, context);
    }
    Ref<Object> getCachedResult(const String& name, ActionContext& context) override
    {
        return m_target->getCachedResult(name, context);
    }
    Ref<IObjectAction> findAction(const String& name, ActionContext& context) override
    {
        return m_target->findAction(name, context);
    }
    std::vector<Ref<IObjectAction>> getAllActions() override { return m_target->getAllActions(); }
    void registerAction(IObjectAction* action) override
    {
        m_target->registerAction(action);
        m_registered.push_back({Ref<IObjectAction>(action), nullptr});
    }
    void unregisterAction(IObjectAction* action) override { m_target->unregisterAction(action); }
    void registerFileSetAction(IFileSetAction* action) override
    {
        m_target->registerFileSetAction(action);
        m_registered.push_back({nullptr, Ref<IFileSetAction>(action)});
    }
    void unregisterFileSetAction(IFileSetAction* action) override
    {
        m_target->unregisterFileSetAction(action);
    }
    Ref<ActionCacheObject> getCacheObject(workspace::DataFile* file, bool create) override
    {
        return m_target->getCacheObject(file, create);
    }
    void removeCacheObject(workspace::DataFile* file) override { m_target->removeCacheObject(file); }

    IActionRegistry* getTarget() const { return m_target; }
    // The cache folder of the registry behind, or the default one.
    String getCacheFolder() const
    {
        const auto* impl = dynamic_cast<ActionRegistryImpl*>(objectOf(m_target));
        return impl ? impl->getCacheFolder() : ActionRegistryImpl::defaultCacheFolder();
    }
    // Takes out everything registered through this object, last first.
    void unregisterAll()
    {
        for (auto it = m_registered.rbegin(); it != m_registered.rend(); ++it) {
            if (it->action)
                m_target->unregisterAction(it->action.get());
            else
                m_target->unregisterFileSetAction(it->fileSetAction.get());
        }
        m_registered.clear();
    }

private:
    struct Registered {
        Ref<IObjectAction> action;
        Ref<IFileSetAction> fileSetAction;
    };
    IActionRegistry* m_target;
    std::vector<Registered> m_registered;
};

// One step of the registration; `registry` records what the step registers.
using Step = void (*)(RecordingRegistry* registry);

template <class Action, class... Args>
void add(RecordingRegistry* registry, Args&&... args)
{
    registry->registerAction(make<Action>(registry, std::forward<Args>(args)...).get());
}

// The steps, one a subsystem. First every core's classes, which the kind tables take by name;
// then the file actions, in the order in which the actions of one name answer: "parse" tries
// object archives, executables, type libraries, text and then binary files, "decompress" ZIP,
// CAB and then GZIP files.
constexpr Step kSteps[] = {
    [](RecordingRegistry*) { registerSubsystemCores(); },
    [](RecordingRegistry* r) { add<ObjectFileParseAction>(r); },
    [](RecordingRegistry* r) { executables::registerExecutableFileActions(r); },
    [](RecordingRegistry* r) { archives::registerArchiveFileActions(r); },
    // The action framework's own: the printers, the user's editor, and the actions whose kind
    // tables choose a file's tokenizer, parser and reader.
    [](RecordingRegistry* r) {
        add<CppFormatAction>(r, r->getCacheFolder());
        add<JavaFormatAction>(r, r->getCacheFolder());
        registerNotepadAction(r);
        add<TokenizeAction>(r);
        add<TextParseAction>(r);
        add<BinaryParseAction>(r);
        add<BinaryViewAction>(r);
    },
    [](RecordingRegistry* r) { rcs::registerArchiveConversionActions(r); },
    // Java tools: "build" on a source, "run" on a source, class or applet page, "debug".
    [](RecordingRegistry* r) {
        build::registerJavaBuildAction(r);
        build::registerJavaRunDebugActions(r);
    },
};

std::mutex s_lock;
std::vector<Ref<RecordingRegistry>> s_recorders;
bool s_registered = false;

} // namespace

void registerFileActions(IActionRegistry* registry)
{
    const std::lock_guard lock(s_lock);
    if (s_registered || !registry)
        return;
    s_registered = true;
    auto recorder = make<RecordingRegistry>(registry);
    // Kept for the process: actions made by the steps may hold it as their registry.
    s_recorders.push_back(recorder);
    for (Step step : kSteps)
        step(recorder.get());
    // A kind-table row whose class the runtime does not know would leave its kinds without a
    // worker and say nothing: a misspelled or unregistered class stops the start instead.
    if (const std::vector<String> unknown = findUnknownWorkers(*recorder); !unknown.empty()) {
        String names;
        for (const String& name : unknown)
            names = names.isEmpty() ? name : names + ", " + name;
        throw IllegalStateException("the file actions' kind tables name classes the runtime does not know: " +
                                    names);
    }
}

void unregisterFileActions(IActionRegistry* registry)
{
    const std::lock_guard lock(s_lock);
    if (!s_registered || s_recorders.empty() || s_recorders.back()->getTarget() != registry)
        return;
    s_recorders.back()->unregisterAll();
    s_registered = false;
}

} // namespace olv::app
