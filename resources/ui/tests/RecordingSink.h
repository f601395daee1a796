// A dialog sink that writes each call it receives as one line of text, for comparing the
// walk of a template with a table of expected calls.
#pragma once

#include "resources/ui/DialogFormSink.h"

#include <string>
#include <vector>

namespace olv::resources::testing {

// Each line has the form name(argument,argument) without spaces, in the order of arrival. Texts go
// in as they are, with no quoting, so a comma or bracket in a caption looks like part of the call.
// The list is never cleared here: use a new sink for each walk, or clear calls between them.
class RecordingSink : public DialogFormSink {
public:
    std::vector<std::string> calls;

    void beginDialog(const String& name) override { add("beginDialog(" + name.str() + ")"); }
    void endHeader() override { add("endHeader"); }
    void endConstructor() override { add("endConstructor"); }
    void beginLayout() override { add("beginLayout"); }
    void endLayout() override { add("endLayout"); }
    void endDialog() override { add("endDialog"); }
    void setTitle(const String& title) override { add("setTitle(" + title.str() + ")"); }
    void setFixedSize(const ui::Dimension& s) override
    {
        add("setFixedSize(" + std::to_string(s.width) + "," + std::to_string(s.height) + ")");
    }
    void setFont(const ui::Font* f) override
    {
        // A null font is a call of its own kind and is recorded as such, not skipped. Otherwise
        // name, style and size follow, as in setFont(MS Shell Dlg,0,8).
        add(f ? "setFont(" + f->getName().str() + "," + std::to_string(f->getStyle()) + "," +
                    std::to_string(f->getSize()) + ")"
              : std::string("setFont(null)"));
    }
    // The colour is written as a signed decimal number, so 0xFFFFFF reads 16777215.
    void setBackground(int color) override { add("setBackground(" + std::to_string(color) + ")"); }
    void addButton(const String& text, bool isDefault, int id) override
    {
        add("addButton(" + text.str() + "," + flag(isDefault) + "," + std::to_string(id) + ")");
    }
    void addTextField(int columns, char echo) override
    {
        // No echo character is written as the digit 0, which keeps a NUL out of the line:
        // addTextField(7,0) for a plain field, addTextField(7,*) for one that echoes asterisks.
        add("addTextField(" + std::to_string(columns) + "," + (echo ? std::string(1, echo) : "0") + ")");
    }
    void addTextArea(int rows, int columns) override
    {
        add("addTextArea(" + std::to_string(rows) + "," + std::to_string(columns) + ")");
    }
    void addChoice() override { add("addChoice"); }
    void addListBox(int rows, bool multiple) override
    {
        add("addListBox(" + std::to_string(rows) + "," + flag(multiple) + ")");
    }
    void addScrollbar(bool vertical) override { add("addScrollbar(" + flag(vertical) + ")"); }
    void addLabel(const String& text, int alignment) override
    {
        add("addLabel(" + text.str() + "," + std::to_string(alignment) + ")");
    }
    void addStatic(const String& text, int kind) override
    {
        add("addStatic(" + text.str() + "," + std::to_string(kind) + ")");
    }
    void addCheckbox(const String& text) override { add("addCheckbox(" + text.str() + ")"); }
    void addRadioButton(const String& text) override { add("addRadioButton(" + text.str() + ")"); }
    void setItemBounds(int index, const ui::Rectangle& r) override
    {
        // The order is index, x, y, width, height; the last two are sizes, not the right and
        // bottom edges.
        add("setItemBounds(" + std::to_string(index) + "," + std::to_string(r.x) + "," + std::to_string(r.y) +
            "," + std::to_string(r.width) + "," + std::to_string(r.height) + ")");
    }
    void setComponentProps(bool tabStop, bool group, bool border) override
    {
        add("setComponentProps(" + flag(tabStop) + "," + flag(group) + "," + flag(border) + ")");
    }
    void setEnabled(bool enabled) override { add("setEnabled(" + flag(enabled) + ")"); }
    void setVisible(bool visible) override { add("setVisible(" + flag(visible) + ")"); }
    void addNativeWindow(const ControlState& state, const String& className) override
    {
        // The class name comes first here although it is the second parameter. The three masks are
        // in hexadecimal, so WS_CHILD with WS_VISIBLE reads 0x50000000.
        add("addNativeWindow(" + className.str() + "," + hex(state.style) + "," + hex(state.exStyle) + "," +
            hex(state.handledMask) + ")");
    }

private:
    void add(std::string line) { calls.push_back(std::move(line)); }
    static std::string flag(bool b) { return b ? "true" : "false"; }
    static std::string hex(std::uint32_t v)
    {
        static const char* digits = "0123456789abcdef";
        std::string out;
        // Digits are taken from the low end and put in front: 0x90 gives "0", then "90". The test
        // comes after the body so that zero still gets one digit and reads 0x0. There are no
        // leading zeros, which expected lines must respect.
        do {
            out.insert(out.begin(), digits[v & 15]);
            v >>= 4;
        } while (v);
        return "0x" + out;
    }
};

} // namespace olv::resources::testing
