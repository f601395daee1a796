// The decompiled bodies against javac and java. A corpus of small programs kept under
// testing/java/programs is compiled by javac; each method's body, decompiled and written by the
// Java formatter, goes back into its class's source (every other body "throw null;") and is
// compiled again by the JDK's compiler in one process (testing/java/BodyCheck.java). Programs
// whose methods are all of the structured kind (no loops, switches, handlers, subroutines or
// monitors, which come out as gotos) are compiled from their decompiled bodies alone and run:
// the same output and exit status as the original.
#include "javaclass/Instructions.h"
#include "javaclass/JavaModelClasses.h"
#include "javaclass/tests/ClassFileReader.h"
#include "javaclass/tests/JdkHome.h"

#include "codemodel/FormaterJava.h"
#include "platform/runtime/FileBytes.h"
#include "platform/runtime/Streams.h"
#include "testing/JdkToolRuns.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>

namespace olv::javaclass {
namespace {

namespace fs = std::filesystem;
using codemodel::ClassC;
using codemodel::MethodC;

const std::string kJavaDir = OLV_JAVA_TESTING_DIR;

struct DecompiledMethod {
    std::string cls;    // the simple name, as the source declares it
    std::string method; // "<init>" for a constructor
    int params = 0;
    std::string outside; // why the method is not of the structured kind; empty when it is
    std::string body;    // "{ ... }"
};

// Why the code is outside the structured kind, from its instructions and its handlers.
std::string outsideReason(const VectorObject& attributes)
{
    for (const Ref<Object>& attribute : attributes) {
        if (const auto* code = asKindOf<ObjectVector>(attribute.get()); code && code->getName() == "Code")
            for (const Ref<Object>& part : *code)
                if (const auto* table = asKindOf<ObjectVector>(part.get());
                    table && table->getName() == "Exceptions")
                    return "exception handler";
        const auto* block = asKindOf<JavaAsmBlockC>(attribute.get());
        if (!block)
            continue;
        for (int i = 0; i < block->getChildCount(); ++i) {
            const auto* instruction = asKindOf<Instruction>(block->getChild(i));
            const int opcode =
                instruction && instruction->getType() ? instruction->getType()->getOpcode() : 0;
            if (asKindOf<LookupSwitch>(instruction) || asKindOf<TableSwitch>(instruction))
                return "switch";
            if (opcode == 168 || opcode == 169 || opcode == 201)
                return "jsr/ret";
            if (opcode == 194 || opcode == 195)
                return "monitor";
            if (const auto* branch = asKindOf<Branch>(instruction); branch && branch->getOffset() < 0)
                return "backward branch";
        }
    }
    return {};
}

// The method's body as the Java formatter writes it, labels nobody can jump to left out (a
// structured body has no goto that names them, and Java has no numeric labels).
std::string formattedBody(MethodC& method)
{
    const auto out = newByteArrayStream();
    make<codemodel::FormaterJava>()->format(&method, out.get());
    const std::string text(out->bytes().begin(), out->bytes().end());
    const auto open = text.find('{');
    const auto close = text.rfind('}');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return "{}";
    static const std::regex label(R"([ \t]*-?[0-9]+ :[ \t\r]*)");
    std::istringstream lines(text.substr(open, close - open + 1));
    std::string body;
    for (std::string line; std::getline(lines, line);)
        if (!std::regex_match(line, label))
            body += line + "\n";
    return body.substr(0, body.size() - 1);
}

std::vector<DecompiledMethod> decompileClassFile(const fs::path& path)
{
    const std::vector<std::uint8_t> bytes = readFileBytes(String(path.string()));
    testing::ReaderRun run(testing::Bytes(bytes.begin(), bytes.end()));
    const Ref<codemodel::ObjectFileC> file = run.parse(path.filename().string().c_str());
    std::vector<DecompiledMethod> out;
    for (int i = 0; file && i < file->getChildCount(); ++i) {
        auto* cls = asKindOf<ClassC>(file->getChild(i));
        if (!cls)
            continue;
        std::string name = cls->getName().str();
        name = name.substr(name.find_last_of('$') + 1);
        for (int j = 0; j < cls->getChildCount(); ++j) {
            auto* method = asKindOf<MethodC>(cls->getChild(j));
            if (!method || method->getName() == "<clinit>")
                continue;
            const VectorObject* attributes = nullptr;
            for (int k = 0; k < method->getChildCount(); ++k)
                if (const auto* vector = asKindOf<ObjectVector>(method->getChild(k));
                    vector && vector->getName() == "Attributes")
                    attributes = vector;
            if (!attributes)
                continue; // abstract or native: nothing to decompile
            DecompiledMethod m;
            m.cls = name;
            m.method = method->isConstructor() ? "<init>" : method->getName().str();
            m.params = method->getParamCount();
            m.outside = outsideReason(*attributes);
            m.body = formattedBody(*method);
            out.push_back(std::move(m));
        }
    }
    return out;
}

// The harness and the corpus's classes, compiled once for every test of the process (each
// start of javac costs seconds) into a folder the tests only read.
struct CompiledCorpus {
    olv::testing::TempDir dir;
    std::vector<std::string> programs;
    bool compiled = false;
};

class DecompilerPeerBase : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing::registerReaderClasses(); }

    void SetUp() override
    {
        static CompiledCorpus corpus;
        m_corpus = &corpus;
        if (corpus.compiled)
            return;
        corpus.compiled = true;
        std::vector<std::string> harness = olv::testing::quickJdkTool("javac");
        harness.insert(harness.end(),
                       {"-nowarn", "-d", corpus.dir.path("harness").str(), kJavaDir + "/BodyCheck.java"});
        olv::testing::runPeer(harness);
        for (const auto& entry : fs::directory_iterator(kJavaDir + "/programs"))
            if (entry.path().extension() == ".java")
                corpus.programs.push_back(entry.path().stem().string());
        std::sort(corpus.programs.begin(), corpus.programs.end());
        std::vector<std::string> javac = olv::testing::quickJdkTool("javac");
        javac.insert(javac.end(), {"--release", "8", "-nowarn", "-d", corpus.dir.path("classes").str()});
        for (const std::string& program : corpus.programs)
            javac.push_back(kJavaDir + "/programs/" + program + ".java");
        olv::testing::runPeer(javac);
    }

    const std::vector<std::string>& programs() const { return m_corpus->programs; }
    std::string harnessDir() const { return m_corpus->dir.path("harness").str(); }
    std::string classesDir() const { return m_corpus->dir.path("classes").str(); }

    // BodyCheck run by java with `arguments` (the harness on the class path).
    static olv::testing::PeerResult bodyCheck(const std::vector<std::string>& options,
                                              const std::string& harness,
                                              const std::vector<std::string>& arguments)
    {
        std::vector<std::string> argv = olv::testing::quickJava();
        argv.insert(argv.end(), options.begin(), options.end());
        argv.insert(argv.end(), {"-cp", harness, "BodyCheck"});
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return olv::testing::runPeer(argv);
    }

    // The methods of the program's class files, the classes in name order.
    std::vector<DecompiledMethod> methodsOf(const std::string& program) const
    {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(classesDir()))
            if (entry.path().filename().string().starts_with(program + ".") ||
                entry.path().filename().string().starts_with(program + "$"))
                files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        std::vector<DecompiledMethod> out;
        for (const fs::path& file : files)
            for (DecompiledMethod& m : decompileClassFile(file))
                out.push_back(std::move(m));
        return out;
    }

    // Writes one task line per method and its body file; answers the task file.
    std::string writeTasks(const std::string& name,
                           const std::vector<std::pair<std::string, DecompiledMethod>>& tasks)
    {
        std::string lines;
        for (std::size_t i = 0; i < tasks.size(); ++i) {
            const auto& [source, m] = tasks[i];
            const String body =
                m_work.write(String(name + "-bodies/" + std::to_string(i) + ".txt"), String(m.body));
            lines += source + "\t" + m.cls + "\t" + m.method + "\t" + std::to_string(m.params) + "\t" +
                     body.str() + "\n";
        }
        return m_work.write(String(name + ".tasks"), String(lines)).str();
    }

    std::string sourceOf(const std::string& program) const
    {
        return kJavaDir + "/programs/" + program + ".java";
    }

    olv::testing::TempDir m_work;
    CompiledCorpus* m_corpus = nullptr;
};

// Tallies the harness's answers, one line per task, and prints the shares and the most
// frequent errors; answers the share of the structured methods that compile.
double tally(const std::string& source, const std::vector<std::pair<std::string, DecompiledMethod>>& tasks,
             const std::string& answers)
{
    std::istringstream lines(answers);
    int all = 0, allOk = 0, subset = 0, subsetOk = 0, missing = 0;
    std::map<std::string, int> errors;
    std::string failures;
    for (const auto& [file, m] : tasks) {
        std::string line;
        std::getline(lines, line);
        // A constructor javac added, or a bridge beside its method, has no source of its own.
        if (line == "MISSING") {
            ++missing;
            continue;
        }
        const bool ok = line == "OK";
        ++all;
        allOk += ok;
        if (!ok)
            ++errors[line.substr(4, line.find('\t', 4) - 4)];
        if (m.outside.empty()) {
            ++subset;
            subsetOk += ok;
            if (!ok)
                failures += m.cls + "." + m.method + ": " + line + "\n" + m.body + "\n";
        }
    }
    std::cout << source << ": " << subsetOk << " of " << subset << " structured methods and " << allOk
              << " of " << all << " methods compile again (" << missing << " without source)\n";
    std::vector<std::pair<int, std::string>> ranked;
    for (const auto& [code, count] : errors)
        ranked.emplace_back(-count, code);
    std::sort(ranked.begin(), ranked.end());
    for (std::size_t i = 0; i < ranked.size() && i < 10; ++i)
        std::cout << "  " << -ranked[i].first << " " << ranked[i].second << "\n";
    std::cout << failures;
    return subset ? static_cast<double>(subsetOk) / subset : 0;
}

class DecompilerRecompilePeer : public DecompilerPeerBase {};

TEST_F(DecompilerRecompilePeer, MethodsOfTheCorpusCompileAgain)
{
    std::vector<std::pair<std::string, DecompiledMethod>> tasks;
    for (const std::string& program : programs())
        for (DecompiledMethod& m : methodsOf(program))
            tasks.emplace_back(sourceOf(program), std::move(m));
    ASSERT_FALSE(tasks.empty());
    const std::string list = writeTasks("each", tasks);
    const auto result = bodyCheck({}, harnessDir(), {"each", list, classesDir()});
    EXPECT_GE(tally("corpus", tasks, result.out), 0.9);
}

// A fixed sample of java.base, its sources from the JDK's src.zip: each class compiled as a
// patch of the module, one method's decompiled body at a time (at most 10 per class: each
// compile of a patch takes the better part of a second).
TEST_F(DecompilerRecompilePeer, JavaBaseMethodsCompileAgain)
{
    const std::vector<std::string> sample = {"java/lang/Boolean", "java/lang/Short", "java/util/Objects"};
    const fs::path jdk = testing::jdkHome();
    const std::string src = m_work.mkdir("src").str();
    const std::string classes = m_work.mkdir("base").str();
    std::vector<std::string> unzip = {"unzip", "-q", (jdk / "lib" / "src.zip").string()};
    for (const std::string& name : sample)
        unzip.push_back("java.base/" + name + ".java");
    olv::testing::runPeer(unzip, src);
    std::vector<std::string> jimage = olv::testing::quickJdkTool("jimage");
    jimage.insert(jimage.end(), {"extract", "--dir", classes, "--include",
                                 "regex:/java.base/java/(lang/Boolean|lang/Short|util/Objects)\\.class",
                                 (jdk / "lib" / "modules").string()});
    olv::testing::runPeer(jimage);
    std::vector<std::pair<std::string, DecompiledMethod>> tasks;
    for (const std::string& name : sample) {
        std::vector<DecompiledMethod> methods =
            decompileClassFile(fs::path(classes) / "java.base" / (name + ".class"));
        if (methods.size() > 10)
            methods.resize(10);
        for (DecompiledMethod& m : methods)
            tasks.emplace_back(src + "/java.base/" + name + ".java", std::move(m));
    }
    ASSERT_GT(tasks.size(), 20u);
    const auto result = bodyCheck({"-Dmodule=java.base", "-Droot=" + src + "/java.base"}, harnessDir(),
                                  {"each", writeTasks("base", tasks), "."});
    const double share = tally("java.base sample", tasks, result.out);
    EXPECT_GT(share, 0.0);
}

class DecompilerRunPeer : public DecompilerPeerBase {};

TEST_F(DecompilerRunPeer, StructuredProgramsRunAlike)
{
    // The structured programs' sources all take their decompiled bodies and are compiled
    // together, in one process; then each runs.
    std::vector<std::pair<std::string, DecompiledMethod>> tasks;
    std::vector<std::string> structured;
    std::string others;
    for (const std::string& program : programs()) {
        std::vector<std::pair<std::string, DecompiledMethod>> own;
        std::string outside;
        for (DecompiledMethod& m : methodsOf(program)) {
            if (!m.outside.empty() && outside.empty())
                outside = m.cls + "." + m.method + ": " + m.outside;
            own.emplace_back(sourceOf(program), std::move(m));
        }
        if (!outside.empty()) {
            others += program + " (" + outside + ")\n";
            continue;
        }
        structured.push_back(program);
        tasks.insert(tasks.end(), own.begin(), own.end());
    }
    ASSERT_FALSE(structured.empty());
    const std::string out = m_work.mkdir("run").str();
    const auto compiled = bodyCheck({}, harnessDir(), {"all", writeTasks("all", tasks), classesDir(), out});
    ASSERT_EQ(compiled.out, "OK\n");
    // All programs in one virtual machine, each in a class loader of its own.
    std::vector<std::vector<std::string>> runs;
    for (const std::string& program : structured)
        runs.push_back({"java", "-cp", out, program});
    const std::vector<olv::testing::PeerResult> ran = olv::testing::runJdkTools(runs);
    for (std::size_t i = 0; i < structured.size(); ++i) {
        const std::string& program = structured[i];
        const olv::testing::PeerResult& run = ran[i];
        std::ifstream file(kJavaDir + "/programs/" + program + ".out");
        const std::string expected((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ("exit " + std::to_string(run.exitCode) + "\n" + run.out, expected) << program;
    }
    std::cout << structured.size()
              << " programs ran from their decompiled bodies; not of the structured kind:\n"
              << others;
}

} // namespace
} // namespace olv::javaclass
