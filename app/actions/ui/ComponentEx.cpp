/*
 * Connects one inner control to the shown object and to the ObjectActions that carry out commands.
 * Commands, keys, Enter and popup requests all build their context from the current selection in
 * selectionContext, so they act on the same object, parent and component. When an action reports
 * itself handled, the viewer asks for a state refresh and then passes the result flags to
 * afterAction. Loading and saving go through DataObject archives, and failures end up in the log
 * and a false result.
 */
#include "app/actions/ui/ComponentEx.h"

#include "app/actions/ProjectLog.h"
#include "app/actions/ui/ObjectActions.h"

#include "platform/runtime/DataObject.h"
#include "platform/runtime/Throwable.h"
#include "platform/runtime/Values.h"
#include "platform/ui/Component.h"

namespace olv::app {

ComponentEx::~ComponentEx()
{
    m_object = nullptr;
    m_innerControl = nullptr;
}

void ComponentEx::setObject(Object* object)
{
    if (object == m_object.get())
        return;
    m_object = object;
    if (m_object)
        showObject();
    else
        clearView();
}

void ComponentEx::reloadObject()
{
    const Ref<Object> shown = m_object;
    if (!shown)
        return;
    // The detour through none is needed because setObject ignores the object it already shows; the
    // local reference keeps the object alive while m_object is empty.
    setObject(nullptr);
    setObject(shown.get());
}

bool ComponentEx::loadDocument(const String& fileName)
{
    if (fileName.isEmpty()) {
        clearView();
        m_object = nullptr;
        return false;
    }
    Ref<DataObject> loaded;
    try {
        loaded = DataObject::loadObject(fileName);
    } catch (const Throwable& t) {
        if (m_objectActions)
            m_objectActions->getLog()->addText("Error : Loading [" + fileName +
                                               "] failed: " + t.getMessage());
        return false;
    }
    if (!loaded)
        return false;
    // Reached only after a successful load, so a failed one leaves the old document on screen. The
    // view is cleared while m_object still names the old document.
    clearView();
    m_object = loaded;
    showObject();
    return true;
}

bool ComponentEx::saveDocument(const String& fileName)
{
    // Only a DataObject can be written; for another kind of object, or none, the result is false
    // and nothing is logged.
    auto* document = dynamic_cast<DataObject*>(m_object.get());
    if (fileName.isEmpty() || !document)
        return false;
    try {
        document->saveObject(fileName);
        return true;
    } catch (const Throwable& t) {
        if (m_objectActions)
            m_objectActions->getLog()->addText("Error : Saving [" + fileName + "] failed: " + t.getMessage());
        return false;
    }
}

bool ComponentEx::doOwnCommand(int command)
{
    return getSelectedObject() ? false : doViewerCommand(command);
}

ActionContext ComponentEx::selectionContext()
{
    ActionContext context(getSelectedObject(), m_objectActions);
    context.parent = getSelectionParent();
    context.component = innerComponent();
    context.recurse = m_objectActions ? m_objectActions->getContextFlag() : 0;
    return context;
}

ui::Component* ComponentEx::innerComponent()
{
    return findInterface<ui::Component>(m_innerControl.get());
}

void ComponentEx::actionPerformed(ui::ActionEvent& event)
{
    int command = 0;
    try {
        // Commands travel as decimal text, so "12" becomes 12; text that is no number is dropped
        // here without an action.
        command = Integer::parseInt(event.getActionCommand());
    } catch (const NumberFormatException&) {
        return;
    }
    if (doOwnCommand(command)) {
        postUpdate();
        return;
    }
    if (!m_objectActions)
        return;
    // The action may delete the selected object or change the selection, so a reference holds the
    // object until afterAction is done.
    const Ref<Object> selected(getSelectedObject());
    ActionContext context = selectionContext();
    LogWriter log(m_objectActions->getLog());
    context.logWriter = &log;
    // Both are required: the call must succeed and the context must carry HANDLED, otherwise there
    // is no refresh.
    if (m_objectActions->actionPerformed(context, event) && context.isHandled()) {
        postUpdate();
        afterAction(context.flags);
    }
}

int ComponentEx::getActionState(const String& command)
{
    try {
        // A state other than 0 from the viewer wins; 0, or a command that is no number, leaves the
        // answer to the selected object's handlers.
        if (const int own = getViewerCommandState(Integer::parseInt(command)))
            return own;
    } catch (const NumberFormatException&) {
    }
    ActionContext context = selectionContext();
    return context.objectActions ? context.getCommandState(command) : 0;
}

void ComponentEx::processKeyEvent(ui::KeyEvent& event)
{
    if (!getSelectedObject() || !m_objectActions)
        return;
    const Ref<Object> selected(getSelectedObject());
    ActionContext context = selectionContext();
    const std::uint8_t flags = m_objectActions->dispatchKeyEvent(context, event);
    if (flags & ActionContext::HANDLED) {
        postUpdate();
        afterAction(flags);
    }
}

void ComponentEx::pressEnter()
{
    ui::Component* component = innerComponent();
    // Enter becomes an ordinary key press, so it takes the same path as a typed key, including a
    // subclass's processKeyEvent.
    ui::KeyEvent enter(component ? objectOf(component) : nullptr, ui::KeyEvent::KEY_PRESSED, 0, 0,
                       ui::KeyEvent::VK_ENTER);
    processKeyEvent(enter);
}

void ComponentEx::showPopupMenu()
{
    Ref<ui::Menu> menu;
    if (getSelectedObject()) {
        ActionContext context = selectionContext();
        menu = context.getPopupMenu();
    } else {
        menu = getViewerPopupMenu();
    }
    if (!menu)
        return;
    // The chosen command comes back through actionPerformed; the menu keeps no listener.
    ui::MenuHelper::show(menu.get(), innerComponent(), -1, -1, this);
}

void ComponentEx::itemStateChanged(ui::ItemEvent&)
{
    postUpdate();
}

void ComponentEx::componentActivated(Object*)
{
    postUpdate();
}

void ComponentEx::componentUpdated(Object*)
{
    postUpdate();
}

void ComponentEx::postUpdate()
{
    if (m_objectActions)
        m_objectActions->postUpdate();
}

Object* ComponentEx::createInnerControl(const char* className)
{
    // The member holds the control and the caller gets a plain pointer, which a second call would
    // leave without this reference.
    m_innerControl = ui::createComponent(className, this);
    return m_innerControl.get();
}

} // namespace olv::app

template class olv::ClassRecord<olv::app::ComponentEx>;
