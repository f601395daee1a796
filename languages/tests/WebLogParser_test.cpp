/*
 * Checks how a web server log becomes records and how those records become a tree of statistics.
 * Log text is built with fullLine() or written out with its own "#Fields:" line, parsed into an
 * ObjectLog, and its hits are compared column by column. Lines that give no record stay in the log
 * as children, so tests count hits and children separately. The second fixture feeds the parsed
 * log to buildWebLogStatistics() and flattens a node to one string, so a grouping can be compared
 * as a whole.
 */
#include "languages/tests/LanguageParse.h"

#include "languages/mail/WebLogStatistics.h"

#include "workspace/FileType.h"

#include <gtest/gtest.h>

#include <random>

namespace olv::languages {
namespace {

using namespace olv::languages::testing;

// A line of all 22 columns, as a server logging every field writes it.
std::string fullLine(const std::string& client, const std::string& uri, const std::string& query = "-",
                     const std::string& status = "200", const std::string& method = "GET",
                     const std::string& referer = "-", const std::string& port = "80")
{
    // Columns are parted by single blanks, so an argument holding a blank would shift the columns
    // after it. The closing newline lets calls be joined into a log of several lines. No
    // "#Fields:" line is needed, because this is the order the parser assumes without one.
    return "2024-02-29 12:34:56 W3SVC1 WEB01 10.0.0.1 " + method + " " + uri + " " + query + " " + port +
           " - " + client + " HTTP/1.1 Mozilla/5.0+(X11) - " + referer + " example.org " + status +
           " 0 0 5120 310 15\n";
}

class WebLogParser : public ::testing::Test {
protected:
    // Runs once per suite before its first test, and again for the fixture derived from this one,
    // so registerLanguages() has to bear repeated calls in one process.
    static void SetUpTestSuite() { registerLanguages(); }

    // The cast result is dereferenced at once, so i must be below the number of hits. The
    // reference points into the log, whose Ref has to stay in scope while it is used.
    static LogObject& hit(const ObjectLog& log, int i) { return *asKindOf<LogObject>(log.getHits().get(i)); }
};

TEST_F(WebLogParser, ReadsEveryColumnOfAFullLine)
{
    const Ref<ObjectLog> log = parseLog("#Software: IIS\n" + fullLine("192.168.1.2", "/index.htm", "a=1"));
    ASSERT_TRUE(log);
    ASSERT_EQ(log->getHits().size(), 1);
    const LogObject& r = hit(*log, 0);
    ASSERT_TRUE(r.getDate());
    // Milliseconds since 1970 in UTC: 1709164800 s for midnight of the leap day plus 45296 s for
    // 12:34:56, times 1000. The result must not depend on the time zone of the machine.
    EXPECT_EQ(r.getDate()->getTime(), 1709210096000LL);
    EXPECT_EQ(r.getServerSiteName(), "W3SVC1");
    EXPECT_EQ(r.getServerComputerName(), "WEB01");
    EXPECT_EQ(r.getServerIP()->toString(), "10.0.0.1");
    EXPECT_EQ(r.getMethod(), "GET");
    EXPECT_EQ(r.getUri(), "/index.htm");
    EXPECT_EQ(r.getQuery(), "a=1");
    EXPECT_EQ(r.getPort(), 80);
    // The line has "-" in this column, which reads as an empty string and not as the dash itself.
    EXPECT_EQ(r.getUserName(), "");
    EXPECT_EQ(r.getClientIP()->toString(), "192.168.1.2");
    EXPECT_EQ(r.getHttpVersion(), "HTTP/1.1");
    EXPECT_EQ(r.getUserAgent(), "Mozilla/5.0+(X11)");
    EXPECT_EQ(r.getHost(), "example.org");
    EXPECT_EQ(r.getStatus(), 200);
    EXPECT_EQ(r.getSentBytes(), 5120);
    EXPECT_EQ(r.getReceivedBytes(), 310);
    EXPECT_EQ(r.getTimeTaken(), 15);
    EXPECT_EQ(r.toString(), "2024-02-29 12:34:56 /index.htm 192.168.1.2");
    // The directive line is the log's child, as a comment.
    ASSERT_EQ(log->getChildCount(), 1);
    EXPECT_TRUE(asKindOf<codemodel::ObjectComment>(log->getChild(0)));
    EXPECT_EQ(log->toString(), "access.log");
}

TEST_F(WebLogParser, DirectivesAloneGiveNoRecords)
{
    // Each directive is kept as a child of the log, so three lines give three children and no hit.
    const Ref<ObjectLog> log = parseLog("#Software: x\n#Version: 1.0\n#Date: 2024-01-01 00:00:00\n");
    EXPECT_EQ(log->getChildCount(), 3);
    EXPECT_EQ(log->getHits().size(), 0);
}

TEST_F(WebLogParser, AddressesAreSharedAndUnsigned)
{
    const Ref<ObjectLog> log =
        parseLog(fullLine("255.255.255.255", "/a.gif") + fullLine("255.255.255.255", "/b.gif") +
                 fullLine("::1", "/c.gif") + fullLine("10.0.0.300", "/d.gif"));
    ASSERT_EQ(log->getHits().size(), 4);
    // Compares pointers, not text: two records with the same address share one address object.
    EXPECT_EQ(hit(*log, 0).getClientIP(), hit(*log, 1).getClientIP());
    // With all four bytes at 255 the address would be -1 as a signed 32-bit number, so this shows
    // that the bytes print without a sign.
    EXPECT_EQ(hit(*log, 0).getClientIP()->toString(), "255.255.255.255");
    // Addresses that are not IPv4 leave the field empty and keep the record.
    EXPECT_EQ(hit(*log, 2).getClientIP(), nullptr);
    // 300 does not fit an octet, which ends at 255, so the field is null just as for "::1" above.
    EXPECT_EQ(hit(*log, 3).getClientIP(), nullptr);
    EXPECT_EQ(hit(*log, 2).getUri(), "/c.gif");
}

TEST_F(WebLogParser, LinesThatDoNotFitStandAlone)
{
    const Ref<ObjectLog> log =
        parseLog(fullLine("1.2.3.4", "/a", "-", "200", "GET", "-", "-") + "a short line\n" +
                 fullLine("1.2.3.4", "/b", "-", "x2") + fullLine("1.2.3.4", "/c"));
    // "-" in a number is 0; the short line and the one with a word for its status are unparsed.
    ASSERT_EQ(log->getHits().size(), 2);
    // The first line passes "-" as its port and is still a record; the third passes "x2" as its
    // status and is not. That leaves "/a" and "/c" as hits 0 and 1.
    EXPECT_EQ(hit(*log, 0).getPort(), 0);
    EXPECT_EQ(hit(*log, 1).getUri(), "/c");
    ASSERT_EQ(log->getChildCount(), 2);
    // A line that gives no record keeps its tokens as a child, in file order, so its text can
    // still be shown.
    EXPECT_TRUE(asKindOf<codemodel::ObjectTokenArray>(log->getChild(0)));
    EXPECT_EQ(log->getChild(0)->toString(), "a short line");
}

TEST_F(WebLogParser, FieldsDirectiveChoosesTheColumns)
{
    // The second "#Fields:" line replaces the first for the lines below it. An unknown name such
    // as x-unknown still takes its place in the row: "junk" is skipped and 404 lands in the
    // status.
    const Ref<ObjectLog> log =
        parseLog("#Fields: date time c-ip cs-method cs-uri-stem x-unknown sc-status cs(Referer)\n"
                 "2024-13-01 10:00:00 1.1.1.1 GET /x.html junk 404 http://a.org/p\n"
                 "#Fields: time c-ip cs-uri-stem cs(User-Agent)\n"
                 "25:00:00 2.2.2.2 /y \"Agent 1.0\"\n");
    ASSERT_EQ(log->getHits().size(), 2);
    const LogObject& first = hit(*log, 0);
    // A date that does not exist leaves this field null without costing the record its other
    // columns.
    EXPECT_EQ(first.getDate(), nullptr); // month 13
    EXPECT_EQ(first.getUri(), "/x.html");
    EXPECT_EQ(first.getStatus(), 404);
    EXPECT_EQ(first.getReferer(), "http://a.org/p");
    // A column the directive does not name keeps its empty value: "" for text here, 0 for the
    // status of the second record.
    EXPECT_EQ(first.getServerSiteName(), "");
    const LogObject& second = hit(*log, 1);
    EXPECT_EQ(second.getDate(), nullptr); // no date column
    EXPECT_EQ(second.getClientIP()->toString(), "2.2.2.2");
    // Quotes hold a value with blanks together and stay part of it. Split at the blank, the line
    // would have five columns against four names and give no record.
    EXPECT_EQ(second.getUserAgent(), "\"Agent 1.0\"");
    EXPECT_EQ(second.getStatus(), 0);
    // Column names are matched without regard to case.
    EXPECT_EQ(ParserLog::columnOf("CS(user-agent)"), ParserLog::kUserAgentColumn);
}

TEST_F(WebLogParser, HostileLogsEndInTime)
{
    // Ten thousand named columns meet a line of a million values. The counts differ, so the line
    // is no record, and the log has two children: the directive and that line. No time limit is
    // asserted; work that grows with columns times values would show as a very slow run.
    std::string wide = "#Fields:";
    for (int i = 0; i < 10000; ++i)
        wide += " x-col" + std::to_string(i);
    wide += "\n";
    for (int i = 0; i < 1000000; ++i)
        wide += "1 ";
    wide += "\n";
    const Ref<ObjectLog> log = parseLog(wide);
    EXPECT_EQ(log->getHits().size(), 0);
    EXPECT_EQ(log->getChildCount(), 2);
    // The fixed seed gives the same bytes on each run, so a failing round can be repeated.
    std::mt19937 random(132);
    for (int round = 0; round < 50; ++round) {
        std::string bytes(4096, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random());
        const Ref<ObjectLog> noise = parseLog(bytes);
        EXPECT_NO_THROW(buildWebLogStatistics(*noise));
    }
    const std::string small = "#Fields: date time c-ip cs-uri-stem cs(Referer)\n"
                              "2024-01-01 00:00:00 1.2.3.4 /a.htm \"http://x.org/\"\n";
    // Cuts the text at each length from 0 to the whole, so the parser also meets half a directive,
    // half a date and a quote that is not closed. The length is printed on failure.
    for (std::size_t n = 0; n <= small.size(); ++n) {
        const Ref<ObjectLog> cut = parseLog(small.substr(0, n));
        ASSERT_TRUE(cut) << n;
        EXPECT_NO_THROW(buildWebLogStatistics(*cut)) << n;
    }
}

class WebLogStatistics : public WebLogParser {
protected:
    // A node as its name and its entries in brackets; a record as "#" and its place in the log.
    static std::string outline(const ObjectLog& log, Object* node)
    {
        // Records are found by pointer, so a match proves that the tree holds the log's own
        // records and not copies. An entry that is neither a record of this log nor a vector ends
        // up as "?".
        if (auto* record = asKindOf<LogObject>(node)) {
            for (int i = 0; i < log.getHits().size(); ++i)
                if (log.getHits().get(i) == record)
                    return "#" + std::to_string(i);
        }
        auto* vector = asKindOf<ObjectVector>(node);
        if (!vector)
            return "?";
        std::string out = "'" + vector->getName().str() + "'[";
        for (int i = 0; i < vector->size(); ++i)
            out += (i ? " " : "") + outline(log, vector->get(i));
        return out + "]";
    }
    static std::string top(const ObjectLog& log, int index)
    {
        // The tree is built anew for each call. The string is made before the nodes are released.
        // Index 0 to 5 stand for Hits, Visits, Pages, Images, Other and Referers.
        const Ref<VectorObject> nodes = buildWebLogStatistics(log);
        return outline(log, nodes->get(index));
    }
};

TEST_F(WebLogStatistics, SixNodesOfAnEmptyLog)
{
    const Ref<VectorObject> nodes = buildWebLogStatistics(*parseLog(""));
    std::string names;
    // "." marks an empty node and "!" one with entries, so one string checks names, order and
    // emptiness.
    for (int i = 0; i < nodes->size(); ++i)
        names +=
            nodes->get(i)->toString().str() + (asKindOf<ObjectVector>(nodes->get(i))->isEmpty() ? "." : "!");
    EXPECT_EQ(names, "Hits.Visits.Pages.Images.Other.Referers.");
}

TEST_F(WebLogStatistics, ResourcesMergeByQueryAndClient)
{
    // Records are numbered 0 to 11 in the order written here; the outlines below refer to them as
    // #0 to #11.
    const Ref<ObjectLog> log = parseLog(
        fullLine("1.1.1.1", "/a.htm") + fullLine("1.1.1.1", "/a.htm") + fullLine("1.1.1.1", "/a.htm") +
        fullLine("2.2.2.2", "/INDEX.HTM") + fullLine("3.3.3.3", "/INDEX.HTM") +
        fullLine("2.2.2.2", "/INDEX.HTM") + fullLine("3.3.3.3", "/INDEX.HTM") +
        fullLine("1.1.1.1", "/p.jpg", "s=1") + fullLine("2.2.2.2", "/p.jpg", "s=1") +
        fullLine("1.1.1.1", "/p.jpg", "s=1") + fullLine("1.1.1.1", "/p.jpg") + fullLine("4.4.4.4", "/q.png"));
    // Both ".htm" and ".HTM" count as pages. Clients with several hits on a page get a node of
    // their own, in the order they first appear.
    EXPECT_EQ(top(*log, 2), "'Pages'['/a.htm'['1.1.1.1'[#0 #1 #2]] "
                            "'/INDEX.HTM'['2.2.2.2'[#3 #5] '3.3.3.3'[#4 #6]]]");
    // A request without query never joins the query's node.
    EXPECT_EQ(top(*log, 3), "'Images'['/p.jpg'['s=1'['1.1.1.1'[#7 #9] #8] #10]]");
    // Of the two picture requests, ".jpg" goes to Images and ".png" to Other.
    EXPECT_EQ(top(*log, 4), "'Other'['/q.png'[#11]]");
    // Visits gives each client a node, even for a single hit such as #11, and gathers its hits
    // across resources.
    EXPECT_EQ(top(*log, 1), "'Visits'['1.1.1.1'[#0 #1 #2 #7 #9 #10] '2.2.2.2'[#3 #5 #8] "
                            "'3.3.3.3'[#4 #6] '4.4.4.4'[#11]]");
}

TEST_F(WebLogStatistics, ReferersByHost)
{
    const Ref<ObjectLog> log =
        parseLog(fullLine("1.1.1.1", "/a", "-", "200", "GET", "http://x.org/one") +
                 fullLine("1.1.1.1", "/a", "-", "200", "GET", "-") +
                 fullLine("2.2.2.2", "/a", "-", "200", "GET", "http://x.org/two") +
                 fullLine("2.2.2.2", "/a", "-", "200", "GET", "-") +
                 fullLine("1.1.1.1", "/a", "-", "200", "GET", "http://x.org/one") +
                 fullLine("3.3.3.3", "/a", "-", "200", "GET", "not:a/url") +
                 fullLine("4.4.4.4", "/a", "-", "200", "GET", "https://y.org:8443/?q=1"));
    // Hosts are grouped without their port, in order of first appearance. A "-" referer goes to
    // the node with an empty name, and text that is no URL names its own node. Hits #0 and #4
    // share both URL and client and so get a client node; #2 stands directly under its URL.
    EXPECT_EQ(top(*log, 5), "'Referers'['x.org'['http://x.org/one'['1.1.1.1'[#0 #4]] 'http://x.org/two'[#2]] "
                            "''[#1 #3] 'not:a/url'[#5] 'y.org'['https://y.org:8443/?q=1'[#6]]]");
}

// Lines that give no record are told by reason, a note each, and shown under "Unparsed Lines":
// a log of another layout (the "combined" format most servers write) before any "#Fields:", then
// lines of another number of columns than it names and lines with a word where a number goes.
TEST_F(WebLogStatistics, UnparsedLinesAreNotedByReasonAndShown)
{
    const std::string combined = "203.0.113.7 - frank [10/Oct/2023:13:55:36 +0000] \"GET /a.html HTTP/1.1\" "
                                 "200 2326 \"http://example.org/\" \"Mozilla/5.0 (X11)\"\n";
    const std::string why = "access.log: ";
    struct Case {
        std::string text;
        std::vector<std::string> notes;
        int hits;
        int unparsed;
    } cases[] = {
        {combined + combined + combined,
         {why + "3 lines not read: not a W3C extended log: no #Fields line"},
         0,
         3},
        {fullLine("1.1.1.1", "/a") + fullLine("1.1.1.1", "/b"), {}, 2, 0},
        {"#Fields: c-ip sc-status\n1.2.3.4 200\n1.2.3.4\n1.2.3.4 OK\n1.2.3.4 200 x\n",
         {why + "2 lines not read: not as many columns as the #Fields line names",
          why + "1 line not read: no number where the column takes one"},
         1,
         3},
        {combined + "#Fields: c-ip sc-status\n1.2.3.4 200\n",
         {why + "1 line not read: not a W3C extended log: no #Fields line"},
         1,
         1},
        {"", {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The parser is set up by hand because the notes are read from it after the parse.
        auto parser = make<ParserLog>();
        parser->setName("access.log");
        parser->setTokenInput(tokenize<parsing::TokenizerLog>(c.text).get());
        const Ref<ObjectLog> log = ref_cast<ObjectLog>(parser->parse());
        ASSERT_TRUE(log);
        EXPECT_EQ(std::vector<std::string>(parser->getNotes().begin(), parser->getNotes().end()), c.notes);
        EXPECT_EQ(log->getHits().size(), c.hits);
        const Ref<VectorObject> nodes = buildWebLogStatistics(*log);
        // The seventh node exists only when some line was not read; a log read in full keeps six.
        ASSERT_EQ(nodes->size(), c.unparsed ? 7 : 6);
        if (c.unparsed) {
            auto* lines = asKindOf<ObjectVector>(nodes->get(6));
            ASSERT_TRUE(lines);
            EXPECT_EQ(lines->getName(), "Unparsed Lines");
            EXPECT_EQ(lines->size(), c.unparsed);
            EXPECT_TRUE(asKindOf<codemodel::ObjectTokenArray>(lines->get(0)));
        }
    }
    // Notes are the last parse's alone.
    auto parser = make<ParserLog>();
    parser->setName("access.log");
    parser->setTokenInput(tokenize<parsing::TokenizerLog>(combined).get());
    // Parsing the same input twice would leave two notes if they piled up.
    parser->parse();
    parser->parse();
    EXPECT_EQ(parser->getNotes().size(), 1u);
}

TEST_F(WebLogStatistics, RecordIcons)
{
    const Ref<ObjectLog> log =
        parseLog(fullLine("1.1.1.1", "/a.htm", "-", "304", "HEAD") + fullLine("1.1.1.1", "/b.GIF") +
                 fullLine("1.1.1.1", "/c", "-", "206") + fullLine("1.1.1.1", "/d.htm", "-", "404"));
    // Two numbers are packed into one int: 32 in the upper half and 49 in the lower, 2097201
    // together.
    EXPECT_EQ(webLogRecordIcon(hit(*log, 0)), (32 << 16) | 49);
    const int gif = workspace::FileType::getIconIndex(workspace::FileType::forExtension("gif"));
    // The index is looked up, since it may differ between machines; a negative one means no icon
    // was found, and 3 is used. "/b.GIF" must give the same result as "gif".
    EXPECT_EQ(webLogRecordIcon(hit(*log, 1)), gif < 0 ? 3 : gif);
    EXPECT_EQ(webLogRecordIcon(hit(*log, 2)), 66 << 16);
    // The shift drops the lower half, so this checks the upper number alone.
    EXPECT_EQ(webLogRecordIcon(hit(*log, 3)) >> 16, 39);
}

} // namespace
} // namespace olv::languages
