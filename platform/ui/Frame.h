// Frames: top-level windows with a menu bar, accelerators and a layout. With a docking layout
// the centre holds the main component, toolbars and the status bar take their bars' places,
// and other components dock at the sides. "JFrameAutoClose" is a frame that lets go of its
// window and its components when it is closed.
#pragma once

#include "platform/ui/Component.h"
#include "platform/ui/Menu.h"

#include <functional>

class QLabel;
class QMainWindow;
class QVBoxLayout;

namespace olv::ui {

class JFrame;

struct Frame : Interface {
    static constexpr Guid IID = Guid::parse("5d0c1a01-7f21-4c3e-8a10-0e5b7a000120");
    static constexpr const char* s_interfaceName = "Frame";
    virtual void setTitle(const String& title) = 0;
    virtual String getTitle() = 0;
    virtual void setLayout(JBorderLayout* layout) = 0;
    virtual JBorderLayout* getLayout() = 0;
    virtual void add(Component* component, const String& constraint) = 0;
    virtual void remove(Component* component) = 0;
    virtual void setMenuBar(MenuBar* menuBar) = 0;
    virtual MenuBar* getMenuBar() = 0;
    virtual void show() = 0;
    virtual void close() = 0;
    // Sends a command id (as text) to the frame's command target.
    virtual void addAccelerator(const String& command, int virtualKey, bool control, int flags) = 0;
};
inline constexpr Guid IID_Frame = Frame::IID;

// A border layout whose sides dock: a frame with it shows side components in dock areas the
// user can resize and move.
class JDockingLayout : public Extends<JDockingLayout, JBorderLayout> {
public:
    static constexpr const char* s_className = "JDockingLayout";
    // Docks (or moves) a component at a place of the frame that uses this layout.
    void dock(Component* component, const String& constraint);
    void undock(Component* component);
    bool isDocked(Component* component);
    // The place a component is shown at, empty when it is not in the frame.
    String getConstraint(Component* component);
    // Whether some component is shown at that place ("North", "East", ...).
    bool isOccupied(const String& constraint);
    void relayout();

private:
    friend class JFrame;
    Weak<JFrame> m_frame;
};

// A bordered box with a title bar and a close button that sends a command.
class JDockContainer : public Extends<JDockContainer, JComponent, ActionEventSource> {
public:
    static constexpr const char* s_className = "JDockContainer";
    JDockContainer();
    void setTitle(const String& title);
    String getTitle() const;
    void setComponent(Component* component);
    void setBorder(int width);
    // The command the close button sends (to the listeners, else to the window), 0 for none.
    void setCloseCommand(int id) { m_closeCommand = id; }
    int getCloseCommand() const { return m_closeCommand; }
    void pressClose();

    void addActionListener(ActionListener* listener) override { m_listeners.add(listener); }
    void removeActionListener(ActionListener* listener) override { m_listeners.remove(listener); }
    String getActionCommand() override { return String::valueOf(m_closeCommand); }
    void setActionCommand(const String& command) override;

private:
    QLabel* m_title;
    QVBoxLayout* m_box;
    Ref<Object> m_holder;
    Ref<Component> m_child;
    int m_closeCommand = 0;
    ListenerList<ActionListener> m_listeners;
};

class JFrame : public Extends<JFrame, JComponent, Frame, ActionEventSource, ActionListenerEx> {
public:
    static constexpr const char* s_className = "JFrame";
    JFrame();
    ~JFrame() override;

    void setTitle(const String& title) override;
    String getTitle() override;
    void setLayout(JBorderLayout* layout) override;
    JBorderLayout* getLayout() override { return m_layout.get(); }
    void add(Component* component, const String& constraint) override;
    void remove(Component* component) override;
    void setMenuBar(MenuBar* menuBar) override;
    MenuBar* getMenuBar() override { return m_menuBar.get(); }
    void show() override;
    void close() override;
    void addAccelerator(const String& command, int virtualKey, bool control, int flags) override;
    void removeNotify() override { close(); }

    // The frame is the command target of its window: commands go to its listeners, or, when
    // it has none, to its menu bar's.
    void addActionListener(ActionListener* listener) override { m_listeners.add(listener); }
    void removeActionListener(ActionListener* listener) override { m_listeners.remove(listener); }
    String getActionCommand() override { return {}; }
    void setActionCommand(const String&) override {}
    void actionPerformed(ActionEvent& event) override;
    int getActionState(const String& command) override;
    // Sends a command as a menu item or accelerator would; answers whether someone got it.
    bool dispatchCommand(const String& command);

    String getConstraint(Component* component) const;
    // Whether a visible component stands at the place.
    bool hasComponentAt(const String& constraint) const;
    bool isOpen() const { return m_open; }
    // Asked whenever the window is about to close; false keeps it open (a user who still has
    // unsaved work chose Cancel). None lets every close through.
    void setCloseGuard(std::function<bool()> guard) { m_closeGuard = std::move(guard); }
    bool mayClose() const { return !m_closeGuard || m_closeGuard(); }
    QMainWindow* window() const;

protected:
    // Called when the window is closed by the user or by close().
    virtual void onClosed();
    void releaseComponents() { m_children.clear(); }

private:
    friend class FrameWindow;
    friend class JDockingLayout;
    struct Child {
        Ref<Object> holder;
        Ref<Component> component;
        String constraint;
        QWidget* container; // the dock widget or toolbar area entry that shows it
    };
    void place(Child& child);
    void unplace(Child& child);
    std::vector<LiveListener<ActionListener>> commandListeners();

    Ref<JBorderLayout> m_layout;
    Ref<MenuBar> m_menuBar;
    std::vector<Child> m_children;
    ListenerList<ActionListener> m_listeners;
    std::function<bool()> m_closeGuard;
    bool m_open = false;
};

// A frame that, once closed, leaves the application's open frames and lets go of its
// components; its window goes with the last reference.
class JFrameAutoClose : public Extends<JFrameAutoClose, JFrame> {
public:
    static constexpr const char* s_className = "JFrameAutoClose";

protected:
    void onClosed() override;
};

// The Qt key of a Windows virtual-key code (letters, digits, F1 to F12, and the named keys).
int qtKeyOfVirtualKey(int virtualKey);

} // namespace olv::ui

extern template class olv::ClassRecord<olv::ui::JDockingLayout>;
extern template class olv::ClassRecord<olv::ui::JDockContainer>;
extern template class olv::ClassRecord<olv::ui::JFrame>;
extern template class olv::ClassRecord<olv::ui::JFrameAutoClose>;
