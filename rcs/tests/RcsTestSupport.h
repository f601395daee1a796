// Helpers shared by the revision engine's tests.
#pragma once

#include "rcs/DeltaArchive.h"
#include "rcs/ERcs.h"
#include "rcs/EditScript.h"
#include "rcs/RcsArchiveFile.h"

#include "platform/runtime/Streams.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace olv::rcs::testing {

// Runs f and answers the exception of class E it throws; fails the test when it throws
// nothing or something else.
template <class E, class F>
E thrown(F&& f)
{
    try {
        f();
    } catch (const E& e) {
        return e;
    } catch (const std::exception& e) {
        ADD_FAILURE() << "threw another exception: " << e.what();
        return E();
    }
    ADD_FAILURE() << "threw nothing";
    return E();
}

// The layout GNU RCS writes (LF line ends): two users on the access list, a symbol for a
// revision and one for a branch, one user holding two locks, a side branch of two revisions
// (its "next" names the newer one), "@" in the description, a log and a text.
inline const std::string kSampleArchive = "head\t1.2;\n"
                                          "access\n\talice\n\tbob;\n"
                                          "symbols\n\tREL_1:1.2\n\tBR:1.1.1;\n"
                                          "locks\n\talice:1.2\n\talice:1.1.1.1; strict;\n"
                                          "comment\t@# @;\n"
                                          "expand\t@kvl@;\n"
                                          "\n\n1.2\n"
                                          "date\t2026.12.14.06.17.43;\tauthor alice;\tstate Exp;\n"
                                          "branches;\n"
                                          "next\t1.1;\n"
                                          "\n1.1\n"
                                          "date\t99.12.31.23.59.59;\tauthor bob;\tstate Rel;\n"
                                          "branches\n\t1.1.1.1;\n"
                                          "next\t;\n"
                                          "\n1.1.1.1\n"
                                          "date\t2026.12.14.06.17.50;\tauthor alice;\tstate Exp;\n"
                                          "branches;\n"
                                          "next\t1.1.1.2;\n"
                                          "\n1.1.1.2\n"
                                          "date\t2026.12.14.06.18.00;\tauthor carol;\tstate Exp;\n"
                                          "branches;\n"
                                          "next\t;\n"
                                          "\n\ndesc\n@probe @@ file\n@\n"
                                          "\n\n1.2\nlog\n@second rev\n@\ntext\n@one\nTWO\n@\n"
                                          "\n\n1.1\nlog\n@initial @@log\n@\ntext\n@d2 1\na2 1\ntwo @@ x\n@\n"
                                          "\n\n1.1.1.1\nlog\n@br\n@\ntext\n@d1 2\na2 1\nbranch\n@\n"
                                          "\n\n1.1.1.2\nlog\n@br2\n@\ntext\n@a1 1\nmore\n@\n";

// Four revisions whose texts hold CR, NUL, "@", a keyword and (the head) no final line end:
// 1.3 is stored whole, 1.2 and 1.1 as reverse scripts, 1.2.1.1 as a forward one.
inline const std::string kTextsArchive =
    std::string("head\t1.3;\naccess;\nsymbols;\nlocks; strict;\n\n"
                "\n1.3\ndate\t2026.01.03.00.00.00;\tauthor a;\tstate Exp;\n"
                "branches;\nnext\t1.2;\n"
                "\n1.2\ndate\t2026.01.02.00.00.00;\tauthor a;\tstate Exp;\n"
                "branches\n\t1.2.1.1;\nnext\t1.1;\n"
                "\n1.1\ndate\t2026.01.01.00.00.00;\tauthor a;\tstate Exp;\n"
                "branches;\nnext\t;\n"
                "\n1.2.1.1\ndate\t2026.01.04.00.00.00;\tauthor b;\tstate Exp;\n"
                "branches;\nnext\t;\n"
                "\n\ndesc\n@@\n"
                "\n\n1.3\nlog\n@three\n@\ntext\n"
                "@line 1\r\nat @@ sign $Revision$\nno end@\n"
                "\n\n1.2\nlog\n@two\n@\ntext\n@d3 1\na3 1\nend\n@\n"
                "\n\n1.2.1.1\nlog\n@branch\n@\ntext\n@a3 1\nbranch\n@\n"
                "\n\n1.1\nlog\n@one\n@\ntext\n@d1 1\na1 1\nfirst") +
    '\0' + "line\n@\n";

// The texts of kTextsArchive's revisions.
inline const std::vector<std::pair<std::string, std::string>> kTexts = {
    {"1.3", "line 1\r\nat @ sign $Revision$\nno end"},
    {"1.2", "line 1\r\nat @ sign $Revision$\nend\n"},
    {"1.2.1.1", "line 1\r\nat @ sign $Revision$\nend\nbranch\n"},
    {"1.1", std::string("first") + '\0' + "line\nat @ sign $Revision$\nend\n"},
};

// The chain from the trunk's head to a revision.
inline Ref<LinkedListObject> chainTo(DeltaArchive& archive, const std::string& revision)
{
    auto chain = make<LinkedListObject>();
    const DotNo number{String(revision)};
    archive.getTree()->getRevisionList(&number, chain.get());
    return chain;
}

// A copy of a text with one to four random changes at or after `from`: a byte replaced, a run
// taken out, a run of one digit put in (absurd numbers) or one of the bytes of `inserts`.
inline std::string damaged(const std::string& text, std::mt19937& random, std::size_t from,
                           std::string_view inserts)
{
    std::string out = text;
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits && from < out.size(); ++e) {
        const std::size_t at = from + random() % (out.size() - from);
        switch (random() % 4) {
        case 0:
            out[at] = static_cast<char>(random() % 256);
            break;
        case 1:
            out.erase(at, 1 + random() % 8);
            break;
        case 2:
            out.insert(at, std::string(1 + random() % 12, static_cast<char>('0' + random() % 10)));
            break;
        default:
            out.insert(at, 1, inserts[random() % inserts.size()]);
            break;
        }
    }
    return out;
}

inline Ref<InputStream> streamOf(const std::string& text)
{
    return Ref<InputStream>(new MemoryInputStream(std::vector<std::uint8_t>(text.begin(), text.end())));
}

// An archive and the text file it was read from.
struct ReadArchive {
    Ref<DeltaArchive> archive;
    std::unique_ptr<RcsArchiveFile> file;
};

inline ReadArchive readArchive(const std::string& text)
{
    ReadArchive r{make<DeltaArchive>(), nullptr};
    r.file = std::make_unique<RcsArchiveFile>(r.archive.get());
    r.file->parseAll(streamOf(text).get());
    return r;
}

inline std::string writeArchive(RcsArchiveFile& file)
{
    auto out = newByteArrayStream();
    file.write(out.get());
    return std::string(out->bytes().begin(), out->bytes().end());
}

inline std::string withoutCR(std::string s)
{
    std::erase(s, '\r');
    return s;
}

// The text an edit script makes of base.
inline std::string applied(const std::string& base, const std::string& script)
{
    TextLines baseLines, scriptLines, out;
    splitLines(base, baseLines);
    splitLines(script, scriptLines);
    applyEditScript(baseLines, scriptLines, out);
    std::string text;
    for (const std::string_view line : out)
        text += line;
    return text;
}

} // namespace olv::rcs::testing
