// The walk of a dialog template that decides how each control is represented: one component
// per control, in template order (component i is control i, which the dialogs built on
// templates rely on), with the style bits the component cannot express left for a native
// window. Every sink receives the same sequence of calls.
#pragma once

#include "resources/ui/DialogFormSink.h"

namespace olv::resources {

class DialogTemplateWalker {
public:
    explicit DialogTemplateWalker(DialogFormSink& sink) : m_sink(sink) {}

    // The header calls, one control step per control, then the size and each control's place.
    void walk(DialogTemplateReader& dialog, const String& name);

private:
    void walkControl(DialogItemReader& item);
    // Adds the component; answers whether the control takes the focus by default.
    bool addButtonControl(ControlState& state);
    void addStaticControl(ControlState& state);
    void addEditControl(ControlState& state);

    DialogFormSink& m_sink;
};

// The font a template names, as the form receives it: bold from weight 700, italic when set.
ui::Font templateFont(const DialogFont& font);

} // namespace olv::resources
