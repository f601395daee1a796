// Real Java through the C-family parser and the Java printer, as "Save Formatted..." runs them,
// on whole corpora nobody here wrote: the sources of the JDK's Swing demos (package
// openjdk-17-demo, each demo compiled as one program) and 300 files of the JDK's src.zip
// (openjdk-17-source, compiled module by module over the JDK's own classes). Every original and
// every print is compiled by javac in one run per program or module (a print that javac
// refuses is set aside and its original compiled in its place, so that the rest still compile)
// and the classes are listed by javap -c -p -constants, pool indexes and member order aside.
// Per corpus the test reports prints with the same bytecode, with other bytecode and not
// compiling, idempotent prints and prints the format commands' guard lets through; a print that
// compiles to other code must never pass the guard.
#include "codemodel/FormatGuard.h"
#include "codemodel/FormaterJava.h"
#include "codemodel/tests/CodeModelFixture.h"

#include "PeerCorpus.h"
#include "cparser/CParserClasses.h"
#include "parsing/ParserBases.h"

#include "platform/runtime/FileStreams.h"
#include "platform/runtime/TokenizeObject.h"
#include "platform/runtime/Tokenizer.h"

#include "testing/JdkToolRuns.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace olv::codemodel {
namespace {

namespace fs = std::filesystem;

constexpr const char* kParser = "ParserMainC";
constexpr const char* kTokenizer = "LineTokenizerJava";
constexpr const char* kDemoFolder = "/usr/share/doc/openjdk-17-jre-headless/demo/jfc";
// The shares (percent of the files whose original compiles) the printer holds today: all 138
// demo files and all 298 JDK files print to the same bytecode, 137 and 298 print again alike.
// Raise these as the printer gets there.
constexpr double kDemoSameFloor = 100;
constexpr double kJdkSameFloor = 100;
constexpr double kIdempotentFloor = 99;

Ref<ObjectFileBlock> parseText(const std::string& text, const std::string& name)
{
    const auto tokenizer = ref_cast<Tokenizer>(globalRuntime().createObject(kTokenizer));
    const auto parser = ref_cast<parsing::Parser>(globalRuntime().createObject(kParser));
    if (!tokenizer || !parser)
        return nullptr;
    auto tokens = make<TokenizeObject>();
    auto in = make<MemoryInputStream>(std::vector<std::uint8_t>(text.begin(), text.end()));
    if (tokens->tokenizeFile(in.get(), tokenizer.get()) == -1)
        return nullptr;
    parser->setName(String(name));
    parser->setTokenInput(tokens.get());
    try {
        return ref_cast<ObjectFileBlock>(parser->parse());
    } catch (const Throwable&) {
        return nullptr;
    }
}

std::string printed(Object* model)
{
    const auto out = newByteArrayStream();
    make<FormaterJava>()->format(model, out.get());
    return std::string(out->bytes().begin(), out->bytes().end());
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& path, const std::string& text)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A program compiled as one: its files (relative to the corpus roots) and javac's options for
// the root the files are read from.
struct Program {
    std::vector<std::string> files;
    std::function<std::vector<std::string>(const std::string& root)> options;
};

struct Counts {
    int files = 0, parsed = 0, compiled = 0, same = 0, other = 0, notCompiling = 0, idempotent = 0,
        passed = 0;
    int otherPassed = 0; // compiles to other code and the guard lets it through: never allowed
};

// javac on a program; the files it complained about, by their path relative to the root.
std::set<std::string> failingFiles(const olv::testing::PeerResult& result, const std::string& root)
{
    std::set<std::string> failing;
    static const std::regex error("(^|\n)([^\n:]+\\.java):[0-9]+: error");
    for (auto it = std::sregex_iterator(result.err.begin(), result.err.end(), error);
         it != std::sregex_iterator(); ++it) {
        std::string path = (*it)[2].str();
        if (path.rfind(root + "/", 0) == 0)
            path = path.substr(root.size() + 1);
        failing.insert(path);
    }
    return failing;
}

// The classes a source file compiles to below the class folder: its own and its nested ones.
std::vector<std::string> classesOf(const std::string& classes, const std::string& file,
                                   const std::string& packagePath)
{
    std::vector<std::string> out;
    const std::string stem = fs::path(file).stem().string();
    const fs::path folder = fs::path(classes) / packagePath;
    if (!fs::is_directory(folder))
        return out;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".class" &&
            (name == stem + ".class" || name.rfind(stem + "$", 0) == 0))
            out.push_back(entry.path().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The listing with pool indexes dropped and its members (blocks between blank lines) sorted.
std::string comparable(const std::string& listing)
{
    std::vector<std::string> blocks;
    std::string text = olv::testing::withoutPoolIndexes(listing), block;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line == "}") {
            blocks.push_back(block);
            block.clear();
        } else if (line.rfind("Compiled from", 0) != 0) {
            block += line + "\n";
        }
    }
    blocks.push_back(block);
    std::sort(blocks.begin(), blocks.end());
    std::string out;
    for (const std::string& b : blocks)
        out += b + "\n";
    return out;
}

// The package folder of a source file, from its package statement.
std::string packageOf(const std::string& text)
{
    static const std::regex package("(^|\n)\\s*package\\s+([A-Za-z0-9_.]+)\\s*;");
    std::smatch match;
    if (!std::regex_search(text, match, package))
        return {};
    std::string path = match[2].str();
    std::replace(path.begin(), path.end(), '.', '/');
    return path;
}

class JavaCorpus {
public:
    JavaCorpus(std::string name, std::string original, std::string work)
        : m_name(std::move(name)), m_original(std::move(original)), m_work(std::move(work))
    {}

    void add(Program program) { m_programs.push_back(std::move(program)); }

    Counts run()
    {
        Counts counts;
        const std::string printedRoot = m_work + "/printed";
        std::map<std::string, std::string> packages;
        std::set<std::string> unprinted;
        for (const Program& program : m_programs)
            for (const std::string& file : program.files) {
                ++counts.files;
                const std::string text = readFile(m_original + "/" + file);
                packages[file] = packageOf(text);
                const Ref<ObjectFileBlock> model = parseText(text, fs::path(file).filename().string());
                if (!model) {
                    unprinted.insert(file);
                    writeFile(printedRoot + "/" + file, text);
                    continue;
                }
                ++counts.parsed;
                const std::string print = printed(model.get());
                writeFile(printedRoot + "/" + file, print);
                const Ref<ObjectFileBlock> again = parseText(print, fs::path(file).filename().string());
                if (again && printed(again.get()) == print)
                    ++counts.idempotent;
                const Ref<TokenizeObject> tokens =
                    FormatGuard::tokenize({reinterpret_cast<const std::uint8_t*>(print.data()), print.size()},
                                          model->getSource(), kTokenizer);
                const auto difference = tokens ? FormatGuard::compare(*model->getSource(), *tokens)
                                               : std::optional<FormatDifference>(FormatDifference{});
                if (!difference)
                    m_passed.insert(file);
                else
                    m_refusals[file] = difference->message().str();
            }
        counts.passed = static_cast<int>(m_passed.size());

        // The originals that javac compiles, then the prints in their place.
        std::set<std::string> badOriginals = compileAll(m_original, m_work + "/original-classes", {});
        std::set<std::string> badPrints =
            compileAll(printedRoot, m_work + "/printed-classes", badOriginals, &unprinted);

        std::vector<std::vector<std::string>> listings;
        std::vector<std::string> listed;
        for (const Program& program : m_programs)
            for (const std::string& file : program.files) {
                if (badOriginals.count(file) || unprinted.count(file))
                    continue;
                ++counts.compiled;
                if (badPrints.count(file)) {
                    ++counts.notCompiling;
                    m_problems["does not compile"].push_back(file);
                    continue;
                }
                const auto ours = classesOf(m_work + "/printed-classes", file, packages[file]);
                const auto theirs = classesOf(m_work + "/original-classes", file, packages[file]);
                std::vector<std::string> a{"javap", "-c", "-p", "-constants"}, b = a;
                a.insert(a.end(), ours.begin(), ours.end());
                b.insert(b.end(), theirs.begin(), theirs.end());
                listings.push_back(a);
                listings.push_back(b);
                listed.push_back(file);
            }
        const std::vector<olv::testing::PeerResult> javap = olv::testing::runJdkTools(listings);
        for (std::size_t i = 0; i < listed.size(); ++i) {
            if (comparable(javap[2 * i].out) == comparable(javap[2 * i + 1].out)) {
                ++counts.same;
                continue;
            }
            ++counts.other;
            m_problems["other bytecode"].push_back(listed[i]);
            if (m_passed.count(listed[i])) {
                ++counts.otherPassed;
                showDifference(listed[i], comparable(javap[2 * i + 1].out), comparable(javap[2 * i].out));
                m_problems["other bytecode, not refused"].push_back(listed[i]);
            }
        }
        report(counts);
        return counts;
    }

private:
    // Compiles every program from the root into the class folder; a file javac refuses is
    // replaced by its original (or left out, for originals) until the program compiles. The
    // files refused, and `skip` left out from the start.
    std::set<std::string> compileAll(const std::string& root, const std::string& classes,
                                     const std::set<std::string>& skip,
                                     const std::set<std::string>* unprinted = nullptr)
    {
        std::set<std::string> refused;
        std::vector<const Program*> pending;
        for (const Program& program : m_programs)
            pending.push_back(&program);
        for (int round = 0; round < 12 && !pending.empty(); ++round) {
            std::vector<std::vector<std::string>> commands;
            for (const Program* program : pending) {
                std::vector<std::string> command{"javac",      "-nowarn",        "-Xmaxerrs", "100000",
                                                 "-proc:none", "-implicit:none", "-encoding", "UTF-8",
                                                 "-d",         classes};
                const std::vector<std::string> options = program->options(root);
                command.insert(command.end(), options.begin(), options.end());
                for (const std::string& file : program->files)
                    if (!skip.count(file) && (root == m_original ? !refused.count(file) : true))
                        command.push_back(root + "/" + file);
                commands.push_back(command);
            }
            const std::vector<olv::testing::PeerResult> results = olv::testing::runJdkTools(commands);
            std::vector<const Program*> again;
            for (std::size_t i = 0; i < pending.size(); ++i) {
                if (results[i].exitCode == 0)
                    continue;
                std::set<std::string> failing = failingFiles(results[i], root);
                bool progress = false;
                for (const std::string& file : failing) {
                    if (refused.insert(file).second)
                        progress = true;
                    if (root != m_original && (!unprinted || !unprinted->count(file))) {
                        noteComplaint(file, results[i].err);
                        writeFile(root + "/" + file, readFile(m_original + "/" + file));
                    }
                }
                if (progress) {
                    again.push_back(pending[i]);
                } else {
                    // javac names no file it has not refused already: the program is lost whole.
                    for (const std::string& file : pending[i]->files)
                        refused.insert(file);
                    ++m_complaints["javac: the program fails as a whole"];
                }
            }
            pending = again;
        }
        for (const Program* program : pending)
            refused.insert(program->files.begin(), program->files.end());
        return refused;
    }

    // The first lines where the listings part, for a print the guard should have refused.
    static void showDifference(const std::string& file, const std::string& theirs, const std::string& ours)
    {
        std::istringstream a(theirs), b(ours);
        std::string x, y;
        while (std::getline(a, x) && std::getline(b, y))
            if (x != y)
                break;
        std::printf("  %s: javap of the original has \"%s\", of the print \"%s\"\n", file.c_str(), x.c_str(),
                    y.c_str());
    }

    void noteComplaint(const std::string& file, const std::string& err)
    {
        std::smatch match;
        const std::regex first(std::regex_replace(file, std::regex("[.^$|()\\[\\]{}*+?\\\\]"), "\\$&") +
                               ":[0-9]+: error: ([^\n]*)");
        const std::string what =
            std::regex_search(err, match, first) ? match[1].str() : std::string("(a file it depends on)");
        ++m_complaints["javac: " + what];
    }

    void report(const Counts& c)
    {
        std::printf(
            "%s: %d files, %d parsed; of %d whose original compiles: %d same bytecode, %d other, %d not "
            "compiling; %d idempotent; %d pass the guard; %d other and not refused\n",
            m_name.c_str(), c.files, c.parsed, c.compiled, c.same, c.other, c.notCompiling, c.idempotent,
            c.passed, c.otherPassed);
        std::vector<std::pair<int, std::string>> ranked;
        for (const auto& [what, count] : m_complaints)
            ranked.emplace_back(count, what);
        std::sort(ranked.rbegin(), ranked.rend());
        for (std::size_t i = 0; i < ranked.size() && i < 15; ++i)
            std::printf("  %3d  %s\n", ranked[i].first, ranked[i].second.c_str());
        for (const auto& [what, files] : m_problems) {
            std::printf("  %s:", what.c_str());
            for (std::size_t i = 0; i < files.size() && i < 12; ++i)
                std::printf(" %s", files[i].c_str());
            std::printf("\n");
        }
        std::map<std::string, int> refusals;
        for (const auto& [file, message] : m_refusals)
            ++refusals[std::regex_replace(message, std::regex("line [0-9]+: "), "")];
        std::vector<std::pair<int, std::string>> common;
        for (const auto& [what, count] : refusals)
            common.emplace_back(count, what);
        std::sort(common.rbegin(), common.rend());
        for (std::size_t i = 0; i < common.size() && i < 10; ++i)
            std::printf("  refused %3d  %s\n", common[i].first, common[i].second.c_str());
        ::testing::Test::RecordProperty(m_name + "_same", c.same);
        ::testing::Test::RecordProperty(m_name + "_compiled", c.compiled);
    }

    std::string m_name;
    std::string m_original;
    std::string m_work;
    std::vector<Program> m_programs;
    std::set<std::string> m_passed;
    std::map<std::string, std::string> m_refusals;
    std::map<std::string, int> m_complaints;
    std::map<std::string, std::vector<std::string>> m_problems;
};

// Shares in percent of the files whose original compiles.
void expectFloors(const Counts& c, double same, double idempotent)
{
    ASSERT_GT(c.compiled, 0);
    EXPECT_GE(100.0 * c.same / c.compiled, same);
    EXPECT_GE(100.0 * c.idempotent / c.parsed, idempotent);
    EXPECT_EQ(c.otherPassed, 0);
}

class FormaterJavaCorpus : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::registerAll();
        cparser::registerParserClasses();
        ASSERT_TRUE(globalRuntime().findClass(kParser));
    }
    olv::testing::TempDir m_work;
};

TEST_F(FormaterJavaCorpus, SwingDemosPrintToTheSameBytecode)
{
    const std::string original = m_work.path("original").str();
    JavaCorpus corpus("demos", original, m_work.path().str());
    for (const auto& entry : fs::directory_iterator(kDemoFolder)) {
        const std::string demo = entry.path().filename().string();
        const std::string zip = entry.path().string() + "/src.zip";
        if (!fs::exists(zip))
            continue;
        fs::create_directories(original + "/" + demo);
        olv::testing::runPeer({"unzip", "-q", "-o", zip, "-d", original + "/" + demo});
        Program program;
        for (const auto& file : fs::recursive_directory_iterator(original + "/" + demo))
            if (file.path().extension() == ".java")
                program.files.push_back(fs::relative(file.path(), original).string());
        std::sort(program.files.begin(), program.files.end());
        program.options = [demo](const std::string& root) {
            return std::vector<std::string>{"-sourcepath", root + "/" + demo};
        };
        corpus.add(std::move(program));
    }
    const Counts c = corpus.run();
    expectFloors(c, kDemoSameFloor, kIdempotentFloor);
}

// Every `step`-th Java source of src.zip (0: spread evenly), at most `most`, compiled module by
// module.
Counts runJdkSample(const olv::testing::TempDir& work, std::size_t step, std::size_t most)
{
    // module-info.java and package-info.java declare no class to compare.
    std::vector<std::string> sources;
    for (const std::string& name : parsing::testing::jdkJavaSources())
        if (!name.ends_with("-info.java"))
            sources.push_back(name);
    std::vector<std::string> names = parsing::testing::everyNth(sources, step ? step : sources.size() / most);
    names.resize(std::min<std::size_t>(names.size(), most));
    const std::string original = work.path("original").str();
    parsing::testing::unpackJdkSources(names, original);
    JavaCorpus corpus("jdk", original, work.path().str());
    std::map<std::string, std::vector<std::string>> modules;
    for (const std::string& name : names)
        modules[name.substr(0, name.find('/'))].push_back(name);
    for (auto& [module, files] : modules) {
        Program program;
        program.files = files;
        program.options = [name = module](const std::string& root) {
            return std::vector<std::string>{"--patch-module", name + "=" + root + "/" + name};
        };
        corpus.add(std::move(program));
    }
    return corpus.run();
}

TEST_F(FormaterJavaCorpus, JdkSourcesPrintToTheSameBytecode)
{
    expectFloors(runJdkSample(m_work, 0, 300), kJdkSameFloor, kIdempotentFloor);
}

// A wider sample, every seventh source (about 2,100 files, some minutes of javac): run by hand
// with --gtest_also_run_disabled_tests; it reports and holds no floor.
TEST_F(FormaterJavaCorpus, DISABLED_JdkWideSample)
{
    runJdkSample(m_work, 7, 100000);
}

} // namespace
} // namespace olv::codemodel
