// The decompiler's C over a corpus of small functions built four ways (MinGW C and clang/lld
// C++ with decorated names, at -O0 and -O2; packages gcc-mingw-w64-i686-win32, clang, lld).
// Compile check: each function's C, after a fixed prelude (exact-width types for the runtime's
// type names, the corpus's prototypes), passes gcc -fsyntax-only. Run check: each pure function
// and its decompiled C are linked into one host program and called on the same 1,000 argument
// tuples (0, +-1, INT_MIN, INT_MAX, then random); the results must be equal. The shares and
// the failures by cause are printed; the tests hold floors at what the decompiler reaches.
#include "native/DecompiledCWriter.h"
#include "native/PEModelObjects.h"

#include "codemodel/Statements.h"

#include "testing/DecompiledCCorpus.h"
#include "testing/PeScan.h"

#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

namespace olv::native {
namespace {

using olv::testing::CorpusFunction;
using olv::testing::runPeerRaw;

// The runtime's type names that the decompiler writes, as exact-width C types.
constexpr const char* kPrelude = R"(#include <stdint.h>
typedef uint32_t dword;
typedef uint16_t word;
typedef uint8_t byte;
typedef char AsciiChar;
typedef int32_t boolean;
#define API
)";

struct Outcome {
    int tried = 0;
    int passed = 0;
    // The functions that failed, by cause.
    std::map<std::string, std::vector<std::string>> causes;

    void fail(const std::string& cause, const std::string& function) { causes[cause].push_back(function); }
    double share() const { return tried ? double(passed) / tried : 0; }
    std::string summary() const
    {
        std::ostringstream out;
        out << passed << "/" << tried;
        for (const auto& [cause, functions] : causes) {
            out << "; " << cause << ": " << functions.size() << " (";
            for (std::size_t i = 0; i < functions.size(); ++i)
                out << (i ? " " : "") << functions[i];
            out << ")";
        }
        return out.str();
    }
};

// The C of the corpus's functions in one image: empty for a function without a "C++" block,
// no entry for one discovery did not find by its name.
std::map<std::string, std::string> decompiledFunctions(const std::string& dll)
{
    std::map<std::string, std::string> texts;
    Ref<ObjectExe> exe = olv::testing::readPeImage(dll);
    if (!exe)
        return texts;
    ObjectFilePE& image = *exe->getImage();
    image.ensureAnalyzed();
    std::map<std::string, MethodPE*> byName;
    for (MethodPE* method : olv::testing::discoveredFunctions(image))
        byName.emplace(method->getName().str(), method);
    for (const CorpusFunction& function : olv::testing::decompiledCCorpusFunctions()) {
        const auto found = byName.find(function.name);
        if (found == byName.end())
            continue;
        MethodPE* method = found->second;
        texts[function.name];
        const Ref<VectorObject> children = method->getChildren();
        for (int i = 0; children && i < children->size(); ++i)
            if (auto* block = asKindOf<codemodel::BlockC>(children->get(i));
                block && block->getName() == "C++")
                texts[function.name] = DecompiledCWriter::write(*method, *block).str();
    }
    return texts;
}

// The function's C under another name, so that it stands beside the original.
std::string renamed(const std::string& text, const std::string& name)
{
    std::string out = text;
    const std::size_t head = out.find(" " + name + "(");
    if (head != std::string::npos && head < out.find('\n'))
        out.replace(head + 1, name.size(), "dc_" + name);
    return out;
}

// The first error gcc gave, without the file and place, and with names and numbers in
// quotes left out: what kind of fault it is.
std::string errorCause(const std::string& diagnostics)
{
    const std::size_t at = diagnostics.find("error: ");
    if (at == std::string::npos)
        return "compiler failed";
    std::string line = diagnostics.substr(at + 7, diagnostics.find('\n', at) - at - 7);
    std::string cause;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const bool quote = line.compare(i, 3, "\xe2\x80\x98") == 0 || line.compare(i, 3, "\xe2\x80\x99") == 0;
        if (quote) {
            quoted = !quoted;
            cause += '\'';
            i += 2;
        } else if (!quoted) {
            cause += line[i];
        }
    }
    return "gcc: " + cause;
}

std::string callOf(const std::string& name, int arity)
{
    std::string call = name + "(";
    for (int i = 0; i < arity; ++i)
        call += (i ? ", v[" : "v[") + std::to_string(i) + "]";
    return call + ")";
}

// The entry of a function's run check in the programs that hold it.
std::string harnessName(const std::string& name)
{
    return "harness_" + name;
}

// A run check that calls the original and the decompiled function on 1,000 tuples; it gives 1
// at the first difference and stops its program after ten seconds.
std::string runHarness(const CorpusFunction& function)
{
    const std::string name = function.name;
    std::ostringstream out;
    out << "#include <limits.h>\n#include <stdio.h>\n#include <unistd.h>\n"
        << "int " << harnessName(name) << "(void)\n{\n"
        << "    static const int special[] = {0, 1, -1, INT_MIN, INT_MAX};\n"
        << "    unsigned seed = 2463534242u;\n"
        << "    int t, k;\n"
        << "    alarm(10);\n"
        << "    for (t = 0; t < 1000; ++t) {\n"
        << "        int v[4], whole = 1, left = t;\n"
        << "        for (k = 0; k < " << function.arity << "; ++k)\n"
        << "            whole *= 5;\n"
        << "        for (k = 0; k < 4; ++k) {\n"
        << "            seed ^= seed << 13; seed ^= seed >> 17; seed ^= seed << 5;\n"
        << "            v[k] = t < whole ? special[left % 5] : (int)seed;\n"
        << "            left /= 5;\n"
        << "        }\n"
        << "        if ((int)" << callOf(name, function.arity) << " != (int)"
        << callOf("dc_" + name, function.arity) << ") {\n"
        << "            printf(\"%d %d %d %d\\n\", v[0], v[1], v[2], v[3]);\n"
        << "            return 1;\n"
        << "        }\n"
        << "    }\n"
        << "    return 0;\n}\n";
    return out.str();
}

// The main of the programs that run the checks: it calls the one its argument names among
// those linked in (each entry is weak, so a program may hold any of them), and gives 2 for a
// name it does not hold.
std::string harnessMain()
{
    std::ostringstream out;
    out << "#include <string.h>\n";
    for (const CorpusFunction& function : olv::testing::decompiledCCorpusFunctions())
        out << "int " << harnessName(function.name) << "(void) __attribute__((weak));\n";
    out << "int main(int argc, char** argv)\n{\n    if (argc < 2)\n        return 2;\n";
    for (const CorpusFunction& function : olv::testing::decompiledCCorpusFunctions())
        out << "    if (" << harnessName(function.name) << " && strcmp(argv[1], \"" << function.name
            << "\") == 0)\n        return " << harnessName(function.name) << "();\n";
    out << "    return 2;\n}\n";
    return out.str();
}

// A function whose run check compiled: it is linked with the others of its build.
struct PendingRun {
    std::string name;
    std::string file;    // its C alone
    std::string program; // its run check, compiled to program + ".o"
};

struct BuildFigures {
    std::string name;
    Outcome compiled;
    Outcome ran;
};

class DecompiledCPeer : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new olv::testing::TempDir();
        const std::string cwd = s_dir->path().str();
        std::ofstream(s_dir->path("corpus.c").str()) << olv::testing::kDecompiledCCorpus;
        std::ofstream(s_dir->path("corpus.cpp").str()) << olv::testing::kDecompiledCCorpus;
        const std::string prototypes = olv::testing::decompiledCCorpusPrototypes();
        // The originals for the run check, built for the host once.
        std::ofstream(s_dir->path("original.c").str()) << "#define API\n" << olv::testing::kDecompiledCCorpus;
        olv::testing::runPeer({"gcc", "-fwrapv", "-w", "-c", "-o", "original.o", "original.c"}, cwd);
        std::ofstream(s_dir->path("harness_main.c").str()) << harnessMain();
        olv::testing::runPeer({"gcc", "-w", "-c", "-o", "harness_main.o", "harness_main.c"}, cwd);

        s_figures = new std::vector<BuildFigures>();
        for (const olv::testing::CorpusBuild& build : olv::testing::decompiledCCorpusBuilds()) {
            for (const std::vector<std::string>& command : build.commands)
                olv::testing::runPeer(command, cwd);
            BuildFigures figures{build.name, {}, {}};
            const auto texts = decompiledFunctions(s_dir->path(build.dll).str());
            const std::string tag = build.dll.substr(0, build.dll.size() - 4);
            std::vector<PendingRun> pending;
            for (const CorpusFunction& function : olv::testing::decompiledCCorpusFunctions())
                if (!function.local || build.symbols)
                    check(function, texts, prototypes, tag, figures, pending);
            linkAndRun(pending, tag, figures);
            std::printf("%s: compiles %s\n%s: runs %s\n", build.name.c_str(),
                        figures.compiled.summary().c_str(), build.name.c_str(),
                        figures.ran.summary().c_str());
            s_figures->push_back(std::move(figures));
        }
    }
    static void TearDownTestSuite()
    {
        delete s_figures;
        delete s_dir;
        s_figures = nullptr;
        s_dir = nullptr;
    }

    // The compile check, and the run check's compile: a function whose run check compiles is
    // left in `pending`, for linkAndRun.
    static void check(const CorpusFunction& function, const std::map<std::string, std::string>& texts,
                      const std::string& prototypes, const std::string& tag, BuildFigures& figures,
                      std::vector<PendingRun>& pending)
    {
        const std::string name = function.name;
        const std::string cwd = s_dir->path().str();
        ++figures.compiled.tried;
        if (function.pure)
            ++figures.ran.tried;
        const auto text = texts.find(name);
        if (text == texts.end() || text->second.empty()) {
            const std::string cause = text == texts.end() ? "not found" : "no C block";
            figures.compiled.fail(cause, name);
            if (function.pure)
                figures.ran.fail(cause, name);
            return;
        }
        const std::string source = kPrelude + prototypes + renamed(text->second, name);
        const std::string file = tag + "_" + name + ".c";
        std::ofstream(s_dir->path(file).str()) << source;
        // A function that runs is compiled with its run check first: a program that compiles
        // holds C that compiles, so the check of its syntax alone is left for those that do not.
        const bool runs = function.pure && !text->second.starts_with("void ");
        const std::string program = tag + "_run_" + name;
        olv::testing::PeerResult built;
        if (runs) {
            std::ofstream(s_dir->path(program + ".c").str()) << source << runHarness(function);
            built = runPeerRaw({"gcc", "-fwrapv", "-w", "-c", "-o", program + ".o", program + ".c"}, cwd);
            if (built.exitCode == 0) {
                pending.push_back({name, file, program});
                return;
            }
        }
        if (!compiles(file, name, function.pure, figures))
            return;
        if (!function.pure)
            return;
        if (!runs) {
            figures.ran.fail("no return type", name);
            return;
        }
        failToBuild(built, name, figures);
    }

    // The check of a function's syntax alone, counted.
    static bool compiles(const std::string& file, const std::string& name, bool pure, BuildFigures& figures)
    {
        const auto syntax = runPeerRaw({"gcc", "-fsyntax-only", "-w", file}, s_dir->path().str());
        if (syntax.exitCode != 0) {
            figures.compiled.fail(errorCause(syntax.err), name);
            if (pure)
                figures.ran.fail("does not compile", name);
            return false;
        }
        ++figures.compiled.passed;
        return true;
    }

    static void failToBuild(const olv::testing::PeerResult& built, const std::string& name,
                            BuildFigures& figures)
    {
        const bool count = built.err.find("too many arguments") != std::string::npos ||
                           built.err.find("too few arguments") != std::string::npos;
        figures.ran.fail(count ? "parameter count differs"
                         : built.err.find("undefined reference") != std::string::npos
                             ? "uses the image's data"
                             : "does not build",
                         name);
    }

    // Links the compiled run checks of a build into one program, a link costing more than a
    // check's run: those the linker names in its errors are linked apart, each on its own as
    // they would be without the others. Then each check runs in a process of its own.
    static void linkAndRun(const std::vector<PendingRun>& pending, const std::string& tag,
                           BuildFigures& figures)
    {
        const std::string cwd = s_dir->path().str();
        const auto link = [&](const std::string& program, const std::vector<const PendingRun*>& runs) {
            std::vector<std::string> argv = {"gcc", "-o", program};
            for (const PendingRun* run : runs)
                argv.push_back(run->program + ".o");
            argv.insert(argv.end(), {"harness_main.o", "original.o"});
            return runPeerRaw(argv, cwd);
        };
        std::map<std::string, std::string> programOf; // function -> the program that holds its check
        std::map<std::string, olv::testing::PeerResult> unlinked;
        std::vector<const PendingRun*> together;
        for (const PendingRun& run : pending)
            together.push_back(&run);
        while (!together.empty()) {
            const std::string program = tag + "_runs";
            const olv::testing::PeerResult linked = link(program, together);
            if (linked.exitCode == 0) {
                for (const PendingRun* run : together)
                    programOf[run->name] = program;
                break;
            }
            std::vector<const PendingRun*> named;
            std::vector<const PendingRun*> rest;
            for (const PendingRun* run : together)
                (linked.err.find(run->program + ".o:") != std::string::npos ? named : rest).push_back(run);
            if (named.empty())
                named.swap(rest);
            for (const PendingRun* run : named) {
                const olv::testing::PeerResult alone = link(run->program, {run});
                if (alone.exitCode == 0)
                    programOf[run->name] = run->program;
                else
                    unlinked[run->name] = alone;
            }
            together = rest;
        }
        for (const PendingRun& run : pending) {
            if (const auto failed = unlinked.find(run.name); failed != unlinked.end()) {
                if (compiles(run.file, run.name, true, figures))
                    failToBuild(failed->second, run.name, figures);
                continue;
            }
            ++figures.compiled.passed;
            const auto result = runPeerRaw({s_dir->path(programOf.at(run.name)).str(), run.name}, cwd);
            if (result.exitCode == 0)
                ++figures.ran.passed;
            else if (result.exitCode == 1)
                figures.ran.fail("different result", run.name);
            else
                figures.ran.fail("crashed or hung", run.name);
        }
    }

    static const BuildFigures& figuresOf(const std::string& name)
    {
        for (const BuildFigures& figures : *s_figures)
            if (figures.name == name)
                return figures;
        throw std::runtime_error("no build " + name);
    }

    static olv::testing::TempDir* s_dir;
    static std::vector<BuildFigures>* s_figures;
};

olv::testing::TempDir* DecompiledCPeer::s_dir = nullptr;
std::vector<BuildFigures>* DecompiledCPeer::s_figures = nullptr;

// Floors a little below what the decompiler reaches now (compiling 0.99, 0.99, 0.99 and 1.00;
// running 0.97, 0.97, 0.96 and 0.91 in the order below), against the aims of 0.95 at -O0 and
// 0.85 at -O2 for compiling and 0.85 and 0.70 for running.
struct Floor {
    const char* build;
    double compiles;
    double runs;
};
constexpr Floor kFloors[] = {
    {"C -O0", 0.95, 0.93},
    {"C++ -O0", 0.95, 0.93},
    {"C -O2", 0.95, 0.92},
    {"C++ -O2", 0.95, 0.87},
};

// One test for both shares: building and running the corpus is most of the time, and a test of
// its own would do it again in a process of its own.
TEST_F(DecompiledCPeer, CompilesAsCAndGivesTheOriginalsResults)
{
    for (const Floor& floor : kFloors) {
        const BuildFigures& figures = figuresOf(floor.build);
        EXPECT_GE(figures.compiled.share(), floor.compiles)
            << floor.build << ": " << figures.compiled.summary();
        EXPECT_GE(figures.ran.share(), floor.runs) << floor.build << ": " << figures.ran.summary();
    }
}

} // namespace
} // namespace olv::native
