// The tools' own output read into items: gcc's errors and warnings are those its JSON report
// gives for the same compile (file, line, column and kind); clang's, MinGW's gcc, g++ and
// windres's land on the lines the fixtures mark; failed links give linker errors naming the
// missing symbol and library.
#include "build/tests/DspTestSupport.h"

#include "build/CppOutput.h"

#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <tuple>

namespace olv::build {
namespace {

using Place = std::tuple<std::string, int, std::string>; // file, line, "error" or "warning"

// Marked lines: "/* error */" or "/* warning */" at the end of the line.
const char* const kBadC = "#include \"inc.h\"\n"
                          "int f(int x)\n"
                          "{\n"
                          "    x = x + y; /* error */\n"
                          "    return x;\n"
                          "}\n"
                          "int k(void)\n"
                          "{\n"
                          "    int unused; /* warning */\n"
                          "    return 0;\n"
                          "}\n"
                          "int main(void) { return g(); } /* warning */\n";
// bad.c includes this file, so its mark must be found under the header's name and not under that
// of the file being compiled.
const char* const kIncH = "static int h(void) { return \"s\"; } /* warning */\n";
const char* const kBadCpp = "#include <string>\n"
                            "struct S { int v; };\n"
                            "int f()\n"
                            "{\n"
                            "    int unused = 0; /* warning */\n"
                            "    std::string s = 3.5; /* error */\n"
                            "    return S{}.w; /* error */\n"
                            "}\n";
const char* const kBadRc = "STRINGTABLE\n"
                           "BEGIN\n"
                           "  1 \"x\" junk junk /* error */\n"
                           "END\n";

// Uses a new log and parser for each call, so items and counts do not carry over. compile chooses
// between the rules for compiler and linker lines. errors may be null; if given, it is
// overwritten, not added to.
std::vector<Ref<app::LogItem>> readOutput(const std::string& text, const String& folder, bool compile,
                                          int* errors = nullptr)
{
    testing::registerClasses();
    const auto log = make<app::ProjectLog>();
    app::LogWriter writer(log.get());
    GnuCppOutputParser parser;
    // Needed before parsing: the tools print names as they were given, such as bad.c, while the
    // expected places start with the folder.
    parser.setWorkingFolder(folder);
    parser.parseText(text, writer, compile);
    if (errors)
        *errors = parser.m_errors;
    return log->getItems();
}

// Looks at the top items and skips those without an error or warning class. The first cast lets
// warnings through as well, so the second one decides the kind. A multiset keeps two diagnostics
// of the same line apart.
std::multiset<Place> placesOf(const std::vector<Ref<app::LogItem>>& items)
{
    std::multiset<Place> out;
    for (const Ref<app::LogItem>& item : items)
        if (const auto* e = dynamic_cast<const CppErrorLogItem*>(item.get()))
            out.emplace(e->m_fileName.str(), e->m_lineNumber,
                        dynamic_cast<const CppWarningLogItem*>(e) ? "warning" : "error");
    return out;
}

std::multiset<Place> markedPlaces(const std::string& text, const std::string& file)
{
    std::multiset<Place> out;
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        // Counted before the search, so the first line is 1, as in the tools' messages. The fourth
        // line of kBadC thus gives bad.c, 4, "error".
        ++number;
        for (const char* kind : {"error", "warning"})
            if (line.find(std::string("/* ") + kind + " */") != std::string::npos)
                out.emplace(file, number, kind);
    }
    return out;
}

class CppOutputPeer : public ::testing::Test {
protected:
    // The test framework makes a new fixture for each test, so each one gets its own folder with
    // fresh sources.
    CppOutputPeer()
    {
        m_dir.write("bad.c", kBadC);
        m_dir.write("inc.h", kIncH);
        m_dir.write("bad.cpp", kBadCpp);
        m_dir.write("bad.rc", kBadRc);
        // Compiles without trouble because missing() is declared, and fails in the link because it
        // is defined nowhere.
        m_dir.write("link.c", "int missing(void);\nint main(void) { return missing(); }\n");
    }
    std::string folder() const { return m_dir.path().str(); }
    // The tool's diagnostics, as the launcher's environment has them said.
    std::string run(const std::vector<std::string>& argv) const
    {
        // A non-empty LC_ALL would override LC_MESSAGES, so it is emptied. Otherwise translated
        // messages could reach rules that look for the English words.
        const ::olv::testing::PeerResult r =
            ::olv::testing::runPeerRaw(argv, folder(), {{"LC_MESSAGES", "C"}, {"LC_ALL", ""}});
        // The exit status is not looked at, since these tools are run on sources meant to fail.
        // Both streams are joined, whichever one a tool uses for its messages.
        return r.out + r.err;
    }
    ::olv::testing::TempDir m_dir;
};

// gcc compiles the same source twice, once as text and once as JSON, and its own report is the
// expectation. Vectors are compared, so the order and the columns must agree too.
TEST_F(CppOutputPeer, GccItemsAreThoseOfItsJsonReport)
{
    const std::string text = run({"gcc", "-Wall", "-c", "bad.c", "-o", "bad.o", "-fdiagnostics-color=never"});
    const std::string json = run({"gcc", "-Wall", "-c", "bad.c", "-o", "bad.o", "-fdiagnostics-format=json"});
    // Prints one line of four words for each top diagnostic and leaves out its attached notes,
    // which the parser does not count as errors or warnings either. The loop below reads them
    // split at blanks, so file names must hold none.
    const ::olv::testing::PeerResult listed =
        ::olv::testing::runPeer({::olv::testing::kPython, "-c",
                                 "import json, sys\n"
                                 "for d in json.load(sys.stdin):\n"
                                 "    c = d['locations'][0]['caret']\n"
                                 "    print(d['kind'], c['file'], c['line'], c['column'])\n"},
                                folder(), {}, json);
    std::vector<std::string> expected;
    std::istringstream in(listed.out);
    for (std::string kind, file, line, column; in >> kind >> file >> line >> column;)
        expected.push_back(kind + " " + folder() + "/" + file + " " + line + " " + column);
    // Guards against two empty lists being found equal. The two C sources hold four marked lines,
    // and the one in inc.h gives two warnings.
    ASSERT_GE(expected.size(), 5u) << json;

    std::vector<std::string> found;
    for (const Ref<app::LogItem>& item : readOutput(text, folder(), true))
        if (const auto* e = dynamic_cast<const CppErrorLogItem*>(item.get()))
            found.push_back(std::string(dynamic_cast<const CppWarningLogItem*>(e) ? "warning" : "error") +
                            " " + e->m_fileName.str() + " " + std::to_string(e->m_lineNumber) + " " +
                            std::to_string(e->m_col));
    EXPECT_EQ(found, expected) << text;
}

TEST_F(CppOutputPeer, OtherCompilersLandOnTheMarkedLines)
{
    std::multiset<Place> c = markedPlaces(kBadC, folder() + "/bad.c");
    const std::multiset<Place> h = markedPlaces(kIncH, folder() + "/inc.h");
    c.insert(h.begin(), h.end());
    for (const char* compiler : {"clang", "i686-w64-mingw32-gcc"}) {
        SCOPED_TRACE(compiler);
        const std::string text =
            run({compiler, "-Wall", "-c", "bad.c", "-o", "bad.o", "-fdiagnostics-color=never"});
        const std::multiset<Place> found = placesOf(readOutput(text, folder(), true));
        // A line may get two warnings (inc.h's function both converts and goes unused).
        EXPECT_EQ(std::set<Place>(found.begin(), found.end()), std::set<Place>(c.begin(), c.end())) << text;
    }
    // Compared as multisets, unlike the C compilers above: each marked line of the C++ and
    // resource sources must give exactly one item, and no other line may give one.
    const std::string cpp = run({"i686-w64-mingw32-g++", "-Wall", "-c", "bad.cpp", "-o", "bad.o"});
    EXPECT_EQ(placesOf(readOutput(cpp, folder(), true)), markedPlaces(kBadCpp, folder() + "/bad.cpp")) << cpp;
    const std::string rc = run({"i686-w64-mingw32-windres", "bad.rc", "-O", "coff", "-o", "bad.res.o"});
    EXPECT_EQ(placesOf(readOutput(rc, folder(), true)), markedPlaces(kBadRc, folder() + "/bad.rc")) << rc;
}

TEST_F(CppOutputPeer, FailedLinksNameTheSymbolAndTheLibrary)
{
    for (const char* driver : {"gcc", "clang", "i686-w64-mingw32-gcc"}) {
        SCOPED_TRACE(driver);
        int errors = 0;
        // Without -c the driver goes on to link, so the output must be read with the linker rules.
        const std::string symbol = run({driver, "link.c", "-o", "link.out"});
        const std::vector<Ref<app::LogItem>> items = readOutput(symbol, folder(), false, &errors);
        const auto undefined = std::find_if(items.begin(), items.end(), [](const Ref<app::LogItem>& i) {
            return dynamic_cast<const LinkErrorLogItem*>(i.get()) && i->getText().indexOf("`missing'") >= 0;
        });
        // Must stop the test if nothing was found, because the iterator is dereferenced next.
        ASSERT_NE(undefined, items.end()) << symbol;
        EXPECT_EQ(static_cast<const LinkErrorLogItem*>(undefined->get())->m_strFile, folder() + "/link.c")
            << symbol;
        EXPECT_GE(errors, 2) << symbol; // the reference and the linker's exit

        // The missing symbol still fails here, so the test searches the items for the library's
        // name and does not rely on a position or an exact count.
        const std::string library = run({driver, "link.c", "-o", "link.out", "-lolv_no_such_library"});
        const std::vector<Ref<app::LogItem>> again = readOutput(library, folder(), false, &errors);
        EXPECT_TRUE(std::any_of(again.begin(), again.end(), [](const Ref<app::LogItem>& i) {
            return dynamic_cast<const LinkErrorLogItem*>(i.get()) &&
                   i->getText().indexOf("-lolv_no_such_library") >= 0;
        })) << library;
        EXPECT_GE(errors, 1) << library;
    }
}

} // namespace
} // namespace olv::build
