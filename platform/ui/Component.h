// Components: runtime objects that each own one Qt widget. Component hands the widget out;
// JComponent is the base of the library's controls; JContainer places child components by
// border-layout constraints. A container holds a reference on what it shows, and Qt's parent
// chain owns the widgets; a component whose widget has no parent deletes it when it goes.
#pragma once

#include "platform/runtime/CodeObject.h"
#include "platform/runtime/LastError.h"
#include "platform/runtime/Object.h"
#include "platform/ui/Font.h"
#include "platform/ui/model/Events.h"
#include "platform/ui/model/ListenerList.h"

#include <QPointer>
#include <QWidget>

#include <string_view>
#include <vector>

namespace olv::ui {

struct Component : Interface {
    static constexpr Guid IID = Guid::parse("5d0c1a01-7f21-4c3e-8a10-0e5b7a000100");
    static constexpr const char* s_interfaceName = "Component";

    virtual QWidget* getWidget() = 0;
    virtual void setFont(const Font& font) = 0;
    virtual Font getFont() = 0;
    virtual void setVisible(bool visible) = 0;
    virtual bool isVisible() = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() = 0;
    virtual void setBounds(const Rectangle& bounds) = 0;
    virtual Rectangle getBounds() = 0;
    virtual Dimension getPreferredSize() = 0;
    virtual void requestFocus() = 0;
    virtual bool hasFocus() = 0;
    virtual void repaint() = 0;
    virtual void addFocusListener(FocusListener* listener) = 0;
    // Kept unused: the listener removals complete the component interface; listeners stay for
    // the component's life.
    virtual void removeFocusListener(FocusListener* listener) = 0;
    virtual void addComponentListener(ComponentListener* listener) = 0;
    virtual void removeComponentListener(ComponentListener* listener) = 0;
    // The object that created this component as part of itself (aggregation), or none.
    virtual Object* getControllingObject() = 0;
    // The frame that shows the component, or none.
    virtual Object* getWindow() = 0;
    // Takes the component's window away: a frame closes, any other component is hidden.
    virtual void removeNotify() = 0;
};
inline constexpr Guid IID_Component = Component::IID;

// Border layout: places named "Center", "North", "South", "East" and "West".
class JBorderLayout : public Extends<JBorderLayout, Object> {
public:
    static constexpr const char* s_className = "JBorderLayout";
    static constexpr const char* CENTER = "Center";
    static constexpr const char* NORTH = "North";
    static constexpr const char* SOUTH = "South";
    static constexpr const char* EAST = "East";
    static constexpr const char* WEST = "West";
    JBorderLayout() = default;
    JBorderLayout(int hgap, int vgap) : m_hgap(hgap), m_vgap(vgap) {}
    int getHgap() const { return m_hgap; }
    int getVgap() const { return m_vgap; }

private:
    int m_hgap = 0;
    int m_vgap = 0;
};

class JComponent : public Extends<JComponent, CodeObject, Component> {
public:
    static constexpr const char* s_className = "JComponent";
    JComponent() = default;
    ~JComponent() override;
    JComponent(const JComponent&) = delete;
    JComponent& operator=(const JComponent&) = delete;

    QWidget* getWidget() override { return m_widget; }
    void setFont(const Font& font) override;
    Font getFont() override;
    void setVisible(bool visible) override;
    bool isVisible() override;
    void setEnabled(bool enabled) override;
    bool isEnabled() override;
    void setBounds(const Rectangle& bounds) override;
    Rectangle getBounds() override;
    Dimension getPreferredSize() override;
    void requestFocus() override;
    bool hasFocus() override;
    void repaint() override;
    void addFocusListener(FocusListener* listener) override { m_focusListeners.add(listener); }
    void removeFocusListener(FocusListener* listener) override { m_focusListeners.remove(listener); }
    void addComponentListener(ComponentListener* listener) override { m_componentListeners.add(listener); }
    void removeComponentListener(ComponentListener* listener) override
    {
        m_componentListeners.remove(listener);
    }
    Object* getControllingObject() override { return m_outer.get(); }
    Object* getWindow() override;
    void removeNotify() override;

    void setControllingObject(Object* outer) { m_outer = outer; }
    // Why the last load or save of a viewer failed, for the caller to show; empty after success.
    const String& getLastError() const { return m_lastError.getText(); }
    // The object events name as their source: the controlling object when there is one.
    Object* eventSource() { return m_outer ? m_outer.get() : this; }
    // The component that owns a widget (or the nearest widget above it that has one).
    static JComponent* fromWidget(const QWidget* widget);

protected:
    // Takes the widget; it is deleted with this component unless a Qt parent owns it then.
    void setWidget(QWidget* widget);
    // Keys pressed in the widget; answer true to keep the widget from handling the key.
    virtual bool onKeyPressed(KeyEvent& event);
    // A context-menu request at a point of the widget ((-1, -1) from the keyboard).
    virtual void onPopupRequest(Point point);
    virtual void onFocusChanged(bool gained);
    // Kept unused: no control sends the two component notifications yet.
    void fireComponentUpdated();
    void fireComponentActivated();

    LastError m_lastError;

private:
    friend class WidgetHook;
    QPointer<QWidget> m_widget;
    QPointer<QObject> m_hook;
    Weak<Object> m_outer;
    ListenerList<FocusListener> m_focusListeners;
    ListenerList<ComponentListener> m_componentListeners;
};

// A panel that lays out its children by border-layout constraints.
class JContainer : public Extends<JContainer, JComponent> {
public:
    static constexpr const char* s_className = "JContainer";
    JContainer();
    // Shows the component at the place the constraint names ("Center", "North", ...); a
    // second component for one place goes beside the first.
    virtual void add(Component* component, const String& constraint = JBorderLayout::CENTER);
    virtual void remove(Component* component);

protected:
    // Lays out the children on a widget of the subclass's own (a dialog window, say).
    explicit JContainer(QWidget* widget);
    void setGaps(int hgap, int vgap);

    struct Child {
        Ref<Object> holder; // keeps the component (and what controls it) alive
        Ref<Component> component;
        String constraint;
    };
    std::vector<Child> m_children;

private:
    void relayout();
};

// Creates a component by registered class name, as part of `outer` when one is given (the
// outer object then answers the interfaces the component does not). None for an unknown name.
Ref<Object> createComponent(std::string_view className, Object* outer = nullptr);

// What a container holds to keep a component alive: the object that controls it when there
// is one (which holds the component in turn), else the component's own object.
Ref<Object> holderOf(Component* component);

// The Component interface of an object, or none.
inline Ref<Component> componentOf(Object* object)
{
    return queryInterface<Component>(object);
}

// The key code the callers use for a Qt key, and the modifier bits for Qt's.
int toKeyCode(int qtKey);
int toModifiers(Qt::KeyboardModifiers modifiers);

} // namespace olv::ui

extern template class olv::ClassRecord<olv::ui::JBorderLayout>;
extern template class olv::ClassRecord<olv::ui::JComponent>;
extern template class olv::ClassRecord<olv::ui::JContainer>;
