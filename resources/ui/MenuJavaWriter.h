// A menu resource as a Java class with a static init() that builds the AWT MenuBar: each
// pop-up becomes a static newMenu<n>() method, numbered in the order the pop-ups are met, the
// methods of nested pop-ups following their parent's. Items keep their label, their shortcut
// key and their id as action command.
#pragma once

#include "codemodel/CodeWriter.h"

#include "platform/runtime/Streams.h"
#include "platform/runtime/String.h"

namespace olv::resources {

class MenuResource;
class MenuItemResource;

// The most items one pop-up's method takes: Java limits a method's code to 64 KB.
inline constexpr int kMaxJavaMenuItems = 1000;

class MenuJavaWriter {
public:
    explicit MenuJavaWriter(OutputStream* out) { m_writer.setOutput(out); }

    void writeMenuClass(MenuResource* menu, const String& className);
    void writeMenuChildren(MenuResource* menu, const String& container);
    void writeNewMenuMethods(MenuResource* menu, int number);
    void writeNewMenuMethod(MenuResource* popup, int number);
    // Writes the assignment of "shortcut" when the text after its tab names a letter or digit
    // key after its last '+'; answers whether it did.
    bool writeMenuShortcut(const String& text);

    const codemodel::CodeWriter& getWriter() const { return m_writer; }

private:
    void writeDeclarations();
    void writeItems(MenuResource* menu, const String& container);
    void writeItem(MenuItemResource* item, const String& variable, const String& type);

    codemodel::CodeWriter m_writer;
    codemodel::StringEscaper m_escaper;
    int m_popupCounter = 1;
    int m_depth = 0;
};

// The text without its first '&' and without everything from its first tab on.
String menuLabel(const String& text);

// Writes the menu's class named `className` to `out`. Throws EFormat when a pop-up holds more
// than kMaxJavaMenuItems items or pop-ups nest deeper than any menu can.
void exportMenuJava(MenuResource* menu, const String& className, OutputStream* out);
// The class named after the file (javaClassName), written to `path`, which is replaced only
// by the whole class. False, with the path and the reason in `error`, when it fails.
bool exportMenuJavaFile(MenuResource* menu, const String& path, String* error = nullptr);

} // namespace olv::resources
