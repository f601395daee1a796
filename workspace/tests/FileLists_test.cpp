/*
 * Checks the recent and modified file lists through their return values and through the events a
 * listener receives. The listener writes each event as a sign and an index, so one comparison
 * covers which changes were announced, where and in what order.
 */
#include "workspace/DataFile.h"
#include "workspace/FileLists.h"

#include "platform/runtime/CodeObject.h"
#include "platform/runtime/ObjectProps.h"

#include <gtest/gtest.h>

namespace olv::workspace {
namespace {

class Recorder : public Extends<Recorder, CodeObject, ObjectVectorListener> {
public:
    static constexpr const char* s_className = "TestRecorder";
    void itemAdded(ObjectVector*, int index) override { events.push_back("+" + std::to_string(index)); }
    void itemRemoved(ObjectVector*, int index) override { events.push_back("-" + std::to_string(index)); }
    std::vector<std::string> events;
};

TEST(RecentFiles, AddsByIdentityOnceAndStaysBounded)
{
    RecentFiles recent;
    auto listener = make<Recorder>();
    recent.addListener(listener);
    auto a = make<DataFile>("a.c");
    EXPECT_EQ(recent.toString(), "Recent Files");
    EXPECT_TRUE(recent.add(a));
    EXPECT_FALSE(recent.add(a));
    EXPECT_TRUE(recent.add(make<DataFile>("a.c"))) << "another object for the same path";
    // Removing a file that is not in the list must be silent: the events below hold the two
    // additions and nothing else.
    recent.remove(make<DataFile>("x").get());
    EXPECT_EQ(listener->events, (std::vector<std::string>{"+0", "+1"}));

    // The list already holds two entries, so this many more pushes both of them out at the front.
    // The last event is a removal, so trimming follows the addition.
    for (int i = 0; i < RecentFiles::kMaxEntries; ++i)
        recent.add(make<DataFile>("f" + String::valueOf(i)));
    EXPECT_EQ(recent.size(), RecentFiles::kMaxEntries);
    EXPECT_EQ(recent.indexOf(a.get()), -1) << "the oldest entries leave first";
    EXPECT_EQ(listener->events.back(), "-0");
}

TEST(ModifiedFiles, PairsEachFileWithItsText)
{
    ModifiedFiles modified;
    EXPECT_EQ(modified.toString(), "Modified Files");
    auto listener = make<Recorder>();
    modified.addListener(listener);
    auto a = make<DataFile>("a"), b = make<DataFile>("b"), c = make<DataFile>("c");
    auto t1 = make<ObjectString>("1"), t2 = make<ObjectString>("2");
    EXPECT_TRUE(modified.add(a, t1));
    // A second text for the same file is refused and the first one stays.
    EXPECT_FALSE(modified.add(a, t2));
    EXPECT_EQ(modified.getTextData(a.get()), t1.get());
    modified.add(b, make<ObjectString>("b"));
    modified.add(c, make<ObjectString>("c"));
    modified.remove(a.get());
    // Removing the first file moves the others down by one, and the texts must move with them, or
    // c would answer with the wrong one.
    EXPECT_EQ(modified.indexOf(b.get()), 0);
    EXPECT_EQ(modified.getTextData(c.get())->toString(), "c");
    EXPECT_EQ(modified.getTextData(a.get()), nullptr);
    EXPECT_EQ(listener->events, (std::vector<std::string>{"+0", "+1", "+2", "-0"}));
}

} // namespace
} // namespace olv::workspace
