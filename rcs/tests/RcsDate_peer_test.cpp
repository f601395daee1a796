// GNU ci -d as the oracle of the free-form date parser: for texts both parsers know, the
// storage form GNU writes must be the one we make.
#include "rcs/RcsDate.h"

#include "platform/runtime/FileBytes.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

namespace olv::rcs {
namespace {

std::string storedDate(const std::string& text)
{
    olv::testing::TempDir dir;
    dir.mkdir("RCS");
    dir.write("f", "x\n");
    olv::testing::runPeer({"ci", "-q", "-i", "-t-", "-m1", "-d" + text, "f"}, dir.path().str(),
                          {{"LOGNAME", "alice"}, {"USER", "alice"}, {"TZ", "UTC"}});
    const auto bytes = readFileBytes(dir.path("RCS/f,v"));
    const std::string archive(bytes.begin(), bytes.end());
    const std::size_t at = archive.find("\ndate\t");
    if (at == std::string::npos)
        return {};
    return archive.substr(at + 6, archive.find(';', at) - at - 6);
}

TEST(RcsDatePeer, StorageFormsAgreeWithCi)
{
    for (const char* text :
         {"2004/06/01 12:00 pm", "Sep 5 2004 12:00 pm", "Wed Jan 5 2005 12:00", "2005/01/05 1230",
          "2004/06/01 10:00 +0200", "2004/06/01 10:00 -0130", "2004/12/31 22:00 pst", "5 SEPTEMBER 2004",
          "1999-12-31 23:59:59", "Fri, 7 Jan 2005 10:11:12 +0100"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(formatRcsDate(parseDate(text)).str(), storedDate(text));
    }
}

} // namespace
} // namespace olv::rcs
