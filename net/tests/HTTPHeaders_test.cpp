/*
 * Feeds literal header blocks through an in-memory stream into HTTPHeaders and checks what the
 * object then reports. Most tests go through readBlock, which builds a new object for each block,
 * so no state passes from one block to the next. The cases cover splitting and folding of lines,
 * the headers that frame a body, and the limits on bytes and lines. The last test turns to the
 * server side, where the same object is used through its request and response interfaces.
 */
#include "net/HTTPExceptions.h"
#include "net/HTTPHeaders.h"

#include "platform/runtime/ObjectProps.h"

#include <gtest/gtest.h>

namespace olv::net {
namespace {

// Copies the text byte for byte, so the stream does not depend on the caller's string.
Ref<InputStream> streamOf(const std::string& text)
{
    return make<MemoryInputStream>(std::vector<std::uint8_t>(text.begin(), text.end()));
}

// A limit of 0 sets no byte limit. The result of read() is dropped here, so a test that cares
// about a block cut short has to call read() itself.
Ref<HTTPHeaders> readBlock(const std::string& text, int limit = 0)
{
    auto headers = make<HTTPHeaders>();
    // The temporary stream lives until the end of this statement, long enough for read() to use
    // the raw pointer.
    headers->read(streamOf(text).get(), limit);
    return headers;
}

TEST(HttpHeaders, ReadsPairsAndFramingHeaders)
{
    auto h = readBlock("Content-Type: text/html\r\nContent-Length: 12\r\n\r\nbody");
    EXPECT_EQ(h->getCount(), 2);
    EXPECT_EQ(h->getContentType(), "text/html");
    EXPECT_EQ(h->getContentLength(), 12);
    EXPECT_EQ(h->getHeader("CONTENT-TYPE"), "text/html");
    EXPECT_EQ(h->getHeaderName(1), "Content-Length");
    // An index outside the list gives an empty string rather than an exception, above the range
    // and below it.
    EXPECT_EQ(h->getHeaderValue(5), "");
    EXPECT_EQ(h->getHeaderName(-1), "");
    EXPECT_EQ(h->getHeader("absent"), "");
}

TEST(HttpHeaders, FoldsContinuationsAndDropsStrayLines)
{
    // The line break and the leading tab are replaced by a single space.
    EXPECT_EQ(readBlock("X-A: one\r\n\ttwo\r\n\r\n")->getHeader("x-a"), "one two");
    auto stray = readBlock("  before\r\nA: 1\r\n\r\n");
    EXPECT_EQ(stray->getCount(), 1);
    // The blank inside the name is dropped and the parts are joined.
    EXPECT_EQ(readBlock("Con tent: x\r\n\r\n")->getHeaderName(0), "Content");
    // A line of blanks does not end the block: it counts as an empty continuation, which leaves "1
    // " for A, and B is still read.
    auto blank = readBlock("A: 1\r\n   \r\nB: 2\r\n\r\n");
    EXPECT_EQ(blank->getHeader("A"), "1 ");
    EXPECT_EQ(blank->getHeader("B"), "2");
}

// A line that is no header would otherwise pass for the value of the one before it.
TEST(HttpHeaders, RefusesLinesThatAreNoHeader)
{
    // The last block has a colon but no name before it, which is refused like a line with no
    // colon.
    for (const char* block : {"A: 1\r\nno colon here\r\n\r\n", "no colon\r\nA: 1\r\n\r\n",
                              "Content-Length: 2\r\n16\r\n\r\n", "A: 1\r\n: 16\r\n\r\n"}) {
        SCOPED_TRACE(block);
        EXPECT_THROW(readBlock(block), HTTPClientBadServer);
    }
    // A folded framing header is read whole, never as its first line.
    EXPECT_THROW(readBlock("Content-Length: 2\r\n 16\r\n\r\n"), NumberFormatException);
    EXPECT_TRUE(readBlock("Transfer-Encoding: gzip,\r\n chunked\r\n\r\n")->isChunked());
}

// Equal repeats are accepted, whether on separate lines or in a comma list. In the last refused
// block the 0 hides at the end of a list, after an unrelated header, and must still be compared
// with the first 5.
TEST(HttpHeaders, ContentLengthValuesMustAgree)
{
    EXPECT_EQ(readBlock("Content-Length: 5\r\nContent-Length: 5\r\n\r\n")->getContentLength(), 5);
    EXPECT_EQ(readBlock("Content-Length: 5, 5\r\n\r\n")->getContentLength(), 5);
    for (const char* block :
         {"Content-Length: 2\r\nContent-Length: 16\r\n\r\n", "Content-Length: 5, 6\r\n\r\n",
          "Content-Length: 5\r\nX: y\r\nContent-Length: 5, 0\r\n\r\n"}) {
        SCOPED_TRACE(block);
        EXPECT_THROW(readBlock(block), HTTPClientBadServer);
    }
}

TEST(HttpHeaders, InterpretsTransferCodingAndConnectionLists)
{
    EXPECT_TRUE(readBlock("Transfer-Encoding: chunked\r\n\r\n")->isChunked());
    EXPECT_TRUE(readBlock("Transfer-Encoding: chunked \r\n\r\n")->isChunked());
    EXPECT_TRUE(readBlock("Transfer-Encoding: gzip, Chunked\r\n\r\n")->isChunked());
    // Only a final chunked coding counts, since otherwise the chunks do not mark the end of the
    // body.
    EXPECT_FALSE(readBlock("Transfer-Encoding: chunked, gzip\r\n\r\n")->isChunked());
    EXPECT_TRUE(readBlock("Connection: Close\r\n\r\n")->isConnectionClose());
    EXPECT_TRUE(readBlock("Connection: upgrade, close \r\n\r\n")->isConnectionClose());
    EXPECT_FALSE(readBlock("Connection: keep-alive\r\n\r\n")->isConnectionClose());
    // The flag records that the header was present; "x" is no date and is still accepted.
    EXPECT_TRUE(readBlock("Date: x\r\n\r\n")->isDateSeen());
}

TEST(HttpHeaders, RefusesContentLengthsThatAreNotLengths)
{
    // 2147483648 is one more than a signed 32-bit int can hold. Signs are refused even where the
    // number itself would fit, as in "+5".
    for (const char* value : {"-5", "+5", "2147483648", "99999999999999999999", "12x", "", "0x10"}) {
        SCOPED_TRACE(value);
        EXPECT_THROW(readBlock(std::string("Content-Length: ") + value + "\r\n\r\n"), NumberFormatException);
    }
    EXPECT_EQ(readBlock("Content-Length: 2147483647\r\n\r\n")->getContentLength(), 2147483647);
    EXPECT_EQ(readBlock("Content-Length: 0\r\n\r\n")->getContentLength(), 0);
}

TEST(HttpHeaders, EveryByteCountsTowardsTheLimit)
{
    try {
        // The block is 9 bytes long and its first line reaches the limit of 5 before its line end.
        readBlock("A:  \t\r\n\r\n", 5);
        FAIL() << "read";
    } catch (const Throwable& e) {
        EXPECT_EQ(e.getMessage(), "Maximum request length exceeded");
    }
    // The blanks form one continuation line and the next input is one line that never ends. Both
    // are about 100,000 bytes, so kMaxHeaderBlockBytes must stay below that for the limit to be
    // what stops them.
    EXPECT_THROW(readBlock("X: 1\r\n" + std::string(100000, ' ') + "\r\n\r\n", kMaxHeaderBlockBytes),
                 Throwable);
    EXPECT_THROW(readBlock(std::string(100000, '\r'), kMaxHeaderBlockBytes), Throwable);
    EXPECT_NO_THROW(readBlock("A: 1\r\n\r\n", 9));
}

TEST(HttpHeaders, BoundsTheNumberOfLines)
{
    std::string many;
    // The <= makes one line too many. No byte limit is set, so only the line count can stop this
    // read; the second loop stops exactly at the maximum.
    for (int i = 0; i <= kMaxHeaderLines; ++i)
        many += std::string("H").append(std::to_string(i)) + ": v\r\n";
    EXPECT_THROW(readBlock(many + "\r\n"), Throwable);
    std::string enough;
    for (int i = 0; i < kMaxHeaderLines; ++i)
        enough += std::string("H").append(std::to_string(i)) + ": v\r\n";
    EXPECT_EQ(readBlock(enough + "\r\n")->getCount(), kMaxHeaderLines);
}

TEST(HttpHeaders, EndOfStreamKeepsCompleteLines)
{
    auto h = make<HTTPHeaders>();
    // The stream ends before the empty line, so read() returns false, and "B: 2" is dropped
    // because its line was never finished.
    EXPECT_FALSE(h->read(streamOf("A: 1\r\nB: 2").get(), 0));
    EXPECT_EQ(h->getCount(), 1);
    EXPECT_EQ(h->getHeader("B"), "");
    // Reading again into the same object clears the earlier headers, and an empty block is a
    // complete one.
    EXPECT_TRUE(h->read(streamOf("\r\n").get(), 0));
    EXPECT_EQ(h->getCount(), 0);
    EXPECT_THROW(h->read(nullptr, 0), NullPointerException);
}

TEST(HttpHeaders, ServerSideQuestionsAndReplies)
{
    auto h = readBlock(
        "Cookie: a=1; b=2\r\nUser-Agent: probe\r\nIf-Modified-Since: Sun, 06 Nov 1994 08:49:37 GMT\r\n"
        "Last-modified: Sun, 06 Nov 1994 08:49:37 GMT\r\n\r\n");
    Ref<HTTPRequestHeaders> request = queryInterface<HTTPRequestHeaders>(h);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->getCookie("b"), "2");
    EXPECT_EQ(request->getCookie("c"), "");
    EXPECT_EQ(request->getUserAgent(), "probe");
    EXPECT_EQ(request->getIfModifiedSince(), 784111777000LL);
    EXPECT_EQ(h->getLastModified()->getTime(), 784111777000LL);
    EXPECT_EQ(readBlock("\r\n")->getLastModified(), nullptr);

    // The pair for "a" is well formed, yet asking for it throws: the later "b" without a value
    // spoils the whole header.
    auto bad = readBlock("Cookie: a=1; b\r\n\r\n");
    try {
        bad->getCookie("a");
        FAIL() << "parsed";
    } catch (const Throwable& e) {
        EXPECT_EQ(e.getMessage(), "Bad Cookie format : a=1; b");
    }

    auto reply = make<HTTPHeaders>();
    Ref<HTTPResponseHeaders> response = queryInterface<HTTPResponseHeaders>(reply);
    ASSERT_TRUE(response);
    EXPECT_FALSE(response->setHeader("Server", "x"));
    EXPECT_TRUE(response->setHeader("Content-Type", "text/plain"));
    // Content-Type is kept apart from the numbered list, so the cookies added next start at index
    // 0.
    EXPECT_EQ(reply->getCount(), 0);
    EXPECT_EQ(reply->getContentType(), "text/plain");
    // The -1 and the empty strings add no attributes. A second cookie of the same name is appended
    // and does not replace the first.
    response->setCookie("a", "1", -1, "", "", false);
    response->setCookie("a", "1", -1, "", "/", true);
    response->setLastModified(784111777000LL);
    EXPECT_EQ(reply->getHeaderValue(0), "a=1");
    EXPECT_EQ(reply->getHeaderValue(1), "a=1; path=/; secure");
    EXPECT_EQ(reply->getHeader("last-modified"), "Sun, 06 Nov 1994 08:49:37 GMT");
    // A line break in a value would start a header line of its own, so it is refused.
    EXPECT_THROW(response->setHeader("X-A", "1\r\nX-B: 2"), IllegalArgumentException);
    EXPECT_THROW(response->setCookie("a", "1\n", -1, "", "", false), IllegalArgumentException);

    Ref<HeaderEnumeration> e = reply->getHeaders();
    reply.reset();
    ASSERT_TRUE(e->hasMoreElements());
    EXPECT_EQ(e->nextElement()->toString(), "Set-Cookie = a=1");
    // current() repeats the element last returned without moving on, so two more calls use up the
    // three headers, and a further one gives null.
    EXPECT_EQ(e->current(), "Set-Cookie = a=1");
    e->nextElement();
    e->nextElement();
    EXPECT_FALSE(e->hasMoreElements());
    EXPECT_EQ(e->nextElement(), nullptr);
}

} // namespace
} // namespace olv::net
