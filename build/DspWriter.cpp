/*
 * Turns a project of the build model back into the text of its project file, and adds new
 * dependencies to the workspace file. A recursive writer goes through the properties,
 * configurations, comments, groups and files of a node in the order of the node's layout; a line
 * whose written text the project still holds goes out as it was, any other is rendered anew.
 * Saving a project takes fixed steps: refuse one that was not read whole, write the text, read
 * that text back with the project reader, compare flat descriptions of both projects, and then
 * replace the file. The workspace file is not regenerated: the missing dependency lines are
 * inserted into the text it has on disk.
 */
#include "build/DspWriter.h"

#include "build/DspDictionary.h"
#include "build/DspReaders.h"
#include "build/ProjectFileText.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/Throwable.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace olv::build {

using codemodel::ObjectComment;

namespace {

// The notes the readers add in words of their own (why a project is empty, where reading
// stopped) are single string tokens; the file's own lines are tokens of the file.
bool isReaderNote(const ObjectComment& comment)
{
    // Both conditions count: a comment made from a line of the file may also be a single token,
    // but not a string one.
    return comment.getCommentCount() == 1 && comment.getComment(0).isString();
}

// The comment's tokens joined as written, with nothing put between them. Tokens mean nothing
// without their dictionary, so a comment that has none gives an empty text.
String commentText(const ObjectComment& comment)
{
    const TokenDictionary* dictionary = comment.getDictionary();
    if (!dictionary)
        return {};
    StringBuffer out;
    for (int i = 0; i < comment.getCommentCount(); ++i)
        out.append(dspTokenText(*dictionary, comment.getComment(i)));
    return out.toString();
}

// True for a non-empty value of letters, digits, "_" and the characters in extra. An empty value
// is not plain, so a caller that gets one here would quote it.
bool isPlain(const String& value, std::string_view extra)
{
    return !value.isEmpty() && std::all_of(value.view().begin(), value.view().end(), [&](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' ||
               extra.find(c) != std::string_view::npos;
    });
}

// Decimal digits, or "0x" with at least one hex digit after it: "0x409" and "1" pass, while "0x",
// "-1", "1.0" and the empty value do not and end up in quotes.
bool isBareNumber(const String& value)
{
    const std::string_view v = value.view();
    const bool hex = v.starts_with("0x");
    const std::string_view digits = hex ? v.substr(2) : v;
    return !digits.empty() && std::all_of(digits.begin(), digits.end(), [&](char c) {
        return hex ? std::isxdigit(static_cast<unsigned char>(c)) != 0
                   : std::isdigit(static_cast<unsigned char>(c)) != 0;
    });
}

String quoted(const String& value)
{
    return "\"" + value + "\"";
}

// A name of the form the files write as NAME=value ("CFG", "CPP", "BSC32"); other names are
// "# PROP" lines ("Output_Dir", "Use_MFC").
bool isAssignmentName(const String& name)
{
    // One lower-case letter is enough to make it a "# PROP" name: "BSC32" passes, "Use_MFC" fails
    // at its "s".
    return !name.isEmpty() && std::all_of(name.view().begin(), name.view().end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// Compiler and resource-compiler switches whose value follows after a blank; the others take
// it attached and quoted ("/Yu"stdafx.h"", "/Fo"Debug/"").
bool takesSeparateValue(const String& name)
{
    // Case matters, as "D" and "d" are separate entries and a name such as "fo" or "Fo" matches
    // none of them.
    static const char* const kNames[] = {"D", "I", "U", "d", "i", "l", "FI", "o"};
    return std::any_of(std::begin(kNames), std::end(kNames), [&](const char* n) { return name == n; });
}

// Gives one switch in the form its tool line uses. The class of the line decides between the
// linker's colon and the compiler forms, so the same name and value can come out differently on
// two lines.
String switchText(const BuildParams& line, const BuildParam& param)
{
    const String& value = param.getValue();
    // A parameter without a name is a bare word such as a library file. It needs quotes when it
    // holds a blank, which would otherwise split it in two, and when it is empty, which would
    // otherwise leave no trace.
    if (param.getName().isEmpty())
        return value.view().find_first_of(" \t") == std::string_view::npos && !value.isEmpty()
                   ? value
                   : quoted(value);
    String text = "/" + param.getName();
    if (value.isEmpty())
        return text;
    // "," and "." may stand bare here but a slash may not: the value "I386" gives "/machine:I386",
    // and "Debug/app.exe" gives "/out:"Debug/app.exe"".
    if (asKindOf<BuildLinkParams>(&line))
        return text + ":" + (isPlain(value, ",.") ? value : quoted(value));
    // After a blank the files quote every value but a number ("/l 0x409", "/D "WIN32"").
    if (takesSeparateValue(param.getName()))
        return text + " " + (isBareNumber(value) ? value : quoted(value));
    return text + quoted(value);
}

// A line made or changed since the file was read, in the form the reader reads.
String renderLine(const BuildProperty& property)
{
    String head;
    const auto* params = asKindOf<BuildParams>(&property);
    // Tested first, because "Name" has lower-case letters and would fall through to the "# PROP"
    // form below.
    if (property.getName() == "Name" && property.getAdd() == 0 && !property.isBase() && !params)
        return "# Name " + quoted(property.getValue());
    // A tool line that neither adds nor subtracts and is not a base line is an assignment whatever
    // its name, as in "CPP=cl.exe". The trailing "=" of the head is what the code below tests to
    // tell the two forms apart.
    if (property.getAdd() == 0 && !property.isBase() && (params || isAssignmentName(property.getName())))
        head = property.getName() + "=";
    else
        head = String(property.getAdd() == 1    ? "# ADD "
                      : property.getAdd() == -1 ? "# SUBTRACT "
                                                : "# PROP ") +
               (property.isBase() ? "BASE " : "") + property.getName();
    if (!params) {
        const String& value = property.getValue();
        if (head.endsWith("="))
            return head + value;
        // Numbers stand bare, texts in quotes, as the files write them.
        return head + " " + (isBareNumber(value) ? value : quoted(value));
    }
    StringBuffer text;
    text.append(head);
    for (int i = 0; i < params->getParamCount(); ++i)
        if (const BuildParam* param = params->getParamAt(i)) {
            // The first word of an assignment follows the "=" directly ("CPP=cl.exe"); after "#
            // ADD CPP" even the first switch needs a blank.
            if (i > 0 || !head.endsWith("="))
                text.append(" ");
            text.append(switchText(*params, *param));
        }
    return text.toString();
}

// A target without a name stands for the "!ELSE" branch; a named one opens the block when it is
// first in its run and continues it otherwise.
String configurationLine(bool first, const BuildTarget& target)
{
    if (target.getName().isEmpty())
        return "!ELSE";
    return String(first ? "!IF  " : "!ELSEIF  ") + "\"$(CFG)\" == " + quoted(target.getName());
}

// An item of a node in the order it is written: its kind's letter and the object.
struct Item {
    char kind;
    Object* object;
};

// The node's items in the order of its layout; those the layout does not name (a node loaded
// from an archive, a line added where no letter was kept) come after, in the usual order.
std::vector<Item> itemsOf(const BuildC& node)
{
    std::vector<Object*> children, properties, targets, groups, files;
    if (const ObjectGroup* own = node.getObjects())
        for (const Ref<Object>& child : own->items())
            children.push_back(child.get());
    if (const ObjectGroup* lines = node.getPropertyGroup())
        for (const Ref<Object>& line : lines->items())
            properties.push_back(line.get());
    if (const auto* project = asKindOf<BuildProject>(&node)) {
        for (const Ref<Object>& target : project->getTargets()->items())
            targets.push_back(target.get());
        for (const Ref<Object>& group : project->getGroups()->items())
            groups.push_back(group.get());
        // The workspace file's lines of the project come after the project file's own.
        if (project->isFileRead()) {
            // Each "c" in the layout stands for one comment of the project file, so their count
            // tells where the workspace's lines start. With the layout "pcct" and five children,
            // the first two are kept and the other three belong to the workspace file.
            const auto own =
                static_cast<std::size_t>(std::count(node.getLayout().begin(), node.getLayout().end(), 'c'));
            children.resize(std::min(children.size(), own));
        }
    }
    if (const auto* group = asKindOf<BuildGroup>(&node); group && group->getFiles())
        for (const Ref<Object>& file : group->getFiles()->items())
            files.push_back(file.get());

    // One list of the node with the letter that stands for it in the layout, and the position of
    // the next object not yet placed.
    struct List {
        char kind;
        std::vector<Object*>* objects;
        std::size_t next = 0;
    };
    List lists[] = {{'p', &properties}, {'t', &targets}, {'c', &children}, {'g', &groups}, {'f', &files}};
    std::vector<Item> items;
    // A letter is a place for the next object of its kind, not for a certain object. The layout
    // "pcp" with properties A, B and comment X gives A, X, B; if A is gone, B takes the first
    // place and the last "p" yields nothing.
    for (const char kind : node.getLayout())
        for (List& list : lists)
            if (list.kind == kind && list.next < list.objects->size())
                items.push_back({kind, (*list.objects)[list.next++]});
    // What is left goes out by kind in the order of the lists array: properties, configurations,
    // comments, groups, files.
    for (List& list : lists)
        while (list.next < list.objects->size())
            items.push_back({list.kind, (*list.objects)[list.next++]});
    return items;
}

bool isConfiguration(const Item& item)
{
    return asKindOf<BuildTarget>(item.object) != nullptr;
}

// Builds the text of one project in memory. It keeps a reference to the project, which must
// outlive it, and gives its buffer away in write(), so each text needs a writer of its own.
class ProjectTextWriter {
public:
    explicit ProjectTextWriter(const BuildProject& project) : m_project(project) {}

    String write()
    {
        writeItems(m_project);
        return String(std::move(m_out));
    }

private:
    // Every line ends in CR LF, whatever the platform.
    void line(const String& text)
    {
        m_out.append(text.view());
        m_out.append("\r\n");
    }

    void blank() { m_out.append("\r\n"); }

    // Writes a node's items and, through writeItem and writeConfigurations, those of the nodes
    // inside it. Neighbouring configurations must be taken together, since they share one "!IF"
    // ... "!ENDIF" block.
    void writeItems(const BuildC& node)
    {
        const std::vector<Item> items = itemsOf(node);
        for (std::size_t i = 0; i < items.size();) {
            if (isConfiguration(items[i])) {
                // Finds the end of the run: for the items p, t, t, c the run starts at 1 and end
                // becomes 3, which gives one "!IF", one "!ELSEIF" and one "!ENDIF" before the
                // comment is written.
                std::size_t end = i;
                while (end < items.size() && isConfiguration(items[end]))
                    ++end;
                writeConfigurations(items, i, end);
                i = end;
                continue;
            }
            writeItem(items[i++]);
        }
    }

    // Writes one item by its class. Configurations do not get here, as writeItems takes them out
    // first; an object of a class not named below writes nothing.
    void writeItem(const Item& item)
    {
        if (const auto* comment = asKindOf<ObjectComment>(item.object)) {
            // A note was added by the reader and is no line of the file; written out, it would
            // come back as a line the file did not have.
            if (isReaderNote(*comment))
                return;
            const String text = commentText(*comment);
            // "# Begin Target", "# End Project" and the like are kept from their second word on.
            line(text.startsWith("Begin ") || text.startsWith("End ") ? "# " + text : text);
        } else if (const auto* property = asKindOf<BuildProperty>(item.object)) {
            // The texts are kept by the project, not by the node that holds the line, so the
            // lookup goes to m_project at every depth. A null result means the line has to be
            // rendered.
            const String* written = m_project.getLineText(property);
            line(written ? *written : renderLine(*property));
        } else if (const auto* file = asKindOf<BuildSourceFile>(item.object)) {
            line("# Begin Source File");
            blank();
            // A path with a blank or tab is quoted; others stand bare after "SOURCE=".
            const String& name = file->getName();
            line("SOURCE=" +
                 (name.view().find_first_of(" \t") == std::string_view::npos ? name : quoted(name)));
            // The file's own settings, including configuration blocks of its own, go between its
            // begin and end lines.
            writeItems(*file);
            line("# End Source File");
        } else if (const auto* group = asKindOf<BuildGroup>(item.object)) {
            line("# Begin Group " + quoted(group->getName()));
            blank();
            writeItems(*group);
            line("# End Group");
        }
    }

    // Writes the items from begin up to, not including, end as one block. The range must hold
    // configurations alone, since the result of the cast is used without a test; writeItems picks
    // it that way.
    void writeConfigurations(const std::vector<Item>& items, std::size_t begin, std::size_t end)
    {
        blank();
        for (std::size_t i = begin; i < end; ++i) {
            const auto* target = static_cast<const BuildTarget*>(asKindOf<BuildTarget>(items[i].object));
            line(configurationLine(i == begin, *target));
            blank();
            writeItems(*target);
            blank();
        }
        line("!ENDIF ");
        blank();
    }

    const BuildProject& m_project;
    std::string m_out;
};

// --- Reading back -------------------------------------------------------------------------

void describeNode(const BuildC& node, int depth, std::vector<std::string>& out);

// Adds the lines that describe one item, two blanks of indent for each level. Notes are left out
// because the writer leaves them out too; otherwise a project with a note would differ from its
// own text read back.
void describeItem(const Item& item, int depth, std::vector<std::string>& out)
{
    const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
    if (const auto* comment = asKindOf<ObjectComment>(item.object)) {
        if (!isReaderNote(*comment))
            out.push_back(indent + "line " + commentText(*comment).str());
    } else if (const auto* property = asKindOf<BuildProperty>(item.object)) {
        // What the file says of a line: a tool line or another, its words and switches. The
        // classes are the reader's choice by the tool's name.
        const auto* params = asKindOf<BuildParams>(property);
        out.push_back(indent + (params ? "tool " : "line ") + property->toString().str());
        for (int k = 0; params && k < params->getParamCount(); ++k)
            if (const BuildParam* param = params->getParamAt(k))
                out.push_back(indent + "  switch [" + param->getName().str() + "] [" +
                              param->getValue().str() + "]");
    } else if (const auto* node = asKindOf<BuildC>(item.object)) {
        describeNode(*node, depth, out);
    }
}

// Describes a node by its class and name, then its items one level deeper. The indent is part of
// the compared line, so an item that moved to another level counts as a difference.
void describeNode(const BuildC& node, int depth, std::vector<std::string>& out)
{
    const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
    out.push_back(indent + node.getClass()->getClassName().str() + " " + node.getName().str());
    // Each list in its own order: the written text may put a list's items elsewhere among the
    // others, but never out of their order.
    std::vector<Item> items = itemsOf(node);
    // The comparison sees the kind alone, so the sort has to be stable to keep the order inside
    // each list. A node laid out as "cpt" and one laid out as "ptc" then give the same
    // description.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        const std::string_view order = "ptcgf";
        return order.find(a.kind) < order.find(b.kind);
    });
    for (const Item& item : items)
        describeItem(item, depth + 1, out);
}

std::vector<std::string> describe(const BuildProject& project)
{
    std::vector<std::string> out;
    describeNode(project, 0, out);
    return out;
}

// Tokenizes and parses the text from memory, the way a project file is read. The new project gets
// the old one's name because the name is in the first line of the description, where a different
// one would already fail the comparison.
Ref<BuildProject> readBack(const BuildProject& project, const String& text)
{
    registerDspReaderClasses();
    auto tokenizer = make<TokenizeDspDsw>();
    auto tokens = make<TokenArray>();
    tokenizer->setInput(std::vector<std::uint8_t>(text.view().begin(), text.view().end()));
    tokenizer->tokenize(*tokens);
    tokenizer->clearInput();
    auto reader = make<ParserDsp>(tokenizer->getDictionary(), tokens.get());
    reader->setName(project.getName());
    return reader->parseProject(project.getName(), project.getFileName());
}

// The line without blanks and line ends at both sides, empty for a blank line. The result is a
// view into the argument, whose characters must stay in place while it is used.
std::string_view trimmedLine(std::string_view line)
{
    const std::size_t first = line.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    return line.substr(first, line.find_last_not_of(" \t\r\n") - first + 1);
}

// Through a temporary file beside it that keeps the replaced file's permissions.
void replaceFile(const String& path, std::string_view text)
{
    writeFileAtomically(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

} // namespace

String writeProjectText(const BuildProject& project)
{
    return ProjectTextWriter(project).write();
}

// Gives the first note that tells of a project not read whole, or an empty text when it may be
// written. The note about a place outside the workspace folder does not count, since such a
// project is read all the same. Looking at the project's own children is enough, as the readers
// put their notes on the top node.
String whyNotWritable(const BuildProject& project)
{
    const ObjectGroup* own = project.getObjects();
    if (!own)
        return {};
    for (const Ref<Object>& child : own->items()) {
        const auto* comment = asKindOf<ObjectComment>(child.get());
        if (!comment || !isReaderNote(*comment))
            continue;
        const String note = commentText(*comment);
        if (note != "outside the workspace folder")
            return note;
    }
    return {};
}

// Empty when the text reads back as the same project, otherwise a message with the first line that
// differs.
String checkProjectText(const BuildProject& project, const String& text)
{
    const Ref<BuildProject> again = readBack(project, text);
    const std::vector<std::string> before = describe(project);
    const std::vector<std::string> after = again ? describe(*again) : std::vector<std::string>();
    // Stops at the first difference or at the end of the shorter list, so the two are equal only
    // if both iterators reach their ends. If one list merely has more lines, the other side is
    // reported as "(nothing)".
    const auto [mine, its] = std::mismatch(before.begin(), before.end(), after.begin(), after.end());
    if (mine == before.end() && its == after.end())
        return {};
    const auto trimmed = [](const std::string& line) {
        // Drops the indent for the message. Each described line has a word after its indent, so
        // the search finds a position.
        return String(std::string_view(line).substr(line.find_first_not_of(' ')));
    };
    return "\"" + (mine == before.end() ? String("(nothing)") : trimmed(*mine)) +
           "\" would be read back as \"" + (its == after.end() ? String("(nothing)") : trimmed(*its)) + "\"";
}

// Both checks come before the file is touched: when either throws, the file at path still has its
// old content.
void saveProjectText(const BuildProject& project, const String& path)
{
    if (const String why = whyNotWritable(project); !why.isEmpty())
        throw Exception("the project file was not read whole (" + why + ")");
    const String text = writeProjectText(project);
    if (const String difference = checkProjectText(project, text); !difference.isEmpty())
        throw Exception("it would not read back as the same project: " + difference);
    replaceFile(path, text.view());
}

// Adds the project's new dependencies to its section of the workspace file and leaves the other
// lines as they are. Without a workspace, or with one that has no file name, there is nothing to
// do and no error.
void saveWorkspaceDependencies(const BuildProject& project)
{
    const BuildWorkspace* workspace = project.getWorkspace();
    if (!workspace || workspace->getFileName().isEmpty())
        return;
    // Dependencies read from the workspace file have no file name; those added since have one.
    std::vector<String> added;
    for (const Ref<Object>& item : project.getDependencies()->items())
        if (const auto* dependency = static_cast<const BuildDependency*>(item.get());
            !dependency->getFileName().isEmpty())
            added.push_back(dependency->getProject());
    if (added.empty())
        return;
    const String path = workspace->getFileName();
    // The text comes from disk, not from the model, so that lines the model does not hold in their
    // written form are kept byte for byte.
    ProjectFileRead file = readProjectFile(path);
    if (!file.error.isEmpty())
        throw Exception("cannot read the workspace file " + path + ": " + file.error);
    std::vector<std::string> lines;
    // Splits the bytes into lines that keep their line ends, so that joining them gives the same
    // file again. The min covers a last line without a newline: for "a\r\nb" the lines are "a\r\n"
    // and "b".
    for (std::size_t at = 0; at < file.bytes.size();) {
        std::size_t end = at;
        while (end < file.bytes.size() && file.bytes[end] != '\n')
            ++end;
        end = std::min(end + 1, file.bytes.size());
        lines.emplace_back(file.bytes.begin() + static_cast<std::ptrdiff_t>(at),
                           file.bytes.begin() + static_cast<std::ptrdiff_t>(end));
        at = end;
    }
    // The closing quote and "=" belong to the search text, so a project "app" does not match the
    // section of "app2".
    const std::string head = "Project: \"" + project.getName().str() + "\"=";
    std::size_t section = 0;
    while (section < lines.size() && !trimmedLine(lines[section]).starts_with(head))
        ++section;
    // The number of lines stands for "not found" for both section and close. If the section is not
    // found, the loop below starts past the end and does not run.
    std::size_t close = lines.size();
    std::vector<std::string> listed;
    bool inBlock = false;
    for (std::size_t i = section + 1; i < lines.size(); ++i) {
        const std::string_view line = trimmedLine(lines[i]);
        // The next section ends the search; going on could put the new lines into another
        // project's block.
        if (line.starts_with("Project:") || line.starts_with("Global:") || line.starts_with("####"))
            break;
        // 17 is the length of "Project_Dep_Name " with its blank, so the name is what remains.
        if (line.starts_with("Project_Dep_Name "))
            listed.emplace_back(trimmedLine(line.substr(17)));
        if (line == "Package=<4>")
            inBlock = true;
        else if (inBlock && line == "}}}" && close == lines.size())
            close = i;
    }
    if (section >= lines.size() || close == lines.size())
        throw Exception("the workspace file " + path + " has no dependency block for " + project.getName());
    // New lines take the line end of the closing line, so a file with CR LF stays uniform there.
    const std::string end = lines[close].ends_with("\r\n") ? "\r\n" : "\n";
    std::vector<std::string> insert;
    for (const String& name : added)
        if (std::find(listed.begin(), listed.end(), name.str()) == listed.end()) {
            // Listing the name at once also keeps a dependency that occurs twice in added from
            // being written twice.
            listed.push_back(name.str());
            insert.push_back("    Begin Project Dependency" + end);
            insert.push_back("    Project_Dep_Name " + name.str() + end);
            insert.push_back("    End Project Dependency" + end);
        }
    // When the file already lists all of them, it is not rewritten.
    if (insert.empty())
        return;
    // Inserting before the closing line puts the new entries after the existing ones and still
    // inside the block.
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(close), insert.begin(), insert.end());
    std::string text;
    for (const std::string& line : lines)
        text += line;
    replaceFile(path, text);
}

// Tells by the last four characters, in either case: "App.DSP" passes, "app.dsw" does not. The
// length test must come first, because the subtraction would wrap around for a shorter path.
bool isProjectTextFile(const String& path)
{
    const std::string_view name = path.view();
    if (name.size() < 4)
        return false;
    std::string extension(name.substr(name.size() - 4));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".dsp";
}

} // namespace olv::build
