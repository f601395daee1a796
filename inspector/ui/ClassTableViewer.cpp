/*
 * Lists class nodes as table rows and can narrow them to those derived from one class. The menu
 * command opens a dialog, the typed name is looked up in the runtime, and setFilterClass stores
 * the result and reloads the rows. While a filter is set, acceptsObject judges rows against that
 * stored class.
 */
#include "inspector/ui/ClassTableViewer.h"

#include "inspector/ProcessObjects.h"
#include "inspector/ui/DlgClassFilter.h"

namespace olv::inspector {

Ref<ui::Menu> ClassTableViewer::getViewerPopupMenu()
{
    Ref<ui::Menu> menu = ui::MenuHelper::newPopup();
    ui::MenuHelper::addItem(menu.get(), kFilterCommand, "Filter...");
    return menu;
}

bool ClassTableViewer::doViewerCommand(int command)
{
    if (command != kFilterCommand)
        return false;
    auto dialog = make<DlgClassFilter>();
    if (m_filterClass)
        dialog->m_className = m_filterClass->getClassName();
    // Cancelling still counts as handling the command; the current filter stays as it was.
    if (dialog->doModal() != 1)
        return true;
    // An empty name, or one no registered class has, means no filter.
    ClassHelper* cls =
        dialog->m_className.isEmpty() ? nullptr : globalRuntime().findClass(dialog->m_className.view());
    setFilterClass(cls);
    return true;
}

void ClassTableViewer::setFilterClass(ClassHelper* cls)
{
    if (cls == m_filterClass)
        return;
    m_filterClass = cls;
    // The callback reads m_filterClass when a row is tested, so the field must be set before the
    // reload.
    if (cls)
        getTable()->setFilter([this](Object* row) { return acceptsObject(row); });
    else
        getTable()->setFilter(nullptr);
    reloadObject();
}

bool ClassTableViewer::acceptsObject(Object* object)
{
    if (!m_filterClass)
        return true;
    auto* node = dynamic_cast<ObjectClass*>(object);
    // A row that is no class node, or whose node has no class, is dropped while a filter is set.
    return node && node->getClassHelper() && node->getClassHelper()->isKindOf(m_filterClass);
}

void ClassTableViewer::configureColumns()
{
    setColumnsForClass(ObjectClass::staticClass());
    setColumn(1, -kNameWidth, 0);
    for (int column = 2; column <= 5; ++column)
        setColumn(column, -kNumberWidth, kNumberFormat);
    setColumn(6, -kNameWidth, 0);
    setColumn(7, -kNumberWidth, kNumberFormat);
    setColumn(8, -kPointerWidth, kNumberFormat);
    setColumn(9, -kFillerWidth, 0);
}

} // namespace olv::inspector

template class olv::ClassRecord<olv::inspector::ClassTableViewer>;
