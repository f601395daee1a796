// Menus: popups (JMenu), menu bars built from the program's menu templates ("JMenuBarEx"),
// and MenuHelper, the operations callers use on both. Every command item carries its command
// id; choosing it sends an ActionEvent whose command is the id's decimal text to the
// listeners of the nearest menu up the chain that has any (for a menu bar, the bar's).
#pragma once

#include "platform/runtime/CodeObject.h"
#include "platform/runtime/Object.h"
#include "platform/ui/model/Events.h"
#include "platform/ui/model/ListenerList.h"

#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace olv::ui {

struct Component;
class JMenu;

struct Menu : Interface {
    static constexpr Guid IID = Guid::parse("5d0c1a01-7f21-4c3e-8a10-0e5b7a000110");
    static constexpr const char* s_interfaceName = "Menu";
    virtual QMenu* getQMenu() = 0;
    virtual String getLabel() = 0;
    virtual void setLabel(const String& label) = 0;
    virtual int getItemCount() = 0;
};

struct MenuBar : Interface {
    static constexpr Guid IID = Guid::parse("5d0c1a01-7f21-4c3e-8a10-0e5b7a000111");
    static constexpr const char* s_interfaceName = "MenuBar";
    // Builds the menus of the program's menu resource whose number the text gives.
    // Throws IllegalArgumentException when there is no such menu resource.
    virtual void load(const String& menuId) = 0;
    virtual int getMenuCount() = 0;
    virtual Ref<Menu> getMenu(int index) = 0;
    virtual void addMenu(const String& caption, Menu* menu) = 0;
    // The bar as a widget; a frame takes it over when it shows the bar.
    virtual QMenuBar* getQMenuBar() = 0;
};

// One item of a menu, as found by MenuHelper::findItem.
class MenuItem : public Extends<MenuItem, CodeObject> {
public:
    static constexpr const char* s_className = "MenuItem";
    MenuItem() = default;
    MenuItem(JMenu* menu, QAction* action) : m_menu(menu), m_action(action) {}

    String getLabel() const;
    void setLabel(const String& label);
    int getCommandId() const;
    bool isEnabled() const;
    bool isChecked() const;
    // Whether the item shows a check mark when checked (made by MenuHelper::addCheckItem).
    bool isCheckbox() const;
    void setEnabled(bool on);
    void setChecked(bool on);
    void setState(int state);
    // The menu that holds the item.
    JMenu* getMenu() const { return m_menu.get(); }
    QAction* getAction() const { return m_action; }

private:
    Weak<JMenu> m_menu;
    QPointer<QAction> m_action;
};

class JMenu : public Extends<JMenu, CodeObject, Menu, ActionEventSource> {
public:
    static constexpr const char* s_className = "JMenu";
    JMenu();
    ~JMenu() override;

    QMenu* getQMenu() override { return m_menu; }
    String getLabel() override;
    void setLabel(const String& label) override;
    int getItemCount() override;

    void addActionListener(ActionListener* listener) override { m_listeners.add(listener); }
    void removeActionListener(ActionListener* listener) override { m_listeners.remove(listener); }
    String getActionCommand() override { return {}; }
    void setActionCommand(const String&) override {}

    QAction* addItem(int id, const String& caption, int index = -1);
    QAction* addSeparator(int index = -1);
    void addMenu(const String& caption, JMenu* popup, int index = -1);
    void removeItem(int index);
    // The popup at an item index, or none.
    Ref<JMenu> getPopup(int index);
    // The command item at an index, or none for a popup or a separator.
    Ref<MenuItem> getItem(int index);
    Ref<MenuItem> findItem(int id);
    void setState(int id, int state);
    void updateState(ActionListenerEx* listener);
    // Sends the command as if its item had been chosen; answers whether a listener got it.
    bool fireCommand(int id);

    void setParentSource(Object* parent) { m_parent = parent; }

private:
    void onTriggered(QAction* action);
    void onAboutToShow();
    std::vector<LiveListener<ActionListener>> nearestListeners();
    QAction* actionAt(int index);

    QPointer<QMenu> m_menu;
    ListenerList<ActionListener> m_listeners;
    std::vector<Ref<JMenu>> m_popups;
    Weak<Object> m_parent; // the menu or menu bar that holds this popup
};

class JMenuBarEx : public Extends<JMenuBarEx, CodeObject, MenuBar, ActionEventSource> {
public:
    static constexpr const char* s_className = "JMenuBarEx";
    JMenuBarEx();
    ~JMenuBarEx() override;

    void load(const String& menuId) override;
    int getMenuCount() override { return static_cast<int>(m_menus.size()); }
    Ref<Menu> getMenu(int index) override;
    void addMenu(const String& caption, Menu* menu) override;
    QMenuBar* getQMenuBar() override { return m_bar; }

    void addActionListener(ActionListener* listener) override { m_listeners.add(listener); }
    void removeActionListener(ActionListener* listener) override { m_listeners.remove(listener); }
    String getActionCommand() override { return {}; }
    void setActionCommand(const String&) override {}

    std::vector<LiveListener<ActionListener>> listeners() const { return m_listeners.live(); }
    void updateState(ActionListenerEx* listener);

private:
    QPointer<QMenuBar> m_bar;
    std::vector<Ref<JMenu>> m_menus;
    ListenerList<ActionListener> m_listeners;
};

struct MenuHelper {
    static Ref<Menu> newPopup();
    static void addItem(Menu* menu, int id, const String& caption);
    // An item that shows a check mark while its state is 2.
    static void addCheckItem(Menu* menu, int id, const String& caption);
    static void addSeparator(Menu* menu);
    static void addMenu(Menu* menu, const String& caption, Menu* popup);
    static void removeItem(Menu* menu, int index);
    static int getItemCount(Menu* menu);
    // State 1 enabled, 2 enabled and checked, anything else disabled; for every item with the
    // id, in the menu and its popups.
    static void setState(Menu* menu, int id, int state);
    // Asks the listener for the state of every command item and applies it.
    static void updateState(Menu* menu, ActionListenerEx* listener);
    static void updateState(MenuBar* bar, ActionListenerEx* listener);
    // The item with the command id, searching the popups too, or none.
    static Ref<MenuItem> findItem(Menu* menu, int id);
    static Ref<Menu> getPopup(Menu* menu, int index);
    static Ref<Menu> getPopup(MenuBar* bar, int index);
    // The command item at an index, or none for a popup or a separator.
    static Ref<MenuItem> getItem(Menu* menu, int index);
    // Shows a popup menu at a point of the component, (-1, -1) meaning where the pointer is,
    // and waits for the choice. The chosen command goes to the menu's listeners (and to
    // `listener` when given); answers its id, 0 when nothing was chosen.
    static int show(Menu* menu, Component* over, int x, int y, ActionListener* listener = nullptr);
};

} // namespace olv::ui

extern template class olv::ClassRecord<olv::ui::MenuItem>;
extern template class olv::ClassRecord<olv::ui::JMenu>;
extern template class olv::ClassRecord<olv::ui::JMenuBarEx>;
