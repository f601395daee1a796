// A log written from worker threads while a listener on the message loop follows it.
#include "app/actions/ui/LoopLogListener.h"

#include "platform/ui/tests/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <thread>

namespace olv::app {
namespace {

// Follows a log the way a widget would, checking that every call comes on the loop thread.
class LoopFollower : public Extends<LoopFollower, CodeObject, LogListener> {
public:
    static constexpr const char* s_className = "ActionsTestLoopFollower";
    explicit LoopFollower(int threads = 0) : next(threads, 0) {}
    void itemChanged(LogItem* item) override { note("changed " + item->toString().str()); }
    void itemAdded(LogItem*, LogItem* item) override
    {
        const std::string text = item->toString().str();
        const std::size_t colon = text.find(':');
        if (!next.empty() && colon != std::string::npos) {
            // "thread:index": each thread's items arrive in the order it added them
            const int thread = std::stoi(text.substr(0, colon));
            // For "3:17", next[3] must be 17 and then becomes 18. It moves on after a mismatch
            // too, so one lost item also puts the thread's later items out of order.
            if (std::stoi(text.substr(colon + 1)) != next[thread]++)
                ++outOfOrder;
            ++added;
            checkThread();
            return;
        }
        note("added " + text);
    }
    void itemRemoved(LogItem* item) override { note("removed " + item->toString().str()); }

    std::vector<int> next;
    int added = 0, outOfOrder = 0, offLoop = 0;
    std::vector<std::string> lines;

private:
    void note(std::string line)
    {
        checkThread();
        lines.push_back(std::move(line));
    }
    void checkThread()
    {
        if (!ui::EventQueue::isDispatchThread())
            ++offLoop;
    }
};

TEST(ProjectLog, HundredThousandItemsFromEightThreadsReachTheLoopInOrder)
{
    ui::testing::app();
    constexpr int kThreads = 8, kPerThread = 12500;
    auto log = make<ProjectLog>();
    auto follower = make<LoopFollower>(kThreads);
    auto loop = make<LoopLogListener>(follower.get());
    log->addListener(loop.get());

    std::vector<std::thread> writers;
    // The thread number is captured by value, as the loop changes it; the log is captured by
    // reference and outlives the writers, which are joined below.
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([&, t] {
            LogWriter writer(log.get());
            for (int i = 0; i < kPerThread; ++i)
                writer.addText(String::valueOf(t) + ":" + String::valueOf(i));
        });
    // The loop runs while the writers write, as it would in the program.
    QElapsedTimer waited;
    waited.start();
    // Ends as soon as all 100000 items have arrived; the two-minute limit makes a lost item fail
    // the count below instead of hanging.
    while (follower->added < kThreads * kPerThread && waited.elapsed() < 120000)
        QCoreApplication::processEvents();
    for (std::thread& w : writers)
        w.join();
    ui::testing::processEvents();

    EXPECT_EQ(follower->added, kThreads * kPerThread);
    EXPECT_EQ(follower->outOfOrder, 0);
    EXPECT_EQ(follower->offLoop, 0);
    EXPECT_EQ(log->getItemCount(), kThreads * kPerThread);
    log->removeListener(loop.get());
}

TEST(ProjectLog, LoopListenerKeepsWaitingItemsAndStopsWhenDetached)
{
    ui::testing::app();
    auto log = make<ProjectLog>();
    auto follower = make<LoopFollower>();
    auto loop = make<LoopLogListener>(follower.get());
    log->addListener(loop.get());

    log->addText("on the loop"); // nothing waiting: told at once
    EXPECT_EQ(follower->lines, std::vector<std::string>{"added on the loop"});

    Weak<LogItem> dropped;
    // Joining without handling events means the item is already added and removed while the loop
    // has heard of neither.
    std::thread([&] {
        LogItem* item = log->addText("short-lived");
        dropped = item;
        log->removeItem(item);
    }).join();
    EXPECT_TRUE(dropped); // held by the waiting notifications
    EXPECT_EQ(follower->lines.size(), 1u);
    ui::testing::processEvents();
    EXPECT_EQ(follower->lines,
              (std::vector<std::string>{"added on the loop", "added short-lived", "removed short-lived"}));
    // Delivering the notifications released the last references, so the weak pointer is now empty.
    EXPECT_FALSE(dropped);

    // This item is still waiting when detach() is called, and it must be dropped, not delivered
    // late. The next one is added on the loop thread, so both ways in are covered and the count
    // stays at 3.
    std::thread([&] { log->addText("after detach"); }).join();
    loop->detach();
    ui::testing::processEvents();
    log->addText("still detached");
    EXPECT_EQ(follower->lines.size(), 3u);
    EXPECT_EQ(follower->offLoop, 0);
    log->removeListener(loop.get());
}

} // namespace
} // namespace olv::app
