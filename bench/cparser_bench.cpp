// The C-family parser on every Java file of the JDK's src.zip and the headers of /usr/include
// (the C library as C; libstdc++ and Qt 6 as C++): each file read from disk, tokenized and
// parsed by the main parser into its tree, in one forked child process, beside universal-ctags indexing the
// same files
// (`ctags -R --fields=+ne`), both as whole processes in the same run. CPU time is the figure to
// compare (the machine may be shared); ratio is ours over ctags'. ctags writes its tags to
// standard output, sent to /dev/null: given /dev/null as its tag file it fails on C++ headers,
// where it goes back to truncate the file.
//
// The headers are copied into the scratch folder beside the Java files, an extension added to
// those without one (libstdc++'s), so that ctags reads them as C++ too.
//
// Needs unzip, universal-ctags, the JDK sources and the C library's source package (scripts/setup
// installs them).
#include "bench/BenchTool.h"
#include "bench/SourceCorpus.h"
#include "cparser/tests/GroupedTokens.h"
#include "cparser/tests/RandomExpressions.h"

#include "cparser/CParserClasses.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/RuntimeClasses.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

using namespace olv;
using namespace olv::cparser::testing;
namespace fs = std::filesystem;

constexpr const char* kJdkSourceZip = "/usr/lib/jvm/java-17-openjdk-amd64/lib/src.zip";

struct SourceFile {
    std::string path;
    Lang lang;
};

struct Fixture {
    bench::ScratchDir dir;
    std::vector<SourceFile> files;
    std::uintmax_t bytes = 0;

    Fixture()
    {
        const fs::path java = dir.path() / "java";
        bench::runToolOrThrow({"unzip", "-q", kJdkSourceZip, "*.java", "-d", java.string()});
        for (const auto& e : fs::recursive_directory_iterator(java))
            if (e.is_regular_file())
                add(e.path(), Lang::Java);
        copyHeaders("/usr/include", false, "c", Lang::C);
        copyHeaders("/usr/include/x86_64-linux-gnu/bits", false, "c-bits", Lang::C);
        copyHeaders("/usr/include/c++/12", true, "c++", Lang::Cpp);
        copyHeaders("/usr/include/x86_64-linux-gnu/qt6", true, "qt6", Lang::Cpp);
        std::sort(files.begin(), files.end(),
                  [](const SourceFile& a, const SourceFile& b) { return a.path < b.path; });
    }

    void add(const fs::path& path, Lang lang)
    {
        files.push_back({path.string(), lang});
        bytes += fs::file_size(path);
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
            fs::path target = dir.path() / "headers" / to / rel;
            if (!target.has_extension())
                target += ".h";
            fs::create_directories(target.parent_path());
            fs::copy_file(e.path(), target, fs::copy_options::overwrite_existing);
            add(target, lang);
        };
        if (recursive)
            for (const auto& e : fs::recursive_directory_iterator(from))
                take(e);
        else
            for (const auto& e : fs::directory_iterator(from))
                take(e);
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// Reads, tokenizes and parses every file; says which file failed, and how, before it throws.
void parseAll()
{
    registerRuntimeClasses();
    cparser::registerParserClasses();
    for (const SourceFile& f : fixture().files) {
        try {
            const std::vector<std::uint8_t> bytes = readFileBytes(f.path);
            const Ref<TokenizeObject> doc =
                tokenize(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), f.lang);
            if (!doc)
                throw std::runtime_error("does not tokenize");
            const Ref<codemodel::ObjectFileBlock> file = parseFile(doc.get());
            benchmark::DoNotOptimize(file->getChildCount());
        } catch (const Throwable& e) {
            std::fprintf(stderr, "%s: %s\n", f.path.c_str(), e.getMessage().c_str());
            throw;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", f.path.c_str(), e.what());
            throw;
        }
    }
}

void CParserBesideCtags(benchmark::State& state)
{
    const Fixture& f = fixture();
    double ours = 0, theirs = 0, peak = 0;
    for (auto _ : state) {
        const bench::ProcessCost us = bench::runInChildMeasured(parseAll);
        const bench::ProcessCost ctags =
            bench::runToolMeasured({"ctags", "-R", "--fields=+ne", "-o", "-", f.dir.path().string()});
        if (us.status != 0 || ctags.status != 0) {
            state.SkipWithError(us.status != 0 ? "the parser's run failed" : "ctags failed");
            return;
        }
        state.SetIterationTime(us.seconds);
        ours += us.cpuSeconds;
        theirs += ctags.cpuSeconds;
        peak = std::max(peak, us.peakMiB);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["files"] = static_cast<double>(f.files.size());
    state.counters["MB"] = static_cast<double>(f.bytes) / 1e6;
    state.counters["ours_cpu_s"] = ours / n;
    state.counters["ctags_cpu_s"] = theirs / n;
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
    state.counters["peak_MiB"] = peak;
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

// Every .c file of the C library's sources (its Debian source package's tarball, unpacked
// into the scratch folder): we read, tokenize and parse each file, `ctags --kinds-C=+d` indexes
// the same files, both as whole processes in the same run.
struct CLibrarySources {
    bench::ScratchDir dir;
    std::vector<std::string> files;
    std::uintmax_t bytes = 0;

    CLibrarySources()
    {
        std::string tarball;
        for (const auto& e : fs::directory_iterator("/usr/src/glibc"))
            if (e.path().filename().string().starts_with("glibc-") &&
                e.path().filename().string().find(".tar.") != std::string::npos)
                tarball = e.path().string();
        bench::runToolOrThrow({"tar", "-xf", tarball, "-C", dir.path().string(), "--wildcards", "*.c"});
        for (const auto& e : fs::recursive_directory_iterator(dir.path()))
            if (e.is_regular_file() && e.path().extension() == ".c") {
                files.push_back(e.path().string());
                bytes += e.file_size();
            }
        std::sort(files.begin(), files.end());
    }
};

const CLibrarySources& cLibrary()
{
    static const CLibrarySources sources;
    return sources;
}

void parseCLibrary()
{
    registerRuntimeClasses();
    cparser::registerParserClasses();
    for (const std::string& path : cLibrary().files) {
        const std::vector<std::uint8_t> bytes = readFileBytes(path);
        const Ref<TokenizeObject> doc =
            tokenize(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), Lang::C);
        if (!doc)
            continue;
        try {
            const Ref<codemodel::ObjectFileBlock> file = parseFile(doc.get());
            benchmark::DoNotOptimize(file->getChildCount());
        } catch (const Exception& e) {
            // A file nested past the bound is reported as any user sees it, and the run goes on.
            std::fprintf(stderr, "%s: %s\n", path.c_str(), e.getMessage().c_str());
        }
    }
}

void CLibraryBesideCtags(benchmark::State& state)
{
    const CLibrarySources& f = cLibrary();
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const bench::ProcessCost us = bench::runInChildMeasured(parseCLibrary);
        const bench::ProcessCost ctags = bench::runToolMeasured(
            {"ctags", "-R", "--kinds-C=+d", "--languages=C", "-o", "-", f.dir.path().string()});
        if (us.status != 0 || ctags.status != 0) {
            state.SkipWithError(us.status != 0 ? "the parser's run failed" : "ctags failed");
            return;
        }
        state.SetIterationTime(us.seconds);
        ours += us.cpuSeconds;
        theirs += ctags.cpuSeconds;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["files"] = static_cast<double>(f.files.size());
    state.counters["MB"] = static_cast<double>(f.bytes) / 1e6;
    state.counters["ours_cpu_s"] = ours / n;
    state.counters["ctags_cpu_s"] = theirs / n;
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}

} // namespace

BENCHMARK(CLibraryBesideCtags)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(ExpressionsBesideClang)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(CParserBesideCtags)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK_MAIN();
