// The declarations of a parsed file as named, lined entries (functions, prototypes, classes,
// structs, unions, enums, namespaces, typedefs, fields), and universal-ctags's JSON tags of the
// same files, so that peer tests can say which of a peer's declarations we find with the same
// name on the same line.
#pragma once

#include "GroupedTokens.h"

#include "codemodel/Calls.h"
#include "codemodel/Classes.h"
#include "codemodel/DataTypes.h"
#include "codemodel/Methods.h"
#include "codemodel/PreprocessorStatements.h"

#include "platform/runtime/ObjectFields.h"
#include "testing/Peer.h"
#include "testing/TextLines.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace olv::cparser::testing {

// One declaration we found: its simple name and, when the model keeps them, its 1-based first
// and last lines (`first` is 0 when it keeps none).
struct DeclaredName {
    std::string kind;
    std::string name;
    int first = 0;
    int last = 0;
};

// A name without its template arguments and its owners: "A::B<T>" gives "B", "S<std::x<T>>"
// gives "S" (only "::" outside the arguments separates owners).
inline std::string simpleDeclName(std::string name)
{
    std::size_t lastScope = std::string::npos;
    std::size_t firstAngle = std::string::npos;
    int depth = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const auto wordChar = [](char ch) {
            return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_';
        };
        if (depth == 0 && name.compare(i, 8, "operator") == 0 && (i == 0 || !wordChar(name[i - 1])) &&
            (i + 8 == name.size() || !wordChar(name[i + 8])))
            break; // "A::operator<<": no template arguments follow
        if (c == '<' || c == '(') {
            if (c == '<' && depth == 0 && firstAngle == std::string::npos)
                firstAngle = i;
            ++depth;
        } else if ((c == '>' || c == ')') && depth > 0) {
            --depth;
        } else if (depth == 0 && c == ':' && i + 1 < name.size() && name[i + 1] == ':') {
            lastScope = i;
            firstAngle = std::string::npos;
            ++i;
        }
    }
    if (lastScope != std::string::npos) {
        name = name.substr(lastScope + 2);
        if (firstAngle != std::string::npos)
            firstAngle -= lastScope + 2;
    }
    if (name.starts_with("operator") &&
        (name.size() == 8 || !std::isalnum(static_cast<unsigned char>(name[8])) || name[8] == ' ')) {
        // "operator ==", "operator==": one spelling.
        std::erase(name, ' ');
        return name;
    }
    if (firstAngle != std::string::npos)
        name.resize(firstAngle);
    if (const auto dot = name.rfind('.'); dot != std::string::npos)
        name = name.substr(dot + 1);
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    name.erase(0, name.find_first_not_of(' '));
    return name;
}

inline void collectDeclaredNames(const Object* object, std::vector<DeclaredName>& out,
                                 std::set<const Object*>& seen);

inline void collectDeclaredChildren(const codemodel::ObjectBlock* block, std::vector<DeclaredName>& out,
                                    std::set<const Object*>& seen)
{
    for (int i = 0; block && i < block->getChildCount(); ++i)
        collectDeclaredNames(block->getChild(i), out, seen);
}

inline void collectDeclaredNames(const Object* object, std::vector<DeclaredName>& out,
                                 std::set<const Object*>& seen)
{
    using namespace codemodel;
    if (!object || !seen.insert(object).second)
        return;
    if (const auto* method = asKindOf<MethodC>(object)) {
        std::string name = method->getName().str();
        if (method->isDestructor() && !name.starts_with("~"))
            name = "~" + name;
        // A function defined inside another one's body is a misread brace, not a declaration
        // found (C and C++ have none; a local class's methods stand in their class).
        const ObjectTokenized* outer = method->getParent();
        while (outer && !asKindOf<MethodC>(outer) && !asKindOf<ClassC>(outer) && !asKindOf<NamespaceC>(outer))
            outer = outer->getParent();
        const bool nested = asKindOf<MethodC>(outer) && !method->isDeclarationOnly();
        out.push_back({nested                        ? "nested function"
                       : method->isDeclarationOnly() ? "prototype"
                                                     : "function",
                       simpleDeclName(name), method->getLineFirst() + 1, method->getLineLast() + 1});
        collectDeclaredChildren(method, out, seen); // local types
        return;
    }
    if (const auto* c = asKindOf<ClassC>(object)) {
        // A forward declaration ("class QString;") is no tag of ctags's: kept under a kind of its own.
        const std::string kind = c->getKindKeyword().str() + (c->isDeclarationOnly() ? " declaration" : "");
        // The names of "typedef struct { … }\nName;" may stand on the line after the "}".
        out.push_back(
            {kind, simpleDeclName(c->getName().str()), c->getLineFirst() + 1, c->getLineLast() + 2});
        if (const auto* structure = asKindOf<StructC>(object); structure && !structure->getTag().isEmpty())
            out.push_back({kind, c->getDictionary()->toString(structure->getTag()).str(),
                           c->getLineFirst() + 1, c->getLineLast() + 1});
        if (const ObjectFields* fields = c->getFieldList())
            for (int f = 0; f < fields->getFieldCount(); ++f)
                out.push_back({"field", fields->getFieldName(f).str(), 0, 0});
        collectDeclaredChildren(c, out, seen);
        return;
    }
    if (const auto* values = asKindOf<EnumC>(object)) {
        // As a struct's, the names of "typedef enum { … }\nName;" may follow the "}".
        const int first = values->getLineFirst() + 1;
        const int last = first > 0 ? values->getLineLast() + 2 : 0;
        out.push_back({"enum", simpleDeclName(values->getName().str()), first, last});
        if (!values->getTag().isEmpty())
            out.push_back({"enum", values->getDictionary()->toString(values->getTag()).str(), first, last});
        return;
    }
    if (const auto* alias = asKindOf<TypedefStatementC>(object)) {
        if (alias->getDictionary() && !alias->getNameToken().isEmpty())
            out.push_back({"typedef", alias->getDictionary()->toString(alias->getNameToken()).str(),
                           alias->getLineFirst() + 1,
                           alias->getLineFirst() >= 0 ? alias->getLineLast() + 1 : 0});
        return;
    }
    if (const auto* variable = asKindOf<VariableStatementC>(object)) {
        // "using std::x;" reads as a variable of type "using".
        const std::string text = variable->toString().str();
        if (text.starts_with("using "))
            out.push_back({"typedef", text.substr(6, text.find_first_of(" =", 6) - 6), 0, 0});
        else if (const VariableC* declared = variable->getVariable())
            out.push_back({"variable", declared->getName().str(), 0, 0});
        return;
    }
    if (const auto* space = asKindOf<NamespaceC>(object); !space && asKindOf<BlockC>(object)) {
        // A C# property, "public int X { get; set; }": a block named by its words.
        const auto* block = static_cast<const BlockC*>(object);
        std::string words = block->getName().str();
        while (!words.empty() && words.back() == ' ')
            words.pop_back();
        out.push_back({"property", words.substr(words.find_last_of(' ') + 1), block->getLineFirst() + 1,
                       block->getLineLast() + 1});
        collectDeclaredChildren(block, out, seen);
        return;
    }
    if (const auto* space = asKindOf<NamespaceC>(object)) {
        // "namespace a::b::c {" declares each of the three.
        std::string name = space->getName().str();
        for (std::size_t scope = name.find("::"); scope != std::string::npos; scope = name.find("::")) {
            out.push_back({"namespace", simpleDeclName(name.substr(0, scope)), space->getLineFirst() + 1,
                           space->getLineLast() + 1});
            name.erase(0, scope + 2);
        }
        out.push_back(
            {"namespace", simpleDeclName(name), space->getLineFirst() + 1, space->getLineLast() + 1});
        collectDeclaredChildren(space, out, seen);
        return;
    }
    if (const auto* macro = asKindOf<MacroC>(object)) {
        // A call of a macro where declarations stand: no line in the model.
        if (const TokenDictionary* d = macro->getDictionary(); d && !macro->getNameToken().isEmpty())
            out.push_back({"macro call", d->toString(macro->getNameToken()).str(), 0, 0});
        return;
    }
    if (asKindOf<DefinePre>(object))
        return;
    if (const auto* chain = asKindOf<BlockIfPre>(object)) {
        for (int i = 0; i < chain->getChildCount(); ++i) {
            if (const auto* branch = asKindOf<ConditionalPre>(chain->getChild(i)))
                collectDeclaredChildren(branch->getDefBlock(), out, seen);
            else
                collectDeclaredNames(chain->getChild(i), out, seen);
        }
        return;
    }
    if (const auto* block = asKindOf<codemodel::ObjectBlock>(object))
        collectDeclaredChildren(block, out, seen);
}

inline std::vector<DeclaredName> declaredNames(const codemodel::ObjectFileBlock& file)
{
    std::vector<DeclaredName> out;
    std::set<const Object*> seen;
    collectDeclaredChildren(&file, out, seen);
    return out;
}

// Whether one of ours has the name and, where we keep lines, spans the line.
inline bool declaresAt(const std::vector<DeclaredName>& ours, const std::string& name, int line)
{
    for (const DeclaredName& d : ours)
        if (d.kind != "macro call" && d.kind != "nested function" && d.kind != "variable" && d.name == name &&
            (d.first == 0 || (d.first <= line && line <= d.last)))
            return true;
    return false;
}

// Whether one of ours of the kind has the name.
inline bool declaresAs(const std::vector<DeclaredName>& ours, const std::string& kind,
                       const std::string& name)
{
    for (const DeclaredName& d : ours)
        if (d.kind == kind && d.name == name)
            return true;
    return false;
}

// One ctags tag of the JSON output.
struct CtagsTag {
    std::string path;
    std::string name;
    std::string kind;
    int line = 0;
};

inline std::string ctagsJsonString(const std::string& line, const std::string& key)
{
    const std::size_t at = line.find("\"" + key + "\": \"");
    if (at == std::string::npos)
        return {};
    std::string value;
    for (std::size_t i = at + key.size() + 5; i < line.size() && line[i] != '"'; ++i)
        value += line[i] == '\\' && i + 1 < line.size() ? line[++i] : line[i];
    return value;
}

inline int ctagsJsonNumber(const std::string& line, const std::string& key)
{
    const std::size_t at = line.find("\"" + key + "\": ");
    return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + key.size() + 4);
}

// ctags's tags of the files (`options` choose language and kinds), read from its JSON lines;
// anonymous types ("__anon…") are left out. Many files per call.
inline std::vector<CtagsTag> ctagsTags(const std::vector<std::string>& options,
                                       const std::vector<std::string>& paths, const std::string& cwd = {})
{
    std::vector<CtagsTag> tags;
    constexpr std::size_t kPerCall = 400;
    for (std::size_t start = 0; start < paths.size(); start += kPerCall) {
        std::vector<std::string> argv = {"ctags", "--output-format=json", "--fields=+neK", "-f", "-"};
        argv.insert(argv.end(), options.begin(), options.end());
        for (std::size_t i = start; i < paths.size() && i < start + kPerCall; ++i)
            argv.push_back(paths[i]);
        const olv::testing::PeerResult result = olv::testing::runPeer(argv, cwd);
        for (const std::string& line : olv::testing::textLines(result.out)) {
            CtagsTag tag{ctagsJsonString(line, "path"), ctagsJsonString(line, "name"),
                         ctagsJsonString(line, "kind"), ctagsJsonNumber(line, "line")};
            if (!tag.name.empty() && !tag.name.starts_with("__anon"))
                tags.push_back(std::move(tag));
        }
    }
    return tags;
}

} // namespace olv::cparser::testing
