// The named actions that run on files and folders ("parse", "tokenize", "view", "clean", ...),
// and the process-wide registry that holds them by name and runs them.
#pragma once

#include "app/actions/ActionContext.h"

#include <vector>

namespace olv::workspace {
class DataFile;
}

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
    // 0 when nothing of that name applies to the context's object.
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
    // The file's cache entry, made when absent and `create` is true; not held for the caller.
    virtual ActionCacheObject* getCacheObject(workspace::DataFile* file, bool create) = 0;
};

// The process-wide action registry. Until the registry of named actions joins the program this
// is a registry that holds nothing: every question answers "nothing registered" and
// registrations are dropped.
IActionRegistry* globalActionRegistry();

} // namespace olv::app
