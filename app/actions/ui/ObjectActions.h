// ObjectActions: the hub that binds captions, icons, children, menus, commands, keys and
// viewers to objects by their class. Each subsystem registers one ObjectUI handler per class
// and any number of named actions; viewers and the workspace pane ask about the object under
// the cursor, and the question walks the object's class chain (its class, then each base
// class) asking the registered handlers in turn. It also owns the main window's shared command
// machinery: the menu bar, the toolbar image list, the toolbars whose button states it
// refreshes, the command-listener table and the default listener, the project log that
// failures go to, and the deferred refresh of command states.
//
// There is one process-wide instance (getGlobal); the workspace pane and the settings viewer
// make private ones filled from it (copyFromGlobal). Questions and commands run on the message
// loop; the tables are guarded, so actions on workers may also register, run named actions,
// write into the log and call postUpdate. Handlers are called without any lock held.
#pragma once

#include "app/actions/ActionContext.h"
#include "app/actions/ActionRegistry.h"
#include "app/actions/ProjectLog.h"
#include "app/actions/ui/DocViewerRegistry.h"
#include "app/actions/ui/ObjectUI.h"

#include "platform/ui/ImageList.h"
#include "platform/ui/Menu.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/model/ListenerList.h"

#include <atomic>
#include <shared_mutex>
#include <unordered_map>

namespace olv::workspace {
class ModifiedFiles;
class RecentFiles;
} // namespace olv::workspace

namespace olv::app {

// Its ActionListener receives only the deferred-refresh event.
class ObjectActions : public Extends<ObjectActions, CodeObject, ui::ActionListener> {
public:
    static constexpr const char* s_className = "ObjectActions";
    // The command of the deferred-refresh event (0xF000).
    static constexpr const char* kRefreshCommand = "61440";
    // The icon of an object that no handler gives one.
    static constexpr int kDefaultIconIndex = 9;

    ObjectActions();
    ~ObjectActions() override;

    // The process-wide object, made on the first call, which also registers the classes
    // "ObjectActions" and "ObjectWithUI".
    static ObjectActions* getGlobal();
    // The context's object actions, the global ones when it has none.
    static ObjectActions* of(const ActionContext& context)
    {
        return context.objectActions ? context.objectActions : getGlobal();
    }
    // Copies the global object's handlers, named actions, settings objects, toolbars, command
    // listeners and default listener into this one, and shares its menu bar, image list and
    // project log (the global log is the action registry's own).
    void copyFromGlobal();
    // Builds the menu bar from a menu resource and the image list from a bitmap resource
    // (cells 17 pixels wide, white as the transparent colour); -1 leaves either out.
    void loadResources(int menuId, int bitmapId);
    // With a registry, that one; with none, a new "DocViewerRegistryImpl" filled from the global
    // registry. Either way the registry is told this ObjectActions.
    void setDocViewerRegistry(IDocViewerRegistry* registry);
    void setContextFlag(std::uint8_t flag) { m_contextFlag.store(flag); }
    std::uint8_t getContextFlag() const { return m_contextFlag.load(); }
    void addToolBar(ui::JToolBar* toolBar);
    void removeToolBar(ui::JToolBar* toolBar);
    // Receives the commands no table entry takes; not held.
    void setDefaultListener(ui::ActionListener* listener);
    ui::ActionListener* getDefaultListener() const;
    // Listed first by getGlobalOptions.
    void addSettingsObject(Object* settings);

    // At most one handler per class; a later one replaces the earlier, none takes it away.
    // Handlers are not held.
    void registerObjectUI(ClassHelper* cls, ObjectUI* handler);
    // Enters the action under its own name and, when different and not empty, under the alias
    // too (a command id in decimal text).
    void addAction(IObjectAction* action, const String& alias = {});
    // The listener (not held) of one command.
    void addActionListener(ui::ActionListener* listener, const String& command);
    Ref<IObjectAction> findNamedAction(const String& name) const;

    // The handler of the nearest class on the chain from `cls` upwards, or none.
    ObjectUI* findObjectUI(const ClassHelper* cls) const;
    // The nearest handler's caption; the object's own text when it has none or answers empty.
    String getCaption(ActionContext& context);
    bool hasProperties(ActionContext& context);
    Ref<VectorObject> getProperties(ActionContext& context);
    Ref<VectorObject> getColumnValues(ActionContext& context);
    // The titles of those values: the first handler along the chain that gives any.
    Ref<VectorString> getColumnNames(ActionContext& context);
    bool hasChildren(ActionContext& context);
    Ref<VectorObject> getChildren(ActionContext& context);
    Ref<ui::Menu> getPopupMenu(ActionContext& context);
    ui::Font getFont(ActionContext& context);
    // The first index that is not -1; kDefaultIconIndex when no handler gives one.
    int getIconIndex(ActionContext& context, int flags);
    // A handler's own image, else the image of the icon index in the image list.
    QImage getIcon(ActionContext& context, int flags);
    bool addViewerTabs(Object* object, ui::ITabSheet* tabs);
    // Adds the object's properties and children under the node (each passed through the
    // filter) and answers the result flags. Failures go to the log.
    std::uint8_t addChildNodes(Object* object, ui::ITree* tree, ui::TreeItem node, IObjectFilter* filter);
    // The nearest handler's viewer, else the viewer registry's.
    Ref<Object> createViewer(Object* object);
    Ref<Object> createOptionsPage(Object* object);

    // The action registry's state for the named action, else that of the action entered here.
    int getActionState(ActionContext& context, const String& name);
    // The state the command listeners, then the default listener, give; 0 without an answer.
    int getCommandState(const String& command);
    // The state for the context's object: its named action, its handlers, then the listeners.
    int getObjectCommandState(ActionContext& context, const String& command);
    // Runs a command: the action entered under its decimal text first, then each handler
    // whose state for it is exactly 1. Answers the result flags; failures go to the log.
    std::uint8_t doCommand(ActionContext& context, int id);
    // The event's command on the context's object, else to the listeners. True when handled.
    bool actionPerformed(ActionContext& context, ui::ActionEvent& event);
    // The command's listener, else the default listener (never re-entered). Failures go to the
    // log and answer false.
    bool dispatchActionEvent(ui::ActionEvent& event);
    // Offers the key to the handlers until one takes it; answers the result flags.
    std::uint8_t dispatchKeyEvent(ActionContext& context, ui::KeyEvent& event);
    // The registry's action of that name, else the one entered here when it takes the object
    // (canHandle exactly 1). A failure is logged and answers none.
    Ref<Object> runNamedAction(ActionContext& context, const String& name);
    // runNamedAction on the target; when logged, the items go to `log`, or with none to the
    // top level of this object's log.
    Ref<Object> performAction(const String& name, Object* target, bool logged, LogWriter* log = nullptr);

    // The component in a new frame of the viewer registry; answers the frame.
    Ref<Object> showViewer(ui::Component* component, const String& title);
    // The object's viewer in a new frame, with the object's font; none without a viewer.
    Ref<Object> openViewer(Object* object, const String& title);
    // The settings objects: this object's, then the viewer factories', then the actions'.
    Ref<VectorObject> getGlobalOptions();
    // Logs "Error : Action [name] on object [text] failed" (the middle only with an object).
    void reportActionError(ActionContext& context, const String& name);

    // Asks for a refresh of command states. The first request after a refresh queues one
    // event for the message loop; later ones only count. Safe from any thread. Answers the
    // number of requests counted before this one.
    int postUpdate();
    int getPendingUpdates() const { return m_pendingUpdates.load(); }
    // Refreshes the toolbars and, through the default listener, every top-level menu.
    void updateState();
    // The deferred-refresh event.
    void actionPerformed(ui::ActionEvent& event) override;

    // A context for the object with this ObjectActions and its mode byte.
    ActionContext makeContext(Object* object);

    ProjectLog* getLog() const { return m_log.get(); }
    IActionRegistry* getRegistry() const { return m_registry; }
    Ref<IDocViewerRegistry> getViewerRegistry() const;
    Ref<ui::ImageList> getImageList() const;
    Ref<ui::MenuBar> getMenuBar() const;
    std::vector<Ref<ui::JToolBar>> getToolBars() const;
    workspace::ModifiedFiles* getModifiedFiles() const;
    workspace::RecentFiles* getRecentFiles() const;

private:
    class HandlerChain;
    HandlerChain handlersOf(const Object* object) const;
    // Calls `visit` with each handler of the object's chain, nearest first, until it answers
    // true; answers whether one did.
    template <class Visit>
    bool walk(const Object* object, Visit&& visit) const;
    // The list `get` gives of the first handler whose `has` is true.
    Ref<VectorObject> listOfFirst(ActionContext& context, bool (ObjectUI::*has)(ActionContext&),
                                  Ref<VectorObject> (ObjectUI::*get)(ActionContext&));
    // The first component the chain's handlers make with `make`, else the viewer registry's.
    Ref<Object> componentFromChain(Object* object, Ref<Object> (ObjectUI::*make)(ActionContext&));
    Ref<IObjectAction> namedAction(const String& name) const;
    ui::ActionListener* commandListener(const String& command) const;
    // The text of a failure in a handler or an action: a Throwable's own, else `fallback`.
    void logFailure(const std::exception_ptr& failure, const String& fallback);

    IActionRegistry* m_registry;
    std::atomic<std::uint8_t> m_contextFlag{0};
    Ref<ProjectLog> m_log;
    Ref<workspace::ModifiedFiles> m_modifiedFiles;
    Ref<workspace::RecentFiles> m_recentFiles;
    std::atomic<bool> m_busy{false};
    std::atomic<int> m_pendingUpdates{0};

    mutable std::shared_mutex m_lock; // guards everything below
    std::unordered_map<const ClassHelper*, ObjectUI*> m_handlers;
    Ref<ui::ImageList> m_imageList;
    Ref<ui::MenuBar> m_menuBar;
    std::vector<Ref<ui::JToolBar>> m_toolBars;
    Ref<IDocViewerRegistry> m_viewerRegistry;
    std::vector<Ref<Object>> m_settingsObjects;
    ui::WeakInterface<ui::ActionListener> m_defaultListener;
    std::unordered_map<String, Ref<IObjectAction>> m_actions;
    std::unordered_map<String, ui::WeakInterface<ui::ActionListener>> m_commandListeners;
};

} // namespace olv::app

extern template class olv::ClassRecord<olv::app::ObjectActions>;
