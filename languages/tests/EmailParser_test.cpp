/*
 * Checks the mail front end from text to tree: parseMail tokenizes and parses a message into a
 * block whose ObjectTokenProp children are the headers. The table cases turn that block back into
 * text with headerLines and compare it whole, so a header that is lost, added or cut wrongly shows
 * as a different string. Two further tests look at the header ids and at very long, random and
 * truncated input.
 */
#include "languages/tests/LanguageParse.h"

#include <gtest/gtest.h>

#include <random>

namespace olv::languages {
namespace {

using namespace olv::languages::testing;

class EmailParser : public ::testing::Test {
protected:
    // registerLanguages works behind a function-local static, so calling it for each suite on this
    // fixture, and again from tokenize, registers the classes once.
    static void SetUpTestSuite() { registerLanguages(); }
};

struct MailCase {
    const char* name;
    const char* text;
    // As headerLines writes them: a run of blanks is one blank, ends are trimmed, and an empty
    // value leaves the bare "Subject:".
    const char* headers; // "name: value" lines
};

const MailCase kMailCases[] = {
    {"EmptyLineEndsTheHeader", "from: a@b\nsubject: hi\n\nto: not a header\nbody\n",
     "from: a@b\nsubject: hi\n"},
    {"FoldedReceivedIsOneHeader", "received: from a\n  by b\n\twith c; Mon, 1 Jan 2024\nto: x\n",
     "received: from a by b with c; Mon, 1 Jan 2024\nto: x\n"},
    // Unknown names are headers of their own, first or not, as they are spelled.
    {"UnknownHeaderIsAHeader", "X-Spam-Score: 1\nfrom: a\nX-Foo: 2\n",
     "X-Spam-Score: 1\nfrom: a\nX-Foo: 2\n"},
    {"TrailingBlanksJoinNothing", "subject: hi   \nfrom: a\n", "subject: hi\nfrom: a\n"},
    {"MboxSeparatorIsSkipped", "From someone@example.org Mon Jan  1 00:00:00 2024\nFrom: a@b\n",
     "From: a@b\n"},
    {"CrLfLines", "Subject: one\r\n two\r\nTo: b\r\n\r\nbody", "Subject: one two\nTo: b\n"},
    {"VersionKeepsItsDots", "MIME-Version: 1.0\n", "MIME-Version: 1.0\n"},
    {"EmptyValue", "Subject:\nTo: b\n", "Subject:\nTo: b\n"},
    {"NameOfSeveralTokens", "X-MS-Exchange.Org/Id: 7\n", "X-MS-Exchange.Org/Id: 7\n"},
    // A line that is no header ends the header block, as a first line and later.
    {"LineWithoutColonEnds", "from: a\nthis is the body\nto: b\n", "from: a\n"},
    {"BodyFirst", "Hello there\nfrom: a\n", ""},
    {"BlankFirst", " from: a\n", ""},
    {"Empty", "", ""},
};

class MailHeaders : public EmailParser, public ::testing::WithParamInterface<MailCase> {};

TEST_P(MailHeaders, ReadAsTheMessageFormatSays)
{
    const Ref<codemodel::ObjectFileBlock> message = parseMail(GetParam().text);
    ASSERT_TRUE(message);
    EXPECT_EQ(headerLines(*message), GetParam().headers);
}

INSTANTIATE_TEST_SUITE_P(EmailParser, MailHeaders, ::testing::ValuesIn(kMailCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EmailParser, KnownNamesKeepTheirIds)
{
    const Ref<codemodel::ObjectFileBlock> message =
        parseMail("Content-Type: text/plain\nsent: today\nreceived: x\nX-Other: y\n");
    // getChild(3) below relies on this count, so a wrong one has to stop the test here.
    ASSERT_EQ(message->getChildCount(), 4);
    std::vector<int> ids;
    for (int i = 0; i < 4; ++i)
        ids.push_back(ParserEmail::getHeaderId(*asKindOf<codemodel::ObjectTokenProp>(message->getChild(i))));
    EXPECT_EQ(ids, (std::vector<int>{15, 19, 2, 0}));
    EXPECT_EQ(message->toString(), "message.mail");
    EXPECT_EQ(message->getChild(0)->toString(), "Content-Type = text/plain");
}

TEST_F(EmailParser, HostileMessagesEndInTime)
{
    // A 10 MB header line and a million folded lines are one header each.
    const std::string longLine = "subject: " + std::string(10 << 20, 'x') + "\nto: b\n";
    EXPECT_EQ(parseMail(longLine)->getChildCount(), 2);
    std::string folded = "received: a\n";
    // The leading blank makes each line a continuation of the received header, so the count stays
    // 1.
    for (int i = 0; i < 1000000; ++i)
        folded += " b\n";
    EXPECT_EQ(parseMail(folded)->getChildCount(), 1);
    std::string colons(1 << 20, ':');
    EXPECT_EQ(parseMail(colons)->getChildCount(), 0);
    // The fixed seed gives the same bytes on each run, so a round that throws can be repeated.
    std::mt19937 random(132);
    for (int round = 0; round < 50; ++round) {
        std::string bytes(4096, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random());
        EXPECT_NO_THROW(parseMail(bytes));
    }
    const std::string small = "From x\nReceived: a\n b\nSubject: =?utf-8?q?hi?=\nTo: <a@b>\n\nbody\n";
    // n reaches the size itself: the first message is empty, the last is whole, and others stop
    // inside a fold, the encoded word or the address.
    for (std::size_t n = 0; n <= small.size(); ++n)
        EXPECT_NO_THROW(parseMail(small.substr(0, n))) << n;
}

} // namespace
} // namespace olv::languages
