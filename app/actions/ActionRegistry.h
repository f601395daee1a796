// The named actions that run on files and folders ("parse", "tokenize", "view", "clean", ...),
// and the process-wide registry that holds them by name and runs them.
//
// Find in files and builds run actions on worker threads, so the registry's tables are
// guarded; actions themselves run without any registry lock held.
#pragma once

#include "app/actions/ActionContext.h"
#include "app/actions/ProjectLog.h"

#include "platform/runtime/CodeObject.h"

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace olv::workspace {
class DataFile;
class FileSet;
} // namespace olv::workspace

namespace olv::app {

class ActionCacheObject;

// An action on one object (a file).
struct IObjectAction : Interface {
    static constexpr Guid IID = Guid::parse("f413b2ea-b973-4afc-9995-a3e00f4aece5");
    static constexpr const char* s_interfaceName = "IObjectAction";
    // The name the action is registered under.
    virtual String getName() = 0;
    // The options object the action's runs share, collected into the settings; or none.
    virtual Ref<Object> getGlobalOptions() = 0;
    // Whether results on a data file go into and come from the per-file cache.
    virtual bool isCacheable(ActionContext& context) = 0;
    // Non-zero when the action applies to the context's object.
    virtual int canHandle(ActionContext& context) = 0;
    // The result, or none.
    virtual Ref<Object> perform(ActionContext& context) = 0;
};

// An action on a whole folder.
struct IFileSetAction : Interface {
    static constexpr Guid IID = Guid::parse("a82452f2-ce7d-4f8d-893f-d45d1a4849a5");
    static constexpr const char* s_interfaceName = "IFileSetAction";
    virtual String getName() = 0;
    virtual Ref<Object> getGlobalOptions() = 0;
    virtual int canPerform(ActionContext& context) = 0;
    virtual int perform(ActionContext& context) = 0;
};

struct IActionRegistry : Interface {
    static constexpr Guid IID = Guid::parse("efbab9cd-27d1-4993-a9b7-b55b548ce954");
    static constexpr const char* s_interfaceName = "IActionRegistry";
    // 0 when nothing of that name applies to the context's object. A folder answers its folder
    // action's state, else 1 when the name has file actions to walk its files with.
    virtual int canPerform(const String& name, ActionContext& context) = 0;
    // Runs the named action on the context's object; none when nothing of that name is known.
    virtual Ref<Object> performAction(const String& name, ActionContext& context) = 0;
    // A still valid result cached under the name for the context's data file, or none.
    virtual Ref<Object> getCachedResult(const String& name, ActionContext& context) = 0;
    // The first action of that name that applies to the context's object, or none.
    virtual Ref<IObjectAction> findAction(const String& name, ActionContext& context) = 0;
    virtual std::vector<Ref<IObjectAction>> getAllActions() = 0;
    virtual void registerAction(IObjectAction* action) = 0;
    virtual void unregisterAction(IObjectAction* action) = 0;
    virtual void registerFileSetAction(IFileSetAction* action) = 0;
    virtual void unregisterFileSetAction(IFileSetAction* action) = 0;
    // The file's cache entry, made when absent and `create` is true. Held for the caller, so a
    // "clean" on another thread cannot free it under a run that still uses it.
    virtual Ref<ActionCacheObject> getCacheObject(workspace::DataFile* file, bool create) = 0;
    virtual void removeCacheObject(workspace::DataFile* file) = 0;
};

// The actions registered under one name: object actions in registration order and at most one
// folder action, the first registered, until it is unregistered.
class TypeActionHolder : public Extends<TypeActionHolder, DataObject> {
public:
    static constexpr const char* s_className = "TypeActionHolder";
    using Actions = std::vector<Ref<IObjectAction>>;

    TypeActionHolder() = default;
    explicit TypeActionHolder(String name) : m_name(std::move(name)) {}

    // A snapshot that stays valid while other threads register and unregister.
    std::shared_ptr<const Actions> getActions() const { return m_snapshot; }
    void add(IObjectAction* action);
    void remove(IObjectAction* action);

    static void declareFields(ObjectFields& fields);

    String m_name;
    Ref<IFileSetAction> m_fileSetAction;
    Ref<VectorObject> m_actions;

private:
    std::shared_ptr<const Actions> m_snapshot = std::make_shared<Actions>();
};

class ActionRegistryImpl : public Extends<ActionRegistryImpl, CodeObject, IActionRegistry> {
public:
    static constexpr const char* s_className = "ActionRegistryImpl";

    // The registry's own log is used by runs without a log writer; the cache files go below
    // the cache folder. Registers the built-in "clean" and "writeCacheObject" actions.
    explicit ActionRegistryImpl(String cacheFolder);
    ~ActionRegistryImpl() override;

    // The process-wide registry, made on first use with its cache folder below the settings
    // folder.
    static ActionRegistryImpl* getGlobal();
    // "cache" in the settings folder.
    static String defaultCacheFolder();

    int canPerform(const String& name, ActionContext& context) override;
    Ref<Object> performAction(const String& name, ActionContext& context) override;
    Ref<Object> getCachedResult(const String& name, ActionContext& context) override;
    Ref<IObjectAction> findAction(const String& name, ActionContext& context) override;
    std::vector<Ref<IObjectAction>> getAllActions() override;
    void registerAction(IObjectAction* action) override;
    void unregisterAction(IObjectAction* action) override;
    void registerFileSetAction(IFileSetAction* action) override;
    void unregisterFileSetAction(IFileSetAction* action) override;
    Ref<ActionCacheObject> getCacheObject(workspace::DataFile* file, bool create) override;
    void removeCacheObject(workspace::DataFile* file) override;

    ProjectLog* getLog() const { return m_log.get(); }
    const String& getCacheFolder() const { return m_cacheFolder; }

private:
    struct Holder {
        std::shared_ptr<const TypeActionHolder::Actions> actions;
        Ref<IFileSetAction> fileSetAction;
    };
    struct CacheEntry {
        Weak<workspace::DataFile> file;
        Ref<ActionCacheObject> cache;
    };

    // Copies of the holder's lists; false when no holder has the name.
    bool findHolder(const String& name, Holder& holder) const;
    Ref<TypeActionHolder> holderFor(const String& name);
    Ref<Object> runOnFile(const TypeActionHolder::Actions& actions, ActionContext& context);
    Ref<Object> runOne(IObjectAction& action, ActionContext& context);
    int walkFolder(const Holder& holder, const String& name, workspace::FileSet& folder,
                   ActionContext& context);
    void logFailure(ActionContext& context, const String& line);

    Ref<ProjectLog> m_log;
    String m_cacheFolder;
    mutable std::mutex m_lock;
    std::unordered_map<const workspace::DataFile*, CacheEntry> m_cacheObjects;
    std::unordered_map<String, Ref<TypeActionHolder>> m_holders;
    std::vector<Ref<Object>> m_builtIns;
};

// The process-wide action registry.
IActionRegistry* globalActionRegistry();

// Records the names of the action interfaces (and of the interfaces only named elsewhere) with
// the runtime, in their fixed order; a second call changes nothing.
void registerActionInterfaces();

} // namespace olv::app

extern template class olv::ClassRecord<olv::app::TypeActionHolder>;
extern template class olv::ClassRecord<olv::app::ActionRegistryImpl>;
