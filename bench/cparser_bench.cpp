// The C-family parser on real sources, each tool as a whole process in the same run, on the
// same file lists, CPU time being the figure to compare (the machine may be shared); MB/s is
// bytes over CPU time.
// One language each, ours (Parse<language>) beside universal-ctags (Ctags<language>), the
// ratio printed after the table:
// - C: every .c file of the C library's sources (ctags `--kinds-C=+d`);
// - C++: the headers of libstdc++ and Qt 6;
// - Java: every Java file of the JDK's src.zip;
// - C#: the .cs files of the SWIG and GTK# examples, the list read ten times over by both
//   (a third of a megabyte once: start-up would be most of a single run).
// Beside them, ratio counters being ours over the peer's:
// - a sample of the C library's .c files (every 25th) beside ctags and `clang -fsyntax-only`;
// - the headers of /usr/include (the C library as C; libstdc++ and Qt 6 as C++), beside ctags,
//   and a sample of them (every 100th) beside ctags and clang.
// Ours reads, tokenizes and parses each file into its tree in one forked child process. ctags
// writes its tags to standard output, sent to /dev/null: given /dev/null as its tag file it
// fails on C++ headers, where it goes back to truncate the file. clang also checks types and
// reads every include, and the C library's sources want the configuration headers of its own
// build, so clang stops early on many of them: its figures are a reference, its exit status is
// not looked at.
//
// The headers are copied into the scratch folder, an extension added to those without one
// (libstdc++'s), so that ctags reads them as C++ too.
//
// `cparser_bench --parse-list FILE` parses the files FILE lists (a path a line, the language
// by extension: .c, .java, .cs, any other C++) once and exits: ours alone, for a profiler or an
// instruction count. `cparser_bench --archive-hashes FILE` parses them the same way and prints
// each file's path beside a hash of its saved tree (the archive the parse cache stores), so
// that two builds can be checked to give the same models.
//
// Needs unzip, universal-ctags, clang, the JDK sources, the C library's source package and the
// SWIG and GTK# examples (scripts/setup installs them).
#include "bench/BenchRatios.h"
#include "bench/BenchTool.h"
#include "bench/SourceCorpus.h"
#include "cparser/tests/GroupedTokens.h"
#include "cparser/tests/RandomExpressions.h"

#include "cparser/CParserClasses.h"

#include "platform/runtime/Archive.h"
#include "platform/runtime/FileBytes.h"
#include "platform/runtime/ProcessMemory.h"
#include "platform/runtime/RuntimeClasses.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

using namespace olv;
using namespace olv::cparser::testing;
namespace fs = std::filesystem;

constexpr const char* kJdkSourceZip = "/usr/lib/jvm/java-17-openjdk-amd64/lib/src.zip";
constexpr const char* kQtInclude = "/usr/include/x86_64-linux-gnu/qt6";

struct SourceFile {
    std::string path;
    Lang lang;
};

// One list of files the tools read alike, and its size.
struct FileList {
    std::vector<SourceFile> files;
    std::uintmax_t bytes = 0;

    void add(const fs::path& path, Lang lang)
    {
        files.push_back({path.string(), lang});
        bytes += fs::file_size(path);
    }
    void sort()
    {
        std::sort(files.begin(), files.end(),
                  [](const SourceFile& a, const SourceFile& b) { return a.path < b.path; });
    }
    // Every `step`-th file.
    FileList sample(std::size_t step) const
    {
        FileList out;
        for (std::size_t i = 0; i < files.size(); i += step)
            out.add(files[i].path, files[i].lang);
        return out;
    }
    std::vector<std::string> paths(Lang lang) const
    {
        std::vector<std::string> out;
        for (const SourceFile& f : files)
            if (f.lang == lang)
                out.push_back(f.path);
        return out;
    }
    std::vector<std::string> paths() const
    {
        std::vector<std::string> out;
        for (const SourceFile& f : files)
            out.push_back(f.path);
        return out;
    }
};

// The Java files of src.zip.
struct JavaSources {
    bench::ScratchDir dir;
    FileList list;

    JavaSources()
    {
        bench::runToolOrThrow({"unzip", "-q", kJdkSourceZip, "*.java", "-d", dir.path().string()});
        for (const auto& e : fs::recursive_directory_iterator(dir.path()))
            if (e.is_regular_file())
                list.add(e.path(), Lang::Java);
        list.sort();
    }
};

// The headers of /usr/include: the C library's as C, libstdc++'s and Qt's as C++.
struct Headers {
    bench::ScratchDir dir;
    FileList list;

    Headers()
    {
        copyHeaders("/usr/include", false, "c", Lang::C);
        copyHeaders("/usr/include/x86_64-linux-gnu/bits", false, "c-bits", Lang::C);
        copyHeaders("/usr/include/c++/12", true, "c++", Lang::Cpp);
        copyHeaders(kQtInclude, true, "qt6", Lang::Cpp);
        list.sort();
    }

    // The C library's headers (.h) of one folder, or every file of a C++ tree, Qt's .h only.
    void copyHeaders(const fs::path& from, bool recursive, const std::string& to, Lang lang)
    {
        const auto take = [&](const fs::directory_entry& e) {
            if (!e.is_regular_file())
                return;
            const fs::path rel = fs::relative(e.path(), from);
            const bool qt = to == "qt6";
            if ((lang == Lang::C || qt) && e.path().extension() != ".h")
                return;
            fs::path target = dir.path() / to / rel;
            if (!target.has_extension())
                target += ".h";
            fs::create_directories(target.parent_path());
            fs::copy_file(e.path(), target, fs::copy_options::overwrite_existing);
            list.add(target, lang);
        };
        if (recursive)
            for (const auto& e : fs::recursive_directory_iterator(from))
                take(e);
        else
            for (const auto& e : fs::directory_iterator(from))
                take(e);
    }
};

// The .c files of the C library's sources (its Debian source package's tarball).
struct CLibrarySources {
    bench::ScratchDir dir;
    FileList list;

    CLibrarySources()
    {
        std::string tarball;
        for (const auto& e : fs::directory_iterator("/usr/src/glibc"))
            if (e.path().filename().string().starts_with("glibc-") &&
                e.path().filename().string().find(".tar.") != std::string::npos)
                tarball = e.path().string();
        bench::runToolOrThrow({"tar", "-xf", tarball, "-C", dir.path().string(), "--wildcards", "*.c"});
        for (const auto& e : fs::recursive_directory_iterator(dir.path()))
            if (e.is_regular_file() && e.path().extension() == ".c")
                list.add(e.path(), Lang::C);
        list.sort();
    }
};

// The .cs files of the SWIG and GTK# examples, read where the packages put them.
struct CSharpSources {
    static constexpr int kRounds = 10;
    FileList list;

    CSharpSources()
    {
        for (const char* root : {"/usr/share/doc/swig4.0-examples", "/usr/share/gtk-sharp3-examples"})
            if (fs::is_directory(root))
                for (const auto& e : fs::recursive_directory_iterator(root))
                    if (e.is_regular_file() && e.path().extension() == ".cs")
                        list.add(e.path(), Lang::CSharp);
        if (list.files.empty())
            throw std::runtime_error("no C# sources: the SWIG and GTK# examples are not installed");
        list.sort();
        const FileList once = list;
        for (int round = 1; round < kRounds; ++round)
            for (const SourceFile& f : once.files)
                list.add(f.path, f.lang);
    }
};

const JavaSources& javaSources()
{
    static const JavaSources sources;
    return sources;
}

const Headers& headers()
{
    static const Headers h;
    return h;
}

const CLibrarySources& cLibrary()
{
    static const CLibrarySources sources;
    return sources;
}

const FileList& cppHeaders()
{
    static const FileList cpp = [] {
        FileList out;
        for (const SourceFile& f : headers().list.files)
            if (f.lang == Lang::Cpp)
                out.add(f.path, f.lang);
        return out;
    }();
    return cpp;
}

const FileList& cSharpSources()
{
    static const CSharpSources sources;
    return sources.list;
}

// Reads, tokenizes and parses one file.
Ref<codemodel::ObjectFileBlock> parseOne(const SourceFile& f)
{
    const std::vector<std::uint8_t> bytes = readFileBytes(f.path);
    const Ref<TokenizeObject> doc =
        tokenize(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), f.lang);
    if (!doc)
        throw std::runtime_error("does not tokenize");
    return parseFile(doc.get());
}

// Reads, tokenizes and parses every file. A file nested past the parser's bound is reported
// as any user sees it, and the run goes on; any other failure says which file and throws.
void parseAll(const FileList& list)
{
    registerRuntimeClasses();
    cparser::registerParserClasses();
    for (const SourceFile& f : list.files) {
        try {
            const Ref<codemodel::ObjectFileBlock> file = parseOne(f);
            benchmark::DoNotOptimize(file->getChildCount());
        } catch (const Exception& e) {
            std::fprintf(stderr, "%s: %s\n", f.path.c_str(), e.getMessage().c_str());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", f.path.c_str(), e.what());
            throw;
        }
    }
}

// Each file's path and a hash (FNV-1a) of its saved tree, a line each; a file that fails
// shows its message in place of the hash.
void printArchiveHashes(const FileList& list)
{
    registerRuntimeClasses();
    cparser::registerParserClasses();
    for (const SourceFile& f : list.files) {
        try {
            const Ref<codemodel::ObjectFileBlock> file = parseOne(f);
            Archive out("tree.prs");
            out.writeObject(file.get());
            std::uint64_t hash = 14695981039346656037ull;
            for (const std::uint8_t b : out.takeBytes())
                hash = (hash ^ b) * 1099511628211ull;
            std::printf("%s %016llx\n", f.path.c_str(), static_cast<unsigned long long>(hash));
        } catch (const Exception& e) {
            std::printf("%s failed: %s\n", f.path.c_str(), e.getMessage().c_str());
        }
    }
}

// A peer's run over the list: the command for each part of it (clang reads C and C++ apart).
using PeerCommands = std::function<std::vector<std::vector<std::string>>(const FileList&)>;

struct Peer {
    const char* name;
    PeerCommands commands;
    bool mustSucceed;
};

// ctags reads the names from a file (-L): the lists are longer than a command line may be.
std::vector<std::vector<std::string>> ctagsCommand(const FileList& list,
                                                   const std::vector<std::string>& options)
{
    static const bench::ScratchDir scratch;
    const std::string names = (scratch.path() / ("files-" + std::to_string(list.files.size()))).string();
    {
        std::ofstream out(names);
        for (const SourceFile& f : list.files)
            out << f.path << "\n";
    }
    std::vector<std::string> argv = {"ctags", "--fields=+ne", "-o", "-", "-L", names};
    argv.insert(argv.end(), options.begin(), options.end());
    return {argv};
}

std::vector<std::vector<std::string>> clangCommands(const FileList& list)
{
    std::vector<std::vector<std::string>> out;
    if (const std::vector<std::string> c = list.paths(Lang::C); !c.empty()) {
        std::vector<std::string> argv = {"clang", "-fsyntax-only", "-w", "-x", "c"};
        argv.insert(argv.end(), c.begin(), c.end());
        out.push_back(argv);
    }
    if (const std::vector<std::string> cpp = list.paths(Lang::Cpp); !cpp.empty()) {
        const std::string qt = kQtInclude;
        std::vector<std::string> argv = {"clang",
                                         "-fsyntax-only",
                                         "-w",
                                         "-x",
                                         "c++",
                                         "-std=c++17",
                                         "-fPIC",
                                         "-I" + qt,
                                         "-I" + qt + "/QtCore",
                                         "-I" + qt + "/QtGui",
                                         "-I" + qt + "/QtWidgets"};
        argv.insert(argv.end(), cpp.begin(), cpp.end());
        out.push_back(argv);
    }
    return out;
}

// Ours and each peer over the same list, as whole processes, CPU time per iteration.
void runBeside(benchmark::State& state, const FileList& list, const std::vector<Peer>& peers)
{
    double ours = 0, peak = 0;
    std::vector<double> theirs(peers.size());
    for (auto _ : state) {
        const bench::ProcessCost us = bench::runInChildMeasured([&] { parseAll(list); });
        if (us.status != 0) {
            state.SkipWithError("the parser's run failed");
            return;
        }
        for (std::size_t i = 0; i < peers.size(); ++i) {
            for (const std::vector<std::string>& argv : peers[i].commands(list)) {
                const bench::ProcessCost cost = bench::runToolMeasured(argv);
                if (peers[i].mustSucceed && cost.status != 0) {
                    state.SkipWithError((std::string(peers[i].name) + " failed").c_str());
                    return;
                }
                theirs[i] += cost.cpuSeconds;
            }
        }
        state.SetIterationTime(us.seconds);
        ours += us.cpuSeconds;
        peak = std::max(peak, us.peakMiB);
    }
    const double n = static_cast<double>(state.iterations());
    const double megabytes = static_cast<double>(list.bytes) / 1e6;
    state.counters["files"] = static_cast<double>(list.files.size());
    state.counters["MB"] = megabytes;
    state.counters["ours_cpu_s"] = ours / n;
    state.counters["ours_MBps"] = ours > 0 ? megabytes * n / ours : 0;
    state.counters["peak_MiB"] = peak;
    for (std::size_t i = 0; i < peers.size(); ++i) {
        const std::string name = peers[i].name;
        state.counters[name + "_cpu_s"] = theirs[i] / n;
        state.counters[name + "_MBps"] = theirs[i] > 0 ? megabytes * n / theirs[i] : 0;
        state.counters["ratio_" + name] = theirs[i] > 0 ? ours / theirs[i] : 0;
    }
}

Peer ctagsPeer(std::vector<std::string> options)
{
    return {"ctags", [options](const FileList& list) { return ctagsCommand(list, options); }, true};
}

const Peer kClang = {"clang", clangCommands, false};

// Ours over one language's list, the forked child's CPU time the figure the ratio reads.
void parseLanguage(benchmark::State& state, const FileList& list)
{
    for (auto _ : state) {
        const bench::ProcessCost us = bench::runInChildMeasured([&] { parseAll(list); });
        if (us.status != 0) {
            state.SkipWithError("the parser's run failed");
            return;
        }
        state.SetIterationTime(us.cpuSeconds);
        state.counters[bench::kChildCpuSeconds].value += us.cpuSeconds;
    }
    state.counters[bench::kChildCpuSeconds].flags = bench::childCpuCounter(0).flags;
    state.counters["MB"] =
        benchmark::Counter(static_cast<double>(list.bytes) / 1e6 * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    state.counters["files"] = static_cast<double>(list.files.size());
}

void ctagsLanguage(benchmark::State& state, const FileList& list, const std::vector<std::string>& options)
{
    bench::measurePeer(state, ctagsCommand(list, options).front());
    state.counters["MB"] =
        benchmark::Counter(static_cast<double>(list.bytes) / 1e6 * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

const std::vector<std::string> kCtagsC = {"--kinds-C=+d", "--language-force=C"};
const std::vector<std::string> kCtagsCpp = {"--language-force=C++"};
const std::vector<std::string> kCtagsJava = {"--languages=Java"};
const std::vector<std::string> kCtagsCSharp = {"--language-force=C#"};

void ParseC(benchmark::State& state)
{
    parseLanguage(state, cLibrary().list);
}
void CtagsC(benchmark::State& state)
{
    ctagsLanguage(state, cLibrary().list, kCtagsC);
}
void ParseCpp(benchmark::State& state)
{
    parseLanguage(state, cppHeaders());
}
void CtagsCpp(benchmark::State& state)
{
    ctagsLanguage(state, cppHeaders(), kCtagsCpp);
}
void ParseJava(benchmark::State& state)
{
    parseLanguage(state, javaSources().list);
}
void CtagsJava(benchmark::State& state)
{
    ctagsLanguage(state, javaSources().list, kCtagsJava);
}
void ParseCSharp(benchmark::State& state)
{
    parseLanguage(state, cSharpSources());
}
void CtagsCSharp(benchmark::State& state)
{
    ctagsLanguage(state, cSharpSources(), kCtagsCSharp);
}

void CLibrarySampleBesideCtagsAndClang(benchmark::State& state)
{
    static const FileList sample = cLibrary().list.sample(25);
    runBeside(state, sample, {ctagsPeer(kCtagsC), kClang});
}

void HeadersBesideCtags(benchmark::State& state)
{
    runBeside(state, headers().list, {ctagsPeer({})});
}

void HeadersSampleBesideCtagsAndClang(benchmark::State& state)
{
    static const FileList sample = headers().list.sample(100);
    runBeside(state, sample, {ctagsPeer({}), kClang});
}

// One megabyte of generated C expressions (fixed seed) in function bodies: we read, tokenize
// and parse the file, `clang -fsyntax-only` reads it too, both as whole processes. clang also
// checks every expression's types, which we do not.
struct ExpressionFile {
    bench::ScratchDir dir;
    fs::path path = dir.path() / "expressions.c";
    std::size_t bytes = 0;

    ExpressionFile()
    {
        constexpr std::size_t kBytes = 1'000'000;
        cparser::testing::ExpressionGenerator generator(52);
        std::string text = cparser::testing::kRandomExpressionDeclarations;
        for (int function = 0; text.size() < kBytes; ++function) {
            text += "void t" + std::to_string(function) + "(void)\n{\n";
            for (int i = 0; i < 100; ++i)
                text += "    " + generator.top() + ";\n";
            text += "}\n";
        }
        std::ofstream(path, std::ios::binary) << text;
        bytes = text.size();
    }
};

void parseExpressionFile(const fs::path& path)
{
    registerRuntimeClasses();
    cparser::registerParserClasses();
    const std::vector<std::uint8_t> bytes = readFileBytes(path.string());
    const Ref<TokenizeObject> doc =
        tokenize(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), Lang::C);
    if (!doc)
        throw std::runtime_error("does not tokenize");
    const Ref<codemodel::ObjectFileBlock> file = parseFile(doc.get());
    benchmark::DoNotOptimize(file->getChildCount());
}

void ExpressionsBesideClang(benchmark::State& state)
{
    static const ExpressionFile f;
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const bench::ProcessCost us = bench::runInChildMeasured([] { parseExpressionFile(f.path); });
        const bench::ProcessCost clang =
            bench::runToolMeasured({"clang", "-fsyntax-only", "-w", f.path.string()});
        if (us.status != 0 || clang.status != 0) {
            state.SkipWithError(us.status != 0 ? "the parser's run failed" : "clang failed");
            return;
        }
        state.SetIterationTime(us.seconds);
        ours += us.cpuSeconds;
        theirs += clang.cpuSeconds;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["MB"] = static_cast<double>(f.bytes) / 1e6;
    state.counters["ours_cpu_s"] = ours / n;
    state.counters["clang_cpu_s"] = theirs / n;
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}

} // namespace

BENCHMARK(ParseC)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(CtagsC)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(ParseCpp)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(CtagsCpp)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(ParseJava)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(CtagsJava)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(ParseCSharp)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(CtagsCSharp)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(CLibrarySampleBesideCtagsAndClang)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(HeadersBesideCtags)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(HeadersSampleBesideCtagsAndClang)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(ExpressionsBesideClang)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// The program keeps the memory it frees (see ProcessMemory.h), and so does this process with the
// parsing children it forks: without it each large file's token and model blocks came from fresh
// pages the kernel zero-filled again.
int main(int argc, char** argv)
{
    olv::keepFreedMemory();
    if (argc == 3 &&
        (std::string_view(argv[1]) == "--parse-list" || std::string_view(argv[1]) == "--archive-hashes")) {
        FileList list;
        std::ifstream in(argv[2]);
        for (std::string line; std::getline(in, line);) {
            const Lang lang = line.ends_with(".java") ? Lang::Java
                              : line.ends_with(".cs") ? Lang::CSharp
                              : line.ends_with(".c")  ? Lang::C
                                                      : Lang::Cpp;
            list.add(line, lang);
        }
        if (std::string_view(argv[1]) == "--archive-hashes")
            printArchiveHashes(list);
        else
            parseAll(list);
        return 0;
    }
    return olv::bench::runWithRatios(argc, argv,
                                     {{"ParseC", "CtagsC"},
                                      {"ParseCpp", "CtagsCpp"},
                                      {"ParseJava", "CtagsJava"},
                                      {"ParseCSharp", "CtagsCSharp"}});
}
