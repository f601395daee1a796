// Undecorates every decorated name clang gives a test source for 32-bit and 64-bit Windows
// and compares each text with llvm-undname's: a name is read to the same meaning (the
// qualified name, the parameter types and the method's own qualifiers; the runtime's spelling
// of basic types and the parameters' names allowed), or left as stored. A third kind, a text
// that says something else, must not occur.
#include "native/NameUndecorator.h"
#include "native/tests/NameUndecoratorPeerSource.h"

#include "codemodel/tests/CodeModelFixture.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"
#include "testing/TextLines.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace olv::native {
namespace {

std::string withoutBlanks(std::string s)
{
    std::erase(s, ' ');
    return s;
}

// llvm-undname's spelling of types as the runtime's ("unsigned int" is "dword"), without the
// class keys and the 64-bit pointer mark, which the readable text does not write.
std::string runtimeSpelling(std::string t)
{
    static const std::pair<std::regex, const char*> rules[] = {
        {std::regex(R"(\b(class|struct|union) )"), ""},
        {std::regex(R"( ?\b__ptr64\b)"), ""},
        {std::regex(R"(\bunsigned __int64\b)"), "INT64"},
        {std::regex(R"(\b__int64\b)"), "INT64"},
        {std::regex(R"(\bunsigned char\b)"), "byte"},
        {std::regex(R"(\bunsigned short\b)"), "word"},
        {std::regex(R"(\bunsigned (int|long)\b)"), "dword"},
        {std::regex(R"(\bsigned char\b)"), "SCHAR"},
        {std::regex(R"(\blong double\b)"), "LDOUBLE"},
        {std::regex(R"(\blong\b)"), "int"},
        {std::regex(R"(\bchar\b)"), "AsciiChar"},
        {std::regex(R"(\bINT64\b)"), "long"},
        {std::regex(R"(\bSCHAR\b)"), "signed char"},
        {std::regex(R"(\bLDOUBLE\b)"), "long double"},
        {std::regex(R"(\(void\))"), "()"},
        // A template's address argument is printed with the type of what it points to.
        {std::regex(R"(([<,] ?&)[^,<>]* ([\w:`']+)([,>]))"), "$1$2$3"},
    };
    for (const auto& [pattern, replacement] : rules)
        t = std::regex_replace(t, pattern, replacement);
    return t;
}

// What a text of ours says: its parameters' names left out.
std::string ourMeaning(const std::string& text)
{
    static const std::regex names(R"(\bparam_\d+\b)");
    return withoutBlanks(std::regex_replace(text, names, ""));
}

// What llvm-undname's text says of what ours writes: from a function the qualified name, the
// parameters and the qualifiers after them (the part after the calling convention); from
// data the whole text, whose end ours must be.
struct PeerMeaning {
    std::string text;
    bool isFunction = false;
};

PeerMeaning peerMeaning(const std::string& peer)
{
    static const std::regex conventions(
        R"(\b__(cdecl|stdcall|fastcall|thiscall|vectorcall|pascal|clrcall)\b)");
    std::string text = peer;
    if (text.starts_with("[thunk]:"))
        text = text.substr(8);
    // The calling convention outside any bracket precedes the function's name.
    int depth = 0;
    std::size_t after = std::string::npos;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '(' || c == '<' || c == '[')
            ++depth;
        else if (c == ')' || c == '>' || c == ']')
            --depth;
        else if (depth == 0 && c == '_') {
            std::smatch m;
            const std::string rest = text.substr(i);
            if (std::regex_search(rest, m, conventions) && m.position(0) == 0 &&
                (i == 0 || text[i - 1] == ' '))
                after = i + static_cast<std::size_t>(m.length(0));
        }
    }
    if (after == std::string::npos)
        return {runtimeSpelling(text), false};
    return {withoutBlanks(runtimeSpelling(text.substr(after))), true};
}

enum class Reading { Same, Stored, Wrong };

Reading compare(const std::string& name, const std::string& ours, const std::string* peer)
{
    if (ours == name)
        return Reading::Stored;
    if (!peer)
        return Reading::Wrong;
    const PeerMeaning meaning = peerMeaning(*peer);
    const std::string mine = ourMeaning(ours);
    if (meaning.isFunction)
        return mine == meaning.text ? Reading::Same : Reading::Wrong;
    // Data: the peer's text ends with ours (blanks aside), after its type and qualifiers.
    std::string peerText;
    std::vector<std::size_t> at; // where each character of peerText stands in the peer's text
    for (std::size_t i = 0; i < meaning.text.size(); ++i)
        if (meaning.text[i] != ' ') {
            peerText += meaning.text[i];
            at.push_back(i);
        }
    if (mine.empty() || !peerText.ends_with(mine))
        return Reading::Wrong;
    const std::size_t start = at[peerText.size() - mine.size()];
    const char c = start == 0 ? ' ' : meaning.text[start - 1];
    return c == ' ' || c == '*' || c == '&' ? Reading::Same : Reading::Wrong;
}

class NameUndecoratorPeer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { codemodel::testing::registerAll(); }
};

TEST_F(NameUndecoratorPeer, ReadsClangsNamesAsLlvmUndnameDoesOrLeavesThemAsStored)
{
    olv::testing::TempDir dir;
    const String source = dir.write("names.cpp", String(testing::peerSource()));
    std::set<std::string> names;
    for (const char* target : {"i686-pc-windows-msvc", "x86_64-pc-windows-msvc"}) {
        const String out = dir.path(String(target) + ".s");
        olv::testing::runPeer(
            {"clang", "--target=" + std::string(target), "-S", "-o", out.str(), source.str()});
        testing::addAssemblyNames(dir.read(String(target) + ".s").str(), names);
    }
    ASSERT_GT(names.size(), 200u);

    std::string input;
    for (const std::string& n : names)
        input += n + "\n";
    const auto peer = olv::testing::runPeerRaw({"llvm-undname"}, {}, {}, input);
    // Each name is echoed, then its text unless it failed, then a blank line.
    std::map<std::string, std::string> peerTexts;
    const auto lines = olv::testing::textLines(peer.out);
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (names.count(lines[i]) && i + 1 < lines.size() && !lines[i + 1].empty() &&
            !lines[i + 1].starts_with("error:"))
            peerTexts[lines[i]] = lines[i + 1];

    std::map<Reading, int> counts;
    std::vector<std::string> stored;
    for (const std::string& name : names) {
        const std::string ours = NameUndecorator::undecorate(String(name)).str();
        const auto found = peerTexts.find(name);
        const Reading reading = compare(name, ours, found == peerTexts.end() ? nullptr : &found->second);
        ++counts[reading];
        if (reading == Reading::Wrong)
            ADD_FAILURE() << name << "\n  ours: " << ours
                          << "\n  peer: " << (found == peerTexts.end() ? "(refused)" : found->second);
        else if (reading == Reading::Stored && found != peerTexts.end())
            stored.push_back(name + " -> " + found->second);
    }
    std::printf("%zu names: %d read as llvm-undname reads them, %d left as stored, %d wrong\n", names.size(),
                counts[Reading::Same], counts[Reading::Stored], counts[Reading::Wrong]);
    for (const std::string& s : stored)
        std::printf("  left as stored: %s\n", s.c_str());
    EXPECT_EQ(counts[Reading::Wrong], 0);
    // Only what the reader does not know stays as stored: string literals, hashed names and
    // local scopes.
    EXPECT_GT(counts[Reading::Same], int(names.size()) * 9 / 10);
}

} // namespace
} // namespace olv::native
