/*
 * Turns the text output of a compiler or linker into log items: errors and warnings with their
 * place, continuation lines and plain lines. parseOutput and parseText pass bytes to a Reading,
 * which joins them into lines, removes terminal escapes and hands every non-empty line to
 * parseCompileLine or parseLinkLine. The Microsoft and GNU parsers override these two with their
 * own rules, while the base class leaves lines plain. Reading then adds the item to the writer and
 * counts it by its class. The error and warning totals and the table of located names live in the
 * parser and outlast one run; the partial line and the continuation state belong to one Reading.
 */
#include "build/CppOutput.h"

#include "platform/runtime/AsciiChar.h"
#include "platform/runtime/ObjectFields.h"
#include "platform/runtime/Path.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace olv::build {

using app::LogItem;

namespace {

bool isDigit(char c)
{
    // A plain comparison does not depend on the locale and takes negative char values, which
    // std::isdigit does not allow.
    return c >= '0' && c <= '9';
}

// A decimal line number, 0 for anything else (no location rather than a random one).
int lineNumber(const String& text)
{
    const String t = text.trim();
    // Nine digits are at most 999999999, which fits an int, so atoi below cannot overflow.
    if (t.isEmpty() || t.length() > 9)
        return 0;
    for (int i = 0; i < t.length(); ++i)
        if (!isDigit(t.charAt(i)))
            return 0;
    return std::atoi(t.c_str());
}

String leftTrim(const String& text)
{
    int i = 0;
    while (i < text.length() && (text.charAt(i) == ' ' || text.charAt(i) == '\t'))
        ++i;
    return text.substring(i);
}

Ref<LogItem> plain(const String& line)
{
    // A plain LogItem is counted as an item, but neither as an error nor as a warning, and it ends
    // a run of continuation lines.
    return make<LogItem>(line);
}

// The name of a program that speaks for the linker: ld in any of its spellings, collect2.
bool isLinkerName(std::string_view name)
{
    // Only the last part of the path is compared, so "/usr/bin/x86_64-linux-gnu-ld" counts as a
    // linker through its "-ld" ending.
    const std::size_t slash = name.find_last_of("/\\");
    const std::string_view file = slash == std::string_view::npos ? name : name.substr(slash + 1);
    return file == "ld" || file == "ld.exe" || file.ends_with("-ld") || file.ends_with("-ld.exe") ||
           file == "ld.bfd" || file == "ld.gold" || file == "ld.lld" || file == "lld" || file == "collect2";
}

bool isLinkProblem(std::string_view text)
{
    // These are the linker's English texts; a message in another language does not match.
    return text.find("undefined reference") != std::string_view::npos ||
           text.find("multiple definition") != std::string_view::npos;
}

bool isIndented(std::string_view line)
{
    return !line.empty() && (line[0] == ' ' || line[0] == '\t');
}

// The digits at the position, as many as there are.
std::size_t digitsAt(std::string_view text, std::size_t at)
{
    std::size_t n = 0;
    while (at + n < text.size() && isDigit(text[at + n]))
        ++n;
    return n;
}

// The ":" after a file name, past a drive letter's; npos when the line has none.
std::size_t separatorOf(std::string_view line)
{
    std::size_t colon = line.find(':');
    // In "C:\a.c:5: error" the first colon is at 1, so the search goes on from 2 and gives 6, the
    // colon after the file name.
    if (colon == 1)
        colon = line.find(':', 2);
    return colon;
}

} // namespace

// --- Items --------------------------------------------------------------------------------

CppErrorLogItem::CppErrorLogItem(String file, const String& lineText, String code, String message)
    : Extends(std::move(file), lineNumber(lineText), kNoColumn, String()), m_strCode(std::move(code)),
      m_strMessage(std::move(message))
{}

void CppErrorLogItem::appendKind(StringBuffer& out) const
{
    // Warnings override this method, so toString can serve both classes.
    if (m_bFatal)
        out.append("Fatal ");
    out.append("Error");
}

String CppErrorLogItem::toString() const
{
    // With all parts present this gives, for example, "Fatal Error C1083 in a.cpp(12, 5) :
    // message". A column is written only inside the parentheses of a known line.
    StringBuffer text;
    appendKind(text);
    // GNU lines have no code: none is written, nor the blank before it.
    if (!m_strCode.isEmpty())
        text.append(' ').append(m_strCode);
    // An item without a place (a tool's own complaint) names none.
    if (!m_fileName.isEmpty()) {
        text.append(" in ").append(m_fileName);
        if (m_lineNumber > 0) {
            text.append('(').append(m_lineNumber);
            if (m_col != kNoColumn)
                text.append(", ").append(m_col);
            text.append(')');
        }
    }
    // The message keeps the blank the line had after its kind word; the rendering shows one.
    const std::string& message = m_strMessage.str();
    // A message of blanks only makes the search return npos, for which substr would throw; the
    // minimum turns it into the size, which gives an empty text.
    const std::size_t start = std::min(message.find_first_not_of(" \t"), message.size());
    text.append(" : ").append(String(message.substr(start)));
    return text.toString();
}

void CppWarningLogItem::appendKind(StringBuffer& out) const
{
    out.append("Warning");
}

LinkErrorLogItem::LinkErrorLogItem(String file, String member, String code, String message)
    : Extends(std::move(message)), m_strFile(std::move(file)), m_strMember(std::move(member)),
      m_strCode(std::move(code))
{}

String LinkErrorLogItem::toString() const
{
    StringBuffer text;
    // For example "Link Error LNK2001 in a.lib(b.obj) : message", where the member is the object
    // inside the library.
    text.append("Link Error ").append(m_strCode).append(" in ").append(m_strFile);
    text.append('(').append(m_strMember).append(')').append(" : ").append(m_text);
    return text.toString();
}

LinkWarningLogItem::LinkWarningLogItem(String file, String code, String message)
    : Extends(std::move(message)), m_strFile(std::move(file)), m_strCode(std::move(code))
{}

String LinkWarningLogItem::toString() const
{
    StringBuffer text;
    text.append("Link Warning ").append(m_strCode);
    if (!m_strFile.isEmpty())
        text.append(" in ").append(m_strFile);
    text.append(" : ").append(m_text);
    return text.toString();
}

String stripColourEscapes(const String& line)
{
    // Lines without an escape character, the usual case, are returned without being rebuilt.
    if (line.indexOf('\x1b') < 0)
        return line;
    const std::string& s = line.str();
    std::string out;
    out.reserve(s.size());
    // "\x1b[01;31merror\x1b[0m" becomes "error". A sequence that the line does not finish takes
    // the rest of the line with it, and an escape before any other character is dropped alone.
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\x1b') {
            out += s[i];
            continue;
        }
        if (i + 1 < s.size() && s[i + 1] == '[') {
            // A control sequence: parameters, then one final letter.
            std::size_t k = i + 2;
            while (k < s.size() && !(s[k] >= '@' && s[k] <= '~'))
                ++k;
            // The index is left on the final letter, and the loop's own step then passes it.
            i = k;
        } else if (i + 1 < s.size() && s[i + 1] == ']') {
            // An operating-system command (a link), up to BEL or ESC backslash.
            std::size_t k = i + 2;
            while (k < s.size() && s[k] != '\a' && !(s[k] == '\x1b' && k + 1 < s.size() && s[k + 1] == '\\'))
                ++k;
            // BEL is one byte, but ESC backslash is two, so the index moves to the backslash. The
            // visible text of a link stands between two such commands and is kept.
            i = k < s.size() && s[k] == '\x1b' ? k + 1 : k;
        }
    }
    return String(std::move(out));
}

// --- CppOutputParser ----------------------------------------------------------------------

Ref<LogItem> CppOutputParser::parseCompileLine(const String& line)
{
    // The base class has no rules: every line becomes a plain item until a subclass overrides
    // this.
    return plain(line);
}

Ref<LogItem> CppOutputParser::parseLinkLine(const String& line)
{
    return plain(line);
}

// Makes a relative name absolute against m_folder; an empty name, an absolute one, or any name
// while no folder is set stays as it was. The table is keyed by the name alone, so its entries
// hold only for the folder they were merged with.
String CppOutputParser::locate(std::string_view file) const
{
    // Tools name the same few files again and again.
    if (const auto known = m_located.find(std::string(file)); known != m_located.end())
        return known->second;
    const String name(file);
    String located = name;
    if (!name.isEmpty() && !m_folder.isEmpty() && !Path::isAbsolute(name))
        located = Path::merge(m_folder, name.replace('\\', '/'));
    // The limit bounds the memory that output with very many names can take. Beyond it names are
    // still located, just not remembered.
    if (m_located.size() < kMaxLocatedNames)
        m_located.emplace(std::string(file), located);
    return located;
}

Ref<LogItem> CppOutputParser::commonStart(const String& line, int& separator) const
{
    // A returned item means that the line is already decided and the caller must pass it on. Null
    // means that separator now holds the colon after the file name; in the other cases it stays
    // -1.
    separator = -1;
    if (!line.isEmpty() && (line.charAt(0) == ' ' || line.charAt(0) == '\t'))
        return make<CppLogItem>(line);
    int colon = line.indexOf(':');
    if (colon == 1)
        colon = line.indexOf(':', 2); // a drive letter
    if (colon < 0)
        return plain(line);
    separator = colon;
    return nullptr;
}

Ref<LogItem> CppOutputParser::parseMicrosoftLine(const String& line, bool compile) const
{
    // Takes "a.cpp(12) : error C2065: text" apart by its two colons: p is 10 and q is 23, so the
    // name is "a.cpp(12)", the kind "error C2065" and the message "text". The words "fatal" and
    // "error" are then cut from the kind until only the code "C2065" is left.
    int p = 0;
    if (Ref<LogItem> early = commonStart(line, p))
        return early;
    String name = line.substring(0, p).trim();
    const int q = line.indexOf(':', p + 1);
    if (q < 0)
        return plain(line);
    // Two adjacent colons, as in "a::b", leave no room for a kind, which is then empty.
    String kind = p + 2 <= q ? line.substring(std::min(p + 2, q), q) : String();
    const String message = leftTrim(line.substring(std::min(q + 2, line.length())));
    bool fatal = false;
    if (kind.startsWith("fatal")) {
        fatal = true;
        // The six characters are "fatal" and its blank; the minimum keeps the start inside a kind
        // that is just "fatal". The test for "error" further down relies on this cut.
        kind = kind.substring(std::min(6, kind.length()));
    }
    // The linker names itself instead of a file, as in "LINK : fatal error LNK1104: text", so
    // these items get a code and a message only. A line with neither kind word becomes a warning
    // with the whole kind as its code.
    if (!compile && name == "LINK") {
        if (kind.startsWith("error"))
            return make<LinkErrorLogItem>(kind.substring(std::min(6, kind.length())), message);
        if (kind.startsWith("warning"))
            return make<LinkWarningLogItem>(kind.substring(std::min(8, kind.length())), message);
        return make<LinkWarningLogItem>(kind, message);
    }
    bool warning = false;
    if (kind.startsWith("error"))
        kind = kind.substring(std::min(6, kind.length()));
    else if (kind.startsWith("warning")) {
        warning = true;
        kind = kind.substring(std::min(8, kind.length()));
    } else {
        // Other kinds, such as "note", are kept as plain lines.
        return plain(line);
    }
    String detail;
    // The parentheses hold the line number for a compiler, "a.cpp(12)", and the member for a
    // linker, "a.lib(b.obj)".
    const int open = name.indexOf('(');
    const int close = open >= 0 ? name.indexOf(')', open + 1) : -1;
    if (close > open && open >= 0) {
        detail = name.substring(open + 1, close);
        name = name.substring(0, open);
    }
    if (!compile) {
        if (warning)
            return make<LinkWarningLogItem>(name, kind, message);
        return make<LinkErrorLogItem>(name, detail, kind, message);
    }
    Ref<CppErrorLogItem> item = warning ? make<CppWarningLogItem>(locate(name), detail, kind, message)
                                        : make<CppErrorLogItem>(locate(name), detail, kind, message);
    // Of the item classes made here only the compiler's error carries the fatal mark; a warning
    // never does.
    item->m_bFatal = fatal && !warning;
    return item;
}

// Splits the output into lines as it comes, each at most kMaxLineBytes long, and adds them.
class CppOutputParser::Reading {
public:
    // Keeps references to both, so the parser and the writer must outlive the reading.
    Reading(CppOutputParser& parser, app::LogWriter& writer, bool compile)
        : m_parser(parser), m_writer(writer), m_compile(compile)
    {}

    void feed(std::string_view bytes)
    {
        // Chunks may end anywhere: "ab\ncd" followed by "e\n" gives the lines "ab" and "cde",
        // since the rest of a chunk waits in m_line.
        while (!bytes.empty()) {
            const std::size_t end = bytes.find('\n');
            const std::string_view part = bytes.substr(0, end);
            // m_line never grows beyond kMaxLineBytes, so this unsigned difference cannot wrap.
            // Bytes beyond the room are dropped up to the next newline, and m_cut remembers that.
            const std::size_t room = kMaxLineBytes - m_line.size();
            m_line.append(part.substr(0, room));
            if (part.size() > room)
                m_cut = true;
            if (end == std::string_view::npos)
                return;
            endLine();
            bytes.remove_prefix(end + 1);
        }
    }
    int finish()
    {
        // Output need not end with a newline; without this call its last line would be lost.
        if (!m_line.empty() || m_cut)
            endLine();
        return m_count;
    }

private:
    void endLine()
    {
        // In a cut line the last byte kept is not the end of the line, so a "\r" there is no part
        // of a line ending.
        if (!m_cut && !m_line.empty() && m_line.back() == '\r')
            m_line.pop_back();
        String line = stripColourEscapes(String(std::move(m_line)));
        // Added before parsing, so the note becomes part of the text that the rules see and
        // appears in the item.
        if (m_cut)
            line = line + String::format(" [cut at %zu bytes]", kMaxLineBytes);
        // The string was moved from and its content is unspecified, so it must be cleared before
        // the next line is appended.
        m_line.clear();
        m_cut = false;
        // This also drops lines that held nothing but escape sequences.
        if (line.isEmpty())
            return;
        add(m_compile ? m_parser.parseCompileLine(line) : m_parser.parseLinkLine(line));
    }

    void add(const Ref<LogItem>& item)
    {
        // Without an item or an open writer nothing is counted, neither here nor in the parser's
        // totals.
        if (!item || m_writer.isNull())
            return;
        ++m_count;
        // Warnings must be tested first: a CppWarningLogItem is also a CppErrorLogItem and would
        // otherwise be counted as an error.
        if (asKindOf<LinkWarningLogItem>(item.get()) || asKindOf<CppWarningLogItem>(item.get())) {
            ++m_parser.m_warnings;
        } else if (asKindOf<LinkErrorLogItem>(item.get()) || asKindOf<CppErrorLogItem>(item.get())) {
            ++m_parser.m_errors;
        } else if (asKindOf<CppLogItem>(item.get())) {
            // A continuation: the first of a run stands beside the others' items and holds the
            // rest of the run.
            if (!m_continuing) {
                m_nested.beginChild(m_writer, item.get());
                m_continuing = true;
            } else {
                m_nested.add(item.get());
            }
            return;
        }
        m_writer.add(item.get());
        // Any other item, a plain one too, closes the run, so the next continuation line starts a
        // new nested group.
        m_continuing = false;
    }

    CppOutputParser& m_parser;
    app::LogWriter& m_writer;
    app::LogWriter m_nested;
    bool m_compile;
    // True while the item added last was a continuation, which means that m_nested is open for
    // more of them.
    bool m_continuing = false;
    std::string m_line;
    bool m_cut = false;
    int m_count = 0;
};

int CppOutputParser::parseOutput(InputStream* in, app::LogWriter& writer, bool compile)
{
    Reading reading(*this, writer, compile);
    // Without a stream the result is 0 items, and the totals stay as they were.
    if (!in)
        return 0;
    char buffer[16384];
    for (;;) {
        const int n = in->read(buffer, static_cast<int>(sizeof buffer));
        // The end of the stream and a failed read both stop the loop; what was read before is
        // still parsed, including an unfinished last line.
        if (n <= 0)
            break;
        reading.feed({buffer, static_cast<std::size_t>(n)});
    }
    return reading.finish();
}

int CppOutputParser::parseText(std::string_view text, app::LogWriter& writer, bool compile)
{
    // Takes the same path as a stream, with the whole text as one chunk.
    Reading reading(*this, writer, compile);
    reading.feed(text);
    return reading.finish();
}

// --- Rule sets ----------------------------------------------------------------------------

Ref<LogItem> MsCppOutputParser::parseCompileLine(const String& line)
{
    return parseMicrosoftLine(line, true);
}

Ref<LogItem> MsCppOutputParser::parseLinkLine(const String& line)
{
    return parseMicrosoftLine(line, false);
}

Ref<LogItem> GnuCppOutputParser::parseCompileLine(const String& line)
{
    // The view and the string cover the same text here; parseGnuLine uses this to tell its first
    // call from its nested one.
    return parseGnuLine(line.view(), line);
}

Ref<LogItem> GnuCppOutputParser::parseLinkLine(const String& line)
{
    const std::string_view text = line.view();
    const std::size_t p = separatorOf(text);
    // The driver's own complaints speak for the link it ran.
    if (p != std::string_view::npos && !isIndented(text)) {
        const std::string_view rest = text.substr(p + 1);
        // "collect2: error: ld returned 1 exit status" becomes a link error with the text after
        // the second colon. This must come before parseGnuLine, which would make a compiler error
        // of the same line. A line with a place, "a.c:3: error:", does not match, since a digit
        // follows its first colon.
        if (rest.starts_with(" error:") || rest.starts_with(" fatal error:"))
            return make<LinkErrorLogItem>(String(), String(), String(),
                                          String(trimLeadingSpacesAndTabs(rest.substr(rest.find(':') + 1))));
    }
    return parseGnuLine(text, line);
}

Ref<LogItem> GnuCppOutputParser::parseLinkerLine(std::string_view line, std::size_t p) const
{
    std::string_view rest = trimLeadingSpacesAndTabs(line.substr(p + 1));
    if (rest.starts_with("warning:"))
        return make<LinkWarningLogItem>(String(), String(trimLeadingSpacesAndTabs(rest.substr(8))));
    // Only the word is removed and the checks go on, so an undefined reference after "error:"
    // still gets its file.
    if (rest.starts_with("error:"))
        rest = trimLeadingSpacesAndTabs(rest.substr(6));
    // "ld: a.o: in function `main':" introduces the undefined references that follow.
    if (rest.ends_with(":") && rest.find(": in function ") != std::string_view::npos)
        return make<CppLogItem>(String(line));
    // "ld: /tmp/a.o:a.c:(.text+0xc): undefined reference to `f'": the source file is named last.
    const std::size_t at = rest.find(":(");
    // In the example the object is first "/tmp/a.o:a.c", and the part after its last colon, "a.c",
    // is located. The message starts after "): ". The number in parentheses is an offset in a
    // section, not a line, so no place in the file is given.
    if (at != std::string_view::npos && at > 0 && isLinkProblem(rest)) {
        std::string_view object = rest.substr(0, at);
        if (const std::size_t inner = object.rfind(':'); inner != std::string_view::npos)
            object = object.substr(inner + 1);
        const std::size_t end = rest.find("): ", at);
        return make<LinkErrorLogItem>(
            locate(object), String(), String(),
            String(end != std::string_view::npos ? rest.substr(end + 3) : rest.substr(at)));
    }
    // Whatever else the linker says counts as an error without a file.
    return make<LinkErrorLogItem>(String(), String(), String(), String(rest));
}

Ref<LogItem> GnuCppOutputParser::parseGnuLine(std::string_view line, const String& whole) const
{
    const auto asIs = [&]() {
        // Shares the given string when the text is equal and makes a new one only for the nested
        // call, whose line lacks the program's name.
        return whole.view() == line ? whole : String(line);
    };
    if (isIndented(line) || line.starts_with("In file included from "))
        return make<CppLogItem>(asIs());
    const std::size_t p = separatorOf(line);
    if (p == std::string_view::npos)
        return make<LogItem>(asIs());
    const std::string_view name = trimSpacesAndTabs(line.substr(0, p));
    // Linker lines can come in a compile run too, when the driver links at once, so they are
    // recognised here and not only in parseLinkLine.
    if (isLinkerName(name))
        return parseLinkerLine(line, p);
    const std::string_view rest = line.substr(p + 1);
    // An object's undefined reference as the driver passes it on: "a.c:(.text+0x5): undefined ..."
    if (rest.starts_with("(") && isLinkProblem(rest)) {
        const std::size_t end = rest.find("): ");
        return make<LinkErrorLogItem>(locate(name), String(), String(),
                                      String(end != std::string_view::npos ? rest.substr(end + 3) : rest));
    }
    if (rest.starts_with(" ")) {
        const std::string_view said = rest.substr(1);
        // "a.c: In function 'main':" only gives the context of the messages after it, so it is a
        // continuation and not an error.
        if (said.starts_with("In ") || said.starts_with("At top level"))
            return make<CppLogItem>(asIs());
        // A program's own complaint without a place: "cc1: fatal error: ...", "gcc: error: ...".
        const bool fatal = said.starts_with("fatal error:");
        if (fatal || said.starts_with("error:")) {
            // 12 and 6 are the lengths of "fatal error:" and "error:". The blank after them stays
            // in the message, and toString skips it.
            auto item =
                make<CppErrorLogItem>(String(), String(), String(), String(said.substr(fatal ? 12 : 6)));
            item->m_bFatal = fatal;
            return item;
        }
        if (said.starts_with("warning:"))
            return make<CppWarningLogItem>(String(), String(), String(), String(said.substr(8)));
        // "windres: app.rc:3: syntax error": the program's name, then a place of the file it read
        // (one name only: a line of names never nests deeper).
        const std::size_t inner = said.find(':');
        // The views start at the same address only in the first call, so the nesting stops after
        // one step. In the example said is "app.rc:3: syntax error", its colon is at 6 and a digit
        // follows, so it is parsed again with "app.rc" as the name and 3 as the line.
        if (whole.view().data() == line.data() && inner != std::string_view::npos && inner > 0 &&
            inner + 1 < said.size() && isDigit(said[inner + 1]))
            return parseGnuLine(said, whole);
        return make<LogItem>(asIs());
    }
    // The line, then maybe the column, then the kind and the message.
    const std::size_t lineDigits = digitsAt(rest, 0);
    // Without a number and a colon after the name there is no place, and the line stays plain.
    if (lineDigits == 0 || lineDigits >= rest.size() || rest[lineDigits] != ':')
        return make<LogItem>(asIs());
    const std::string_view lineText = rest.substr(0, lineDigits);
    int column = app::FileLocationLogItem::kNoColumn;
    std::size_t after = lineDigits + 1;
    const std::size_t columnDigits = digitsAt(rest, after);
    // For "a.c:3:5: error: x" rest is "3:5: error: x": the column search starts at 2, finds "5"
    // and its colon, and moves after to 4. Without a column, after stays at 2 and the kind is read
    // from there.
    if (columnDigits > 0 && columnDigits <= 9 && after + columnDigits < rest.size() &&
        rest[after + columnDigits] == ':') {
        column = std::atoi(std::string(rest.substr(after, columnDigits)).c_str());
        after += columnDigits + 1;
    }
    std::string_view message = trimLeadingSpacesAndTabs(rest.substr(after));
    // A note belongs to the message before it, so it joins the continuation lines and is not
    // counted as an error.
    if (message.starts_with("note:"))
        return make<CppLogItem>(asIs());
    Ref<CppErrorLogItem> item;
    if (message.starts_with("warning:")) {
        item = make<CppWarningLogItem>(locate(name), String(lineText), String(), String(message.substr(8)));
    } else {
        const bool fatal = message.starts_with("fatal error:");
        if (fatal)
            message = message.substr(12);
        else if (message.starts_with("error:"))
            message = message.substr(6);
        // A located message without a kind word, such as "syntax error" from windres, is taken as
        // an error too.
        item = make<CppErrorLogItem>(locate(name), String(lineText), String(), String(message));
        item->m_bFatal = fatal;
    }
    // A column means nothing without its line, and the line number is 0 when the text was "0" or
    // had more than nine digits.
    item->m_col = item->m_lineNumber > 0 ? column : app::FileLocationLogItem::kNoColumn;
    return item;
}

void registerCppOutputClasses()
{
    // A new item class needs a line here and its own ClassRecord instantiation at the end of the
    // file.
    registerClass<CppLogItem>();
    registerClass<CppErrorLogItem>();
    registerClass<CppWarningLogItem>();
    registerClass<LinkErrorLogItem>();
    registerClass<LinkWarningLogItem>();
}

} // namespace olv::build

// These stand outside olv::build because an explicit instantiation must be placed in a namespace
// that encloses its template, and ClassRecord belongs to olv.
template class olv::ClassRecord<olv::build::CppLogItem>;
template class olv::ClassRecord<olv::build::CppErrorLogItem>;
template class olv::ClassRecord<olv::build::CppWarningLogItem>;
template class olv::ClassRecord<olv::build::LinkErrorLogItem>;
template class olv::ClassRecord<olv::build::LinkWarningLogItem>;
