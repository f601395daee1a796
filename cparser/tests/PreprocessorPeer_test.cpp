// Preprocessor lines and jump labels beside universal-ctags on real sources: a sample of the C
// library's .c files and of the headers under /usr/include. Every "#define" gives ctags's macro
// name and line, every "#include" its header name, every goto label its name, in file order;
// every "#if" chain ends on an "#endif" line. Statements keep no line of their own in the code
// model, so headers and labels are compared in order, macros by their body's line too.
#include "GlibcSources.h"
#include "StatementTree.h"

#include "cparser/CParserClasses.h"

#include "codemodel/SimpleStatements.h"

#include "platform/runtime/RuntimeClasses.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace olv::cparser {
namespace {

using namespace testing;
using namespace codemodel;
using olv::testing::PeerResult;
using olv::testing::runPeer;
using olv::testing::TempDir;

struct Found {
    std::vector<std::string> tags; // "macro NAME LINE", "header NAME", "label NAME"
    std::vector<int> chainEnds;    // 0-based last lines of the "#if" chains
};

void collect(const Object* object, Found& found);

void collectChildren(const ObjectBlock* block, Found& found)
{
    for (int i = 0; block && i < block->getChildCount(); ++i)
        collect(block->getChild(i), found);
}

void collect(const Object* object, Found& found)
{
    if (const auto* define = asKindOf<DefinePre>(object)) {
        const ObjectBlockPre* body = define->getDefBlock();
        found.tags.push_back("macro " + define->getName().str() +
                             (body ? " " + std::to_string(body->getLineFirst() + 1) : ""));
        return;
    }
    if (const auto* include = asKindOf<IncludePre>(object)) {
        // A computed include (#include NAME) names no header: a quoted name has a dot or a slash.
        const std::string name = include->getFileName().str();
        if (include->isSystem() || name.find_first_of("./") != std::string::npos)
            found.tags.push_back("header " + name);
        return;
    }
    if (const auto* branch = asKindOf<ConditionalPre>(object)) {
        collectChildren(branch->getDefBlock(), found);
        return;
    }
    if (const auto* label = asKindOf<LabelStatementC>(object); label && !asKindOf<GotoStatementC>(object)) {
        found.tags.push_back("label " + label->toString().str().substr(0, label->toString().size() - 2));
        return;
    }
    if (const auto* chain = asKindOf<BlockIfPre>(object))
        found.chainEnds.push_back(chain->getLineLast());
    if (const auto* block = asKindOf<ObjectBlock>(object))
        collectChildren(block, found);
}

class PreprocessorPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        registerParserClasses();
    }

    // ctags's macros with their lines, headers and labels, in file order.
    static std::vector<std::string> ctagsTags(const std::string& path)
    {
        const PeerResult tags =
            runPeer({"ctags", "--kinds-C=+dhL", "--extras=+r", "--fields=+rn", "--if0=yes", "--sort=no",
                     "--language-force=C", "-x", "--_xformat=%K\t%N\t%n\t%{roles}", "-o", "-", path});
        std::vector<std::string> out;
        for (const std::string& line : olv::testing::textLines(tags.out)) {
            const auto tab1 = line.find('\t');
            const auto tab2 = line.find('\t', tab1 + 1);
            if (tab1 == std::string::npos || tab2 == std::string::npos)
                continue;
            const auto tab3 = line.find('\t', tab2 + 1);
            const std::string kind = line.substr(0, tab1);
            const std::string name = line.substr(tab1 + 1, tab2 - tab1 - 1);
            const std::string number = line.substr(tab2 + 1, tab3 - tab2 - 1);
            const std::string roles = tab3 == std::string::npos ? "" : line.substr(tab3 + 1);
            // An "#undef" is a reference to a macro: no definition.
            if (kind == "macro" && roles == "def")
                out.push_back("macro " + name + " " + number);
            else if (kind == "header" || kind == "label")
                out.push_back(kind + " " + name);
        }
        return out;
    }

    // Compares one file; answers a description of the first difference, empty when none.
    static std::string compare(const std::string& path)
    {
        const std::string text = readText(path);
        const Ref<TokenizeObject> doc = tokenize(text, Lang::C);
        if (!doc)
            return "not tokenized";
        Ref<ObjectFileBlock> file;
        try {
            file = parseFile(doc.get());
        } catch (const Exception& e) {
            return "parse failed: " + e.getMessage().str();
        }
        Found ours;
        collect(file.get(), ours);
        const std::vector<std::string> lines = olv::testing::textLines(text);
        for (const int end : ours.chainEnds) {
            const std::string line = end >= 0 && end < static_cast<int>(lines.size()) ? lines[end] : "";
            const auto start = line.find_first_not_of(" \t#");
            const auto hash = line.find('#');
            if (hash == std::string::npos || start == std::string::npos ||
                line.compare(start, 5, "endif") != 0)
                return "an #if chain ends on line " + std::to_string(end + 1) + ": " + line;
        }
        const std::vector<std::string> theirs = ctagsTags(path);
        for (std::size_t i = 0; i < std::max(ours.tags.size(), theirs.size()); ++i) {
            const std::string a = i < ours.tags.size() ? ours.tags[i] : "(none)";
            const std::string b = i < theirs.size() ? theirs[i] : "(none)";
            if (a != b)
                return "tag " + std::to_string(i) + ": ours " + a + ", ctags's " + b;
        }
        return {};
    }

    static void compareAll(const std::vector<std::string>& paths)
    {
        int differ = 0;
        for (const std::string& path : paths) {
            const std::string why = compare(path);
            if (!why.empty() && ++differ <= 10)
                ADD_FAILURE() << path << ": " << why;
        }
    }
};

TEST_F(PreprocessorPeer, CLibrarySourcesGiveCtagsMacrosHeadersAndLabels)
{
    TempDir dir;
    const std::vector<std::string> paths = unpackGlibcSample(dir, 53, 120);
    ASSERT_GE(paths.size(), 100u) << "the C library's source package is missing (scripts/setup)";
    compareAll(paths);
}

TEST_F(PreprocessorPeer, SystemHeadersGiveCtagsMacrosHeadersAndLabels)
{
    std::vector<std::string> headers;
    for (const auto& entry : std::filesystem::recursive_directory_iterator("/usr/include"))
        if (entry.is_regular_file() && entry.path().extension() == ".h")
            headers.push_back(entry.path().string());
    std::sort(headers.begin(), headers.end());
    std::vector<std::string> sample;
    for (std::size_t i = 0; i < headers.size() && sample.size() < 150; i += 37)
        sample.push_back(headers[i]);
    ASSERT_GE(sample.size(), 100u);
    compareAll(sample);
}

} // namespace
} // namespace olv::cparser
