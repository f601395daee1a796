/*
 * Builds top-level windows on QMainWindow and keeps, for each added component, a record of its
 * constraint and of the Qt widget that shows it. add() hands the record to place(), which picks a
 * toolbar area, the status bar, the centre or a new dock, and unplace() reads the recorded
 * container to undo that choice. Closing runs through the window's close event, which asks
 * mayClose() and then calls onClosed(), where the frame leaves the application's list.
 * Accelerators send their commands through dispatchCommand() to the listeners that
 * commandListeners() picks. A docking layout works on the frame that setLayout() links it to.
 */
#include "platform/ui/Frame.h"

#include "platform/runtime/Throwable.h"
#include "platform/ui/Application.h"
#include "platform/ui/ToolBar.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace olv::ui {

// Holds its frame weakly, so a window that outlives the frame still closes, with no guard to ask
// and no onClosed() to call.
class FrameWindow : public QMainWindow {
public:
    explicit FrameWindow(JFrame* owner) : m_owner(owner) {}

protected:
    void closeEvent(QCloseEvent* event) override
    {
        // The guard comes before Qt's own handling: a refusal ignores the event, which leaves the
        // window open and the frame registered.
        if (JFrame* owner = m_owner.get(); owner && !owner->mayClose()) {
            event->ignore();
            return;
        }
        QMainWindow::closeEvent(event);
        // The frame is looked up again here because the guard is the caller's code and may have
        // let the frame go.
        if (event->isAccepted())
            if (JFrame* owner = m_owner.get())
                owner->onClosed();
    }

private:
    Weak<JFrame> m_owner;
};

namespace {

Qt::DockWidgetArea dockAreaOf(const String& constraint)
{
    if (constraint.equalsIgnoreCase(JBorderLayout::NORTH))
        return Qt::TopDockWidgetArea;
    if (constraint.equalsIgnoreCase(JBorderLayout::SOUTH))
        return Qt::BottomDockWidgetArea;
    if (constraint.equalsIgnoreCase(JBorderLayout::EAST))
        return Qt::RightDockWidgetArea;
    // West ends here, and so does a constraint that names no known side.
    return Qt::LeftDockWidgetArea;
}

Qt::ToolBarArea toolBarAreaOf(const String& constraint)
{
    if (constraint.equalsIgnoreCase(JBorderLayout::SOUTH))
        return Qt::BottomToolBarArea;
    if (constraint.equalsIgnoreCase(JBorderLayout::EAST))
        return Qt::RightToolBarArea;
    if (constraint.equalsIgnoreCase(JBorderLayout::WEST))
        return Qt::LeftToolBarArea;
    // Unlike docks, bars fall back to the top, so a toolbar added with an empty constraint stands
    // at the North side.
    return Qt::TopToolBarArea;
}

// Turns toolBarAreaOf() around, and gives back `placed` when Qt reports none of the four areas. A
// bar added with an empty constraint stands at the top and is therefore reported as North.
String constraintOfToolBarArea(Qt::ToolBarArea area, const String& placed)
{
    switch (area) {
    case Qt::BottomToolBarArea:
        return JBorderLayout::SOUTH;
    case Qt::RightToolBarArea:
        return JBorderLayout::EAST;
    case Qt::LeftToolBarArea:
        return JBorderLayout::WEST;
    case Qt::TopToolBarArea:
        return JBorderLayout::NORTH;
    default:
        return placed;
    }
}

bool isCenter(const String& constraint)
{
    return constraint.isEmpty() || constraint.equalsIgnoreCase(JBorderLayout::CENTER);
}

// Lets go of an object once the current event has been handled, so that a window is never
// deleted inside its own close event.
void releaseLater(Ref<Object> object)
{
    // The queued call does nothing itself: the reference lives in its capture and is dropped when
    // the event loop disposes of the call. Without an application object there is no loop to wait
    // for, and the reference goes when this function returns.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [keep = std::move(object)] {}, Qt::QueuedConnection);
}

} // namespace

// Moving works because JFrame::add() first takes out a component it already holds. Until a frame
// has taken this layout the call does nothing.
void JDockingLayout::dock(Component* component, const String& constraint)
{
    if (JFrame* frame = m_frame.get())
        frame->add(component, constraint);
}

void JDockingLayout::undock(Component* component)
{
    if (JFrame* frame = m_frame.get())
        frame->remove(component);
}

bool JDockingLayout::isDocked(Component* component)
{
    const String c = getConstraint(component);
    // A component in the centre has a place but is not docked; a toolbar at a side counts as
    // docked.
    return !c.isEmpty() && !isCenter(c);
}

String JDockingLayout::getConstraint(Component* component)
{
    JFrame* frame = m_frame.get();
    return frame ? frame->getConstraint(component) : String();
}

bool JDockingLayout::isOccupied(const String& constraint)
{
    JFrame* frame = m_frame.get();
    return frame && frame->hasComponentAt(constraint);
}

void JDockingLayout::relayout()
{
    if (JFrame* frame = m_frame.get())
        if (QWidget* w = frame->getWidget())
            w->updateGeometry();
}

JDockContainer::JDockContainer()
{
    auto* box = new QFrame;
    box->setFrameShape(QFrame::Box);
    box->setLineWidth(1);
    m_box = new QVBoxLayout(box);
    m_box->setContentsMargins(1, 1, 1, 1);
    m_box->setSpacing(0);
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(4, 1, 1, 1);
    m_title = new QLabel;
    auto* closeButton = new QToolButton;
    closeButton->setText(QStringLiteral("\u00d7"));
    closeButton->setAutoRaise(true);
    closeButton->setObjectName("close");
    QObject::connect(closeButton, &QToolButton::clicked, [this] { pressClose(); });
    row->addWidget(m_title, 1);
    row->addWidget(closeButton);
    m_box->addWidget(header);
    setWidget(box);
}

void JDockContainer::setTitle(const String& title)
{
    m_title->setText(toQString(title));
}

String JDockContainer::getTitle() const
{
    return fromQString(m_title->text());
}

void JDockContainer::setBorder(int width)
{
    // The cast relies on the constructor having installed a QFrame as this component's widget.
    static_cast<QFrame*>(getWidget())->setLineWidth(width);
    static_cast<QFrame*>(getWidget())->setFrameShape(width > 0 ? QFrame::Box : QFrame::NoFrame);
}

void JDockContainer::setComponent(Component* component)
{
    // Taking a widget out of a Qt layout leaves its parent unchanged, so it is also unparented;
    // otherwise the old child would stay inside the box and be deleted with it.
    if (m_child && m_child->getWidget()) {
        m_box->removeWidget(m_child->getWidget());
        m_child->getWidget()->setParent(nullptr);
    }
    m_child = component;
    m_holder = component ? holderOf(component) : nullptr;
    if (component && component->getWidget())
        m_box->addWidget(component->getWidget(), 1);
}

void JDockContainer::setActionCommand(const String& command)
{
    // Text that does not start with a number gives 0, which pressClose() treats as no command;
    // "57" gives 57.
    m_closeCommand = command.isEmpty() ? 0 : std::atoi(command.c_str());
}

void JDockContainer::pressClose()
{
    if (m_closeCommand <= 0)
        return;
    // A handler may remove this box from its window, so a local reference keeps it and its
    // listener list alive until the handlers return.
    const Ref<Object> keep = keepAlive(this);
    auto event = ActionEvent::command(eventSource(), m_closeCommand);
    try {
        if (!m_listeners.isEmpty()) {
            m_listeners.forEach([&](ActionListener& l) { l.actionPerformed(*event); });
        } else if (auto* frame = dynamic_cast<JFrame*>(getWindow())) {
            frame->actionPerformed(*event);
        }
    } catch (const Throwable& t) {
        // The click arrives from a Qt signal, and exceptions must not travel back through Qt's
        // event code, so the error is shown here.
        t.showErrorMessage();
    }
}

JFrame::JFrame()
{
    auto* window = new FrameWindow(this);
    window->setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks);
    window->resize(800, 600);
    setWidget(window);
}

JFrame::~JFrame()
{
    // m_open is true only between show() and onClosed(), so a frame that has been closed is not
    // taken off the list a second time.
    if (m_open)
        JAppContext::get().removeFrame(this);
}

void JFrame::setTitle(const String& title)
{
    window()->setWindowTitle(toQString(title));
}

String JFrame::getTitle()
{
    return fromQString(window()->windowTitle());
}

void JFrame::setLayout(JBorderLayout* layout)
{
    m_layout = layout;
    // This link is what lets dock(), isDocked() and the layout's other methods reach the frame;
    // without it they do nothing or answer empty or false.
    if (auto* docking = dynamic_cast<JDockingLayout*>(layout))
        docking->m_frame = this;
    const bool movable = dynamic_cast<JDockingLayout*>(layout) != nullptr;
    // Docks that were placed before this layout came are switched here; later ones get the same
    // choice in place(). Direct children only, so the docks of a window nested inside this one are
    // left alone.
    for (QDockWidget* dock : window()->findChildren<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly))
        dock->setFeatures(movable ? QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable
                                  : QDockWidget::NoDockWidgetFeatures);
}

void JFrame::place(Child& child)
{
    QWidget* w = child.component->getWidget();
    Object* object = objectOf(child.component.get());
    // Bars are recognised by type before the constraint is looked at. Otherwise one added with an
    // empty constraint would count as central and push out the main component.
    if (auto* bar = dynamic_cast<JToolBar*>(object)) {
        bar->setOrientation(JToolBar::orientationFor(child.constraint));
        window()->addToolBar(toolBarAreaOf(child.constraint), bar->toolBar());
        bar->toolBar()->show();
        // unplace() tells the cases apart by the type of this container, so each branch must
        // record the widget that really shows the component.
        child.container = bar->toolBar();
    } else if (auto* status = dynamic_cast<JStatusBar*>(object)) {
        window()->setStatusBar(status->statusBar());
        child.container = status->statusBar();
    } else if (isCenter(child.constraint)) {
        // setCentralWidget() would delete the widget it replaces, so the old one is taken out and
        // unparented first and stays with its component.
        if (QWidget* old = window()->centralWidget(); old && old != w)
            window()->takeCentralWidget()->setParent(nullptr);
        window()->setCentralWidget(w);
        w->show();
        child.container = w;
    } else {
        auto* dock = new QDockWidget(window());
        dock->setObjectName("dock");
        if (auto* box = dynamic_cast<JDockContainer*>(object)) {
            dock->setWindowTitle(toQString(box->getTitle()));
            dock->setTitleBarWidget(new QWidget(dock)); // the box draws its own title
        }
        const bool movable = dynamic_cast<JDockingLayout*>(m_layout.get()) != nullptr;
        dock->setFeatures(movable ? QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable
                                  : QDockWidget::NoDockWidgetFeatures);
        // The dock becomes the parent of the component's widget, which is why unplace() must part
        // them before it deletes the dock.
        dock->setWidget(w);
        w->show();
        window()->addDockWidget(dockAreaOf(child.constraint), dock);
        child.container = dock;
    }
}

void JFrame::unplace(Child& child)
{
    QWidget* w = child.component->getWidget();
    // With no widget left there is nothing to take out of the window; remove() still erases the
    // record.
    if (!w)
        return;
    if (auto* bar = qobject_cast<QToolBar*>(child.container)) {
        // Qt only hides a toolbar it removes and leaves it a child of the window, so the parent is
        // cleared as well.
        window()->removeToolBar(bar);
        bar->setParent(nullptr);
    } else if (qobject_cast<QStatusBar*>(child.container)) {
        // Qt deletes a status bar it lets go of; a removed one stays in place, hidden.
        w->hide();
    } else if (auto* dock = qobject_cast<QDockWidget*>(child.container)) {
        // The component's widget must leave first, or deleting the dock would delete it too.
        w->setParent(nullptr);
        window()->removeDockWidget(dock);
        delete dock;
    } else if (window()->centralWidget() == w) {
        window()->takeCentralWidget()->setParent(nullptr);
    }
}

void JFrame::add(Component* component, const String& constraint)
{
    if (!component || !component->getWidget())
        return;
    // Taking out an earlier record keeps at most one per component, so adding a component again
    // moves it to the new place.
    remove(component);
    m_children.push_back({holderOf(component), Ref<Component>(component), constraint, nullptr});
    // The record is in the vector before it is placed, so that place() writes the container into
    // the stored copy.
    place(m_children.back());
}

void JFrame::remove(Component* component)
{
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
        if (it->component.get() == component) {
            // The widget is taken out while the record still holds its references, since erasing
            // it may drop the last one. The loop ends right after, as the iterator is no longer
            // valid.
            unplace(*it);
            m_children.erase(it);
            return;
        }
    }
}

QMainWindow* JFrame::window() const
{
    return static_cast<QMainWindow*>(const_cast<JFrame*>(this)->getWidget());
}

String JFrame::getConstraint(Component* component) const
{
    for (const Child& c : m_children) {
        if (c.component.get() != component)
            continue;
        // A toolbar the user dragged to another side is where it now stands.
        if (auto* bar = qobject_cast<QToolBar*>(c.container); bar && bar->parentWidget() == window())
            return constraintOfToolBarArea(window()->toolBarArea(bar), c.constraint);
        return c.constraint;
    }
    return {};
}

// Asks getConstraint() instead of reading the record, so a toolbar dragged from North to East
// occupies East and frees North. Hidden components occupy nothing.
bool JFrame::hasComponentAt(const String& constraint) const
{
    for (const Child& c : m_children)
        if (c.component && c.component->isVisible() && getConstraint(c.component.get()) == constraint)
            return true;
    return false;
}

void JFrame::setMenuBar(MenuBar* menuBar)
{
    m_menuBar = menuBar;
    if (menuBar && menuBar->getQMenuBar())
        window()->setMenuBar(menuBar->getQMenuBar());
}

void JFrame::show()
{
    window()->show();
    // Repeated calls register the frame once; a frame shown again after closing is registered
    // anew.
    if (!m_open) {
        m_open = true;
        JAppContext::get().addFrame(this);
    }
}

// Takes the same path as the user's close button, so the guard may refuse and the frame may still
// be open on return.
void JFrame::close()
{
    if (window())
        window()->close();
}

void JFrame::onClosed()
{
    // Ignores the closing of a window that show() never registered, and a second close.
    if (!m_open)
        return;
    m_open = false;
    // Leaving the application's list may drop the last outside reference. This one bridges the
    // call, and releaseLater() then holds the frame until the close event, still running in its
    // window, is over.
    const Ref<Object> keep = keepAlive(this);
    JAppContext::get().removeFrame(this);
    releaseLater(std::move(keep));
}

void JFrameAutoClose::onClosed()
{
    // The frame leaves the application's list first. The action then carries its own reference, so
    // m_children still exists when it runs, and it clears the records without calling unplace().
    JFrame::onClosed();
    // The components' widgets stay in the window and go with it; their objects go now.
    EventQueue::invokeLater(
        make<RunnableAction>([keep = Ref<JFrameAutoClose>(this)] { keep->releaseComponents(); }));
}

// Returns a list of its own, so a listener that adds or removes listeners while handling a command
// does not disturb the caller's loop.
std::vector<LiveListener<ActionListener>> JFrame::commandListeners()
{
    auto listeners = m_listeners.live();
    if (listeners.empty())
        if (auto* bar = objectAs<JMenuBarEx>(m_menuBar.get()))
            listeners = bar->listeners();
    return listeners;
}

// An exception from a listener passes to the caller and stops the loop; pressClose() catches it on
// its side.
void JFrame::actionPerformed(ActionEvent& event)
{
    for (const auto& l : commandListeners())
        l->actionPerformed(event);
}

int JFrame::getActionState(const String& command)
{
    // The first listener that can report states decides alone; later ones are not asked, even if
    // it answers STATE_NONE.
    for (const auto& l : commandListeners())
        if (auto* ex = findInterface<ActionListenerEx>(l.get()))
            return ex->getActionState(command);
    return STATE_NONE;
}

// True means that a listener was there, not that the command succeeded: an exception is shown,
// skips the remaining listeners and still gives true.
bool JFrame::dispatchCommand(const String& command)
{
    const auto listeners = commandListeners();
    if (listeners.empty())
        return false;
    const Ref<Object> keep = keepAlive(this);
    auto event = make<ActionEvent>(eventSource(), ActionEvent::ACTION_PERFORMED, command);
    try {
        for (const auto& l : listeners)
            l->actionPerformed(*event);
    } catch (const Throwable& t) {
        t.showErrorMessage();
    }
    return true;
}

void JFrame::addAccelerator(const String& command, int virtualKey, bool control, int)
{
    const int key = qtKeyOfVirtualKey(virtualKey);
    // A key without a Qt equivalent is reported at set-up instead of leaving a shortcut that never
    // fires.
    if (key == 0)
        throw IllegalArgumentException(String::format("accelerator for unknown virtual key %d", virtualKey));
    // The window is the shortcut's parent and deletes it, so nothing here keeps the pointer.
    auto* shortcut =
        new QShortcut(QKeySequence(key | (control ? Qt::ControlModifier : Qt::NoModifier)), window());
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, [this, command] { dispatchCommand(command); });
}

int qtKeyOfVirtualKey(int vk)
{
    // Letters and digits have the same code in both systems, their ASCII value: 'S' is 0x53 in
    // each. Lower-case letters are not accepted here, as those codes belong to other virtual keys.
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
        return vk;
    // Both systems number the function keys in sequence: 0x74 lies 4 above 0x70 and gives Key_F1 +
    // 4, which is F5.
    if (vk >= 0x70 && vk <= 0x7B)
        return Qt::Key_F1 + (vk - 0x70);
    switch (vk) {
    case 0x08:
        return Qt::Key_Backspace;
    case 0x09:
        return Qt::Key_Tab;
    case 0x0D:
        return Qt::Key_Return;
    case 0x1B:
        return Qt::Key_Escape;
    case 0x20:
        return Qt::Key_Space;
    case 0x21:
        return Qt::Key_PageUp;
    case 0x22:
        return Qt::Key_PageDown;
    case 0x23:
        return Qt::Key_End;
    case 0x24:
        return Qt::Key_Home;
    case 0x25:
        return Qt::Key_Left;
    case 0x26:
        return Qt::Key_Up;
    case 0x27:
        return Qt::Key_Right;
    case 0x28:
        return Qt::Key_Down;
    case 0x2D:
        return Qt::Key_Insert;
    case 0x2E:
        return Qt::Key_Delete;
    default:
        // Zero stands for no match, and addAccelerator() turns it into an exception.
        return 0;
    }
}

} // namespace olv::ui

// These definitions match the header's extern template declarations, which keep other sources from
// instantiating the records themselves.
template class olv::ClassRecord<olv::ui::JDockingLayout>;
template class olv::ClassRecord<olv::ui::JDockContainer>;
template class olv::ClassRecord<olv::ui::JFrame>;
template class olv::ClassRecord<olv::ui::JFrameAutoClose>;
