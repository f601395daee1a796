#include "net/HTTPDate.h"

#include "testing/Peer.h"

#include <gtest/gtest.h>

#include <sstream>

namespace olv::net {
namespace {

// Python's email and time modules print the three date forms of RFC 9110 for times on both
// sides of 2038; the parser must read each back to the same second, and the formatter must
// print what Python prints.
TEST(HttpDatePeer, AgreesWithPythonOnAllThreeForms)
{
    const char* script = R"(
import email.utils, time
for t in [0, 784111777, 951782400, 1579089600, 1592222400, 2147483647, 2147483648, 2240611200, 3100000000]:
    g = time.gmtime(t)
    print(t, email.utils.formatdate(t, usegmt=True), time.strftime('%A, %d-%b-%y %H:%M:%S GMT', g),
          time.asctime(g), sep='|')
)";
    const auto result = ::olv::testing::runPeer({::olv::testing::kPython, "-c", script});
    std::istringstream lines(result.out);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        SCOPED_TRACE(line);
        std::istringstream fields(line);
        std::string seconds, imf, rfc850, asctime;
        std::getline(fields, seconds, '|');
        std::getline(fields, imf, '|');
        std::getline(fields, rfc850, '|');
        std::getline(fields, asctime, '|');
        const std::int64_t t = std::stoll(seconds);
        EXPECT_EQ(formatHTTPDate(Date(t * 1000)), String(imf));
        EXPECT_EQ(parseHTTPDate(String(imf))->getTime(), t * 1000);
        EXPECT_EQ(parseHTTPDate(String(asctime))->getTime(), t * 1000);
        // Two-digit years read as 1970 to 2069.
        if (t < 3155760000) {
            EXPECT_EQ(parseHTTPDate(String(rfc850))->getTime(), t * 1000);
        }
    }
    EXPECT_EQ(count, 9);
}

} // namespace
} // namespace olv::net
