// The image statistics of a MinGW-built DLL (package gcc-mingw-w64-i686-win32, -O0, no
// inlining, exports by a .def file) beside the peers: the callers of each function against the
// direct call sites i686-w64-mingw32-objdump -d shows, "Exports" against llvm-readobj
// --coff-exports, the pages' relocations against llvm-readobj --coff-basereloc, and "Strings"
// and the class's vtable against the source and nm.
#include "testing/PeScan.h"

#include "native/CallGraphBuilder.h"
#include "native/PEStatistics.h"

#include "app/actions/ObjectDependencies.h"

#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace olv::native {
namespace {

using olv::testing::runPeer;

// The calls are laid out so that each list has an answer: once and word are called from first
// alone, shared from first and second, and lonely_one and lonely_two from nowhere, kept by the
// used attribute. The table and the virtual area() give calls through pointers, which have no
// named target in the disassembly and are not direct call sites.
constexpr const char* kSource = R"(struct Shape {
    virtual ~Shape() {}
    virtual int area() const { return 0; }
};
struct Square : Shape {
    int side = 3;
    int area() const override { return side * side; }
};
extern "C" {
__attribute__((used)) static int lonely_one(int a) { return a * 3; }
__attribute__((used)) static int lonely_two(int a) { return a * 5; }
static int once(int a) { return a + 1; }
static int shared(int a) { return a - 1; }
static const char* word(int x)
{
    switch (x) { case 0: return "zero"; case 1: return "one"; case 2: return "two";
    case 3: return "three"; case 4: return "four"; default: return "many"; }
}
static int (*table[])(int) = {once, shared};
const char* label = "calls fixture";
int first(int a) { return once(a) + shared(a) + (int)word(a)[0]; }
int second(int a) { return shared(a) * shared(a + 1) + table[a & 1](a); }
int third(int a) { Square s; Shape* p = &s; return p->area() + second(a) + label[a & 3]; }
}
)";

constexpr const char* kDef = "EXPORTS\n    first\n    second\n    third\n";
const char* const kLiterals[] = {"zero", "one", "two", "three", "four", "many", "calls fixture"};

std::set<std::string> names(const VectorObject& objects)
{
    std::set<std::string> out;
    for (const Ref<Object>& object : objects)
        if (auto* method = asKindOf<MethodPE>(object.get()))
            out.insert(method->getName().str());
    return out;
}

// The addresses llvm-readobj --coff-basereloc lists but the padding, where the model holds the
// word (sections it holds no bytes of, .tls and .CRT, have no words to show).
std::set<std::uint32_t> relocatedWords(const ObjectFilePE& image, const std::string& path)
{
    std::set<std::uint32_t> relocated;
    std::istringstream in(runPeer({"llvm-readobj", "--coff-basereloc", path}).out);
    const std::regex entry(R"(^\s*Address: 0x([0-9A-Fa-f]+)$)");
    // The tool prints an entry's Type before its Address, so the last type seen belongs to the
    // address line at hand. ABSOLUTE entries only pad a block to its alignment and relocate
    // nothing.
    std::string type;
    for (std::string line; std::getline(in, line);) {
        if (line.find("Type: ") != std::string::npos)
            type = line.substr(line.find("Type: ") + 6);
        std::smatch m;
        std::uint32_t word = 0;
        if (std::regex_match(line, m, entry) && type != "ABSOLUTE" &&
            image.readDword(static_cast<std::uint32_t>(std::stoul(m[1], nullptr, 16)), word))
            relocated.insert(static_cast<std::uint32_t>(std::stoul(m[1], nullptr, 16)));
    }
    return relocated;
}

// The texts "Strings" lists; none of them starts at a relocated word.
std::set<std::string> listedStrings(ObjectFilePE& image, const std::set<std::uint32_t>& relocated)
{
    // Walks the filter with the caption "Strings" and collects the texts. The relocation check
    // sits in here, so each test that calls this function makes it too. A renamed caption would
    // give an empty set, which the callers' checks for known texts then report.
    std::set<std::string> strings;
    auto out = make<VectorObject>();
    for (const Ref<FilterVectorPE>& filter : makeStaticObjectFilters(&image))
        if (filter->getCaption() == "Strings")
            filter->walk(out.get());
    for (const Ref<Object>& object : *out) {
        const auto* text = asKindOf<StaticObjectPE>(object.get());
        strings.insert(text->getValueText().str());
        EXPECT_FALSE(relocated.count(text->getStart())) << "a pointer: " << text->toString().str();
    }
    return strings;
}

class PeStatisticsPeer : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new olv::testing::TempDir();
        s_dir->write("s.cpp", kSource);
        s_dir->write("s.def", kDef);
        // -O0 and -fno-inline keep the calls of the source as call instructions that objdump can
        // show. --dynamicbase asks for an image that can be loaded elsewhere, which needs the base
        // relocations the tests compare.
        runPeer({"i686-w64-mingw32-g++", "-O0", "-fno-inline", "-shared", "-Wl,--dynamicbase", "-o", "s.dll",
                 "s.cpp", "s.def"},
                s_dir->path().str());
        s_path = new std::string(s_dir->path("s.dll").str());
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        delete s_path;
    }
    static olv::testing::TempDir* s_dir;
    static std::string* s_path;
};

olv::testing::TempDir* PeStatisticsPeer::s_dir = nullptr;
std::string* PeStatisticsPeer::s_path = nullptr;

TEST_F(PeStatisticsPeer, CallerFiltersAgreeWithObjdumpsCallSites)
{
    Ref<ObjectExe> exe = olv::testing::readPeImage(*s_path);
    ASSERT_TRUE(exe && exe->getImage());
    ObjectFilePE& image = *exe->getImage();
    image.ensureAnalyzed();

    // Per callee of the fixture's own functions, the distinct functions that call it directly.
    std::istringstream in(runPeer({"i686-w64-mingw32-objdump", "-d", *s_path}).out);
    // A header line such as "10001000 <_first>:" opens a function, and the call lines after it
    // belong to that function until the next header. The call pattern wants a hexadecimal target,
    // which leaves out calls through a register or memory, and the excluded plus sign drops
    // targets inside a function, such as <_first+0x10>.
    const std::regex header(R"(^[0-9a-f]+ <(.*)>:$)");
    const std::regex call(R"(\scall\s+[0-9a-f]+ <([^>+]+)>)");
    std::map<std::string, std::set<std::string>> callers;
    std::string current;
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_match(line, m, header))
            current = m[1];
        else if (std::regex_search(line, m, call))
            callers[m[1]].insert(current);
    }
    const std::set<std::string> fixture{"_lonely_one", "_lonely_two", "_once", "_shared", "_word"};
    std::set<std::string> one, many, none;
    for (const std::string& f : fixture) {
        // Counts functions, not call sites: second calls shared twice but is in the set once, so
        // shared has the two callers first and second, while once and word have one, first. Asking
        // count() before indexing keeps callers from gaining empty entries.
        const std::size_t n = callers.count(f) ? callers[f].size() : 0;
        (n == 0 ? none : n == 1 ? one : many).insert(f.substr(1));
    }
    // Stops the test if the disassembly was not understood: with no call lines matched, all five
    // names would land in none.
    ASSERT_EQ(none, (std::set<std::string>{"lonely_one", "lonely_two"}));

    const std::vector<Ref<FilterVectorPE>> filters = makeMethodFilters(&image);
    // Returns the fixture's names under one caption, leaving out functions of the runtime. The
    // model's names lack the leading underscore of the symbols, so it is put back for the lookup.
    // An unknown caption gives an empty set, which fails against the three expected sets, as none
    // of them is empty.
    auto listed = [&](const char* caption) {
        for (const Ref<FilterVectorPE>& filter : filters)
            if (filter->getCaption() == caption) {
                auto out = make<VectorObject>();
                filter->walk(out.get());
                std::set<std::string> mine;
                for (const std::string& name : names(*out))
                    if (fixture.count("_" + name))
                        mine.insert(name);
                return mine;
            }
        return std::set<std::string>();
    };
    EXPECT_EQ(listed("One Caller"), one);
    EXPECT_EQ(listed("Multiple Callers"), many);
    EXPECT_EQ(listed("Unreferenced"), none);
}

// Among the fixture's own functions, the call graph's edges are objdump's direct call sites,
// and the call tree's top holds those that call and that none calls.
TEST_F(PeStatisticsPeer, CallGraphAgreesWithObjdumpsCallSites)
{
    Ref<ObjectExe> exe = olv::testing::readPeImage(*s_path);
    ASSERT_TRUE(exe && exe->getImage());
    ObjectFilePE& image = *exe->getImage();
    image.ensureAnalyzed();

    const std::set<std::string> fixture{"first",  "second", "third",      "once",
                                        "shared", "word",   "lonely_one", "lonely_two"};
    std::istringstream in(runPeer({"i686-w64-mingw32-objdump", "-d", *s_path}).out);
    const std::regex header(R"(^[0-9a-f]+ <_?(.*)>:$)");
    const std::regex call(R"(\scall\s+[0-9a-f]+ <_?([^>+]+)>)");
    std::set<std::pair<std::string, std::string>> sites;
    std::set<std::string> calling, called;
    std::string current;
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_match(line, m, header))
            current = m[1];
        else if (std::regex_search(line, m, call) && fixture.count(current) && fixture.count(m[1])) {
            // A pair is kept once however many sites it has, so the two calls of shared in second
            // make one edge. By the source the pairs are first to once, shared and word, second to
            // shared, and third to second.
            sites.emplace(current, m[1]);
            calling.insert(current);
            called.insert(m[1]);
        }
    }
    ASSERT_FALSE(sites.empty());

    // Cuts a label down to what follows its last "::", so a method shown inside a class or
    // namespace compares by its plain name: Some::first becomes first.
    auto bare = [](const String& label) {
        const std::string text = label.str();
        const std::size_t colons = text.rfind("::");
        return colons == std::string::npos ? text : text.substr(colons + 2);
    };
    const CallGraphBuilder builder;
    Ref<app::GraphModel> graph = builder.buildCallGraph(image);
    std::set<std::pair<std::string, std::string>> edges;
    for (int i = 0; i < graph->nedges(); ++i) {
        const std::string from = bare(graph->node(graph->edge(i).from).shownText());
        const std::string to = bare(graph->node(graph->edge(i).to).shownText());
        if (fixture.count(from) && fixture.count(to))
            edges.emplace(from, to);
    }
    EXPECT_EQ(edges, sites);

    // Here first and third remain: second calls shared but is called by third, and lonely_one and
    // lonely_two are left out because they call nothing.
    std::set<std::string> expectedTop;
    for (const std::string& f : calling)
        if (!called.count(f))
            expectedTop.insert(f);
    std::set<std::string> top;
    Ref<ObjectVector> tree = builder.buildCallTree(image);
    for (const Ref<Object>& node : *tree)
        if (auto* dependencies = asKindOf<app::ObjectDependencies>(node.get()))
            if (auto* method = asKindOf<MethodPE>(dependencies->getObject()))
                if (const std::string name = bare(getMethodLabel(*method)); fixture.count(name))
                    top.insert(name);
    EXPECT_EQ(top, expectedTop);
}

TEST_F(PeStatisticsPeer, ExportsRelocationsStringsAndVtablesAgreeWithThePeers)
{
    Ref<ObjectExe> exe = olv::testing::readPeImage(*s_path);
    ASSERT_TRUE(exe && exe->getImage());
    ObjectFilePE& image = *exe->getImage();
    image.ensureAnalyzed();
    const std::vector<Ref<FilterVectorPE>> methods = makeMethodFilters(&image);
    const std::vector<Ref<FilterVectorPE>> data = makeStaticObjectFilters(&image);
    auto walk = [](const std::vector<Ref<FilterVectorPE>>& filters, const char* caption) {
        auto out = make<VectorObject>();
        for (const Ref<FilterVectorPE>& filter : filters)
            if (filter->getCaption() == caption)
                filter->walk(out.get());
        return out;
    };

    // Exports.
    std::set<std::string> exported;
    {
        std::istringstream in(runPeer({"llvm-readobj", "--coff-exports", *s_path}).out);
        const std::regex name(R"(^\s*Name: (\S+)$)");
        for (std::string line; std::getline(in, line);)
            if (std::smatch m; std::regex_match(line, m, name))
                exported.insert(m[1]);
    }
    std::set<std::string> mine;
    const Ref<VectorObject> exports = walk(methods, "Exports");
    for (const Ref<Object>& object : *exports)
        // The entry point stands among the exports without an ordinal.
        if (auto* e = asKindOf<MethodPEExport>(object.get()); e && e->getOrdinal() >= 0)
            mine.insert(e->getExportName().str());
    EXPECT_EQ(mine, exported);

    // Every base relocation but the padding, each on its page's "Relocations".
    const std::set<std::uint32_t> relocated = relocatedWords(image, *s_path);
    ASSERT_FALSE(relocated.empty());
    std::set<std::uint32_t> shown;
    // A page may give null instead of a list. An item is either a reference that knows its address
    // or a plain double word whose name is the address in hexadecimal; both go into one set.
    for (const auto& [number, page] : image.getPages())
        if (Ref<ObjectVector> relocations = makePageRelocations(*page))
            for (const Ref<Object>& item : *relocations) {
                if (auto* reference = asKindOf<RelocationReferencePE>(item.get()))
                    shown.insert(reference->getAddress());
                else if (auto* word = asKindOf<ObjectPropDword>(item.get()))
                    shown.insert(static_cast<std::uint32_t>(std::stoul(word->getName().str(), nullptr, 16)));
            }
    std::vector<std::uint32_t> missing, extra;
    // Both differences need sorted input, which std::set gives. Taking them both ways tells a
    // relocation the pages lack from one they show in excess.
    std::set_difference(relocated.begin(), relocated.end(), shown.begin(), shown.end(),
                        std::back_inserter(missing));
    std::set_difference(shown.begin(), shown.end(), relocated.begin(), relocated.end(),
                        std::back_inserter(extra));
    // front() is not reached on an empty vector: gtest evaluates the streamed message only when
    // the check has failed, and then the vector has an element.
    EXPECT_TRUE(missing.empty()) << missing.size() << " missing, first " << std::hex << missing.front();
    EXPECT_TRUE(extra.empty()) << extra.size() << " extra, first " << std::hex << extra.front();

    // Every literal of the source among "Strings", and no relocated pointer (label's, to its
    // text); the class's table among the vtables.
    const std::set<std::string> strings = listedStrings(image, relocated);
    for (const char* literal : kLiterals)
        EXPECT_TRUE(strings.count(literal) || strings.count(std::string("\"") + literal + "\"")) << literal;
    const std::string symbols = runPeer({"i686-w64-mingw32-nm", *s_path}).out;
    const std::size_t at = symbols.find(" R __ZTV6Square");
    ASSERT_NE(at, std::string::npos);
    // nm prints the address at the start of the symbol's line, so the number is read from after
    // the preceding newline; on the first line rfind gives npos, which plus 1 is 0. Subtracting
    // the base gives the image-relative address the model uses, and 8 skips the two words before
    // the first function pointer in a MinGW i386 vtable.
    const auto vtable =
        static_cast<std::uint32_t>(std::stoul(symbols.substr(symbols.rfind('\n', at) + 1), nullptr, 16)) -
        image.getImageBase32() + 8;
    // Discovery reads MinGW's vtables, which follow one another in .rdata, as one table of
    // function pointers; the class's table is under one of the two lists.
    const Object* object = image.findObjectAt(vtable);
    const Ref<VectorObject> vtables = walk(data, "Virtual Function Tables");
    const Ref<VectorObject> pointers = walk(data, "FunctionPointer");
    EXPECT_TRUE(object && (vtables->indexOf(object) >= 0 || pointers->indexOf(object) >= 0))
        << (object ? object->toString().str() : "nothing");
}

// A library clang compiles and lld links at a base whose bytes are letters: its pointer to a
// text ("calls fixture" after 66 bytes of another, at 0x41422042) reads "B BA", yet it is a
// pointer, as the page's relocations say.
TEST(PeStatisticsClangPeer, RelocatedPointersAreNoStrings)
{
    olv::testing::TempDir dir;
    // The length of head and the base address work together: 0x41420000 + 0x2000 + 66 is
    // 0x41422042, stored as the bytes 42 20 42 41, the letters "B BA". A change to either can turn
    // the pointer into bytes that no longer look like text, and the test would then show nothing.
    dir.write("v.c",
              "const char head[] = \"a text that comes first in the read-only data, sixty-eight bytes.\";\n"
              "static int counter = 1;\nconst char* label = \"calls fixture\";\n"
              "__declspec(dllexport) const char* next(void) { return counter++ ? label : head; }\n");
    runPeer({"clang", "--target=i686-pc-windows-msvc", "-O1", "-c", "v.c", "-o", "v.obj"}, dir.path().str());
    // Without an entry point and default libraries the link needs nothing but v.obj, so no MSVC
    // runtime has to be installed.
    runPeer({"lld-link", "/dll", "/noentry", "/nodefaultlib", "/base:0x41420000", "v.obj", "/out:v.dll"},
            dir.path().str());
    const std::string path = dir.path("v.dll").str();
    Ref<ObjectExe> exe = olv::testing::readPeImage(path);
    ASSERT_TRUE(exe && exe->getImage());
    ObjectFilePE& image = *exe->getImage();
    image.ensureAnalyzed();
    const std::set<std::uint32_t> relocated = relocatedWords(image, path);
    ASSERT_FALSE(relocated.empty());
    // The call itself checks that no listed string starts at a relocated word; the count adds that
    // the real text is still found, so dropping all strings would not pass.
    EXPECT_TRUE(listedStrings(image, relocated).count("calls fixture"));
}

// Cut copies of the fixture, from the headers to the end: each reads as a tree or an error, and
// an image that reads gives both statistics nodes and its pages' relocations.
TEST_F(PeStatisticsPeer, CutImagesGiveNodesOrErrors)
{
    std::ifstream in(*s_path, std::ios::binary);
    const std::vector<char> whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Also keeps the step of the second loop above zero: whole.size() / 96 would be 0 for fewer
    // than 96 bytes.
    ASSERT_GT(whole.size(), 4096u);
    std::vector<std::size_t> cuts;
    // Steps of 64 bytes give 16 cuts through the start of the file, from an empty file to 960
    // bytes; the rest gets coarser steps.
    for (std::size_t cut = 0; cut < 1024; cut += 64)
        cuts.push_back(cut);
    for (std::size_t cut = 1024; cut < whole.size(); cut += whole.size() / 96)
        cuts.push_back(cut);
    int read = 0;
    for (std::size_t cut : cuts) {
        const std::string path = s_dir->path("cut.dll").str();
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before it is read. The cuts share one path, so trunc clears what the previous
        // one left.
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(whole.data(), static_cast<std::streamsize>(cut));
        try {
            Ref<ObjectExe> exe = olv::testing::readPeImage(path);
            if (!exe || !exe->getImage())
                continue;
            ObjectFilePE& image = *exe->getImage();
            image.ensureAnalyzed();
            // The results are thrown away; what is tested is that building them ends without a
            // crash or a foreign exception. Only EFormat is accepted as a refusal.
            FunctionStatisticsPE(&image).getChildren();
            VariableStatisticsPE(&image).getChildren();
            for (const auto& [number, page] : image.getPages())
                makePageRelocations(*page);
            ++read;
        } catch (const EFormat&) {
        }
    }
    // Without this the test would pass if every cut were refused.
    EXPECT_GT(read, 0);
}

} // namespace
} // namespace olv::native
