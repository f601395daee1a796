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
#include "testing/ClangFiles.h"

#include <gtest/gtest.h>

#include <charconv>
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
    if (name == "__typeof" || name == "__typeof__" || name == "typeof" || name == "decltype")
        return "the word of a typeof that gives a declaration its type";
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
    const std::vector<std::string> paths = glibcSample(1, 100000);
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

// Runs the tool with its output read as it comes, in pieces of whole lines, each line ending in
// '\n' (clang's JSON dump of one header runs to hundreds of megabytes); its error output is
// dropped. The exit status.
int runStreamed(const std::vector<std::string>& argv, const std::function<void(std::string_view)>& onLines)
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
        const std::size_t end = pending.rfind('\n');
        if (end == std::string::npos)
            continue;
        onLines(std::string_view(pending.data(), end + 1));
        pending.erase(0, end + 1);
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

// The function, method, record and enum declarations clang's JSON dump of one translation unit
// places in the header itself, leaving out implicit ones and those a macro expands to, read line
// by line. The dump writes a location's file and line only when they differ from the location
// written before it.
class DeclarationDump {
public:
    explicit DeclarationDump(std::string header) : m_header(std::move(header)) {}

    // One line of the dump, without its line end. The test's own code is built without
    // optimisation and reads tens of millions of lines: the line's first word picks the few
    // comparisons it needs.
    void read(const char* text, std::size_t size)
    {
        static const std::set<std::string, std::less<>> kinds = {"FunctionDecl", "CXXMethodDecl",
                                                                 "CXXRecordDecl", "RecordDecl", "EnumDecl"};
        std::size_t indent = 0;
        while (indent < size && text[indent] == ' ')
            ++indent;
        if (indent == size)
            return;
        if (m_includedFromDepth >= 0) {
            if (indent <= static_cast<std::size_t>(m_includedFromDepth))
                m_includedFromDepth = -1;
            return;
        }
        const std::string_view rest(text + indent, size - indent);
        const char first = size - indent > 1 && rest[0] == '"' ? rest[1] : '\0';
        if (first == 'i' && startsWith(rest, "\"includedFrom\"")) {
            m_includedFromDepth = static_cast<int>(indent);
            return;
        }
        if (first == 'f' && startsWith(rest, "\"file\": ")) {
            m_file = value(rest);
            return;
        }
        if (first == 'l' && startsWith(rest, "\"line\": ")) {
            m_line = 0;
            std::from_chars(rest.data() + 8, rest.data() + rest.size(), m_line);
            return;
        }
        if (m_node && indent < m_node->indent)
            finishNode();
        if (first == 'k' && startsWith(rest, "\"kind\": ")) {
            finishNode();
            const std::string_view kind = value(rest);
            if (kinds.contains(kind)) {
                m_node = Node{};
                m_node->decl.kind = kind;
                m_node->indent = indent;
            }
            return;
        }
        if (!m_node)
            return;
        if (m_node->state == 1) {
            if (first == 's' && startsWith(rest, "\"spellingLoc\""))
                m_node->macro = true;
            if (indent == m_node->indent && rest[0] == '}') {
                m_node->state = 2;
                m_node->decl.line = m_file == m_header ? m_line : -1;
                m_node->macro = m_node->macro || m_file != m_header;
            }
            return;
        }
        if (indent != m_node->indent)
            return;
        if (first == 'l' && startsWith(rest, "\"loc\": {")) {
            m_node->state = rest.ends_with("{}") || rest.ends_with("{},") ? 3 : 1;
        } else if (first == 'i' && startsWith(rest, "\"isImplicit\": true")) {
            m_node->implicit = true;
        } else if (first == 'n' && startsWith(rest, "\"name\": ")) {
            m_node->decl.name = value(rest);
        } else if (first == 'i' && startsWith(rest, "\"inner\"")) {
            finishNode();
        }
    }

    std::vector<ClangDecl> finish()
    {
        finishNode();
        return std::move(m_out);
    }

private:
    struct Node {
        ClangDecl decl;
        std::size_t indent = 0;
        int state = 0; // 0: before "loc", 1: inside it, 2: after it
        bool macro = false;
        bool implicit = false;
    };

    template <std::size_t N>
    static bool startsWith(std::string_view text, const char (&key)[N])
    {
        return text.size() >= N - 1 && std::memcmp(text.data(), key, N - 1) == 0;
    }

    // The quoted text after a field's name ("kind": "EnumDecl").
    static std::string_view value(std::string_view field)
    {
        const std::size_t open = field.find('"', field.find(':'));
        if (open == std::string_view::npos)
            return {};
        const std::size_t close = field.find('"', open + 1);
        return field.substr(open + 1, close == std::string_view::npos ? close : close - open - 1);
    }

    void finishNode()
    {
        if (m_node && m_node->state == 2 && !m_node->macro && !m_node->implicit && !m_node->decl.name.empty())
            m_out.push_back(m_node->decl);
        m_node.reset();
    }

    std::string m_header;
    std::vector<ClangDecl> m_out;
    std::string m_file;
    int m_line = 0;
    int m_includedFromDepth = -1; // inside "includedFrom": its "file" is not the location's
    std::optional<Node> m_node;
};

// clang's declarations of each header that compiles alone, by index in `headers`: one front end
// reads them all (a start of clang costs more than most headers), each a translation unit of its
// own whose dump begins with a "{" at the line's start (after the "}" that ends the one before).
std::map<std::size_t, std::vector<ClangDecl>> clangDeclarations(const std::vector<std::string>& headers,
                                                                const std::vector<std::string>& options)
{
    std::vector<std::size_t> alone;
    const std::vector<bool> accepted = olv::testing::clangAcceptsEach(headers, options);
    for (std::size_t i = 0; i < headers.size(); ++i)
        if (accepted[i])
            alone.push_back(i);
    std::map<std::size_t, std::vector<ClangDecl>> out;
    if (alone.empty())
        return out;
    std::vector<std::string> driverArgs = {"-fsyntax-only", "-w", "-Xclang", "-ast-dump=json"};
    driverArgs.insert(driverArgs.end(), options.begin(), options.end());
    std::vector<std::string> argv = olv::testing::clangFrontEndCommand(driverArgs, headers[alone.front()]);
    for (const std::size_t i : alone)
        argv.push_back(headers[i]);
    std::size_t dumped = 0;
    std::optional<DeclarationDump> dump;
    const int status = runStreamed(argv, [&](std::string_view lines) {
        for (const char *line = lines.data(), *end = line + lines.size(); line < end;) {
            const char* lineEnd = static_cast<const char*>(std::memchr(line, '\n', end - line));
            const std::size_t size = lineEnd - line;
            if (line[0] != ' ' &&
                (std::string_view(line, size) == "{" || std::string_view(line, size) == "}{")) {
                if (dump)
                    out[alone[dumped - 1]] = dump->finish();
                dump.reset();
                if (dumped < alone.size())
                    dump.emplace(headers[alone[dumped++]]);
            }
            if (dump)
                dump->read(line, size);
            line = lineEnd + 1;
        }
    });
    if (dump)
        out[alone[dumped - 1]] = dump->finish();
    EXPECT_EQ(status, 0) << "clang's front end failed on headers that compile alone";
    EXPECT_EQ(dumped, alone.size()) << "clang's front end dumped only some of the headers";
    return out;
}

// clang's declarations of each header it compiles alone, looked up among ours.
Tally compareWithClang(const std::vector<std::string>& headers, Lang lang,
                       const std::vector<std::string>& options, int& compiled)
{
    Tally tally;
    compiled = 0;
    const std::map<std::size_t, std::vector<ClangDecl>> dumps = clangDeclarations(headers, options);
    for (const auto& [index, declarations] : dumps) {
        const std::string& header = headers[index];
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
