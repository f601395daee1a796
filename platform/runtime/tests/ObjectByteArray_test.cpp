// Parse roots over byte arrays: the bytes stay read-only until made writable, and only a
// source that can change can be made so.
#include "platform/runtime/MemoryFile.h"
#include "platform/runtime/ObjectByteArray.h"

#include <gtest/gtest.h>

namespace olv {
namespace {

// Opens the base class's getMutableData and setDataSize to the tests and counts the calls to
// updateBase, so that a test can tell when the base reported a change.
class Root : public Extends<Root, ObjectByteArray> {
public:
    static constexpr const char* s_className = "TestByteArrayRoot";
    std::uint8_t* mutableBytes() { return getMutableData(); }
    void resize(int size) { setDataSize(size); }
    void updateBase() override { ++moves; }
    int moves = 0;
};

TEST(ObjectByteArray, ChangesOnlyWhenWritable)
{
    auto root = make<Root>();
    root->init("growable", make<ByteArrayStream>(std::vector<std::uint8_t>{1, 2, 3}));
    // Two separate questions: canWrite tells whether the source could be changed, isWritable
    // whether changes have been switched on. A growable source still starts out locked.
    EXPECT_TRUE(root->canWrite());
    EXPECT_FALSE(root->isWritable());
    EXPECT_THROW(root->mutableBytes(), IllegalStateException);
    EXPECT_THROW(root->resize(10), IllegalStateException);
    root->setWritable(true);
    root->mutableBytes()[0] = 9;
    root->resize(10);
    EXPECT_EQ(root->getSize(), 10);
    EXPECT_EQ(root->getData()[0], 9);
    // One call in all: init, the refused resize and the write to byte 0 did not count, the resize
    // from 3 to 10 did.
    EXPECT_EQ(root->moves, 1);
}

TEST(ObjectByteArray, ReadOnlySourcesCannotBeMadeWritable)
{
    auto root = make<Root>();
    root->init("memory", make<MemoryInputStream>(std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_FALSE(root->canWrite());
    EXPECT_THROW(root->setWritable(true), IOException);
    // Asking for read-only on a source that is read-only already is accepted without an exception.
    root->setWritable(false);

    auto source = make<ByteArrayStream>(std::vector<std::uint8_t>{1, 2, 3, 4});
    auto view = make<MemoryFile>();
    // The stream underneath is of the growable kind that the first test could write to. Here the
    // view is opened with kRead, so the refusal comes from the view's mode and not from the bytes
    // behind it.
    ASSERT_TRUE(view->open(MemoryBlock{Ref<IByteArray>(static_cast<IByteArray*>(source.get())), 1},
                           IMemMapFile::kRead));
    root->init("mapped read-only", Ref<IByteArray>(static_cast<IByteArray*>(view.get())));
    EXPECT_FALSE(root->canWrite());
    EXPECT_THROW(root->setWritable(true), IOException);
}

} // namespace
} // namespace olv
