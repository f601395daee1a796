/*
 * Checks how a URL splits a text into its parts and joins them again. A table of addresses runs
 * through one parameterized test that compares each getter, the printed form and a copy; separate
 * tests cover refused input and URLs composed from parts.
 */
#include "net/URL.h"

#include <gtest/gtest.h>

namespace olv::net {
namespace {

// The name labels the test, spec is the input and the other fields are the expected answers. The
// text can differ from spec: parsing lower-cases the protocol and drops an empty fragment. A
// missing port becomes 80 for http and 21 for ftp and file without being printed, and is -1 where
// there is no protocol.
struct ParseCase {
    const char* name;
    const char* spec;
    const char* protocol;
    const char* host;
    int port;
    const char* authority;
    const char* file;
    const char* path;
    const char* query;
    const char* ref;
    const char* text;
};

const ParseCase kParseCases[] = {
    {"Full", "HTTP://Host:8080/a/b?x=1#top", "http", "Host", 8080, "Host:8080", "/a/b?x=1", "/a/b", "x=1",
     "top", "http://Host:8080/a/b?x=1#top"},
    {"HostOnly", "http://h", "http", "h", 80, "h", "", "", "", "", "http://h"},
    {"Ftp", "ftp://h/x", "ftp", "h", 21, "h", "/x", "/x", "", "", "ftp://h/x"},
    {"File", "file://h/x", "file", "h", 21, "h", "/x", "/x", "", "", "file://h/x"},
    {"Relative", "/index.html?a=b", "", "", -1, "", "/index.html?a=b", "/index.html", "a=b", "",
     "/index.html?a=b"},
    {"SeparatorFirst", "://h/x", "", "", -1, "", "://h/x", "://h/x", "", "", "://h/x"},
    {"QuestionInFragment", "http://h/p#f?g", "http", "h", 80, "h", "/p", "/p", "", "f?g", "http://h/p#f?g"},
    {"EmptyFragmentDropped", "http://h/p#", "http", "h", 80, "h", "/p", "/p", "", "", "http://h/p"},
};

void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << c.spec;
}

class UrlParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(UrlParse, SplitsAndPrintsBack)
{
    const ParseCase& c = GetParam();
    URL url(c.spec);
    EXPECT_EQ(url.getProtocol(), c.protocol);
    EXPECT_EQ(url.getHost(), c.host);
    EXPECT_EQ(url.getPort(), c.port);
    EXPECT_EQ(url.getAuthority(), c.authority);
    EXPECT_EQ(url.getFile(), c.file);
    EXPECT_EQ(url.getPath(), c.path);
    EXPECT_EQ(url.getQuery(), c.query);
    EXPECT_EQ(url.getRef(), c.ref);
    EXPECT_EQ(url.toString(), c.text);
    URL copy(url);
    EXPECT_EQ(copy.toString(), url.toString());
    EXPECT_EQ(copy.hashCode(), url.hashCode());
}

INSTANTIATE_TEST_SUITE_P(Addresses, UrlParse, ::testing::ValuesIn(kParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Url, RejectsUnknownProtocolsAndEmptyHosts)
{
    // An empty host is refused with the same message as an unknown protocol.
    for (const char* spec : {"https://h/", "http://:80/", "gopher://h"}) {
        SCOPED_TRACE(spec);
        try {
            URL url(spec);
            FAIL() << "parsed";
        } catch (const IllegalArgumentException& e) {
            EXPECT_EQ(e.getMessage(), "Malformed URL protocol");
        }
    }
    // Once the colon is there, a whole number must follow it: both "8x" and nothing at all are
    // refused.
    EXPECT_THROW(URL("http://h:8x/"), NumberFormatException);
    EXPECT_THROW(URL("http://h:/"), NumberFormatException);
}

TEST(Url, ComposesFromParts)
{
    // Port -1 means none was given, so it appears neither in the authority nor in the text.
    URL a("http", "h", -1, "/p");
    EXPECT_EQ(a.getAuthority(), "h");
    EXPECT_EQ(a.toString(), "http://h/p");
    // The last argument is split like the tail of an address, into path, query and fragment.
    URL b("http", "h", 8080, "/p?q#r");
    EXPECT_EQ(b.getAuthority(), "h:8080");
    EXPECT_EQ(b.getQuery(), "q");
    EXPECT_EQ(b.getRef(), "r");
    // Composing keeps the protocol's case, unlike parsing, and prints port 80 because it was given
    // explicitly.
    URL c("HTTP", "h", 80, "/p#");
    EXPECT_EQ(c.getProtocol(), "HTTP");
    EXPECT_EQ(c.getFile(), "/p");
    EXPECT_EQ(c.toString(), "HTTP://h:80/p");
    URL none;
    // An empty URL has port 0, whereas a parsed relative one has -1.
    EXPECT_EQ(none.getPort(), 0);
    EXPECT_EQ(none.toString(), "");
}

} // namespace
} // namespace olv::net
