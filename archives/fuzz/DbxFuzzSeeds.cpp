// Writes the mailbox fuzzer's starting files under <folder>: small mailboxes from the test
// writer, one with child nodes and a message in pieces, one with messages in trees 1 and 3.
#include "archives/fuzz/ArchivesFuzz.h"
#include "archives/tests/DbxFixtures.h"

#include "platform/runtime/FileBytes.h"
#include "testing/FuzzSeeds.h"

#include <filesystem>

using namespace olv;
using namespace olv::archives;

namespace {

void writeSeeds(const std::filesystem::path& out)
{
    std::filesystem::create_directories(out);
    archives::testing::DbxSpec nodes = archives::testing::dbxSampleSpec(4, 2);
    nodes.fanout = 1;
    archives::testing::DbxSpec trees = archives::testing::dbxSampleSpec(3);
    trees.treeSizes = {1, 0, 2};
    archives::testing::DbxSpec folders = archives::testing::dbxSampleSpec(1);
    folders.messagesClassId = false;
    int n = 0;
    for (const archives::testing::DbxSpec& spec : {nodes, trees, folders})
        writeFileAtomically((out / ("mailbox" + std::to_string(n++) + ".dbx")).string(),
                            archives::testing::writeDbxFixture(spec).bytes);
}

} // namespace

int olv::fuzzseeds::writeDbxSeeds(int argc, char** argv)
{
    return runSeedWriter(argc, argv, "dbx_fuzz_seeds", writeSeeds);
}
