// Tokenizing 10 MB of generated C-like source with the sample language of the runtime tests
// (keywords, longest-match operators, strings with escapes, block and line comments through
// the comment hooks). A new tokenizer and dictionary each time, as the "tokenize" action
// makes them; MB/s is the figure to watch. Runs for a few seconds: the first run of a process
// also pays for the fresh memory it touches, which on a virtual machine can cost more than
// the tokenizing itself.
//
// Then the C and C++ line tokenizers on 10 MB of generated C and of generated C++, in files
// of about 16 KB, each file read as the "tokenize" action reads it (a new tokenizer and
// dictionary, the bytes from a stream), beside clang's raw lexer on the same texts in this
// process; the ratios of CPU time are printed at the end.
#include "bench/BenchRatios.h"
#include "bench/ClangRawLexer.h"

#include "parsing/CodeTokenizers.h"

#include "platform/runtime/ProcessMemory.h"
#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/TokenizeObject.h"
#include "platform/runtime/tests/SampleTokenizer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kSourceBytes = 10u << 20;

std::string generateSource()
{
    std::uint32_t seed = 12345;
    const auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    const auto name = [&](const char* stem) {
        return std::string(stem) + std::to_string(next() % 4000);
    };
    std::string s;
    s.reserve(kSourceBytes + 4096);
    while (s.size() < kSourceBytes) {
        s += "/* " + name("Helper") + ": computes the value of the table entry\n   for the index given. */\n";
        s += "#include \"" + name("module") + ".h\"\n";
        s += "static int " + name("compute") + "(struct " + name("node") + "* n, int " + name("count") +
             ")\n{\n";
        s += "    int " + name("total") + " = " + std::to_string(next() % 100000) + ";\n";
        s += "    while (n->next != 0 && " + name("count") + "-- > 0) {\n";
        s += "        " + name("total") + " += n->value * 0x" + std::to_string(next() % 1000) +
             " >> 2; // shift\n";
        s += "        if (" + name("flag") + " >= 3 || " + name("mask") + " != 'x')\n";
        s += "            printf(\"value %d of \\\"" + name("item") + "\\\"\\n\", " + name("total") + ");\n";
        s += "        n = n->next;\n    }\n    return " + name("total") + ";\n}\n\n";
    }
    return s;
}

void TokenizeTenMegabytes(benchmark::State& state)
{
    const std::string source = generateSource();
    std::int64_t tokens = 0;
    for (auto _ : state) {
        auto tokenizer = olv::make<olv::sample::SampleTokenizer>();
        tokenizer->setInput(source);
        olv::TokenArray out;
        tokens = tokenizer->tokenize(out);
        benchmark::DoNotOptimize(out.tokens().data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(source.size()) * state.iterations());
    state.counters["tokens"] = static_cast<double>(tokens);
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(source.size()) / 1e6 * state.iterations(),
                                                benchmark::Counter::kIsRate);
}

// A pseudo-random stream of names and numbers, the same in every run.
class Names {
public:
    std::uint32_t next()
    {
        m_seed = m_seed * 1664525u + 1013904223u;
        return m_seed >> 8;
    }
    std::string operator()(const char* stem) { return std::string(stem) + std::to_string(next() % 4000); }

private:
    std::uint32_t m_seed = 2024;
};

constexpr std::size_t kFileBytes = 16u << 10;

// Generated files of about kFileBytes each, kSourceBytes in all; `piece` appends one more
// piece of source to a file.
template <class Piece>
std::vector<std::string> generateFiles(Piece&& piece)
{
    Names name;
    std::vector<std::string> files;
    std::size_t total = 0;
    while (total < kSourceBytes) {
        std::string file = "/* " + name("Module") + ": generated for the tokenizer benchmark. */\n";
        while (file.size() < kFileBytes)
            piece(file, name);
        total += file.size();
        files.push_back(std::move(file));
    }
    return files;
}

const std::vector<std::string>& cFiles()
{
    static const std::vector<std::string> files = generateFiles([](std::string& s, Names& name) {
        s += "#include <" + name("module") + ".h>\n#define " + name("LIMIT") + " (" +
             std::to_string(name.next() % 100) + "u << 2)\n\n";
        s += "/*\n * " + name("Helper") + ": walks the list and sums the values\n * of the nodes.\n */\n";
        s += "static unsigned long " + name("compute") + "(const struct " + name("node") + " *n, int " +
             name("count") + ")\n{\n";
        s += "\tunsigned long " + name("total") + " = " + std::to_string(name.next() % 100000) + "UL;\n";
        s += "\twhile (n != NULL && " + name("count") + "-- > 0) {\n";
        s += "\t\t" + name("total") + " += (n->value * 0x" + std::to_string(name.next() % 1000) +
             ") >> 2; // shift\n";
        s += "\t\tif (" + name("flag") + " >= 3 || " + name("mask") + "[i] != '\\n')\n";
        s += "\t\t\tfprintf(stderr, \"value %lu of \\\"" + name("item") + "\\\"\\n\", " + name("total") +
             ");\n";
        s += "\t\tn = n->next;\n\t}\n\treturn " + name("total") + " & ~0x" +
             std::to_string(name.next() % 99) + "ul;\n}\n\n";
        s += "extern int " + name("table") + "[" + std::to_string(name.next() % 64) + "];\n";
        s += "typedef struct " + name("entry") + " { int key; double weight; char *text; } " +
             name("entry_t") + ";\n\n";
    });
    return files;
}

const std::vector<std::string>& cppFiles()
{
    static const std::vector<std::string> files = generateFiles([](std::string& s, Names& name) {
        s += "namespace " + name("detail") + " {\n\n";
        s += "// " + name("Holder") + " keeps the values it is given in order.\n";
        s += "template <typename T, std::size_t N = " + std::to_string(name.next() % 32) + ">\n";
        s += "class " + name("Holder") + " : public " + name("Base") + "<T> {\npublic:\n";
        s += "    explicit " + name("Holder") +
             "(const std::vector<T>& values) noexcept : m_values(values) {}\n";
        s += "    [[nodiscard]] constexpr bool " + name("empty") +
             "() const { return m_values.size() == 0; }\n";
        s += "    T& operator[](std::size_t i) { return m_values[i]; }\n";
        s += "    auto " + name("find") + "(const T& key) const -> const T*\n    {\n";
        s += "        auto it = std::find_if(m_values.begin(), m_values.end(), [&](const T& v) { return v == "
             "key; });\n";
        s += "        return it != m_values.end() ? &*it : nullptr;\n    }\n";
        s += "    static_assert(sizeof(T) <= " + std::to_string(name.next() % 512) + ", \"" + name("type") +
             " is too big\");\n\nprivate:\n";
        s += "    std::vector<T> m_values;\n    std::unique_ptr<" + name("Impl") + "> m_impl;\n};\n\n";
        s += "} // namespace\n\n";
        s += "inline int " + name("count") + "(std::map<std::string, int>& m) { return m[\"" + name("key") +
             "\"] += 0x" + std::to_string(name.next() % 1000) + " >> 1; }\n\n";
    });
    return files;
}

std::int64_t bytesOf(const std::vector<std::string>& files)
{
    std::int64_t bytes = 0;
    for (const std::string& f : files)
        bytes += static_cast<std::int64_t>(f.size());
    return bytes;
}

void countBytes(benchmark::State& state, std::int64_t bytes, std::int64_t tokens)
{
    state.SetBytesProcessed(bytes * state.iterations());
    state.counters["tokens"] = static_cast<double>(tokens);
    state.counters["MB/s"] =
        benchmark::Counter(static_cast<double>(bytes) / 1e6 * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

template <class T>
void tokenizeFiles(benchmark::State& state, const std::vector<std::string>& texts)
{
    std::vector<olv::SharedBytes> files;
    for (const std::string& t : texts)
        files.push_back(std::make_shared<const std::vector<std::uint8_t>>(t.begin(), t.end()));
    std::int64_t tokens = 0;
    for (auto _ : state) {
        tokens = 0;
        for (const olv::SharedBytes& bytes : files) {
            auto doc = olv::make<olv::TokenizeObject>();
            auto in = olv::make<olv::MemoryInputStream>(bytes);
            tokens += doc->tokenizeFile(in.get(), olv::make<T>().get());
        }
    }
    countBytes(state, bytesOf(texts), tokens);
}

void CLineTokenizerC(benchmark::State& state)
{
    tokenizeFiles<olv::parsing::LineTokenizerC>(state, cFiles());
}

void CppLineTokenizerCpp(benchmark::State& state)
{
    tokenizeFiles<olv::parsing::LineTokenizerCpp>(state, cppFiles());
}

#ifdef OLV_CLANG_LEXER
void clangRawLex(benchmark::State& state, const std::vector<std::string>& texts, bool cpp)
{
    const clang::LangOptions options = olv::bench::clangLexerOptions(cpp);
    std::int64_t tokens = 0;
    for (auto _ : state)
        tokens = olv::bench::clangRawLexTexts(texts, options);
    countBytes(state, bytesOf(texts), tokens);
}

void CClangLexerInProcess(benchmark::State& state)
{
    clangRawLex(state, cFiles(), false);
}

void CppClangLexerInProcess(benchmark::State& state)
{
    clangRawLex(state, cppFiles(), true);
}
#endif

} // namespace

BENCHMARK(TokenizeTenMegabytes)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(CLineTokenizerC)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(CppLineTokenizerCpp)->Unit(benchmark::kMillisecond)->MinTime(3);
#ifdef OLV_CLANG_LEXER
BENCHMARK(CClangLexerInProcess)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(CppClangLexerInProcess)->Unit(benchmark::kMillisecond)->MinTime(3);
#endif

// The program keeps the memory it frees (see ProcessMemory.h), and so does this process, as
// parsing_bench does.
int main(int argc, char** argv)
{
    olv::keepFreedMemory();
    olv::registerRuntimeClasses();
    // Made ahead, so that a profile of a run holds only the tokenizing.
    cFiles();
    cppFiles();
    return olv::bench::runWithRatios(
        argc, argv,
        {{"CLineTokenizerC", "CClangLexerInProcess"}, {"CppLineTokenizerCpp", "CppClangLexerInProcess"}});
}
