/*
 * Turns the text jdb prints into the debugger's records. replyLines flattens a logged reply into
 * strings, and the parsers pick out the lines they know. The list parsers skip the rest: no lines
 * at all give null, while lines without a match give an empty group. parseVariable serves both
 * locals and dumps, and calls itself for the fields of a dumped object. parseStopLine is all or
 * nothing, because its null tells the caller that a line is ordinary output. Nothing is kept
 * between calls.
 */
#include "build/debugger/JdbReplies.h"

#include "app/actions/ProjectLog.h"

#include "platform/runtime/AsciiChar.h"
#include "platform/runtime/TextReaders.h"
#include "platform/runtime/Values.h"

#include <array>
#include <string_view>

namespace olv::build {

namespace {

// The states jdb 17 writes at the end of a thread's line.
constexpr std::array<std::string_view, 7> kThreadStates = {
    "waiting in a monitor", "cond. waiting", "not started", "running", "sleeping", "zombie", "unknown"};
// Compared with its parentheses, stored without them.
constexpr std::string_view kAtBreakpoint = "(at breakpoint)";

// A prefix longer than the text gives false, as substr stops at the end.
bool startsWith(std::string_view s, std::string_view prefix)
{
    return s.substr(0, prefix.size()) == prefix;
}

// A decimal number (or "0x" and hexadecimal digits) at the start of `s`; false when none.
bool parseNumber(std::string_view s, int& value, bool allowHex = false)
{
    int base = 10;
    if (allowHex && (startsWith(s, "0x") || startsWith(s, "0X"))) {
        base = 16;
        s.remove_prefix(2);
    }
    // Ten digits at most fit a long long in either base, so the sum cannot overflow before it is
    // checked against INT32_MAX. Reading ends at the first other character, so "517)" gives 517.
    // On failure `value` keeps what it had, which callers use as their default.
    long long v = 0;
    std::size_t n = 0;
    for (; n < s.size() && n < 10; ++n) {
        const int digit = digitValue(s[n], base);
        if (digit < 0)
            break;
        v = v * base + digit;
    }
    if (n == 0 || v > INT32_MAX)
        return false;
    value = static_cast<int>(v);
    return true;
}

// Splits "a.b.c" at its last "." when one follows the first character.
std::pair<std::string_view, std::string_view> splitLastDot(std::string_view s)
{
    // Both halves are views into the caller's text and must not outlive it. "p.q.Main" gives "p.q"
    // and "Main"; "Main" gives an empty front and "Main".
    const std::size_t dot = s.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return {std::string_view(), s};
    return {s.substr(0, dot), s.substr(dot + 1)};
}

// Splits twice from the right: "p.Main.count" gives package "p", class "Main" and name "count",
// while a plain "count" leaves package and class empty. The parent is the holder's name, null for
// a variable that stands alone.
Ref<VarName> makeName(std::string_view text, VarName* parent)
{
    auto name = make<VarName>();
    const auto [front, last] = splitLastDot(text);
    name->m_strName = String(last);
    const auto [package, cls] = splitLastDot(front);
    name->m_strPackage = String(package);
    name->m_strClass = String(cls);
    name->m_parent = parent;
    return name;
}

// "instance of p.Shapes$Point(id=517)", "instance of int[2] (id=520)",
// "instance of java.lang.Thread(name='worker one', id=525)".
Ref<VarDataObject> makeObject(std::string_view value)
{
    auto object = make<VarDataObject>();
    // The caller must have checked for this prefix; it is cut off without a test.
    value.remove_prefix(std::string_view("instance of ").size());
    const std::size_t open = value.find('(');
    // The trim removes the blank in "int[2] (id=520)". Without a parenthesis the whole rest is the
    // type.
    const std::string_view type = trimSpacesAndTabs(value.substr(0, open));
    const std::size_t dot = type.rfind('.');
    if (dot == std::string_view::npos) {
        object->m_strTypeClassName = String(type);
    } else {
        object->m_strTypePackage = String(type.substr(0, dot));
        object->m_strTypeClassName = String(type.substr(dot + 1));
    }
    // Searches from the parenthesis on, past the type name. If no number can be read, the id stays
    // 0.
    if (const std::size_t id = value.find("id=", open == std::string_view::npos ? 0 : open);
        id != std::string_view::npos)
        parseNumber(value.substr(id + 3), object->m_id);
    return object;
}

} // namespace

// Takes null for a missing reply and returns no lines, which the parsers in turn answer with null.
// Empty slots in the list are passed over.
std::vector<String> replyLines(const VectorObject* items)
{
    std::vector<String> out;
    if (items)
        for (const Ref<Object>& item : *items)
            if (item)
                out.push_back(item->toString());
    return out;
}

Ref<ObjectGroup> parseCallStack(const std::vector<String>& lines)
{
    if (lines.empty())
        return nullptr;
    auto stack = make<ObjectGroup>();
    for (const String& line : lines) {
        if (!line.startsWith("  ["))
            continue;
        // "  [1] p.Loop.main (Loop.java:37)" splits into "1", "p.Loop.main" and "(Loop.java:37)";
        // the parentheses are not delimiters and stay on the last token.
        StringTokenizer tokens(line, " []");
        auto frame = make<CallStackItem>();
        if (!parseNumber(tokens.nextToken().view(), frame->m_index))
            continue;
        const String method = tokens.nextToken();
        const auto [cls, name] = splitLastDot(method.view());
        frame->m_strClassName = String(cls);
        frame->m_strMethodName = String(name);
        const String place = tokens.nextToken();
        // For "(Loop.java:37)" the file name is cut from behind the parenthesis up to the colon,
        // and the number ends at ")". A line of -1 marks a frame whose line number is not known.
        const int colon = place.indexOf(':');
        if (colon > 0) {
            frame->m_strFileName = place.substring(place.startsWith("(") ? 1 : 0, colon);
            if (!parseNumber(place.view().substr(static_cast<std::size_t>(colon) + 1), frame->m_line))
                frame->m_line = -1;
        } else {
            frame->m_strFileName = place;
            frame->m_line = -1;
        }
        stack->add(frame);
    }
    return stack;
}

Ref<ObjectGroup> parseThreads(const std::vector<String>& lines)
{
    if (lines.empty())
        return nullptr;
    auto threads = make<ObjectGroup>();
    // A group's heading applies to the thread lines after it until the next heading.
    String group;
    for (const String& line : lines) {
        const std::string_view text = line.view();
        // "Group main:" yields "main": 6 characters go in front and the colon at the end. The size
        // test demands a name of at least one character.
        if (startsWith(text, "Group ") && text.size() > 7 && text.back() == ':') {
            group = String(text.substr(6, text.size() - 7));
            continue;
        }
        const std::size_t open = text.find('(');
        const std::size_t close = text.find(')', open == std::string_view::npos ? 0 : open);
        // A thread line is indented and has nothing but blanks before its "(", as in "
        // (java.lang.Thread)0x1 main running".
        if (text.empty() || text.front() != ' ' || open == std::string_view::npos ||
            close == std::string_view::npos || !trimSpacesAndTabs(text.substr(0, open)).empty())
            continue;
        auto thread = make<JavaThreadData>();
        thread->m_strGroup = group;
        thread->m_strClassName = String(text.substr(open + 1, close - open - 1));
        std::string_view rest = text.substr(close + 1);
        std::size_t idEnd = rest.find_first_of(" \t");
        if (idEnd == std::string_view::npos)
            idEnd = rest.size();
        // The id may be decimal or hexadecimal; a line without a readable one is dropped.
        if (!parseNumber(rest.substr(0, idEnd), thread->m_id, true))
            continue;
        rest = trimSpacesAndTabs(rest.substr(idEnd));
        // With a comma the name and state are split there. Otherwise the line is read from its
        // end, because a thread's name may contain blanks.
        if (const std::size_t comma = rest.find(','); comma != std::string_view::npos) {
            thread->m_strName = String(trimSpacesAndTabs(rest.substr(0, comma)));
            thread->m_strState = String(trimSpacesAndTabs(rest.substr(comma + 1)));
        } else {
            // The breakpoint mark comes off first, since it follows the state: "main running (at
            // breakpoint)" leaves "main running".
            if (rest.size() >= kAtBreakpoint.size() &&
                rest.substr(rest.size() - kAtBreakpoint.size()) == kAtBreakpoint) {
                thread->m_strSubState = String(kAtBreakpoint.substr(1, kAtBreakpoint.size() - 2));
                rest = trimSpacesAndTabs(rest.substr(0, rest.size() - kAtBreakpoint.size()));
            }
            // The state needs a blank and some name before it, so a thread called "running" with
            // no state keeps its name. "worker one sleeping" gives the name "worker one" and the
            // state "sleeping".
            for (std::string_view state : kThreadStates)
                if (rest.size() > state.size() && rest.substr(rest.size() - state.size()) == state &&
                    (rest[rest.size() - state.size() - 1] == ' ')) {
                    thread->m_strState = String(state);
                    rest = trimSpacesAndTabs(rest.substr(0, rest.size() - state.size()));
                    break;
                }
            thread->m_strName = String(rest);
        }
        threads->add(thread);
    }
    return threads;
}

Ref<ObjectGroup> parseLocals(const std::vector<String>& lines)
{
    if (lines.empty())
        return nullptr;
    auto locals = make<ObjectGroup>();
    for (const String& line : lines) {
        const std::string_view text = line.view();
        // Headings such as "Local variables:" have no " = ". Without this test parseVariable would
        // split them at the colon and list them as variables.
        if (text.empty() || text.find(" = ") == std::string_view::npos)
            continue;
        if (const Ref<VarDataBase> variable = parseVariable(line, nullptr))
            locals->add(variable);
    }
    return locals;
}

Ref<VarDataBase> parseVariable(const String& line, VarName* parent, const std::vector<String>* following,
                               std::size_t at)
{
    const std::string_view text = trimSpacesAndTabs(line.view());
    // Locals use "=" and dumped fields use ":". The first of either ends the name, so later ones
    // in the value do no harm.
    const std::size_t separator = text.find_first_of("=:");
    if (separator == std::string_view::npos || separator == 0)
        return nullptr;
    const std::string_view name = trimSpacesAndTabs(text.substr(0, separator));
    const std::string_view value = trimSpacesAndTabs(text.substr(separator + 1));
    if (name.empty())
        return nullptr;
    Ref<VarName> varName = makeName(name, parent);
    if (startsWith(value, "instance of ") || value == "{") {
        Ref<VarDataObject> object = value == "{" ? make<VarDataObject>() : makeObject(value);
        object->m_varName = varName;
        // In a dump the lines after "pt = {" are fields up to the one that starts with "}". "x: 1"
        // becomes a field with pt's name as its parent, which makes its full name "pt.x".
        if (following)
            for (std::size_t i = at + 1; i < following->size(); ++i) {
                const String& field = (*following)[i];
                if (trimSpacesAndTabs(field.view()).substr(0, 1) == "}")
                    break;
                // The following lines are not passed on, so a field that is itself an object gets
                // no fields here; expanding it later takes a dump of its own.
                if (const Ref<VarDataBase> record = parseVariable(field, varName.get()))
                    object->m_fields->add(record);
            }
        return object;
    }
    auto other = make<VarDataOther>();
    other->m_varName = varName;
    other->m_strValue = String(value);
    return other;
}

Ref<VarDataBase> parseDump(const std::vector<String>& lines)
{
    if (lines.empty())
        return nullptr;
    // Error replies contain colons, so they have to be caught here or parseVariable would make a
    // variable of them.
    const std::string_view first = lines.front().view();
    // jdb puts the exception's class before the message: "...ParseException: Name unknown: x".
    if (first.find("Name unknown:") != std::string_view::npos ||
        first.find("ParseException") != std::string_view::npos)
        return nullptr;
    return parseVariable(lines.front(), nullptr, &lines, 0);
}

Ref<SuspendedState> parseStopLine(const String& stopText)
{
    std::string_view text = trimSpacesAndTabs(stopText.view());
    // The quote that opens "\"thread=main\", Loop.main(), line=37 bci=127" is optional; its
    // partner is removed from the end of the thread name below.
    if (startsWith(text, "\""))
        text.remove_prefix(1);
    if (!startsWith(text, "thread="))
        return nullptr;
    // 7 is the length of "thread=". The two commas bound the method, which here gives class "Loop"
    // and method "main".
    const std::size_t first = text.find(',', 7);
    if (first == std::string_view::npos)
        return nullptr;
    const std::size_t second = text.find(',', first + 1);
    if (second == std::string_view::npos)
        return nullptr;
    auto state = make<SuspendedState>();
    std::string_view thread = text.substr(7, first - 7);
    if (!thread.empty() && thread.back() == '"')
        thread.remove_suffix(1);
    state->m_strThreadName = String(thread);
    std::string_view method = trimSpacesAndTabs(text.substr(first + 1, second - first - 1));
    if (method.size() >= 2 && method.substr(method.size() - 2) == "()")
        method.remove_suffix(2);
    const auto [cls, name] = splitLastDot(method);
    state->m_strClassName = String(cls);
    state->m_strMethodName = String(name);
    // "line=4 bci=4" (jdb 17) or "line=4, bci=4".
    std::string_view rest = trimSpacesAndTabs(text.substr(second + 1));
    // The number ends at the blank or comma after it, so "37 bci=127" gives 37.
    if (!startsWith(rest, "line=") || !parseNumber(rest.substr(5), state->m_line))
        return nullptr;
    const std::size_t bci = rest.find("bci=");
    // The text between the two labels may hold just digits, commas and blanks; anything else means
    // that this is not a stop line. `rest` starts with "line=", so a "bci=" that is found lies at
    // 5 or later and the subtraction cannot wrap.
    const std::string_view between = rest.substr(5, bci == std::string_view::npos ? 0 : bci - 5);
    if (bci == std::string_view::npos ||
        between.find_first_not_of("0123456789, ") != std::string_view::npos ||
        !parseNumber(rest.substr(bci + 4), state->m_bci))
        return nullptr;
    return state;
}

} // namespace olv::build
