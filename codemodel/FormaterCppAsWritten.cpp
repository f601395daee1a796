// Declarations the C++ printer keeps as written. A function or class whose text holds
// preprocessor lines may have no one shape: its "#if" branches can open or close braces and
// parentheses each in their own way, or put words of its head between directives. The
// printer prints the file as usual, reads the print against the source, and where the two
// part inside such a declaration, prints that declaration's lines as they stand in the source
// and tries again.
#include "codemodel/Classes.h"
#include "codemodel/FormatGuard.h"
#include "codemodel/FormaterCpp.h"
#include "codemodel/Methods.h"
#include "codemodel/PreprocessorStatements.h"

#include "platform/runtime/Streams.h"

#include <string>
#include <vector>

namespace olv::codemodel {

namespace {

// Prints tried before the last one is given out whatever the guard finds in it.
constexpr int kMaxAsWrittenRounds = 32;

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

bool isDirectiveLine(const std::string& line)
{
    const std::size_t first = line.find_first_not_of(" \t");
    return first != std::string::npos && line[first] == '#';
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
    // The innermost function or class whose lines hold the line where print and source part.
    const ObjectBlock* found = nullptr;
    std::vector<Object*> open{root};
    for (std::size_t steps = 0; !open.empty() && steps < 1000000; ++steps) {
        Object* object = open.back();
        open.pop_back();
        const ObjectBlock* declaration = asDeclarationWithLines(object);
        if (declaration && object != root) {
            if (line < declaration->getLineFirst() || line > declaration->getLineLast())
                continue;
            found = declaration;
            if (asKindOf<MethodC>(object))
                continue; // a function's body holds no declaration printed on its own
        }
        for (Object* inner : innerObjects(object))
            open.push_back(inner);
    }
    if (!found || m_declarationsAsWritten.count(found))
        return false;
    // Only a declaration with preprocessor lines among its own.
    const auto first = static_cast<std::size_t>(found->getLineFirst());
    const auto last = static_cast<std::size_t>(found->getLineLast());
    if (last >= m_sourceLines.size())
        return false;
    bool directives = false;
    for (std::size_t at = first; at <= last && !directives; ++at)
        directives = isDirectiveLine(m_sourceLines[at]);
    if (!directives)
        return false;
    m_declarationsAsWritten.insert(found);
    return true;
}

bool FormaterCpp::formatAsWritten(const Object* object)
{
    if (m_declarationsAsWritten.empty() || !m_declarationsAsWritten.count(object))
        return false;
    const auto* block = asKindOf<ObjectBlock>(object);
    if (!m_writer.getLine().empty())
        m_writer.newLine();
    // Each line as it stands, from column 0: a row inside a string continued over lines or a
    // raw string keeps its blanks.
    const int level = m_writer.setIndent(0);
    for (int line = block->getLineFirst(); line <= block->getLineLast(); ++line)
        m_writer.writeLine(String(m_sourceLines[static_cast<std::size_t>(line)]));
    m_writer.setIndent(level);
    return true;
}

} // namespace olv::codemodel
