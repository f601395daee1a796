/*
 * Checks in memory how RcsArchiveFile turns archive text into a DeltaArchive and back, and how it
 * fails on damaged text. Most tests take one sample archive, replace a fragment of it and read the
 * result. They then compare the objects in memory, the bytes written back, or the error thrown.
 * Other tests build archives from nothing, feed in cut, random or very large input, or drive the
 * lexer directly. The fragments must match the sample exactly, so a change to the sample means
 * changes here.
 */
#include "rcs/RcsArchiveFile.h"

#include "rcs/ERcs.h"
#include "rcs/RcsDate.h"
#include "rcs/tests/RcsTestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace olv::rcs {
namespace {

using testing::readArchive;
using testing::thrown;
using testing::withoutCR;
using testing::writeArchive;

const std::string& kArchive = testing::kSampleArchive;

// Changes the first match and no later ones, which decides what revision a test touches. A missing
// fragment is reported as a failure and the text comes back unchanged, so that a stale fragment
// can't go unnoticed.
std::string replaced(std::string s, const std::string& from, const std::string& to)
{
    const std::size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        s.replace(at, from.size(), to);
    return s;
}

// For text that must fail: the lexer error is handed back so that its code, message and character
// can be checked.
ERcsLex lexFailure(const std::string& text)
{
    return thrown<ERcsLex>([&] { readArchive(text); });
}

TEST(RcsArchiveFile, ReadsTheAdministration)
{
    auto r = readArchive(kArchive);
    DeltaArchive& a = *r.archive;
    EXPECT_EQ(a.getTree()->getHeadDelta()->toString(), "1.2");
    ASSERT_NE(a.getAccessList(), nullptr);
    EXPECT_EQ(a.getAccessList()->size(), 2);
    EXPECT_EQ(a.getAccessList()->get(1), "bob");
    ASSERT_EQ(a.getSymbols().size(), 2u);
    EXPECT_EQ(a.getSymbols()[1].name, "BR");
    EXPECT_EQ(a.getSymbols()[1].revision, "1.1.1");
    // BR names the branch 1.1.1, not a revision. The dot at the end asks for the newest revision
    // on it, 1.1.1.2.
    EXPECT_EQ(a.findDelta("BR.")->toString(), "1.1.1.2");
    EXPECT_EQ(a.getLocksOf("alice").size(), 2u);
    EXPECT_EQ(a.findDelta("1.1.1.1")->getLockedBy(), "alice");
    EXPECT_EQ(a.getStrictLocks(), 1);
    EXPECT_EQ(a.getComment(), "# ");
    // The sample says kvl, which is mode 1.
    EXPECT_EQ(a.getExpand(), 1);
    // A doubled "@" is read as one. The description keeps its final line end, whereas a log loses
    // it: "@second rev\n@" is read as "second rev".
    EXPECT_EQ(a.getDescription(), "probe @ file\n");
    EXPECT_EQ(a.getIgnored(), "");
}

TEST(RcsArchiveFile, ReadsTheRevisionsWithLogsAndTexts)
{
    auto r = readArchive(kArchive);
    DeltaArchive& a = *r.archive;
    Delta* old = a.findDelta("1.1");
    EXPECT_EQ(old->getAuthor(), "bob");
    EXPECT_EQ(old->getState(), "Rel");
    EXPECT_EQ(old->getDateString(), "1999/12/31 23:59:59");
    EXPECT_EQ(old->getLog(), "initial @log");
    EXPECT_EQ(*r.file->getDeltaText(old), "d2 1\na2 1\ntwo @ x\n");
    EXPECT_EQ(a.findDelta("1.2")->getLog(), "second rev");
    EXPECT_EQ(*r.file->getDeltaText(a.findDelta("1.2")), "one\nTWO\n");
    // The side branch is newest first in memory although its file order is oldest first.
    Branch* side = old->getBranch(0);
    ASSERT_EQ(side->getDeltaCount(), 2);
    EXPECT_EQ(side->getHeadDelta()->toString(), "1.1.1.2");
    EXPECT_EQ(side->getHeadDelta()->getAuthor(), "carol");
    EXPECT_EQ(side->getTailDelta()->getLog(), "br");
    auto chain = make<LinkedListObject>();
    const DotNo target("1.1.1.2");
    a.getTree()->getRevisionList(&target, chain.get());
    ASSERT_EQ(chain->size(), 4);
    EXPECT_EQ(chain->get(2)->toString(), "1.1.1.1");
}

TEST(RcsArchiveFile, WritesBackTheSameBytesWithCrLf)
{
    auto r = readArchive(kArchive);
    const std::string written = writeArchive(*r.file);
    EXPECT_EQ(withoutCR(written), kArchive);
    EXPECT_NE(written.find("head\t1.2;\r\naccess\r\n\talice"), std::string::npos);
    // Inside strings only the text's own bytes: a CR there would become part of the log.
    EXPECT_NE(written.find("\r\nlog\r\n@second rev\n@\r\ntext\r\n"), std::string::npos);
    // Our own archive reads back the same, CR LF and all.
    auto again = readArchive(written);
    // Compared with the CRs left in: a second round must change nothing, or each save would alter
    // the archive.
    EXPECT_EQ(writeArchive(*again.file), written);
    EXPECT_EQ(again.archive->findDelta("1.1")->getLog(), "initial @log");
}

TEST(RcsArchiveFile, EmptyTrunkLayout)
{
    auto archive = make<DeltaArchive>();
    RcsArchiveFile file(archive.get());
    const std::string written = writeArchive(file);
    // A new archive has strict locking on. The empty head, lists and description are still
    // written, since the reader expects their keywords.
    EXPECT_EQ(written, "head\t;\r\naccess;\r\nsymbols;\r\nlocks; strict;\r\n\r\n\r\n\r\ndesc\r\n@@\r\n");
    auto back = readArchive(written);
    EXPECT_EQ(back.archive->getTree()->getDeltaCount(), 0);
    EXPECT_EQ(back.archive->getStrictLocks(), 1);
}

TEST(RcsArchiveFile, AdministrationLayout)
{
    auto archive = make<DeltaArchive>();
    // With strict locking off the "strict;" phrase is left out, and its absence is read back as 0.
    archive->setStrictLocks(0);
    archive->setComment("a@b");
    archive->setExpand(4);
    archive->setDefaultBranch("1.1.1");
    RcsArchiveFile file(archive.get());
    const std::string written = writeArchive(file);
    // Cuts at the first empty line, so that just the administration is compared. The "@" in the
    // comment is doubled, mode 4 is written as "o", and the branch phrase appears because a
    // default branch is set.
    EXPECT_EQ(
        written.substr(0, written.find("\r\n\r\n")),
        "head\t;\r\nbranch\t1.1.1;\r\naccess;\r\nsymbols;\r\nlocks;\r\ncomment\t@a@@b@;\r\nexpand\t@o@;");
    auto back = readArchive(written);
    EXPECT_EQ(back.archive->getComment(), "a@b");
    EXPECT_EQ(back.archive->getExpand(), 4);
    EXPECT_EQ(back.archive->getStrictLocks(), 0);
    EXPECT_EQ(back.archive->getDefaultBranch(), "1.1.1");
}

TEST(RcsArchiveFile, UnknownPhrasesAreKeptInPlace)
{
    // One unknown phrase goes into the administration and one into the header of 1.2, the first
    // header with "next 1.1".
    const std::string text =
        replaced(replaced(kArchive, "expand\t@kvl@;\n", "expand\t@kvl@;\nowner x:1 @a@@b@;\n"),
                 "next\t1.1;\n", "next\t1.1;\ncommitid abc;\n");
    auto r = readArchive(text);
    // Kept as raw text, with "@@" still doubled, so it can be written back without being
    // understood.
    EXPECT_EQ(r.archive->getIgnored(), "owner x:1 @a@@b@;\n");
    EXPECT_EQ(r.archive->findDelta("1.2")->getIgnored(), "commitid abc;\n");
    EXPECT_EQ(withoutCR(writeArchive(*r.file)), text);
}

TEST(RcsArchiveFile, SuffixIsReadAndDropped)
{
    auto r = readArchive(replaced(kArchive, "access\n", "suffix\t@,v@;\naccess\n"));
    EXPECT_EQ(withoutCR(writeArchive(*r.file)), kArchive);
}

TEST(RcsArchiveFile, EveryByteOfStoredTextsIsKept)
{
    std::string binary = "a";
    binary += '\0';
    binary += "b\r\nc\xff@";
    std::string nulLog = "log";
    nulLog += '\0';
    nulLog += "end";
    // Quoted by hand: "@" doubled inside, one "@" on each side.
    std::string quotedText = "@";
    // One replacement is enough, as the text holds a single "@".
    quotedText.append(replaced(binary, "@", "@@")).append("@");
    std::string quotedLog = "@";
    // The added LF is the one the reader takes off a log, so getLog must give back exactly nulLog.
    quotedLog.append(nulLog).append("\n@");
    std::string text = replaced(kArchive, "@one\nTWO\n@", quotedText);
    text = replaced(text, "@second rev\n@", quotedLog);
    auto r = readArchive(text);
    EXPECT_EQ(*r.file->getDeltaText(r.archive->findDelta("1.2")), binary);
    EXPECT_EQ(r.archive->findDelta("1.2")->getLog(), nulLog);
    // The second round shows that the writer quotes the same bytes correctly, not just that the
    // reader accepts them.
    const std::string written = writeArchive(*r.file);
    auto back = readArchive(written);
    EXPECT_EQ(*back.file->getDeltaText(back.archive->findDelta("1.2")), binary);
    EXPECT_EQ(back.archive->findDelta("1.2")->getLog(), nulLog);
}

TEST(RcsArchiveFile, CharacterClassesOutsideStrings)
{
    // Bytes 192-255 but 215 and 247 are letters; 128-159 are unknown characters.
    auto r = readArchive(replaced(kArchive, "author bob;", "author \xc9lise\xff;"));
    // 0xC9 is 201 and 0xFF is 255, both in the letter range; 0x85 below is 133 and falls among the
    // unknown characters.
    EXPECT_EQ(r.archive->findDelta("1.1")->getAuthor(), "\xc9lise\xff");
    EXPECT_EQ(lexFailure(replaced(kArchive, "author bob;", "author b\x85;")).getCharacter(), '\x85');
    std::string nul = "author b";
    nul += '\0';
    nul += ";";
    const ERcsLex e = lexFailure(replaced(kArchive, "author bob;", nul));
    EXPECT_EQ(e.getErrorCode(), 10);
    EXPECT_EQ(e.getCharacter(), '\0');
}

// One kind of damage: the first "from" in the sample becomes "to", and reading must fail with the
// given code.
struct BadCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores, as GoogleTest requires.
    const char* name;
    const char* from;
    const char* to;
    LexError code;
};

// Cases print as their names in test listings.
void PrintTo(const BadCase& c, std::ostream* os)
{
    *os << c.name;
}

const BadCase kBadCases[] = {
    {"NumericAuthor", "author bob;", "author 123;", LexError::MissingKeyword},
    {"NumericSymbolName", "\tBR:1.1.1;", "\t123:1.1.1;", LexError::MissingSemicolon},
    {"SymbolWithoutColon", "\tBR:1.1.1;", "\tBR 1.1.1;", LexError::MissingSymbolColon},
    {"SymbolWithoutNumber", "\tBR:1.1.1;", "\tBR:;", LexError::MissingSymbolNumber},
    {"LockWithoutColon", "\talice:1.2\n", "\talice 1.2\n", LexError::MissingLockColon},
    {"LockWithoutNumber", "\talice:1.2\n", "\talice:\n", LexError::MissingLockNumber},
    {"LockOnMissingRevision", "\talice:1.2\n", "\talice:1.7\n", LexError::DeltaNotFound},
    {"BranchNumberAsHead", "head\t1.2;", "head\t1.2.1;", LexError::NotADeltaNumber},
    {"UnknownExpandMode", "@kvl@", "@kz@", LexError::UnknownExpandMode},
    {"MissingHead", "head\t1.2;", "haed\t1.2;", LexError::MissingKeyword},
    {"StringWhereDateBelongs", "date\t99.12.31.23.59.59;", "date\t@x@;", LexError::MissingKeyword},
    {"MissingSemicolon", "next\t1.1;", "next\t1.1", LexError::MissingSemicolon},
    {"DescWithoutString", "desc\n@probe", "desc\nx @probe", LexError::MissingString},
    {"TextForUnknownRevision", "\n\n1.1.1.2\nlog", "\n\n1.1.1.3\nlog", LexError::DeltaNotFound},
    {"TextTwice", "\n\n1.1.1.2\nlog", "\n\n1.1.1.1\nlog", LexError::DuplicateLog},
    {"TextMissing", "\n\n1.1.1.2\nlog\n@br2\n@\ntext\n@a1 1\nmore\n@\n", "", LexError::MissingLog},
    {"TextWithoutNumber", "\n\n1.1.1.2\nlog", "\n\nx1.1.1.2\nlog", LexError::DeltaNumberCorrupted},
    {"MalformedNumber", "next\t1.1;", "next\t1..1;", LexError::NotADeltaNumber},
    {"UnterminatedString", "@a1 1\nmore\n@\n", "@a1 1\nmore\n", LexError::UnexpectedEof},
    {"HeaderOutOfOrder", "next\t1.1;\n\n1.1\n", "next\t1.1;\n\n1.1.1.1\n", LexError::DeltaNumberCorrupted},
    {"NextCycle", "branches;\nnext\t1.1.1.2;\n\n1.1.1.2", "branches;\nnext\t1.1.1.1;\n\n1.1.1.2",
     LexError::DeltaNumberCorrupted},
    {"TrunkRevisionWithFourFields", "head\t1.2;", "head\t1.2.1.1;", LexError::DeltaNumberCorrupted},
    {"BranchOfAnotherRevision", "branches\n\t1.1.1.1;", "branches\n\t1.2.1.1;",
     LexError::DeltaNumberCorrupted},
    {"MissingBranchHeader", "branches\n\t1.1.1.1;", "branches\n\t1.1.1.1\n\t1.1.2.1;",
     LexError::DeltaNotFound},
};

class DamagedArchives : public ::testing::TestWithParam<BadCase> {};

TEST_P(DamagedArchives, FailWithTheirLexError)
{
    // The sample is copied and damaged afresh for each case, so the cases don't affect one
    // another.
    const ERcsLex e = lexFailure(replaced(kArchive, GetParam().from, GetParam().to));
    EXPECT_EQ(e.getErrorCode(), static_cast<int>(GetParam().code)) << e.getMessage().c_str();
}

INSTANTIATE_TEST_SUITE_P(Archives, DamagedArchives, ::testing::ValuesIn(kBadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RcsArchiveFile, MessagesOfDamagedArchives)
{
    EXPECT_EQ(lexFailure(replaced(kArchive, "head\t1.2;", "head\t1.2.1;")).getMessage(),
              "1.2.1 isn't a delta number");
    EXPECT_EQ(lexFailure(replaced(kArchive, "author bob;", "author 123;")).getMessage(),
              "Missing 'author' keyword");
    // Empty input must give an error, not an empty archive.
    EXPECT_EQ(lexFailure("").getMessage(), "Unexpected end of file");
    EXPECT_EQ(lexFailure(replaced(kArchive, "next\t1.1;\n\n1.1\n", "next\t1.1;\n\n1.1.1.1\n")).getMessage(),
              "Delta number corrupted: revision 1.1.1.1 where 1.1 was expected");
}

// Dates fail with ERcsMisc rather than ERcsLex. 30 February has all its fields but no such day and
// gives 7; a lone "1" lacks fields and gives 6.
TEST(RcsArchiveFile, BadDatesFailWithDateErrors)
{
    const auto e =
        thrown<ERcsMisc>([] { readArchive(replaced(kArchive, "99.12.31.23.59.59", "99.02.30.23.59.59")); });
    EXPECT_EQ(e.getErrorCode(), 7);
    EXPECT_EQ(
        thrown<ERcsMisc>([] { readArchive(replaced(kArchive, "99.12.31.23.59.59", "1")); }).getErrorCode(),
        6);
}

TEST(RcsArchiveFile, EveryTruncationFailsCleanly)
{
    // Under the asan preset this also shows that no prefix reads past its end.
    for (std::size_t n = 0; n < kArchive.size(); ++n) {
        SCOPED_TRACE(n);
        // An ERcs is the one accepted failure; an exception of another type leaves the test and
        // fails it.
        try {
            readArchive(kArchive.substr(0, n));
            // Only the final line end may go: the last text is complete without it.
            EXPECT_EQ(n, kArchive.size() - 1);
        } catch (const ERcs&) {
        }
    }
}

TEST(RcsArchiveFile, RandomDamageFailsCleanly)
{
    // The fixed seed repeats the same 3000 texts on each run, so a failure can be reproduced.
    std::mt19937 random(20261214);
    for (int round = 0; round < 3000; ++round) {
        const std::string text = testing::damaged(kArchive, random, 0, "@;:.\n1a");
        // Some damage still leaves a readable archive, so success is accepted as well as an ERcs.
        try {
            readArchive(text);
        } catch (const ERcs&) {
        }
    }
}

TEST(RcsArchiveFile, AbsurdNumbersFailCleanly)
{
    // Builds "1" and 9999 times ".1", which is 10,000 fields. The even count has the shape of a
    // revision number; one more ".1" for the symbol gives the odd count of a branch number. Both
    // must fail with code 14.
    std::string tenThousand = "1";
    for (int i = 0; i < 9999; ++i)
        tenThousand += ".1";
    EXPECT_EQ(lexFailure(replaced(kArchive, "head\t1.2;", "head\t" + tenThousand + ";")).getErrorCode(), 14);
    EXPECT_EQ(lexFailure(replaced(kArchive, "\tBR:1.1.1;", "\tBR:" + tenThousand + ".1;")).getErrorCode(),
              14);
    // Long fields are fine where many fields are not: this number has two, and its 100,000 digits
    // come back unchanged, so it can't have passed through a machine integer.
    const std::string huge = "1." + std::string(100000, '9');
    auto r = readArchive(replaced(kArchive, "\tBR:1.1.1;", "\tBR:" + huge + ";"));
    EXPECT_EQ(r.archive->getSymbols()[1].revision, huge);
}

TEST(RcsArchiveFile, BranchesNestedTooDeeplyAreRefused)
{
    // Each level: a revision whose branch starts the next level, 120 levels deep.
    std::string headers, texts, number = "1.1";
    for (int level = 0; level < 120; ++level) {
        const std::string next = number + ".1.1";
        headers += "\n" + number + "\ndate\t2026.01.01.00.00.00;\tauthor a;\tstate Exp;\nbranches\n\t" +
                   next + ";\nnext\t;\n";
        number = next;
    }
    const std::string text = "head\t1.1;\naccess;\nsymbols;\nlocks;\n\n" + headers + "\ndesc\n@@\n";
    const ERcsLex e = lexFailure(text);
    EXPECT_EQ(e.getErrorCode(), 14);
}

TEST(RcsArchiveFile, HugeCountsStayLinear)
{
    std::string symbols = "symbols";
    std::string locks = "locks";
    // At 200,000 entries, a search through the earlier ones for each new symbol or lock would make
    // the test very slow.
    for (int i = 0; i < 200000; ++i) {
        symbols += "\n\tS" + std::to_string(i) + ":1.2";
        locks += "\n\tu" + std::to_string(i) + ":1.2";
    }
    auto r = readArchive(replaced(replaced(kArchive, "symbols\n\tREL_1:1.2\n\tBR:1.1.1;", symbols + ";"),
                                  "locks\n\talice:1.2\n\talice:1.1.1.1;", locks + ";"));
    EXPECT_EQ(r.archive->getSymbols().size(), 200000u);
    // One revision holds one lock: the last entry for it wins.
    EXPECT_EQ(r.archive->getLocks().size(), 1u);
    EXPECT_EQ(r.archive->findDelta("1.2")->getLockedBy(), "u199999");
}

TEST(RcsArchiveFile, ParseOfAFilledArchiveStopsBeforeTheTexts)
{
    auto r = readArchive(kArchive);
    // The second reader gets an archive that already has its revisions. After parse its lexer must
    // stand before the first text, so the number 1.2 comes next and then its "log" keyword.
    RcsArchiveFile again(r.archive.get());
    again.parse(testing::streamOf(kArchive).get());
    again.getLexer().skipWhitespace();
    again.getLexer().nextToken();
    EXPECT_EQ(again.getLexer().takeNum(), "1.2");
    EXPECT_EQ(again.getLexer().getTokenText(), "log");
}

TEST(RcsArchiveFile, CopyStreamSeesWhatTheLexerReads)
{
    RcsLexer lexer;
    lexer.setInput(testing::streamOf("text @a@@\r\nb@ ;").get());
    lexer.expectKeyword("text");
    auto copy = newByteArrayStream();
    // Set after the keyword is read: by then the lexer has passed the opening "@", which is why
    // the copy starts with "a".
    lexer.setCopyStream(copy.get());
    lexer.skipString();
    // Copying has to end here, or the semicolon read below would be copied too.
    lexer.setCopyStream(nullptr);
    // The doubled "@" is copied as it stands, while the CR is gone. The blank is there because the
    // lexer must read one character past an "@" to tell a closing one from a doubled one.
    EXPECT_EQ(copy->toString(), "a@@\nb@ ");
    lexer.nextToken();
    EXPECT_EQ(lexer.getTokenType(), RcsLexer::kSemicolon);
}

} // namespace
} // namespace olv::rcs
