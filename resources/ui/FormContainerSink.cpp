/*
 * Applies the calls of a template walk to a live form. Each add method keeps the index the form
 * returns in m_current, and the property, state and native window calls that follow act on that
 * component, so they must come before the next add. Places arrive later and name their component
 * by index instead.
 */
#include "resources/ui/FormContainerSink.h"

#include "resources/ui/Win32WindowCreate.h"

#include "platform/ui/model/WindowStyles.h"

namespace olv::resources {

using Kind = ui::JFormContainer::Kind;

void FormContainerSink::setFont(const ui::Font* font)
{
    // Without a font the form keeps the one it has, but it is validated either way, before the
    // walk adds the first component.
    if (font)
        m_form.setFont(*font);
    m_form.validate();
}

void FormContainerSink::setBackground(int color)
{
    // The top byte is replaced by full opacity: 0x123456 becomes 0xFF123456.
    m_form.setBackground(ui::Color::fromArgb(0xFF000000u | (static_cast<std::uint32_t>(color) & 0xFFFFFFu)));
}

void FormContainerSink::addButton(const String& text, bool isDefault, int id)
{
    m_current = m_form.addButton(text, isDefault, id);
}

void FormContainerSink::addTextField(int columns, char echo)
{
    m_current = m_form.addTextField(columns, echo);
}

void FormContainerSink::addTextArea(int rows, int columns)
{
    m_current = m_form.addTextArea(rows, columns);
}

void FormContainerSink::addChoice()
{
    m_current = m_form.addChoice();
}

void FormContainerSink::addListBox(int rows, bool multipleSelection)
{
    m_current = m_form.addListBox(rows, multipleSelection);
}

void FormContainerSink::addScrollbar(bool vertical)
{
    m_current = m_form.addScrollbar(vertical);
}

void FormContainerSink::addLabel(const String& text, int alignment)
{
    m_current = m_form.addLabel(text, alignment);
}

void FormContainerSink::addStatic(const String& text, int kind)
{
    m_current = m_form.addStatic(text, kind);
}

void FormContainerSink::addCheckbox(const String& text)
{
    m_current = m_form.addCheckbox(text);
}

void FormContainerSink::addRadioButton(const String& text)
{
    m_current = m_form.addRadioButton(text);
}

void FormContainerSink::setItemBounds(int index, const ui::Rectangle& bounds)
{
    // An index the form does not hold is ignored, so places take effect only after the components
    // were added.
    if (index >= 0 && index < m_form.getItemCount())
        m_form.setItemBounds(index, bounds);
}

void FormContainerSink::setComponentProps(bool tabStop, bool group, bool border)
{
    if (m_current < 0)
        return;
    // Fields, text areas and list boxes draw their own frame, which the walk never reports as
    // a border; the form would take a frame away for "no border".
    const Kind kind = m_form.getItemKind(m_current);
    // A text field that is no tab stop arrives as false, false, false and is passed on with the
    // border true.
    const bool ownFrame = kind == Kind::TextField || kind == Kind::TextArea || kind == Kind::ListBox;
    m_form.setComponentProps(m_current, tabStop, group, border || ownFrame);
}

void FormContainerSink::setEnabled(bool enabled)
{
    if (m_current >= 0)
        m_form.setEnabled(m_current, enabled);
}

void FormContainerSink::setVisible(bool visible)
{
    if (m_current >= 0)
        m_form.setItemVisible(m_current, visible);
}

void FormContainerSink::addNativeWindow(const ControlState& state, const String& className)
{
    if (m_current < 0 || !state.item)
        return;
    // The window gets only the style bits the component could not express; handledMask tells it
    // which kind bits the walk has dealt with, even where they are now cleared.
    auto creator = make<Win32WindowCreate>(className, state.style, state.exStyle, state.handledMask,
                                           state.item->getId());
    // A control's text can be a number instead of a string; it then names an image, looked up in
    // the module the template came from.
    if (const auto image = state.item->getTextOrdinal())
        creator->setImageSource(state.item->getOwner()->getModule(), *image);
    m_form.setWindowCreator(m_current, creator.get());
}

} // namespace olv::resources
