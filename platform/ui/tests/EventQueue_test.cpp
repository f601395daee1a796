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
    EXPECT_EQ(std::vector<int>(app->counts.begin(), app->counts.begin() + 3), (std::vector<int>{0, 1, 2}));
}

} // namespace
} // namespace olv::ui
