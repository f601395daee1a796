// What the Java exports of resources share: a class name from a chosen file name, the
// generated text written to a file that replaces the chosen one only once complete, and the
// base class that exported dialogs extend, which the program carries with it.
#pragma once

#include "codemodel/CodeWriter.h"

#include "platform/runtime/Streams.h"
#include "platform/runtime/String.h"

#include <functional>

namespace olv::resources {

// The file's name without folder and extension as a Java identifier: characters that cannot
// stand in one become '_', a leading digit gets a '_' before it and a keyword one after it
// ("my-dialog.java" gives my_dialog, "1st.java" _1st, "class.java" class_).
String javaClassName(const String& path);
// Any text as a Java identifier by the same rule.
String javaIdentifier(const String& text);

// An empty line without the indentation's tabs.
void writeBlankLine(codemodel::CodeWriter& writer);

// Runs `write` over a stream and puts what it wrote at `path`. Answers false, with "cannot
// save <path>: <reason>" in `error` when given, when writing throws or the file cannot be
// replaced; the chosen file is then left as it was.
bool writeJavaFile(const String& path, const std::function<void(OutputStream*)>& write, String* error);

// The Java source of FixedDialogLayout and its form, as the program carries it.
String fixedDialogLayoutSource();
inline constexpr const char* kFixedDialogLayoutFile = "FixedDialogLayout.java";
// Writes FixedDialogLayout.java into the folder of `path` when none is there yet.
bool writeFixedDialogLayoutBeside(const String& path, String* error);

} // namespace olv::resources
