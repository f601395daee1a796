// Cut and changed compound files through the structure view and the read-only storage view:
// every one gives a view (with error nodes where it is damaged), none, or an exception of the
// runtime; never a read outside the bytes, a crash or a hang.
#include "archives/tests/StgTestFiles.h"
#include "archives/tests/StgWalks.h"

#include "testing/TempDir.h"

#include "platform/runtime/FileBytes.h"

#include <gtest/gtest.h>

#include <random>

namespace olv::archives {
namespace {

using testing::Bytes;

const Bytes& smallFile()
{
    static const Bytes bytes = [] {
        olv::testing::TempDir dir;
        const String path = dir.path("small.stg");
        {
            Ref<ObjectStg> stg = createStgFile(path);
            stg->setWritable(true);
            RootStgFileSet* root = testing::rootOf(stg);
            testing::writeStream(root, "Big", testing::pattern(1500, 1));
            testing::writeStream(root, "Small", testing::pattern(100, 2));
            Ref<workspace::FileSet> folder = root->getOrCreateFileSet("Folder");
            testing::writeStream(folder.get(), "Inner", testing::pattern(300, 3));
        }
        return readFileBytes(path);
    }();
    return bytes;
}

// Both views of the bytes; answers whether the structure view came up.
bool showBoth(const Bytes& bytes)
{
    auto source = make<ByteArrayStream>(bytes);
    bool shown = false;
    try {
        ViewerStg viewer;
        viewer.setSource(static_cast<IByteArray*>(source.get()));
        if (Ref<ObjectStg> stg = ref_cast<ObjectStg>(viewer.parse("t.stg"))) {
            shown = true;
            EXPECT_GE(testing::walkStgView(*stg), 1);
        }
    } catch (const Exception&) {
    }
    try {
        if (Ref<ObjectStg> stg = openStgByteArray(nullptr, static_cast<IByteArray*>(source.get())))
            testing::walkStgDocument(*StgDocStorage::openRoot(stg));
    } catch (const Exception&) {
    }
    return shown;
}

TEST(StgViewerHostile, EveryTruncationGivesAViewOrNone)
{
    const Bytes& good = smallFile();
    ASSERT_TRUE(showBoth(good));
    int shown = 0;
    for (std::size_t n = 0; n < good.size(); ++n)
        shown += showBoth(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n))) ? 1 : 0;
    // Cut past the header, the view still comes up, naming what is missing.
    EXPECT_GT(shown, 0);
}

TEST(StgViewerHostile, RandomChangesGiveAViewOrAnError)
{
    std::mt19937 rng(74);
    for (int round = 0; round < 2000; ++round) {
        Bytes bytes = smallFile();
        for (int k = 1 + static_cast<int>(rng() % 4); k > 0; --k)
            bytes[rng() % bytes.size()] = static_cast<std::uint8_t>(rng());
        showBoth(bytes);
    }
}

TEST(StgViewerHostile, ADamagedFileDoesNotOpenInTheStorageView)
{
    olv::testing::TempDir dir;
    Bytes bytes = smallFile();
    bytes.resize(1000);
    dir.writeBytes("cut.stg", bytes);
    LastError error;
    EXPECT_FALSE(StgDocStorage::openFile(dir.path("cut.stg"), &error));
    EXPECT_FALSE(error.getText().isEmpty());
    EXPECT_FALSE(StgDocStorage::openFile(dir.path("missing.stg"), &error));
    EXPECT_NE(error.getText().indexOf("missing.stg"), -1) << error.getText().str();
}

} // namespace
} // namespace olv::archives
