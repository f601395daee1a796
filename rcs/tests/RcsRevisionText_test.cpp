/*
 * Checks how stored texts are read and written through a RevisionText, which walks the delta texts
 * of an archive file. The reading tests open texts by delta, in file order or behind the walk. The
 * writing tests give the file an output first, by setOutput or startRewrite, and call finishCopy
 * before they look at the bytes. A rewrite also needs finishDeltaTexts, which carries over the
 * texts not yet visited. The last tests parse a file whose texts enter memory only as the walk
 * passes them.
 */
#include "rcs/RcsRevisionText.h"

#include "rcs/ERcs.h"
#include "rcs/RcsArchiveFile.h"
#include "rcs/tests/RcsTestSupport.h"

#include <gtest/gtest.h>

namespace olv::rcs {
namespace {

using namespace std::string_literals;
using testing::kSampleArchive;
using testing::readArchive;
using testing::streamOf;
using testing::thrown;

// A text that ends in LF yields one more, empty, string, because the end is met only after the
// piece behind the last LF has been read: "a\n" gives "a" and "".
std::vector<std::string> linesOf(LineInputStream& in)
{
    std::vector<std::string> lines;
    String line;
    while (!in.isEOF())
        lines.push_back(in.readLine(line).str());
    return lines;
}

std::string numbersOf(const std::vector<Delta*>& deltas)
{
    std::string s;
    for (const Delta* d : deltas)
        s += (s.empty() ? "" : " ") + d->toString().str();
    return s;
}

TEST(RcsRevisionText, ReadsStoredTextsAlsoBehindTheWalk)
{
    auto r = readArchive(kSampleArchive);
    Ref<RevisionText> rt(r.file->getRevisionText());
    auto script = rt->openRevisionText(r.archive->findDelta("1.1"), false);
    EXPECT_EQ(rt->getCurrentDelta()->toString(), "1.1");
    EXPECT_EQ(linesOf(*script), (std::vector<std::string>{"d2 1", "a2 1", "two @ x", ""}));
    // The head's text lies before the walk's place.
    auto head = rt->openRevisionText(r.archive->findDelta("1.2"), false);
    String line;
    EXPECT_EQ(head->readLine(line), "one");
    auto rest = newByteArrayStream();
    head->copyRest(rest.get());
    EXPECT_EQ(rest->toString(), "TWO\n");
    EXPECT_TRUE(head->isEOF());
}

TEST(RcsRevisionText, NextRevisionFollowsTheFile)
{
    auto r = readArchive(kSampleArchive);
    Ref<RevisionText> rt(r.file->getRevisionText());
    std::vector<Delta*> seen;
    while (Ref<LineInputStream> text = rt->nextRevision())
        seen.push_back(rt->getCurrentDelta());
    EXPECT_EQ(numbersOf(seen), "1.2 1.1 1.1.1.1 1.1.1.2");
    EXPECT_EQ(rt->openRevision(nullptr, nullptr), nullptr);
}

TEST(RcsRevisionText, RemovedRevisionsHaveNoText)
{
    auto r = readArchive(kSampleArchive);
    r.archive->removeDelta(r.archive->findDelta("1.1.1.2"));
    Ref<RevisionText> rt(r.file->getRevisionText());
    const ERcsLex e =
        thrown<ERcsLex>([&] { rt->openRevisionText(r.file->getOrCreateDelta("1.1.1.2"), false); });
    EXPECT_EQ(e.getMessage(), "Can't find delta for revision 1.1.1.2");
}

struct WriteCase {
    const char* name;
    std::string source;
    bool script;
    std::string stored; // between the header and the end
    int code;           // ERcsEdit code, 0 when written
};

// Stored texts double each @. A full text is otherwise kept byte for byte, while a script is
// parsed as it is written: command lines lose their CR and inserted lines keep theirs. Counts are
// checked against the lines that follow, so a1 2 with only x behind it ends one line short and
// gives code 1.
const WriteCase kWrites[] = {
    {"FullTextKeepsEveryByte", "a@b\0\r\nno end"s, false, "a@@b\0\r\nno end"s, 0},
    {"ScriptCommandsEndInLf", "d1 1\r\na1 2\r\nx@\r\ny\n", true, "d1 1\na1 2\nx@@\r\ny\n", 0},
    {"LastInsertedLineWithoutLf", "a1 1\nno end", true, "a1 1\nno end", 0},
    {"EmptyScript", "", true, "", 0},
    {"ScriptEndsInsideACommand", "d1 1", true, "", 1},
    {"ScriptEndsBeforeAnInsertedLine", "a1 2\nx\n", true, "", 1},
    {"ScriptEndsInsideAnEarlierLine", "a1 2\nx", true, "", 1},
    {"BadCommand", "x1\n", true, "", 3},
};

TEST(RcsRevisionText, WritesFullTextsAndEditScripts)
{
    // What goes out before the text: the number, the log and the opening @ of the text, so that
    // the stored bytes and the closing @ follow directly.
    const std::string header = "\r\n\r\n1.2\r\nlog\r\n@second rev\n@\r\ntext\r\n@";
    for (const WriteCase& c : kWrites) {
        SCOPED_TRACE(c.name);
        auto out = newByteArrayStream();
        auto r = readArchive(kSampleArchive);
        r.file->setOutput(out.get());
        Ref<RevisionText> rt(r.file->getRevisionText());
        if (c.code) {
            EXPECT_EQ(thrown<ERcsEdit>([&] {
                          rt->writeRevision(r.archive->findDelta("1.2"), streamOf(c.source).get(), c.script);
                      }).getErrorCode(),
                      c.code);
            continue;
        }
        rt->writeRevision(r.archive->findDelta("1.2"), streamOf(c.source).get(), c.script);
        r.file->finishCopy();
        EXPECT_EQ(out->toString().str(), header + c.stored + "@\r\n");
    }
}

TEST(RcsRevisionText, RewriteCarriesTextsOverUnderHeadersFromMemory)
{
    auto out = newByteArrayStream();
    auto r = readArchive(kSampleArchive);
    r.archive->findDelta("1.1")->setLog("a log set later");
    r.archive->removeDelta(r.archive->findDelta("1.1.1.2"));
    r.file->startRewrite(out.get(), true);
    Ref<RevisionText> rt(r.file->getRevisionText());
    rt->openRevisionText(r.archive->findDelta("1.1"), false);
    r.file->finishDeltaTexts();
    r.file->finishCopy();

    auto back = readArchive(out->toString().str());
    EXPECT_EQ(back.archive->findDelta("1.1")->getLog(), "a log set later");
    EXPECT_EQ(back.archive->getTree()->getChildDeltaCount(), 3);
    for (const char* number : {"1.2", "1.1", "1.1.1.1"})
        EXPECT_EQ(*back.file->getDeltaText(back.archive->findDelta(number)),
                  *r.file->getDeltaText(r.archive->findDelta(number)))
            << number;
    // The texts keep GNU's order; the removed revision's header and text are gone.
    const std::string text = testing::withoutCR(out->toString().str());
    // With the CRs gone, a number followed by a log line is the header of a delta's text and
    // cannot be mistaken for its entry in the tree, where no log follows the number.
    EXPECT_LT(text.find("\n1.1\nlog"), text.find("\n1.1.1.1\nlog"));
    EXPECT_EQ(text.find("1.1.1.2"), std::string::npos);
}

TEST(RcsRevisionText, RewriteRefusesARevisionWithoutText)
{
    auto out = newByteArrayStream();
    auto r = readArchive(kSampleArchive);
    // A delta made in memory, with no writeRevision call for it, has no text to copy, so the
    // rewrite must fail instead of finishing an archive that lacks one.
    Delta* head = r.archive->getTree()->newDelta(r.archive->findDelta("1.2"));
    r.file->startRewrite(out.get(), true);
    EXPECT_EQ(thrown<ERcsArchive>([&] { r.file->finishDeltaTexts(); }).getMessage(),
              "The new archive has no text for revision " + head->toString());
}

TEST(RcsRevisionText, FilledArchiveReadsItsTextsAsTheWalkGoes)
{
    auto r = readArchive(kSampleArchive);
    const std::string cut = kSampleArchive.substr(0, kSampleArchive.size() - 4);
    // The second file shares the archive that r has already filled, and parse gets past the
    // missing end because it leaves the texts unread.
    RcsArchiveFile lazy(r.archive.get());
    lazy.parse(streamOf(cut).get());
    EXPECT_EQ(lazy.getDeltaText(r.archive->findDelta("1.2")), nullptr);
    Ref<RevisionText> rt(lazy.getRevisionText());
    auto branch = rt->openRevisionText(r.archive->findDelta("1.1.1.1"), false);
    EXPECT_EQ(linesOf(*branch), (std::vector<std::string>{"d1 2", "a2 1", "branch", ""}));
    EXPECT_EQ(*lazy.getDeltaText(r.archive->findDelta("1.2")), "one\nTWO\n");
    // The last text is cut off: met only when the walk gets there.
    EXPECT_EQ(
        thrown<ERcsLex>([&] { rt->openRevisionText(r.archive->findDelta("1.1.1.2"), false); }).getErrorCode(),
        2);
}

TEST(RcsRevisionText, FilledArchiveDropsTextsOfRevisionsNoLongerInTheTree)
{
    auto r = readArchive(kSampleArchive);
    // Removed before the rewrite while the input still holds its text, so the walk meets a text
    // whose delta is gone and has to skip it.
    r.archive->removeDelta(r.archive->findDelta("1.1.1.2"));
    auto out = newByteArrayStream();
    RcsArchiveFile lazy(r.archive.get());
    lazy.parse(streamOf(kSampleArchive).get());
    lazy.startRewrite(out.get(), true);
    lazy.finishDeltaTexts();
    lazy.finishCopy();
    auto back = readArchive(out->toString().str());
    EXPECT_EQ(back.archive->getTree()->getChildDeltaCount(), 3);
    EXPECT_EQ(*back.file->getDeltaText(back.archive->findDelta("1.1.1.1")), "d1 2\na2 1\nbranch\n");
}

} // namespace
} // namespace olv::rcs
