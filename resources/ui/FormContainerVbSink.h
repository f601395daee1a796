// The preview of a Visual Basic form as a live form of the window library: the builder's calls
// (see languages/vb/VbFormBuilder.h) received by the form container, its places in pixels turned
// into the container's dialog units.
#pragma once

#include "languages/vb/VbFormBuilder.h"

#include "platform/ui/DialogLayout.h"

#include <vector>

namespace olv::resources {

class FormContainerVbSink : public languages::VbFormSink {
public:
    explicit FormContainerVbSink(ui::JFormContainer& form) : m_containers{&form} {}

    void setTitle(const String& title) override;
    void setClientSize(int width, int height) override;
    int addItem(Kind kind, const String& text) override;
    void setText(int item, const String& text) override;
    void setEnabled(int item, bool enabled) override;
    void setBounds(int item, int x, int y, int width, int height) override;
    void beginFrame(int item) override;
    void endFrame() override;

private:
    ui::JFormContainer& current() const { return *m_containers.back(); }
    // The form, then each frame being filled.
    std::vector<ui::JFormContainer*> m_containers;
};

// The form of a FormVB or UserControlVB, or of one control class with its form's properties, at
// the screen's resolution (dots per inch, horizontally and vertically); none for anything else.
Ref<ui::JFormContainer> buildVbForm(Object* object, std::array<int, 2> resolution);

} // namespace olv::resources
