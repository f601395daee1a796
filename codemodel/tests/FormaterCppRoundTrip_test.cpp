// Real headers through the C-family parser and the C++ printer: the top-level headers the C
// library's development package installs, zlib.h, and a few of libstdc++'s and Qt 6's. Each is
// parsed, printed, and the printed text's raw tokens (clang -cc1 -dump-raw-tokens; blanks and
// comments dropped, and parentheses, which the printer writes around every operand) are set
// beside the original's with GNU diff. Tokens dropped or added are counted by the construct
// the table below names for them; those the printer writes so by design are allowed and left
// out of the share of the original's tokens kept in order. Also counted: headers whose printed
// parse prints to the same bytes again, and printed headers clang accepts where it accepts the
// original alone. The figures and the differences by construct are printed.
#include "codemodel/FormaterCpp.h"

#include "cparser/CParserClasses.h"
#include "cparser/tests/GlibcSources.h"
#include "cparser/tests/GroupedTokens.h"

#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/Streams.h"

#include "testing/ClangFiles.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"
#include "testing/TextLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace olv::codemodel {
namespace {

namespace fs = std::filesystem;
using cparser::testing::Lang;

// What a dropped or added token stands for: the construct, and whether the printer writes it
// so by design (allowed: not a difference).
struct Construct {
    const char* what;
    bool allowed;
};

const std::map<std::string, Construct> kConstructs = {
    {"coloncolon '::'", {"out-of-class definitions name their class (A::f)", true}},
    {"semi ';'", {"a method defined in its class prints as a declaration and a definition", true}},
    {"raw_identifier 'public'", {"members print in access sections, fields first", true}},
    {"raw_identifier 'private'", {"members print in access sections, fields first", true}},
    {"raw_identifier 'protected'", {"members print in access sections, fields first", true}},
    {"colon ':'", {"access sections; constructor initialisers", true}},
    {"raw_identifier 'extern'", {"extern: the model keeps no storage class", false}},
    {"raw_identifier '__THROW'", {"macro words after a prototype are not printed", false}},
    {"raw_identifier '__nonnull'", {"macro words after a prototype are not printed", false}},
    {"raw_identifier '__wur'", {"macro words after a prototype are not printed", false}},
    {"raw_identifier '__attribute__'", {"macro words after a prototype are not printed", false}},
    {"raw_identifier '__restrict'", {"__restrict is dropped by the parser", false}},
    {"raw_identifier 'constexpr'", {"constexpr and inline are not printed", false}},
    {"raw_identifier 'inline'", {"constexpr and inline are not printed", false}},
    {"raw_identifier 'template'", {"template heads are not printed", false}},
    {"raw_identifier 'typename'", {"template heads are not printed", false}},
    {"less '<'", {"template heads and arguments", false}},
    {"greater '>'", {"template heads and arguments", false}},
    {"hash '#'", {"preprocessor lines", false}},
    {"raw_identifier 'endif'", {"preprocessor lines", false}},
    {"raw_identifier 'ifdef'", {"preprocessor lines", false}},
    {"raw_identifier 'ifndef'", {"preprocessor lines", false}},
    {"raw_identifier 'noexcept'", {"noexcept is kept as an initialiser word", false}},
    {"raw_identifier 'void'", {"a return type where the source has none", false}},
    {"comma ','", {"declarator lists print one declaration each; initialiser lists", false}},
};

// The construct of a token, or the token itself when none is listed.
const Construct* constructOf(const std::string& token)
{
    const auto found = kConstructs.find(token);
    return found == kConstructs.end() ? nullptr : &found->second;
}

// The raw tokens of each file as "kind 'spelling'", blanks, comments and parentheses dropped,
// by path. One clang reads every file, each on its own: a start of clang costs more than
// reading most headers.
std::map<std::string, std::vector<std::string>> rawTokens(const std::vector<std::string>& paths, Lang lang)
{
    // clang writes the dump to its error output unbuffered, a few bytes to a write: into a
    // file, not through a pipe, those writes cost half as much.
    olv::testing::TempDir dir;
    const std::string errors = dir.path("tokens").str();
    std::vector<std::string> argv = {"sh",
                                     "-c",
                                     "exec \"$@\" 2>\"$OLV_TOKENS\"",
                                     "sh",
                                     "clang",
                                     "-cc1",
                                     "-x",
                                     lang == Lang::C ? "c" : "c++",
                                     "-dump-raw-tokens"};
    argv.insert(argv.end(), paths.begin(), paths.end());
    olv::testing::PeerResult dump = olv::testing::runPeerRaw(argv, {}, {{"OLV_TOKENS", errors}});
    dump.err = cparser::testing::readText(errors);
    std::map<std::string, std::vector<std::string>> out;
    for (const std::string& path : paths)
        out[path];
    std::string pending;
    for (const std::string& line : olv::testing::textLines(dump.err + dump.out)) {
        pending += pending.empty() ? line : "\n" + line;
        // A record ends with its location; a comment or a newline token spans lines.
        const auto loc = pending.rfind("\tLoc=<");
        if (loc == std::string::npos || pending.back() != '>')
            continue;
        const std::string record = pending.substr(0, loc);
        // The location is <path:line:column>.
        const std::string where = pending.substr(loc + 6, pending.size() - loc - 7);
        pending.clear();
        const auto column = where.rfind(':');
        const auto row =
            column == std::string::npos || column == 0 ? std::string::npos : where.rfind(':', column - 1);
        const auto file = row == std::string::npos ? out.end() : out.find(where.substr(0, row));
        if (file == out.end())
            continue;
        const std::string kind = record.substr(0, record.find(' '));
        if (kind == "unknown" || kind == "comment" || kind == "l_paren" || kind == "r_paren")
            continue;
        const auto open = record.find('\'');
        const auto close = record.rfind('\'');
        if (open == std::string::npos || close <= open)
            continue;
        // raw_identifier covers keywords too: the spelling tells them apart.
        file->second.push_back(kind + " '" + record.substr(open + 1, close - open - 1) + "'");
    }
    return out;
}

// Tokens of the original not in the printed text (first) and added by it (second), in the
// longest common order GNU diff finds.
std::pair<std::vector<std::string>, std::vector<std::string>>
tokenDifferences(const std::vector<std::string>& original, const std::vector<std::string>& printed,
                 olv::testing::TempDir& dir)
{
    const auto write = [&](const char* name, const std::vector<std::string>& tokens) {
        const std::string path = dir.path(name).str();
        std::ofstream out(path, std::ios::binary);
        for (const std::string& t : tokens) {
            std::string line = t;
            std::replace(line.begin(), line.end(), '\n', ' ');
            out << line << '\n';
        }
        return path;
    };
    const olv::testing::PeerResult diff = olv::testing::runPeerRaw(
        {"diff", "--unchanged-line-format=", "--old-line-format=-%L", "--new-line-format=+%L",
         write("original.tokens", original), write("printed.tokens", printed)});
    std::pair<std::vector<std::string>, std::vector<std::string>> out;
    for (const std::string& line : olv::testing::textLines(diff.out))
        if (!line.empty())
            (line[0] == '-' ? out.first : out.second).push_back(line.substr(1));
    return out;
}

Ref<Object> parseHeader(const std::string& path, Lang lang)
{
    const Ref<TokenizeObject> doc = cparser::testing::tokenize(cparser::testing::readText(path), lang);
    if (!doc)
        return nullptr;
    try {
        return cparser::testing::parseFile(doc.get(), path.c_str());
    } catch (const Exception&) {
        return nullptr;
    }
}

std::string printed(Object* model)
{
    const auto out = newByteArrayStream();
    make<FormaterCpp>()->format(model, out.get());
    return std::string(out->bytes().begin(), out->bytes().end());
}

struct Header {
    std::string path;
    Lang lang;
    std::vector<std::string> options; // clang's, to compile it alone
};

std::vector<Header> corpus()
{
    std::vector<Header> out;
    const std::vector<std::string> c = {"-x", "c"};
    for (const std::string& path :
         olv::testing::textLines(olv::testing::runPeer({"dpkg", "-L", "libc6-dev"}).out))
        if (path.starts_with("/usr/include/") && path.ends_with(".h") &&
            path.find('/', 13) == std::string::npos && fs::is_regular_file(path))
            out.push_back({path, Lang::C, c});
    out.push_back({"/usr/include/zlib.h", Lang::C, c});
    const std::string qt = "/usr/include/x86_64-linux-gnu/qt6";
    const std::vector<std::string> cpp = {
        "-x", "c++", "-std=c++17", "-fPIC", "-I" + qt, "-I" + qt + "/QtCore", "-I" + qt + "/QtGui"};
    for (const char* name : {"bits/stl_pair.h", "bits/stl_vector.h", "bits/stl_list.h", "bits/unique_ptr.h",
                             "bits/basic_string.h", "optional", "string_view"})
        out.push_back({std::string("/usr/include/c++/12/") + name, Lang::Cpp, cpp});
    for (const char* name : {"QtCore/qpoint.h", "QtCore/qsize.h", "QtCore/qrect.h", "QtCore/qline.h",
                             "QtCore/qmargins.h", "QtGui/qrgb.h"})
        out.push_back({qt + "/" + name, Lang::Cpp, cpp});
    return out;
}

TEST(FormaterCppRoundTrip, HeadersPrintWithTheirTokens)
{
    registerRuntimeClasses();
    cparser::registerParserClasses();
    olv::testing::TempDir work;
    const std::vector<Header> headers = corpus();
    ASSERT_GE(headers.size(), 80u);

    // Parsed and printed first, so that clang reads the originals and the printed copies of a
    // language in one run each.
    int noModel = 0, stable = 0, accepted = 0, acceptedAlone = 0;
    std::vector<std::string> copies(headers.size()); // empty: no model
    std::vector<std::string> unstable;
    for (std::size_t i = 0; i < headers.size(); ++i) {
        const Header& h = headers[i];
        SCOPED_TRACE(h.path);
        const Ref<Object> model = parseHeader(h.path, h.lang);
        if (!model) {
            ++noModel;
            continue;
        }
        const std::string text = printed(model.get());
        // The printed header keeps its name's extension, so clang reads it as the same language.
        copies[i] = work.path(std::to_string(i) + "-" + fs::path(h.path).filename().string()).str();
        std::ofstream(copies[i], std::ios::binary) << text;
        const Ref<Object> again = parseHeader(copies[i], h.lang);
        if (again && printed(again.get()) == text)
            ++stable;
        else
            unstable.push_back(h.path);
    }

    long kept = 0, total = 0;
    std::map<std::string, int> dropped, added, allowed;
    for (const Lang lang : {Lang::C, Lang::Cpp}) {
        std::vector<std::size_t> printedOnes;
        std::vector<std::string> files;
        for (std::size_t i = 0; i < headers.size(); ++i)
            if (headers[i].lang == lang && !copies[i].empty()) {
                printedOnes.push_back(i);
                files.insert(files.end(), {headers[i].path, copies[i]});
            }
        if (printedOnes.empty())
            continue;
        const auto tokens = rawTokens(files, lang);
        for (const std::size_t i : printedOnes) {
            SCOPED_TRACE(headers[i].path);
            const std::vector<std::string>& original = tokens.at(headers[i].path);
            const auto [gone, extra] = tokenDifferences(original, tokens.at(copies[i]), work);
            long lost = 0;
            for (const std::string& t : gone) {
                const Construct* c = constructOf(t);
                if (c && c->allowed) {
                    ++allowed[std::string(c->what) + ", dropped"];
                    continue;
                }
                ++lost;
                ++dropped[c ? c->what : t];
            }
            for (const std::string& t : extra) {
                const Construct* c = constructOf(t);
                ++(c && c->allowed ? allowed[std::string(c->what) + ", added"] : added[c ? c->what : t]);
            }
            total += static_cast<long>(original.size());
            kept += static_cast<long>(original.size()) - lost;
        }
    }
    // Each file compiles alone, in one clang run for the headers that share their options; a
    // printed header only where clang accepts its original.
    std::map<std::vector<std::string>, std::vector<std::size_t>> byOptions;
    for (std::size_t i = 0; i < headers.size(); ++i)
        if (!copies[i].empty())
            byOptions[headers[i].options].push_back(i);
    for (const auto& [options, indexes] : byOptions) {
        std::vector<std::string> originals;
        for (const std::size_t i : indexes)
            originals.push_back(headers[i].path);
        const std::vector<bool> alone = olv::testing::clangAcceptsEach(originals, options);
        std::vector<std::string> copiesToTry;
        for (std::size_t k = 0; k < indexes.size(); ++k)
            if (alone[k])
                copiesToTry.push_back(copies[indexes[k]]);
        acceptedAlone += static_cast<int>(copiesToTry.size());
        for (const bool yes : olv::testing::clangAcceptsEach(copiesToTry, options))
            accepted += yes ? 1 : 0;
    }
    const double share = total ? 100.0 * static_cast<double>(kept) / static_cast<double>(total) : 0.0;
    std::printf("%zu headers (%d without a model): original tokens kept in order %ld of %ld (%.2f%%); "
                "printing stable for %d; clang accepts %d of the %d printed whose original it accepts\n",
                headers.size(), noModel, kept, total, share, stable, accepted, acceptedAlone);
    const auto ranked = [](const std::map<std::string, int>& counts, const char* what) {
        std::vector<std::pair<int, std::string>> order;
        for (const auto& [token, n] : counts)
            order.emplace_back(n, token);
        std::sort(order.rbegin(), order.rend());
        for (std::size_t i = 0; i < order.size() && i < 25; ++i)
            std::printf("  %s %6d  %s\n", what, order[i].first, order[i].second.c_str());
    };
    ranked(dropped, "dropped");
    ranked(added, "added  ");
    ranked(allowed, "allowed");
    for (const std::string& path : unstable)
        std::printf("  printed otherwise the second time: %s\n", path.c_str());
    RecordProperty("kept", std::to_string(share));
    EXPECT_EQ(noModel, 0);
    // Floors a little under what parser and printer reach now.
    EXPECT_GE(share, 94.0);
    EXPECT_GE(accepted, 80);
}

} // namespace
} // namespace olv::codemodel
