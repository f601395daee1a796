/*
 * Binds components to Qt widgets, in both directions. setWidget stores the component's address in
 * a property of the widget and installs a WidgetHook; fromWidget reads the address back, and the
 * hook turns Qt events into calls of the component's handlers, which pass focus changes on to
 * listeners. The destructor has to undo both ties, because a widget with a parent outlives its
 * component. JContainer keeps references to its children and rebuilds a grid of five places
 * whenever they change. The functions at the end create components by class name and translate key
 * codes and modifiers.
 */
#include "platform/ui/Component.h"

#include "platform/runtime/Assert.h"
#include "platform/runtime/ClassHelper.h"
#include "platform/runtime/Values.h"
#include "platform/ui/Application.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QKeyEvent>

namespace olv::ui {

namespace {
// The key shared by setWidget, fromWidget and the destructor; the three must agree on it.
constexpr const char* kComponentProperty = "olvComponent";
}

// Passes the widget's focus, key and context-menu events to the component, for as long as
// the component lives.
class WidgetHook : public QObject {
public:
    // The widget is the hook's parent and deletes it at the latest. The component may go earlier,
    // so it is held only weakly.
    WidgetHook(JComponent* owner, QWidget* widget) : QObject(widget), m_owner(owner) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::FocusIn && type != QEvent::FocusOut && type != QEvent::KeyPress &&
            type != QEvent::ContextMenu)
            return false;
        JComponent* owner = m_owner.get();
        // A component still being built (no reference yet) is told nothing.
        if (!owner || owner->getRefCount() == 0)
            return false;
        // A handler may drop the last other reference to the component; this one keeps it alive
        // until the call is over.
        Ref<JComponent> keep(owner);
        switch (type) {
        case QEvent::FocusIn:
            owner->onFocusChanged(true);
            break;
        case QEvent::FocusOut:
            owner->onFocusChanged(false);
            break;
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            // Keys that produce no text, such as the arrows, carry CHAR_UNDEFINED; otherwise the
            // first UTF-16 unit of the text is used.
            KeyEvent e(owner->eventSource(), KeyEvent::KEY_PRESSED, System::currentTimeMillis(),
                       toModifiers(key->modifiers()), toKeyCode(key->key()),
                       key->text().isEmpty() ? KeyEvent::CHAR_UNDEFINED : key->text().at(0).unicode());
            // True stops the event here; false lets the widget handle the key as usual. Focus
            // events are passed on in either case.
            return owner->onKeyPressed(e);
        }
        case QEvent::ContextMenu: {
            auto* menu = static_cast<QContextMenuEvent*>(event);
            const bool keyboard = menu->reason() == QContextMenuEvent::Keyboard;
            QPoint at = menu->pos();
            // The position is relative to the widget that got the event, which for a scroll area
            // is the viewport. With the viewport at (2, 20), a click at (5, 5) becomes (7, 25).
            if (auto* w = qobject_cast<QWidget*>(watched); w && w != owner->getWidget() && owner->getWidget())
                at = w->mapTo(owner->getWidget(), at);
            // A menu asked for by keyboard has no mouse position; (-1, -1) tells the handler so.
            owner->onPopupRequest(keyboard ? Point{-1, -1} : Point{at.x(), at.y()});
            // Consumed even if the component shows nothing, so the widget's own context menu does
            // not appear.
            return true;
        }
        default:
            break;
        }
        return false;
    }

private:
    Weak<JComponent> m_owner;
};

JComponent::~JComponent()
{
    // Qt widgets live and die on the message-loop thread.
    OLV_ASSERT(!QCoreApplication::instance() || EventQueue::isDispatchThread());
    // The hook goes first, so that events sent while the widget is being deleted no longer reach a
    // component that is half destroyed.
    delete m_hook.data();
    if (m_widget) {
        // A widget that stays alive under its parent must not keep this address, or fromWidget
        // would answer a dangling pointer. Setting an invalid QVariant removes the property.
        m_widget->setProperty(kComponentProperty, QVariant());
        // A widget with a parent belongs to that parent, which deletes it; only a free one is
        // deleted here.
        if (!m_widget->parent())
            delete m_widget.data();
    }
}

void JComponent::setWidget(QWidget* widget)
{
    m_widget = widget;
    widget->setObjectName(getClass()->getClassName().c_str());
    // The address is stored as a plain integer and holds no reference, which is why the destructor
    // has to clear it.
    widget->setProperty(kComponentProperty, QVariant::fromValue(reinterpret_cast<quintptr>(this)));
    m_hook = new WidgetHook(this, widget);
    widget->installEventFilter(m_hook);
    // Scroll areas get their mouse (and context-menu) events on the viewport.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget))
        area->viewport()->installEventFilter(m_hook);
}

// Answers the nearest component at or above the widget. An inner widget without the property, such
// as a scroll area's viewport, leads to the component around it.
JComponent* JComponent::fromWidget(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant v = w->property(kComponentProperty);
        if (v.isValid())
            return reinterpret_cast<JComponent*>(v.value<quintptr>());
    }
    return nullptr;
}

void JComponent::setFont(const Font& font)
{
    if (m_widget)
        m_widget->setFont(font.toQFont());
}

Font JComponent::getFont()
{
    // Without a widget the answer is a default Font, and setFont before setWidget has no effect,
    // as nothing is remembered here.
    return m_widget ? Font::fromQFont(m_widget->font()) : Font();
}

void JComponent::setVisible(bool visible)
{
    if (m_widget)
        m_widget->setVisible(visible);
}

bool JComponent::isVisible()
{
    // Asked of a component before its window is shown, the answer is whether it will show.
    return m_widget && !m_widget->isHidden();
}

void JComponent::setEnabled(bool enabled)
{
    if (m_widget)
        m_widget->setEnabled(enabled);
}

bool JComponent::isEnabled()
{
    // Qt also reports a widget as disabled while one of its parents is, so this can be false after
    // setEnabled(true).
    return m_widget && m_widget->isEnabled();
}

void JComponent::setBounds(const Rectangle& bounds)
{
    if (m_widget)
        m_widget->setGeometry(bounds.x, bounds.y, bounds.width, bounds.height);
}

Rectangle JComponent::getBounds()
{
    if (!m_widget)
        return {};
    // The position is relative to the parent widget, or to the screen for a window.
    const QRect r = m_widget->geometry();
    return {r.x(), r.y(), r.width(), r.height()};
}

Dimension JComponent::getPreferredSize()
{
    if (!m_widget)
        return {};
    // Qt answers -1 for both sides when a widget has no size to recommend, and that is passed on.
    const QSize s = m_widget->sizeHint();
    return {s.width(), s.height()};
}

void JComponent::requestFocus()
{
    if (m_widget)
        m_widget->setFocus(Qt::OtherFocusReason);
}

bool JComponent::hasFocus()
{
    return m_widget && m_widget->hasFocus();
}

void JComponent::repaint()
{
    // update only schedules the painting, so several calls in a row may end in a single paint.
    if (m_widget)
        m_widget->update();
}

Object* JComponent::getWindow()
{
    if (!m_widget)
        return nullptr;
    // The top-level widget itself need not be a component; the search then climbs on through its
    // parents and may find none.
    JComponent* top = fromWidget(m_widget->window());
    return top ? top->eventSource() : nullptr;
}

void JComponent::removeNotify()
{
    if (!m_widget)
        return;
    // A window gets a close request, while an inner widget is only hidden and keeps its place in
    // its parent.
    if (m_widget->isWindow())
        m_widget->close();
    else
        m_widget->hide();
}

bool JComponent::onKeyPressed(KeyEvent&)
{
    return false;
}

void JComponent::onPopupRequest(Point) {}

void JComponent::onFocusChanged(bool gained)
{
    // The one event object is handed to all listeners in turn, with eventSource() as its source
    // rather than this component directly.
    FocusEvent e(eventSource(), gained ? FocusEvent::FOCUS_GAINED : FocusEvent::FOCUS_LOST);
    m_focusListeners.forEach([&](FocusListener& l) { gained ? l.focusGained(e) : l.focusLost(e); });
}

void JComponent::fireComponentUpdated()
{
    m_componentListeners.forEach([&](ComponentListener& l) { l.componentUpdated(eventSource()); });
}

void JComponent::fireComponentActivated()
{
    m_componentListeners.forEach([&](ComponentListener& l) { l.componentActivated(eventSource()); });
}

JContainer::JContainer() : JContainer(new QWidget) {}

JContainer::JContainer(QWidget* w)
{
    // Constructed with the widget, the grid becomes its layout. setGaps and relayout cast the
    // layout back without a check, so it must not be replaced by another kind.
    auto* grid = new QGridLayout(w);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    // Row 1 and column 1 get the spare space, so the center grows with the container while the
    // borders keep their size.
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(1, 1);
    setWidget(w);
}

void JContainer::setGaps(int hgap, int vgap)
{
    auto* grid = static_cast<QGridLayout*>(getWidget()->layout());
    grid->setHorizontalSpacing(hgap);
    grid->setVerticalSpacing(vgap);
}

// A component that is part of an outer object is kept alive through that object; one that stands
// alone is kept through its own.
Ref<Object> holderOf(Component* component)
{
    if (Object* outer = component->getControllingObject())
        return Ref<Object>(outer);
    return Ref<Object>(objectOf(component));
}

void JContainer::add(Component* component, const String& constraint)
{
    if (!component || !component->getWidget())
        return;
    // Adding a child again moves it: the old entry goes, and the new one stands last with the new
    // constraint. A child is thus listed once.
    remove(component);
    m_children.push_back({holderOf(component), Ref<Component>(component), constraint});
    relayout();
}

void JContainer::remove(Component* component)
{
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
        if (it->component.get() != component)
            continue;
        if (QWidget* w = component->getWidget()) {
            // Without a parent the widget belongs to its component again, whose destructor will
            // delete it.
            w->hide();
            w->setParent(nullptr);
        }
        // This may release the last reference to the component, so neither it nor its widget is
        // touched afterwards.
        m_children.erase(it);
        relayout();
        return;
    }
}

void JContainer::relayout()
{
    auto* grid = static_cast<QGridLayout*>(getWidget()->layout());
    while (grid->count())
        grid->takeAt(0);
    // North and South span the width; West, Center and East share the middle row. Several
    // children of one place are stacked in a nested layout.
    struct Place {
        const char* name;
        int row, column, columnSpan;
    };
    // Each entry gives row, column and column span in a grid of three by three: North is row 0
    // over three columns, East the last cell of row 1.
    const Place places[] = {{JBorderLayout::NORTH, 0, 0, 3},
                            {JBorderLayout::WEST, 1, 0, 1},
                            {JBorderLayout::CENTER, 1, 1, 1},
                            {JBorderLayout::EAST, 1, 2, 1},
                            {JBorderLayout::SOUTH, 2, 0, 3}};
    for (const Place& p : places) {
        std::vector<QWidget*> widgets;
        // Case does not matter, and an empty constraint counts as Center. Children of the same
        // place keep the order in which they were added.
        for (const Child& c : m_children)
            if (c.constraint.equalsIgnoreCase(p.name) ||
                (std::string_view(p.name) == JBorderLayout::CENTER && c.constraint.isEmpty()))
                widgets.push_back(c.component->getWidget());
        if (widgets.size() == 1) {
            grid->addWidget(widgets[0], p.row, p.column, 1, p.columnSpan);
        } else if (widgets.size() > 1) {
            // Children sharing a place in the middle row stand side by side; those in North or
            // South stand one below the other.
            auto* box = new QBoxLayout(p.row == 1 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
            for (QWidget* w : widgets)
                box->addWidget(w);
            grid->addLayout(box, p.row, p.column, 1, p.columnSpan);
        }
    }
    // Shown only after the layout has made them children of the container, since a widget shown
    // without a parent opens as its own window.
    for (const Child& c : m_children)
        c.component->getWidget()->show();
}

Ref<Object> createComponent(std::string_view className, Object* outer)
{
    Ref<Object> object = globalRuntime().createObject(className);
    // Only a JComponent can take the outer object; an object of another class is returned without
    // it.
    if (auto* component = dynamic_cast<JComponent*>(object.get()); component && outer)
        component->setControllingObject(outer);
    return object;
}

int toKeyCode(int qtKey)
{
    // For letters and digits Qt's codes are the ASCII values, which are passed through: Key_A
    // stays 0x41.
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return qtKey;
    // Both sides number the function keys in sequence, so the distance from F1 carries over: F5
    // gives VK_F1 + 4.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
        return KeyEvent::VK_F1 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
    // The main Enter key and the one on the keypad are distinct in Qt but give the same code here.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return KeyEvent::VK_ENTER;
    case Qt::Key_Escape:
        return KeyEvent::VK_ESCAPE;
    case Qt::Key_Tab:
        return KeyEvent::VK_TAB;
    case Qt::Key_Backspace:
        return KeyEvent::VK_BACK_SPACE;
    case Qt::Key_Delete:
        return KeyEvent::VK_DELETE;
    case Qt::Key_Insert:
        return KeyEvent::VK_INSERT;
    case Qt::Key_Space:
        return KeyEvent::VK_SPACE;
    case Qt::Key_Left:
        return KeyEvent::VK_LEFT;
    case Qt::Key_Up:
        return KeyEvent::VK_UP;
    case Qt::Key_Right:
        return KeyEvent::VK_RIGHT;
    case Qt::Key_Down:
        return KeyEvent::VK_DOWN;
    case Qt::Key_Home:
        return KeyEvent::VK_HOME;
    case Qt::Key_End:
        return KeyEvent::VK_END;
    case Qt::Key_PageUp:
        return KeyEvent::VK_PAGE_UP;
    case Qt::Key_PageDown:
        return KeyEvent::VK_PAGE_DOWN;
    case Qt::Key_Shift:
        return KeyEvent::VK_SHIFT;
    case Qt::Key_Control:
        return KeyEvent::VK_CONTROL;
    case Qt::Key_Alt:
        return KeyEvent::VK_ALT;
    default:
        // Other keys keep the low 16 bits of Qt's code; a comma, 0x2C, comes through as it is.
        return qtKey & 0xFFFF;
    }
}

int toModifiers(Qt::KeyboardModifiers modifiers)
{
    // Each modifier adds its own bit, so Shift with Control gives SHIFT_MASK | CTRL_MASK. Other Qt
    // flags, such as the keypad's, are dropped.
    return (modifiers & Qt::ShiftModifier ? SHIFT_MASK : 0) |
           (modifiers & Qt::ControlModifier ? CTRL_MASK : 0) | (modifiers & Qt::AltModifier ? ALT_MASK : 0) |
           (modifiers & Qt::MetaModifier ? META_MASK : 0);
}

} // namespace olv::ui

template class olv::ClassRecord<olv::ui::JBorderLayout>;
template class olv::ClassRecord<olv::ui::JComponent>;
template class olv::ClassRecord<olv::ui::JContainer>;
