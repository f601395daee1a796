/*
 * Writes each call of a template walk as Java source, mostly one statement per call. beginDialog
 * opens the class and its constructor, endConstructor closes the latter, the layout calls do the
 * same for layout(), and endDialog closes the class, so the braces balance only in the walk's
 * order. The generated code reuses one variable for the control added last, and the property lines
 * after an add refer to it. exportDialogJava checks the template before running the walk, and
 * exportDialogJavaFile sends its output to a file.
 */
#include "resources/ui/JavaDialogWriter.h"

#include "resources/ResourceModel.h"
#include "resources/ui/DialogTemplateWalker.h"
#include "resources/ui/JavaSourceFiles.h"

#include "platform/runtime/Throwable.h"
#include "platform/runtime/Values.h"

namespace olv::resources {

namespace {

constexpr const char* kForm = "m_form";
// addTextField also spells this name out inside its cast, so the two must change together.
constexpr const char* kComp = "comp";

} // namespace

// Two blocks are open on return, the class and its constructor. The name is written unchanged in
// both places, so it has to be a valid Java identifier.
void JavaDialogWriter::beginDialog(const String& name)
{
    m_writer.writeLine("import java.awt.*;");
    m_writer.newLine();
    m_writer.writeLine("class " + name + " extends FixedDialogLayout");
    m_writer.writeLine("{");
    m_writer.indent();
    m_writer.writeLine("public " + name + "()");
    m_writer.writeLine("{");
    m_writer.indent();
    m_writer.writeDeclaration("Component", kComp);
}

void JavaDialogWriter::closeBlock()
{
    // The indent goes back first, so that the brace lines up with the line that opened the block.
    m_writer.outdent();
    m_writer.writeLine("}");
}

void JavaDialogWriter::beginLayout()
{
    writeBlankLine(m_writer);
    m_writer.writeLine("public void layout()");
    m_writer.writeLine("{");
    m_writer.indent();
}

void JavaDialogWriter::writeText(const String& text)
{
    m_writer.append(m_escaper.quoteJava(text));
}

void JavaDialogWriter::writeArgument(int value)
{
    // The comma comes first, so these helpers serve only for the second and later arguments.
    m_writer.writeComma();
    m_writer.writeInt(value);
}

void JavaDialogWriter::writeArgument(bool value)
{
    m_writer.writeComma();
    m_writer.writeBoolean(value);
}

void JavaDialogWriter::setTitle(const String& title)
{
    // With false the call stays open for its arguments, and endCall finishes the statement.
    m_writer.writeMethodCall(kForm, "setTitle", false);
    writeText(title);
    m_writer.endCall();
}

void JavaDialogWriter::setFixedSize(const ui::Dimension& size)
{
    m_writer.writeMethodCall(kForm, "setFixedSize", false);
    m_writer.write("new Dimension(");
    m_writer.writeDimension(size);
    // This closes the nested constructor only; endCall closes the outer call.
    m_writer.append(")");
    m_writer.endCall();
}

void JavaDialogWriter::setFont(const ui::Font* font)
{
    if (!font)
        return;
    // AWT takes the size in points, as the template gives it (no negated height here).
    m_writer.writeMethodCall(kForm, "setFont", false);
    m_writer.write("new Font(");
    writeText(font->getName());
    // The style is written as a number, so ui::Font's values have to agree with AWT's, where bold
    // is 1, italic 2 and both together 3.
    writeArgument(font->getStyle());
    writeArgument(font->getSize());
    m_writer.append(")");
    m_writer.endCall();
}

void JavaDialogWriter::setBackground(int color)
{
    m_writer.writeMethodCall(kForm, "setBackground", false);
    m_writer.write("new Color(");
    // Java's Color(int) ignores the top byte and makes the colour opaque, so 0xRRGGBB needs no
    // alpha.
    m_writer.writeInt(color);
    m_writer.append(")");
    m_writer.endCall();
}

// Leaves the call open: the caller writes the arguments, the first without a comma, and then calls
// endCall.
void JavaDialogWriter::beginAdd(const char* comment, const char* method)
{
    m_writer.writeComment(comment);
    m_writer.writeAssignment(kComp);
    m_writer.writeMethodCall(kForm, method, false);
}

void JavaDialogWriter::addButton(const String& text, bool isDefault, int id)
{
    beginAdd("Button", "addButton");
    writeText(text);
    writeArgument(isDefault);
    writeArgument(id);
    m_writer.endCall();
}

void JavaDialogWriter::addTextField(int columns, char echo)
{
    beginAdd("EditBox", "addTextField");
    m_writer.writeInt(columns);
    m_writer.endCall();
    if (echo == 0)
        return;
    // setEchoChar is TextField's, not Component's.
    m_writer.write("((TextField) comp).setEchoChar(");
    // Printable ASCII goes into a character literal, so '*' is written as itself. Quote, backslash
    // and other values become a cast number; going through unsigned char keeps it positive, as
    // with byte 0xE9, which gives (char) 233.
    if (echo >= 0x20 && echo < 0x7F && echo != '\'' && echo != '\\')
        m_writer.writeChar(echo);
    else
        m_writer.write("(char) " + Integer::toString(static_cast<unsigned char>(echo)));
    m_writer.endCall();
}

void JavaDialogWriter::addTextArea(int rows, int columns)
{
    beginAdd("TextArea", "addTextArea");
    m_writer.writeInt(rows);
    writeArgument(columns);
    m_writer.endCall();
}

void JavaDialogWriter::addChoice()
{
    m_writer.writeComment("ComboBox");
    m_writer.writeAssignment(kComp);
    // With true the call is written complete with no arguments, so beginAdd and endCall are not
    // used here.
    m_writer.writeMethodCall(kForm, "addChoice", true);
}

void JavaDialogWriter::addListBox(int rows, bool multipleSelection)
{
    beginAdd("ListBox", "addListBox");
    m_writer.writeInt(rows);
    writeArgument(multipleSelection);
    m_writer.endCall();
}

void JavaDialogWriter::addScrollbar(bool vertical)
{
    beginAdd("Scrollbar", "addScrollbar");
    m_writer.writeBoolean(vertical);
    m_writer.endCall();
}

void JavaDialogWriter::addLabel(const String& text, int alignment)
{
    beginAdd("Label", "addLabel");
    writeText(text);
    // The sink's 0, 1 and 2 are also the values of LEFT, CENTER and RIGHT in java.awt.Label.
    writeArgument(alignment);
    m_writer.endCall();
}

void JavaDialogWriter::addStatic(const String& text, int kind)
{
    beginAdd("Static", "addStatic");
    writeText(text);
    writeArgument(kind);
    m_writer.endCall();
}

void JavaDialogWriter::addCheckbox(const String& text)
{
    beginAdd("CheckBox", "addCheckbox");
    writeText(text);
    m_writer.endCall();
}

void JavaDialogWriter::addRadioButton(const String& text)
{
    beginAdd("RadioButton", "addRadioButton");
    writeText(text);
    m_writer.endCall();
}

void JavaDialogWriter::setItemBounds(int index, const ui::Rectangle& bounds)
{
    m_writer.writeMethodCall(kForm, "setItemBounds", false);
    // These lines stand in layout(), where the constructor's local variable is out of scope, so
    // the item is named by its number. That number holds because the constructor adds the controls
    // in template order.
    m_writer.writeInt(index);
    m_writer.writeComma();
    m_writer.write("new Rectangle(");
    m_writer.writeRectangle(bounds);
    m_writer.append(")");
    m_writer.endCall();
}

void JavaDialogWriter::setComponentProps(bool tabStop, bool group, bool border)
{
    m_writer.writeMethodCall(kForm, "setComponentProps", false);
    m_writer.write(kComp);
    writeArgument(tabStop);
    writeArgument(group);
    writeArgument(border);
    m_writer.endCall();
}

void JavaDialogWriter::setEnabled(bool enabled)
{
    // Unlike the other properties, enabling and visibility are set on the component itself, as
    // both methods belong to AWT's Component.
    m_writer.writeMethodCall(kComp, "setEnabled", false);
    m_writer.writeBoolean(enabled);
    m_writer.endCall();
}

void JavaDialogWriter::setVisible(bool visible)
{
    m_writer.writeMethodCall(kComp, "setVisible", false);
    m_writer.writeBoolean(visible);
    m_writer.endCall();
}

void exportDialogJava(ResourceObject* dialog, const String& className, OutputStream* out)
{
    if (!dialog)
        throw EFormat("no dialog template to export");
    const Ref<DialogTemplateReader> reader = dialog->getDialogTemplate();
    // The check comes before the writer exists, so a refused dialog leaves no partial class in the
    // stream. 1000 controls pass and 1001 throw; at 1000, the 64 KB limit leaves the constructor
    // about 65 bytes of code per control.
    if (reader->getItemCount() > kMaxJavaControls)
        throw EFormat(String::format("the dialog holds %d controls; one Java class takes at most %d",
                                     reader->getItemCount(), kMaxJavaControls));
    JavaDialogWriter writer(out);
    DialogTemplateWalker(writer).walk(*reader, className);
}

bool exportDialogJavaFile(ResourceObject* dialog, const String& path, String* error)
{
    const String className = javaClassName(path);
    // The callback captures the dialog and class name by reference, so it may run only during this
    // call.
    return writeJavaFile(
        path, [&](OutputStream* out) { exportDialogJava(dialog, className, out); }, error);
}

} // namespace olv::resources
