// A dialog template as a Java class that rebuilds it with AWT: the class extends
// FixedDialogLayout, whose form "m_form" receives one call per control in its constructor,
// and its layout() gives the form its fixed size and every item's place in dialog units.
// Every text goes into its literal escaped, so the literal means exactly the text.
#pragma once

#include "resources/ui/DialogFormSink.h"

#include "codemodel/CodeWriter.h"

namespace olv::resources {

class ResourceObject;

class JavaDialogWriter : public DialogFormSink {
public:
    explicit JavaDialogWriter(OutputStream* out) { m_writer.setOutput(out); }

    void beginDialog(const String& name) override;
    void endHeader() override {}
    void endConstructor() override { closeBlock(); }
    void beginLayout() override;
    void endLayout() override { closeBlock(); }
    void endDialog() override { closeBlock(); }
    void setTitle(const String& title) override;
    void setFixedSize(const ui::Dimension& size) override;
    // A template without a font gives no line.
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
    void addNativeWindow(const ControlState&, const String&) override {}

private:
    void closeBlock();
    // "comp = m_form.<method>(" after a comment naming the control's kind.
    void beginAdd(const char* comment, const char* method);
    void writeText(const String& text);
    void writeArgument(int value);
    void writeArgument(bool value);

    codemodel::CodeWriter m_writer;
    codemodel::StringEscaper m_escaper;
};

// The most controls one exported class takes: Java limits a method's code to 64 KB.
inline constexpr int kMaxJavaControls = 1000;

// Writes the dialog's class named `className` to `out`. Throws EFormat when the template's
// header does not fit its bytes or it holds more than kMaxJavaControls controls.
void exportDialogJava(ResourceObject* dialog, const String& className, OutputStream* out);
// The class named after the file (javaClassName), written to `path`, which is replaced only
// by the whole class. False, with the path and the reason in `error`, when it fails.
bool exportDialogJavaFile(ResourceObject* dialog, const String& path, String* error = nullptr);

} // namespace olv::resources
