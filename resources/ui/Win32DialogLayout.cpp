/*
 * Builds a dialog's form from a template resource while the dialog is constructed, and later turns
 * its push buttons into dialog results. A missing template throws before setContainer, so a dialog
 * constructed by id has a form for buttonResult to read.
 */
#include "resources/ui/Win32DialogLayout.h"

#include "resources/ui/DialogBuilder.h"

#include "platform/runtime/Throwable.h"

namespace olv::resources {

Win32DialogLayout::Win32DialogLayout(int resourceId) : m_resourceId(resourceId)
{
    Ref<ui::JFormContainer> form = buildFormFromModule(resourceId);
    if (!form)
        throw IllegalArgumentException(
            String::format("dialog template %d is not in the program's resources", resourceId));
    setContainer(std::move(form));
}

int Win32DialogLayout::buttonResult(int item) const
{
    const ui::JFormContainer* form = getContainer();
    if (item < 0 || item >= form->getItemCount() ||
        form->getItemKind(item) != ui::JFormContainer::Kind::Button)
        return 0;
    const int id = form->getActionId(item);
    // Other button ids give 0, the same answer as an item that is no button.
    return id == IDOK ? 1 : id == IDCANCEL ? 2 : 0;
}

} // namespace olv::resources

template class olv::ClassRecord<olv::resources::Win32DialogLayout>;
