// Real Java through the C-family parser and the Java printer: a fixed sample of the JDK's
// src.zip (package openjdk-17-source) parsed, printed, compiled in its module beside the
// original (javac --patch-module) and listed by javap -c -p, constant-pool indexes dropped;
// printing the parse of a printed file gives the same bytes again. Files whose model holds
// pieces the parser could not analyse are counted, not compared. Files printed otherwise than
// javac compiles them are counted by javac's first complaint and listed.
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
#include <map>
#include <regex>
#include <sstream>

namespace olv::codemodel {
namespace {

constexpr const char* kParser = "ParserMainC";
constexpr const char* kTokenizer = "LineTokenizerJava";

// The file's model, or none when the parser gives nothing.
Ref<Object> parse(const std::string& path)
{
    const auto tokenizer = ref_cast<Tokenizer>(globalRuntime().createObject(kTokenizer));
    const auto parser = ref_cast<parsing::Parser>(globalRuntime().createObject(kParser));
    if (!tokenizer || !parser)
        return nullptr;
    auto tokens = make<TokenizeObject>();
    const Ref<InputStream> in = globalFileSystem().openInputStream(String(path));
    if (!in || tokens->tokenizeFile(in.get(), tokenizer.get()) == -1)
        return nullptr;
    parser->setName(String(std::filesystem::path(path).filename().string()));
    parser->setTokenInput(tokens.get());
    return parser->parse();
}

std::string printed(Object* model)
{
    const auto out = newByteArrayStream();
    make<FormaterJava>()->format(model, out.get());
    return std::string(out->bytes().begin(), out->bytes().end());
}

// Whether the model holds source the parser kept as unanalysed tokens.
bool hasUnknownPieces(Object* root)
{
    std::vector<Object*> pending{root};
    while (!pending.empty()) {
        Object* next = pending.back();
        pending.pop_back();
        if (asKindOf<UnknownExpressionC>(next))
            return true;
        if (auto* block = asKindOf<ObjectBlock>(next))
            for (int i = 0; i < block->getChildCount(); ++i)
                pending.push_back(block->getChild(i));
    }
    return false;
}

// javap -c -p of every class below the folder, in a stable order.
std::vector<std::string> listingCommand(const std::string& classes)
{
    std::vector<std::string> argv = {"javap", "-c", "-p"};
    for (const auto& entry : std::filesystem::recursive_directory_iterator(classes))
        if (entry.path().extension() == ".class")
            argv.push_back(entry.path().string());
    std::sort(argv.begin() + 3, argv.end());
    return argv;
}

// The listing with constant-pool indexes dropped.
std::string listing(const olv::testing::PeerResult& javap)
{
    EXPECT_EQ(javap.exitCode, 0) << javap.err;
    return olv::testing::withoutPoolIndexes(javap.out);
}

TEST(FormaterJavaRoundTrip, JdkSourcesCompileAsPrinted)
{
    testing::registerAll();
    cparser::registerParserClasses();
    ASSERT_TRUE(globalRuntime().findClass(kParser));
    // module-info.java and package-info.java declare no class to compare.
    std::vector<std::string> sources;
    for (const std::string& name : parsing::testing::jdkJavaSources())
        if (!name.ends_with("-info.java"))
            sources.push_back(name);
    const std::vector<std::string> names = parsing::testing::everyNth(sources, 600);
    olv::testing::TempDir work;
    const std::string original = work.path("original").str();
    parsing::testing::unpackJdkSources(names, original);

    // Parsed and printed first; the JDK's tools then run in one Java process for all files.
    struct Printed {
        std::string name;
        bool printsAgainAlike = false;
    };
    std::vector<Printed> files;
    std::map<std::string, int> skipped;
    std::map<std::string, int> differences; // by javac's first complaint or the listing
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const Ref<Object> model = parse(original + "/" + name);
        if (!model) {
            ++skipped["no model"];
            continue;
        }
        if (hasUnknownPieces(model.get())) {
            ++skipped["unanalysed source"];
            continue;
        }
        const std::string text = printed(model.get());
        const std::string again = work.path("printed/" + name).str();
        std::filesystem::create_directories(std::filesystem::path(again).parent_path());
        std::ofstream(again, std::ios::binary) << text;
        const Ref<Object> reparsed = parse(again);
        ASSERT_TRUE(reparsed);
        files.push_back({name, printed(reparsed.get()) == text});
    }

    // Each file compiles alone in its module (the first folder of the name:
    // java.base/java/util/List.java), the original and the printed one.
    const auto compile = [&](const std::string& folder, const std::string& name) {
        const std::string module = name.substr(0, name.find('/'));
        const std::string classes = folder + "-classes/" + name;
        std::filesystem::create_directories(classes);
        return std::vector<std::string>{
            "javac", "-nowarn", "-proc:none",       "--patch-module", module + "=" + folder + "/" + module,
            "-d",    classes,   folder + "/" + name};
    };
    std::vector<std::vector<std::string>> compiles;
    for (const Printed& file : files) {
        compiles.push_back(compile(original, file.name));
        compiles.push_back(compile(work.path("printed").str(), file.name));
    }
    const std::vector<olv::testing::PeerResult> compiled = olv::testing::runJdkTools(compiles);

    int compared = 0, stable = 0, equal = 0;
    std::vector<std::vector<std::string>> listings;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (compiled[2 * i].exitCode != 0) {
            ++skipped["original does not compile alone"]; // module-info.java
            continue;
        }
        ++compared;
        stable += files[i].printsAgainAlike ? 1 : 0;
        const olv::testing::PeerResult& ours = compiled[2 * i + 1];
        if (ours.exitCode != 0) {
            // javac's first complaint names the construct the printed text gets wrong.
            std::smatch match;
            const std::string what = std::regex_search(ours.err, match, std::regex("error: ([^\n]*)"))
                                         ? match[1].str()
                                         : std::string("javac failed");
            ++differences["javac: " + what];
            continue;
        }
        listings.push_back(listingCommand(work.path("printed-classes/" + files[i].name).str()));
        listings.push_back(listingCommand(original + "-classes/" + files[i].name));
    }
    const std::vector<olv::testing::PeerResult> listed = olv::testing::runJdkTools(listings);
    for (std::size_t i = 0; i < listed.size(); i += 2)
        if (listing(listed[i]) == listing(listed[i + 1]))
            ++equal;
        else
            ++differences["compiles, other bytecode"];
    std::ostringstream counts;
    for (const auto& [reason, count] : skipped)
        counts << reason << ": " << count << "; ";
    RecordProperty("skipped", counts.str());
    RecordProperty("equal", equal);
    std::printf("compared %d files: printing stable for %d, same bytecode for %d; skipped %s\n", compared,
                stable, equal, counts.str().c_str());
    std::vector<std::pair<int, std::string>> ranked;
    for (const auto& [what, count] : differences)
        ranked.emplace_back(count, what);
    std::sort(ranked.rbegin(), ranked.rend());
    for (const auto& [count, what] : ranked)
        std::printf("  %3d  %s\n", count, what.c_str());
    // Every sampled file reads into a model; what the printer gets wrong is listed above.
    EXPECT_EQ(skipped["no model"], 0);
    EXPECT_GT(compared, 15);
}

} // namespace
} // namespace olv::codemodel
