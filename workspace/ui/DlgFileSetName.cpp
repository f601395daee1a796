/*
 * Shows a name and a path in a form and moves both strings between form and members through
 * updateData.
 */
#include "workspace/ui/DlgFileSetName.h"

namespace olv::workspace {

DlgFileSetName::DlgFileSetName(const String& title, const String& name, const String& path, bool pathEditable)
    : m_name(name), m_path(path)
{
    setTitle(title);
    ui::JFormContainer* form = getContainer();
    // Items are numbered in the order they are added, so a control put in before the path field
    // would shift kNameItem or kPathItem.
    form->addOkCancelButtons();
    form->addLabel("Name:");
    form->addTextField(40);
    form->addLabel("Path:");
    form->addTextField(60);
    form->setEnabled(kPathItem, pathEditable);
    updateData(false);
}

bool DlgFileSetName::updateData(bool save)
{
    if (save) {
        m_name = getText(kNameItem);
        m_path = getText(kPathItem);
    } else {
        setText(kNameItem, m_name);
        setText(kPathItem, m_path);
    }
    return true;
}

bool DlgFileSetName::validateData()
{
    return !getText(kNameItem).isEmpty();
}

} // namespace olv::workspace
