// Preprocessor lines and jump labels beside universal-ctags on real sources: a sample of the C
// library's .c files and of the system's C headers. Every "#define" gives ctags's macro
// name and line, every "#include" its header name, every goto label its name, in file order;
// every "#if" chain ends on an "#endif" line. Statements keep no line of their own in the code
// model, so headers and labels are compared in order, macros by their body's line too.
#include "GlibcSources.h"
#include "StatementTree.h"

#include "cparser/CParserClasses.h"

#include "codemodel/SimpleStatements.h"

#include "platform/runtime/RuntimeClasses.h"
#include "testing/Peer.h"
#include "testing/TextLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace olv::cparser {
namespace {

using namespace testing;
using namespace codemodel;
using olv::testing::runPeer;

struct Found {
    std::vector<std::string> tags; // "macro NAME LINE", "header NAME", "label NAME"
    std::vector<int> chainEnds;    // 0-based last lines of the "#if" chains
    bool inLaterBranch = false;    // inside an "#elif" or "#else" branch of some chain
};

// ctags follows only one branch of an "#if" chain when a branch leaves a statement or a brace
// open, and skips what the branches after it hold; we read every branch. What stands in a later
// branch ("#elif", "#else") of any chain is left out on both sides, and the first branches are
// compared.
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
        if (!found.inLaterBranch)
            found.tags.push_back("macro " + define->getName().str() +
                                 (body ? " " + std::to_string(body->getLineFirst() + 1) : ""));
        return;
    }
    if (const auto* include = asKindOf<IncludePre>(object)) {
        // A computed include (#include NAME) names no header: a quoted name has a dot or a slash.
        const std::string name = include->getFileName().str();
        if (!found.inLaterBranch && (include->isSystem() || name.find_first_of("./") != std::string::npos))
            found.tags.push_back("header " + name);
        return;
    }
    if (const auto* chain = asKindOf<BlockIfPre>(object)) {
        found.chainEnds.push_back(chain->getLineLast());
        const bool outer = found.inLaterBranch;
        for (int i = 0; i < chain->getChildCount(); ++i) {
            const auto* branch = asKindOf<ConditionalPre>(chain->getChild(i));
            if (!branch) {
                collect(chain->getChild(i), found);
                continue;
            }
            found.inLaterBranch = outer || asKindOf<ElsePre>(branch) != nullptr;
            collectChildren(branch->getDefBlock(), found);
        }
        found.inLaterBranch = outer;
        return;
    }
    if (const auto* label = asKindOf<LabelStatementC>(object); label && !asKindOf<GotoStatementC>(object)) {
        if (!found.inLaterBranch)
            found.tags.push_back("label " + label->toString().str().substr(0, label->toString().size() - 2));
        return;
    }
    if (const auto* block = asKindOf<ObjectBlock>(object))
        collectChildren(block, found);
}

// The text with its comments and literals blanked, line ends kept.
std::string blankCommentsAndLiterals(std::string code)
{
    const auto blankTo = [&code](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < std::min(to, code.size()); ++i)
            if (code[i] != '\n')
                code[i] = ' ';
    };
    for (std::size_t i = 0; i < code.size();) {
        std::size_t end = i + 1;
        if (code.compare(i, 2, "//") == 0) {
            end = code.find('\n', i);
        } else if (code.compare(i, 2, "/*") == 0) {
            end = code.find("*/", i + 2);
            end = end == std::string::npos ? end : end + 2;
        } else if (code[i] == '"' || code[i] == '\'') {
            while (end < code.size() && code[end] != code[i] && code[end] != '\n')
                end += code[end] == '\\' ? 2 : 1;
            ++end;
        } else {
            ++i;
            continue;
        }
        end = std::min(end, code.size());
        blankTo(i, end);
        i = end;
    }
    return code;
}

// The directive's word ("if", "else" ...) of a line that is a directive, or an empty one.
std::string directiveWord(const std::string& line)
{
    const auto hash = line.find_first_not_of(" \t");
    if (hash == std::string::npos || line[hash] != '#')
        return {};
    const auto start = line.find_first_not_of(" \t", hash + 1);
    if (start == std::string::npos)
        return {};
    const auto end = line.find_first_not_of("abcdefghijklmnopqrstuvwxyz", start);
    return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Which lines of the text (0-based) stand in a later branch of an "#if" chain, told from its
// directive lines alone: ctags's tags on those lines are left out.
std::vector<bool> laterBranchLines(const std::string& text)
{
    std::vector<bool> later;
    std::vector<bool> chains; // per open chain: whether it is past its first branch
    int laterChains = 0;
    for (const std::string& line : olv::testing::textLines(blankCommentsAndLiterals(text))) {
        const std::string word = directiveWord(line);
        if (word == "if" || word == "ifdef" || word == "ifndef") {
            chains.push_back(false);
        } else if ((word.starts_with("elif") || word == "else") && !chains.empty() && !chains.back()) {
            chains.back() = true;
            ++laterChains;
        } else if (word == "endif" && !chains.empty()) {
            laterChains -= chains.back() ? 1 : 0;
            chains.pop_back();
        }
        later.push_back(laterChains > 0);
    }
    return later;
}

class PreprocessorPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        registerParserClasses();
    }

    // ctags's macros with their lines, headers and labels of each file, in file order, but those
    // in a later branch of an "#if" chain (see laterBranchLines): one run for all the files, each
    // tag led by its file's path (a start of ctags costs more than most files).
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
        std::map<std::string, std::vector<bool>> later;
        for (const std::string& path : paths)
            later[path] = laterBranchLines(readText(path));
        std::map<std::string, std::vector<std::string>> out;
        for (const std::string& tagged : olv::testing::textLines(runPeer(argv).out)) {
            const auto tab0 = tagged.find('\t');
            if (tab0 == std::string::npos)
                continue;
            const std::string path = tagged.substr(0, tab0);
            const std::string line = tagged.substr(tab0 + 1);
            std::vector<std::string>& tags = out[path];
            const auto tab1 = line.find('\t');
            const auto tab2 = line.find('\t', tab1 + 1);
            if (tab1 == std::string::npos || tab2 == std::string::npos)
                continue;
            const auto tab3 = line.find('\t', tab2 + 1);
            const std::string kind = line.substr(0, tab1);
            const std::string name = line.substr(tab1 + 1, tab2 - tab1 - 1);
            const std::string number = line.substr(tab2 + 1, tab3 - tab2 - 1);
            const std::string roles = tab3 == std::string::npos ? "" : line.substr(tab3 + 1);
            const std::vector<bool>& laterLines = later[path];
            const std::size_t at = static_cast<std::size_t>(std::atoi(number.c_str()) - 1);
            if (at < laterLines.size() && laterLines[at])
                continue;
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
        std::map<std::string, std::vector<std::string>> theirs = ctagsTags(paths);
        int differ = 0;
        for (const std::string& path : paths) {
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
    // The system's C headers, those of the packages that scripts/setup installs for them: the C
    // library's, the kernel's, zlib's, unixODBC's and libssh's. C++ ones (classes, namespaces,
    // templates, access labels) wait for the declaration rules of C++ and are left out.
    std::vector<std::string> headers;
    for (const std::string& path : olv::testing::packageFiles(
             {"libc6-dev", "linux-libc-dev", "zlib1g-dev", "unixodbc-dev", "libssh-dev"}, "/usr/include/"))
        if (path.ends_with(".h")) {
            const std::string text = readText(path);
            if (text.find("namespace") == std::string::npos && text.find("template") == std::string::npos &&
                text.find("class ") == std::string::npos && text.find("public:") == std::string::npos)
                headers.push_back(path);
        }
    std::vector<std::string> sample;
    for (std::size_t i = 0; i < headers.size() && sample.size() < 150; i += 9)
        sample.push_back(headers[i]);
    ASSERT_GE(sample.size(), 140u) << "the packages' headers are missing (scripts/setup)";
    compareAll(sample);
}

} // namespace
} // namespace olv::cparser
