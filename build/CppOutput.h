// What compilers, resource compilers, linkers and librarians print, turned into project-log
// items: errors and warnings that know their source file, line and column (selecting one opens
// the file there), linker errors and warnings that know the object or library, continuation
// lines grouped under the line they continue, and plain lines. The parser counts errors and
// warnings for the build's summary.
//
// Microsoft-style lines: "c:\src\a.cpp(12) : error C2065: 'x' : undeclared identifier",
// "LINK : fatal error LNK1104: ...", "LIBCMT.lib(crt0.obj) : error LNK2001: ...".
// GNU lines, as gcc, clang, ld and windres print them: "a.c:12:5: warning: ...",
// "a.c:12: error: ...", "a.c:3:1: fatal error: ...", notes and "In function"/"In file included
// from" lines (continuations), "ld: cannot find -lfoo", "a.c:(.text+0x9): undefined reference to
// `f'", "collect2: error: ld returned 1 exit status" and "ld: warning: ..." (linker items),
// "windres: app.rc:3: syntax error" (an error at that line). Colour escapes are dropped; a line
// longer than kMaxLineBytes is cut, and says so.
#pragma once

#include "app/actions/ProjectLog.h"

#include "platform/runtime/Streams.h"

#include <string>
#include <string_view>
#include <unordered_map>

namespace olv::build {

class CppLogItem : public Extends<CppLogItem, app::LogItem> {
public:
    static constexpr const char* s_className = "CppLogItem";
    CppLogItem() = default;
    explicit CppLogItem(String text) : Extends(std::move(text)) {}
};

class CppErrorLogItem : public Extends<CppErrorLogItem, app::FileLocationLogItem> {
public:
    static constexpr const char* s_className = "CppErrorLogItem";

    CppErrorLogItem() = default;
    // The line text read as a decimal number; 0 (no location) when it is none.
    CppErrorLogItem(String file, const String& lineText, String code, String message);

    // "Fatal " when fatal, then "Error" ("Warning" for a warning).
    virtual void appendKind(StringBuffer& out) const;
    // The kind, a blank and the code when there is one, " in ", the file, "(line)" or "(line,
    // column)", " : ", the message without the blanks at its start.
    String toString() const override;

    String m_strCode;
    bool m_bFatal = false;
    String m_strMessage;
};

class CppWarningLogItem : public Extends<CppWarningLogItem, CppErrorLogItem> {
public:
    static constexpr const char* s_className = "CppWarningLogItem";
    using Extends::Extends;
    void appendKind(StringBuffer& out) const override;
};

class LinkErrorLogItem : public Extends<LinkErrorLogItem, CppLogItem> {
public:
    static constexpr const char* s_className = "LinkErrorLogItem";
    LinkErrorLogItem() = default;
    LinkErrorLogItem(String file, String member, String code, String message);
    LinkErrorLogItem(String code, String message) : LinkErrorLogItem(String(), String(), code, message) {}
    // "Link Error ", the code, " in ", the file, "(member)", " : ", the message.
    String toString() const override;

    String m_strFile;
    String m_strMember;
    String m_strCode;
};

class LinkWarningLogItem : public Extends<LinkWarningLogItem, CppLogItem> {
public:
    static constexpr const char* s_className = "LinkWarningLogItem";
    LinkWarningLogItem() = default;
    LinkWarningLogItem(String file, String code, String message);
    LinkWarningLogItem(String code, String message) : LinkWarningLogItem(String(), code, message) {}
    // "Link Warning ", the code, " in " and the file when there is one, " : ", the message.
    String toString() const override;

    String m_strFile;
    String m_strCode;
};

// Reads one tool run's output into the log, with the plain rules of no toolchain: every line a
// plain item. The rule sets below classify the lines.
class CppOutputParser {
public:
    // Longer lines are cut to this many bytes.
    static constexpr std::size_t kMaxLineBytes = 64 * 1024;

    virtual ~CppOutputParser() = default;

    // The folder the tool ran in: relative file names of the items are taken against it.
    void setWorkingFolder(String folder)
    {
        m_folder = std::move(folder);
        m_located.clear();
    }

    virtual Ref<app::LogItem> parseCompileLine(const String& line);
    virtual Ref<app::LogItem> parseLinkLine(const String& line);

    // Reads the stream to its end, a line at a time, and adds an item for each non-empty line
    // through the writer (indented runs under their first line), counting errors and warnings.
    // Answers the number of items added.
    int parseOutput(InputStream* in, app::LogWriter& writer, bool compile);
    // The same for a whole text.
    int parseText(std::string_view text, app::LogWriter& writer, bool compile);

    int m_errors = 0;
    int m_warnings = 0;

protected:
    // The file name of an item: absolute against the working folder.
    String locate(std::string_view file) const;
    // The common first steps: a continuation for an indented line, none when the line holds no
    // separating ":" (`separator` is then -1).
    Ref<app::LogItem> commonStart(const String& line, int& separator) const;
    // The Microsoft rules (both rule sets read linker lines by them).
    Ref<app::LogItem> parseMicrosoftLine(const String& line, bool compile) const;

private:
    class Reading;
    // Names located so far, at most this many.
    static constexpr std::size_t kMaxLocatedNames = 256;
    String m_folder;
    mutable std::unordered_map<std::string, String> m_located;
};

class MsCppOutputParser : public CppOutputParser {
public:
    Ref<app::LogItem> parseCompileLine(const String& line) override;
    Ref<app::LogItem> parseLinkLine(const String& line) override;
};

class GnuCppOutputParser : public CppOutputParser {
public:
    // gcc, clang and windres lines; the driver also prints the linker's, which are read too.
    Ref<app::LogItem> parseCompileLine(const String& line) override;
    // The linker's lines through the driver (ld, collect2), and the compiler's it passes on.
    Ref<app::LogItem> parseLinkLine(const String& line) override;

private:
    // `line` is `whole` or a part of it (what follows a program's name).
    Ref<app::LogItem> parseGnuLine(std::string_view line, const String& whole) const;
    Ref<app::LogItem> parseLinkerLine(std::string_view line, std::size_t separator) const;
};

// The line without terminal colour sequences (ESC [ ... letter).
String stripColourEscapes(const String& line);

void registerCppOutputClasses();

} // namespace olv::build

extern template class olv::ClassRecord<olv::build::CppLogItem>;
extern template class olv::ClassRecord<olv::build::CppErrorLogItem>;
extern template class olv::ClassRecord<olv::build::CppWarningLogItem>;
extern template class olv::ClassRecord<olv::build::LinkErrorLogItem>;
extern template class olv::ClassRecord<olv::build::LinkWarningLogItem>;
