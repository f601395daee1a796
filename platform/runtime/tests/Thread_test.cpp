/*
 * Checks threads, locks and conditions by running small Thread subclasses and looking at what they
 * leave behind. Most tests start a thread, join it and then read plain fields the body wrote,
 * which is sound because the join comes first. The cases cover a thread's lifetime, interruption,
 * an exception leaving the body, and two threads adding to one guarded number.
 */
#include "platform/runtime/CodeModule.h"
#include "platform/runtime/Thread.h"
#include "platform/runtime/Throwable.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>

namespace olv {
namespace {

class Counting : public Thread {
public:
    void run() override
    {
        self = currentThread();
        ++runs;
    }
    Thread* self = nullptr;
    std::atomic<int> runs{0};
};

TEST(Thread, RunsTheBodyOnceAndJoins)
{
    auto t = make<Counting>();
    EXPECT_FALSE(t->isAlive());
    t->join(); // never started: returns at once
    t->setPriority(1);
    EXPECT_EQ(t->getPriority(), 1);
    t->start();
    t->join();
    EXPECT_EQ(t->runs, 1);
    EXPECT_EQ(t->self, t.get());
    EXPECT_FALSE(t->isAlive());
    // The test's own thread was not started through Thread, so it has no object to return.
    EXPECT_EQ(Thread::currentThread(), nullptr);
    // A thread object can be started once, even after its run has ended.
    EXPECT_THROW(t->start(), IllegalStateException);
}

std::atomic<int> g_destroyed{0};

class Detached : public Thread {
public:
    // Keeps references to the test's locals, so these must outlive the run of the body.
    explicit Detached(SyncObject& sync, Condition& go, bool& released)
        : m_sync(sync), m_go(go), m_released(released)
    {}
    ~Detached() override { ++g_destroyed; }
    void run() override
    {
        SyncLock lock(m_sync);
        // The flag is tested under the lock before each wait, so a release that comes before the
        // thread gets here is still seen.
        while (!m_released)
            m_go.wait(m_sync);
    }

private:
    SyncObject& m_sync;
    Condition& m_go;
    bool& m_released;
};

TEST(Thread, ARunningThreadHoldsItselfAfterItsCreatorLetsGo)
{
    SyncObject sync;
    Condition go;
    bool released = false;
    // The counter is global, so the test looks for a rise of one and not for a fixed value.
    const int before = g_destroyed;
    Weak<Thread> watch;
    {
        auto t = make<Detached>(sync, go, released);
        watch = t.get();
        t->start();
    }
    // The body cannot end before released is set below, so this does not depend on timing.
    EXPECT_TRUE(watch); // still running, held by its own body
    {
        SyncLock lock(sync);
        released = true;
        go.notifyAll();
    }
    // No reference is left to join on, so the test polls for the destructor, for about 500 * 10 ms
    // = 5 seconds at most.
    for (int i = 0; i < 500 && g_destroyed == before; ++i)
        Thread::sleep(10);
    EXPECT_EQ(g_destroyed, before + 1);
}

class Sleeper : public Thread {
public:
    void run() override
    {
        try {
            Thread::sleep(60000);
        } catch (const InterruptedException&) {
            interruptedOut = true;
            flagAfter = isInterrupted();
        }
    }
    // Both start with the value that fails the test, so a sleep that is not interrupted is
    // noticed.
    std::atomic<bool> interruptedOut{false};
    std::atomic<bool> flagAfter{true};
};

TEST(Thread, InterruptWakesASleepingThread)
{
    auto t = make<Sleeper>();
    t->start();
    t->interrupt();
    // The wait is half as long as the sleep, so it succeeds only if the interrupt ended the sleep
    // early. The interrupt may come before or during the sleep.
    ASSERT_TRUE(t->join(30000));
    EXPECT_TRUE(t->interruptedOut);
    EXPECT_FALSE(t->flagAfter); // the interruption was used up by the sleep
}

class EarlyInterrupt : public Thread {
public:
    void run() override
    {
        interrupt();
        // isInterrupted() leaves the flag set, so the sleep below still throws.
        wasSet = isInterrupted();
        try {
            Thread::sleep(1);
        } catch (const InterruptedException&) {
            thrown = true;
        }
        Thread::sleep(1); // the flag is clear again
        interrupt();
        // interrupted() reads the flag and clears it: the first call gives true and the second
        // false.
        cleared = interrupted() && !interrupted();
    }
    bool wasSet = false, thrown = false, cleared = false;
};

TEST(Thread, AnInterruptBeforeTheSleepIsNotLost)
{
    auto t = make<EarlyInterrupt>();
    t->start();
    t->join();
    EXPECT_TRUE(t->wasSet);
    EXPECT_TRUE(t->thrown);
    EXPECT_TRUE(t->cleared);
}

class Failing : public Thread {
public:
    void run() override { throw IllegalStateException("boom"); }
};

TEST(Thread, AFailureStaysInsideItsThread)
{
    std::vector<std::string> traces;
    std::mutex m;
    auto old = CodeModule::setTraceHook([&](const String& text) {
        // The hook is called on the failing thread, so the list is guarded.
        std::lock_guard lock(m);
        traces.push_back(text.str());
    });
    auto t = make<Failing>();
    t->start();
    t->join();
    // Put back before traces and m go out of scope, since the hook refers to both.
    CodeModule::setTraceHook(old);
    EXPECT_THAT(traces, ::testing::ElementsAre(::testing::HasSubstr("IllegalStateException: boom")));
}

class Producer : public Thread {
public:
    Producer(SyncObject& sync, Condition& ready, int& value) : m_sync(sync), m_ready(ready), m_value(value) {}
    void run() override
    {
        for (int i = 0; i < 1000; ++i) {
            SyncLock outer(m_sync);
            SyncLock inner(m_sync); // the owner may lock again
            // A plain int, so the count is right only because both threads add under the same
            // lock.
            ++m_value;
            m_ready.notifyAll();
        }
    }

private:
    SyncObject& m_sync;
    Condition& m_ready;
    int& m_value;
};

TEST(SyncObject, GuardsSharedStateAndWakesWaiters)
{
    SyncObject sync;
    Condition ready;
    int value = 0;
    auto a = make<Producer>(sync, ready, value);
    auto b = make<Producer>(sync, ready, value);
    a->start();
    b->start();
    {
        SyncLock lock(sync);
        // Each addition notifies, so most wake-ups come too early and the count is tested again.
        // The wait gives up the lock so that the producers can go on.
        while (value < 2000)
            ready.wait(sync, 1000);
    }
    a->join();
    b->join();
    EXPECT_EQ(value, 2000);
    // Succeeds only if the producers released their nested locks as often as they took them.
    EXPECT_TRUE(sync.tryLock());
    sync.unlock();
}

} // namespace
} // namespace olv
