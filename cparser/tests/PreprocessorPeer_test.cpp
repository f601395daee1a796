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
#include <map>
#include <set>

namespace olv::cparser {
namespace {

using namespace testing;
using namespace codemodel;
using olv::testing::runPeer;

struct Found {
    std::vector<std::string> tags; // "macro NAME LINE", "header NAME", "label NAME"
    std::vector<int> chainEnds;    // 0-based last lines of the "#if" chains
    bool inElseBranch = false;     // inside an "#elif" or "#else" branch
    int chainDepth = 0;
};

// `redefined`: macro names an earlier branch of an enclosing "#if" chain defined. ctags tags a
// macro that a later branch of the same chain defines again only once, at its first branch.
void collect(const Object* object, Found& found, std::set<std::string>& redefined);

void collectChildren(const ObjectBlock* block, Found& found, std::set<std::string>& redefined)
{
    for (int i = 0; block && i < block->getChildCount(); ++i)
        collect(block->getChild(i), found, redefined);
}

void collect(const Object* object, Found& found, std::set<std::string>& redefined)
{
    if (const auto* define = asKindOf<DefinePre>(object)) {
        const std::string name = define->getName().str();
        redefined.insert(name);
        const ObjectBlockPre* body = define->getDefBlock();
        found.tags.push_back("macro " + name + (body ? " " + std::to_string(body->getLineFirst() + 1) : ""));
        return;
    }
    if (const auto* include = asKindOf<IncludePre>(object)) {
        // A computed include (#include NAME) names no header: a quoted name has a dot or a slash.
        const std::string name = include->getFileName().str();
        if (include->isSystem() || name.find_first_of("./") != std::string::npos)
            found.tags.push_back("header " + name);
        return;
    }
    if (const auto* chain = asKindOf<BlockIfPre>(object)) {
        found.chainEnds.push_back(chain->getLineLast());
        // Names of this chain's earlier branches, beside those of the enclosing chains.
        std::set<std::string> names = found.chainDepth > 0 ? redefined : std::set<std::string>();
        const bool outerElse = found.inElseBranch;
        ++found.chainDepth;
        for (int i = 0; i < chain->getChildCount(); ++i) {
            const auto* branch = asKindOf<ConditionalPre>(chain->getChild(i));
            if (!branch) {
                collect(chain->getChild(i), found, names);
                continue;
            }
            found.inElseBranch = outerElse || asKindOf<ElsePre>(branch) != nullptr;
            collectChildren(branch->getDefBlock(), found, names);
        }
        found.inElseBranch = outerElse;
        --found.chainDepth;
        if (found.chainDepth > 0)
            redefined.insert(names.begin(), names.end());
        return;
    }
    if (const auto* label = asKindOf<LabelStatementC>(object); label && !asKindOf<GotoStatementC>(object)) {
        found.tags.push_back("label " + label->toString().str().substr(0, label->toString().size() - 2));
        return;
    }
    if (const auto* block = asKindOf<ObjectBlock>(object))
        collectChildren(block, found, redefined);
}

// Files of the samples where we differ from ctags, and why.
const std::pair<const char*, const char*> kKnownDifferences[] = {
    // ctags follows one branch of a chain once a branch leaves a statement or a brace open, and
    // skips the macros of the branches after it; we read every branch.
    {"/usr/include/ncursesw/ncurses.h", "a branch opens extern \"C\" {: ctags skips the #else branch"},
    {"/openssl/bio.h", "ctags skips the #else branch after an incomplete statement"},
    {"/openssl/err.h", "ctags skips the #else branch after an incomplete statement"},
    {"/usr/include/x86_64-linux-gnu/sys/ioctl.h", "ctags skips the #else branch of a nested chain"},
    {"/usr/include/x86_64-linux-gnu/sys/statfs.h", "ctags skips the #else branch of a nested chain"},
    {"/QtUiTools/qtuitoolsglobal.h", "ctags skips the #else branch of a nested chain"},
    // An enum of more than 500 members reads as one comma expression until declarations have
    // rules of their own, and the expression's nesting bound stops it.
    {"/usr/include/capstone/mips.h", "an enum of over 500 members"},
};

const char* knownDifference(const std::string& path)
{
    for (const auto& [name, reason] : kKnownDifferences)
        if (path.find(name) != std::string::npos)
            return reason;
    return nullptr;
}

class PreprocessorPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        registerParserClasses();
    }

    // ctags's macros with their lines, headers and labels of each file, in file order: one run
    // for all the files, each tag led by its file's path (a start of ctags costs more than most
    // files).
    static std::map<std::string, std::vector<std::string>> ctagsTags(const std::vector<std::string>& paths)
    {
        std::vector<std::string> argv = {"ctags",
                                         "--kinds-C=+dhL",
                                         "--extras=+r",
                                         "--fields=+rn",
                                         "--if0=yes",
                                         "--sort=no",
                                         "--language-force=C",
                                         "-x",
                                         "--_xformat=%F\t%K\t%N\t%n\t%{roles}",
                                         "-o",
                                         "-"};
        argv.insert(argv.end(), paths.begin(), paths.end());
        std::map<std::string, std::vector<std::string>> out;
        for (const std::string& tagged : olv::testing::textLines(runPeer(argv).out)) {
            const auto tab0 = tagged.find('\t');
            if (tab0 == std::string::npos)
                continue;
            const std::string line = tagged.substr(tab0 + 1);
            std::vector<std::string>& tags = out[tagged.substr(0, tab0)];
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
                tags.push_back("macro " + name + " " + number);
            else if (kind == "header" || kind == "label")
                tags.push_back(kind + " " + name);
        }
        return out;
    }

    // Compares one file with ctags's tags of it; answers a description of the first difference,
    // empty when none.
    static std::string compare(const std::string& path, const std::vector<std::string>& theirs)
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
        std::set<std::string> redefined;
        collect(file.get(), ours, redefined);
        const std::vector<std::string> lines = olv::testing::textLines(text);
        for (const int end : ours.chainEnds) {
            const std::string line = end >= 0 && end < static_cast<int>(lines.size()) ? lines[end] : "";
            const auto start = line.find_first_not_of(" \t#");
            const auto hash = line.find('#');
            if (hash == std::string::npos || start == std::string::npos ||
                line.compare(start, 5, "endif") != 0)
                return "an #if chain ends on line " + std::to_string(end + 1) + ": " + line;
        }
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
        std::vector<std::string> compared;
        for (const std::string& path : paths)
            if (!knownDifference(path))
                compared.push_back(path);
        std::map<std::string, std::vector<std::string>> theirs = ctagsTags(compared);
        int differ = 0;
        for (const std::string& path : compared) {
            const std::string why = compare(path, theirs[path]);
            if (!why.empty() && ++differ <= 10)
                ADD_FAILURE() << path << ": " << why;
        }
    }
};

TEST_F(PreprocessorPeer, CLibrarySourcesGiveCtagsMacrosHeadersAndLabels)
{
    const std::vector<std::string> paths = glibcSample(53, 120);
    ASSERT_GE(paths.size(), 100u) << "the C library's source package is missing (scripts/setup)";
    compareAll(paths);
}

TEST_F(PreprocessorPeer, SystemHeadersGiveCtagsMacrosHeadersAndLabels)
{
    // C headers: C++ ones (classes, namespaces, templates, access labels) wait for the
    // declaration rules of C++ and are left out.
    std::vector<std::string> headers;
    for (const auto& entry : std::filesystem::recursive_directory_iterator("/usr/include"))
        if (entry.is_regular_file() && entry.path().extension() == ".h") {
            const std::string text = readText(entry.path().string());
            if (text.find("namespace") == std::string::npos && text.find("template") == std::string::npos &&
                text.find("class ") == std::string::npos && text.find("public:") == std::string::npos)
                headers.push_back(entry.path().string());
        }
    std::sort(headers.begin(), headers.end());
    std::vector<std::string> sample;
    for (std::size_t i = 0; i < headers.size() && sample.size() < 150; i += 37)
        sample.push_back(headers[i]);
    ASSERT_GE(sample.size(), 100u);
    compareAll(sample);
}

} // namespace
} // namespace olv::cparser
