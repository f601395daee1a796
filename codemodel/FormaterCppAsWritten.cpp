// Declarations the C++ printer keeps as written. A function or class whose text holds
// preprocessor lines may have no one shape: its "#if" branches can open or close braces and
// parentheses each in their own way, or put words of its head between directives. The
// printer prints the file as usual, reads the print against the source, and where the two
// part inside such a declaration, prints that declaration's lines as they stand in the source
// and tries again.
#include "codemodel/Classes.h"
#include "codemodel/DataTypes.h"
#include "codemodel/FormatGuard.h"
#include "codemodel/FormaterCpp.h"
#include "codemodel/Methods.h"
#include "codemodel/PreprocessorStatements.h"

#include "platform/runtime/Streams.h"

#include <string>
#include <utility>
#include <vector>

namespace olv::codemodel {

namespace {

// Prints tried before the last one is given out whatever the guard finds in it.
constexpr int kMaxAsWrittenRounds = 32;

// Marks a conditional chain whose lines the declaration after it prints.
constexpr int kPrintedWithNext = -1;

// A declaration that can print as its lines: a function or a class (struct, union, template)
// read from text, whose lines are known.
const ObjectBlock* asDeclarationWithLines(const Object* object)
{
    const auto* block = asKindOf<ObjectBlock>(object);
    if (!block || block->getLineFirst() < 0 || block->getLineLast() < block->getLineFirst())
        return nullptr;
    return asKindOf<MethodC>(object) || asKindOf<ClassC>(object) ? block : nullptr;
}

// The objects one level down in which a declaration may stand: a block's objects, a class's
// members, a directive's branch.
std::vector<Object*> innerObjects(Object* object)
{
    std::vector<Object*> inner;
    if (const auto* block = asKindOf<ObjectBlock>(object); block && block->getObjects())
        for (const Ref<Object>& child : block->getObjects()->items())
            inner.push_back(child.get());
    if (const auto* c = asKindOf<ClassC>(object); c && c->getMembers())
        for (const Ref<Object>& member : c->getMembers()->items())
            inner.push_back(member.get());
    if (const auto* directive = asKindOf<BlockPre>(object); directive && directive->getDefBlock())
        inner.push_back(directive->getDefBlock());
    return inner;
}

// The 0-based lines an object read from text spans, when the parser kept them: blocks,
// typedefs and using declarations, enums; {-1, -1} for any other.
std::pair<int, int> linesOf(const Object* object)
{
    if (const auto* block = asKindOf<ObjectBlock>(object))
        return {block->getLineFirst(), block->getLineLast()};
    if (const auto* alias = asKindOf<TypedefStatementC>(object))
        return {alias->getLineFirst(), alias->getLineLast()};
    if (const auto* enumeration = asKindOf<EnumC>(object))
        return {enumeration->getLineFirst(), enumeration->getLineLast()};
    return {-1, -1};
}

bool isDirectiveLine(const std::string& line)
{
    const std::size_t first = line.find_first_not_of(" \t");
    return first != std::string::npos && line[first] == '#';
}

// Whether the line is a head's words that the declaration on the next line goes on with
// ("static void" above "name(int a)", where the parser's lines begin at the name): not blank,
// no directive or comment, not ending a statement, a block or a label.
bool continuesOnNextLine(const std::string& line)
{
    const std::size_t first = line.find_first_not_of(" \t");
    const std::size_t last = line.find_last_not_of(" \t");
    if (first == std::string::npos || line[first] == '#' || line[first] == '/' || line[first] == '*')
        return false;
    const char end = line[last];
    return end != ';' && end != '{' && end != '}' && end != ':' && end != '\\' && end != '/' &&
           line.find("//") == std::string::npos && line.find("/*") == std::string::npos;
}

} // namespace

std::vector<std::string> FormaterCpp::sourceLines(const TokenizeObject& source)
{
    std::vector<std::string> lines(1);
    const TokenDictionary* dictionary = source.getDictionary();
    if (!dictionary || !source.getTokens())
        return lines;
    for (const Token token : source.getTokens()->tokens()) {
        if (token.isNewline()) {
            lines.emplace_back();
            continue;
        }
        const String text = dictionary->toString(token);
        for (const char c : text.view())
            if (c != '\r')
                lines.back() += c;
    }
    return lines;
}

bool FormaterCpp::formatWithDeclarationsAsWritten(Object* object, OutputStream* out,
                                                  const TokenizeObject& source)
{
    m_sourceLines = sourceLines(source);
    m_declarationsAsWritten.clear();
    for (int round = 0;; ++round) {
        const auto print = newByteArrayStream();
        if (!printOnce(object, print.get()))
            return false;
        const std::vector<std::uint8_t>& bytes = print->bytes();
        const std::optional<FormatDifference> difference = FormatGuard::check(object, bytes, nullptr);
        if (!difference || round + 1 >= kMaxAsWrittenRounds || !keepAsWritten(object, difference->line - 1)) {
            if (!bytes.empty())
                out->write(reinterpret_cast<const char*>(bytes.data()), 0, static_cast<int>(bytes.size()));
            m_declarationsAsWritten.clear();
            m_sourceLines.clear();
            return true;
        }
    }
}

bool FormaterCpp::keepAsWritten(Object* root, int line)
{
    // The innermost function or class whose lines hold the line where print and source part;
    // or, where the line is in a chain of conditional lines, the declaration right after the
    // chain, whose head the chain's branches begin ("#ifdef A\nint\n#else\nBool\n#endif\nf()").
    const ObjectBlock* found = nullptr;
    std::vector<Object*> siblings;
    std::size_t index = 0;
    int foundDepth = -1;
    // The innermost conditional chain holding the line, for when no such declaration does.
    std::vector<Object*> chainSiblings;
    std::size_t chainIndex = 0;
    int chainDepth = -1;
    std::vector<std::pair<Object*, int>> open{{root, 0}};
    for (std::size_t steps = 0; !open.empty() && steps < 1000000; ++steps) {
        const auto [container, depth] = open.back();
        open.pop_back();
        const std::vector<Object*> inner = innerObjects(container);
        for (std::size_t i = 0; i < inner.size(); ++i) {
            const auto* block = asKindOf<ObjectBlock>(inner[i]);
            const bool lined = block && block->getLineFirst() >= 0;
            if (!lined || line < block->getLineFirst() || line > block->getLineLast()) {
                // A directive's branch and a block without lines may still hold the line.
                if (asKindOf<BlockPre>(inner[i]) || (block && !lined))
                    open.push_back({inner[i], depth + 1});
                continue;
            }
            if (asKindOf<BlockIfPre>(block) && depth > chainDepth) {
                chainSiblings = inner;
                chainIndex = i;
                chainDepth = depth;
            }
            const ObjectBlock* declaration = asDeclarationWithLines(block);
            const ObjectBlock* after = i + 1 < inner.size() ? asDeclarationWithLines(inner[i + 1]) : nullptr;
            if (!declaration && asKindOf<BlockIfPre>(block) && after &&
                after->getLineFirst() > block->getLineLast() &&
                after->getLineFirst() <= block->getLineLast() + 3 && depth > foundDepth) {
                found = after;
                siblings = inner;
                index = i + 1;
                foundDepth = depth;
            }
            if (declaration && depth + 1 > foundDepth) {
                found = declaration;
                siblings = inner;
                index = i;
                foundDepth = depth + 1;
            }
            if (!asKindOf<MethodC>(block)) // a function's body holds no declaration printed on its own
                open.push_back({inner[i], depth + 1});
        }
    }
    if (!found || m_declarationsAsWritten.count(found))
        return chainDepth >= 0 && keepRunAsWritten(chainSiblings, chainIndex);
    const auto last = static_cast<std::size_t>(found->getLineLast());
    if (last >= m_sourceLines.size())
        return false;
    // Lines above holding the rest of its head: words, and conditional chains right above it,
    // which then print as their lines too.
    int top = found->getLineFirst();
    std::vector<const Object*> chains;
    for (std::size_t before = index, steps = 0; top > 0 && steps < 8; ++steps) {
        const auto* chain = before > 0 ? asKindOf<BlockIfPre>(siblings[before - 1]) : nullptr;
        if (chain && chain->getLineFirst() >= 0 && chain->getLineLast() == top - 1) {
            chains.push_back(chain);
            top = chain->getLineFirst();
            --before;
        } else if (continuesOnNextLine(m_sourceLines[static_cast<std::size_t>(top - 1)])) {
            --top;
        } else {
            break;
        }
    }
    // Only a declaration with preprocessor lines among its own.
    bool directives = false;
    for (auto at = static_cast<std::size_t>(top); at <= last && !directives; ++at)
        directives = isDirectiveLine(m_sourceLines[at]);
    if (!directives)
        return false;
    m_declarationsAsWritten[found] = {top, found->getLineLast()};
    for (const Object* chain : chains)
        m_declarationsAsWritten[chain] = {kPrintedWithNext, kPrintedWithNext};
    return true;
}

bool FormaterCpp::keepRunAsWritten(const std::vector<Object*>& siblings, std::size_t chain)
{
    // A conditional chain and the declarations that share its lines or run on into it: "using
    // A =" above branches that each end the declaration, a typedef whose type the branches
    // choose. Printed as one run of source lines in place of those objects.
    auto [top, bottom] = linesOf(siblings[chain]);
    if (top < 0 || m_declarationsAsWritten.count(siblings[chain]))
        return false;
    std::size_t first = chain;
    std::size_t last = chain;
    const auto isComment = [](const Object* object) {
        return asKindOf<ObjectComment>(object) != nullptr;
    };
    for (std::size_t before = chain; before > 0;) {
        --before;
        if (isComment(siblings[before]))
            continue;
        const auto [from, to] = linesOf(siblings[before]);
        const bool joins =
            from >= 0 && to <= top &&
            (to == top || (to + 1 == top && static_cast<std::size_t>(to) < m_sourceLines.size() &&
                           continuesOnNextLine(m_sourceLines[static_cast<std::size_t>(to)])));
        if (!joins || m_declarationsAsWritten.count(siblings[before]))
            break;
        top = from;
        first = before;
    }
    for (std::size_t after = chain + 1; after < siblings.size(); ++after) {
        if (isComment(siblings[after]))
            continue;
        const auto [from, to] = linesOf(siblings[after]);
        if (from < 0 || from > bottom || m_declarationsAsWritten.count(siblings[after]))
            break;
        bottom = std::max(bottom, to);
        last = after;
    }
    if (first == last || bottom < top || static_cast<std::size_t>(bottom) >= m_sourceLines.size())
        return false; // the chain alone prints its own lines as they read already
    // The lines must hold nothing of the objects beside the run.
    for (std::size_t i = first; i > 0;) {
        const auto [from, to] = linesOf(siblings[--i]);
        if (from >= 0) {
            if (to >= top)
                return false;
            break;
        }
    }
    for (std::size_t i = last + 1; i < siblings.size(); ++i)
        if (const auto [from, to] = linesOf(siblings[i]); from >= 0) {
            if (from <= bottom)
                return false;
            break;
        }
    // Comments between them are in those lines too, and so are those read with the first
    // object ahead of it ("using A = // see below") whose text the lines hold.
    while (first > 0 && isComment(siblings[first - 1])) {
        const auto* comment = static_cast<const ObjectComment*>(siblings[first - 1]);
        const std::string text = comment->getDictionary()
                                     ? comment->getDictionary()->toString(comment->getComment(0)).str()
                                     : std::string();
        bool inside = false;
        for (int line = top; line <= bottom && !inside && !text.empty(); ++line)
            inside = m_sourceLines[static_cast<std::size_t>(line)].find(text) != std::string::npos;
        if (!inside)
            break;
        m_declarationsAsWritten[siblings[first - 1]] = {kPrintedWithNext, kPrintedWithNext};
        --first;
    }
    m_declarationsAsWritten[siblings[first]] = {top, bottom};
    for (std::size_t i = first + 1; i <= last; ++i)
        m_declarationsAsWritten[siblings[i]] = {kPrintedWithNext, kPrintedWithNext};
    return true;
}

bool FormaterCpp::formatAsWritten(const Object* object)
{
    const auto marked = m_declarationsAsWritten.find(object);
    if (marked == m_declarationsAsWritten.end())
        return false;
    const auto [top, bottom] = marked->second;
    if (top == kPrintedWithNext)
        return true;
    if (!m_writer.getLine().empty())
        m_writer.newLine();
    // Each line as it stands, from column 0: a row inside a string continued over lines or a
    // raw string keeps its blanks.
    const int level = m_writer.setIndent(0);
    for (int line = top; line <= bottom; ++line)
        m_writer.writeLine(String(m_sourceLines[static_cast<std::size_t>(line)]));
    m_writer.setIndent(level);
    return true;
}

} // namespace olv::codemodel
