// The builder of a parsed Visual Basic form's preview, headless: each control class becomes an
// item of its type (a button, a label, a text field, a check box, an option button,
// a list box, or a frame holding its own controls; any other type a bordered label bearing its
// name), one item for each element of a control array. The "init" property lines give each its
// caption, place, size and enabled state. A VbFormSink receives the same calls whether it builds
// a live form or only checks them.
//
// Places and sizes are the designer's: twips (1440 to the inch) converted at the screen's
// resolution, unless the form's ScaleWidth and ScaleHeight set units of their own over its
// client area (ClientWidth, ClientHeight, always twips). The properties are applied in their
// order, so a scale rescales what was set before it; a scale of 0 is passed over.
#pragma once

#include "languages/vb/VBCodeModel.h"

#include <array>

namespace olv::languages {

class VbFormSink {
public:
    enum class Kind { Button, Label, TextField, Checkbox, RadioButton, ListBox, Frame, Other };

    virtual ~VbFormSink() = default;

    virtual void setTitle(const String& title) = 0;
    // The form's client area in pixels, when the form gives one.
    virtual void setClientSize(int width, int height) = 0;
    // Adds an item to the current container and answers its index there.
    virtual int addItem(Kind kind, const String& text) = 0;
    virtual void setText(int item, const String& text) = 0;
    virtual void setEnabled(int item, bool enabled) = 0;
    // In pixels within the current container; width and height are never negative.
    virtual void setBounds(int item, int x, int y, int width, int height) = 0;
    // The frame item's controls follow, up to the matching endFrame.
    virtual void beginFrame(int item) = 0;
    virtual void endFrame() = 0;
};

class VbFormBuilder {
public:
    // The form's words by position: 0 "init", 2-8 the control types, 10-23 the properties read
    // (ClientLeft and ClientTop place the window on the screen, which a preview leaves alone).
    enum Word : int {
        kInit = 0,
        kCommandButton = 2,
        kLabel = 3,
        kTextBox = 4,
        kCheckBox = 5,
        kOptionButton = 6,
        kListBox = 7,
        kFrame = 8,
        kCaption = 10,
        kLeft = 11,
        kTop = 12,
        kWidth = 13,
        kHeight = 14,
        kEnabled = 17,
        kClientWidth = 20,
        kClientHeight = 21,
        kScaleWidth = 22,
        kScaleHeight = 23,
    };

    // The screen's resolution in dots per inch, horizontally and vertically.
    VbFormBuilder(VbFormSink& sink, std::array<int, 2> resolution);

    // Whether the object is a form or user control, or a control class on one.
    static bool canBuild(const Object* object);
    // The form of a FormVB or UserControlVB, or one control class with its form's properties;
    // answers false, having called nothing, for a class outside any form and any other object.
    bool build(Object* object);

private:
    // A rectangle in the form's units before it is scaled.
    struct Bounds {
        long long x = 0, y = 0, width = 0, height = 0;
    };

    void init(TokenDictionary* dictionary);
    void buildClasses(ClassVB& form);
    // One item for each "init" of the control class, with its controls when it is a frame.
    void buildControls(ClassVB& control);
    // The item's place, size and properties, and when it is a frame the controls on it.
    void buildContainer(int item, VbFormSink::Kind kind, ClassVB& control, codemodel::MethodC& init);
    void applyAssignments(int item, const codemodel::MethodC* init, Bounds& bounds);
    void applyControlProperty(int item, Token property, const Object* value, Bounds& bounds);
    void applyFormProperty(Token property, const Object* value);
    // The item's place and size in pixels, to the sink.
    void scaleBounds(int item, const Bounds& bounds);
    // Units to pixels along one axis (0 horizontal, 1 vertical).
    int toPixels(long long units, int axis) const;
    bool isWord(Token token, int word) const;
    // The value's number or text.
    int intValue(const Object* value) const;
    String textValue(const Object* value) const;

    VbFormSink& m_sink;
    std::array<int, 2> m_resolution;
    // Pixels per unit as a fraction: twips until the form's scale says otherwise.
    std::array<long long, 2> m_pixels{};
    std::array<long long, 2> m_units{};
    // The form's client area in pixels.
    std::array<long long, 2> m_client{};
    Ref<TokenDictionary> m_dictionary;
    Ref<TokenArray> m_words;
};

} // namespace olv::languages
