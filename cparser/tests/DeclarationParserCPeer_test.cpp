// Whole C and C++ files through the main parser beside universal-ctags and clang: the C
// library's .c sources and the headers under /usr/include (the C library's, libstdc++'s and Qt
// 6's). Each peer's functions, prototypes, structs, unions, enums, classes, namespaces and
// typedefs are looked up among ours by name and line: a tag is found when we declare the name
// on a span of lines that holds its line (enums and typedefs keep no line: by name). Tags of
// constructs ctags reads otherwise (macro calls, names inside calls, a string continued with a
// backslash, which our line tokenizer ends at its row) are counted apart. Every .c file of the
// C library takes about 20 s.
#include "DeclarationTags.h"
#include "GlibcSources.h"

#include "cparser/CParserClasses.h"

#include "platform/runtime/RuntimeClasses.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace olv::cparser {
namespace {

using namespace testing;
using namespace codemodel;
using olv::testing::TempDir;
namespace fs = std::filesystem;

// How many of a corpus's tags we find, by kind, and the first few we miss.
struct Tally {
    std::map<std::string, std::pair<int, int>> byKind; // kind -> (found, tagged)
    std::vector<std::string> missed;
    // Tags of constructs the peer reads otherwise, left out of the share.
    std::map<std::string, int> explained;
    int files = 0;
    int failed = 0;

    void count(const std::string& kind, bool found, const std::string& where)
    {
        auto& [hits, all] = byKind[kind];
        ++all;
        hits += found ? 1 : 0;
        if (!found && missed.size() < 40)
            missed.push_back(where);
    }
    void explain(const std::string& construct, const std::string& where)
    {
        ++explained[construct];
        if (std::getenv("OLV_PEER_VERBOSE"))
            std::printf("  %s: %s\n", construct.c_str(), where.c_str());
    }
    std::pair<int, int> total() const
    {
        std::pair<int, int> sum;
        for (const auto& [kind, counts] : byKind) {
            sum.first += counts.first;
            sum.second += counts.second;
        }
        return sum;
    }
    double share() const
    {
        const auto [hits, all] = total();
        return all ? 100.0 * hits / all : 0.0;
    }
    void print(const char* corpus) const
    {
        const auto [hits, all] = total();
        std::printf("%s: %d files (%d not parsed); %d of %d found (%.2f%%)\n", corpus, files, failed, hits,
                    all, share());
        for (const auto& [kind, counts] : byKind)
            std::printf("  %-10s %d of %d\n", kind.c_str(), counts.first, counts.second);
        for (const auto& [construct, count] : explained)
            std::printf("  left out, %s: %d\n", construct.c_str(), count);
        for (const std::string& miss : missed)
            std::printf("  missed %s\n", miss.c_str());
    }
};

// Our declarations of each file, by path; files that do not parse are counted as failed.
std::map<std::string, std::vector<DeclaredName>> parseAll(const std::vector<std::string>& paths, Lang lang,
                                                          Tally& tally)
{
    std::map<std::string, std::vector<DeclaredName>> out;
    for (const std::string& path : paths) {
        ++tally.files;
        const Ref<TokenizeObject> doc = tokenize(readText(path), lang);
        if (!doc) {
            ++tally.failed;
            continue;
        }
        try {
            const Ref<ObjectFileBlock> file = parseFile(doc.get(), path.c_str());
            out[path] = declaredNames(*file);
        } catch (const Exception& e) {
            ++tally.failed;
            std::printf("  not parsed: %s: %s\n", path.c_str(), e.getMessage().c_str());
        }
    }
    return out;
}

// The first line ending in a backslash inside a string literal ("…\): the line tokenizer ends a
// string at the end of its row, so the rest of such a file reads as code. 0: none.
int continuedStringLine(const std::string& path, std::map<std::string, int>& known)
{
    if (const auto it = known.find(path); it != known.end())
        return it->second;
    int found = 0;
    int number = 0;
    for (const std::string& line : olv::testing::textLines(readText(path))) {
        ++number;
        if (line.empty() || line.back() != '\\' || line.find_first_not_of(" \t") == line.find('#'))
            continue;
        bool inString = false;
        for (std::size_t i = 0; i + 1 < line.size(); ++i) {
            if (line[i] == '\\')
                ++i;
            else if (line[i] == '"')
                inString = !inString;
        }
        if (inString) {
            found = number;
            break;
        }
    }
    return known[path] = found;
}

// Tags ctags gives where no declaration stands, told from the tag's line: a word alone on its
// line before a parenthesised name ("TYPE\n(F(fmax)) (TYPE x)": the return type), or a name
// inside another call's open parentheses ("_Static_assert (offsetof (…))"). Empty: none.
std::string ctagsMisreading(const CtagsTag& tag, const std::string& name,
                            std::map<std::string, std::vector<std::string>>& sources)
{
    auto known = sources.find(tag.path);
    if (known == sources.end())
        known = sources.emplace(tag.path, olv::testing::textLines(readText(tag.path))).first;
    const std::vector<std::string>& lines = known->second;
    if (tag.line < 1 || tag.line > static_cast<int>(lines.size()))
        return {};
    const std::string& line = lines[static_cast<std::size_t>(tag.line - 1)];
    const auto start = line.find_first_not_of(" \t");
    const auto end = line.find_last_not_of(" \t");
    if (start != std::string::npos && line.substr(start, end - start + 1) == name &&
        tag.line < static_cast<int>(lines.size()) &&
        lines[static_cast<std::size_t>(tag.line)].starts_with("("))
        return "a return type before a parenthesised name";
    const auto at = line.find(name);
    if (at == std::string::npos)
        return {};
    int open = 0;
    for (std::size_t i = 0; i < at; ++i)
        open += line[i] == '(' ? 1 : line[i] == ')' ? -1 : 0;
    return open > 0 ? "a call inside another call's arguments" : std::string();
}

const std::set<std::string> kComparedKinds = {"function", "prototype", "struct",    "union",
                                              "enum",     "class",     "namespace", "typedef"};

Tally compareWithCtags(const std::vector<std::string>& paths, Lang lang)
{
    Tally tally;
    const auto ours = parseAll(paths, lang, tally);
    const std::vector<std::string> options = {lang == Lang::C ? "--language-force=C" : "--language-force=C++",
                                              "--kinds-C=+p", "--kinds-C++=+p"};
    std::map<std::string, int> continuedStrings;
    std::map<std::string, std::vector<std::string>> sources;
    for (const CtagsTag& tag : ctagsTags(options, paths)) {
        if (!kComparedKinds.contains(tag.kind))
            continue;
        const auto file = ours.find(tag.path);
        if (file == ours.end())
            continue;
        const std::string name = simpleDeclName(tag.name);
        const std::string where = tag.path + ":" + std::to_string(tag.line) + " " + tag.kind + " " + tag.name;
        if (declaresAt(file->second, name, tag.line))
            tally.count(tag.kind, true, where);
        else if (declaresAs(file->second, "macro call", name))
            tally.explain("a macro call where declarations stand", where);
        else if (const std::string why = ctagsMisreading(tag, name, sources); !why.empty())
            tally.explain(why, where);
        else if (const int from = continuedStringLine(tag.path, continuedStrings);
                 from > 0 && tag.line > from)
            tally.explain("after a string continued with a backslash", where);
        else
            tally.count(tag.kind, false, where);
    }
    return tally;
}

class CParserCPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        registerParserClasses();
    }
};

TEST_F(CParserCPeer, CLibrarySourcesDeclareWhatCtagsTags)
{
    TempDir dir;
    const std::vector<std::string> paths = unpackGlibcSample(dir, 1, 100000);
    ASSERT_GE(paths.size(), 5000u) << "the C library's source package is missing (scripts/setup)";
    const Tally tally = compareWithCtags(paths, Lang::C);
    tally.print("C library .c files beside ctags");
    RecordProperty("share", std::to_string(tally.share()));
    EXPECT_GE(tally.share(), 99.0);
}

// Regular files under the folder (recursively or not) that `take` accepts, sorted.
template <typename Take>
std::vector<std::string> filesUnder(const fs::path& folder, bool recursive, Take take)
{
    std::vector<std::string> out;
    std::error_code error;
    const auto add = [&](const fs::directory_entry& e) {
        if (e.is_regular_file() && take(e.path()))
            out.push_back(e.path().string());
    };
    if (recursive)
        for (const auto& e : fs::recursive_directory_iterator(folder, error))
            add(e);
    else
        for (const auto& e : fs::directory_iterator(folder, error))
            add(e);
    std::sort(out.begin(), out.end());
    return out;
}

bool isHeader(const fs::path& path)
{
    return path.extension() == ".h";
}

TEST_F(CParserCPeer, CLibraryHeadersDeclareWhatCtagsTags)
{
    // The C library's own headers: those its development package installs.
    std::vector<std::string> paths;
    for (const std::string& path :
         olv::testing::textLines(olv::testing::runPeer({"dpkg", "-L", "libc6-dev"}).out))
        if (path.starts_with("/usr/include/") && isHeader(path) && fs::is_regular_file(path))
            paths.push_back(path);
    std::sort(paths.begin(), paths.end());
    ASSERT_GE(paths.size(), 300u);
    const Tally tally = compareWithCtags(paths, Lang::C);
    tally.print("C headers beside ctags");
    RecordProperty("share", std::to_string(tally.share()));
    EXPECT_GE(tally.share(), 98.0);
}

TEST_F(CParserCPeer, CppHeadersDeclareWhatCtagsTags)
{
    // libstdc++'s headers have no extension; Qt's modules hold thousands of headers: every
    // fourth of QtCore, QtGui and QtWidgets.
    std::vector<std::string> paths = filesUnder("/usr/include/c++/12", true, [](const fs::path& p) {
        return !p.has_extension() || p.extension() == ".h" || p.extension() == ".tcc";
    });
    std::size_t index = 0;
    for (const char* module : {"QtCore", "QtGui", "QtWidgets"})
        for (const std::string& path :
             filesUnder(fs::path("/usr/include/x86_64-linux-gnu/qt6") / module, false, isHeader))
            if (index++ % 4 == 0)
                paths.push_back(path);
    ASSERT_GE(paths.size(), 300u);
    const Tally tally = compareWithCtags(paths, Lang::Cpp);
    tally.print("C++ headers beside ctags");
    RecordProperty("share", std::to_string(tally.share()));
    EXPECT_GE(tally.share(), 85.0);
}

// Runs the tool with its output read line by line as it comes (clang's JSON dump of one header
// runs to hundreds of megabytes); its error output is dropped. The exit status.
int runStreamed(const std::vector<std::string>& argv, const std::function<void(const std::string&)>& onLine)
{
    int fd[2];
    if (::pipe2(fd, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> copy = argv;
    std::vector<char*> args;
    for (std::string& a : copy)
        args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = 0;
    const int started = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fd[1]);
    if (started != 0) {
        ::close(fd[0]);
        return -1;
    }
    std::string pending;
    char buffer[1 << 16];
    for (ssize_t n; (n = ::read(fd[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        pending.append(buffer, static_cast<std::size_t>(n));
        std::size_t start = 0;
        for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1)
            onLine(pending.substr(start, end - start));
        pending.erase(0, start);
    }
    ::close(fd[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// One declaration of clang's AST dump.
struct ClangDecl {
    std::string kind;
    std::string name;
    int line = 0;
};

// The function, method, record and enum declarations clang's JSON dump places in the header
// itself, leaving out implicit ones and those a macro expands to. The dump writes a location's
// file and line only when they differ from the location written before it. `accepted` tells
// whether clang compiles the header alone: the dump's run fails where a plain one would.
std::vector<ClangDecl> clangDeclarations(const std::string& header, const std::vector<std::string>& options,
                                         bool& accepted)
{
    static const std::set<std::string> kinds = {"FunctionDecl", "CXXMethodDecl", "CXXRecordDecl",
                                                "RecordDecl", "EnumDecl"};
    std::vector<std::string> argv = {"clang", "-fsyntax-only", "-Xclang", "-ast-dump=json"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(header);
    std::vector<ClangDecl> out;
    std::string file;
    int line = 0;
    int includedFromDepth = -1; // inside "includedFrom": its "file" is not the location's
    struct Node {
        ClangDecl decl;
        std::size_t indent = 0;
        int state = 0; // 0: before "loc", 1: inside it, 2: after it
        bool macro = false;
        bool implicit = false;
    };
    std::optional<Node> node;
    const auto finish = [&] {
        if (node && node->state == 2 && !node->macro && !node->implicit && !node->decl.name.empty())
            out.push_back(node->decl);
        node.reset();
    };
    const auto value = [](const std::string& text, std::size_t colon) {
        const std::size_t open = text.find('"', colon);
        return open == std::string::npos ? std::string()
                                         : text.substr(open + 1, text.find('"', open + 1) - open - 1);
    };
    const int status = runStreamed(argv, [&](const std::string& text) {
        const std::size_t indent = text.find_first_not_of(' ');
        if (indent == std::string::npos)
            return;
        const std::string_view rest = std::string_view(text).substr(indent);
        if (includedFromDepth >= 0) {
            if (indent <= static_cast<std::size_t>(includedFromDepth))
                includedFromDepth = -1;
            return;
        }
        if (rest.starts_with("\"includedFrom\"")) {
            includedFromDepth = static_cast<int>(indent);
            return;
        }
        if (rest.starts_with("\"file\": ")) {
            file = value(text, indent + 7);
            return;
        }
        if (rest.starts_with("\"line\": ")) {
            line = std::atoi(text.c_str() + indent + 8);
            return;
        }
        if (node && indent < node->indent)
            finish();
        if (rest.starts_with("\"kind\": ")) {
            finish();
            const std::string kind = value(text, indent + 7);
            if (kinds.contains(kind)) {
                node = Node{};
                node->decl.kind = kind;
                node->indent = indent;
            }
            return;
        }
        if (!node)
            return;
        if (node->state == 1) {
            if (rest.starts_with("\"spellingLoc\""))
                node->macro = true;
            if (indent == node->indent && rest.starts_with("}")) {
                node->state = 2;
                node->decl.line = file == header ? line : -1;
                node->macro = node->macro || file != header;
            }
            return;
        }
        if (indent != node->indent)
            return;
        if (rest.starts_with("\"loc\": {")) {
            node->state = rest.ends_with("{}") || rest.ends_with("{},") ? 3 : 1;
        } else if (rest.starts_with("\"isImplicit\": true")) {
            node->implicit = true;
        } else if (rest.starts_with("\"name\": ")) {
            node->decl.name = value(text, indent + 7);
        } else if (rest.starts_with("\"inner\"")) {
            finish();
        }
    });
    accepted = status == 0;
    finish();
    return out;
}

// clang's declarations of each header it compiles alone, looked up among ours.
Tally compareWithClang(const std::vector<std::string>& headers, Lang lang,
                       const std::vector<std::string>& options, int& compiled)
{
    Tally tally;
    compiled = 0;
    for (const std::string& header : headers) {
        // One run of clang for both: whether it compiles the header alone, and what it declares.
        bool accepted = false;
        const std::vector<ClangDecl> declarations = clangDeclarations(header, options, accepted);
        if (!accepted)
            continue;
        ++compiled;
        const auto ours = parseAll({header}, lang, tally);
        const auto file = ours.find(header);
        if (file == ours.end())
            continue;
        std::set<std::string> seen;
        for (const ClangDecl& decl : declarations) {
            const std::string key = decl.kind + " " + decl.name + " " + std::to_string(decl.line);
            if (!seen.insert(key).second)
                continue;
            tally.count(decl.kind, declaresAt(file->second, simpleDeclName(decl.name), decl.line),
                        header + ":" + key);
        }
    }
    return tally;
}

TEST_F(CParserCPeer, HeadersDeclareWhatClangDeclares)
{
    // Every fourth C library header compiles as C; a few of libstdc++'s and Qt's as C++17.
    std::vector<std::string> cHeaders;
    std::size_t index = 0;
    for (const std::string& path :
         olv::testing::textLines(olv::testing::runPeer({"dpkg", "-L", "libc6-dev"}).out))
        if (path.starts_with("/usr/include/") && isHeader(path) && fs::is_regular_file(path) &&
            index++ % 4 == 0)
            cHeaders.push_back(path);
    int compiled = 0;
    const Tally c = compareWithClang(cHeaders, Lang::C, {"-x", "c"}, compiled);
    c.print("C library headers beside clang");
    std::printf("  %d of %zu headers compile alone\n", compiled, cHeaders.size());
    EXPECT_GE(compiled, 40);
    EXPECT_GE(c.share(), 95.0);

    const std::string qt = "/usr/include/x86_64-linux-gnu/qt6";
    const std::vector<std::string> cppOptions = {"-x",
                                                 "c++",
                                                 "-std=c++17",
                                                 "-fPIC",
                                                 "-I" + qt,
                                                 "-I" + qt + "/QtCore",
                                                 "-I" + qt + "/QtGui",
                                                 "-I" + qt + "/QtWidgets"};
    std::vector<std::string> cppHeaders;
    for (const char* name : {"vector", "bits/stl_vector.h", "bits/stl_list.h", "bits/stl_map.h",
                             "string_view", "bits/shared_ptr_base.h", "optional", "bits/stl_algo.h"})
        cppHeaders.push_back(std::string("/usr/include/c++/12/") + name);
    for (const char* name : {"QtCore/qpoint.h", "QtCore/qrect.h", "QtCore/qobject.h", "QtGui/qcolor.h"})
        cppHeaders.push_back(qt + "/" + name);
    const Tally cpp = compareWithClang(cppHeaders, Lang::Cpp, cppOptions, compiled);
    cpp.print("C++ headers beside clang");
    std::printf("  %d of %zu headers compile alone\n", compiled, cppHeaders.size());
    EXPECT_GE(compiled, 6);
    EXPECT_GE(cpp.share(), 80.0);
}

} // namespace
} // namespace olv::cparser
