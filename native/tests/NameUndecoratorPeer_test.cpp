// Undecorates every decorated name clang gives a test source for 32-bit and 64-bit Windows
// and compares with llvm-undname: where both read a name, the fields agree; where they do
// not, a listed difference explains it.
#include "native/NameUndecorator.h"
#include "native/tests/NameUndecoratorPeerSource.h"

#include "codemodel/tests/CodeModelFixture.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"
#include "testing/TextLines.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace olv::native {
namespace {

using codemodel::MethodC;

// The fields both sides are compared by, in llvm-undname's spellings.
struct Fields {
    std::string access; // "public", "protected", "private" or empty
    bool isStatic = false;
    bool isVirtual = false;
    bool isConst = false;
    bool isData = false;
    std::string callType; // "__cdecl", ... or empty for data
    std::string name;     // qualified
    std::string returnType;
    std::vector<std::string> params;
};

std::string trim(std::string s)
{
    const auto b = s.find_first_not_of(' ');
    const auto e = s.find_last_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// llvm-undname's spelling of a type as ours writes it: no class keywords, no const or
// volatile, no blanks, basic names as the runtime spells them.
std::string normalType(std::string t)
{
    static const std::pair<std::regex, const char*> rules[] = {
        {std::regex(R"(\b(class|struct|union) )"), ""},
        {std::regex(R"(\b(const|volatile|__ptr64)\b)"), ""},
        {std::regex(R"(\b(unsigned )?__int64\b)"), "INT64"},
        {std::regex(R"(\bunsigned char\b)"), "byte"},
        {std::regex(R"(\bunsigned short\b)"), "word"},
        {std::regex(R"(\bunsigned (int|long)\b)"), "dword"},
        {std::regex(R"(\blong\b)"), "int"},
        {std::regex(R"(\bINT64\b)"), "long"},
        {std::regex(R"(\bchar\b)"), "AsciiChar"},
        {std::regex(" "), ""},
    };
    for (const auto& [pattern, replacement] : rules)
        t = std::regex_replace(t, pattern, replacement);
    return t;
}

// Splits at commas outside brackets.
std::vector<std::string> splitTop(const std::string& s)
{
    std::vector<std::string> out;
    int depth = 0;
    std::string cur;
    for (char c : s) {
        if (c == '(' || c == '<' || c == '[')
            ++depth;
        if (c == ')' || c == '>' || c == ']')
            --depth;
        if (c == ',' && depth == 0) {
            out.push_back(trim(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!trim(cur).empty())
        out.push_back(trim(cur));
    return out;
}

// llvm-undname's text read into fields; false when it has a form these fields do not hold.
bool readPeerText(std::string text, Fields& f)
{
    for (const char* access : {"public", "protected", "private"})
        if (text.rfind(std::string(access) + ": ", 0) == 0) {
            f.access = access;
            text = text.substr(f.access.size() + 2);
        }
    if (text.rfind("static ", 0) == 0) {
        f.isStatic = true;
        text = text.substr(7);
    }
    if (text.rfind("virtual ", 0) == 0) {
        f.isVirtual = true;
        text = text.substr(8);
    }
    static const std::regex function(
        R"(^(.*?) ?(__cdecl|__stdcall|__fastcall|__thiscall) (.+?)\((.*)\)( const)?$)");
    std::smatch m;
    if (std::regex_match(text, m, function)) {
        f.returnType = m[1];
        f.callType = m[2];
        f.name = m[3];
        const std::string params = m[4];
        if (params != "void")
            f.params = splitTop(params);
        f.isConst = m[5].matched;
        return true;
    }
    // Data: a type and a name.
    const auto blank = text.rfind(' ');
    if (blank == std::string::npos)
        return false;
    f.isData = true;
    f.returnType = text.substr(0, blank);
    f.name = text.substr(blank + 1);
    return true;
}

// Our method read into the same fields.
Fields ourFields(const native::NameUndecorator& state, const MethodC& m)
{
    Fields f;
    static const char* const kAccess[] = {"", "public", "protected", "private"};
    f.access = m.getScope() < 4 ? kAccess[m.getScope()] : "?";
    f.isStatic = m.hasStaticFlag();
    f.isVirtual = m.isVirtual();
    f.isConst = m.isConst();
    static const char* const kCalls[] = {"__stdcall", "__cdecl", "__fastcall", "__thiscall", "other", "data"};
    f.isData = m.getCallType() == native::NameUndecorator::kCallData;
    f.callType = f.isData ? "" : kCalls[m.getCallType()];
    const std::string qualifiers = state.getQualifierText().str();
    f.name = (qualifiers.empty() ? "" : qualifiers + "::") + m.getName().str();
    f.returnType = m.getReturnType() ? m.getReturnType()->toString().str() : "";
    for (int i = 0; i < m.getParamCount(); ++i)
        f.params.push_back(m.getParams()->get(i)->getType()->toString().str());
    return f;
}

// A difference between the two readers, and why it is so.
struct Difference {
    const char* kind;
    const char* why;
    std::function<bool(const std::string& name, const std::string& peer)> applies;
};

// The first name of a difference met in this run, and how many there were.
struct Found {
    std::string example;
    std::string peerText;
    std::string ours;
    std::string mismatch;
    int count = 0;
};

bool contains(const std::string& s, const char* part)
{
    return s.find(part) != std::string::npos;
}

std::vector<Difference> differences()
{
    using S = const std::string&;
    return {
        {"string literal", "??_C names are string literals",
         [](S n, S) {
             return n.rfind("??_C", 0) == 0;
         }},
        {"hashed name", "names beyond the length limit are hashed (??@)",
         [](S n, S) {
             return n.rfind("??@", 0) == 0;
         }},
        {"nested name", "a special, template or local-scope name in the qualifiers refuses the name",
         [](S n, S) {
             return std::regex_search(n, std::regex(R"(^\?[^?@]+@\?)"));
         }},
        {"template name", "a template as the name or a type argument outside the grammar",
         [](S n, S) {
             return contains(n, "?$");
         }},
        {"anonymous namespace", "?A0x names are anonymous namespaces",
         [](S n, S) {
             return contains(n, "?A0x");
         }},
        {"RTTI and special data",
         "the RTTI and other ??_ names outside the operator table read as operators _R, _G",
         [](S n, S) {
             return n.rfind("??_R", 0) == 0 || n.rfind("??_G", 0) == 0 || n.rfind("??_E", 0) == 0;
         }},
        {"extended type",
         "bool, char16_t, char32_t, wchar_t, long double, signed char and && are no basic codes",
         [](S, S p) {
             return contains(p, "bool") || contains(p, "wchar_t") || contains(p, "char16_t") ||
                    contains(p, "char32_t") || contains(p, "long double") || contains(p, "signed char") ||
                    contains(p, "&&");
         }},
        {"array type", "Y (an array dimension) is no type code",
         [](S, S p) {
             return contains(p, ")[");
         }},
        {"vftable", "the table is an operator named vftable",
         [](S n, S) {
             return n.rfind("??_7", 0) == 0;
         }},
        {"conversion and call operators", "both print as a conversion to the return type",
         [](S n, S) {
             return n.rfind("??B", 0) == 0 || n.rfind("??R", 0) == 0;
         }},
        {"qualified class type", "a class type has one name component",
         [](S, S p) {
             return std::regex_search(p, std::regex(R"(\b(class|struct|union|enum) \w+::)"));
         }},
        {"function pointer", "a function-pointer type has no name of its own",
         [](S, S p) {
             return contains(p, "(__");
         }},
        {"const pointer", "Q (a const pointer) is an array suffix, which a single type token drops",
         [](S, S p) {
             return contains(p, "* const");
         }},
        {"const return of a free function", "a free function is marked const when its return type is",
         [](S, S p) {
             return p.rfind("public", 0) != 0 && p.rfind("protected", 0) != 0 && p.rfind("private", 0) != 0 &&
                    std::regex_search(p, std::regex(R"(const.* __(cdecl|stdcall|fastcall|thiscall) )"));
         }},
    };
}

std::string noBlanks(std::string s)
{
    std::erase(s, ' ');
    return s;
}

// Compares the fields; an empty answer means they agree.
std::string compare(const Fields& ours, const Fields& peer)
{
    auto show = [](const char* field, const std::string& a, const std::string& b) {
        return std::string(field) + ": ours '" + a + "', peer '" + b + "'";
    };
    if (ours.isData != peer.isData)
        return "data";
    if (!peer.isData && ours.access != peer.access)
        return show("access", ours.access, peer.access);
    if (ours.isStatic != peer.isStatic || ours.isVirtual != peer.isVirtual)
        return "static or virtual";
    if (!peer.isData && ours.isConst != peer.isConst)
        return "const";
    if (ours.callType != peer.callType)
        return show("call type", ours.callType, peer.callType);
    if (noBlanks(ours.name) != noBlanks(peer.name))
        return show("name", ours.name, peer.name);
    if (noBlanks(ours.returnType) != normalType(peer.returnType))
        return show("return type", noBlanks(ours.returnType), normalType(peer.returnType));
    if (ours.params.size() != peer.params.size())
        return "parameter count";
    for (std::size_t i = 0; i < ours.params.size(); ++i)
        if (noBlanks(ours.params[i]) != normalType(peer.params[i]))
            return show("parameter", noBlanks(ours.params[i]), normalType(peer.params[i]));
    return {};
}

class NameUndecoratorPeer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { codemodel::testing::registerAll(); }
};

TEST_F(NameUndecoratorPeer, AgreesWithLlvmUndnameOnClangNames)
{
    olv::testing::TempDir dir;
    const String source = dir.write("names.cpp", String(testing::peerSource()));
    std::set<std::string> names;
    for (const char* target : {"i686-pc-windows-msvc", "x86_64-pc-windows-msvc"}) {
        const String out = dir.path(String(target) + ".s");
        olv::testing::runPeer(
            {"clang", "--target=" + std::string(target), "-S", "-o", out.str(), source.str()});
        const std::string assembly = dir.read(String(target) + ".s").str();
        testing::addAssemblyNames(assembly, names);
    }
    ASSERT_GT(names.size(), 100u);

    std::string input;
    for (const std::string& n : names)
        input += n + "\n";
    const auto peer = olv::testing::runPeerRaw({"llvm-undname"}, {}, {}, input);
    // Each name is echoed, then its text unless it failed, then a blank line.
    std::map<std::string, std::string> peerTexts;
    const auto lines = olv::testing::textLines(peer.out);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!names.count(lines[i]))
            continue;
        if (i + 1 < lines.size() && !lines[i + 1].empty())
            peerTexts[lines[i]] = lines[i + 1];
    }

    const auto table = differences();
    std::vector<Found> found(table.size());
    int agreed = 0;
    std::vector<std::string> unexplained;
    for (const std::string& name : names) {
        const auto peerIt = peerTexts.find(name);
        const std::string peerText = peerIt == peerTexts.end() ? "(refused)" : peerIt->second;
        auto dictionary = make<parsing::TokenDictionaryCpp>();
        native::NameUndecorator state;
        const Ref<MethodC> method = state.parseFunction(String(name), dictionary.get());
        native::NameUndecorator texts;
        const std::string ours = texts.undecorateText(String(name), dictionary.get()).str();
        std::string mismatch;
        if (!method) {
            // A refused name comes back unchanged.
            EXPECT_EQ(ours, name);
            mismatch = "refused";
        } else if (peerIt == peerTexts.end()) {
            mismatch = "peer refused";
        } else {
            Fields peerFields;
            mismatch = readPeerText(peerText, peerFields) ? compare(ourFields(state, *method), peerFields)
                                                          : "peer form";
        }
        if (mismatch.empty()) {
            ++agreed;
            continue;
        }
        bool explained = false;
        for (std::size_t i = 0; i < table.size() && !explained; ++i)
            if (table[i].applies(name, peerText)) {
                if (found[i].count++ == 0)
                    found[i] = {name, peerText, ours, mismatch, 1};
                explained = true;
            }
        if (!explained)
            unexplained.push_back(name + " -> " + peerText + " | ours " + ours + " | " + mismatch);
    }
    for (std::size_t i = 0; i < table.size(); ++i)
        if (found[i].count)
            std::printf("%s (%d): %s\n  peer: %s\n  ours: %s (%s)\n  why: %s\n", table[i].kind,
                        found[i].count, found[i].example.c_str(), found[i].peerText.c_str(),
                        found[i].ours.c_str(), found[i].mismatch.c_str(), table[i].why);
    std::printf("%d of %zu names agree field by field\n", agreed, names.size());
    for (const std::string& u : unexplained)
        ADD_FAILURE() << "unexplained difference: " << u;
    EXPECT_GT(agreed, 40);
}

} // namespace
} // namespace olv::native
