/*
 * Checks how work reaches the message loop and how the loop runs it: actions queued from another
 * thread, an action that throws, idle calls and the numbering of loop turns. Nothing pumps events
 * in the background, so each test runs the loop itself, for a limited time, and then looks at what
 * its callbacks recorded.
 */
#include "platform/runtime/LoopTurn.h"
#include "platform/runtime/Throwable.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <thread>

namespace olv::ui {
namespace {

TEST(EventQueue, InvokeLaterFromAWorkerRunsOnTheMessageLoopThread)
{
    testing::app();
    const std::thread::id mainThread = std::this_thread::get_id();
    std::atomic<bool> ran{false};
    // A plain variable is enough: it is written before the atomic flag is set and read only after
    // the flag was seen.
    std::thread::id ranOn;
    auto recorder = make<testing::CommandRecorder>();

    std::thread worker([&] {
        EXPECT_FALSE(EventQueue::isDispatchThread());
        EventQueue::invokeLater(make<RunnableAction>([&] {
            ranOn = std::this_thread::get_id();
            ran = true;
        }));
        EventQueue::invokeLater(recorder.get(), ActionEvent::command(nullptr, 61440));
    });
    // Joining first means both actions are queued before the loop runs, so one pass can handle the
    // two of them.
    worker.join();
    EXPECT_FALSE(ran); // nothing runs before the loop gets to it
    QElapsedTimer waited;
    waited.start();
    while (!ran && waited.elapsed() < 10000)
        testing::processEvents();
    ASSERT_TRUE(ran);
    EXPECT_EQ(ranOn, mainThread);
    EXPECT_TRUE(EventQueue::isDispatchThread());
    EXPECT_EQ(recorder->commands, (std::vector<std::string>{"61440"}));
}

TEST(EventQueue, AFailingActionIsShownNotThrownIntoTheLoop)
{
    testing::app();
    String shown;
    ScopedModalHooks hooks;
    hooks->messageBox = [&](const String& text, const String&, int type) {
        shown = text;
        // The mask picks the icon bits out of the type and leaves the buttons aside.
        EXPECT_EQ(type & 0xF0, MB_ICONERROR);
        return IDOK;
    };
    EventQueue::invokeLater(make<RunnableAction>([] { throw IOException("disk gone"); }));
    testing::processEvents();
    EXPECT_EQ(shown, "disk gone");
}

TEST(JWinApp, IdleTimeIsOfferedWithACountThatStartsAtZero)
{
    struct App : Extends<App, JWinApp> {
        // Returning true asks for another idle call: counts 0 and 1 do so, and 2 ends the round.
        bool OnIdle(int count) override
        {
            counts.push_back(count);
            return count < 2;
        }
        std::vector<int> counts;
    };
    testing::app();
    auto app = make<App>();
    QElapsedTimer waited;
    waited.start();
    while (app->counts.size() < 3 && waited.elapsed() < 5000) {
        QEventLoop loop; // a loop that really waits, as the message loop does
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
    }
    ASSERT_GE(app->counts.size(), 3u);
    // Only the first three counts are compared, as a later round may already have added more.
    EXPECT_EQ(std::vector<int>(app->counts.begin(), app->counts.begin() + 3), (std::vector<int>{0, 1, 2}));
}

// What the loop handles after one wait is one turn: answers confirmed in it may be trusted for
// the rest of it, and the next turn confirms them again.
TEST(JWinApp, WhatTheLoopHandlesAfterAWaitIsOneTurn)
{
    testing::app();
    std::vector<std::uint64_t> turns;
    const auto note = [&] {
        turns.push_back(LoopTurn::current().turn);
    };
    QEventLoop loop;
    QTimer::singleShot(0, note);
    QTimer::singleShot(0, note);
    // The 50 ms delay makes the loop go back to waiting after the first two timers, so this call
    // falls into a later turn.
    QTimer::singleShot(50, [&] {
        note();
        loop.quit();
    });
    loop.exec();
    ASSERT_EQ(turns.size(), 3u);
    EXPECT_NE(turns[0], 0u) << "events are handled in a turn";
    EXPECT_NE(turns[2], 0u);
    EXPECT_NE(turns[2], turns[0]) << "the loop waited in between";
}

} // namespace
} // namespace olv::ui
