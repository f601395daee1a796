// The sink that builds a live form: each call of the template walk becomes the form's
// operation of the same name, so component i of the form is control i of the template.
#pragma once

#include "resources/ui/DialogFormSink.h"

#include "platform/ui/DialogLayout.h"

namespace olv::resources {

class FormContainerSink : public DialogFormSink {
public:
    // The form is the caller's; the sink only fills it.
    explicit FormContainerSink(ui::JFormContainer& form) : m_form(form) {}

    // The index of the component added last, -1 before the first.
    int getCurrent() const { return m_current; }

    void beginDialog(const String&) override {}
    void endHeader() override {}
    void endConstructor() override {}
    void beginLayout() override {}
    void endLayout() override {}
    void endDialog() override {}
    void setTitle(const String& title) override { m_form.setTitle(title); }
    void setFixedSize(const ui::Dimension& size) override { m_form.setFixedSize(size); }
    void setFont(const ui::Font* font) override;
    void setBackground(int color) override;

    void addButton(const String& text, bool isDefault, int id) override;
    void addTextField(int columns, char echo) override;
    void addTextArea(int rows, int columns) override;
    void addChoice() override;
    void addListBox(int rows, bool multipleSelection) override;
    void addScrollbar(bool vertical) override;
    void addLabel(const String& text, int alignment) override;
    void addStatic(const String& text, int kind) override;
    void addCheckbox(const String& text) override;
    void addRadioButton(const String& text) override;

    void setItemBounds(int index, const ui::Rectangle& bounds) override;
    void setComponentProps(bool tabStop, bool group, bool border) override;
    void setEnabled(bool enabled) override;
    void setVisible(bool visible) override;
    // A Win32WindowCreate with the control's class and remaining bits becomes the current
    // component's window creator; an icon or bitmap static shows the image its text names in
    // the module of the template.
    void addNativeWindow(const ControlState& state, const String& className) override;

private:
    ui::JFormContainer& m_form;
    int m_current = -1;
};

} // namespace olv::resources
