// The project-log items of the Java tools' output, and the classifier of one javac line.
//
// javac prints a diagnostic as "file:line: text" with continuation lines ("  symbol:   x",
// "  location: class A") and notes ("Note: ..."). parseCompilerLine turns one line into:
//   - a JavaErrorLogItem (a JavaWarningLogItem when the text starts with "warning:") when a
//     decimal line number of 1 to 9 digits stands between the first two colons (the first
//     colon after a drive letter "C:" counts as the first);
//   - a NoteLogItem, SymbolLogItem or LocationLogItem for the heads "Note", "symbol" and
//     "location" (exactly, blanks on the left aside);
//   - a plain LogItem for anything else, such as an echoed source line "a ? b : c".
#pragma once

#include "app/actions/ProjectLog.h"

namespace olv::build {

// Output of a Java tool that is not a compiler message of its own form.
class JavaLogItem : public Extends<JavaLogItem, app::LogItem> {
public:
    static constexpr const char* s_className = "JavaLogItem";
    JavaLogItem() = default;
    explicit JavaLogItem(String text) : Extends(std::move(text)) {}
};

// "Error in " file " line " n " : " text.
class JavaErrorLogItem : public Extends<JavaErrorLogItem, app::FileLocationLogItem> {
public:
    static constexpr const char* s_className = "JavaErrorLogItem";
    JavaErrorLogItem() = default;
    JavaErrorLogItem(String fileName, int line, String text)
        : Extends(std::move(fileName), line, kNoColumn, std::move(text))
    {}
    String toString() const override;
};

class JavaWarningLogItem : public Extends<JavaWarningLogItem, JavaErrorLogItem> {
public:
    static constexpr const char* s_className = "JavaWarningLogItem";
    using Extends::Extends;
};

// "symbol = " text.
class SymbolLogItem : public Extends<SymbolLogItem, JavaLogItem> {
public:
    static constexpr const char* s_className = "SymbolLogItem";
    using Extends::Extends;
    String toString() const override { return "symbol = " + m_text; }
};

// "Note = " text.
class NoteLogItem : public Extends<NoteLogItem, JavaLogItem> {
public:
    static constexpr const char* s_className = "NoteLogItem";
    using Extends::Extends;
    String toString() const override { return "Note = " + m_text; }
};

// "location = " text.
class LocationLogItem : public Extends<LocationLogItem, JavaLogItem> {
public:
    static constexpr const char* s_className = "LocationLogItem";
    using Extends::Extends;
    String toString() const override { return "location = " + m_text; }
};

// The item for one non-empty output line (see above).
Ref<app::LogItem> parseCompilerLine(String line);

// Registers the six classes; a second call changes nothing.
void registerJavaLogItemClasses();

} // namespace olv::build

extern template class olv::ClassRecord<olv::build::JavaLogItem>;
extern template class olv::ClassRecord<olv::build::JavaErrorLogItem>;
extern template class olv::ClassRecord<olv::build::JavaWarningLogItem>;
extern template class olv::ClassRecord<olv::build::SymbolLogItem>;
extern template class olv::ClassRecord<olv::build::NoteLogItem>;
extern template class olv::ClassRecord<olv::build::LocationLogItem>;
