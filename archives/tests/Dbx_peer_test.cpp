// The mailbox reader beside undbx: on the same generated mailboxes (child nodes, messages in
// pieces, messages of one block and of many) our message files hold exactly the texts undbx
// extracts, as many as it extracts. undbx names its files its own way, so the contents are
// compared as a multiset.
#include "archives/tests/DbxTestSupport.h"

#include "testing/Peer.h"
#include "testing/TempDir.h"

#include "platform/runtime/FileBytes.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>

namespace olv::archives {
namespace {

using namespace testing;
using olv::testing::runPeer;
using olv::testing::TempDir;

class DbxPeer : public ArchivesTest {
protected:
    LogCapture log;
};

// The contents of every .eml file undbx wrote under the folder, sorted.
std::vector<std::string> extracted(const std::filesystem::path& folder)
{
    std::vector<std::string> texts;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().extension() == ".eml") {
            const std::vector<std::uint8_t> bytes = readFileBytes(String(entry.path().string()));
            texts.emplace_back(bytes.begin(), bytes.end());
        }
    std::sort(texts.begin(), texts.end());
    return texts;
}

TEST_F(DbxPeer, OurMessagesAreTheMessagesUndbxExtracts)
{
    struct Case {
        const char* name;
        DbxSpec spec;
    };
    DbxSpec deep = dbxSampleSpec(120, 5);
    deep.fanout = 3;
    DbxSpec large = dbxSampleSpec(3);
    large.messages[0].text = dbxSampleMessage(0, 400);
    large.messages[2].text = std::string(dbxSampleMessage(2, 0)) + std::string(512 * 3 - 250, 'x');
    const std::vector<Case> cases = {
        {"small", dbxSampleSpec(5)},
        {"child nodes and pieces", dbxSampleSpec(200, 3)},
        {"deep tree", deep},
        {"long messages", large},
    };
    TempDir work;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const std::string name = "box" + std::to_string(i);
        const DbxFileBytes bytes = writeDbxFixture(cases[i].spec).bytes;
        work.writeBytes(String(name + ".dbx"), bytes);
        runPeer({"undbx", "-v", "1", name + ".dbx", "out" + std::to_string(i)}, work.path().str());
        const std::vector<std::string> theirs = extracted(work.path(String("out" + std::to_string(i))).str());

        Ref<ObjectDbx> mailbox = parseDbx(bytes);
        ASSERT_TRUE(mailbox);
        std::vector<std::string> ours = messageTexts(*mailbox);
        std::sort(ours.begin(), ours.end());
        EXPECT_EQ(ours.size(), cases[i].spec.messages.size());
        EXPECT_EQ(ours.size(), theirs.size());
        EXPECT_TRUE(ours == theirs);
    }
    EXPECT_TRUE(log.lines.empty());
}

} // namespace
} // namespace olv::archives
