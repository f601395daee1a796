// The call graph of MinGW-made images (packages gcc-mingw-w64-i686-win32,
// binutils-mingw-w64-i686) beside the direct call sites i686-w64-mingw32-objdump -d lists: a
// program and a library of C with switches whose cases call, function pointers and calls that
// never return, built at -O0 and -O2 and analysed with their symbols, and the MinGW runtime
// libraries the same packages install. An edge joins the function that holds a call site to
// the function it calls; calls into import thunks give none. Recall and precision are taken
// over the edges, and a function the image's symbols name is shown by that name.
#include "testing/PeScan.h"

#include "native/CallGraphBuilder.h"
#include "native/PEStatistics.h"

#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string_view>
#include <vector>

namespace olv::native {
namespace {

using olv::testing::runPeer;
using Edge = std::pair<std::uint32_t, std::uint32_t>;

// The C program under test, compiled by gcc at run time. f0 to f3 are noinline so that calls to
// them are not inlined away at -O2. The switches put calls inside case bodies, and code after a
// call to fatal or stop belongs to another function or branch, because those calls do not return.
// Calls through ops and through by_pointer's argument have no fixed target, so neither side may
// list an edge for them. recurse calls itself, which gives an edge with the same address at both
// ends.
constexpr const char* kCorpus = R"(#include <stdio.h>
#include <stdlib.h>
#include <string.h>
__attribute__((noinline)) int f0(int x) { return x + 1; }
__attribute__((noinline)) int f1(int x) { return x * 3; }
__attribute__((noinline)) int f2(int x) { return x - 7; }
__attribute__((noinline)) int f3(int x) { return x ^ 0x55; }
int pick(int k, int x) {
    int r = f0(x);
    switch (k) {
    case 0: r += f1(x); break;
    case 1: r += f2(x); break;
    case 2: r += f1(x) * f3(x); break;
    case 3: r -= f3(x); break;
    case 4: r ^= f2(f1(x)); break;
    case 5: r += f1(x) + f2(x);
    }
    return r;
}
const char* describe(int k) {
    switch (k) {
    case 10: return f0(k) > 3 ? "ten" : "small";
    case 11: return "eleven";
    case 12: printf("twelve %d\n", f2(k)); return "twelve";
    case 13: return f3(k) & 1 ? "odd" : "even";
    case 14: return "fourteen";
    default: return "many";
    }
}
static void fatal(const char* why) __attribute__((noreturn));
static void fatal(const char* why) { fprintf(stderr, "fatal: %s\n", why); exit(2); }
int checked(int x) { if (x < 0) fatal("negative"); return f1(x) + f0(x); }
static int after_fatal(int x) { return f2(x) + 1; }
typedef int (*op)(int);
static op ops[] = { f0, f1, f2, f3 };
int apply(int k, int x) { return ops[k & 3](x) + f0(k); }
static int by_pointer(op o, int x) { return o(x) + o(x + 1); }
static int compare(const void* a, const void* b) { return *(const int*)a - *(const int*)b; }
static void sort_some(int* v, int n) { qsort(v, n, sizeof *v, compare); }
int walk(int n) {
    int s = 0;
    for (int i = 0; i < n; ++i)
        switch (i % 7) {
        case 0: s += f0(i); break;
        case 1: s += f1(i); break;
        case 2: s += f2(i); break;
        case 3: s += f3(i); break;
        case 4: s += pick(i, s); break;
        case 5: s += apply(i, s); break;
        default: s--;
        }
    return s;
}
static int recurse(int n) { return n <= 1 ? 1 : n * recurse(n - 1) + f0(n); }
void stop(int code) __attribute__((noreturn));
void stop(int code) { if (code > 5) abort(); exit(code); }
int run(int argc, const char* text) {
    int v[8];
    for (int i = 0; i < 8; ++i) v[i] = (argc * i) ^ 5;
    sort_some(v, 8);
    int s = pick(argc, 3) + checked(argc) + after_fatal(argc) + apply(argc, 4) + by_pointer(f3, argc) +
            walk(argc + 20) + recurse(argc + 3) + v[3];
    if (s == 12345) stop(s & 7);
    printf("%d %s %d\n", s, describe(argc + 9), (int)strlen(text));
    return s;
}
)";

constexpr const char* kProgramMain = "int run(int, const char*);\n"
                                     "int main(int argc, char** argv) { return run(argc, argv[0]) & 1; }\n";

// What objdump shows: the symbols it heads code with, the direct call sites under them, and
// the import thunks (a jump through an import's slot).
struct PeerListing {
    // Keyed by absolute address, as objdump prints it. The names keep their leading underscore,
    // since they serve the report and not the name check.
    std::map<std::uint32_t, std::string> headers;
    std::set<Edge> edges;
    // Each entry is the address of the jump itself, which is also the address a call to that thunk
    // names as its target.
    std::set<std::uint32_t> thunks;
    // The first call site of each edge.
    std::map<Edge, std::uint32_t> sites;
};

// Reads the leading hexadecimal number and stops at the first other character, so "401234 <_f1>"
// gives 0x401234. Leading blanks and a 0x prefix are accepted too, which the callers rely on. Text
// without a digit at its start makes std::stoul throw.
std::uint32_t hex(std::string_view text)
{
    return static_cast<std::uint32_t>(std::stoul(std::string(text), nullptr, 16));
}

// The absolute addresses of the image's import slots, as llvm-readobj lists its imports.
std::set<std::uint32_t> importSlots(const std::string& file)
{
    std::istringstream in(runPeer({"llvm-readobj", "--file-headers", "--coff-imports", file}).out);
    std::set<std::uint32_t> slots;
    // base must be known before the first table address is read; the file headers, which hold
    // ImageBase, are printed ahead of the imports. Each library's table line sets next afresh.
    std::uint32_t base = 0, next = 0;
    for (std::string line; std::getline(in, line);) {
        // Cuts the indentation. On a blank line find_first_not_of returns npos, and the min turns
        // that into the line's length, so substr gives an empty view instead of throwing.
        const std::string_view text =
            std::string_view(line).substr(std::min(line.find_first_not_of(' '), line.size()));
        if (text.starts_with("ImageBase: 0x"))
            base = hex(text.substr(13));
        else if (text.starts_with("ImportAddressTableRVA: 0x"))
            next = base + hex(text.substr(25));
        else if (text.starts_with("Symbol: ")) {
            // Slots are four bytes wide and follow the order of the listed symbols. With an image
            // base of 0x400000 and a table at 0x6100, the first two symbols get 0x406100 and
            // 0x406104.
            slots.insert(next);
            next += 4;
        }
    }
    return slots;
}

PeerListing objdumpCalls(const std::string& file)
{
    // The slots are needed before the listing is read, because they tell a jump through an import
    // from a jump through some other pointer.
    const std::set<std::uint32_t> slots = importSlots(file);
    const std::string listing = runPeer({"i686-w64-mingw32-objdump", "-d", "--no-show-raw-insn", file}).out;
    PeerListing peer;
    std::uint32_t current = 0;
    bool inFunction = false;
    // Call sites are gathered here first and filtered after the loop, since a thunk may be listed
    // after the calls that use it.
    std::vector<std::pair<Edge, std::uint32_t>> sites;
    std::istringstream in(listing);
    for (std::string line; std::getline(in, line);) {
        // "00401000 <_f0>:"
        if (!line.empty() && line.back() == ':' && line.find(" <") != std::string::npos && line[0] != ' ') {
            // This address becomes the caller of every call site up to the next header. A call is
            // thus credited to the nearest symbol above it.
            current = hex(line.substr(0, line.find(' ')));
            peer.headers[current] = line.substr(line.find('<') + 1, line.rfind('>') - line.find('<') - 1);
            inFunction = true;
            continue;
        }
        // "  401003:\tcall   401234 <_f1>"
        const auto colon = line.find(":\t");
        // Skips blank lines, section titles and whatever comes ahead of the first header, where no
        // caller is known yet.
        if (!inFunction || colon == std::string::npos)
            continue;
        const std::string_view text = std::string_view(line).substr(colon + 2);
        // A parenthesis marks an indexed operand, as in a switch's jump through its table, so such
        // a jump is no thunk. The substr(8) starts at the 0x after the star.
        if (text.starts_with("jmp    *0x") && text.find('(') == std::string_view::npos &&
            slots.count(hex(text.substr(8))))
            peer.thunks.insert(hex(line.substr(0, colon)));
        // A direct call has its target's hexadecimal digits right after the padding, at index 7.
        // An indirect call has a star there and is passed over, and the length test keeps that
        // index inside the text.
        if (!text.starts_with("call   ") || text.size() < 8 ||
            !std::isxdigit(static_cast<unsigned char>(text[7])))
            continue;
        sites.push_back({{current, hex(text.substr(7))}, hex(line.substr(0, colon))});
    }
    for (const auto& [edge, site] : sites)
        if (!peer.thunks.count(edge.second)) {
            // A function that calls another three times still gives one edge, because the set
            // folds equal pairs. emplace leaves an existing entry alone, so the site kept is the
            // first in listing order.
            peer.edges.insert(edge);
            peer.sites.emplace(edge, site);
        }
    return peer;
}

// The graph's edges as absolute start addresses, and each node's caption.
struct OurGraph {
    std::set<Edge> edges;
    // Holds just the nodes at an end of some edge; a function that neither calls nor is called
    // does not appear, so its name is not checked.
    std::map<std::uint32_t, std::string> captions;
};

OurGraph ourCalls(const ObjectFilePE& image)
{
    OurGraph ours;
    const Ref<app::GraphModel> graph = CallGraphBuilder().buildCallGraph(image);
    const std::uint32_t base = image.getImageBase32();
    auto address = [&](int node) {
        // A node's name is its start relative to the image base, written in hexadecimal. Adding
        // the base makes it comparable with objdump's addresses: a node "1000" in an image at
        // 0x400000 is 0x401000.
        const std::uint32_t at = base + hex(graph->node(node).name.view());
        ours.captions[at] = graph->node(node).shownText().str();
        return at;
    };
    for (int i = 0; i < graph->nedges(); ++i)
        ours.edges.emplace(address(graph->edge(i).from), address(graph->edge(i).to));
    return ours;
}

// The name a C programmer wrote, as the image's functions take it: without the underscore of
// 32-bit C names and a stdcall name's "@" and argument bytes.
std::string sourceName(std::string name)
{
    // A name without the underscore is returned whole, even if it ends in "@" and digits.
    if (!name.starts_with('_'))
        return name;
    name.erase(0, 1);
    // The "@" is cut just when nothing but digits follows it and something stands before it.
    // "_Sleep@4" becomes "Sleep", while "_a@b" becomes "a@b".
    const auto at = name.rfind('@');
    if (at != std::string::npos && at > 0 && at + 1 < name.size() &&
        name.find_first_not_of("0123456789", at + 1) == std::string::npos)
        name.erase(at);
    return name;
}

// What the model holds at an address: a function (by call type), a place inside one, or else.
std::string kindAt(const ObjectFilePE& image, std::uint32_t address)
{
    // The address is relative to the image base here, unlike the absolute ones in the peer's
    // listing, so callers subtract the base first.
    const Object* object = image.findObjectAt(address);
    std::uint32_t start = 0, size = 0;
    ObjectFilePE::getAddressRange(object, start, size);
    // The subtraction is unsigned, so an address below start wraps to a huge value and counts as
    // outside. Taking at least 1 for the size lets an object of size zero still cover its own
    // start.
    if (!object || address - start >= std::max<std::uint32_t>(size, 1))
        return "nothing";
    if (const auto* method = asKindOf<MethodPE>(object)) {
        const std::string kind = method->getCallType() == MethodPE::kCallIrregular ? "block"
                                 : method->getCallType() == MethodPE::kCallHandler ? "handler"
                                                                                   : "fn";
        // A call site normally lies inside its function, so the report shows it as "in fn" with
        // the function's name. The bare kind means the address is exactly the start.
        return start == address ? kind : "in " + kind + " " + method->getName().str();
    }
    if (asKindOf<StaticObjectPE>(object))
        return "data";
    if (asKindOf<JumpTable>(object))
        return "thunks";
    return "padding";
}

struct Figures {
    // Sizes of the two edge sets and of their intersection. They are kept as counts so that
    // several images can be summed before dividing. An empty set gives a ratio of 1, so no edges
    // at all counts as full agreement.
    std::size_t peer = 0, ours = 0, both = 0;
    double recall() const { return peer ? double(both) / double(peer) : 1; }
    double precision() const { return ours ? double(both) / double(ours) : 1; }
};

// The text symbols nm lists, by address (aliases share one), and the names objdump -t gives a
// function's type.
struct TextSymbols {
    // Each address holds both spellings of a symbol, as nm prints it and as sourceName shortens
    // it, so a caption may match either one. The functions set has the printed spelling only.
    std::map<std::uint32_t, std::set<std::string>> names;
    std::set<std::string> functions;
};

TextSymbols textSymbols(const std::string& file)
{
    TextSymbols symbols;
    std::istringstream nm(runPeer({"i686-w64-mingw32-nm", file}).out);
    for (std::string line; std::getline(nm, line);) {
        std::istringstream fields(line);
        std::string address, type, name;
        // An undefined symbol has no address column, so reading three fields fails and the line is
        // dropped. Names starting with a dot, such as section names, are left out as well.
        if (fields >> address >> type >> name && (type == "T" || type == "t") && !name.starts_with("."))
            symbols.names[hex(address)].insert({name, sourceName(name)});
    }
    std::istringstream table(runPeer({"i686-w64-mingw32-objdump", "-t", file}).out);
    // COFF marks a function symbol with type 20 in hexadecimal. The name is the last column, hence
    // the cut after the last blank.
    for (std::string line; std::getline(table, line);)
        if (line.find("(ty   20)") != std::string::npos)
            symbols.functions.insert(line.substr(line.rfind(' ') + 1));
    return symbols;
}

// A node at a text symbol is named by one of the symbols there, the entry point by the name
// the model gives it.
void checkNames(const ObjectFilePE& image, const OurGraph& ours, const TextSymbols& symbols,
                const std::string& label)
{
    const std::uint32_t base = image.getImageBase32();
    // Mismatches are collected and checked once, so a failure lists them all. Nodes at addresses
    // without a text symbol are not judged.
    std::vector<std::string> wrong;
    for (const auto& [address, caption] : ours.captions) {
        const auto found = symbols.names.find(address);
        if (found != symbols.names.end() && !found->second.count(caption) &&
            !(caption == "PEMain" && address == base + image.getEntryPoint()))
            wrong.push_back(*found->second.begin() + "=" + caption);
    }
    EXPECT_TRUE(wrong.empty()) << label << ": " << ::testing::PrintToString(wrong);
}

// Each symbol of a function's type starts a function of the model, no block, or is a thunk of
// a thunk table; "Function Count" counts the functions, not the blocks.
void checkFunctionStarts(ObjectFilePE& image, const TextSymbols& symbols, const std::string& label,
                         std::ostream& report)
{
    const std::uint32_t base = image.getImageBase32();
    int functionSymbols = 0;
    std::vector<std::string> unstarted;
    for (const auto& [address, names] : symbols.names) {
        // One function-typed name among the aliases at an address is enough. Labels and other
        // untyped text symbols are not required to start a function.
        if (std::none_of(names.begin(), names.end(),
                         [&](const std::string& name) { return symbols.functions.count(name); }))
            continue;
        ++functionSymbols;
        const Object* object = image.findObjectAt(address - base);
        std::uint32_t start = 0, size = 0;
        ObjectFilePE::getAddressRange(object, start, size);
        const auto* method = asKindOf<MethodPE>(object);
        // Any address within the table's range will do, as one JumpTable object covers many
        // thunks. An address below its start wraps around and fails the comparison.
        const bool thunk = asKindOf<JumpTable>(object) && address - base - start < size;
        // A function must begin exactly at the symbol; being covered by a longer one is reported
        // as unstarted, with what kindAt finds there.
        if (!thunk &&
            !(method && start == address - base && method->getCallType() != MethodPE::kCallIrregular))
            unstarted.push_back(*names.begin() + "[" + kindAt(image, address - base) + "]");
    }
    EXPECT_TRUE(unstarted.empty()) << label << ": " << ::testing::PrintToString(unstarted);
    int functions = 0, blocks = 0;
    for (const MethodPE* method : olv::testing::discoveredFunctions(image))
        ++(method->getCallType() == MethodPE::kCallIrregular ? blocks : functions);
    const Ref<VectorObject> statistics = FunctionStatisticsPE(&image).getChildren();
    auto* count = statistics->isEmpty() ? nullptr : asKindOf<ObjectPropInt>(statistics->get(0));
    // The count is expected as the first child. If it is missing, the assertion leaves this
    // function and the summary line below is not written.
    ASSERT_TRUE(count && count->getName() == "Function Count") << label;
    EXPECT_EQ(count->getValue(), functions) << label;
    report << label << ": " << functionSymbols - unstarted.size() << "/" << functionSymbols
           << " function symbols start functions; " << functions << " functions, " << blocks << " blocks\n";
}

// Compares one image's graph with objdump's call sites and reports the differences, with what
// the model holds at both ends and at the call site of each.
Figures compare(const std::string& file, const std::string& label, std::ostream& report)
{
    const PeerListing peer = objdumpCalls(file);
    Ref<ObjectExe> exe = olv::testing::readPeImage(file);
    // The function returns a value, so a fatal ASSERT cannot be used here. The expectation records
    // the failure and the empty Figures let the caller carry on with the next file.
    EXPECT_TRUE(exe && exe->getImage()) << file;
    if (!exe || !exe->getImage())
        return {};
    ObjectFilePE& image = *exe->getImage();
    // Discovery has to run before the graph is built and the model is asked about addresses, since
    // both work on the functions it finds.
    image.ensureAnalyzed();
    const OurGraph ours = ourCalls(image);
    const TextSymbols symbols = textSymbols(file);
    checkNames(image, ours, symbols, label);
    checkFunctionStarts(image, symbols, label, report);

    Figures figures;
    figures.peer = peer.edges.size();
    figures.ours = ours.edges.size();
    std::vector<Edge> missed, extra;
    // set_difference needs both ranges sorted alike, which std::set gives. With 100 peer edges, 2
    // missed and 1 extra, both is 98 and ours is 99, so recall is 0.98 and precision 98/99.
    std::set_difference(peer.edges.begin(), peer.edges.end(), ours.edges.begin(), ours.edges.end(),
                        std::back_inserter(missed));
    std::set_difference(ours.edges.begin(), ours.edges.end(), peer.edges.begin(), peer.edges.end(),
                        std::back_inserter(extra));
    figures.both = figures.peer - missed.size();
    report << label << ": recall " << figures.recall() << " (" << figures.both << "/" << figures.peer
           << "), precision " << figures.precision() << " (" << figures.both << "/" << figures.ours << ")\n";

    const std::uint32_t base = image.getImageBase32();
    auto where = [&](std::uint32_t address) {
        const auto found = peer.headers.find(address);
        std::ostringstream out;
        if (found != peer.headers.end())
            out << found->second;
        else
            out << std::hex << address << std::dec;
        out << "[" << kindAt(image, address - base) << "]";
        return out.str();
    };
    for (const auto& [what, list] : {std::pair{"missed", &missed}, std::pair{"extra", &extra}}) {
        if (list->empty())
            continue;
        report << "  " << what << " " << list->size() << ":";
        // At most 24 edges of each list are printed, while the number ahead of them is the full
        // count.
        for (std::size_t i = 0; i < std::min<std::size_t>(list->size(), 24); ++i) {
            const Edge& edge = (*list)[i];
            report << " " << where(edge.first) << "->" << where(edge.second);
            // Sites are recorded for the peer's edges alone, so a missed edge shows where its call
            // stands and an extra one shows just its two ends.
            if (const auto site = peer.sites.find(edge); site != peer.sites.end())
                report << "@" << where(site->second);
        }
        report << "\n";
    }
    return figures;
}

struct Build {
    const char* level;
    bool library;
};

class CallGraphPeer : public ::testing::TestWithParam<Build> {};

TEST_P(CallGraphPeer, EdgesAreObjdumpsDirectCallSites)
{
    const Build b = GetParam();
    olv::testing::TempDir dir;
    dir.write("calls.c", kCorpus);
    dir.write("main.c", kProgramMain);
    const std::string out = b.library ? "calls.dll" : "calls.exe";
    std::vector<std::string> command{"i686-w64-mingw32-gcc", b.level, "-o", out, "calls.c"};
    // Inserting at index 2 puts -shared right after the level, giving "gcc -O2 -shared -o
    // calls.dll calls.c".
    if (b.library)
        command.insert(command.begin() + 2, "-shared");
    else
        command.insert(command.end(), {"main.c", "-Wl,--dynamicbase"});
    runPeer(command, dir.path().str());
    std::ostringstream report;
    const Figures figures = compare(dir.path(out).str(), out + " " + b.level, report);
    std::cout << report.str();
    // The limits leave room for a few differences: of 200 peer edges, 6 may be missed. The names
    // and function starts checked inside compare have no such allowance.
    EXPECT_GE(figures.recall(), 0.97) << report.str();
    EXPECT_GE(figures.precision(), 0.98) << report.str();
}

INSTANTIATE_TEST_SUITE_P(Corpus, CallGraphPeer,
                         ::testing::Values(Build{"-O0", false}, Build{"-O2", false}, Build{"-O0", true},
                                           Build{"-O2", true}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so level
                             // + 1 steps over the dash: "-O2" in a program build gives
                             // "ProgramO2".
                             return std::string(info.param.library ? "Library" : "Program") +
                                    (info.param.level + 1);
                         });

// The runtime libraries the MinGW compiler installs, beside their own symbols.
TEST(CallGraphRuntimePeer, EdgesAreObjdumpsDirectCallSites)
{
    // The directory carries the compiler's version and has to follow the installed package.
    const std::string gcc = "/usr/lib/gcc/i686-w64-mingw32/12-win32/";
    const std::vector<std::string> files = {
        gcc + "libssp-0.dll",      gcc + "libatomic-1.dll",
        gcc + "libquadmath-0.dll", gcc + "libobjc-4.dll",
        gcc + "libgfortran-5.dll", gcc + "libgcc_s_dw2-1.dll",
        gcc + "libgomp-1.dll",     "/usr/i686-w64-mingw32/lib/libwinpthread-1.dll"};
    Figures total;
    std::ostringstream report;
    for (const std::string& file : files) {
        const Figures figures = compare(file, file.substr(file.rfind('/') + 1), report);
        // Edges are summed over all libraries before the ratio is taken, so large libraries weigh
        // more and a small one below the limit does not fail alone. 90 of 100 and 1000 of 1000
        // edges give 1090/1100, about 0.99.
        total.peer += figures.peer;
        total.ours += figures.ours;
        total.both += figures.both;
    }
    report << "all: recall " << total.recall() << " (" << total.both << "/" << total.peer << "), precision "
           << total.precision() << " (" << total.both << "/" << total.ours << ")\n";
    std::cout << report.str();
    EXPECT_GE(total.recall(), 0.97) << report.str();
    EXPECT_GE(total.precision(), 0.98) << report.str();
}

} // namespace
} // namespace olv::native
