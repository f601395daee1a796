// The code tree over real C++ headers (libstdc++'s and Qt 6's) read by the C-family parser,
// beside universal-ctags with access, kind, signature, scope and line (--fields=+aKSZn). Each
// member ctags tags inside a class body is looked up under the class node the tree shows for
// its scope (the class of that name whose lines hold the tag's line): a row with its name, a
// method's or field's icon as its kind asks, the access overlay of ctags's access, the
// parameter list of its signature in the caption, and a method whose lines hold ctags's line.
// What differs is counted by check and by construct and printed; the shares are held above a
// floor.
#include "codemodel/ui/CodeModelUI.h"

#include "codemodel/Classes.h"
#include "codemodel/Methods.h"
#include "codemodel/PreprocessorStatements.h"
#include "codemodel/ui/tests/CodeTreeActions.h"

#include "cparser/CParserClasses.h"
#include "cparser/tests/DeclarationTags.h"
#include "cparser/tests/GlibcSources.h"

#include "app/actions/ui/ObjectActions.h"

#include "platform/runtime/ObjectProps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>

namespace olv::codemodel {
namespace {

namespace fs = std::filesystem;
using cparser::testing::ctagsJsonNumber;
using cparser::testing::ctagsJsonString;

// One member ctags tags inside a class body.
struct MemberTag {
    std::string path;
    std::string name;
    std::string kind; // function, prototype or member
    std::string access;
    std::string signature;
    std::string scope;
    std::string typeref; // a method's return type as ctags reads it ("typename:bool")
    int line = 0;
};

std::vector<MemberTag> ctagsMembers(const std::vector<std::string>& paths)
{
    std::vector<MemberTag> out;
    constexpr std::size_t kPerCall = 200;
    for (std::size_t start = 0; start < paths.size(); start += kPerCall) {
        std::vector<std::string> argv = {"ctags",
                                         "--output-format=json",
                                         "--fields=+aKSZnt",
                                         "--kinds-C++=+p",
                                         "--language-force=C++",
                                         "-f",
                                         "-"};
        for (std::size_t i = start; i < paths.size() && i < start + kPerCall; ++i)
            argv.push_back(paths[i]);
        for (const std::string& line : olv::testing::textLines(olv::testing::runPeer(argv).out)) {
            MemberTag tag{ctagsJsonString(line, "path"),      ctagsJsonString(line, "name"),
                          ctagsJsonString(line, "kind"),      ctagsJsonString(line, "access"),
                          ctagsJsonString(line, "signature"), ctagsJsonString(line, "scope"),
                          ctagsJsonString(line, "typeref"),   ctagsJsonNumber(line, "line")};
            const std::string scopeKind = ctagsJsonString(line, "scopeKind");
            if (tag.access.empty() || tag.scope.find("__anon") != std::string::npos ||
                (scopeKind != "class" && scopeKind != "struct" && scopeKind != "union"))
                continue;
            if (tag.kind == "function" || tag.kind == "prototype" || tag.kind == "member")
                out.push_back(std::move(tag));
        }
    }
    return out;
}

// The classes of a parsed file, walked through namespaces, branches and other classes.
void collectClasses(Object* object, std::vector<ClassC*>& out)
{
    if (!object)
        return;
    if (auto* c = asKindOf<ClassC>(object))
        out.push_back(c);
    if (asKindOf<MethodC>(object))
        return;
    if (auto* chain = asKindOf<BlockIfPre>(object)) {
        for (int i = 0; i < chain->getChildCount(); ++i)
            if (auto* branch = asKindOf<ConditionalPre>(chain->getChild(i)))
                collectClasses(branch->getDefBlock(), out);
        return;
    }
    if (auto* block = asKindOf<ObjectBlock>(object))
        for (int i = 0; i < block->getChildCount(); ++i)
            collectClasses(block->getChild(i), out);
}

// Without blanks, and without what follows the parameter list ("() const" → "()").
std::string normalSignature(std::string text)
{
    if (const auto close = text.rfind(')'); close != std::string::npos)
        text.resize(close + 1);
    std::erase(text, ' ');
    return text;
}

// ctags's parameter list without default values, which the model does not keep.
std::string withoutDefaults(const std::string& signature)
{
    std::string out;
    int depth = 0;
    bool skipping = false;
    for (const char ch : signature) {
        if (ch == '(' || ch == '<' || ch == '[' || ch == '{')
            ++depth;
        if ((ch == ')' || ch == '>' || ch == ']' || ch == '}') && --depth == 0)
            skipping = false;
        if (depth == 1 && ch == ',')
            skipping = false;
        if (depth == 1 && ch == '=' && !skipping) {
            skipping = true;
            continue;
        }
        if (!skipping)
            out += ch;
    }
    return out;
}

// The construct a parameter list we show otherwise than ctags holds.
std::string signatureConstruct(const std::string& signature)
{
    if (signature.find("...") != std::string::npos)
        return "variadic \"...\" or a parameter pack";
    if (signature.find("(*") != std::string::npos || signature.find("(&") != std::string::npos)
        return "function pointer or array reference parameter";
    if (signature.find('[') != std::string::npos)
        return "array parameter";
    if (signature.find('<') != std::string::npos)
        return "template arguments in a parameter type";
    if (signature.find("::") != std::string::npos)
        return "qualified type name";
    return "other";
}

// One row the tree shows under a class, with the parts of its caption.
struct Row : testing::TreeRow {
    std::string name() const
    {
        // "operator ()(int)": the call operator's name holds parentheses of its own.
        std::string compact = caption;
        std::erase(compact, ' ');
        if (compact.starts_with("operator()("))
            return "operator()";
        std::string out = caption.substr(0, caption.find('('));
        if (out.starts_with("operator"))
            std::erase(out, ' ');
        return out;
    }
    std::string parameters() const
    {
        const auto open = caption.find('(');
        return open == std::string::npos ? std::string() : normalSignature(caption.substr(open));
    }
};

// Tallies each check's agreements, and its differences by construct.
struct Tally {
    std::map<std::string, std::pair<int, int>> checks; // check -> (agree, compared)
    std::map<std::string, int> differences;            // "check: construct" -> count
    std::map<std::string, std::string> example;

    void count(const std::string& check, bool agree, const std::string& construct = {},
               const std::string& where = {})
    {
        auto& [hits, all] = checks[check];
        ++all;
        hits += agree ? 1 : 0;
        if (!agree) {
            const std::string key = check + ": " + construct;
            if (++differences[key] == 1)
                example[key] = where;
        }
    }
    double share(const std::string& check) const
    {
        const auto it = checks.find(check);
        return it == checks.end() || it->second.second == 0 ? 0.0
                                                            : 100.0 * it->second.first / it->second.second;
    }
    void print() const
    {
        for (const auto& [check, counts] : checks)
            std::printf("  %-10s %d of %d (%.2f%%)\n", check.c_str(), counts.first, counts.second,
                        share(check));
        std::vector<std::pair<int, std::string>> ranked;
        for (const auto& [what, n] : differences)
            ranked.emplace_back(n, what);
        std::sort(ranked.rbegin(), ranked.rend());
        for (const auto& [n, what] : ranked)
            std::printf("  %5d  %s  (%s)\n", n, what.c_str(), example.at(what).c_str());
    }
};

class CodeBrowserHeadersPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        actions = testing::codeTreeActions();
        cparser::registerParserClasses();
    }

    // The methods the class node lists, then the fields its fields node lists.
    std::vector<Row> members(ClassC* c, Object* parent)
    {
        std::vector<Row> out;
        for (const testing::TreeRow& row : testing::shownRows(*actions, c, parent)) {
            if (auto* fields = asKindOf<ObjectFields>(row.object.get())) {
                for (const testing::TreeRow& listed : testing::shownRows(*actions, fields, c))
                    out.push_back({listed});
            } else if (asKindOf<MethodC>(row.object.get())) {
                out.push_back({row});
            }
        }
        return out;
    }

    void compare(const MemberTag& tag, const std::vector<ClassC*>& classes, Tally& tally);

    Ref<app::ObjectActions> actions;
};

// Whether the line lies in an #if chain directly inside the class body: what such a branch
// declares stays in the branch, with no access label.
bool inBranch(const ClassC& c, int line)
{
    for (int i = 0; i < c.getChildCount(); ++i)
        if (const auto* chain = asKindOf<BlockIfPre>(c.getChild(i));
            chain && chain->getLineFirst() < line && line <= chain->getLineLast() + 1)
            return true;
    return false;
}

// The construct a missing member stands in, told from its name and ctags's kind.
std::string missConstruct(const MemberTag& tag)
{
    if (tag.name.starts_with("operator"))
        return "operator";
    if (tag.name.starts_with("~"))
        return "destructor";
    if (tag.name == cparser::testing::simpleDeclName(tag.scope))
        return "constructor";
    if (tag.name.starts_with("Q_") || tag.name.starts_with("_GLIBCXX"))
        return "macro in a class body";
    return tag.kind;
}

void CodeBrowserHeadersPeer::compare(const MemberTag& tag, const std::vector<ClassC*>& classes, Tally& tally)
{
    const std::string where = tag.path + ":" + std::to_string(tag.line) + " " + tag.scope + "::" + tag.name;
    const std::string owner = cparser::testing::simpleDeclName(tag.scope);
    ClassC* scope = nullptr;
    for (ClassC* c : classes)
        if (cparser::testing::simpleDeclName(c->getName().str()) == owner && c->getLineFirst() < tag.line &&
            tag.line <= c->getLineLast() + 1 && (!scope || c->getLineFirst() >= scope->getLineFirst()))
            scope = c;
    tally.count("scope", scope != nullptr, "no class node of that name on the line", where);
    if (!scope)
        return;
    const bool method = tag.kind != "member";
    std::string name = tag.name;
    if (name.starts_with("operator"))
        std::erase(name, ' ');
    std::vector<Row> named;
    for (const Row& row : members(scope, scope->getParent()))
        if (row.name() == name)
            named.push_back(row);
    // The row standing for the tag: a method on the tag's line, else the overload with its
    // parameters; a field by its name.
    const std::string parameters = normalSignature(withoutDefaults(tag.signature));
    const auto onLine = [&](const Row& r) {
        const auto* m = asKindOf<MethodC>(r.object.get());
        return m && m->getLineFirst() < tag.line && tag.line <= m->getLineLast() + 1;
    };
    const Row* row = nullptr;
    for (const Row& r : named)
        if (!method || onLine(r)) {
            row = &r;
            break;
        }
    for (std::size_t i = 0; !row && method && i < named.size(); ++i)
        if (named[i].parameters() == parameters)
            row = &named[i];
    tally.count("name", row != nullptr,
                inBranch(*scope, tag.line) ? "inside an #if branch of the class body"
                : named.empty()            ? missConstruct(tag)
                                           : "another overload only",
                where);
    if (!row)
        return;
    const int base = row->icon & 0xffff;
    const bool shownAsMethod = base == 21 || base == 23;
    tally.count("kind", shownAsMethod == method,
                method ? "method shown as a field" : "field shown as a method", where);
    const int overlay = row->icon >> 16;
    const std::string access = overlay == 0    ? "public"
                               : overlay == 31 ? "protected"
                               : overlay == 37 ? "private"
                                               : "none";
    tally.count("access", access == tag.access, tag.access + " shown as " + access, where);
    if (!method)
        return;
    const auto withoutConst = [](std::string text) {
        for (std::size_t at; (at = text.find("const")) != std::string::npos;)
            text.erase(at, 5);
        return text;
    };
    const std::string construct = withoutConst(row->parameters()) == withoutConst(parameters)
                                      ? "a parameter's const is not in the caption"
                                      : signatureConstruct(tag.signature);
    tally.count("signature", row->parameters() == parameters, construct,
                where + " " + tag.signature + " vs " + row->caption);
    tally.count("line", onLine(*row), tag.kind, where);
    // The "Return Type" row beside ctags's typeref, blanks aside; the model keeps no "const" of
    // a written type, so neither side's counts.
    if (!tag.typeref.starts_with("typename:"))
        return;
    std::string returned;
    for (const testing::TreeRow& child : testing::shownRows(*actions, row->object.get(), scope))
        if (const auto* property = asKindOf<ObjectPropString>(child.object.get());
            property && property->getName() == "Return Type")
            returned = property->getValue().str();
    const auto normal = [&](std::string text) {
        text = withoutConst(text);
        std::erase(text, ' ');
        return text;
    };
    // ctags keeps the macros before a type as its words ("_GLIBCXX14_CONSTEXPR void").
    std::string typeref = tag.typeref.substr(9);
    for (std::size_t blank;
         (blank = typeref.find(' ')) != std::string::npos &&
         std::all_of(typeref.begin(), typeref.begin() + static_cast<std::ptrdiff_t>(blank), [](char c) {
             return std::isupper(static_cast<unsigned char>(c)) ||
                    std::isdigit(static_cast<unsigned char>(c)) || c == '_';
         });)
        typeref.erase(0, blank + 1);
    const std::string expected = normal(typeref);
    const std::string shown = normal(returned);
    tally.count("return", shown == expected,
                returned.empty()                            ? "no Return Type row"
                : expected.find('<') != std::string::npos   ? "template arguments in the type"
                : expected.find("::") != std::string::npos  ? "qualified type name"
                : shown.find(expected) != std::string::npos ? "more words than the type"
                : expected.find(shown) != std::string::npos ? "fewer words than the type"
                                                            : "other",
                where + " " + tag.typeref + " vs " + returned);
}

TEST_F(CodeBrowserHeadersPeer, ClassMembersShowWhatCtagsTags)
{
    // libstdc++'s headers without extension and its bits, every third of QtCore, QtGui and
    // QtWidgets.
    std::vector<std::string> paths;
    for (const auto& e : fs::recursive_directory_iterator("/usr/include/c++/12/bits"))
        if (e.path().extension() == ".h")
            paths.push_back(e.path().string());
    std::size_t index = 0;
    for (const char* module : {"QtCore", "QtGui", "QtWidgets"})
        for (const auto& e : fs::directory_iterator(fs::path("/usr/include/x86_64-linux-gnu/qt6") / module))
            if (e.path().extension() == ".h" && index++ % 3 == 0)
                paths.push_back(e.path().string());
    std::sort(paths.begin(), paths.end());
    ASSERT_GE(paths.size(), 250u);

    std::map<std::string, std::vector<MemberTag>> byFile;
    for (MemberTag& tag : ctagsMembers(paths))
        byFile[tag.path].push_back(std::move(tag));
    Tally tally;
    int failed = 0;
    for (const auto& [path, tags] : byFile) {
        SCOPED_TRACE(path);
        const Ref<TokenizeObject> doc =
            cparser::testing::tokenize(cparser::testing::readText(path), cparser::testing::Lang::Cpp);
        ASSERT_TRUE(doc);
        Ref<ObjectFileBlock> file;
        try {
            file = cparser::testing::parseFile(doc.get(), path.c_str());
        } catch (const Exception& e) {
            ++failed;
            std::printf("  not parsed: %s: %s\n", path.c_str(), e.getMessage().c_str());
            continue;
        }
        std::vector<ClassC*> classes;
        collectClasses(file.get(), classes);
        for (const MemberTag& tag : tags)
            compare(tag, classes, tally);
    }
    std::printf("code tree beside ctags: %zu headers, %d not parsed\n", byFile.size(), failed);
    tally.print();
    for (const auto& [check, counts] : tally.checks)
        RecordProperty("share of " + check, std::to_string(tally.share(check)));
    EXPECT_GT(tally.checks["name"].second, 5000);
    EXPECT_EQ(failed, 0);
    // Floors a little under what the parser reaches now; the differences are listed above. The
    // signatures compared include the call operators and the members of once misread classes,
    // most of which differ only by a parameter's "const", which the model does not keep.
    const std::pair<const char*, double> floors[] = {{"scope", 99.0},  {"name", 83.0}, {"kind", 99.5},
                                                     {"access", 99.5}, {"line", 99.5}, {"signature", 67.0},
                                                     {"return", 95.0}};
    for (const auto& [check, floor] : floors)
        EXPECT_GE(tally.share(check), floor) << check;
}

} // namespace
} // namespace olv::codemodel
