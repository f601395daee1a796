/*
 * Asks for a class name in a small form, moving the text between the field and m_className through
 * updateData.
 */
#include "inspector/ui/DlgClassFilter.h"

namespace olv::inspector {

using ui::JFormContainer;

DlgClassFilter::DlgClassFilter()
{
    setTitle("Filter");
    JFormContainer* form = getContainer();
    form->addOkCancelButtons();
    form->addLabel("Class name:");
    form->addTextField(kNameColumns);
    form->setFocusItem(ITEM_NAME);
}

void DlgClassFilter::layout()
{
    JFormContainer* form = getContainer();
    form->setDefaultBounds(ITEM_LABEL);
    form->alignRight(ITEM_NAME, ITEM_LABEL, 20);
    form->setDefaultBounds(IDOK_ITEM);
    form->alignBelow(IDCANCEL_ITEM, IDOK_ITEM, 4);
}

bool DlgClassFilter::updateData(bool save)
{
    // Trimming turns a name of blanks only into an empty one, which ClassTableViewer takes as no
    // filter; " Shelf " becomes "Shelf".
    if (save)
        m_className = getText(ITEM_NAME).trim();
    else
        setText(ITEM_NAME, m_className);
    return true;
}

} // namespace olv::inspector

template class olv::ClassRecord<olv::inspector::DlgClassFilter>;
