/*
 * Builds a live form from the calls of a Visual Basic form builder. m_containers works as a stack:
 * the form stays at the bottom and the frame being filled is on top. Item numbers, places and new
 * items belong to the top container, while the title and client size go to the form itself.
 * buildVbForm ties form, sink and builder together.
 */
#include "resources/ui/FormContainerVbSink.h"

#include <QWidget>

namespace olv::resources {

namespace {

// The container takes dialog units of its font, which it turns back into pixels.
ui::Dimension toDialogUnits(const ui::JFormContainer& form, int x, int y)
{
    return ui::pixelsToDialogUnits(form.getBaseUnits(), x, y);
}

} // namespace

void FormContainerVbSink::setTitle(const String& title)
{
    m_containers.front()->setTitle(title);
}

void FormContainerVbSink::setClientSize(int width, int height)
{
    ui::JFormContainer& form = *m_containers.front();
    form.setFixedSize(toDialogUnits(form, width, height));
}

// The index returned counts within the current container, so it is valid for the other calls only
// while that container is on top.
int FormContainerVbSink::addItem(Kind kind, const String& text)
{
    ui::JFormContainer& form = current();
    switch (kind) {
    case Kind::Button:
        return form.addButton(text);
    case Kind::Label:
        return form.addLabel(text);
    case Kind::TextField:
        // The text is not used for fields and list boxes; setText can supply it later.
        return form.addTextField(20);
    case Kind::Checkbox:
        return form.addCheckbox(text);
    case Kind::RadioButton:
        return form.addRadioButton(text);
    case Kind::ListBox:
        return form.addListBox(1, false);
    case Kind::Frame:
        return form.addFrame(text, 0);
    case Kind::Other:
        break;
    }
    // A control of another type shows where it stands, as a bordered label.
    const int item = form.addLabel(text);
    form.setBorder(item);
    return item;
}

void FormContainerVbSink::setText(int item, const String& text)
{
    current().setText(item, text);
}

void FormContainerVbSink::setEnabled(int item, bool enabled)
{
    if (QWidget* widget = current().getItemWidget(item))
        widget->setEnabled(enabled);
}

void FormContainerVbSink::setBounds(int item, int x, int y, int width, int height)
{
    ui::JFormContainer& form = current();
    // Position and size are converted separately, both with the base units of the container that
    // holds the item.
    const ui::Dimension at = toDialogUnits(form, x, y);
    const ui::Dimension size = toDialogUnits(form, width, height);
    form.setItemBounds(item, {at.width, at.height, size.width, size.height});
}

void FormContainerVbSink::beginFrame(int item)
{
    ui::JFormContainer* frame = current().getFrame(item);
    // An item that has no frame pushes the current container again, so that the matching endFrame
    // removes this entry and not an outer one.
    m_containers.push_back(frame ? frame : &current());
}

void FormContainerVbSink::endFrame()
{
    // The form itself is never popped, since front() and back() need at least one entry.
    if (m_containers.size() > 1)
        m_containers.pop_back();
}

Ref<ui::JFormContainer> buildVbForm(Object* object, std::array<int, 2> resolution)
{
    if (!languages::VbFormBuilder::canBuild(object))
        return nullptr;
    const Ref<ui::JFormContainer> form = make<ui::JFormContainer>();
    FormContainerVbSink sink(*form);
    // The sink keeps a plain pointer to the form, so the reference above must outlive it. When the
    // build fails, the partly filled form is dropped with that reference.
    if (!languages::VbFormBuilder(sink, resolution).build(object))
        return nullptr;
    return form;
}

} // namespace olv::resources
