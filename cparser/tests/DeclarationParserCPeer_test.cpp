// Whole C and C++ files through the main parser beside universal-ctags and clang: the C
// library's .c sources and the headers under /usr/include (the C library's, libstdc++'s and Qt
// 6's), binutils' C, LLVM's ADT headers and QtCore's headers. Each peer's functions, prototypes,
// structs, unions, enums, classes, namespaces and typedefs are looked up among ours by name and
// line: a tag is found when we declare the name on a span of lines that holds its line. Tags of
// constructs ctags reads otherwise (macro calls, names inside calls, a string continued with a
// backslash, which our line tokenizer ends at its row) are counted apart. Every .c file of the
// C library takes about 10 s, binutils' about 12 s; clang parses each header corpus once in this
// process.
#include "DeclarationTags.h"
#include "GlibcSources.h"

#include "cparser/CParserClasses.h"

#include "platform/runtime/RuntimeClasses.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <clang-c/Index.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>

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
    // Our declarations of a compared kind whose name the peer gives no tag of the file.
    std::map<std::string, int> extra;
    // Our declarations of a compared kind.
    int declared = 0;
    int files = 0;
    int failed = 0;

    void count(const std::string& kind, bool found, const std::string& where)
    {
        auto& [hits, all] = byKind[kind];
        ++all;
        hits += found ? 1 : 0;
        if (!found && missed.size() < 4000)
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
    // The share of our declarations whose name the peer tags in the same file.
    double seenShare() const
    {
        int unseen = 0;
        for (const auto& [kind, count] : extra)
            unseen += count;
        return declared ? 100.0 * (declared - unseen) / declared : 100.0;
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
        for (const auto& [kind, count] : extra)
            std::printf("  extra %-10s %d\n", kind.c_str(), count);
        std::printf("  ours tagged by the peer: %.2f%% of %d\n", seenShare(), declared);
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

// A word in capitals, digits and "_": a macro's name by convention.
bool isMacroName(const std::string& name)
{
    return name.size() > 1 &&
           std::none_of(name.begin(), name.end(), [](char c) { return std::islower(c); }) &&
           std::any_of(name.begin(), name.end(), [](char c) { return std::isupper(c); });
}

// Whether one of ours begins on the line.
bool declaresFrom(const std::vector<DeclaredName>& ours, int line)
{
    return std::any_of(ours.begin(), ours.end(), [line](const DeclaredName& d) { return d.first == line; });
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
    std::map<std::string, std::set<std::string>> tagged; // every tag's name, by file
    std::map<std::string, std::set<int>> taggedLines;    // the lines of declarations tagged, by file
    for (const CtagsTag& tag : ctagsTags(options, paths)) {
        tagged[tag.path].insert(simpleDeclName(tag.name));
        if (kComparedKinds.contains(tag.kind))
            taggedLines[tag.path].insert(tag.line);
        if (!kComparedKinds.contains(tag.kind))
            continue;
        const auto file = ours.find(tag.path);
        if (file == ours.end())
            continue;
        const std::string name = simpleDeclName(tag.name);
        const std::string where = tag.path + ":" + std::to_string(tag.line) + " " + tag.kind + " " + tag.name;
        if (declaresAt(file->second, name, tag.line))
            tally.count(tag.kind, true, where);
        else if (isMacroName(name) && declaresFrom(file->second, tag.line))
            tally.explain("a macro's word the peer takes for the declared name", where);
        else if (declaresAs(file->second, "macro call", name))
            tally.explain("a macro call where declarations stand", where);
        else if (tag.kind == "enum" && declaresAs(file->second, "variable", name))
            tally.explain("a variable of an enum type, tagged as an enum", where);
        else if (const std::string why = ctagsMisreading(tag, name, sources); !why.empty())
            tally.explain(why, where);
        else if (const int from = continuedStringLine(tag.path, continuedStrings);
                 from > 0 && tag.line > from)
            tally.explain("after a string continued with a backslash", where);
        else
            tally.count(tag.kind, false, where);
    }
    for (const auto& [path, declared] : ours) {
        const std::set<std::string>& names = tagged[path];
        const std::set<int>& lines = taggedLines[path];
        for (const DeclaredName& d : declared) {
            if (!kComparedKinds.contains(d.kind) || d.name.empty()) // anonymous: ctags names none
                continue;
            ++tally.declared;
            // A declaration the peer tags on its first line under another name (a macro's word
            // it takes for the name) is one it sees.
            if (!names.contains(d.name) && !lines.contains(d.first)) {
                ++tally.extra[d.kind];
                if (std::getenv("OLV_PEER_VERBOSE"))
                    std::printf("  extra: %s:%d %s %s\n", path.c_str(), d.first, d.kind.c_str(),
                                d.name.c_str());
            }
        }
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
    EXPECT_GE(tally.share(), 99.0);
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
    EXPECT_GE(tally.share(), 98.5);
}

// The files of an installed package under a folder of its (the folder's own files, not those of
// folders below), with the extension, sorted.
std::vector<std::string> packageFiles(const char* package, const std::string& folder, const char* extension)
{
    std::vector<std::string> paths;
    for (const std::string& path :
         olv::testing::textLines(olv::testing::runPeer({"dpkg", "-L", package}).out))
        if (path.starts_with(folder) && path.find('/', folder.size()) == std::string::npos &&
            fs::path(path).extension() == extension && fs::is_regular_file(path))
            paths.push_back(path);
    std::sort(paths.begin(), paths.end());
    return paths;
}

const std::string kLlvmAdt = "/usr/include/llvm-14/llvm/ADT/";
const std::string kQtCore = "/usr/include/x86_64-linux-gnu/qt6/QtCore/";

// C++ of two code bases the project uses nowhere else, as whole files: LLVM's ADT headers (attribute
// macros, noexcept, enable_if in template arguments, overloads by reference qualifier) and
// QtCore's headers (export macros, Q_OBJECT and its kin in class bodies, "#if" in class heads).
TEST_F(CParserCPeer, LlvmAndQtCoreHeadersDeclareWhatCtagsTags)
{
    const std::vector<std::string> adt = packageFiles("llvm-14-dev", kLlvmAdt, ".h");
    ASSERT_GE(adt.size(), 80u) << "LLVM's development package is missing (scripts/setup)";
    const Tally llvm = compareWithCtags(adt, Lang::Cpp);
    llvm.print("LLVM ADT headers beside ctags");
    EXPECT_GE(llvm.share(), 99.0);

    const std::vector<std::string> core = packageFiles("qt6-base-dev", kQtCore, ".h");
    ASSERT_GE(core.size(), 200u);
    const Tally qt = compareWithCtags(core, Lang::Cpp);
    qt.print("QtCore headers beside ctags");
    EXPECT_GE(qt.share(), 99.0);
}

// The C of the binutils sources (its Debian source package's tarball): the BFD library, the
// assembler's many targets, the linker and the disassemblers, macro-heavy C beside the C library's.
std::vector<std::string> binutilsSources()
{
    static const olv::testing::TempDir dir;
    static const std::vector<std::string> paths = [] {
        std::vector<std::string> out;
        std::error_code error;
        std::string tarball;
        for (const auto& entry : fs::directory_iterator("/usr/src/binutils", error))
            if (entry.path().filename().string().starts_with("binutils-") &&
                entry.path().filename().string().find(".tar.") != std::string::npos)
                tarball = entry.path().string();
        if (tarball.empty())
            return out;
        const olv::testing::PeerResult unpacked = olv::testing::runPeer(
            {"tar", "-xvf", tarball, "-C", dir.path().str(), "--wildcards", "*/bfd/*.c", "*/binutils/*.c",
             "*/gas/*.c", "*/ld/*.c", "*/opcodes/*.c", "*/libiberty/*.c"});
        for (const std::string& line : olv::testing::textLines(unpacked.out))
            if (line.ends_with(".c"))
                out.push_back(dir.path().str() + "/" + line);
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }();
    return paths;
}

TEST_F(CParserCPeer, BinutilsSourcesDeclareWhatCtagsTags)
{
    const std::vector<std::string> paths = binutilsSources();
    ASSERT_GE(paths.size(), 1000u) << "the binutils source package is missing (scripts/setup)";
    const Tally tally = compareWithCtags(paths, Lang::C);
    tally.print("binutils .c files beside ctags");
    RecordProperty("share", std::to_string(tally.share()));
    EXPECT_GE(tally.share(), 99.0);
}

// One declaration of clang's.
struct ClangDecl {
    std::string kind;
    std::string name;
    int line = 0;
};

// The declarations clang makes of every header of a corpus, by header, from one parse of a
// translation unit that includes them all (through libclang, in this process): each header's
// functions, methods, records, enums and typedefs at their spelling line, leaving out those a
// macro expands to. A header in which clang reports an error is left out; one that stops the
// parse (a missing include) is taken out and the rest parsed again.
class CorpusDeclarations {
public:
    CorpusDeclarations(std::vector<std::string> headers, const std::vector<std::string>& options)
    {
        std::vector<std::string> args = options;
        args.insert(args.end(), {"-w", "-ferror-limit=0"});
        std::vector<const char*> argv;
        for (const std::string& a : args)
            argv.push_back(a.c_str());
        const olv::testing::TempDir dir;
        const std::string unit = dir.path().str() + "/corpus.cpp";
        CXIndex index = clang_createIndex(0, 0);
        constexpr int kMaxTries = 8;
        for (int tries = 0; tries < kMaxTries && !headers.empty(); ++tries) {
            std::string text;
            for (const std::string& header : headers)
                text += "#include \"" + header + "\"\n";
            writeText(unit, text);
            CXTranslationUnit tu = nullptr;
            if (clang_parseTranslationUnit2(
                    index, unit.c_str(), argv.data(), static_cast<int>(argv.size()), nullptr, 0,
                    CXTranslationUnit_SkipFunctionBodies | CXTranslationUnit_Incomplete |
                        CXTranslationUnit_DetailedPreprocessingRecord,
                    &tu) != CXError_Success)
                break;
            std::set<std::string> failed;
            std::string fatal;
            for (unsigned i = 0; i < clang_getNumDiagnostics(tu); ++i) {
                CXDiagnostic diagnostic = clang_getDiagnostic(tu, i);
                const CXDiagnosticSeverity severity = clang_getDiagnosticSeverity(diagnostic);
                if (severity >= CXDiagnostic_Error) {
                    const std::string file = fileOf(clang_getDiagnosticLocation(diagnostic));
                    failed.insert(file);
                    if (severity == CXDiagnostic_Fatal)
                        fatal = file;
                }
                clang_disposeDiagnostic(diagnostic);
            }
            if (!fatal.empty() && std::erase(headers, fatal) > 0) {
                clang_disposeTranslationUnit(tu);
                continue;
            }
            m_headers = std::set<std::string>(headers.begin(), headers.end());
            for (const std::string& file : failed)
                m_headers.erase(file);
            // The macros' uses first: they stand among the unit's own children.
            clang_visitChildren(clang_getTranslationUnitCursor(tu), visitExpansion, this);
            clang_visitChildren(clang_getTranslationUnitCursor(tu), visit, this);
            clang_disposeTranslationUnit(tu);
            break;
        }
        clang_disposeIndex(index);
    }

    const std::set<std::string>& headers() const { return m_headers; }
    const std::vector<ClangDecl>& of(const std::string& header) const
    {
        static const std::vector<ClangDecl> none;
        const auto it = m_decls.find(header);
        return it == m_decls.end() ? none : it->second;
    }

private:
    static std::string fileOf(CXSourceLocation location)
    {
        CXFile file = nullptr;
        clang_getSpellingLocation(location, &file, nullptr, nullptr, nullptr);
        CXString name = clang_getFileName(file);
        std::string out = clang_getCString(name) ? clang_getCString(name) : "";
        clang_disposeString(name);
        return out;
    }

    static CXChildVisitResult visitExpansion(CXCursor cursor, CXCursor, CXClientData data)
    {
        auto& self = *static_cast<CorpusDeclarations*>(data);
        if (clang_getCursorKind(cursor) != CXCursor_MacroExpansion)
            return CXChildVisit_Continue;
        const CXSourceRange extent = clang_getCursorExtent(cursor);
        unsigned start = 0;
        unsigned end = 0;
        clang_getSpellingLocation(clang_getRangeStart(extent), nullptr, nullptr, nullptr, &start);
        clang_getSpellingLocation(clang_getRangeEnd(extent), nullptr, nullptr, nullptr, &end);
        const std::string file = fileOf(clang_getRangeStart(extent));
        if (self.m_headers.contains(file))
            self.m_expansions[file].emplace_back(start, end);
        return CXChildVisit_Continue;
    }

    // Whether the place lies inside a macro's use (its name or its arguments).
    bool insideExpansion(const std::string& file, unsigned offset) const
    {
        const auto it = m_expansions.find(file);
        if (it == m_expansions.end())
            return false;
        for (const auto& [start, end] : it->second)
            if (start <= offset && offset <= end)
                return true;
        return false;
    }

    static CXChildVisitResult visit(CXCursor cursor, CXCursor, CXClientData data)
    {
        auto& self = *static_cast<CorpusDeclarations*>(data);
        const CXSourceLocation location = clang_getCursorLocation(cursor);
        unsigned line = 0;
        unsigned offset = 0;
        clang_getSpellingLocation(location, nullptr, &line, nullptr, &offset);
        const std::string file = fileOf(location);
        if (!self.m_headers.contains(file))
            return CXChildVisit_Continue;
        const char* kind = kindName(clang_getCursorKind(cursor));
        CXString name = clang_getCursorSpelling(cursor);
        const std::string spelling = clang_getCString(name) ? clang_getCString(name) : "";
        clang_disposeString(name);
        // Deduction guides and conversion operators: clang spells them by what it resolved.
        const bool spelt =
            !spelling.empty() && spelling.front() != '<' &&
            !(spelling.starts_with("operator ") && std::isalpha(static_cast<unsigned char>(spelling[9])));
        if (kind && spelt && !self.insideExpansion(file, offset))
            self.m_decls[file].push_back({kind, spelling, static_cast<int>(line)});
        return CXChildVisit_Recurse;
    }

    static const char* kindName(CXCursorKind kind)
    {
        switch (kind) {
        case CXCursor_FunctionDecl:
        case CXCursor_FunctionTemplate:
            return "function";
        case CXCursor_CXXMethod:
        case CXCursor_Constructor:
        case CXCursor_Destructor:
            return "method"; // conversion operators: clang names their types as it resolves them
        case CXCursor_ClassDecl:
        case CXCursor_StructDecl:
        case CXCursor_UnionDecl:
        case CXCursor_ClassTemplate:
        case CXCursor_ClassTemplatePartialSpecialization:
            return "record";
        case CXCursor_EnumDecl:
            return "enum";
        case CXCursor_TypedefDecl:
        case CXCursor_TypeAliasDecl:
            return "typedef";
        default:
            return nullptr;
        }
    }

    static void writeText(const std::string& path, const std::string& text)
    {
        if (std::FILE* out = std::fopen(path.c_str(), "w")) {
            std::fwrite(text.data(), 1, text.size(), out);
            std::fclose(out);
        }
    }

    std::set<std::string> m_headers;
    std::map<std::string, std::vector<ClangDecl>> m_decls;
    std::map<std::string, std::vector<std::pair<unsigned, unsigned>>> m_expansions;
};

// clang's declarations of a corpus, looked up among ours header by header.
Tally compareWithClangCorpus(const std::vector<std::string>& headers, Lang lang,
                             const std::vector<std::string>& options, int& compared)
{
    Tally tally;
    const CorpusDeclarations clang(headers, options);
    compared = static_cast<int>(clang.headers().size());
    std::vector<std::string> kept(clang.headers().begin(), clang.headers().end());
    const auto ours = parseAll(kept, lang, tally);
    for (const auto& [header, declared] : ours) {
        std::set<std::string> seen;
        for (const ClangDecl& decl : clang.of(header)) {
            const std::string key = decl.kind + " " + decl.name + " " + std::to_string(decl.line);
            if (seen.insert(key).second)
                tally.count(decl.kind, declaresAt(declared, simpleDeclName(decl.name), decl.line),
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
    const Tally c = compareWithClangCorpus(cHeaders, Lang::C, {"-x", "c"}, compiled);
    c.print("C library headers beside clang");
    std::printf("  %d of %zu headers without errors\n", compiled, cHeaders.size());
    EXPECT_GE(compiled, 40);
    EXPECT_GE(c.share(), 99.0);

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
    const Tally cpp = compareWithClangCorpus(cppHeaders, Lang::Cpp, cppOptions, compiled);
    cpp.print("C++ headers beside clang");
    std::printf("  %d of %zu headers without errors\n", compiled, cppHeaders.size());
    EXPECT_GE(compiled, 6);
    EXPECT_GE(cpp.share(), 99.0);
}

// Every LLVM ADT header and every QtCore header beside clang, each corpus one parse.
TEST_F(CParserCPeer, LlvmAndQtCoreHeadersDeclareWhatClangDeclares)
{
    int compared = 0;
    const std::vector<std::string> adt = packageFiles("llvm-14-dev", kLlvmAdt, ".h");
    const Tally llvm = compareWithClangCorpus(
        adt, Lang::Cpp, {"-x", "c++", "-std=c++17", "-I/usr/include/llvm-14", "-I/usr/include/llvm-c-14"},
        compared);
    llvm.print("LLVM ADT headers beside clang");
    std::printf("  %d of %zu headers without errors\n", compared, adt.size());
    EXPECT_GE(compared, 80);
    EXPECT_GE(llvm.share(), 99.0);

    const std::string qt = "/usr/include/x86_64-linux-gnu/qt6";
    const std::vector<std::string> core = packageFiles("qt6-base-dev", kQtCore, ".h");
    const Tally qtCore = compareWithClangCorpus(
        core, Lang::Cpp, {"-x", "c++", "-std=c++17", "-fPIC", "-I" + qt, "-I" + qt + "/QtCore"}, compared);
    qtCore.print("QtCore headers beside clang");
    std::printf("  %d of %zu headers without errors\n", compared, core.size());
    EXPECT_GE(compared, 150);
    EXPECT_GE(qtCore.share(), 99.0);
}

// A C corpus the tests read nowhere else: the display server's sources (the tarball of its
// Debian source package, xorg-server-source), every .c and .h file: macro-heavy C with
// attribute macros before names, "#if" chains around declarators and calls.
std::vector<std::string> displayServerSources()
{
    static const olv::testing::TempDir dir;
    static const std::vector<std::string> paths = [] {
        std::vector<std::string> out;
        const std::string tarball = "/usr/src/xorg-server.tar.xz";
        if (!fs::exists(tarball))
            return out;
        const olv::testing::PeerResult unpacked = olv::testing::runPeer(
            {"tar", "-xvf", tarball, "-C", dir.path().str(), "--wildcards", "*.c", "*.h"});
        for (const std::string& line : olv::testing::textLines(unpacked.out))
            if (line.ends_with(".c") || line.ends_with(".h"))
                out.push_back(dir.path().str() + "/" + line);
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }();
    return paths;
}

TEST_F(CParserCPeer, DisplayServerSourcesDeclareWhatCtagsTags)
{
    const std::vector<std::string> paths = displayServerSources();
    ASSERT_GE(paths.size(), 1000u) << "the display server's source package is missing (scripts/setup)";
    const Tally tally = compareWithCtags(paths, Lang::C);
    tally.print("display server .c and .h files beside ctags");
    RecordProperty("share", std::to_string(tally.share()));
    EXPECT_EQ(tally.failed, 0);
    EXPECT_GE(tally.share(), 99.0);
    EXPECT_GE(tally.seenShare(), 99.0);
}

// A C++ corpus the tests read nowhere else: boost's header-only libraries (libboost1.74-dev),
// every eighth header by path, some 1,700 of nearly 14,000: templates over templates,
// preprocessor repetition, qualified calls into the libraries' own namespaces.
TEST_F(CParserCPeer, BoostHeadersDeclareWhatCtagsTags)
{
    std::vector<std::string> all;
    for (const std::string& path :
         olv::testing::textLines(olv::testing::runPeer({"dpkg", "-L", "libboost1.74-dev"}).out))
        if (path.starts_with("/usr/include/boost/") && path.ends_with(".hpp") && fs::is_regular_file(path))
            all.push_back(path);
    std::sort(all.begin(), all.end());
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < all.size(); i += 8)
        paths.push_back(all[i]);
    ASSERT_GE(paths.size(), 1500u) << "boost's development headers are missing (scripts/setup)";
    const Tally tally = compareWithCtags(paths, Lang::Cpp);
    tally.print("boost headers beside ctags");
    RecordProperty("share", std::to_string(tally.share()));
    EXPECT_EQ(tally.failed, 0);
    EXPECT_GE(tally.share(), 99.0);
    EXPECT_GE(tally.seenShare(), 99.0);
}

} // namespace
} // namespace olv::cparser
