/*
 * Turns the text of a start-up script into a list of steps, without carrying any of them out.
 * parseStartupScript cuts and trims the pieces, parseStep chooses by the first word, and a helper
 * for the longer forms checks the argument and fills in the step. Complaints about a step go
 * through fail, whose exception ends the parse, so a caller gets the whole list or nothing.
 */
#include "app/StartupScript.h"

#include "platform/runtime/AsciiChar.h"
#include "platform/runtime/Throwable.h"

#include <array>
#include <charconv>
#include <utility>

namespace olv::app {
namespace {

using Kind = StartupStep::Kind;
using Button = StartupStep::Button;

// Gives a view into the same characters, so it lives no longer than the script's text. '\r' counts
// as blank so that lines ending in "\r\n" leave no stray character on a step.
std::string_view trimmed(std::string_view s)
{
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\r';
    };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// The index counts steps that are not empty, so it can differ from the line in the script.
[[noreturn]] void fail(int index, std::string_view step, const std::string& why)
{
    throw IllegalArgumentException("startup script, step " + std::to_string(index) + " \"" +
                                   std::string(step) + "\": " + why);
}

StartupStep commandStep(int index, std::string_view step)
{
    StartupStep out;
    // parseStep sends only digits here, so no sign can occur. 2147483648 does not fit an int and
    // is refused through `error`; 0 converts well and needs its own test.
    const auto [end, error] = std::from_chars(step.data(), step.data() + step.size(), out.command);
    if (error != std::errc() || end != step.data() + step.size() || out.command == 0)
        fail(index, step, "not a command id from 1 to 2147483647");
    return out;
}

// The captions of a path "a > b > c"; `what` names the path in a complaint.
StartupStep pathStep(int index, std::string_view step, std::string_view path, Kind kind, const char* what)
{
    if (path.empty())
        fail(index, step, std::string(what));
    StartupStep out;
    out.kind = kind;
    for (std::size_t from = 0;;) {
        const std::size_t to = path.find('>', from);
        // For the last caption `to` is npos, and substr cuts the oversized count down to the end
        // of the path.
        const std::string_view caption = trimmed(path.substr(from, to - from));
        // Catches "a > > b" and also "a >", where `from` ends up at the path's size and the rest
        // is an empty view.
        if (caption.empty())
            fail(index, step, "empty caption in the path");
        out.path.emplace_back(caption);
        if (to == std::string_view::npos)
            break;
        from = to + 1;
    }
    return out;
}

StartupStep dialogStep(int index, std::string_view step, std::string_view argument)
{
    // Only the first blank divides, so a resource file's name may hold blanks itself: "101 /tmp/a
    // b.res" gives 101 and "/tmp/a b.res".
    const std::size_t space = argument.find_first_of(" \t");
    const std::string_view id = argument.substr(0, space);
    StartupStep out;
    out.kind = Kind::Dialog;
    const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), out.command);
    // isAllDigits is asked as well because from_chars would accept a leading minus.
    if (!isAllDigits(id) || error != std::errc() || end != id.data() + id.size() || out.command > 0xFFFF)
        fail(index, step, "dialog needs a template id from 0 to 65535, then optionally a resource file");
    if (space != std::string_view::npos)
        out.name = String(trimmed(argument.substr(space)));
    return out;
}

// A form answer's items: "N=text", "press N", "page X", "pause" or "cancel".
StartupStep formStep(int index, std::string_view step, std::string_view argument)
{
    StartupStep out;
    out.kind = Kind::FormAnswer;
    // An empty argument gives a step without items. The bound is <= so that a trailing comma, as
    // in "3=jim,", makes one more round and is refused as an empty item.
    for (std::size_t from = 0; !argument.empty() && from <= argument.size();) {
        std::size_t to = argument.find(',', from);
        if (to == std::string_view::npos)
            to = argument.size();
        const std::string_view item = trimmed(argument.substr(from, to - from));
        const std::size_t equals = item.find('=');
        // The first '=' divides, so the text may contain more of them and may be empty: "3="
        // passes, "=jim" does not. A comma cannot be part of the text, since it has already ended
        // the item.
        const bool control =
            equals != std::string_view::npos && equals > 0 && isAllDigits(item.substr(0, equals));
        const bool press =
            item.rfind("press ", 0) == 0 && item.size() > 6 && isAllDigits(trimmed(item.substr(6)));
        if (!control && !press && item != "pause" && item != "cancel" &&
            (item.rfind("page ", 0) != 0 || item.size() < 6))
            fail(index, step,
                 "form needs items N=text, press N, page <caption>, pause or cancel, separated by ','");
        // The item is kept as text once its form is checked; number and text are not stored apart.
        out.path.emplace_back(item);
        from = to + 1;
    }
    return out;
}

// "wait TEXT [seconds]": a last word of digits after the text is the time allowed.
StartupStep waitStep(int index, std::string_view step, std::string_view argument)
{
    constexpr int kDefaultWaitSeconds = 60;
    if (argument.empty())
        fail(index, step, "wait needs the text of a log line");
    StartupStep out;
    out.kind = Kind::Wait;
    out.command = kDefaultWaitSeconds;
    const std::size_t space = argument.find_last_of(" \t");
    // "wait Build done 30" waits 30 seconds for "Build done". A single word is text even when it
    // is a number, so "wait 30" looks for "30" for 60 seconds. A text that itself ends in a number
    // needs the seconds written after it.
    if (space != std::string_view::npos && isAllDigits(argument.substr(space + 1))) {
        const std::string_view seconds = argument.substr(space + 1);
        const auto [end, error] =
            std::from_chars(seconds.data(), seconds.data() + seconds.size(), out.command);
        if (error != std::errc() || out.command == 0 || out.command > 3600)
            fail(index, step, "wait allows 1 to 3600 seconds");
        argument = trimmed(argument.substr(0, space));
    }
    out.name = String(argument);
    return out;
}

constexpr std::array<std::pair<std::string_view, Button>, 4> kButtons{
    {{"ok", Button::Ok}, {"cancel", Button::Cancel}, {"yes", Button::Yes}, {"no", Button::No}}};

// Expects a trimmed step that is not empty. The words are compared exactly, so "Select" is
// unknown.
StartupStep parseStep(int index, std::string_view step)
{
    // Tested first, since a command id has no leading word.
    if (isAllDigits(step))
        return commandStep(index, step);
    const std::size_t space = step.find_first_of(" \t");
    const std::string_view word = step.substr(0, space);
    const std::string_view argument =
        space == std::string_view::npos ? std::string_view() : trimmed(step.substr(space));
    if (word == "select")
        return pathStep(index, step, argument, Kind::Select, "select needs the captions of a tree path");
    if (word == "popup")
        return pathStep(index, step, argument, Kind::Popup, "popup needs the captions of a menu item");
    if (word == "dialog")
        return dialogStep(index, step, argument);
    if (word == "form")
        return formStep(index, step, argument);
    if (word == "wait")
        return waitStep(index, step, argument);
    if (word == "line" || word == "frame") {
        StartupStep out;
        out.kind = word == "line" ? Kind::Line : Kind::Frame;
        const auto [end, error] =
            std::from_chars(argument.data(), argument.data() + argument.size(), out.command);
        // An empty argument fails here too, because from_chars reports an error when it finds no
        // digit.
        if (!isAllDigits(argument) || error != std::errc() || end != argument.data() + argument.size() ||
            out.command == 0)
            fail(index, step, std::string(word) + " needs a number from 1");
        return out;
    }
    StartupStep out;
    if (word == "tab" || word == "pane" || word == "type" || word == "key") {
        if (argument.empty())
            fail(index, step,
                 word == "type"  ? "type needs the text to type"
                 : word == "key" ? "key needs the name of a key"
                                 : std::string(word) + " needs a tab's caption");
        out.kind = word == "tab"    ? Kind::Tab
                   : word == "pane" ? Kind::Pane
                   : word == "key"  ? Kind::Key
                                    : Kind::Type;
        out.name = String(argument);
        return out;
    }
    // Unlike the steps above, these accept an empty argument: it stands for Cancel.
    if (word == "file" || word == "folder" || word == "find") {
        out.kind = word == "file"     ? Kind::FileAnswer
                   : word == "folder" ? Kind::FolderAnswer
                                      : Kind::FindAnswer;
        out.name = String(argument);
        return out;
    }
    // The kind also records whether a button word matched: `out` starts as Command, so a word that
    // is neither in the table nor "pause" is still Command below and is refused.
    for (const auto& [name, button] : kButtons)
        if (word == name) {
            out.kind = Kind::MessageAnswer;
            out.button = button;
        }
    if (word == "pause")
        out.kind = Kind::Pause;
    else if (out.kind != Kind::MessageAnswer)
        fail(index, step,
             "unknown step; expected a command id, select, tab, pane, popup, type, key, file, folder, find, "
             "yes, "
             "no, ok, cancel, form, dialog, wait, line, frame or pause");
    if (!argument.empty())
        fail(index, step, std::string(word) + " takes nothing after it");
    return out;
}

} // namespace

std::vector<StartupStep> parseStartupScript(std::string_view script)
{
    std::vector<StartupStep> steps;
    // "57604;;57665" gives two steps, numbered 1 and 2. An empty script makes one round, adds
    // nothing and is refused after the loop.
    for (std::size_t from = 0; from <= script.size();) {
        std::size_t to = script.find_first_of(";\n", from);
        if (to == std::string_view::npos)
            to = script.size();
        const std::string_view text = trimmed(script.substr(from, to - from));
        if (!text.empty()) {
            StartupStep step = parseStep(static_cast<int>(steps.size()) + 1, text);
            // Set here for every kind of step, as parseStep and its helpers leave it empty.
            step.text = String(text);
            steps.push_back(std::move(step));
        }
        from = to + 1;
    }
    if (steps.empty())
        throw IllegalArgumentException("startup script: no step");
    return steps;
}

} // namespace olv::app
