// Options runs: the walk and its stop rule, the options dialog of top-level and nested runs,
// the timed item, and threaded runs that outlive every reference the caller had.
#include "app/actions/tests/ActionTestSupport.h"
#include "app/actions/ui/ActionOptions.h"
#include "app/actions/ui/ActionThread.h"

#include "workspace/FileSetType.h"
#include "workspace/RootFileSets.h"
#include "workspace/WorkspaceClasses.h"
#include "workspace/tests/TestTree.h"

#include "platform/runtime/RuntimeClasses.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace olv::app::options_test {
namespace {

using testing::logLines;

// Options runs are watched through a subclass that counts dialogs and reports and notes each
// object it is given. A run may ask its dialog, then hands the objects it walks to processObject
// one by one until the context carries a stop; the onObject hook lets a test act in the middle of
// that walk. With the threaded flag the same walk happens on an ActionThread. The recorded fields
// have no lock, so tests join the thread before they read them.
class CountingOptions : public Extends<CountingOptions, app::ActionOptions> {
public:
    static constexpr const char* s_className = "CountingOptions";
    String getName() override { return "count"; }
    bool showOptionsDialog() override
    {
        ++dialogs;
        return answer;
    }
    int processObject(ActionContext& context) override
    {
        // The object is noted before the hook runs, so a hook that finds three entries is being
        // called for the third object.
        visited.push_back(context.object->toString().str());
        if (onObject)
            onObject(context);
        return 1;
    }
    void reportResult(ActionContext&) override { ++reports; }

    bool answer = true;
    int dialogs = 0;
    int reports = 0;
    std::vector<std::string> visited;
    std::function<void(ActionContext&)> onObject;
};

class ActionOptions : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        workspace::registerWorkspaceClasses();
    }
    ::olv::testing::TempDir dir;
    Ref<CountingOptions> options = make<CountingOptions>();
    Ref<ProjectLog> log = make<ProjectLog>();
    LogWriter writer{log.get()};
};

TEST_F(ActionOptions, ASingleObjectIsProcessedOnceAndNotLogged)
{
    auto root = make<workspace::testing::TestRoot>("ws");
    Ref<workspace::DataFile> file = root->getOrCreateDataFile("A.java");
    ActionContext context(file.get(), nullptr);
    context.logWriter = &writer;
    // Neither TIMED nor THREADED is among the default flags, which is why the run below is over
    // when perform returns and leaves the log empty.
    EXPECT_EQ(options->flags,
              app::ActionOptions::RECURSIVE | app::ActionOptions::CONFIRMED | app::ActionOptions::PER_ITEM);
    EXPECT_FALSE(options->perform(context));
    EXPECT_TRUE(context.isHandled());
    EXPECT_EQ(options->visited, std::vector<std::string>{"A.java"});
    EXPECT_EQ(options->dialogs, 1);
    EXPECT_EQ(options->reports, 1);
    EXPECT_EQ(log->getItemCount(), 0);

    // The base class has no dialog to show, and that counts as a cancelled one. The context ends
    // up both handled and stopped.
    auto base = make<app::ActionOptions>();
    ActionContext cancelled(file.get(), nullptr);
    base->run(cancelled);
    EXPECT_EQ(cancelled.flags, ActionContext::HANDLED | ActionContext::STOP)
        << "no dialog: every top-level run cancels";
}

TEST_F(ActionOptions, TheDialogIsAskedOnceAndCancelRunsNothing)
{
    auto root = make<workspace::testing::TestRoot>("ws");
    Ref<workspace::DataFile> file = root->getOrCreateDataFile("A.java");
    struct Case {
        const char* name;
        bool answer;
        bool nested;
        std::uint8_t flags;
        int dialogs;
        std::size_t visited;
    };
    const std::uint8_t confirmed = app::ActionOptions::CONFIRMED;
    // Of the four rows only a nested run with CONFIRMED set skips the dialog. Without that flag a
    // nested run asks just like a top-level one, and a refused dialog means no file is visited.
    const Case cases[] = {
        {"TopLevel", true, false, confirmed, 1, 1},
        {"Cancelled", false, false, confirmed, 1, 0},
        {"NestedConfirmed", true, true, confirmed, 0, 1},
        {"NestedUnconfirmed", true, true, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto run = make<CountingOptions>();
        run->answer = c.answer;
        run->flags = c.flags;
        ActionContext context(file.get(), nullptr);
        // Options already present in the context are what make a run nested. The run stands in as
        // its own outer options here, so the flags of the row serve for both.
        context.options = c.nested ? run.get() : nullptr;
        run->run(context);
        EXPECT_EQ(run->dialogs, c.dialogs);
        EXPECT_EQ(run->visited.size(), c.visited);
        // A cancelled dialog reaches the caller as a stop flag, so an enclosing run can end too.
        EXPECT_EQ((context.flags & ActionContext::STOP) != 0, !c.answer);
    }
}

TEST_F(ActionOptions, AStopOnTheThirdFileEndsTheWalk)
{
    for (const char* name : {"a", "b", "c", "d", "e"})
        dir.write(String("tree/") + name + ".txt", name);
    // This file lies in a subfolder, so the stop has to end the walk through the whole tree and
    // not just through the files of one folder.
    dir.write("tree/sub/f.txt", "f");
    auto root = make<workspace::RootFileSet>(dir.path("tree"), make<workspace::DirFileSetType>());
    for (std::uint8_t perItem : {std::uint8_t(0), app::ActionOptions::PER_ITEM}) {
        SCOPED_TRACE(perItem ? "PerItem" : "Bare");
        auto run = make<CountingOptions>();
        run->flags = app::ActionOptions::RECURSIVE | app::ActionOptions::CONFIRMED |
                     app::ActionOptions::TIMED | perItem;
        // The run is captured by reference. A captured Ref would make the run own itself through
        // its hook, and it would never be freed.
        run->onObject = [&](ActionContext& context) {
            if (run->visited.size() == 3)
                context.flags |= ActionContext::STOP;
        };
        ActionContext context(root.get(), nullptr);
        context.logWriter = &writer;
        run->run(context);
        EXPECT_EQ(run->visited, (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
        // The hook sets the stop on the context it was handed, and it must arrive in the caller's
        // context as well.
        EXPECT_TRUE(context.flags & ActionContext::STOP);
        // Both rounds write to the same log, so the newest item is the one to check.
        EXPECT_EQ(log->getItems().back()->toString(), "count " + root->toString() + " (Not finished)");
    }
}

TEST_F(ActionOptions, TimedRunsLogTheirItemsAndNestedEmptyOnesLeaveNone)
{
    auto root = make<workspace::testing::TestRoot>("ws");
    Ref<workspace::FileSet> src = root->getOrCreateFileSet("src");
    src->getOrCreateDataFile("A.java");
    src->getOrCreateDataFile("B.java");
    // TIMED is added to the defaults, which include PER_ITEM, so each file gets a timed line of
    // its own below the folder's line.
    options->flags |= app::ActionOptions::TIMED;
    ActionContext context(src.get(), nullptr);
    context.logWriter = &writer;
    options->run(context);
    EXPECT_EQ(logLines(*log),
              (std::vector<std::string>{"count src (ms)", "  count A.java (ms)", "  count B.java (ms)"}));

    // A nested run told to drop an empty item leaves nothing; one that logged keeps its item.
    for (bool logs : {false, true}) {
        // A new log in each round makes the expected count exact: 0 when the hook logs nothing, 1
        // when the timed item stays because "found" was added below it.
        auto outer = make<ProjectLog>();
        LogWriter outerWriter(outer.get());
        auto nested = make<CountingOptions>();
        nested->flags = app::ActionOptions::CONFIRMED | app::ActionOptions::TIMED;
        nested->onObject = [&](ActionContext& inner) {
            if (logs)
                inner.logWriter->addText("found");
        };
        ActionContext inner(src->findDataFile("A.java"), nullptr);
        inner.options = options.get();
        inner.logWriter = &outerWriter;
        // The request to drop an empty item travels in the context, so the caller makes it and the
        // nested options need not know of it.
        inner.flags = ActionContext::DROP_EMPTY_TIMED_ITEM;
        nested->run(inner);
        EXPECT_EQ(nested->dialogs, 0) << "the outer options are confirmed";
        EXPECT_EQ(outer->getItemCount(), logs ? 1 : 0);
    }
}

TEST_F(ActionOptions, ThreadsGetTheirOwnContext)
{
    struct Seen {
        Object* target = nullptr;
        // The starting value has every bit set, so the zero checked later must have been stored by
        // the thread.
        std::uint8_t flags = 0xff;
        LogWriter* writer = nullptr;
    };
    Seen seen;
    auto member = [&](Object& target, ActionContext& context) {
        seen = {&target, context.flags, context.logWriter};
        if (context.logWriter)
            context.logWriter->addText("from the thread");
    };
    auto thread = make<ActionThread>(nullptr, member);
    ActionContext context(nullptr, nullptr);
    // The caller's flag must not reach the thread, whose context begins with none set.
    context.flags = ActionContext::HANDLED;
    thread->start(context);
    thread->join();
    EXPECT_EQ(seen.target, thread.get()) << "no target: the thread itself";
    EXPECT_EQ(seen.flags, 0);
    EXPECT_EQ(seen.writer, nullptr);

    auto withLog = make<ActionThread>(options.get(), member);
    {
        // This writer is gone before the thread starts. The thread must therefore write to the log
        // through a writer of its own, and setContext has to take what it needs while this one
        // still exists.
        LogWriter shortLived(log.get());
        ActionContext logged(nullptr, nullptr);
        logged.logWriter = &shortLived;
        withLog->setContext(logged);
    }
    // The base class is named because the start that takes a context hides the one without
    // arguments. The context was already given by setContext.
    withLog->Thread::start();
    withLog->join();
    EXPECT_EQ(seen.target, options.get());
    EXPECT_NE(seen.writer, nullptr);
    // There is one line, not two: the first thread had no writer and so logged nothing.
    EXPECT_EQ(logLines(*log), std::vector<std::string>{"from the thread"});
}

TEST_F(ActionOptions, AThreadedRunKeepsWhatItUsesAlive)
{
    auto root = make<workspace::testing::TestRoot>("ws");
    Ref<workspace::FileSet> folder = root->getOrCreateFileSet("many");
    // So many files make it likely that the walk is still going when the references are dropped
    // below. The expected count holds even if it has already ended.
    for (int i = 0; i < 10000; ++i)
        folder->getOrCreateDataFile("F" + String::valueOf(i));
    std::atomic<int> processed{0};
    auto run = make<CountingOptions>();
    run->flags = app::ActionOptions::CONFIRMED | app::ActionOptions::TIMED | app::ActionOptions::THREADED |
                 app::ActionOptions::PER_ITEM;
    // Only the counter is captured, so the hook itself keeps neither the run nor the files alive.
    run->onObject = [&processed](ActionContext& context) {
        // Touches the file and its folder, which only the run still holds.
        if (!context.object->toString().isEmpty() &&
            static_cast<workspace::DataFile*>(context.object)->getParent())
            ++processed;
    };
    auto threadLog = make<ProjectLog>();
    Ref<ActionThread> thread;
    {
        LogWriter local(threadLog.get());
        ActionContext context(folder.get(), nullptr);
        context.logWriter = &local;
        run->run(context);
        // The thread has to be fetched while run still points to the options, since the test needs
        // it for the join.
        thread = run->getThread();
        ASSERT_TRUE(thread);
    }
    // The local writer and context are already gone. Once these three references are dropped, the
    // test holds only the thread, and the walk must manage with what it holds itself.
    run = nullptr;
    folder = nullptr;
    root = nullptr;
    thread->join();
    EXPECT_EQ(processed, 10000);
    ASSERT_EQ(threadLog->getItemCount(), 1);
    // The line has no "(Not finished)", so losing the caller's references did not cut the run
    // short.
    EXPECT_EQ(logLines(*threadLog)[0], "count many (ms)");
}

TEST_F(ActionOptions, AStopRequestEndsAThreadedRunAtTheNextFile)
{
    auto root = make<workspace::testing::TestRoot>("ws");
    Ref<workspace::FileSet> folder = root->getOrCreateFileSet("tree");
    for (const char* name : {"a", "b", "c", "d", "e"})
        folder->getOrCreateDataFile(name);
    folder->getOrCreateFileSet("sub")->getOrCreateDataFile("f");
    std::mutex mutex;
    // One condition variable serves both directions: the worker reports that it reached the third
    // file, and the test reports that the stop was sent. The mutex guards both flags.
    std::condition_variable changed;
    bool atThird = false;
    bool stopSent = false;
    auto run = make<CountingOptions>();
    run->flags = app::ActionOptions::RECURSIVE | app::ActionOptions::CONFIRMED | app::ActionOptions::TIMED |
                 app::ActionOptions::THREADED;
    // The worker is held inside the third file until the stop has been requested. Otherwise the
    // walk could be over before the request came, and the result would depend on timing.
    run->onObject = [&](ActionContext&) {
        if (run->visited.size() != 3)
            return;
        std::unique_lock lock(mutex);
        atThird = true;
        changed.notify_all();
        changed.wait(lock, [&] { return stopSent; });
    };
    ActionContext context(folder.get(), nullptr);
    context.logWriter = &writer;
    run->run(context);
    Ref<ActionThread> thread = run->getThread();
    {
        std::unique_lock lock(mutex);
        // Waiting releases the mutex so the worker can set its flag. The condition also covers a
        // worker that got there first, whose notification would otherwise be missed.
        changed.wait(lock, [&] { return atThird; });
        run->requestStop();
        // The flag is set after the request and under the lock, so the worker cannot go on before
        // the stop is in place.
        stopSent = true;
        changed.notify_all();
    }
    thread->join();
    // The third file is finished, because the stop takes effect between files; "d", "e" and the
    // subfolder's "f" are never reached.
    EXPECT_EQ(run->visited, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(logLines(*log), std::vector<std::string>{"count tree (Not finished)"});
}

} // namespace
} // namespace olv::app::options_test
