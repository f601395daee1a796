// Executables and native code in a session: image models, exports and imports, decorated names,
// functions opened to their listings, statements, C and callees, discovery, statistics and
// relocations, call graphs, a module's symbols and a type library.
#include "app/tests/OlvaniSession.h"

#include "testing/Peer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace olv::app::sessiontest {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// An executable's image model on its "Objects" tab: the "Code" node after the records, opened to
// its pages, and the page of the entry point opened to the entry point's export.
TEST_F(OlvaniSession, ShowsAnExecutablesImageModel)
{
    m_data.write("hello.c", "#include <stdio.h>\nint main(void) { puts(\"hello\"); return 0; }\n");
    const std::string data = m_data.path().str();
    olv::testing::runPeer({"i686-w64-mingw32-gcc", "-Wl,--dynamicbase", "-o", "hello.exe", "hello.c"}, data);
    const std::string header =
        olv::testing::runPeer({"i686-w64-mingw32-objdump", "-f", m_data.path("hello.exe").str()}).out;
    const auto at = header.find("start address 0x");
    ASSERT_NE(at, std::string::npos);
    const unsigned entry = static_cast<unsigned>(std::stoul(header.substr(at + 16), nullptr, 16)) - 0x400000u;
    char expected[64];
    std::snprintf(expected, sizeof expected, "0x%x", entry);
    char page[32];
    std::snprintf(page, sizeof page, "%x000", entry >> 12);

    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const Session session = run("select $/; folder " + data + "; 1410; " + root + "; 1412; " + root +
                                    " > hello.exe; tab Objects; key End; key Up; key Right; type " + page +
                                    "; pause; key Right; "
                                    "type " +
                                    expected + "; pause; 57665",
                                {"session-image-model-pages.png", "session-image-model.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 3u) << session.transcript();
    EXPECT_THAT(session.failures(), ::testing::IsEmpty());
    EXPECT_EQ(session.chunks[0].last("tab"), "Objects");
    EXPECT_THAT(session.chunks[0].values("item"), Contains("Code")) << session.transcript();
    EXPECT_EQ(session.chunks[0].last("item"), page) << "the entry point's page, found by its name";
    // Opening "Code" analysed the image: the entry point's export has its extent.
    EXPECT_THAT(session.chunks[1].last("item"), ::testing::AllOf(StartsWith(std::string(expected) + " "),
                                                                 HasSubstr(" - 0x"), HasSubstr("PEMain()")))
        << session.transcript();
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/session-image-model.png"));
}

// A DLL's data directories on its "Objects" tab: the imports of its .idata opened, then the
// exports of its .edata with a forwarder, an export by ordinal alone and a data export.
TEST_F(OlvaniSession, ShowsADllsExportsAndImports)
{
    m_data.write("h.c", "__declspec(dllimport) void __stdcall Sleep(unsigned);\n"
                        "__declspec(dllexport) int twice(int x) { Sleep(1); return 2 * x; }\n"
                        "__declspec(dllexport) int value = 7;\n");
    m_data.write("h.def", "LIBRARY h.dll\nEXPORTS\ntwice\nvalue DATA\nHeapAlloc2 = KERNEL32.HeapAlloc\n"
                          "hidden = twice @9 NONAME\n");
    const std::string data = m_data.path().str();
    olv::testing::runPeer({"i686-w64-mingw32-gcc", "-shared", "-nostdlib", "-Wl,-e,0", "-s", "-o", "h.dll",
                           "h.c", "h.def", "-lkernel32"},
                          data);
    // The sections in order: .text, .data, .rdata, .eh_fram, .edata, .idata, .reloc.
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const Session session =
        run("select $/; folder " + data + "; 1410; " + root + "; 1412; " + root +
                " > h.dll; tab Objects; key End; key Up; key Up; key Right; key Right; key Down; "
                "key Down; key Down; key Down; key Down; key Right; key Right; key Down; "
                "key Right; key Right; key Up; key Up; key Up; key Up; key Right; key Right; "
                "key Down; key Right; pause; 57665",
            {"session-dll-directories.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 2u) << session.transcript();
    EXPECT_THAT(session.failures(), ::testing::IsEmpty());
    const std::vector<std::string> items = session.chunks[0].values("item");
    EXPECT_THAT(items, Contains("6 = .idata")) << session.transcript();
    EXPECT_THAT(items, Contains("KERNEL32.dll")) << session.transcript();
    EXPECT_EQ(session.chunks[0].last("item"), "Exports") << session.transcript();
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/session-dll-directories.png"));
}

// An object file of the other C++ scheme, compiled by clang, shows its decorated symbol names
// as declarations below its node.
TEST_F(OlvaniSession, ShowsDecoratedNamesAsDeclarations)
{
    m_data.write("names.cpp",
                 "class Baz {\npublic:\n    Baz();\n    int bar(int);\n    static const char* name();\n};\n"
                 "Baz::Baz() {}\nint Baz::bar(int a) { return a; }\n"
                 "const char* Baz::name() { return \"Baz\"; }\n");
    const std::string data = m_data.path().str();
    olv::testing::runPeer({"clang", "--target=i686-pc-windows-msvc", "-c", "names.cpp", "-o", "names.obj"},
                          data);
    const std::string top = std::filesystem::path(data).filename().string();
    const std::string root = "select $/ > " + top;
    const Session session = run("select $/; folder " + data + "; 1410; " + root + "; 1412; " + root +
                                    " > names.obj > Symbols > 13 = Baz::bar(int param_1); pause; 57665",
                                {"session-undecorated-names.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 2u) << session.transcript();
    EXPECT_THAT(session.failures(), ::testing::IsEmpty());
    // The symbol is reached by its readable caption; the string table keeps the stored name.
    EXPECT_THAT(session.chunks[0].last("selected"), HasSubstr("13 = Baz::bar(int param_1)"))
        << session.transcript();
}

// A DLL's exported function opened in its image model before the image is analysed: it is
// scanned on opening, its caption then gives its extent, and below it lie the functions it
// calls after its listing, parsed statements and C, first the helper after it (found in the
// symbols by nm).
TEST_F(OlvaniSession, OpensAFunctionToTheFunctionsItCalls)
{
    m_data.write("h.c",
                 "__declspec(dllimport) void __stdcall Sleep(unsigned);\n"
                 "static int helper(int x);\n"
                 "__declspec(dllexport) int twice(int x) { int y = helper(x); Sleep(1); return 2 * y; }\n"
                 "static int helper(int x) { return x + 1; }\n");
    const std::string data = m_data.path().str();
    const auto offset = buildDll("h", {"-lkernel32"});
    const unsigned twice = offset("_twice");
    const unsigned helper = offset("_helper");
    char expected[32];
    std::snprintf(expected, sizeof expected, "0x%x", helper);
    char exported[32];
    std::snprintf(exported, sizeof exported, "0x%x", twice);
    char page[32];
    std::snprintf(page, sizeof page, "%x000", twice >> 12);

    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const Session session =
        run("select $/; folder " + data + "; 1410; " + root + "; 1412; " + root +
                " > h.dll; tab Objects; key End; key Up; key Right; type " + page +
                "; key Right; key Down; key Right; key Down; key Down; key Down; key Down; pause; 57665",
            {"session-method-scan.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 2u) << session.transcript();
    EXPECT_THAT(session.failures(), ::testing::IsEmpty());
    const std::vector<std::string> items = session.chunks[0].values("item");
    EXPECT_THAT(items, Contains(::testing::AllOf(StartsWith(std::string(exported) + " "), HasSubstr(" - 0x"),
                                                 HasSubstr("twice("))))
        << "the export's caption gives its scanned extent\n"
        << session.transcript();
    EXPECT_THAT(session.chunks[0].last("item"), StartsWith(std::string(expected) + " "))
        << session.transcript();
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/session-method-scan.png"));
}

// A DLL's exported function opened in its image model: below it lie its instruction listing
// ("asm") and the statements decoded from it ("Parsed Asm"), the frame set-up first.
TEST_F(OlvaniSession, ShowsAFunctionsListingAndParsedStatements)
{
    m_data.write("p.c", "__declspec(dllexport) int square(int x) { int y = x * x; return y + 1; }\n");
    const std::string data = m_data.path().str();
    const auto offset = buildDll("p");
    const unsigned square = offset("_square");
    char page[32];
    std::snprintf(page, sizeof page, "%x000", square >> 12);

    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const Session session =
        run("select $/; folder " + data + "; 1410; " + root + "; 1412; " + root +
                " > p.dll; tab Objects; key End; key Up; key Right; type " + page +
                "; key Right; key Down; key Right; key Down; key Down; key Right; key Down; "
                "pause; 57665",
            {"session-parsed-asm.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 2u) << session.transcript();
    EXPECT_THAT(session.failures(), ::testing::IsEmpty());
    const std::vector<std::string> items = session.chunks[0].values("item");
    EXPECT_THAT(items, Contains("asm")) << session.transcript();
    EXPECT_THAT(items, Contains("Parsed Asm")) << session.transcript();
    EXPECT_EQ(session.chunks[0].last("item"), "Save ESP") << session.transcript();
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/session-parsed-asm.png"));
}

// A MinGW DLL's "Code" node opened on its "Objects" tab: discovery runs once and the first code
// page lists the functions and padding runs found, the read-only data page its strings.
TEST_F(OlvaniSession, DiscoversTheFunctionsAndDataOfALibrary)
{
    m_data.write("d.c", "static const char* names[] = {\"alpha\", \"bravo\", \"charlie\"};\n"
                        "static int twice(int x) { return 2 * x; }\n"
                        "__declspec(dllexport) const char* pick(int i) { return names[twice(i) % 3]; }\n");
    const std::string data = m_data.path().str();
    olv::testing::runPeer(
        {"i686-w64-mingw32-gcc", "-O1", "-shared", "-Wl,--dynamicbase", "-o", "d.dll", "d.c"}, data);
    const std::string headers =
        olv::testing::runPeer({"i686-w64-mingw32-objdump", "-h", "-p", m_data.path("d.dll").str()}).out;
    const auto base = headers.find("ImageBase");
    const auto rdata = headers.find(" .rdata ");
    ASSERT_NE(base, std::string::npos);
    ASSERT_NE(rdata, std::string::npos);
    unsigned vma = 0;
    ASSERT_EQ(std::sscanf(headers.c_str() + rdata, " .rdata %*x %x", &vma), 1);
    const unsigned imageBase = static_cast<unsigned>(std::stoul(headers.substr(base + 9), nullptr, 16));
    const unsigned rdataAddress = vma - imageBase;
    char page[32];
    std::snprintf(page, sizeof page, "%x000", rdataAddress >> 12);

    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const Session session =
        run("select $/; folder " + data + "; 1410; " + root + "; 1412; " + root +
                " > d.dll; tab Objects; key End; key Up; key Right; type 1000; key Right; key Down; "
                "pause; type " +
                page + "; key Right; key Down; pause; 57665",
            {"session-code-discovery.png", "session-data-recognition.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 3u) << session.transcript();
    EXPECT_THAT(session.failures(), ::testing::IsEmpty());
    EXPECT_THAT(session.chunks[0].values("item"), Contains("1000")) << session.transcript();
    EXPECT_THAT(session.chunks[0].last("item"), ::testing::AllOf(StartsWith("0x1000 "), HasSubstr(" - 0x")))
        << "the first object the sweep found on the first code page\n"
        << session.transcript();
    EXPECT_THAT(session.chunks[1].last("item"), HasSubstr("string_")) << session.transcript();
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/session-code-discovery.png"));
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/session-data-recognition.png"));
}

// A DLL's function that picks the larger of two numbers: its "Parsed Asm" holds the if block
// that the compare and the conditional jump became, and the gotos into the code after it.
TEST_F(OlvaniSession, ShowsAFunctionsIfAndElseInItsParsedStatements)
{
    m_data.write("q.c", "__declspec(dllexport) int pick(int a, int b) { if (a > b) return a; return b; }\n");
    const std::string data = m_data.path().str();
    const auto offset = buildDll("q", {"-O0"});
    const unsigned pick = offset("_pick");
    char page[32];
    std::snprintf(page, sizeof page, "%x000", pick >> 12);

    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const Session session =
        run("select $/; folder " + data + "; 1410; " + root + "; 1412; " + root +
                " > q.dll; tab Objects; key End; key Up; key Right; type " + page +
                "; key Right; key Down; key Right; key Down; key Down; key Right; key Down; "
                "key Down; key Down; key Right; key Down; pause; 57665",
            {"session-parsed-if-else.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 2u) << session.transcript();
    const std::vector<std::string> items = session.chunks[0].values("item");
    EXPECT_THAT(items, Contains("Parsed Asm")) << session.transcript();
    EXPECT_THAT(items, Contains(StartsWith("if ( EAX > "))) << session.transcript();
    EXPECT_THAT(session.chunks[0].last("item"), StartsWith("EAX = ")) << session.transcript();
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/session-parsed-if-else.png"));
}

// A DLL's exported function opened in its image model: its "C++" block, selected and viewed
// from its popup, shows the function as C in a read-only code view coloured as C.
TEST_F(OlvaniSession, ShowsAFunctionAsC)
{
    m_data.write("c.c",
                 "__declspec(dllexport) int larger(int a, int b) { if (a > b) return a; return b; }\n");
    const std::string data = m_data.path().str();
    const auto offset = buildDll("c");
    const unsigned larger = offset("_larger");
    char page[32];
    std::snprintf(page, sizeof page, "%x000", larger >> 12);

    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const Session session = run("select $/; folder " + data + "; 1410; " + root + "; 1412; " + root +
                                    " > c.dll; tab Objects; key End; key Up; key Right; type " + page +
                                    "; key Right; key Down; key Right; key Down; key Down; key Down; "
                                    "popup View Detached; pause; 57665",
                                {"session-function-as-c.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 2u) << session.transcript();
    EXPECT_THAT(session.failures(), ::testing::IsEmpty());
    EXPECT_EQ(session.chunks[0].last("item"), "C++") << session.transcript();
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/session-function-as-c.png"));
}

// A MinGW executable built with its symbol table: its function is named as nm names it, not
// "fn_" N; its "C++" block's "Save Formatted..." writes the C that the block's own view shows,
// and gcc accepts it beside the runtime's type names.
TEST_F(OlvaniSession, NamesAMinGWFunctionAndSavesItsFormattedC)
{
    m_data.write("n.c", "int larger(int a, int b) { if (a > b) return a; return b; }\n"
                        "int main(int argc, char** argv) { return larger(argc, 2); }\n");
    const std::string data = m_data.path().str();
    olv::testing::runPeer({"i686-w64-mingw32-gcc", "-O1", "-o", "n.exe", "n.c"}, data);
    const std::string symbols =
        olv::testing::runPeer({"i686-w64-mingw32-nm", m_data.path("n.exe").str()}).out;
    auto address = [&](const std::string& name) {
        const auto at = symbols.find(" " + name + "\n");
        EXPECT_NE(at, std::string::npos) << name;
        return at == std::string::npos ? 0u
                                       : static_cast<unsigned>(std::stoul(
                                             symbols.substr(symbols.rfind('\n', at) + 1), nullptr, 16));
    };
    const unsigned larger = address("_larger") - address("___ImageBase");
    char page[32], start[32];
    std::snprintf(page, sizeof page, "%x000", larger >> 12);
    std::snprintf(start, sizeof start, "0x%x", larger);
    const std::string saved = m_data.path("larger.c").str();

    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const Session session =
        run("select $/; folder " + data + "; 1410; " + root + "; 1412; " + root +
                " > n.exe; tab Objects; key End; key Up; key Right; type " + page + "; key Right; type " +
                start + "; pause; key Right; key Down; key Down; key Down; file " + saved +
                "; popup Save Formatted...; popup View Formatted; pause; 57665",
            {"session-named-function.png", "session-function-formatted-c.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 3u) << session.transcript();
    EXPECT_THAT(session.failures(), ::testing::IsEmpty());
    EXPECT_THAT(session.chunks[0].last("item"),
                ::testing::AllOf(StartsWith(std::string(start) + " "), HasSubstr("larger(")))
        << session.transcript();
    EXPECT_EQ(session.chunks[1].last("item"), "C++") << session.transcript();

    std::ifstream in(saved);
    const std::string c{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_THAT(c, HasSubstr(" larger(")) << c;
    EXPECT_THAT(c, ::testing::Not(HasSubstr("C++"))) << c;
    // The runtime's type names the C uses, as exact-width C types.
    m_data.write("check.c", String("#include <stdint.h>\ntypedef uint32_t dword;\ntypedef uint16_t word;\n"
                                   "typedef uint8_t byte;\ntypedef char AsciiChar;\n" +
                                   c));
    const auto checked = olv::testing::runPeerRaw({"gcc", "-fsyntax-only", "check.c"}, data);
    EXPECT_EQ(checked.exitCode, 0) << checked.err << c;
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/session-named-function.png"));
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/session-function-formatted-c.png"));
}

// A DLL's analysed image: "Function Statistics" > "One Caller" lists the one function called
// once, the page of a table of function pointers lists its base relocations, each with the
// function it points at, and "Variable Statistics" > "Strings" prints its literal with "View
// Formatted".
TEST_F(OlvaniSession, BrowsesAnImagesStatisticsAndPageRelocations)
{
    m_data.write("s.c", "__attribute__((used)) static int lonely(int a) { return a * 3; }\n"
                        "static int once(int a) { return a + 1; }\n"
                        "static int twice(int a) { return a - 1; }\n"
                        "int (*table[])(int) = {twice, lonely};\n"
                        "__declspec(dllexport) int run(int a) { return once(a) + twice(a) + twice(a + 1); }\n"
                        "__declspec(dllexport) const char* greet(void) { return \"hello statistics\"; }\n");
    const std::string data = m_data.path().str();
    const auto offset = buildDll("s", {"-O0", "-fno-inline"});
    char page[32];
    std::snprintf(page, sizeof page, "%x000", offset("_table") >> 12);

    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const Session session = run(
        "select $/; folder " + data + "; 1410; " + root + "; 1412; " + root +
            " > s.dll; tab Objects; key End; key Up; key Right; type Function Statistics; "
            "key Right; type One Caller; key Right; key Down; pause; type " +
            page +
            "; key Right; type Relocations; key Right; key Down; key Down; pause; "
            "type Variable Statistics; key Right; type Strings; popup View Formatted; pause; 57665",
        {"session-image-statistics.png", "session-page-relocations.png", "session-strings-formatted.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 4u) << session.transcript();
    EXPECT_THAT(session.failures(), ::testing::IsEmpty());
    const std::vector<std::string> items = session.chunks[0].values("item");
    EXPECT_THAT(items, Contains("Function Statistics")) << session.transcript();
    EXPECT_THAT(items, Contains(StartsWith("One Caller ("))) << session.transcript();
    EXPECT_THAT(session.chunks[0].last("item"), HasSubstr("once")) << session.transcript();
    const std::vector<std::string> relocations = session.chunks[1].values("item");
    EXPECT_THAT(relocations, Contains("Relocations")) << session.transcript();
    EXPECT_THAT(session.chunks[1].last("item"),
                ::testing::AllOf(StartsWith("0x"), HasSubstr(" = "), HasSubstr("lonely")))
        << session.transcript();
    EXPECT_THAT(session.chunks[2].values("item"), Contains("Strings (1)")) << session.transcript();
    for (const char* screen :
         {"session-image-statistics.png", "session-page-relocations.png", "session-strings-formatted.png"})
        EXPECT_TRUE(std::filesystem::exists(std::string(OLV_SCREENS_DIR "/") + screen)) << screen;
}

// An analysed DLL's image node opens its call graph, call tree and caller tree from its popup menu: the
// graph shows a node per function that calls or is called, captioned by its name.
TEST_F(OlvaniSession, OpensAnImagesCallGraphAndCallTree)
{
    m_data.write("g.c", "static int leaf(int a) { return a * 3; }\n"
                        "static int middle(int a) { return leaf(a) + leaf(a + 1); }\n"
                        "__declspec(dllexport) int top(int a) { return middle(a) + leaf(a); }\n");
    const std::string data = m_data.path().str();
    buildDll("g", {"-O0", "-fno-inline"});

    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const Session session =
        run("select $/; folder " + data + "; 1410; " + root + "; 1412; " + root +
                " > g.dll; tab Objects; key End; key Up; popup Call Graph; pause; tab Objects; "
                "key End; key Up; popup Call Tree; pause; tab Objects; key End; key Up; popup "
                "Caller Tree; pause; 57665",
            {"call-graph.png", "call-tree.png", "caller-tree.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 4u) << session.transcript();
    EXPECT_THAT(session.failures(), ::testing::IsEmpty());
    EXPECT_THAT(session.chunks[0].values("window"), Contains("Call Graph")) << session.transcript();
    const std::vector<std::string> nodes = session.chunks[0].values("node");
    for (const char* name : {"top ", "middle ", "leaf "})
        EXPECT_THAT(nodes, Contains(HasSubstr(name))) << session.transcript();
    EXPECT_THAT(session.chunks[1].values("window"), Contains("Call Tree")) << session.transcript();
    EXPECT_THAT(session.chunks[2].values("window"), Contains("Caller Tree")) << session.transcript();
    for (const char* screen : {"call-graph.png", "call-tree.png", "caller-tree.png"})
        EXPECT_TRUE(std::filesystem::exists(std::string(OLV_SCREENS_DIR "/") + screen)) << screen;
}

// A clang/lld DLL's module node, last under its tree on the "Objects" tab: opening it reads the
// image's exports and its program database: the source file with its lines, then the functions.
TEST_F(OlvaniSession, BrowsesTheSymbolsOfADllsModule)
{
    m_data.write("m.c", "struct Point { int x; int y; };\n"
                        "int counter = 1;\n"
                        "static int helper(struct Point* p) { return p->x + counter; }\n"
                        "__declspec(dllexport) int twice(int x)\n"
                        "{\n"
                        "    struct Point p = {x, 2};\n"
                        "    return 2 * helper(&p);\n"
                        "}\n");
    const std::string data = m_data.path().str();
    olv::testing::runPeer(
        {"clang", "--target=i686-pc-windows-msvc", "-g", "-gcodeview", "-c", "m.c", "-o", "m.obj"}, data);
    olv::testing::runPeer({"lld-link", "/dll", "/debug", "/noentry", "/out:m.dll", "m.obj"}, data);
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const Session session =
        run("select $/; folder " + data + "; 1410; " + root + "; 1412; " + root +
                " > m.dll; tab Objects; key End; key Right; key Down; key Right; key Down; "
                "key Right; key Down; key Down; type Functions; key Right; key Down; pause; 57665",
            {"session-module-symbols.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 2u) << session.transcript();
    EXPECT_THAT(session.failures(), ::testing::IsEmpty());
    const std::vector<std::string> items = session.chunks[0].values("item");
    EXPECT_THAT(items, Contains(::testing::EndsWith("m.dll"))) << session.transcript();
    EXPECT_THAT(items, Contains("Source Files")) << session.transcript();
    EXPECT_THAT(items, Contains("m.c")) << session.transcript();
    EXPECT_THAT(items, Contains(::testing::StartsWith("Path = "))) << session.transcript();
    EXPECT_THAT(items, Contains("Functions")) << session.transcript();
    EXPECT_EQ(session.chunks[0].last("item"), "twice") << session.transcript();
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/session-module-symbols.png"));
}

// A type library that widl makes opens on the "Objects" tab as its record tree; its last type
// info, an interface, expands to its functions. The tree's first node is the library's code
// model, whose interface expands through the code tree to its method and the method's return type.
TEST_F(OlvaniSession, OpensATypeLibraryAsItsRecordTree)
{
    m_data.write("lib.idl", "typedef long HRESULT;\n"
                            "[uuid(00000000-0000-0000-C000-000000000046), object]\n"
                            "interface IUnknown { HRESULT QueryInterface([in] long riid, [out] long *ppv);"
                            " unsigned long AddRef(); unsigned long Release(); }\n"
                            "[uuid(11111111-2222-3333-4444-555555555555), version(1.2)]\n"
                            "library Shown {\n"
                            "  [uuid(22222222-2222-3333-4444-555555555555), object]\n"
                            "  interface IShown : IUnknown { HRESULT Run([in] long count); }\n"
                            "}\n");
    const std::string data = m_data.path().str();
    olv::testing::runPeer({"i686-w64-mingw32-widl", "-t", "-o", "lib.tlb", "lib.idl"}, data);
    const std::string root = "select $/ > " + std::filesystem::path(data).filename().string();
    const Session session = run(
        "select $/; folder " + data + "; 1410; " + root + "; 1412; " + root +
            " > lib.tlb; tab Objects; key End; key Right; key End; key Right; key Down; pause; "
            "key Home; key Right; key Down; key Down; key Right; key Down; key Right; key Down; pause; 57665",
        {"tlb-objects-functions.png", "tlb-model-interface.png"});
    EXPECT_EQ(session.exitCode, 0) << session.transcript();
    ASSERT_EQ(session.chunks.size(), 3u) << session.transcript();
    EXPECT_THAT(session.failures(), ::testing::IsEmpty());
    EXPECT_EQ(session.chunks[0].last("tab"), "Objects") << session.transcript();
    EXPECT_THAT(session.chunks[0].values("item"), Contains("Functions")) << session.transcript();
    EXPECT_EQ(session.chunks[0].last("item"), "QueryInterface") << session.transcript();
    const std::vector<std::string> model = session.chunks[1].values("item");
    EXPECT_THAT(model, Contains("Shown")) << session.transcript();
    EXPECT_THAT(model, Contains("interface IShown : IUnknown")) << session.transcript();
    EXPECT_THAT(model, Contains("Run(int count)")) << session.transcript();
    EXPECT_EQ(session.chunks[1].last("item"), "Return Type = HRESULT") << session.transcript();
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/tlb-objects-functions.png"));
    EXPECT_TRUE(std::filesystem::exists(OLV_SCREENS_DIR "/tlb-model-interface.png"));
}

} // namespace
} // namespace olv::app::sessiontest
