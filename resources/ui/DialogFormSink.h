// What the walk of a dialog template tells the builder of a form: DialogFormSink receives the
// same calls, in the same order, whether it builds a live form (FormContainerSink) or writes
// source text. Sizes and places are in dialog units exactly as the template stores them.
#pragma once

#include "resources/DialogTemplateReader.h"

#include "platform/runtime/String.h"
#include "platform/ui/Font.h"
#include "platform/ui/model/Geometry.h"

#include <cstdint>

namespace olv::resources {

// One control during the walk: the style bits not expressed yet (each step removes those it
// has expressed), the extended style, the style bits of the control's kind that the sink was
// told of, and the control itself.
struct ControlState {
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    std::uint32_t handledMask = 0;
    Ref<DialogItemReader> item;
};

class DialogFormSink {
public:
    virtual ~DialogFormSink() = default;

    virtual void beginDialog(const String& name) = 0;
    virtual void endHeader() = 0;
    virtual void endConstructor() = 0;
    virtual void beginLayout() = 0;
    virtual void endLayout() = 0;
    virtual void endDialog() = 0;
    virtual void setTitle(const String& title) = 0;
    virtual void setFixedSize(const ui::Dimension& size) = 0;
    // None when the template names no font.
    virtual void setFont(const ui::Font* font) = 0;
    // 0xRRGGBB; the walk never sets a background.
    virtual void setBackground(int color) = 0;

    // Each of these adds a component and makes it the current one.
    virtual void addButton(const String& text, bool isDefault, int id) = 0;
    // `echo`: the character shown in place of each typed one, 0 for none.
    virtual void addTextField(int columns, char echo) = 0;
    virtual void addTextArea(int rows, int columns) = 0;
    virtual void addChoice() = 0;
    virtual void addListBox(int rows, bool multipleSelection) = 0;
    virtual void addScrollbar(bool vertical) = 0;
    // `alignment`: 0 left, 1 centre, 2 right.
    virtual void addLabel(const String& text, int alignment) = 0;
    virtual void addStatic(const String& text, int kind) = 0;
    virtual void addCheckbox(const String& text) = 0;
    virtual void addRadioButton(const String& text) = 0;

    // Component `index` (template control `index`) is placed at `bounds`.
    virtual void setItemBounds(int index, const ui::Rectangle& bounds) = 0;

    // These apply to the current component.
    virtual void setComponentProps(bool tabStop, bool group, bool border) = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual void setVisible(bool visible) = 0;
    // The control needs a window of its own class and remaining style bits.
    virtual void addNativeWindow(const ControlState& state, const String& className) = 0;
};

} // namespace olv::resources
