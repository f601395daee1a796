/*
 * Generates Java source that rebuilds a menu through AWT calls. One walk over a menu's children
 * writes the calls that attach them and takes a number from a shared counter for each pop-up. A
 * second walk over the same children then writes the numbered methods those calls name. Both walks
 * must meet the pop-ups in the same order, and the counter must be read before the first walk, or
 * calls and methods no longer match. Too many items or too deep nesting ends the export with an
 * exception.
 */
#include "resources/ui/MenuJavaWriter.h"

#include "resources/ResourceModel.h"
#include "resources/ui/JavaSourceFiles.h"

#include "platform/runtime/Throwable.h"

#include <cctype>

namespace olv::resources {

namespace {

// Deeper than the parser builds menus; a guard for the recursion all the same.
constexpr int kMaxDepth = 64;
// Doubles as a marker: writeItems compares its container with this name to tell the bar from a
// pop-up, so the generated variable and this text must stay the same.
constexpr const char* kMenuBar = "menuBar";

// Null means there are no children, and both walks stop on it. A pop-up with exactly 1000 children
// passes, one with 1001 throws.
Ref<VectorObject> childrenOf(MenuResource* menu)
{
    Ref<VectorObject> children = menu->hasChildren() ? menu->getChildren() : nullptr;
    if (children && children->size() > kMaxJavaMenuItems)
        throw EFormat(String::format("a pop-up holds %d items; one Java method takes at most %d",
                                     static_cast<int>(children->size()), kMaxJavaMenuItems));
    return children;
}

} // namespace

String menuLabel(const String& text)
{
    std::string label = text.str();
    if (const auto tab = label.find('\t'); tab != std::string::npos)
        label.resize(tab);
    // Just one '&' goes, so "Save && Exit" becomes "Save & Exit".
    if (const auto amp = label.find('&'); amp != std::string::npos)
        label.erase(amp, 1);
    return String(label);
}

void MenuJavaWriter::writeMenuClass(MenuResource* menu, const String& className)
{
    m_writer.writeLine("import java.awt.*;");
    m_writer.writeLine("import java.awt.event.KeyEvent;");
    m_writer.newLine();
    m_writer.writeLine("class " + className);
    m_writer.writeLine("{");
    m_writer.indent();
    m_writer.writeLine("public static MenuBar init()");
    m_writer.writeLine("{");
    m_writer.indent();
    m_writer.writeLine("MenuBar menuBar = new MenuBar();");
    // Read before writeMenuChildren moves the counter on. With a new writer and three pop-ups on
    // the bar this is 1, the counter ends at 4, and the methods are written as newMenu1 to
    // newMenu3.
    const int first = m_popupCounter;
    writeMenuChildren(menu, kMenuBar);
    m_writer.writeLine("return menuBar;");
    m_writer.outdent();
    m_writer.writeLine("}");
    writeNewMenuMethods(menu, first);
    m_writer.outdent();
    m_writer.writeLine("}");
}

void MenuJavaWriter::writeDeclarations()
{
    m_writer.writeDeclaration("Menu", "menu");
    m_writer.writeDeclaration("MenuItem", "menuItem");
    m_writer.writeDeclaration("MenuShortcut", "shortcut");
}

// Declares the locals first because the item code assigns to them without declaring them.
// writeNewMenuMethod calls writeItems directly, having declared them already; a second declaration
// in the same Java method would not compile.
void MenuJavaWriter::writeMenuChildren(MenuResource* menu, const String& container)
{
    writeDeclarations();
    writeItems(menu, container);
}

void MenuJavaWriter::writeItems(MenuResource* menu, const String& container)
{
    const Ref<VectorObject> children = childrenOf(menu);
    if (!children)
        return;
    for (const Ref<Object>& child : *children) {
        if (dynamic_cast<MenuResource*>(child.get())) {
            // The number is used up here, in the order of the children, and writeNewMenuMethods
            // counts through the same children again to name the methods.
            const int n = m_popupCounter++;
            m_writer.writeComment("Sub Menu");
            m_writer.writeLine("menu = newMenu" + String::valueOf(n) + "();");
            m_writer.writeMethodCall(container, "add", false);
            m_writer.write("menu");
            m_writer.endCall();
        } else if (auto* item = dynamic_cast<MenuItemResource*>(child.get())) {
            // A menu bar holds menus only: an item of its own becomes a menu without
            // items, and its separators are left out.
            const bool onBar = container == kMenuBar;
            if (item->isSeparator()) {
                m_writer.writeComment("Separator");
                if (!onBar)
                    m_writer.writeMethodCall(container, "addSeparator", true);
                continue;
            }
            writeItem(item, onBar ? "menu" : "menuItem", onBar ? "Menu" : "MenuItem");
            m_writer.writeMethodCall(container, "add", false);
            m_writer.write(onBar ? "menu" : "menuItem");
            m_writer.endCall();
        }
    }
}

void MenuJavaWriter::writeItem(MenuItemResource* item, const String& variable, const String& type)
{
    // The full text is kept because the label comes from the part before the tab and the shortcut
    // from the part after it.
    const String text = item->getText();
    m_writer.writeComment("MenuItem");
    m_writer.writeAssignment(variable);
    m_writer.write("new " + type + "(");
    m_writer.append(m_escaper.quoteJava(menuLabel(text)));
    m_writer.append(");");
    m_writer.newLine();
    if (writeMenuShortcut(text)) {
        m_writer.writeMethodCall(variable, "setShortcut", false);
        m_writer.write("shortcut");
        m_writer.endCall();
    }
    m_writer.writeMethodCall(variable, "setActionCommand", false);
    m_writer.append(m_escaper.quoteJava(String::valueOf(static_cast<long long>(item->getId()))));
    m_writer.endCall();
}

// The number parameter is a separate count from m_popupCounter, which nested pop-ups keep
// advancing. Take a bar with A and B, where A holds C: A is 1 and B is 2, then C gets 3 while A's
// method is written. The methods come out as newMenu1, newMenu3, newMenu2.
void MenuJavaWriter::writeNewMenuMethods(MenuResource* menu, int number)
{
    const Ref<VectorObject> children = childrenOf(menu);
    if (!children)
        return;
    for (const Ref<Object>& child : *children)
        if (auto* popup = dynamic_cast<MenuResource*>(child.get()))
            writeNewMenuMethod(popup, number++);
}

void MenuJavaWriter::writeNewMenuMethod(MenuResource* popup, int number)
{
    // Counts the methods being written inside one another: 64 levels pass and the 65th throws.
    if (++m_depth > kMaxDepth)
        throw EFormat("the menu's pop-ups nest too deep");
    writeBlankLine(m_writer);
    m_writer.writeLine("public static Menu newMenu" + String::valueOf(number) + "()");
    m_writer.writeLine("{");
    m_writer.indent();
    // Declared first: the pop-up's own shortcut is assigned before its children are written.
    writeDeclarations();
    const String text = popup->getText();
    m_writer.writeComment("MenuResource");
    m_writer.write("Menu ");
    m_writer.writeAssignment("container");
    m_writer.write("new Menu(");
    m_writer.append(m_escaper.quoteJava(menuLabel(text)));
    m_writer.append(");");
    m_writer.newLine();
    if (writeMenuShortcut(text)) {
        m_writer.writeMethodCall("container", "setShortcut", false);
        m_writer.write("shortcut");
        m_writer.endCall();
    }
    m_writer.writeComment("Add children");
    const int first = m_popupCounter;
    writeItems(popup, "container");
    m_writer.writeLine("return container;");
    m_writer.outdent();
    m_writer.writeLine("}");
    // Waits until the closing brace is out, since a Java method cannot contain another one.
    writeNewMenuMethods(popup, first);
    --m_depth;
}

// For "&Save\tCtrl+Shift+S" the last '+' has one character behind it, the key is S and "shift" is
// found, so the line assigns new MenuShortcut(KeyEvent.VK_S, true). "Ctrl+F5" has two characters
// behind the '+' and gives no shortcut.
bool MenuJavaWriter::writeMenuShortcut(const String& text)
{
    const std::string& s = text.str();
    const auto tab = s.find('\t');
    if (tab == std::string::npos)
        return false;
    // The search covers the whole text, yet a '+' before the tab cannot pass: if one character
    // followed it, that would be the tab itself, which is no letter or digit.
    const auto plus = s.rfind('+');
    if (plus == std::string::npos || s.size() - plus != 2)
        return false;
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // bytes beyond ASCII can have.
    const char key = static_cast<char>(std::toupper(static_cast<unsigned char>(s[plus + 1])));
    // KeyEvent names a constant VK_<key> only for letters and digits here.
    if (!((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')))
        return false;
    std::string after = s.substr(tab + 1);
    for (char& c : after)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool shift = after.find("shift") != std::string::npos;
    m_writer.writeAssignment("shortcut");
    m_writer.write(String("new MenuShortcut(KeyEvent.VK_") + String(1, key) + ", " +
                   (shift ? "true" : "false") + ");");
    m_writer.newLine();
    return true;
}

void exportMenuJava(MenuResource* menu, const String& className, OutputStream* out)
{
    // Null also arrives here when a caller's cast to MenuResource fails.
    if (!menu)
        throw EFormat("no menu to export");
    MenuJavaWriter writer(out);
    writer.writeMenuClass(menu, className);
}

bool exportMenuJavaFile(MenuResource* menu, const String& path, String* error)
{
    const String className = javaClassName(path);
    // Capturing by reference works because writeJavaFile runs the function before it returns.
    return writeJavaFile(
        path, [&](OutputStream* out) { exportMenuJava(menu, className, out); }, error);
}

} // namespace olv::resources
