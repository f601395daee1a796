// Whole corpora through the C-family parser and the C++ printer, as "Save Formatted..." runs
// them, judged by clang in this process (libclang): LLVM's ADT headers (llvm-14-dev) and the C
// sources of libiberty (binutils-source). For each file: whether the print's tokens are the
// original's (clang's raw tokens; comments and blanks aside), also with parentheses and braces
// aside (the printer puts every operand of an operator in parentheses and braces a conditional's
// body by the statements it holds); whether it compiles wherever
// the original compiles with the same flags; whether printing the print gives the same text;
// and whether the format commands' guard refuses it. A print that compiles, reads as other
// tokens and that the guard lets through would be saved as another program: there must be none.
// The headers compile as one translation unit of all of them, the print in place of each
// original (unsaved files); each C file compiles alone, its print likewise in its place.
#include "codemodel/FormatGuard.h"
#include "codemodel/FormaterCpp.h"

#include "cparser/CParserClasses.h"
#include "cparser/tests/GlibcSources.h"
#include "cparser/tests/GroupedTokens.h"

#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/Streams.h"

#include "testing/Peer.h"
#include "testing/TempDir.h"
#include "testing/TextLines.h"

#include <gtest/gtest.h>

#include <clang-c/Index.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

namespace olv::codemodel {
namespace {

namespace fs = std::filesystem;
using cparser::testing::Lang;

using Tokens = std::vector<std::string>;

std::string text(CXString s)
{
    const char* c = clang_getCString(s);
    std::string out = c ? c : "";
    clang_disposeString(s);
    return out;
}

// A token's spelling without the line splices in it: clang spells a token that starts at a
// backslash ending a row with that backslash and line end ("\\\n{"), which the compiler drops
// before it reads tokens; a macro printed on one line has none.
std::string withoutSplices(std::string spelling)
{
    for (std::size_t at = spelling.find('\\'); at != std::string::npos; at = spelling.find('\\', at)) {
        std::size_t end = at + 1;
        end += end < spelling.size() && spelling[end] == '\r' ? 1 : 0;
        if (end < spelling.size() && spelling[end] == '\n')
            spelling.erase(at, end + 1 - at);
        else
            at = end + 1; // an escape and the character it takes
    }
    return spelling;
}

// clang's raw tokens of the file as the unit holds it, comments left out.
Tokens tokensOf(CXTranslationUnit tu, const std::string& path, std::size_t size)
{
    Tokens out;
    CXFile file = clang_getFile(tu, path.c_str());
    if (!file)
        return out;
    const CXSourceRange range =
        clang_getRange(clang_getLocationForOffset(tu, file, 0),
                       clang_getLocationForOffset(tu, file, static_cast<unsigned>(size)));
    CXToken* tokens = nullptr;
    unsigned count = 0;
    clang_tokenize(tu, range, &tokens, &count);
    for (unsigned i = 0; i < count; ++i)
        if (clang_getTokenKind(tokens[i]) != CXToken_Comment)
            out.push_back(withoutSplices(text(clang_getTokenSpelling(tu, tokens[i]))));
    clang_disposeTokens(tu, tokens, count);
    return out;
}

// clang's raw tokens of the text, read as the file at the path (its own unit, no include read):
// tokens taken from a unit of a whole corpus cost seconds a file.
Tokens tokensOfText(CXIndex index, const std::string& path, const std::string& contents, bool c)
{
    const char* argv[] = {"-x", c ? "c" : "c++", "-nostdinc", "-nostdinc++", "-w"};
    CXUnsavedFile file{path.c_str(), contents.data(), static_cast<unsigned long>(contents.size())};
    CXTranslationUnit tu = nullptr;
    if (clang_parseTranslationUnit2(index, path.c_str(), argv, c ? 4 : 5, &file, 1,
                                    CXTranslationUnit_SingleFileParse | CXTranslationUnit_SkipFunctionBodies |
                                        CXTranslationUnit_Incomplete | CXTranslationUnit_KeepGoing,
                                    &tu) != CXError_Success)
        return {};
    Tokens out = tokensOf(tu, path, contents.size());
    clang_disposeTranslationUnit(tu);
    return out;
}

// The files in which clang reports an error.
std::set<std::string> filesWithErrors(CXTranslationUnit tu)
{
    std::set<std::string> files;
    // One set for the unit: a diagnostic asked by its index costs a walk of those before it.
    CXDiagnosticSet all = clang_getDiagnosticSetFromTU(tu);
    std::set<CXFile> seen;
    for (unsigned i = 0; i < clang_getNumDiagnosticsInSet(all); ++i) {
        CXDiagnostic diagnostic = clang_getDiagnosticInSet(all, i);
        if (clang_getDiagnosticSeverity(diagnostic) >= CXDiagnostic_Error) {
            CXFile file = nullptr;
            clang_getSpellingLocation(clang_getDiagnosticLocation(diagnostic), &file, nullptr, nullptr,
                                      nullptr);
            if (seen.insert(file).second)
                files.insert(file ? text(clang_getFileName(file)) : std::string());
        }
        clang_disposeDiagnostic(diagnostic);
    }
    clang_disposeDiagnosticSet(all);
    return files;
}

// The tokens without the parentheses and braces the printing rules add or take away (every
// operand of an operator in parentheses, braces around a conditional's body of one statement or
// more), and without the empty statement a ";" makes after a "}" ("while (c) { };"), which the
// printer leaves out; the format commands' guard tells where that would change the program.
Tokens asideBrackets(const Tokens& tokens)
{
    Tokens out;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::string& t = tokens[i];
        if (t != "(" && t != ")" && t != "{" && t != "}" && !(t == ";" && i > 0 && tokens[i - 1] == "}"))
            out.push_back(t);
    }
    return out;
}

// A few tokens of each stream from the first place they part.
std::string firstDifference(const Tokens& a, const Tokens& b)
{
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    const auto piece = [i](const Tokens& t) {
        std::string s;
        for (std::size_t k = i; k < t.size() && k < i + 4; ++k)
            s += (s.empty() ? "" : " ") + t[k];
        return s;
    };
    return "\"" + piece(a) + "\" -> \"" + piece(b) + "\"";
}

struct Source {
    std::string path;
    std::string original;
    std::string printed; // empty: no model
    bool refused = false;
    bool idempotent = false;
};

std::string printedText(Object* model)
{
    const auto out = newByteArrayStream();
    make<FormaterCpp>()->format(model, out.get());
    return std::string(out->bytes().begin(), out->bytes().end());
}

Ref<Object> parseText(const std::string& text, Lang lang, const std::string& name)
{
    const Ref<TokenizeObject> doc = cparser::testing::tokenize(text, lang);
    if (!doc)
        return nullptr;
    try {
        return cparser::testing::parseFile(doc.get(), name.c_str());
    } catch (const Exception&) {
        return nullptr;
    }
}

// The name a print is kept under in OLV_PEER_PRINTS: the path's last three parts joined by "@",
// for corpora with many files of one name in different folders.
std::string printName(const std::string& path)
{
    const fs::path p(path);
    return p.parent_path().parent_path().filename().string() + "@" + p.parent_path().filename().string() +
           "@" + p.filename().string();
}

// Parsed, printed, checked by the guard and printed a second time.
Source formatted(const std::string& path, Lang lang)
{
    Source s;
    s.path = path;
    s.original = cparser::testing::readText(path);
    const Ref<Object> model = parseText(s.original, lang, path);
    if (!model)
        return s;
    s.printed = printedText(model.get());
    const std::vector<std::uint8_t> bytes(s.printed.begin(), s.printed.end());
    s.refused =
        FormatGuard::check(model.get(), bytes, lang == Lang::C ? "LineTokenizerC" : "LineTokenizerCpp")
            .has_value();
    // OLV_PEER_PRINTS=folder keeps each print there, to read beside the original.
    if (const char* folder = std::getenv("OLV_PEER_PRINTS"))
        if (FILE* f = std::fopen((std::string(folder) + "/" + printName(path)).c_str(), "wb")) {
            std::fwrite(s.printed.data(), 1, s.printed.size(), f);
            std::fclose(f);
        }
    const Ref<Object> again = parseText(s.printed, lang, path);
    s.idempotent = again && printedText(again.get()) == s.printed;
    if (const char* folder = std::getenv("OLV_PEER_PRINTS"); folder && again && !s.idempotent)
        if (FILE* f = std::fopen((std::string(folder) + "/" + printName(path) + ".again").c_str(), "wb")) {
            const std::string text = printedText(again.get());
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
    return s;
}

struct Tally {
    int files = 0, noModel = 0, sameTokens = 0, sameAsideBrackets = 0, idempotent = 0, refused = 0;
    int originalsCompiling = 0, printsCompiling = 0;
    // Prints that compile, read as other tokens (brackets aside) and pass the guard.
    std::vector<std::string> otherProgram;
    // Prints whose tokens are not the original's, parentheses and braces included, and that
    // the guard lets through: "Save Formatted..." would write them.
    std::vector<std::string> otherTokensLetThrough;
    std::map<std::string, int> differences; // first difference -> files

    void count(const Source& s, const Tokens& original, const Tokens& printed, bool originalCompiles,
               bool printCompiles)
    {
        ++files;
        if (s.printed.empty()) {
            ++noModel;
            return;
        }
        idempotent += s.idempotent ? 1 : 0;
        if (!s.idempotent && std::getenv("OLV_PEER_VERBOSE"))
            std::printf("  %s: printing the print gives another text\n", s.path.c_str());
        refused += s.refused ? 1 : 0;
        const bool same = original == printed;
        const bool aside = asideBrackets(original) == asideBrackets(printed);
        sameTokens += same ? 1 : 0;
        sameAsideBrackets += aside ? 1 : 0;
        if (!same && !s.refused)
            otherTokensLetThrough.push_back(s.path + ": " + firstDifference(original, printed));
        if (!same && std::getenv("OLV_PEER_VERBOSE"))
            std::printf("  %s: %s%s\n", s.path.c_str(), firstDifference(original, printed).c_str(),
                        s.refused ? " (refused)" : "");
        if (!aside) {
            const std::string where = firstDifference(asideBrackets(original), asideBrackets(printed));
            ++differences[where];
            if (std::getenv("OLV_PEER_VERBOSE"))
                std::printf("  %s: %s%s\n", s.path.c_str(), where.c_str(),
                            originalCompiles && !printCompiles ? " (does not compile)" : "");
        }
        if (originalCompiles) {
            ++originalsCompiling;
            printsCompiling += printCompiles ? 1 : 0;
        }
        if (!aside && printCompiles && !s.refused)
            otherProgram.push_back(s.path);
    }
    double share(int n) const { return files ? 100.0 * n / files : 0.0; }
    void print(const char* corpus) const
    {
        std::printf("%s: %d files (%d without a model); same tokens %d (%.1f%%), parentheses and braces "
                    "aside %d (%.1f%%); "
                    "compiling %d of the %d whose original compiles; idempotent %d; refused by the guard %d; "
                    "other program let through %zu; other tokens let through %zu\n",
                    corpus, files, noModel, sameTokens, share(sameTokens), sameAsideBrackets,
                    share(sameAsideBrackets), printsCompiling, originalsCompiling, idempotent, refused,
                    otherProgram.size(), otherTokensLetThrough.size());
        std::vector<std::pair<int, std::string>> order;
        for (const auto& [what, n] : differences)
            order.emplace_back(n, what);
        std::sort(order.rbegin(), order.rend());
        for (std::size_t i = 0; i < order.size() && i < 15; ++i)
            std::printf("  %3d  %s\n", order[i].first, order[i].second.c_str());
        for (const std::string& path : otherProgram)
            std::printf("  other program: %s\n", path.c_str());
        for (const std::string& what : otherTokensLetThrough)
            std::printf("  other tokens let through: %s\n", what.c_str());
    }
};

class Clang {
public:
    Clang() : m_index(clang_createIndex(0, 0)) {}
    ~Clang() { clang_disposeIndex(m_index); }
    Clang(const Clang&) = delete;
    Clang& operator=(const Clang&) = delete;

    // The unit of the main file with the given files read from memory; null when clang fails.
    CXTranslationUnit parse(const std::string& main, const std::vector<std::string>& options,
                            const std::vector<std::pair<std::string, const std::string*>>& unsaved = {})
    {
        std::vector<const char*> argv;
        for (const std::string& a : options)
            argv.push_back(a.c_str());
        for (const char* a : {"-w", "-ferror-limit=0"})
            argv.push_back(a);
        std::vector<CXUnsavedFile> files;
        for (const auto& [path, contents] : unsaved)
            files.push_back({path.c_str(), contents->data(), static_cast<unsigned long>(contents->size())});
        CXTranslationUnit tu = nullptr;
        if (clang_parseTranslationUnit2(m_index, main.c_str(), argv.data(), static_cast<int>(argv.size()),
                                        files.data(), static_cast<unsigned>(files.size()),
                                        CXTranslationUnit_KeepGoing, &tu) != CXError_Success)
            return nullptr;
        return tu;
    }

    CXIndex index() const { return m_index; }

private:
    CXIndex m_index;
};

class FormaterCppCorpusPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        cparser::registerParserClasses();
    }
};

// Every header of llvm/ADT, one unit for the originals and one for the prints.
TEST_F(FormaterCppCorpusPeer, LlvmAdtHeaders)
{
    const std::string root = "/usr/include/llvm-14";
    std::vector<std::string> paths;
    for (const auto& entry : fs::directory_iterator(root + "/llvm/ADT"))
        if (entry.path().extension() == ".h")
            paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    ASSERT_GE(paths.size(), 80u) << "llvm-14-dev is missing (scripts/setup)";
    std::vector<Source> sources;
    for (const std::string& path : paths)
        sources.push_back(formatted(path, Lang::Cpp));

    olv::testing::TempDir dir;
    std::string unit;
    for (const std::string& path : paths)
        unit += "#include \"" + path.substr(root.size() + 1) + "\"\n";
    dir.write("all.cpp", String(unit));
    const std::vector<std::string> options = {"-x", "c++", "-std=c++17", "-I" + root,
                                              "-I/usr/lib/llvm-14/include"};
    Clang clang;
    CXTranslationUnit originals = clang.parse(dir.path("all.cpp").str(), options);
    ASSERT_TRUE(originals);
    std::vector<std::pair<std::string, const std::string*>> unsaved;
    for (const Source& s : sources)
        if (!s.printed.empty())
            unsaved.emplace_back(s.path, &s.printed);
    CXTranslationUnit prints = clang.parse(dir.path("all.cpp").str(), options, unsaved);
    ASSERT_TRUE(prints);
    const std::set<std::string> originalErrors = filesWithErrors(originals);
    const std::set<std::string> printErrors = filesWithErrors(prints);
    Tally tally;
    for (const Source& s : sources)
        tally.count(s, tokensOfText(clang.index(), s.path, s.original, false),
                    tokensOfText(clang.index(), s.path, s.printed, false), !originalErrors.count(s.path),
                    !printErrors.count(s.path));
    clang_disposeTranslationUnit(originals);
    clang_disposeTranslationUnit(prints);
    tally.print("llvm/ADT headers");
    EXPECT_EQ(tally.noModel, 0);
    EXPECT_TRUE(tally.otherProgram.empty());
    EXPECT_TRUE(tally.otherTokensLetThrough.empty());
    // Floors a little under what parser and printer reach now.
    EXPECT_GE(tally.sameAsideBrackets, 92);
    EXPECT_GE(tally.printsCompiling, 90);
}

// The .c files of libiberty, each its own unit, with the configuration a build would give as
// defines and an empty config.h.
TEST_F(FormaterCppCorpusPeer, LibibertySources)
{
    olv::testing::TempDir dir;
    const std::string tarball = [] {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator("/usr/src/binutils", error))
            if (entry.path().filename().string().starts_with("binutils-") &&
                entry.path().string().find(".tar.") != std::string::npos)
                return entry.path().string();
        return std::string();
    }();
    ASSERT_FALSE(tarball.empty()) << "binutils-source is missing (scripts/setup)";
    const olv::testing::PeerResult unpacked =
        olv::testing::runPeer({"tar", "-xvf", tarball, "-C", dir.path().str(), "--wildcards",
                               "*/libiberty/*.[ch]", "*/include/*.h"});
    std::vector<std::string> paths;
    std::string top;
    for (const std::string& line : olv::testing::textLines(unpacked.out)) {
        const fs::path member(line);
        if (member.parent_path().filename() == "libiberty" && member.extension() == ".c")
            paths.push_back(dir.path().str() + "/" + line);
        if (top.empty())
            top = dir.path().str() + "/" + line.substr(0, line.find('/'));
    }
    // tar names a member once for each pattern it matches.
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    ASSERT_GE(paths.size(), 100u);
    dir.write("config/config.h", String(""));
    std::vector<std::string> options = {"-x", "c", "-I" + dir.path("config").str(), "-I" + top + "/include",
                                        "-I" + top + "/libiberty"};
    for (const char* have : {"STRING_H", "STDLIB_H", "UNISTD_H", "LIMITS_H", "STDINT_H", "INTTYPES_H",
                             "SYS_TYPES_H", "SYS_STAT_H", "FCNTL_H", "STRINGS_H", "TIME_H", "SYS_TIME_H"})
        options.push_back(std::string("-DHAVE_") + have);
    options.push_back("-DSTDC_HEADERS");

    Clang clang;
    Tally tally;
    for (const std::string& path : paths) {
        const Source s = formatted(path, Lang::C);
        CXTranslationUnit original = clang.parse(path, options);
        ASSERT_TRUE(original) << path;
        const bool originalCompiles = filesWithErrors(original).empty();
        const Tokens originalTokens = tokensOf(original, path, s.original.size());
        clang_disposeTranslationUnit(original);
        Tokens printedTokens;
        bool printCompiles = false;
        if (!s.printed.empty()) {
            CXTranslationUnit print = clang.parse(path, options, {{path, &s.printed}});
            ASSERT_TRUE(print) << path;
            printCompiles = filesWithErrors(print).empty();
            printedTokens = tokensOf(print, path, s.printed.size());
            clang_disposeTranslationUnit(print);
        }
        tally.count(s, originalTokens, printedTokens, originalCompiles, printCompiles);
    }
    tally.print("libiberty .c files");
    EXPECT_EQ(tally.noModel, 0);
    EXPECT_TRUE(tally.otherProgram.empty());
    EXPECT_TRUE(tally.otherTokensLetThrough.empty());
    // Floors a little under what parser and printer reach now.
    EXPECT_GE(tally.sameAsideBrackets, 126);
    EXPECT_GE(tally.printsCompiling, 119);
}

// Every `every`-th of the paths, sorted; OLV_PEER_EVERY=1 takes the whole corpus.
std::vector<std::string> sample(std::vector<std::string> all, std::size_t every)
{
    if (const char* wanted = std::getenv("OLV_PEER_EVERY"))
        every = std::max(1, std::atoi(wanted));
    std::sort(all.begin(), all.end());
    // OLV_PEER_ONLY=text keeps the paths holding it, to read a few files again.
    if (const char* only = std::getenv("OLV_PEER_ONLY"))
        std::erase_if(all, [only](const std::string& path) { return path.find(only) == std::string::npos; });
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < all.size(); i += every)
        paths.push_back(all[i]);
    return paths;
}

// Corpora the printer is judged on only by its tokens (no build of their own here): each
// file's print read as the same tokens as the original, parentheses and braces included, or
// refused by the format commands' guard. `tally` gets every file.
void countTokens(const std::vector<std::string>& paths, Lang lang, Tally& tally)
{
    Clang clang;
    for (const std::string& path : paths) {
        const Source s = formatted(path, lang);
        tally.count(s, tokensOfText(clang.index(), path, s.original, lang == Lang::C),
                    s.printed.empty() ? Tokens()
                                      : tokensOfText(clang.index(), path, s.printed, lang == Lang::C),
                    false, false);
    }
}

// The display server's C (xorg-server-source), every fourth .c file by path.
TEST_F(FormaterCppCorpusPeer, DisplayServerSources)
{
    olv::testing::TempDir dir;
    const std::string tarball = "/usr/src/xorg-server.tar.xz";
    ASSERT_TRUE(fs::exists(tarball)) << "xorg-server-source is missing (scripts/setup)";
    const olv::testing::PeerResult unpacked =
        olv::testing::runPeer({"tar", "-xvf", tarball, "-C", dir.path().str(), "--wildcards", "*.c"});
    std::vector<std::string> all;
    for (const std::string& line : olv::testing::textLines(unpacked.out))
        if (line.ends_with(".c"))
            all.push_back(dir.path().str() + "/" + line);
    const std::vector<std::string> paths = sample(std::move(all), 4);
    ASSERT_GE(paths.size(), std::getenv("OLV_PEER_ONLY") ? 1u : 150u);
    Tally tally;
    countTokens(paths, Lang::C, tally);
    tally.print("display server .c files");
    EXPECT_EQ(tally.noModel, 0);
    // A floor at what parser and printer reach now (176 of 178); every other
    // print is refused.
    EXPECT_GE(tally.sameTokens, 176);
    EXPECT_TRUE(tally.otherTokensLetThrough.empty());
}

// boost's headers (libboost1.74-dev), every thirty-second by path.
TEST_F(FormaterCppCorpusPeer, BoostHeaders)
{
    std::vector<std::string> all;
    for (const std::string& path :
         olv::testing::textLines(olv::testing::runPeer({"dpkg", "-L", "libboost1.74-dev"}).out))
        if (path.starts_with("/usr/include/boost/") && path.ends_with(".hpp") && fs::is_regular_file(path))
            all.push_back(path);
    const std::vector<std::string> paths = sample(std::move(all), 32);
    ASSERT_GE(paths.size(), std::getenv("OLV_PEER_ONLY") ? 1u : 400u)
        << "boost's development headers are missing (scripts/setup)";
    Tally tally;
    countTokens(paths, Lang::Cpp, tally);
    tally.print("boost headers");
    EXPECT_EQ(tally.noModel, 0);
    // A floor at what parser and printer reach now (421 of 436); every other
    // print is refused.
    EXPECT_GE(tally.sameTokens, 421);
    EXPECT_TRUE(tally.otherTokensLetThrough.empty());
}

} // namespace
} // namespace olv::codemodel
