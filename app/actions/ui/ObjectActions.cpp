/*
 * Answers questions about an object (caption, icon, children, menu, command state) and runs
 * commands on it by asking the handlers registered for its class and its base classes. The member
 * walk copies the chain of handlers under m_lock, then calls them one by one until a visitor is
 * satisfied. Named actions are looked for in the action registry first and then among those added
 * here; an event that no action or handler takes goes to the listener of its command or else to
 * the default listener. Failures of actions and listeners become lines of m_log. Requests to
 * refresh tool bars and menus are gathered by postUpdate into one queued event, which ends in
 * updateState.
 */
#include "app/actions/ui/ObjectActions.h"

#include "workspace/FileLists.h"

#include "platform/runtime/Throwable.h"
#include "platform/runtime/Values.h"
#include "platform/ui/Application.h"
#include "platform/ui/Component.h"
#include "platform/ui/TabSheet.h"

#include <array>
#include <mutex>

namespace olv::app {

namespace {

constexpr int kImageWidth = 17, kImageGrow = 16;

// Holds the flag for a scope when it was clear, and clears it however the scope is left.
class BusyGuard {
public:
    // The exchange tests and sets in one step, so of two overlapping guards only the first
    // acquires the flag.
    explicit BusyGuard(std::atomic<bool>& busy) : m_busy(busy), m_acquired(!busy.exchange(true)) {}
    ~BusyGuard()
    {
        // A guard that came second must leave the flag set for the one that holds it.
        if (m_acquired)
            m_busy.store(false);
    }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;
    bool acquired() const { return m_acquired; }

private:
    std::atomic<bool>& m_busy;
    bool m_acquired;
};

String objectText(const ActionContext& context)
{
    return context.object ? context.object->toString() : String();
}

// For the name "Open" and an object whose text is "a.txt" the line reads "Error : Action [Open] on
// object [a.txt] failed"; without an object it is "Error : Action [Open] failed".
String actionErrorText(const ActionContext& context, const String& name)
{
    String line = "Error : Action [" + name;
    if (context.object)
        line = line + "] on object [" + objectText(context);
    return line + "] failed";
}

// A null list adds nothing, and a null filter lets each element through.
void addElements(ui::ITree* tree, ui::TreeItem node, const VectorObject* elements, IObjectFilter* filter)
{
    if (!tree || !elements)
        return;
    for (const Ref<Object>& element : *elements)
        if (!filter || filter->accept(element.get()))
            tree->addItem(node, element.get());
}

} // namespace

// The handlers along one class chain, nearest class first. Chains rarely pass a dozen classes,
// so the common case needs no allocation.
class ObjectActions::HandlerChain {
public:
    void push(ObjectUI* handler)
    {
        if (m_size < kInline)
            m_inline[m_size] = handler;
        else
            m_more.push_back(handler);
        ++m_size;
    }
    std::size_t size() const { return m_size; }
    // Indexes 0 to 11 lie in the array and the rest in the vector, so handler 12 is m_more[0]. The
    // index is not checked; callers stay below size().
    ObjectUI& operator[](std::size_t i) const { return *(i < kInline ? m_inline[i] : m_more[i - kInline]); }

private:
    static constexpr std::size_t kInline = 12;
    std::array<ObjectUI*, kInline> m_inline{};
    std::vector<ObjectUI*> m_more;
    std::size_t m_size = 0;
};

// The action registry and the viewer registry are the global ones, shared with other instances.
// The log and the two file lists start as this object's own.
ObjectActions::ObjectActions()
    : m_registry(globalActionRegistry()), m_log(make<ProjectLog>()),
      m_modifiedFiles(make<workspace::ModifiedFiles>()), m_recentFiles(make<workspace::RecentFiles>()),
      m_viewerRegistry(queryInterface<IDocViewerRegistry>(globalDocViewerRegistry()))
{}

ObjectActions::~ObjectActions() = default;

ObjectActions* ObjectActions::getGlobal()
{
    // The first caller builds the object; callers on other threads wait until the initializer is
    // done, so they see the log already joined with the registry's.
    static const Ref<ObjectActions> global = [] {
        auto actions = make<ObjectActions>();
        // One log: the registry writes the lines of runs without a writer of their own into
        // the log the workspace shows, not into one nobody sees.
        if (auto* registry = dynamic_cast<ActionRegistryImpl*>(objectOf(actions->m_registry)))
            actions->m_log = registry->getLog();
        registerClass<ObjectActions>();
        registerClass<ObjectWithUI>();
        return actions;
    }();
    return global.get();
}

// Takes a snapshot of the global object's tables under its lock and releases that lock before
// taking this object's, so the two are not held together. Entries with the same key are
// overwritten, but settings objects and tool bars are appended, so a second call lists them twice.
// The viewer registry and the file lists are not copied.
void ObjectActions::copyFromGlobal()
{
    ObjectActions* global = getGlobal();
    if (global == this)
        return;
    std::unordered_map<const ClassHelper*, ObjectUI*> handlers;
    std::unordered_map<String, Ref<IObjectAction>> actions;
    std::unordered_map<String, ui::WeakInterface<ui::ActionListener>> listeners;
    std::vector<Ref<Object>> settings;
    std::vector<Ref<ui::JToolBar>> toolBars;
    Ref<ui::MenuBar> menuBar;
    Ref<ui::ImageList> images;
    Ref<ProjectLog> log;
    ui::ActionListener* defaultListener = nullptr;
    {
        const std::shared_lock lock(global->m_lock);
        handlers = global->m_handlers;
        actions = global->m_actions;
        listeners = global->m_commandListeners;
        settings = global->m_settingsObjects;
        toolBars = global->m_toolBars;
        menuBar = global->m_menuBar;
        images = global->m_imageList;
        log = global->m_log;
        defaultListener = global->m_defaultListener.get();
    }
    // addAction and addActionListener take m_lock themselves, so these loops must come before the
    // lock below. Each action is entered under its own name as well as under the copied key.
    for (const auto& [name, action] : actions)
        addAction(action.get(), name);
    for (const auto& [command, listener] : listeners)
        addActionListener(listener.get(), command);
    const std::unique_lock lock(m_lock);
    for (const auto& [cls, handler] : handlers)
        m_handlers[cls] = handler;
    m_settingsObjects.insert(m_settingsObjects.end(), settings.begin(), settings.end());
    m_toolBars.insert(m_toolBars.end(), toolBars.begin(), toolBars.end());
    // Unlike the tables, these are replaced outright, even when the global object has none.
    m_menuBar = menuBar;
    m_imageList = images;
    m_log = log;
    m_defaultListener = defaultListener;
}

// An id of -1 keeps the current menu bar or image list; another id replaces it, the menu bar with
// null when its object could not be made. Loading is done before the lock is taken, so readers
// wait only for the assignments.
void ObjectActions::loadResources(int menuId, int bitmapId)
{
    Ref<ui::MenuBar> menuBar;
    if (menuId != -1) {
        menuBar = queryInterface<ui::MenuBar>(globalRuntime().createObject("JMenuBarEx"));
        if (menuBar)
            menuBar->load(String::valueOf(menuId));
    }
    Ref<ui::ImageList> images;
    if (bitmapId != -1) {
        images = ui::newImageList();
        images->setColor(ui::Color::white);
        images->loadBitmap(bitmapId, kImageWidth, kImageGrow);
    }
    const std::unique_lock lock(m_lock);
    if (menuId != -1)
        m_menuBar = menuBar;
    if (bitmapId != -1)
        m_imageList = images;
}

// A null registry asks for a new one of this object's own, filled from the global one where it
// supports that.
void ObjectActions::setDocViewerRegistry(IDocViewerRegistry* registry)
{
    Ref<IDocViewerRegistry> chosen(registry);
    if (!chosen) {
        const Ref<Object> own = globalRuntime().createObject("DocViewerRegistryImpl");
        chosen = queryInterface<IDocViewerRegistry>(own);
        if (!chosen)
            return; // no registry class in this program: the current one stays
        if (auto config = queryInterface<IDocViewerRegistryConfig>(own))
            config->copyFromGlobal();
    }
    {
        const std::unique_lock lock(m_lock);
        m_viewerRegistry = chosen;
    }
    // Called after the lock is released, because the registry may ask this object something in
    // turn.
    chosen->setObjectActions(this);
}

void ObjectActions::addToolBar(ui::JToolBar* toolBar)
{
    const std::unique_lock lock(m_lock);
    m_toolBars.emplace_back(toolBar);
}

void ObjectActions::removeToolBar(ui::JToolBar* toolBar)
{
    const std::unique_lock lock(m_lock);
    // Takes out each entry of the tool bar, since adding it twice lists it twice.
    std::erase_if(m_toolBars, [&](const Ref<ui::JToolBar>& t) { return t.get() == toolBar; });
}

void ObjectActions::setDefaultListener(ui::ActionListener* listener)
{
    const std::unique_lock lock(m_lock);
    m_defaultListener = listener;
}

ui::ActionListener* ObjectActions::getDefaultListener() const
{
    const std::shared_lock lock(m_lock);
    return m_defaultListener.get();
}

void ObjectActions::addSettingsObject(Object* settings)
{
    const std::unique_lock lock(m_lock);
    m_settingsObjects.emplace_back(settings);
}

// A null handler removes the entry. The map stores plain pointers, so a handler has to outlive its
// registration here and in each object that took it over through copyFromGlobal.
void ObjectActions::registerObjectUI(ClassHelper* cls, ObjectUI* handler)
{
    const std::unique_lock lock(m_lock);
    if (handler)
        m_handlers[cls] = handler;
    else
        m_handlers.erase(cls);
}

// The alias is a second key to the same action. doCommand looks actions up by the decimal text of
// the command id, so an action with the alias "2200" is found for id 2200. A later action with the
// same key replaces the earlier one.
void ObjectActions::addAction(IObjectAction* action, const String& alias)
{
    if (!action)
        return;
    const String name = action->getName();
    const std::unique_lock lock(m_lock);
    m_actions[name] = action;
    if (!alias.isEmpty() && alias != name)
        m_actions[alias] = action;
}

// The listener is not held: its owner keeps it alive, and once it is gone commandListener answers
// null and the default listener takes over.
void ObjectActions::addActionListener(ui::ActionListener* listener, const String& command)
{
    const std::unique_lock lock(m_lock);
    m_commandListeners[command] = listener;
}

Ref<IObjectAction> ObjectActions::findNamedAction(const String& name) const
{
    return namedAction(name);
}

Ref<IObjectAction> ObjectActions::namedAction(const String& name) const
{
    const std::shared_lock lock(m_lock);
    auto it = m_actions.find(name);
    return it == m_actions.end() ? nullptr : it->second;
}

ui::ActionListener* ObjectActions::commandListener(const String& command) const
{
    const std::shared_lock lock(m_lock);
    auto it = m_commandListeners.find(command);
    return it == m_commandListeners.end() ? nullptr : it->second.get();
}

// Only the nearest handler counts here. If it has no answer, the base classes' handlers are not
// asked, unlike in walk.
ObjectUI* ObjectActions::findObjectUI(const ClassHelper* cls) const
{
    const std::shared_lock lock(m_lock);
    for (const ClassHelper* c = cls; c; c = c->getBaseClass()) {
        auto it = m_handlers.find(c);
        if (it != m_handlers.end())
            return it->second;
    }
    return nullptr;
}

ObjectActions::HandlerChain ObjectActions::handlersOf(const Object* object) const
{
    HandlerChain chain;
    if (!object)
        return chain;
    // One lock covers the whole climb, so the chain is a consistent picture even while another
    // thread registers handlers.
    const std::shared_lock lock(m_lock);
    for (const ClassHelper* c = object->getClass(); c; c = c->getBaseClass()) {
        auto it = m_handlers.find(c);
        if (it != m_handlers.end())
            chain.push(it->second);
    }
    return chain;
}

// The visitor answers true to stop, and walk returns whether one did. A null object has an empty
// chain, so the result is false and the callers' initial values stand.
template <class Visit>
bool ObjectActions::walk(const Object* object, Visit&& visit) const
{
    // Handlers run without the lock: they may register handlers or ask further questions.
    const HandlerChain chain = handlersOf(object);
    for (std::size_t i = 0; i < chain.size(); ++i)
        if (visit(chain[i]))
            return true;
    return false;
}

ActionContext ObjectActions::makeContext(Object* object)
{
    ActionContext context(object, this);
    context.recurse = m_contextFlag.load();
    return context;
}

// An empty caption counts as no answer and gives way to the object's own text.
String ObjectActions::getCaption(ActionContext& context)
{
    if (!context.object)
        return {};
    ObjectUI* handler = findObjectUI(context.object->getClass());
    const String caption = handler ? handler->getCaption(context) : String();
    return caption.isEmpty() ? context.object->toString() : caption;
}

bool ObjectActions::hasProperties(ActionContext& context)
{
    return walk(context.object, [&](ObjectUI& h) { return h.hasProperties(context); });
}

Ref<VectorObject> ObjectActions::getProperties(ActionContext& context)
{
    return listOfFirst(context, &ObjectUI::hasProperties, &ObjectUI::getProperties);
}

// The first handler that says it has a list decides, even if the list it then hands out is null;
// handlers further up are not asked.
Ref<VectorObject> ObjectActions::listOfFirst(ActionContext& context, bool (ObjectUI::*has)(ActionContext&),
                                             Ref<VectorObject> (ObjectUI::*get)(ActionContext&))
{
    Ref<VectorObject> list;
    walk(context.object, [&](ObjectUI& h) {
        if (!(h.*has)(context))
            return false;
        list = (h.*get)(context);
        return true;
    });
    return list;
}

Ref<VectorObject> ObjectActions::getColumnValues(ActionContext& context)
{
    Ref<VectorObject> values;
    // Assigns and tests at once: a null answer passes the question to the next handler, the first
    // list ends the walk. The column names and the popup menu below are found the same way.
    walk(context.object, [&](ObjectUI& h) { return bool(values = h.getColumnValues(context)); });
    return values;
}

Ref<VectorString> ObjectActions::getColumnNames(ActionContext& context)
{
    Ref<VectorString> names;
    walk(context.object, [&](ObjectUI& h) { return bool(names = h.getColumnNames(context)); });
    return names;
}

bool ObjectActions::hasChildren(ActionContext& context)
{
    bool answer = false;
    walk(context.object, [&](ObjectUI& h) {
        answer = h.hasChildren(context);
        // A handler can make its "no" final by marking the context handled; otherwise the base
        // classes' handlers are asked too.
        return answer || context.isHandled();
    });
    return answer;
}

Ref<VectorObject> ObjectActions::getChildren(ActionContext& context)
{
    return listOfFirst(context, &ObjectUI::hasChildren, &ObjectUI::getChildren);
}

Ref<ui::Menu> ObjectActions::getPopupMenu(ActionContext& context)
{
    Ref<ui::Menu> menu;
    walk(context.object, [&](ObjectUI& h) { return bool(menu = h.getPopupMenu(context)); });
    return menu;
}

ui::Font ObjectActions::getFont(ActionContext& context)
{
    ui::Font font;
    walk(context.object, [&](ObjectUI& h) {
        font = h.getFont(context);
        return !font.isEmpty();
    });
    return font;
}

// -1 means a handler has no icon to offer; if that holds for the whole chain, the default index is
// the answer.
int ObjectActions::getIconIndex(ActionContext& context, int flags)
{
    int index = -1;
    walk(context.object, [&](ObjectUI& h) {
        index = h.getIconIndex(context, flags);
        return index != -1;
    });
    return index == -1 ? kDefaultIconIndex : index;
}

// Each handler is asked for an image and then for an index before the next one gets its turn, so
// an index from a nearer class beats an image from a base class. The result is a null image when
// an index has to be used and no image list is loaded.
QImage ObjectActions::getIcon(ActionContext& context, int flags)
{
    QImage image;
    int index = -1;
    walk(context.object, [&](ObjectUI& h) {
        image = h.getIconImage(context, flags);
        if (!image.isNull())
            return true;
        index = h.getIconIndex(context, flags);
        return index != -1;
    });
    if (!image.isNull())
        return image;
    const Ref<ui::ImageList> images = getImageList();
    return images ? images->getImage(index == -1 ? kDefaultIconIndex : index) : QImage();
}

bool ObjectActions::addViewerTabs(Object* object, ui::ITabSheet* tabs)
{
    ActionContext context = makeContext(object);
    return walk(object, [&](ObjectUI& h) { return h.addViewerTabs(context, tabs); });
}

// A handler either adds the nodes itself and marks the context handled, or has its properties and
// then its children added for it. Offering either list ends the walk, even if the filter rejects
// all of it. After an exception the nodes added so far stay, and the flags reached by then are
// returned.
std::uint8_t ObjectActions::addChildNodes(Object* object, ui::ITree* tree, ui::TreeItem node,
                                          IObjectFilter* filter)
{
    ActionContext context = makeContext(object);
    context.filter = filter;
    try {
        if (tree && node) {
            const ui::TreeItem parentNode = tree->getParent(node);
            // Handlers can tell from the parent under which object the node sits; it stays null
            // for a node without a parent row.
            context.parent = parentNode ? tree->getItemObject(parentNode) : nullptr;
        }
        walk(object, [&](ObjectUI& h) {
            h.addTreeNodes(context, tree, node);
            if (context.isHandled())
                return true;
            if (h.hasProperties(context)) {
                addElements(tree, node, h.getProperties(context).get(), filter);
                context.setHandled();
            }
            if (h.hasChildren(context)) {
                addElements(tree, node, h.getChildren(context).get(), filter);
                context.setHandled();
            }
            return context.isHandled();
        });
    } catch (...) {
        logFailure(std::current_exception(), "Error : Opening [" + objectText(context) + "] failed");
    }
    return context.flags;
}

Ref<Object> ObjectActions::createViewer(Object* object)
{
    return componentFromChain(object, &ObjectUI::createViewer);
}

Ref<Object> ObjectActions::createOptionsPage(Object* object)
{
    return componentFromChain(object, &ObjectUI::createOptionsPage);
}

// The first handler that makes a component wins, and the viewer registry is asked only when none
// does. The answer is null when the registry is missing or has nothing either.
Ref<Object> ObjectActions::componentFromChain(Object* object, Ref<Object> (ObjectUI::*make)(ActionContext&))
{
    if (!object)
        return nullptr;
    ActionContext context = makeContext(object);
    Ref<Object> component;
    walk(object, [&](ObjectUI& h) { return bool(component = (h.*make)(context)); });
    if (!component)
        if (const Ref<IDocViewerRegistry> registry = getViewerRegistry())
            component = registry->createViewer(object);
    return component;
}

// 0 means that nobody here knows the name, which sends the question on to the next source. Code
// that runs an action on the strength of its state asks for exactly 1.
int ObjectActions::getActionState(ActionContext& context, const String& name)
{
    int state = m_registry->canPerform(name, context);
    if (state == 0)
        if (const Ref<IObjectAction> action = namedAction(name))
            state = action->canHandle(context);
    return state;
}

int ObjectActions::getCommandState(const String& command)
{
    if (ui::ActionListener* listener = commandListener(command)) {
        if (auto* ex = findInterface<ui::ActionListenerEx>(listener)) {
            const Ref<Object> hold = keepAlive(listener);
            // A state of 0 from the command's own listener is no answer, so the default listener
            // is asked next.
            if (const int state = ex->getActionState(command))
                return state;
        }
    }
    ui::ActionListener* fallback = getDefaultListener();
    auto* ex = findInterface<ui::ActionListenerEx>(fallback);
    if (!ex)
        return 0;
    // A default listener that asks back here gets 0 instead of recursing without end.
    // dispatchActionEvent uses the same flag, so 0 is also the answer while the default listener
    // is handling an event.
    const BusyGuard busy(m_busy);
    if (!busy.acquired())
        return 0;
    const Ref<Object> hold = keepAlive(fallback);
    return ex->getActionState(command);
}

// The order runs from the specific to the general: named actions, handlers of the object's
// classes, then the listeners. The first state other than 0 wins; without an object only the
// listeners are asked.
int ObjectActions::getObjectCommandState(ActionContext& context, const String& command)
{
    if (context.object) {
        int state = getActionState(context, command);
        if (state != 0)
            return state;
        walk(context.object, [&](ObjectUI& h) {
            state = h.getCommandState(context, command);
            return state != 0;
        });
        if (state != 0)
            return state;
    }
    return getCommandState(command);
}

std::uint8_t ObjectActions::doCommand(ActionContext& context, int id)
{
    const String command = String::valueOf(id);
    try {
        if (const Ref<IObjectAction> action = namedAction(command)) {
            action->perform(context);
            // An action that does its work without marking the context handled lets the handlers
            // below run for the same command.
            if (context.isHandled())
                return context.flags;
        }
        walk(context.object, [&](ObjectUI& h) {
            // A handler runs a command only if it reports state 1 for it; the walk still goes on
            // until one marks the context handled.
            if (h.getCommandState(context, command) == 1)
                h.doCommand(context, id);
            return context.isHandled();
        });
    } catch (...) {
        logFailure(std::current_exception(), actionErrorText(context, command));
    }
    return context.flags;
}

bool ObjectActions::actionPerformed(ActionContext& context, ui::ActionEvent& event)
{
    if (context.object) {
        try {
            // The command "2200" parses to id 2200 and goes to doCommand, while a word such as
            // "refresh" throws and skips to the listeners. An id that nobody marks as handled
            // reaches them as well.
            const int id = Integer::parseInt(event.getActionCommand());
            if (doCommand(context, id) & ActionContext::HANDLED)
                return true;
        } catch (const NumberFormatException&) {
            // not a command id: only the listeners may know it
        }
    }
    return dispatchActionEvent(event);
}

// True means that a listener was called and returned, not that it did anything with the event.
// Without a listener, on re-entry or after an exception the answer is false.
bool ObjectActions::dispatchActionEvent(ui::ActionEvent& event)
{
    const String command = event.getActionCommand();
    try {
        if (ui::ActionListener* listener = commandListener(command)) {
            // The listener may drop its last owner while it handles the event; the hold keeps it
            // alive until the call returns.
            const Ref<Object> hold = keepAlive(listener);
            listener->actionPerformed(event);
            return true;
        }
        ui::ActionListener* fallback = getDefaultListener();
        if (!fallback)
            return false;
        // A default listener that hands the event back here is not entered a second time.
        const BusyGuard busy(m_busy);
        if (!busy.acquired())
            return false;
        const Ref<Object> hold = keepAlive(fallback);
        fallback->actionPerformed(event);
        return true;
    } catch (...) {
        logFailure(std::current_exception(), "Error : Action [" + command + "] failed");
        return false;
    }
}

std::uint8_t ObjectActions::dispatchKeyEvent(ActionContext& context, ui::KeyEvent& event)
{
    if (!context.object)
        return 0;
    // The key climbs the class chain until a handler marks the context handled, so a nearer class
    // can keep it from its base classes.
    walk(context.object, [&](ObjectUI& h) {
        h.keyPressed(context, event);
        return context.isHandled();
    });
    return context.flags;
}

Ref<Object> ObjectActions::runNamedAction(ActionContext& context, const String& name)
{
    try {
        Ref<Object> result = m_registry->performAction(name, context);
        // A null result alone does not mean that nothing ran: an action may finish without a
        // result and mark the context handled. The action added here must not run on top of that.
        if (!result && !context.isHandled()) {
            const Ref<IObjectAction> action = namedAction(name);
            if (action && action->canHandle(context) == 1)
                result = action->perform(context);
        }
        return result;
    } catch (...) {
        reportActionError(context, name);
        return nullptr;
    }
}

Ref<Object> ObjectActions::performAction(const String& name, Object* target, bool logged, LogWriter* log)
{
    ActionContext context = makeContext(target);
    // Declared outside the branch because the context points at it until runNamedAction returns.
    LogWriter topLevel;
    if (logged) {
        if (!log) {
            // A caller without a writer of its own gets one that writes straight to this object's
            // log.
            topLevel.setLog(m_log.get());
            log = &topLevel;
        }
        context.logWriter = log;
    }
    return runNamedAction(context, name);
}

Ref<Object> ObjectActions::showViewer(ui::Component* component, const String& title)
{
    const Ref<IDocViewerRegistry> registry = getViewerRegistry();
    return registry ? registry->createViewerFrame(component, title) : nullptr;
}

// Creates the viewer, puts it in a frame and gives the frame the font the object's handlers
// choose. An empty font leaves the frame's own font alone, and without a viewer no frame is made.
Ref<Object> ObjectActions::openViewer(Object* object, const String& title)
{
    const Ref<Object> viewer = createViewer(object);
    if (!viewer)
        return nullptr;
    Ref<Object> frame = showViewer(ui::componentOf(viewer.get()).get(), title);
    ActionContext context = makeContext(object);
    const ui::Font font = getFont(context);
    if (frame && !font.isEmpty())
        if (const Ref<ui::Component> window = ui::componentOf(frame.get()))
            window->setFont(font);
    return frame;
}

// The settings objects come first, then the registry's options, then those of the actions. The
// settings are copied under the lock and the rest is gathered without it, since the registry and
// the actions run code of their own.
Ref<VectorObject> ObjectActions::getGlobalOptions()
{
    auto options = make<VectorObject>();
    std::vector<Ref<Object>> settings;
    {
        const std::shared_lock lock(m_lock);
        settings = m_settingsObjects;
    }
    for (Ref<Object>& s : settings)
        options->add(std::move(s));
    if (const Ref<IDocViewerRegistry> registry = getViewerRegistry())
        registry->getGlobalOptions(*options);
    for (const Ref<IObjectAction>& action : m_registry->getAllActions())
        if (action)
            if (Ref<Object> shared = action->getGlobalOptions())
                options->add(std::move(shared));
    return options;
}

void ObjectActions::reportActionError(ActionContext& context, const String& name)
{
    m_log->addText(actionErrorText(context, name));
}

// Must be given a caught exception. It is rethrown here only to sort it by type: a Throwable
// brings its own text, anything else is logged as the fallback text.
void ObjectActions::logFailure(const std::exception_ptr& failure, const String& fallback)
{
    try {
        std::rethrow_exception(failure);
    } catch (const Throwable& t) {
        m_log->addText(t.toString());
    } catch (...) {
        m_log->addText(fallback);
    }
}

// Returns how many requests were already waiting. Of three calls before the event runs, the first
// gets 0 and queues it, the others get 1 and 2 and queue nothing.
int ObjectActions::postUpdate()
{
    const int before = m_pendingUpdates.fetch_add(1);
    if (before != 0)
        return before;
    auto event = make<ui::ActionEvent>(this, ui::ActionEvent::ACTION_PERFORMED, kRefreshCommand);
    try {
        // The queued event holds this object until it has run.
        ui::EventQueue::invokeLater(this, std::move(event));
    } catch (const IllegalStateException&) {
        // No message loop yet: nothing shows a state, and the next request queues anew.
        m_pendingUpdates.store(0);
    }
    return 0;
}

void ObjectActions::updateState()
{
    // Cleared before any state is read, so a request made during the refresh queues another event
    // instead of being lost.
    m_pendingUpdates.store(0);
    // The loop runs over a copy of the list, so a tool bar may be added or removed while states
    // are updated.
    for (const Ref<ui::JToolBar>& toolBar : getToolBars())
        toolBar->updateState();
    const Ref<ui::MenuBar> menuBar = getMenuBar();
    ui::ActionListener* fallback = getDefaultListener();
    auto* ex = findInterface<ui::ActionListenerEx>(fallback);
    // Menu items take their state from the default listener alone; without one that can tell
    // states they stay as they are.
    if (!menuBar || !ex)
        return;
    const Ref<Object> hold = keepAlive(fallback);
    for (int i = 0; i < menuBar->getMenuCount(); ++i)
        ui::MenuHelper::updateState(menuBar->getMenu(i).get(), ex);
}

// Receives the event that postUpdate queued with this object as its listener; other commands are
// ignored.
void ObjectActions::actionPerformed(ui::ActionEvent& event)
{
    if (event.getActionCommand() == kRefreshCommand)
        updateState();
}

// The reference is counted while the lock is held, so it stays valid if another thread sets a new
// registry right after. The getters below work the same way.
Ref<IDocViewerRegistry> ObjectActions::getViewerRegistry() const
{
    const std::shared_lock lock(m_lock);
    return m_viewerRegistry;
}

Ref<ui::ImageList> ObjectActions::getImageList() const
{
    const std::shared_lock lock(m_lock);
    return m_imageList;
}

Ref<ui::MenuBar> ObjectActions::getMenuBar() const
{
    const std::shared_lock lock(m_lock);
    return m_menuBar;
}

std::vector<Ref<ui::JToolBar>> ObjectActions::getToolBars() const
{
    const std::shared_lock lock(m_lock);
    return m_toolBars;
}

// The pointer is borrowed: the list belongs to this object and must not be used beyond its life.
workspace::ModifiedFiles* ObjectActions::getModifiedFiles() const
{
    return m_modifiedFiles.get();
}

workspace::RecentFiles* ObjectActions::getRecentFiles() const
{
    return m_recentFiles.get();
}

// ActionContext's operations that reach ObjectActions.

int ActionContext::getCommandState(const String& command)
{
    // A context without an ObjectActions gives 0, the same answer as for a command nobody knows.
    return objectActions ? objectActions->getObjectCommandState(*this, command) : 0;
}

Ref<ui::Menu> ActionContext::getPopupMenu()
{
    return objectActions ? objectActions->getPopupMenu(*this) : nullptr;
}

// Shows a stream in a text or a binary viewer, in a frame titled with the object's text, or with
// an empty title if the context has no object. Without a viewer registry nothing is opened and the
// answer is null.
Ref<Object> ActionContext::openViewer(InputStream* stream, bool asText)
{
    if (!objectActions)
        return nullptr;
    const Ref<IDocViewerRegistry> registry = objectActions->getViewerRegistry();
    if (!registry)
        return nullptr;
    const Ref<Object> viewer =
        asText ? registry->createTextViewer(stream) : registry->createBinaryViewer(stream);
    return objectActions->showViewer(ui::componentOf(viewer.get()).get(),
                                     object ? object->toString() : String());
}

} // namespace olv::app

template class olv::ClassRecord<olv::app::ObjectActions>;
