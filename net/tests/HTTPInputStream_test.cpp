/*
 * Checks how the header block and body of an HTTP reply are read from a connection that is only an
 * in-memory byte stream. A test spells out the bytes that follow the status line, reply() wraps
 * them in a HTTPClientRequestImpl, and the body is read through getInputStream(). Several tests
 * keep their own reference to the connection and read one more byte from it afterwards, which
 * shows exactly where the body reader stopped. Malformed and truncated bodies run from a table
 * through one parameterized test.
 */
#include "net/HTTPClientRequest.h"
#include "net/HTTPExceptions.h"

#include <gtest/gtest.h>

namespace olv::net {
namespace {

Ref<MemoryInputStream> streamOf(const std::string& text)
{
    return make<MemoryInputStream>(std::vector<std::uint8_t>(text.begin(), text.end()));
}

// The status line is passed as arguments, so the bytes in the connection start at the first header
// line. Headers are read during construction: a bad header block throws from reply() itself, not
// from a later read.
Ref<HTTPClientRequestImpl> reply(const Ref<MemoryInputStream>& connection, double version = 1.1,
                                 bool bodyAllowed = true)
{
    return make<HTTPClientRequestImpl>(make<URL>("http://h:8080/a?b#c"), version, 200, "OK", connection,
                                       bodyAllowed);
}

std::string readBody(InputStream& in)
{
    std::string out;
    // Three bytes is less than the bodies read here hold, so one body takes several reads and a
    // chunk is split across calls.
    char buf[3];
    // Only a negative count ends the loop. A count of 0 appends nothing and reads again.
    for (int n; (n = in.read(buf, 3)) >= 0;)
        out.append(buf, static_cast<std::size_t>(n));
    return out;
}

TEST(HttpBody, FixedLengthStopsAtItsEnd)
{
    auto connection = streamOf("Content-Length: 5\r\n\r\nhelloNEXT");
    auto r = reply(connection);
    Ref<InputStream> body = r->getInputStream();
    ASSERT_TRUE(body);
    EXPECT_EQ(body->available(), 5);
    char buf[100];
    // The buffer has room for 100 bytes and the connection still holds 9, so the answer 5 comes
    // from Content-Length.
    EXPECT_EQ(body->read(buf, 100), 5);
    EXPECT_EQ(body->read(buf, 100), -1);
    EXPECT_EQ(body->available(), 0);
    EXPECT_TRUE(r->isBodyComplete());
    // The first byte behind the body must still be there, because on a reused connection it
    // belongs to the next reply.
    EXPECT_EQ(connection->read(), 'N');
}

TEST(HttpBody, ZeroLengthNeverTouchesTheConnection)
{
    auto connection = streamOf("Content-Length: 0\r\n\r\nX");
    auto r = reply(connection);
    EXPECT_EQ(r->getInputStream()->read(), -1);
    EXPECT_EQ(connection->read(), 'X');
}

TEST(HttpBody, NoLengthRunsToTheEndOfTheConnection)
{
    // Without a length or chunking only the end of the connection marks the end of the body, so
    // even a 1.1 reply is not persistent.
    for (double version : {1.0, 1.1}) {
        SCOPED_TRACE(version);
        auto r = reply(streamOf("Content-Type: text/plain\r\n\r\nall of it"), version);
        EXPECT_FALSE(r->isPersistent());
        EXPECT_EQ(readBody(*r->getInputStream()), "all of it");
    }
}

TEST(HttpBody, RepliesWithoutBodyGetAnEmptyOne)
{
    // The header names 10 bytes but none follow, as in the answer to a HEAD request. The length is
    // still reported, while the bytes behind the headers already belong to the next reply.
    auto connection = streamOf("Content-Length: 10\r\n\r\nHTTP/1.1 200 OK");
    auto r = reply(connection, 1.1, false);
    EXPECT_EQ(r->getContentLength(), 10);
    EXPECT_EQ(r->getInputStream()->read(), -1);
    EXPECT_TRUE(r->isPersistent());
    EXPECT_TRUE(r->isBodyComplete());
    EXPECT_EQ(connection->read(), 'H');
}

TEST(HttpBody, ChunkedBodiesWithExtensionsAndTrailers)
{
    // Chunk sizes are hexadecimal: 5 for "hello", then 1A and "1a " for 26 letters each, in either
    // case and with a trailing blank. The trailer line and the empty line after the 0 chunk must
    // be consumed too, or 'N' would not come next.
    auto connection = streamOf("Transfer-Encoding: chunked\r\n\r\n"
                               "5;name=value\r\nhello\r\n1A\r\nabcdefghijklmnopqrstuvwxyz\r\n1a \r\n"
                               "ABCDEFGHIJKLMNOPQRSTUVWXYZ\r\n0\r\nX-Trailer: t\r\n\r\nNEXT");
    auto r = reply(connection);
    EXPECT_EQ(readBody(*r->getInputStream()), "helloabcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_TRUE(r->isBodyComplete());
    EXPECT_EQ(connection->read(), 'N');
}

TEST(HttpBody, SkipAnswersWhatItSkipped)
{
    auto fixed = reply(streamOf("Content-Length: 5\r\n\r\nhello"));
    EXPECT_EQ(fixed->getInputStream()->skip(3), 3);
    EXPECT_EQ(readBody(*fixed->getInputStream()), "lo");
    auto chunked = reply(streamOf("Transfer-Encoding: chunked\r\n\r\n2\r\nhe\r\n3\r\nllo\r\n0\r\n\r\n"));
    // The skip crosses a chunk border: two bytes from "he" and one from "llo", which leaves the
    // second 'l' to be read next.
    EXPECT_EQ(chunked->getInputStream()->skip(3), 3);
    EXPECT_EQ(chunked->getInputStream()->read(), 'l');
}

TEST(HttpBody, CloseReadsPastTheRest)
{
    auto connection = streamOf("Content-Length: 10\r\n\r\n0123456789NEXT");
    auto r = reply(connection);
    EXPECT_FALSE(r->isBodyComplete());
    // Nothing has been read yet, so close() has to consume all ten bytes to leave the connection
    // at 'N'.
    r->getInputStream()->close();
    EXPECT_TRUE(r->isBodyComplete());
    EXPECT_EQ(connection->read(), 'N');

    auto chunks = streamOf("Transfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\nNEXT");
    auto c = reply(chunks);
    // One byte of "abc" is taken, so close() starts inside a chunk and must go on through "de" and
    // the 0 chunk.
    EXPECT_EQ(c->getInputStream()->read(), 'a');
    c->getInputStream()->close();
    EXPECT_TRUE(c->isBodyComplete());
    EXPECT_EQ(chunks->read(), 'N');
}

// A null message accepts any Throwable, as for the rows whose connection ends too early. In
// SizeJustPastInt, 80000000 hex is 2147483648, one more than a 32-bit int can hold.
struct BrokenBody {
    const char* name;
    const char* bytes;
    const char* message;
};

// Each of these must end in an exception; none may read as a normal end of the body.
const BrokenBody kBrokenBodies[] = {
    {"ByteAfterChunkData", "Transfer-Encoding: chunked\r\n\r\n5\r\nhelloX\r\n0\r\n\r\n",
     "chunked HTTP input is corrupted"},
    {"SizeOverflow", "Transfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFFFFFF\r\n",
     "chunked HTTP input is corrupted"},
    {"SizeJustPastInt", "Transfer-Encoding: chunked\r\n\r\n80000000\r\n", "chunked HTTP input is corrupted"},
    {"SizeNotHex", "Transfer-Encoding: chunked\r\n\r\nxyz\r\n", "chunked HTTP input is corrupted"},
    {"EmptySizeLine", "Transfer-Encoding: chunked\r\n\r\n\r\nhello", "chunked HTTP input is corrupted"},
    {"CarriageReturnFlood",
     "Transfer-Encoding: chunked\r\n\r\n1\r\na\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\n",
     "chunked HTTP input is corrupted"},
    {"ClosedInChunk", "Transfer-Encoding: chunked\r\n\r\n10\r\nshort", nullptr},
    {"ClosedInSizeLine", "Transfer-Encoding: chunked\r\n\r\n1", nullptr},
    {"ClosedAfterLastChunk", "Transfer-Encoding: chunked\r\n\r\n0\r\n", nullptr},
    {"ClosedInFixedBody", "Content-Length: 10\r\n\r\nshort", nullptr},
};

// gtest finds this overload by argument type and prints the row's name instead of the raw bytes of
// the struct.
void PrintTo(const BrokenBody& b, std::ostream* os)
{
    *os << b.name;
}

class HttpBrokenBody : public ::testing::TestWithParam<BrokenBody> {};

TEST_P(HttpBrokenBody, Throws)
{
    auto r = reply(streamOf(GetParam().bytes));
    Ref<InputStream> body = r->getInputStream();
    try {
        readBody(*body);
        // FAIL() returns from the test, so the checks after the catch run only when an exception
        // came.
        FAIL() << "the body read to its end";
    } catch (const Throwable& e) {
        if (GetParam().message) {
            EXPECT_EQ(e.getMessage(), GetParam().message);
        }
    }
    // After the exception the stream answers like one at its end, so isBodyComplete() staying
    // false is what tells a broken body from a finished one.
    EXPECT_EQ(body->read(), -1);
    EXPECT_FALSE(r->isBodyComplete());
}

INSTANTIATE_TEST_SUITE_P(Framing, HttpBrokenBody, ::testing::ValuesIn(kBrokenBodies),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HttpBody, EndlessChunkExtensionIsBounded)
{
    // The size line is followed by 100000 filler bytes and no line end, so no body byte can be
    // delivered.
    auto r = reply(streamOf("Transfer-Encoding: chunked\r\n\r\n5;" + std::string(100000, 'x')));
    EXPECT_THROW(r->getInputStream()->read(), Throwable);
}

TEST(HttpBody, HeaderBlockCutShortThrows)
{
    // One whole header line, but the empty line that closes the block never comes.
    EXPECT_THROW(reply(streamOf("Content-Length: 5\r\n")), HTTPClientIncompleteRead);
    EXPECT_THROW(reply(streamOf("X: " + std::string(200000, 'a'))), Throwable);
    EXPECT_THROW(make<HTTPClientRequestImpl>(make<URL>("http://h"), 1.1, 200, "OK", nullptr),
                 NullPointerException);
}

TEST(HttpBody, StreamOperationsOutsideItsMode)
{
    auto impl = make<HTTPInputStreamImpl>(streamOf("abc"));
    Ref<HTTPInputStream> stream = queryInterface<HTTPInputStream>(impl);
    ASSERT_TRUE(stream);
    // Both routes to InputStream must lead to the same subobject.
    EXPECT_EQ(queryInterface<InputStream>(impl).get(), static_cast<InputStream*>(stream.get()));
    EXPECT_FALSE(stream->markSupported());
    EXPECT_THROW(stream->mark(1), Throwable);
    EXPECT_THROW(stream->reset(), Throwable);
    EXPECT_THROW(stream->setLength(-1), IllegalArgumentException);
    stream->setChunked(true);
    try {
        // The length 3 is valid in itself, so the exception comes from the chunked state set
        // before.
        stream->setLength(3);
        FAIL();
    } catch (const Throwable& e) {
        EXPECT_EQ(e.getMessage(), "not in chunked state");
    }
    EXPECT_THROW(make<HTTPInputStreamImpl>(nullptr), NullPointerException);
}

TEST(HttpResponse, AnswersFromItsHeaders)
{
    auto r = reply(streamOf("Content-Type: text/plain\r\nContent-Length: 2\r\n"
                            "Last-modified: Sun, 06 Nov 1994 08:49:37 GMT\r\n\r\nok"));
    EXPECT_EQ(r->getStatusCode(), 200);
    EXPECT_EQ(r->getStatusText(), "OK");
    EXPECT_DOUBLE_EQ(r->getVersion(), 1.1);
    EXPECT_EQ(r->getContentType(), "text/plain");
    EXPECT_EQ(r->getContentLength(), 2);
    // Milliseconds since 1970 for the date in the header.
    EXPECT_EQ(r->getLastModified()->getTime(), 784111777000LL);
    EXPECT_EQ(r->getHeaderName(0), "Content-Type");
    EXPECT_EQ(r->getHeaderValue(1), "2");
    Ref<URL> url = r->getURL();
    EXPECT_EQ(url->toString(), "http://h:8080/a?b#c");
    // Each call hands out a new URL. The first one is still held by url, so its address cannot be
    // reused.
    EXPECT_NE(url.get(), r->getURL().get());

    // Version 0.9 has no header block, so the very first byte is already body, and the content
    // length 0 does not cut it short.
    auto simple = reply(streamOf("raw bytes"), 0.9);
    EXPECT_EQ(simple->getContentLength(), 0);
    EXPECT_EQ(simple->getHeader("x"), "");
    EXPECT_EQ(readBody(*simple->getInputStream()), "raw bytes");

    // A default-constructed reply has no connection and no URL, and answers null for both.
    HTTPClientRequestImpl empty;
    EXPECT_EQ(empty.getInputStream(), nullptr);
    EXPECT_EQ(empty.getURL(), nullptr);
}

} // namespace
} // namespace olv::net
