/*
 * Wraps Qt's menus and menu bars, and carries commands one way and item states the other. Every
 * command item keeps its id as a property on its QAction. A choice comes in through Qt's triggered
 * signal, and the menu holding the item sends it to the nearest listeners found by climbing the
 * parent links. When a menu opens, those listeners are asked for the states to show. The
 * MenuHelper functions forward to JMenu and JMenuBarEx and do nothing, or answer none, for a null
 * menu.
 */
#include "platform/ui/Menu.h"

#include "platform/os/MenuTemplate.h"
#include "platform/os/ProgramResources.h"
#include "platform/runtime/Throwable.h"
#include "platform/runtime/Values.h"
#include "platform/ui/Component.h"
#include "platform/ui/Font.h"
#include "platform/ui/MessageBox.h"

#include <QCursor>

namespace olv::ui {

namespace {

constexpr const char* kCommandProperty = "olvCommand";

// Answers 0 for a null action and for one without the property, such as a separator, so callers
// can treat 0 as no command.
int commandOf(const QAction* action)
{
    const QVariant v = action ? action->property(kCommandProperty) : QVariant();
    return v.isValid() ? v.toInt() : 0;
}

void applyState(QAction* action, int state)
{
    action->setEnabled(isEnabledState(state));
    // Checkable comes before checked because Qt shows a tick only on a checkable action. The flag
    // is never cleared here: an item once ticked stays checkable, merely unticked, in its later
    // states.
    action->setCheckable(state == STATE_CHECKED || action->isCheckable());
    action->setChecked(state == STATE_CHECKED);
}

// Recurses depth first, filling each popup before hanging it in its parent. The local reference
// ends with the loop step; addMenu's own reference keeps the popup alive.
void build(JMenu& menu, const std::vector<os::MenuTemplateItem>& items)
{
    for (const os::MenuTemplateItem& item : items) {
        if (item.isPopup()) {
            auto popup = make<JMenu>();
            build(*popup, item.items);
            menu.addMenu(item.text, popup.get());
        } else if (item.isSeparator()) {
            menu.addSeparator();
        } else {
            QAction* action = menu.addItem(static_cast<int>(item.id), item.text);
            // Both template options end as a disabled item, and only until updateState next asks a
            // listener about its id.
            if (item.options & (os::MenuTemplateItem::Grayed | os::MenuTemplateItem::Disabled))
                action->setEnabled(false);
            if (item.options & os::MenuTemplateItem::Checked) {
                action->setCheckable(true);
                action->setChecked(true);
            }
        }
    }
}

JMenu* asMenu(Menu* menu)
{
    return objectAs<JMenu>(menu);
}

} // namespace

// The action is held by a QPointer, which turns null when Qt deletes the action. An item object
// that outlives its menu entry then answers empty, 0 or false, and its setters do nothing.
String MenuItem::getLabel() const
{
    return m_action ? fromQString(m_action->text()) : String();
}

void MenuItem::setLabel(const String& label)
{
    if (m_action)
        m_action->setText(toQString(label));
}

int MenuItem::getCommandId() const
{
    return commandOf(m_action);
}

bool MenuItem::isEnabled() const
{
    return m_action && m_action->isEnabled();
}

bool MenuItem::isChecked() const
{
    return m_action && m_action->isChecked();
}

bool MenuItem::isCheckbox() const
{
    return m_action && m_action->isCheckable();
}

void MenuItem::setEnabled(bool on)
{
    if (m_action)
        m_action->setEnabled(on);
}

// Ignored for an item that is not checkable; setState with STATE_CHECKED makes it so first.
void MenuItem::setChecked(bool on)
{
    if (m_action && m_action->isCheckable())
        m_action->setChecked(on);
}

void MenuItem::setState(int state)
{
    if (m_action)
        applyState(m_action, state);
}

// The lambdas capture this without a context object, so the connections last as long as the QMenu
// does. The destructor deletes the QMenu and so ends them.
JMenu::JMenu() : m_menu(new QMenu)
{
    QObject::connect(m_menu, &QMenu::triggered, [this](QAction* a) { onTriggered(a); });
    QObject::connect(m_menu, &QMenu::aboutToShow, [this] { onAboutToShow(); });
}

JMenu::~JMenu()
{
    delete m_menu.data();
}

String JMenu::getLabel()
{
    return m_menu ? fromQString(m_menu->title()) : String();
}

void JMenu::setLabel(const String& label)
{
    if (m_menu)
        m_menu->setTitle(toQString(label));
}

int JMenu::getItemCount()
{
    return m_menu ? static_cast<int>(m_menu->actions().size()) : 0;
}

// Null for an index out of range, which Qt's insert calls take as "append". In a menu of three
// items, index 1 inserts before the second, while -1 and 3 both add at the end.
QAction* JMenu::actionAt(int index)
{
    const auto actions = m_menu->actions();
    return index >= 0 && index < actions.size() ? actions[index] : nullptr;
}

QAction* JMenu::addItem(int id, const String& caption, int index)
{
    // The menu must be the action's parent: onTriggered recognises its own items by it, and
    // removeItem decides by it what to delete.
    auto* action = new QAction(toQString(caption), m_menu);
    action->setProperty(kCommandProperty, id);
    m_menu->insertAction(actionAt(index), action);
    return action;
}

QAction* JMenu::addSeparator(int index)
{
    auto* action = new QAction(m_menu);
    action->setSeparator(true);
    m_menu->insertAction(actionAt(index), action);
    return action;
}

void JMenu::addMenu(const String& caption, JMenu* popup, int index)
{
    if (!popup)
        return;
    popup->setLabel(caption);
    // The link upward is weak while m_popups owns the popup, so parent and child do not keep each
    // other alive. Through it the popup's choices reach this menu's listeners.
    popup->setParentSource(this);
    m_popups.emplace_back(popup);
    m_menu->insertMenu(actionAt(index), popup->getQMenu());
}

void JMenu::removeItem(int index)
{
    QAction* action = actionAt(index);
    if (!action)
        return;
    if (QMenu* sub = action->menu())
        std::erase_if(m_popups, [&](const Ref<JMenu>& p) { return p->getQMenu() == sub; });
    m_menu->removeAction(action);
    if (action->parent() == m_menu)
        delete action;
}

// The action knows only the QMenu, so the JMenu that wraps it is looked up by comparing pointers.
Ref<JMenu> JMenu::getPopup(int index)
{
    QAction* action = actionAt(index);
    QMenu* sub = action ? action->menu() : nullptr;
    for (const Ref<JMenu>& p : m_popups)
        if (sub && p->getQMenu() == sub)
            return p;
    return nullptr;
}

// Makes a new object on each call, so two calls for one index give different objects over the same
// action.
Ref<MenuItem> JMenu::getItem(int index)
{
    QAction* action = actionAt(index);
    if (!action || action->menu() || action->isSeparator())
        return nullptr;
    return make<MenuItem>(this, action);
}

// Searches in item order and goes into a popup where it stands, so the first match wins: id 5
// inside a popup at index 0 is found before id 5 at index 1. setState, in contrast, changes every
// match.
Ref<MenuItem> JMenu::findItem(int id)
{
    for (QAction* action : m_menu->actions()) {
        if (action->menu()) {
            for (const Ref<JMenu>& p : m_popups)
                if (p->getQMenu() == action->menu())
                    if (auto found = p->findItem(id))
                        return found;
        } else if (!action->isSeparator() && commandOf(action) == id) {
            return make<MenuItem>(this, action);
        }
    }
    return nullptr;
}

void JMenu::setState(int id, int state)
{
    for (QAction* action : m_menu->actions())
        if (!action->menu() && !action->isSeparator() && commandOf(action) == id)
            applyState(action, state);
    for (const Ref<JMenu>& p : m_popups)
        p->setState(id, state);
}

// Items with an id of 0 or less keep their state. The listener gets the id as decimal text, 57 as
// "57", and the same listener is asked for the popups, even those with listeners of their own.
void JMenu::updateState(ActionListenerEx* listener)
{
    if (!listener)
        return;
    for (QAction* action : m_menu->actions())
        if (!action->menu() && !action->isSeparator() && commandOf(action) > 0)
            applyState(action, listener->getActionState(String::valueOf(commandOf(action))));
    for (const Ref<JMenu>& p : m_popups)
        p->updateState(listener);
}

// The first menu with live listeners takes the command alone; those above it hear nothing. A menu
// bar ends the climb even when its list is empty, and a chain without listeners gives an empty
// result.
std::vector<LiveListener<ActionListener>> JMenu::nearestListeners()
{
    for (Object* level = this; level;) {
        if (auto* m = dynamic_cast<JMenu*>(level)) {
            auto listeners = m->m_listeners.live();
            if (!listeners.empty())
                return listeners;
            level = m->m_parent.get();
        } else if (auto* bar = dynamic_cast<JMenuBarEx*>(level)) {
            return bar->listeners();
        } else {
            break;
        }
    }
    return {};
}

// With several such listeners, each overwrites the enabled and checked states set by the one
// before, so the last decides.
void JMenu::onAboutToShow()
{
    // Command states are asked as a menu opens, of every listener that can tell them.
    for (const auto& l : nearestListeners())
        if (auto* ex = findInterface<ActionListenerEx>(l.get()))
            updateState(ex);
}

bool JMenu::fireCommand(int id)
{
    // The list is gathered before the first call, so the loop does not walk m_listeners itself
    // while a listener may be changing it.
    const auto listeners = nearestListeners();
    auto event = ActionEvent::command(this, id);
    for (const auto& l : listeners)
        l->actionPerformed(*event);
    return !listeners.empty();
}

void JMenu::onTriggered(QAction* action)
{
    // Qt reports a choice to every menu up the chain; only the menu that holds the item sends it.
    if (action->parent() != m_menu || action->menu())
        return;
    const int id = commandOf(action);
    if (id <= 0)
        return;
    // A listener may drop the last other reference to this menu while it handles the command.
    const Ref<Object> keep = keepAlive(this);
    // Qt does not support exceptions leaving a slot, so a Throwable is reported here.
    try {
        fireCommand(id);
    } catch (const Throwable& t) {
        t.showErrorMessage();
    }
}

JMenuBarEx::JMenuBarEx() : m_bar(new QMenuBar)
{
    m_bar->setNativeMenuBar(false);
}

JMenuBarEx::~JMenuBarEx()
{
    // A bar with a parent widget belongs to that widget, which deletes it. The pointer is null if
    // that has already happened.
    if (m_bar && !m_bar->parent())
        delete m_bar.data();
}

void JMenuBarEx::load(const String& menuId)
{
    const int id = Integer::parseInt(menuId.trim());
    const auto bytes = os::findResource(os::ResourceType::Menu, static_cast<std::uint16_t>(id));
    // The range check is needed although a resource was found, because the cast keeps only 16
    // bits: 65537 would look up menu 1.
    if (!bytes || id < 0 || id > 0xFFFF)
        throw IllegalArgumentException("no menu resource " + menuId);
    for (const os::MenuTemplateItem& top : os::decodeMenuTemplate(*bytes)) {
        auto popup = make<JMenu>();
        build(*popup, top.items);
        addMenu(top.text, popup.get());
    }
}

Ref<Menu> JMenuBarEx::getMenu(int index)
{
    if (index < 0 || index >= getMenuCount())
        return nullptr;
    return Ref<Menu>(m_menus[static_cast<std::size_t>(index)].get());
}

void JMenuBarEx::addMenu(const String& caption, Menu* menu)
{
    JMenu* popup = asMenu(menu);
    if (!popup || !m_bar)
        return;
    popup->setLabel(caption);
    popup->setParentSource(this);
    // Added to the list and the bar together, so that getMenu's index follows the order on the
    // bar.
    m_menus.emplace_back(popup);
    m_bar->addMenu(popup->getQMenu());
}

void JMenuBarEx::updateState(ActionListenerEx* listener)
{
    for (const Ref<JMenu>& m : m_menus)
        m->updateState(listener);
}

Ref<Menu> MenuHelper::newPopup()
{
    return Ref<Menu>(make<JMenu>().get());
}

void MenuHelper::addItem(Menu* menu, int id, const String& caption)
{
    if (JMenu* m = asMenu(menu))
        m->addItem(id, caption);
}

// Checkable from the start, so isCheckbox holds and setChecked works before the item is first
// ticked.
void MenuHelper::addCheckItem(Menu* menu, int id, const String& caption)
{
    if (JMenu* m = asMenu(menu))
        m->addItem(id, caption)->setCheckable(true);
}

void MenuHelper::addSeparator(Menu* menu)
{
    if (JMenu* m = asMenu(menu))
        m->addSeparator();
}

void MenuHelper::addMenu(Menu* menu, const String& caption, Menu* popup)
{
    if (JMenu* m = asMenu(menu))
        m->addMenu(caption, asMenu(popup));
}

void MenuHelper::removeItem(Menu* menu, int index)
{
    if (JMenu* m = asMenu(menu))
        m->removeItem(index);
}

int MenuHelper::getItemCount(Menu* menu)
{
    return menu ? menu->getItemCount() : 0;
}

void MenuHelper::setState(Menu* menu, int id, int state)
{
    if (JMenu* m = asMenu(menu))
        m->setState(id, state);
}

void MenuHelper::updateState(Menu* menu, ActionListenerEx* listener)
{
    if (JMenu* m = asMenu(menu))
        m->updateState(listener);
}

void MenuHelper::updateState(MenuBar* bar, ActionListenerEx* listener)
{
    if (auto* b = objectAs<JMenuBarEx>(bar))
        b->updateState(listener);
}

Ref<MenuItem> MenuHelper::findItem(Menu* menu, int id)
{
    JMenu* m = asMenu(menu);
    return m ? m->findItem(id) : nullptr;
}

Ref<Menu> MenuHelper::getPopup(Menu* menu, int index)
{
    JMenu* m = asMenu(menu);
    return m ? Ref<Menu>(m->getPopup(index).get()) : nullptr;
}

Ref<MenuItem> MenuHelper::getItem(Menu* menu, int index)
{
    JMenu* m = asMenu(menu);
    return m ? m->getItem(index) : nullptr;
}

Ref<Menu> MenuHelper::getPopup(MenuBar* bar, int index)
{
    return bar ? bar->getMenu(index) : nullptr;
}

int MenuHelper::show(Menu* menu, Component* over, int x, int y, ActionListener* listener)
{
    JMenu* m = asMenu(menu);
    if (!m)
        return 0;
    Ref<JMenu> keep(m);
    // Placed on the menu itself, the listener is the nearest one, so parents' listeners are not
    // reached during the call. Both ways out below remove it again.
    if (listener)
        m->addActionListener(listener);
    int chosen = 0;
    try {
        if (modalHooks().popupMenu) {
            chosen = modalHooks().popupMenu(*m);
            // No Qt signal is raised for a hook's answer, so the command is sent here. A
            // listener's exception passes on to the caller, whereas for a shown menu onTriggered
            // reports a Throwable.
            if (chosen > 0)
                m->fireCommand(chosen);
        } else {
            if (isHeadlessPlatform())
                throw IllegalStateException("popup menu shown without a test hook");
            QPoint at = QCursor::pos();
            QWidget* widget = over ? over->getWidget() : nullptr;
            // Only both values at -1 mean the pointer; (-1, 10) is a real point of the component.
            // Without a widget the pointer's position is used too.
            if (widget && (x != -1 || y != -1))
                at = widget->mapToGlobal(QPoint(x, y));
            QAction* action = m->getQMenu()->exec(at);
            chosen = commandOf(action); // the menu's triggered signal has sent it
        }
    } catch (...) {
        if (listener)
            m->removeActionListener(listener);
        throw;
    }
    if (listener)
        m->removeActionListener(listener);
    return chosen;
}

} // namespace olv::ui

template class olv::ClassRecord<olv::ui::MenuItem>;
template class olv::ClassRecord<olv::ui::JMenu>;
template class olv::ClassRecord<olv::ui::JMenuBarEx>;
