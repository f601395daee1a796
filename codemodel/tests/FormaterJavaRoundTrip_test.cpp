// Real Java through the C-family parser and the Java printer: a fixed sample of the JDK's
// src.zip (package openjdk-17-source) parsed, printed, compiled in its module beside the
// original (javac --patch-module) and listed by javap -c -p, constant-pool indexes dropped;
// printing the parse of a printed file gives the same bytes again. Files whose model holds
// pieces the parser could not analyse are counted, not compared. Skipped while no C-family
// parser is registered.
#include "codemodel/FormaterJava.h"
#include "codemodel/tests/CodeModelFixture.h"

#include "PeerCorpus.h"
#include "parsing/ParserBases.h"

#include "platform/runtime/FileStreams.h"
#include "platform/runtime/TokenizeObject.h"
#include "platform/runtime/Tokenizer.h"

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

std::string listing(const std::string& classes)
{
    std::vector<std::string> argv = {"javap", "-c", "-p"};
    for (const auto& entry : std::filesystem::recursive_directory_iterator(classes))
        if (entry.path().extension() == ".class")
            argv.push_back(entry.path().string());
    std::sort(argv.begin() + 3, argv.end());
    for (std::size_t i = 3; i < argv.size(); ++i)
        argv[i] = std::filesystem::relative(argv[i], classes).string();
    return std::regex_replace(olv::testing::runPeer(argv, classes).out, std::regex("#[0-9]+ *"), "# ");
}

TEST(FormaterJavaRoundTrip, JdkSourcesCompileAsPrinted)
{
    testing::registerAll();
    if (!globalRuntime().findClass(kParser))
        GTEST_SKIP() << "no C-family parser is registered yet";
    const std::vector<std::string> names =
        parsing::testing::everyNth(parsing::testing::jdkJavaSources(), 150);
    olv::testing::TempDir work;
    const std::string original = work.path("original").str();
    parsing::testing::unpackJdkSources(names, original);

    std::map<std::string, int> skipped;
    int compared = 0;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string source = original + "/" + name;
        const Ref<Object> model = parse(source);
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
        EXPECT_EQ(printed(reparsed.get()), text) << "printing is not stable";

        // The module is the first folder of the name: java.base/java/util/List.java.
        const std::string module = name.substr(0, name.find('/'));
        for (const auto& [folder, file] :
             {std::pair(original, source), std::pair(work.path("printed").str(), again)}) {
            const std::string classes = folder + "-classes/" + name;
            std::filesystem::create_directories(classes);
            olv::testing::runPeer({"javac", "-nowarn", "-proc:none", "--patch-module",
                                   module + "=" + folder + "/" + module, "-d", classes, file});
        }
        EXPECT_EQ(listing(work.path("printed-classes/" + name).str()),
                  listing(original + "-classes/" + name));
        ++compared;
    }
    std::ostringstream counts;
    for (const auto& [reason, count] : skipped)
        counts << reason << ": " << count << "; ";
    RecordProperty("skipped", counts.str());
    std::printf("compared %d files; skipped %s\n", compared, counts.str().c_str());
}

} // namespace
} // namespace olv::codemodel
