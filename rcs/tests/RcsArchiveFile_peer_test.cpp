// Archives made by GNU RCS at test time: our reader must see what rlog reports, and what we
// write back must give rlog and co the same revisions, logs and texts.
#include "rcs/RcsArchiveFile.h"

#include "rcs/tests/RcsPeerSupport.h"
#include "rcs/tests/RcsTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace olv::rcs {
namespace {

using testing::RcsWork;

// What rlog prints about one archive.
struct RlogRevision {
    std::string number, date, author, state, lockedBy, log;
    std::vector<std::string> branches;
};
// The total is the count rlog prints, kept apart from the parsed revisions so that the two can be
// checked against each other.
struct Rlog {
    std::string head, branch, expand, description;
    std::vector<std::pair<std::string, std::string>> locks, symbols;
    std::vector<std::string> access;
    bool strict = false;
    int total = 0;
    std::vector<RlogRevision> revisions;
};

// A final line end adds no empty line, but empty lines inside are kept: "a\n\nb\n" gives "a", ""
// and "b". A CR before the LF stays on its line.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Gives an empty string both when the prefix is missing and when nothing follows it. A bare
// "head:" lacks the blank of the prefix "head: " and so yields an empty head, as wanted for an
// archive without revisions.
std::string after(const std::string& line, const std::string& prefix)
{
    return line.compare(0, prefix.size(), prefix) == 0 ? line.substr(prefix.size()) : std::string();
}

// The value of "key: value;" inside a line such as rlog's date line.
std::string field(const std::string& line, const std::string& key)
{
    const std::size_t at = line.find(key + ": ");
    // An unlocked revision has no "locked by" part, so its locker comes out empty.
    if (at == std::string::npos)
        return {};
    const std::size_t start = at + key.size() + 2;
    return line.substr(start, line.find(';', start) - start);
}

// One index moves through the output in three stages: the header up to "description:", the
// description up to the first rule, then one block per revision. Each stage leaves the index where
// the next one starts.
Rlog parseRlog(const std::string& text)
{
    // rlog's rules are 28 dashes before each revision and 77 equals signs at the end. They are
    // matched as whole lines, so a log or description in these tests must not contain such a line.
    const std::string separator(28, '-'), end(77, '=');
    Rlog r;
    const auto lines = linesOf(text);
    std::size_t i = 0;
    // Tab-indented items don't say what they are; this remembers the heading they stand under.
    enum { None, Locks, Access, Symbols } list = None;
    for (; i < lines.size() && lines[i] != "description:"; ++i) {
        const std::string& line = lines[i];
        if (!line.empty() && line[0] == '\t') {
            const std::string item = line.substr(1);
            // A lock or symbol item "joe: 1.4" splits into "joe" and "1.4". Access items are bare
            // names and are taken whole.
            const std::size_t colon = item.find(": ");
            if (list == Access)
                r.access.push_back(item);
            else if (list == Locks)
                r.locks.emplace_back(item.substr(0, colon), item.substr(colon + 2));
            else if (list == Symbols)
                r.symbols.emplace_back(item.substr(0, colon), item.substr(colon + 2));
            continue;
        }
        // An unindented line closes the open list, so later indented lines can't be added to it by
        // mistake.
        list = None;
        if (line.rfind("head:", 0) == 0)
            r.head = after(line, "head: ");
        else if (line.rfind("branch:", 0) == 0)
            r.branch = after(line, "branch: ");
        else if (line.rfind("locks:", 0) == 0) {
            r.strict = line == "locks: strict";
            list = Locks;
        } else if (line == "access list:")
            list = Access;
        else if (line == "symbolic names:")
            list = Symbols;
        else if (line.rfind("keyword substitution:", 0) == 0)
            r.expand = after(line, "keyword substitution: ");
        else if (line.rfind("total revisions:", 0) == 0)
            r.total = std::stoi(after(line, "total revisions: "));
    }
    // Starts by stepping over the "description:" line itself. Each line gets its LF back because
    // getDescription keeps the final one.
    for (++i; i < lines.size() && lines[i] != separator && lines[i] != end; ++i)
        r.description += lines[i] + "\n";
    while (i < lines.size() && lines[i] == separator) {
        RlogRevision rev;
        const std::string& head = lines[++i];
        // "revision " has 9 characters. In "revision 1.2\tlocked by: alice;" the tab is at 12, so
        // 12 - 9 = 3 characters give "1.2"; without a tab the rest of the line is the number.
        rev.number =
            head.substr(9, head.find('\t') == std::string::npos ? std::string::npos : head.find('\t') - 9);
        rev.lockedBy = field(head, "locked by");
        const std::string& dates = lines[++i];
        rev.date = field(dates, "date");
        rev.author = field(dates, "author");
        rev.state = field(dates, "state");
        ++i;
        // The line of branches is there just for revisions that have some; otherwise the log
        // starts here.
        if (i < lines.size() && lines[i].rfind("branches:", 0) == 0) {
            std::istringstream in(lines[i].substr(9));
            for (std::string b; in >> b;)
                rev.branches.push_back(b.substr(0, b.size() - 1));
            // Without this step the line of branches would become the first line of the log.
            ++i;
        }
        std::vector<std::string> log;
        for (; i < lines.size() && lines[i] != separator && lines[i] != end; ++i)
            log.push_back(lines[i]);
        // Line ends go between lines and not after the last one, because getLog returns the log
        // without its final line end.
        for (std::size_t k = 0; k < log.size(); ++k)
            rev.log += (k ? "\n" : "") + log[k];
        r.revisions.push_back(rev);
    }
    return r;
}

// Drops a CR just when an LF follows it; a lone CR is data and stays.
std::string crLfToLf(std::string s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n'))
            out += s[i];
    return out;
}

// Compares what we read with what rlog printed.
void expectSameAsRlog(const DeltaArchive& a, const Rlog& r)
{
    // An archive without revisions has no head delta, which must match rlog's empty head.
    const Delta* head = a.getTree()->getHeadDelta();
    EXPECT_EQ(head ? head->toString().str() : "", r.head);
    EXPECT_EQ(a.getDefaultBranch().str(), r.branch);
    EXPECT_EQ(a.getStrictLocks() == 1, r.strict);
    EXPECT_EQ(kExpandModes[a.getExpand()], r.expand);
    EXPECT_EQ(a.getDescription().str(), r.description);
    std::vector<std::string> access;
    if (a.getAccessList())
        for (const String& user : *a.getAccessList())
            access.push_back(user.str());
    EXPECT_EQ(access, r.access);
    std::vector<std::pair<std::string, std::string>> symbols, locks;
    for (const auto& s : a.getSymbols())
        symbols.emplace_back(s.name.str(), s.revision.str());
    EXPECT_EQ(symbols, r.symbols);
    // rlog lists the locks last to first.
    for (const auto& lock : a.getLocks())
        locks.emplace(locks.begin(), lock.user.str(), lock.delta->toString().str());
    EXPECT_EQ(locks, r.locks);
    EXPECT_EQ(a.getTree()->getChildDeltaCount(), r.total);
    // Shows that the parser found every block rlog counted, before the loop relies on them. A
    // failed ASSERT leaves this helper alone; the calling test goes on.
    ASSERT_EQ(static_cast<int>(r.revisions.size()), r.total);
    for (const RlogRevision& rev : r.revisions) {
        SCOPED_TRACE(rev.number);
        Delta* d = const_cast<DeltaArchive&>(a).findDelta(String(rev.number));
        EXPECT_EQ(d->toString().str(), rev.number);
        EXPECT_EQ(d->getDateString().str(), rev.date);
        EXPECT_EQ(d->getAuthor().str(), rev.author);
        EXPECT_EQ(d->getState().str(), rev.state);
        EXPECT_EQ(d->getLockedBy().str(), rev.lockedBy);
        EXPECT_EQ(d->getLog().str(), rev.log);
        std::vector<std::string> branches;
        for (int b = 0; b < d->getBranchCount(); ++b)
            branches.push_back(d->getBranch(b)->getTailDelta()->getNumber().leftOdd().str());
        EXPECT_EQ(branches, rev.branches);
    }
}

// Reads the archive GNU made, compares it with rlog, writes it back and checks that rlog and
// co -p of every revision, raw and expanded, see the written archive byte for byte as they
// saw the original.
void checkArchive(const RcsWork& work, const std::string& name)
{
    const std::string original = work.archive(name);
    const std::string rlog = work.run({"rlog", "RCS/" + name + ",v"});
    const Rlog parsed = parseRlog(rlog);
    auto r = testing::readArchive(original);
    expectSameAsRlog(*r.archive, parsed);

    const std::string written = testing::writeArchive(*r.file);
    // Our writer ends lines outside strings with CR LF and GNU RCS with LF, so both sides are
    // brought to LF first. Texts may hold CR LF too, which is why the original is converted as
    // well.
    EXPECT_EQ(crLfToLf(written), crLfToLf(original));

    // A second work folder lets both archives have the same relative path, so the outputs of rlog
    // can be compared without editing out file names.
    RcsWork asWritten;
    asWritten.write("RCS/" + name + ",v", written);
    EXPECT_EQ(asWritten.run({"rlog", "RCS/" + name + ",v"}), rlog);
    for (const RlogRevision& rev : parsed.revisions) {
        SCOPED_TRACE(rev.number);
        for (const bool raw : {true, false}) {
            std::vector<std::string> co{"co", "-q", "-p", "-r" + rev.number, "RCS/" + name + ",v"};
            // Position 3 puts -ko after "co -q -p" and before the revision. It turns keyword
            // substitution off; the other round expands by the mode stored in the archive.
            if (raw)
                co.insert(co.begin() + 3, "-ko");
            EXPECT_EQ(asWritten.run(co), work.run(co));
        }
    }
}

TEST(RcsArchiveFilePeer, ArchiveWithBranchesSymbolsLocksAndAccessList)
{
    RcsWork w;
    testing::makeBranchyArchive(w);
    const std::string rlog = w.run({"rlog", "RCS/f.c,v"});
    // Guards the setup: the checks below make sense just for the full tree of seven revisions.
    ASSERT_NE(rlog.find("total revisions: 7"), std::string::npos) << rlog;
    checkArchive(w, "f.c");
    auto r = testing::readArchive(w.archive("f.c"));
    EXPECT_EQ(r.archive->getLocksOf("alice").size(), 2u);
    EXPECT_EQ(r.archive->tipRev(), "1.2.1.2");
    // RCS stores years before 2000 with two digits, so this also checks that the century is put
    // back.
    EXPECT_EQ(r.archive->findDelta("1.1")->getDateString(), "1999/12/31 23:59:59");
}

TEST(RcsArchiveFilePeer, RemovedRevisionLeavesTheOthersReadable)
{
    RcsWork w;
    testing::makeBranchyArchive(w);
    auto r = testing::readArchive(w.archive("f.c"));
    r.archive->removeDelta(r.archive->findDelta("1.2.1.1.1.1"));
    RcsWork asWritten;
    asWritten.write("RCS/f.c,v", testing::writeArchive(*r.file));
    EXPECT_NE(asWritten.run({"rlog", "-h", "RCS/f.c,v"}).find("total revisions: 6"), std::string::npos);
    for (const char* rev : {"1.1", "1.2", "1.3", "1.2.1.1", "1.2.1.2", "1.2.2.1"}) {
        SCOPED_TRACE(rev);
        // The untouched archive in w gives the expected texts. With -ko just the stored text
        // counts, not its expansion.
        const std::vector<std::string> co{"co", "-q", "-p", "-ko", std::string("-r") + rev, "RCS/f.c,v"};
        EXPECT_EQ(asWritten.run(co), w.run(co));
    }
}

TEST(RcsArchiveFilePeer, EveryExpandModeAndNonStrictLocking)
{
    for (const char* mode : {"kv", "kvl", "k", "v", "o", "b"}) {
        SCOPED_TRACE(mode);
        RcsWork w;
        w.write("m.txt", "$Id$\ntext\n");
        w.run({"ci", "-q", "-i", "-t-modes", "-minitial", "m.txt"});
        // -U turns strict locking off, so rlog prints "locks:" without "strict" and the parser
        // must give false.
        w.run({"rcs", "-q", std::string("-k") + mode, "-U", "m.txt"});
        checkArchive(w, "m.txt");
        auto r = testing::readArchive(w.archive("m.txt"));
        // Ties the number held in memory to the mode's name: the table must list the modes in the
        // order of those numbers.
        EXPECT_STREQ(kExpandModes[r.archive->getExpand()], mode);
        EXPECT_EQ(r.archive->getStrictLocks(), 0);
    }
}

TEST(RcsArchiveFilePeer, BinaryFileKeepsEveryByte)
{
    RcsWork w;
    std::string one = "a";
    // The NUL is added alone, since a string literal given as a C string would end at it.
    one += '\0';
    one += "b\r\nc\xff\n@@ \x01\n";
    std::string two = one + "z";
    // Index 3 is the CR (a, NUL, b, CR), so the second revision differs inside a line as well as
    // at its end, which has no LF.
    two[3] = 'B';
    w.write("bin.dat", one);
    w.run({"ci", "-q", "-i", "-t-binary", "-mone", "bin.dat"});
    w.run({"rcs", "-q", "-kb", "bin.dat"});
    // The check-in of a second revision needs the lock that -l takes.
    w.run({"co", "-q", "-l", "bin.dat"});
    w.write("bin.dat", two);
    w.run({"ci", "-q", "-mtwo", "bin.dat"});
    checkArchive(w, "bin.dat");
    // Checks the archive GNU RCS made; together with the comparison in checkArchive, this covers
    // the one we wrote too.
    EXPECT_EQ(w.run({"co", "-q", "-p", "-r1.1", "bin.dat"}), one);
    EXPECT_EQ(w.run({"co", "-q", "-p", "-r1.2", "bin.dat"}), two);
}

TEST(RcsArchiveFilePeer, ArchiveWithoutRevisions)
{
    RcsWork w;
    // -i makes an archive with a description alone: the head is empty, the total is 0 and the
    // loops over revisions do nothing.
    w.run({"rcs", "-q", "-i", "-t-nothing yet", "e.c"});
    checkArchive(w, "e.c");
}

// Neither revision ends in LF, so the closing "@" of a stored text can come straight after its
// last character, and the writer must not add a line end there.
TEST(RcsArchiveFilePeer, LfOnlyFileWithoutFinalLineEnd)
{
    RcsWork w;
    w.write("n.txt", "first\nno end");
    w.run({"ci", "-q", "-i", "-t-", "-mone", "n.txt"});
    w.run({"co", "-q", "-l", "n.txt"});
    w.write("n.txt", "first\nsecond\nstill no end");
    w.run({"ci", "-q", "-mtwo", "n.txt"});
    checkArchive(w, "n.txt");
}

} // namespace
} // namespace olv::rcs
