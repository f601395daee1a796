// The events of the window library and the listener interfaces through which callers receive
// them. Commands travel as ActionEvents whose command is the decimal text of a command id.
// Kept unused: the events carry the window library's whole set of accessors (ids, times,
// modifiers, positions, buttons), of which the handlers read only some.
#pragma once

#include "platform/runtime/Object.h"
#include "platform/ui/model/Geometry.h"

#include <functional>

namespace olv::ui {

// Modifier bits of key and mouse events.
inline constexpr int SHIFT_MASK = 1;
inline constexpr int CTRL_MASK = 2;
inline constexpr int META_MASK = 4;
inline constexpr int ALT_MASK = 8;

class ActionEvent : public Extends<ActionEvent, Object> {
public:
    static constexpr const char* s_className = "ActionEvent";
    static constexpr int ACTION_PERFORMED = 1001;

    ActionEvent() = default;
    ActionEvent(Object* source, int id, String command, int modifiers = 0)
        : m_source(source), m_id(id), m_command(std::move(command)), m_modifiers(modifiers)
    {}
    // A command event: id 1001 with the decimal text of the command id.
    static Ref<ActionEvent> command(Object* source, int commandId)
    {
        return make<ActionEvent>(source, ACTION_PERFORMED, String::valueOf(commandId));
    }

    Object* getSource() const { return m_source.get(); }
    void setSource(Object* source) { m_source = source; }
    int getID() const { return m_id; }
    const String& getActionCommand() const { return m_command; }
    void setActionCommand(String command) { m_command = std::move(command); }
    int getModifiers() const { return m_modifiers; }
    String toString() const override { return "ActionEvent[" + m_command + "]"; }

private:
    Ref<Object> m_source;
    int m_id = ACTION_PERFORMED;
    String m_command;
    int m_modifiers = 0;
};

class KeyEvent : public Extends<KeyEvent, Object> {
public:
    static constexpr const char* s_className = "KeyEvent";
    static constexpr int KEY_TYPED = 400;
    static constexpr int KEY_PRESSED = 401;
    static constexpr int KEY_RELEASED = 402;
    static constexpr int CHAR_UNDEFINED = 0xFFFF;

    // Key codes (the virtual keys of the callers).
    static constexpr int VK_BACK_SPACE = 8, VK_TAB = 9, VK_ENTER = 10, VK_SHIFT = 16, VK_CONTROL = 17,
                         VK_ALT = 18, VK_ESCAPE = 27, VK_SPACE = 32, VK_PAGE_UP = 33, VK_PAGE_DOWN = 34,
                         VK_END = 35, VK_HOME = 36, VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40,
                         VK_F1 = 112, VK_F2 = 113, VK_F3 = 114, VK_F4 = 115, VK_F5 = 116, VK_F6 = 117,
                         VK_F7 = 118, VK_F8 = 119, VK_F9 = 120, VK_F10 = 121, VK_F11 = 122, VK_F12 = 123,
                         VK_DELETE = 127, VK_INSERT = 155;

    KeyEvent() = default;
    KeyEvent(Object* source, int id, std::int64_t when, int modifiers, int keyCode,
             int keyChar = CHAR_UNDEFINED)
        : m_source(source), m_id(id), m_when(when), m_modifiers(modifiers), m_keyCode(keyCode),
          m_keyChar(keyChar)
    {}

    Object* getSource() const { return m_source.get(); }
    int getID() const { return m_id; }
    std::int64_t getWhen() const { return m_when; }
    int getModifiers() const { return m_modifiers; }
    int getKeyCode() const { return m_keyCode; }
    int getKeyChar() const { return m_keyChar; }
    bool isControlDown() const { return (m_modifiers & CTRL_MASK) != 0; }
    bool isShiftDown() const { return (m_modifiers & SHIFT_MASK) != 0; }
    // A consumed key is not handled further by the control it came from.
    void consume() { m_consumed = true; }
    bool isConsumed() const { return m_consumed; }

private:
    Ref<Object> m_source;
    int m_id = KEY_PRESSED;
    std::int64_t m_when = 0;
    int m_modifiers = 0;
    int m_keyCode = 0;
    int m_keyChar = CHAR_UNDEFINED;
    bool m_consumed = false;
};

class MouseEvent : public Extends<MouseEvent, Object> {
public:
    static constexpr const char* s_className = "MouseEvent";
    static constexpr int MOUSE_CLICKED = 500, MOUSE_PRESSED = 501, MOUSE_RELEASED = 502;
    static constexpr int BUTTON1 = 1, BUTTON2 = 2, BUTTON3 = 3;

    MouseEvent() = default;
    MouseEvent(Object* source, int id, int modifiers, Point point, int clickCount, int button = BUTTON1)
        : m_source(source), m_id(id), m_modifiers(modifiers), m_point(point), m_clickCount(clickCount),
          m_button(button)
    {}
    Object* getSource() const { return m_source.get(); }
    int getID() const { return m_id; }
    int getModifiers() const { return m_modifiers; }
    Point getPoint() const { return m_point; }
    int getX() const { return m_point.x; }
    int getY() const { return m_point.y; }
    int getClickCount() const { return m_clickCount; }
    int getButton() const { return m_button; }
    bool isPopupTrigger() const { return m_button == BUTTON3 && m_id == MOUSE_PRESSED; }

private:
    Ref<Object> m_source;
    int m_id = MOUSE_CLICKED;
    int m_modifiers = 0;
    Point m_point;
    int m_clickCount = 1;
    int m_button = BUTTON1;
};

// A change of the selected item of a tree, list, tab sheet or check box.
class ItemEvent : public Extends<ItemEvent, Object> {
public:
    static constexpr const char* s_className = "ItemEvent";
    static constexpr int ITEM_STATE_CHANGED = 701;
    static constexpr int SELECTED = 1, DESELECTED = 2;

    ItemEvent() = default;
    ItemEvent(Object* source, Object* item, int stateChange, int index = -1)
        : m_source(source), m_item(item), m_stateChange(stateChange), m_index(index)
    {}
    Object* getSource() const { return m_source.get(); }
    Object* getItem() const { return m_item.get(); }
    int getStateChange() const { return m_stateChange; }
    // The index of the item where the source numbers its items (tabs, rows), else -1.
    int getIndex() const { return m_index; }

private:
    Ref<Object> m_source;
    Ref<Object> m_item;
    int m_stateChange = SELECTED;
    int m_index = -1;
};

class FocusEvent : public Extends<FocusEvent, Object> {
public:
    static constexpr const char* s_className = "FocusEvent";
    static constexpr int FOCUS_GAINED = 1004, FOCUS_LOST = 1005;
    FocusEvent() = default;
    FocusEvent(Object* source, int id) : m_source(source), m_id(id) {}
    Object* getSource() const { return m_source.get(); }
    int getID() const { return m_id; }

private:
    Ref<Object> m_source;
    int m_id = FOCUS_GAINED;
};

struct ActionListener : Interface {
    static constexpr Guid IID = Guid::parse("5d0c1a01-7f21-4c3e-8a10-0e5b7a000001");
    static constexpr const char* s_interfaceName = "ActionListener";
    virtual void actionPerformed(ActionEvent& event) = 0;
};

// An ActionListener that also tells the state of a command: 0 no answer (disabled),
// 1 enabled, 2 enabled and checked, any other value disabled.
struct ActionListenerEx : ActionListener {
    static constexpr Guid IID = Guid::parse("5d0c1a01-7f21-4c3e-8a10-0e5b7a000002");
    static constexpr const char* s_interfaceName = "ActionListenerEx";
    using InterfaceBase = ActionListener;
    virtual int getActionState(const String& command) = 0;
};

inline constexpr int STATE_NONE = 0;
inline constexpr int STATE_ENABLED = 1;
inline constexpr int STATE_CHECKED = 2;
inline constexpr int STATE_DISABLED = 3;
inline bool isEnabledState(int state)
{
    return state == STATE_ENABLED || state == STATE_CHECKED;
}

// Something that sends ActionEvents (menus, toolbars, buttons, panes).
struct ActionEventSource : Interface {
    static constexpr Guid IID = Guid::parse("5d0c1a01-7f21-4c3e-8a10-0e5b7a000003");
    static constexpr const char* s_interfaceName = "ActionEventSource";
    virtual void addActionListener(ActionListener* listener) = 0;
    virtual void removeActionListener(ActionListener* listener) = 0;
    virtual String getActionCommand() = 0;
    virtual void setActionCommand(const String& command) = 0;
};

struct ItemListener : Interface {
    static constexpr Guid IID = Guid::parse("5d0c1a01-7f21-4c3e-8a10-0e5b7a000004");
    static constexpr const char* s_interfaceName = "ItemListener";
    virtual void itemStateChanged(ItemEvent& event) = 0;
};

struct ItemSelectable : Interface {
    static constexpr Guid IID = Guid::parse("5d0c1a01-7f21-4c3e-8a10-0e5b7a000005");
    static constexpr const char* s_interfaceName = "ItemSelectable";
    virtual void addItemListener(ItemListener* listener) = 0;
    virtual void removeItemListener(ItemListener* listener) = 0;
};

struct FocusListener : Interface {
    static constexpr Guid IID = Guid::parse("5d0c1a01-7f21-4c3e-8a10-0e5b7a000006");
    static constexpr const char* s_interfaceName = "FocusListener";
    virtual void focusGained(FocusEvent& event) = 0;
    virtual void focusLost(FocusEvent& event) = 0;
};

// Told when the state of a component changes (the modified state of an editor's text).
struct StateListener : Interface {
    static constexpr Guid IID = Guid::parse("5d0c1a01-7f21-4c3e-8a10-0e5b7a000007");
    static constexpr const char* s_interfaceName = "StateListener";
    virtual void stateChanged(Object* source) = 0;
};

// What a list, tree, grid or editor reports to the component that owns it: keys, popup
// requests, Enter, and one further notification.
struct IListListener : Interface {
    static constexpr Guid IID = Guid::parse("5d0c1a01-7f21-4c3e-8a10-0e5b7a000008");
    static constexpr const char* s_interfaceName = "IListListener";
    virtual void keyEvent(KeyEvent& event) = 0;
    // The user asked for a context menu at a point of the control (-1, -1: from the keyboard).
    virtual void popupRequest(Object* source, Point point) = 0;
    virtual void enterPressed(Object* source) = 0;
    virtual void listNotify(Object* source, int code) = 0;
};

// Two notifications a control sends when it is shown anew or its content changed.
struct ComponentListener : Interface {
    static constexpr Guid IID = Guid::parse("5d0c1a01-7f21-4c3e-8a10-0e5b7a000009");
    static constexpr const char* s_interfaceName = "ComponentListener";
    virtual void componentActivated(Object* source) = 0;
    virtual void componentUpdated(Object* source) = 0;
};

// A listener and the event it is to receive, to run later on the message-loop thread.
class RunnableAction : public Extends<RunnableAction, Object> {
public:
    static constexpr const char* s_className = "RunnableAction";
    RunnableAction() = default;
    RunnableAction(ActionListener* listener, Ref<ActionEvent> event)
        : m_listener(listener), m_event(std::move(event))
    {}
    explicit RunnableAction(std::function<void()> work) : m_work(std::move(work)) {}

    virtual void run()
    {
        if (m_work)
            m_work();
        if (m_listener && m_event)
            m_listener->actionPerformed(*m_event);
    }
    ActionListener* getListener() const { return m_listener.get(); }
    ActionEvent* getEvent() const { return m_event.get(); }

private:
    Ref<ActionListener> m_listener;
    Ref<ActionEvent> m_event;
    std::function<void()> m_work;
};

} // namespace olv::ui

extern template class olv::ClassRecord<olv::ui::ActionEvent>;
extern template class olv::ClassRecord<olv::ui::KeyEvent>;
extern template class olv::ClassRecord<olv::ui::MouseEvent>;
extern template class olv::ClassRecord<olv::ui::ItemEvent>;
extern template class olv::ClassRecord<olv::ui::FocusEvent>;
extern template class olv::ClassRecord<olv::ui::RunnableAction>;
